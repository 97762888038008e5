/*
 * Tests the conversions between C64 file names and host names. `display_table` maps each PETSCII
 * byte for showing in the upper or lower case set, and `name_for_display` applies it to a copy or
 * in place. `swap_name_case` moves letters between typed ASCII and PETSCII. `dos_name_table` and
 * `reduce_to_dos_name` drop or replace characters to make an 8-character or long host-safe name,
 * and `reduce_to_host_name` then turns it into UTF-8 through `host_name_from_dos_name`.
 * `fold_accented_letters` handles names coming in from the host.
 */
#include "formats/c64_names.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace vellum::formats {
namespace {

// Only the second field separates `kShort` from `kLong`; it lets names keep their length and dots.
// A third field of false forces 8 characters like `always_8`, as one `ReduceToDosName` case shows.
constexpr C64NameOptions kShort{false, false, true};
constexpr C64NameOptions kLong{false, true, true};
constexpr C64NameOptions kLowercase{true, false, true};

// Builds a string from byte values, so bytes at 0x80 and above can be written without escapes;
// each int is truncated to char.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) {
        s.push_back(static_cast<char>(b));
    }
    return s;
}

// One PETSCII byte and the byte it should show as in the upper case set and in the lower case set.
struct DisplayCase {
    uint8_t petscii;
    uint8_t upper;
    uint8_t lower;
};

TEST(NameForDisplay, TableEntries) {
    const DisplayCase cases[] = {
        {0x00, 0x40, 0x40}, {0x01, 0x41, 0x61}, {0x1C, 0x9C, 0x9C}, {0x1E, 0x18, 0x18},
        {0x20, 0x20, 0x20}, {0x2F, 0x2F, 0x2F}, {0x41, 0x41, 0x61}, {0x5A, 0x5A, 0x7A},
        {0x5C, 0x9C, 0x9C}, {0x5E, 0x18, 0x18}, {0x5F, 0x1B, 0x1B}, {0x60, 0xC4, 0xC4},
        {0x61, 0x06, 0x41}, {0x7A, 0x04, 0x5A}, {0x7B, 0xC5, 0xC5}, {0x7F, 0xB1, 0xB0},
        {0x81, 0x06, 0x41}, {0xA0, 0x20, 0x20}, {0xA9, 0xB1, 0xB2}, {0xBA, 0xD9, 0xFB},
        {0xC1, 0x06, 0x41}, {0xDA, 0x04, 0x5A}, {0xDB, 0xB3, 0xC5}, {0xE9, 0xB1, 0xB1},
        {0xFF, 0xE3, 0xB1},
    };
    // Both tables are checked for every case, so a byte that shows the same in both sets still
    // fails if either table changes.
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.petscii));
        EXPECT_EQ(display_table(false)[c.petscii], c.upper);
        EXPECT_EQ(display_table(true)[c.petscii], c.lower);
    }
}

TEST(NameForDisplay, SetsRepeatAcrossTheirCopies) {
    // 0x40-0x5F shows as 0x00-0x1F and 0x80-0x9F as 0x60-0x7F.
    for (int c = 0; c < 0x20; ++c) {
        SCOPED_TRACE(c);
        for (bool lower : {false, true}) {
            const auto& t = display_table(lower);
            EXPECT_EQ(t[0x80 + c], t[0x60 + c]);
            EXPECT_EQ(t[0x40 + c], t[0x00 + c]);
        }
    }
}

TEST(NameForDisplay, InPlaceAndCopyFollowTheCaseSetting) {
    std::string petscii = bytes({0x48, 0x49, 0x20, 0xC1, 0x5C});
    EXPECT_EQ(name_for_display(petscii, kShort), bytes({0x48, 0x49, 0x20, 0x06, 0x9C}));
    EXPECT_EQ(name_for_display(petscii, kLowercase), bytes({0x68, 0x69, 0x20, 0x41, 0x9C}));
    std::vector<uint8_t> in_place(petscii.begin(), petscii.end());
    name_for_display(in_place, kLowercase);
    // The vector overload works in place and must give exactly what the string overload returns.
    EXPECT_EQ(std::string(in_place.begin(), in_place.end()), name_for_display(petscii, kLowercase));
}

