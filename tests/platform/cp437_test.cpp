/*
 * Tests conversion between CP437 and Unicode or UTF-8 in both directions, the UTF-8 helpers that
 * count, size and step through characters, and the key code chosen for a typed character. Byte 0
 * and the control range map to graphic glyphs rather than control characters. Unmappable or
 * malformed input turns into '?', while decode_utf8 reports a byte length, 0 for a cut-off
 * sequence and -1 for an invalid one.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace vellum::platform {
namespace {

TEST(Cp437, GraphicGlyphsAndSpotChecks) {
    // Byte 0x00 and byte 0x20 both give a space, so only one of them can round-trip. The
    // round-trip test starts at 1 for that reason.
    const std::pair<uint8_t, char32_t> cases[] = {
        {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x0F, U'\u263C'},
        {0x10, U'\u25BA'}, {0x1A, U'\u2192'}, {0x1F, U'\u25BC'}, {0x20, U' '},
        {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
        {0x9E, U'\u20A7'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'},
        {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'},
        {0xE3, U'\u03C0'}, {0xF6, U'\u00F7'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const auto& [ch, cp] : cases) {
        EXPECT_EQ(cp437_to_unicode(ch), cp) << int(ch);
    }
    EXPECT_EQ(cp437_to_utf8("\xC9\xCD\xBB"), "\u2554\u2550\u2557");
    // Built with an explicit length of 2 so the leading NUL byte is not cut off by the C-string
    // constructor.
    EXPECT_EQ(cp437_to_utf8(std::string("\x00\x01", 2)), " \u263A");
}

TEST(Cp437, EveryByteExceptNulRoundTrips) {
    for (int ch = 1; ch < 256; ++ch) {
        std::string utf8;
        append_cp437_as_utf8(static_cast<uint8_t>(ch), utf8);
        // Glyphs of the control range come back as the control bytes.
        EXPECT_EQ(utf8_to_cp437(utf8), std::string(1, static_cast<char>(ch))) << ch;
    }
}

TEST(Cp437, UnmappableAndInvalidBecomeQuestionMarks) {
    EXPECT_EQ(utf8_to_cp437("a\u4E2Db"), "a?b");
    // The literal is split so that 'b', a hex digit, is not swallowed into the \xFF escape.
    EXPECT_EQ(utf8_to_cp437("a\xFF"
                            "b"),
              "a?b");
    EXPECT_EQ(utf8_to_cp437("a\xC3"), "a?");     // cut off
    // Each byte of the overlong pair becomes its own '?'.
    EXPECT_EQ(utf8_to_cp437("\xC0\x80"), "??");  // overlong
    // Split so that 'b' stays a separate character and not part of the \x81 escape.
    EXPECT_EQ(utf8_to_cp437("\u00FCber"),
              "\x81"
              "ber");
    EXPECT_EQ(unicode_to_cp437(U'\u03B2'), 0xE1);
}

// Each character takes one cell. Characters without a CP437 form become 0xFE here instead of the
// '?' utf8_to_cp437 gives, which keeps a real '?' apart. Offsets: z is 1 byte, the e acute 2, the
// l with stroke 2, the euro sign 3, the stray byte 1 and x 1, giving starts 0, 1, 3, 5, 8, 9 and
// an end at 10.
TEST(Cp437, Utf8TextTakesOneCellPerCharacter) {
    // "z", e acute, "l" with stroke, the euro sign, a stray byte, "x".
    const std::string text =
        "z\u00e9\u0142\u20ac\xff"
        "x";
    EXPECT_EQ(utf8_character_count(text), 6u);
    EXPECT_EQ(utf8_to_cp437_cells(text),
              "z\x82\xFE\xFE\xFE"
              "x");
    const std::size_t starts[] = {0, 1, 3, 5, 8, 9, 10};
    for (std::size_t i = 0; i < std::size(starts); ++i) {
        EXPECT_EQ(utf8_character_offset(text, i), starts[i]) << i;
        if (i + 1 < std::size(starts)) {
            EXPECT_EQ(utf8_character_size(text, starts[i]), starts[i + 1] - starts[i]) << i;
            EXPECT_EQ(utf8_previous_character(text, starts[i + 1]), starts[i]) << i;
        }
    }
    // At the end of the text the size is 0, and stepping back from offset 0 stays at 0, so neither
    // call leaves the string.
    EXPECT_EQ(utf8_character_size(text, text.size()), 0u);
    EXPECT_EQ(utf8_previous_character(text, 0), 0u);
    EXPECT_EQ(utf8_to_cp437_cells("a?b"), "a?b");
}

// Characters CP437 shows only as control-range glyphs, like the smiley or the house at 0x7F, give
// '?' when typed. A real tab or DEL keeps its own code.
TEST(Cp437, TypedKeyCodesAreNeverControlCodesForPrintableCharacters) {
    const struct {
        char32_t typed;
        std::uint8_t code;
    } cases[] = {
        {U'a', 'a'},      {U'\u00e9', 0x82}, {U'\u20ac', '?'}, {U'\u263a', '?'},
        {U'\u2302', '?'}, {U'\t', '\t'},     {U'\x7f', 0x7F},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(typed_key_code(c.typed), c.code) << static_cast<unsigned>(c.typed);
    }
}

TEST(Cp437, DecodeUtf8ReportsLengthIncompleteAndInvalid) {
    char32_t cp = 0;
    EXPECT_EQ(decode_utf8("\xE2\x94\x80", cp), 3);
    EXPECT_EQ(cp, U'\u2500');
    EXPECT_EQ(decode_utf8("\xE2\x94", cp), 0);
    // Split so the 'a' is not read as part of the \xE2 escape. A lead byte followed by a
    // non-continuation byte is invalid (-1), not merely incomplete.
    EXPECT_EQ(decode_utf8("\xE2"
                          "a",
                          cp),
              -1);
    EXPECT_EQ(decode_utf8("\xED\xA0\x80", cp), -1);  // surrogate
}

}  // namespace
}  // namespace vellum::platform