TEST(SwapNameCase, DoesNothingUnlessLowercaseOrForced) {
    // With kShort and the third argument false nothing changes; true forces the swap.
    std::string name = "Hello, World";
    swap_name_case(name, CaseDirection::kToPetscii, false, kShort);
    EXPECT_EQ(name, "Hello, World");
    swap_name_case(name, CaseDirection::kToPetscii, true, kShort);
    // Forced: upper case 'H' becomes 'H' + 0x80 = 0xC8 and lower case letters become upper case,
    // so "Hello" becomes 0xC8 "ELLO".
    EXPECT_EQ(name, bytes({0xC8, 'E', 'L', 'L', 'O', ',', ' ', 0xD7, 'O', 'R', 'L', 'D'}));
}

TEST(SwapNameCase, BothDirectionsOverEveryByte) {
    // Each of the 256 bytes is swapped alone in each direction. Into PETSCII, 'A'..'Z' gain 0x80
    // and 'a'..'z' lose 0x20. Back to ASCII, 0xC1..0xDA lose 0x80 and 'A'..'Z' gain 0x20; every
    // other byte is left alone.
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        std::string s(1, static_cast<char>(c));
        swap_name_case(s, CaseDirection::kToPetscii, false, kLowercase);
        uint8_t to_petscii = static_cast<uint8_t>(s[0]);
        if (c >= 'A' && c <= 'Z') {
            EXPECT_EQ(to_petscii, c + 0x80);
        } else if (c >= 'a' && c <= 'z') {
            EXPECT_EQ(to_petscii, c - 0x20);
        } else {
            EXPECT_EQ(to_petscii, c);
        }
        s.assign(1, static_cast<char>(c));
        swap_name_case(s, CaseDirection::kToAscii, false, kLowercase);
        uint8_t to_ascii = static_cast<uint8_t>(s[0]);
        if (c >= 0xC1 && c <= 0xDA) {
            EXPECT_EQ(to_ascii, c - 0x80);
        } else if (c >= 'A' && c <= 'Z') {
            EXPECT_EQ(to_ascii, c + 0x20);
        } else {
            EXPECT_EQ(to_ascii, c);
        }
    }
    // Typed text survives the way there and back.
    std::string typed = "Game 1984 v2!";
    std::string stored = typed;
    swap_name_case(stored, CaseDirection::kToPetscii, false, kLowercase);
    swap_name_case(stored, CaseDirection::kToAscii, false, kLowercase);
    // The two directions undo each other: 'G' goes to 0xC7 and back to 'G', 'a' goes to 'A' and
    // back to 'a', and digits and punctuation never move.
    EXPECT_EQ(stored, typed);
}

// A 0 entry means the character is dropped; every other output is printable ASCII below 0x80 with
// no lower case letter, path separator or dot.
TEST(DosNameTable, OutputsOnlyHostSafeCharacters) {
    const auto& t = dos_name_table();
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        uint8_t out = t[c];
        EXPECT_NE(out, '/');
        EXPECT_NE(out, '.');
        EXPECT_NE(out, '\\');
        EXPECT_FALSE(out >= 'a' && out <= 'z');
        EXPECT_TRUE(out == 0 || out >= 0x20);
        EXPECT_LT(out, 0x80);  // no graphics: shifted letters are letters, the rest goes
    }
}

TEST(DosNameTable, Entries) {
    // Space maps to the underscore; quote, asterisk, dot, slash and colon map to 0 and are
    // dropped.
    const std::pair<int, int> cases[] = {
        {0x00, 0x00}, {0x20, 0x5F}, {0x21, 0x21}, {0x22, 0x00}, {0x2A, 0x00}, {0x2D, 0x2D},
        {0x2E, 0x00}, {0x2F, 0x00}, {0x3A, 0x00}, {0x40, 0x40}, {0x5B, 0x00}, {0x60, 0x00},
        {0x61, 0x41}, {0x7A, 0x5A}, {0x87, 0x48}, {0x8D, 0x4D}, {0x8F, 0x4F}, {0xA0, 0x00},
        {0xA9, 0x45}, {0xAD, 0x49}, {0xBB, 0x00}, {0xBF, 0x00}, {0xC0, 0x00}, {0xC1, 0x41},
        {0xCF, 0x4F}, {0xD7, 0x57}, {0xDA, 0x5A}, {0xDB, 0x00}, {0xE2, 0x00}, {0xFE, 0x00},
        {0xFF, 0x00},
    };
    for (auto [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(dos_name_table()[in], out);
    }
}

struct ReduceCase {
    std::string c64;
    bool always_8;
    C64NameOptions options;
    std::string dos;
};

TEST(ReduceToDosName, WorkedExamplesAndEdgeCases) {
    // When the name is too long, spaces go first, then special characters from the right, then
    // vowels from the right, keeping a leading run of vowels. "TEST PROGRAM" loses the space (11
    // left), then the O, A and E of the program part and test part, leaving "TSTPRGRM". A name
    // that fits keeps its spaces as underscores ("A_B_C"), and a name with nothing left becomes
    // "_".
    const ReduceCase cases[] = {
        {"TEST PROGRAM", false, kShort, "TSTPRGRM"},
        {"HELLO WORLD", false, kShort, "HELLWRLD"},
        {"GAME 1984 V2", false, kShort, "GM1984V2"},
        {"1234567890", false, kShort, "34567890"},
        {"AEIOUAEIOU", false, kShort, "AEIOUAEI"},
        {"***", false, kShort, "_"},
        {"", false, kShort, "_"},
        {"game", false, kShort, "GAME"},
        {"SHORT.PRG", false, kShort, "SHORTPRG"},
        {"A B C", false, kShort, "A_B_C"},
        {"A-B!C#D$E%F", false, kShort, "A-B!CDEF"},  // special characters, last first
        {"X!#$%&'()-@", false, kShort, "X!#$%&'("},
        {"OUTOFAEIOUB", false, kShort, "OUTOFAEB"},  // vowels from the right
        {"EAUBCDFGHJK", false, kShort, "EAUBCDFG"},  // a leading run of vowels stays
        {"@@@@@@@@@12", false, kShort, "@@@@@@12"},
        {"MINUS-TEST", false, kShort, "MINUSTST"},
        // Shifted letters are their letters.
        {"\xD5\xD0\xD0\xC5\xD2", true, kShort, "UPPER"},
        {"\xCD\x49\xD8\x45\x44 \xCE\x41\x4D\x45", true, kShort, "MIXEDNAM"},
        {"\xC1\xB0\xE2Z", false, kShort, "AZ"},
        // Long names keep length and dots, but not when 8 characters are forced.
        {"MY GAME.V2", false, kLong, "MY_GAME.V2"},
        {"MY GAME.V2", true, kLong, "MYGAMEV2"},
        {"MY GAME.V2", false, C64NameOptions{false, true, false}, "MYGAMEV2"},
        {"A VERY LONG NAME!", false, kLong, "A_VERY_LONG_NAME!"},
        {"...", false, kLong, "..."},
        {"***", false, kLong, "_"},
    };
    for (const ReduceCase& c : cases) {
        SCOPED_TRACE(c.c64 + (c.always_8 ? " (8)" : ""));
        std::string name = c.c64;
        // The name is rewritten in place; the second argument forces the 8-character form even
        // under kLong.
        reduce_to_dos_name(name, c.always_8, c.options);
        EXPECT_EQ(name, c.dos);
    }
}

TEST(ReduceToDosName, HostRulesForDotsAndLeadingMinus) {
    // A name made only of dots, or starting with a minus, would be special to the host, so dots
    // are replaced when nothing else is left and a leading minus becomes '_'. Only the first minus
    // changes ("--HELP" becomes "_-HELP"), and the check runs after dropped characters are
    // removed: the quotes in "\"-X\"" go first, then the minus.
    const ReduceCase cases[] = {
        {".", false, kLong, "_"},
        {"..", false, kLong, "__"},
        {". ", false, kLong, "._"},
        {"*.*", false, kLong, "_"},
        {"*..", false, kLong, "__"},
        {"-RF", false, kShort, "_RF"},
        {"--HELP", false, kLong, "_-HELP"},
        {"-", false, kShort, "_"},
        {"---------", false, kShort, "_-------"},
        {"\"-X\"", false, kShort, "_X"},
    };
    for (const ReduceCase& c : cases) {
        SCOPED_TRACE(c.c64);
        std::string name = c.c64;
        reduce_to_dos_name(name, c.always_8, c.options);
        EXPECT_EQ(name, c.dos);
    }
}

// The rules every reduced name must meet, whatever its input: not empty, not "." or "..", no slash
// or zero byte, no leading minus.
void expect_host_safe(const std::string& name) {
    ASSERT_FALSE(name.empty());
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(name.find('\0'), std::string::npos);
    EXPECT_NE(name[0], '-');
}

TEST(ReduceToDosName, EveryPairOfBytesGivesASafeName) {
    // All 65,536 two-byte names are reduced in both forms.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            std::string in = bytes({a, b});
            std::string shortened = in;
            reduce_to_dos_name(shortened, false, kShort);
            std::string long_form = in;
            reduce_to_dos_name(long_form, false, kLong);
            // Stops at the first failing pair so a broken table doesn't flood the log with tens of
            // thousands of failures.
            if (HasFailure()) {
                return;
            }
            SCOPED_TRACE(a * 256 + b);
            expect_host_safe(shortened);
            expect_host_safe(long_form);
            // Two input bytes can never grow past two output characters in the short form.
            EXPECT_LE(shortened.size(), 2u);
        }
    }
}

TEST(ReduceToDosName, ShortFormIsAtMostEightCharacters) {
    // All 256 byte values, highest first, make a name far longer than 8 characters with every kind
    // of character in it.
    std::string all;
    for (int c = 255; c >= 0; --c) {
        all.push_back(static_cast<char>(c));
    }
    std::string name = all;
    reduce_to_dos_name(name, false, kShort);
    EXPECT_EQ(name.size(), 8u);
    expect_host_safe(name);
    name = all;
    reduce_to_dos_name(name, false, kLong);
    EXPECT_GT(name.size(), 8u);
    expect_host_safe(name);
}

TEST(HostName, HighCharactersBecomeUtf8) {
    // Plain ASCII passes through; each byte at 0x80 and above becomes the UTF-8 form of its CP437
    // character, e.g. 0x80 gives U+00C7.
    EXPECT_EQ(host_name_from_dos_name("ABC_1"), "ABC_1");
    EXPECT_EQ(host_name_from_dos_name(bytes({0x9B})), "\u00A2");
    EXPECT_EQ(host_name_from_dos_name(bytes({0xC4, 'X'})), "\u2500X");
    EXPECT_EQ(host_name_from_dos_name(bytes({0xE2})), "\u0393");
    EXPECT_EQ(host_name_from_dos_name(bytes({0xE6})), "\u00B5");
    EXPECT_EQ(host_name_from_dos_name(bytes({0xFE, 0xFD})), "\u25A0\u00B2");
    EXPECT_EQ(host_name_from_dos_name(bytes({0x80, 0xFF})), "\u00C7\u00A0");
    // PETSCII graphics are dropped and shifted letters kept, so a name made
    // from a C64 name is plain.
    EXPECT_EQ(reduce_to_host_name(bytes({'-', 0xBB, 0xF5}), true, kLong), "_");
    EXPECT_EQ(reduce_to_host_name(bytes({0xD5, 0xD0, 0xBB, 0xF5, 0x31}), true, kLong), "UP1");
}

TEST(HostName, LowerCaseWhileC64NamesShowInLowerCase) {
    C64NameOptions lower = kShort;
    lower.show_lowercase = true;
    // Shifted letters become their letters, lowered only when the options show C64 names in lower
    // case.
    EXPECT_EQ(reduce_to_host_name(bytes({0xD5, 0xD0, 0xD0, 0xC5, 0xD2}), true, lower), "upper");
    EXPECT_EQ(reduce_to_host_name(bytes({0xD5, 0xD0, 0xD0, 0xC5, 0xD2}), true, kShort), "UPPER");
    // `host_case` applies the same setting to a suffix such as an extension.
    EXPECT_EQ(host_case(".P00", lower), ".p00");
    EXPECT_EQ(host_case("PRG", kShort), "PRG");
}

// Host names going in: accented letters as their plain letters, never the
// control codes, graphics or name padding their CP437 bytes are in PETSCII.
TEST(C64NameFromHost, AccentedLettersBecomePlainLetters) {
    // Bytes are CP437 codes as a host name would hold them; `folded` is the expected name after
    // folding in place.
    const struct {
        std::vector<int> cp437;
        std::string folded;
    } cases[] = {
        {{'c', 'a', 'f', 0x82}, "cafe"},  // e acute
        {{'c', 0xA0, 'f', 'e'}, "cafe"},  // a acute: the padding byte raw
        {{0x80, 0x90, 0x8E, 0x99, 0x9A, 0xA5}, "CEAOUN"},
        {{0x81, 0x94, 0x84, 0x98, 0xA4}, "uoayn"},
        {{0x9C, '5'},
         "\x5C"
         "5"},                       // the pound sign, the C64's own
        {{0xE1, 0xC4}, "\xE1\xC4"},  // outside the letters: as they were
    };
    for (const auto& c : cases) {
        std::string name(c.cp437.begin(), c.cp437.end());
        // Works in place; bytes outside the accented letters and the pound sign are left as they
        // were.
        fold_accented_letters(name);
        EXPECT_EQ(name, c.folded) << c.folded;
    }
}

}  // namespace
}  // namespace vellum::formats
