// Decoding, tables, labels in operands, the helpers of the listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "disasm/line_generator.h"
#include "disasm/source_output.h"
#include "tests/disasm/disasm_fixture.h"

namespace {

using namespace vellum::disasm;
using vellum::disasm::testing::add_label;
using vellum::disasm::testing::add_table;
using vellum::disasm::testing::code_lines;
using vellum::disasm::testing::make_project;
using vellum::disasm::testing::row_text;

// Decodes the project into lines in the given mode, screen by default. It keeps only the row_text
// of each line, so tests can compare whole listings as lists of strings.
std::vector<std::string> texts(Project& p, LineMode mode = LineMode::kScreen) {
    std::vector<std::string> out;
    for (const Line& line : code_lines(p, mode)) {
        out.push_back(row_text(line));
    }
    return out;
}

// One formatting case: the value, its size in bytes, the base constant and the exact text
// format_number must return.
struct NumberCase {
    std::uint32_t value;
    int size;
    int base;
    const char* text;
};

TEST(FormatNumber, EveryBaseAndSize) {
    // The rows show the prefix for each base: $ for hex, a leading space for decimal and signed, %
    // for binary with eight digits per byte, and @ for octal. Signed reads the value as two's
    // complement of its size, so 0x80 at one byte is -128 and 0xFFFE at two bytes is -2, while
    // 0x7FFF stays 32767.
    const NumberCase cases[] = {
        {0x0A, 1, kBaseHex, "$0a"},
        {0x1234, 2, kBaseHex, "$1234"},
        {200, 1, kBaseDecimal, " 200"},
        {0, 1, kBaseDecimal, " 0"},
        {65535, 2, kBaseDecimal, " 65535"},
        {0x05, 1, kBaseBinary, "%00000101"},
        {0x8001, 2, kBaseBinary, "%1000000000000001"},
        {8, 1, kBaseOctal, "@010"},
        {0xFFFF, 2, kBaseOctal, "@177777"},
        {0x7F, 1, kBaseSigned, " 127"},
        {0x80, 1, kBaseSigned, " -128"},
        {0xFF, 1, kBaseSigned, " -1"},
        {0xFFFE, 2, kBaseSigned, " -2"},
        {0x7FFF, 2, kBaseSigned, " 32767"},
    };
    for (const NumberCase& c : cases) {
        // The value and base go into the failure message so a failing row can be found.
        EXPECT_EQ(format_number(c.value, c.size, c.base), c.text) << c.value << " " << c.base;
    }
}

// The input fields of an entry record, then the width, base and label flag normalise_table must
// leave behind.
struct NormaliseCase {
    int type, base, width;
    bool allow;
    int want_width, want_base;
    bool want_allow;
};

TEST(NormaliseTable, WidthsBasesAndLabels) {
    // A zero width gets a default per type and base: bytes hex 10, bytes octal 6, text 30, words
    // 6, double bytes binary 4. Widths that are too large are cut back (bytes decimal 20 to 8,
    // words 20 to 12, signed bytes 9 to 6), and a words width of 5 rises to 6. Font and sprite
    // force binary with widths 1 and 3, and only the words row keeps labels. The unknown type 7
    // with base 6 falls back to hex and keeps width 9.
    const NormaliseCase cases[] = {
        {kTableBytes, kBaseHex, 0, false, 10, kBaseHex, false},
        {kTableBytes, kBaseDecimal, 20, true, 8, kBaseDecimal, false},
        {kTableBytes, kBaseBinary, 3, false, 3, kBaseBinary, false},
        {kTableBytes, kBaseOctal, 0, false, 6, kBaseOctal, false},
        {kTableBytes, kBaseSigned, 9, false, 6, kBaseSigned, false},
        {kTableText, kBaseHex, 0, false, 30, kBaseHex, false},
        {kTableWords, kBaseHex, 0, true, 6, kBaseHex, true},
        {kTableWords, kBaseHex, 5, false, 6, kBaseHex, false},
        {kTableWords, kBaseHex, 20, false, 12, kBaseHex, false},
        {kTableDoubleBytes, kBaseBinary, 0, false, 4, kBaseBinary, false},
        {kTableDoubleBytes, kBaseDecimal, 11, false, 10, kBaseDecimal, false},
        {kTableFont, kBaseHex, 7, false, 1, kBaseBinary, false},
        {kTableSprite, kBaseHex, 7, true, 3, kBaseBinary, false},
        {7, 6, 9, false, 9, kBaseHex, false},
    };
    for (const NormaliseCase& c : cases) {
        EntryRecord r;
        r.table_type = c.type;
        r.base = c.base;
        r.width = c.width;
        r.allow_labels = c.allow;
        const bool changed = normalise_table(r);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(r.width, c.want_width);
        EXPECT_EQ(r.base, c.want_base);
        EXPECT_EQ(r.allow_labels, c.want_allow);
        // The return value must report a change exactly when one of the three fields moved.
        EXPECT_EQ(changed, r.width != c.width || r.base != c.base || r.allow_labels != c.allow);
        // A second pass over the already normalised record must report no change.
        EXPECT_FALSE(normalise_table(r));
    }
}

// parse_hex skips leading spaces and any run of $ signs and ignores case. It returns -1 when there
// are no digits, more than four digits, an inner space or a non-hex character.
TEST(ParseHex, AcceptsAndRefuses) {
    EXPECT_EQ(parse_hex("c000"), 0xC000);
    EXPECT_EQ(parse_hex("  $$FfD2"), 0xFFD2);
    EXPECT_EQ(parse_hex("0"), 0);
    EXPECT_EQ(parse_hex(""), -1);
    EXPECT_EQ(parse_hex("$"), -1);
    EXPECT_EQ(parse_hex("12345"), -1);
    EXPECT_EQ(parse_hex("c0 00"), -1);
    EXPECT_EQ(parse_hex("g1"), -1);
}

// Matching ignores case and finds the pattern anywhere in the text, so lda* hits both an
// address-prefixed row and a comment. A ? takes exactly one character, an empty pattern matches
// any text, and an empty text fails a non-empty pattern.
TEST(MatchPattern, WildcardsAndCase) {
    EXPECT_TRUE(match_pattern("c000  a9 00   lda #$00", "lda*"));
    EXPECT_TRUE(match_pattern("comment says LDA here", "lda*"));
    EXPECT_TRUE(match_pattern("jsr $ffd2", "j?r"));
    EXPECT_FALSE(match_pattern("jmp $ffd2", "j?r"));
    EXPECT_TRUE(match_pattern("abc", "*whatever"));
    EXPECT_FALSE(match_pattern("ab", "abc"));
    EXPECT_TRUE(match_pattern("", ""));
    EXPECT_FALSE(match_pattern("", "a"));
    EXPECT_TRUE(match_pattern("xyz", ""));
}

// Partial entries turn an immediate operand into half of a label. The low byte $00 of $0400 shows
// as #<screen, and the high byte $04 shows as #>screen once high_half is set.
TEST(Decoding, ImmediateAndPartialLabels) {
    Project p;
    make_project(p, 0xC000, {0xA9, 0x00, 0xA2, 0x04});
    EXPECT_EQ(texts(p), (std::vector<std::string>{"lda #$00", "ldx #$04"}));
    ASSERT_TRUE(add_label(p, 0x0400, "screen"));
    EntryRecord r;
    r.address = 0xC000;
    r.partial = true;
    r.reference_address = 0x0400;
    store_entry(p, r);
    // The record is cleared so the second entry does not inherit the first entry's fields.
    r = clear_entry_record();
    r.address = 0xC002;
    r.partial = true;
    r.high_half = true;
    r.reference_address = 0x0400;
    store_entry(p, r);
    sort_entries(p);
    EXPECT_EQ(texts(p), (std::vector<std::string>{"lda #<screen", "ldx #>screen"}));
}

TEST(Decoding, PartialWhoseHalfDiffersStaysAValue) {
    Project p;
    make_project(p, 0xC000, {0xA9, 0x01});
    ASSERT_TRUE(add_label(p, 0x0400, "screen"));
    EntryRecord r;
    r.address = 0xC000;
    r.partial = true;
    r.reference_address = 0x0400;
    store_entry(p, r);
    sort_entries(p);
    // The operand $01 is not the low byte $00 of $0400, so the partial entry is not used and the
    // number is shown.
    EXPECT_EQ(texts(p), (std::vector<std::string>{"lda #$01"}));
}

TEST(Decoding, LabelInsideAnInstructionSplitsIt) {
    Project p;
    make_project(p, 0xC000, {0xAD, 0x20, 0xD0, 0x60});
    ASSERT_TRUE(add_label(p, 0xC001, "inside"));
    const std::vector<Line> lines = code_lines(p);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].mnemonic, "???");
    EXPECT_EQ(lines[0].bytes.size(), 1u);
    EXPECT_EQ(lines[1].address, 0xC001);
    EXPECT_EQ(lines[1].label, "inside");
    EXPECT_EQ(row_text(lines[1]), "jsr $60d0");
}

TEST(Decoding, IllegalFlagDecidesUndocumentedOpcodes) {
    Project p;
    make_project(p, 0xC000, {0xA7, 0x10, 0x00});
    EXPECT_EQ(texts(p), (std::vector<std::string>{"???", "bpl $c003"}));
    p.illegal = true;
    EXPECT_EQ(texts(p), (std::vector<std::string>{"lax $10", "brk"}));
}

TEST(Decoding, TruncatedLastInstruction) {
    Project p;
    make_project(p, 0xC000, {0xEA, 0x20, 0xD2});
    const std::vector<Line> lines = code_lines(p);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].mnemonic, "???");
    EXPECT_EQ(lines[1].bytes, (std::vector<std::uint8_t>{0x20, 0xD2}));
}

TEST(Decoding, EveryModeWritesItsOperand) {
    Project p;
    make_project(p, 0x1000, {0x0A, 0xA9, 0x12, 0xAD, 0x34, 0x12, 0xA5, 0x12, 0xB5, 0x12,
                             0xB6, 0x12, 0xBD, 0x34, 0x12, 0xB9, 0x34, 0x12, 0xEA, 0xD0,
                             0xFE, 0xA1, 0x12, 0xB1, 0x12, 0x6C, 0x34, 0x12});
    // The bne at $1013 has offset $FE, that is -2, so its target is $1015 - 2 = $1013, its own
    // address.
    EXPECT_EQ(texts(p),
              (std::vector<std::string>{"asl a", "lda #$12", "lda $1234", "lda $12", "lda $12,x",
                                        "ldx $12,y", "lda $1234,x", "lda $1234,y", "nop",
                                        "bne $1013", "lda ($12,x)", "lda ($12),y", "jmp ($1234)"}));
}

TEST(Decoding, RomLabelsReplaceOperands) {
    Project p;
    make_project(p, 0xC000, {0x20, 0xD2, 0xFF});
    // With default options the jsr target $FFD2 is named chrout; setting short_rom to 1 names it
    // by its address as _ffd2.
    assign_rom_labels(p);
    EXPECT_EQ(texts(p), (std::vector<std::string>{"jsr chrout"}));
    Project q;
    make_project(q, 0xC000, {0x20, 0xD2, 0xFF});
    q.options.short_rom = 1;
    assign_rom_labels(q);
    EXPECT_EQ(texts(q), (std::vector<std::string>{"jsr _ffd2"}));
}

TEST(AutoLabel, BranchesAndPointers) {
    Project p;
    // $EA (nop) fills the gaps, so only the placed instructions give references.
    std::vector<std::uint8_t> bytes(0x20, 0xEA);
    bytes[0x10] = 0xF0;  // beq to itself
    bytes[0x11] = 0xFE;
    bytes[0x12] = 0xF0;  // beq over two bytes
    bytes[0x13] = 0x02;
    bytes[0x14] = 0xB1;  // lda ($fb),y
    bytes[0x15] = 0xFB;
    bytes[0x16] = 0x85;  // sta $fc
    bytes[0x17] = 0xFC;
    make_project(p, 0xC000, bytes);
    // Running the generator in auto-label mode stores new entries as a side effect; the lines it
    // returns are not used.
    code_lines(p, LineMode::kAutoLabel);
    EntryRecord r;
    find_entry_at(p, 0xC010, r);
    // A branch to its own address is named loop plus the address.
    EXPECT_EQ(r.name, "loopc010");
    find_entry_at(p, 0xC016, r);
    // The beq at $C012 with offset 2 jumps to $C014 + 2 = $C016, a forward target named skip plus
    // the address.
    EXPECT_EQ(r.name, "skipc016");
    find_entry_at(p, 0x00FB, r);
    // The pointer of the indirect lda gets a zp_ name. $FC, one above it, becomes a link entry
    // with offset 1, so sta $fc shows as zp_fb+1.
    EXPECT_EQ(r.name, "zp_fb");
    find_entry_at(p, 0x00FC, r);
    EXPECT_TRUE(r.link);
    EXPECT_EQ(r.link_offset, 1);
    const std::vector<std::string> shown = texts(p);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "sta zp_fb+1"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "lda (zp_fb),y"), shown.end());
}

TEST(Tables, TextTableEndsAtZero) {
    Project p;
    make_project(p, 0xC000, {0x48, 0x49, 0x00, 0x41});
    // A zero byte ends a text line and is written as $00 after the quoted text; the byte after it
    // starts a new line.
    add_table(p, 0xC000, 0xC003, kTableText, kBaseHex, 0, "msg");
    const std::vector<Line> lines = code_lines(p);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].mnemonic, ".asc");
    EXPECT_EQ(lines[0].operand, "\"HI\",$00");
    EXPECT_EQ(lines[1].operand, "\"A\"");
    p.options.text_dot_text = 1;
    // text_dot_text swaps the .asc directive for .text.
    EXPECT_EQ(code_lines(p)[0].mnemonic, ".text");
    p.options.show_lowercase = 1;
    // show_lowercase changes only screen lines; file output keeps the upper case.
    EXPECT_EQ(code_lines(p, LineMode::kScreen)[0].operand, "\"hi\",$00");
    EXPECT_EQ(code_lines(p, LineMode::kFile)[0].operand, "\"HI\",$00");
}

TEST(Tables, FontRowsWithBlankAfterEveryEighth) {
    Project p;
    make_project(p, 0x2000, std::vector<std::uint8_t>(16, 0x81));
    // Each of the 16 bytes comes out as its own binary row despite width 4, which matches the font
    // width of 1 that normalise_table sets.
    add_table(p, 0x2000, 0x200F, kTableFont, kBaseHex, 4, "font");
    // The generator is stepped by hand. next_line returns false after the last line, and only
    // table lines are collected.
    LineGenerator g(p, LineMode::kScreen);
    g.start(0);
    Line line;
    std::vector<std::string> kinds;
    while (g.next_line(line)) {
        if (line.kind == LineKind::kTable) {
            EXPECT_EQ(line.operand, "%10000001");
            kinds.push_back(line.blank_after ? "T+" : "T");
        }
    }
    ASSERT_EQ(kinds.size(), 16u);
    // Rows 7 and 15, the eighth and sixteenth, carry a blank line after them; row 3 does not.
    EXPECT_EQ(kinds[7], "T+");
    EXPECT_EQ(kinds[15], "T+");
    EXPECT_EQ(kinds[3], "T");
}

TEST(Tables, WordsWithLabelsAndAShortLastItem) {
    Project p;
    make_project(p, 0x3000, {0x00, 0x30, 0x05, 0x30, 0x77});
    // The trailing true lets words show labels. The word at $3000 reads $3000 (low byte first) and
    // equals tab, while $3005 has no label and stays hex.
    add_table(p, 0x3000, 0x3004, kTableWords, kBaseHex, 0, "tab", true);
    const std::vector<Line> lines = code_lines(p);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].operand, "tab,$3005");
    // Five bytes leave one byte after two words, and it is written as a .byte line rather than
    // half a word.
    EXPECT_EQ(lines[1].mnemonic, ".byte");
    EXPECT_EQ(lines[1].operand, "$77");
}

TEST(Tables, ALabelInsideATableStartsANewLine) {
    Project p;
    make_project(p, 0x3000, std::vector<std::uint8_t>(8, 1));
    add_table(p, 0x3000, 0x3007, kTableBytes, kBaseDecimal, 8, "tab");
    add_label(p, 0x3003, "mid");
    const std::vector<Line> lines = code_lines(p);
    // Width 8 would hold all eight bytes, but the label at $3003 ends the first line after three
    // bytes and sets blank_after on it.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].operand, " 1, 1, 1");
    EXPECT_TRUE(lines[0].blank_after);
    EXPECT_EQ(lines[1].label, "mid");
}

TEST(ScreenRows, FormatAndCommentCut) {
    Project p;
    make_project(p, 0xC000, {0xA9, 0x00});
    EntryRecord r;
    r.address = 0xC000;
    r.name = "start";
    r.comment = std::string(40, 'c');
    store_entry(p, r);
    sort_entries(p);
    const Line line = code_lines(p)[0];
    const std::string row = screen_row_text(line, 80);
    // The row gives the address fields, the bytes, the label and the instruction. The 40-character
    // comment cannot fit, so the row is cut to exactly the width of 80, with the comment starting
    // at column 53 and the row ending in the character checked last.
    EXPECT_EQ(row.substr(0, 39), "c000:0000:1  a9 00    start    lda #$00");
    EXPECT_EQ(row.size(), 80u);
    EXPECT_EQ(row.substr(53, 2), " ;");
    EXPECT_EQ(row.back(), '\x10');
}

TEST(Regions, OriginLinesAroundRegionStarts) {
    Project p;
    make_project(p, 0xC000, {0xEA, 0xEA, 0xEA, 0xEA});
    // A two-byte region is added and sorted into place; origin_star makes origin lines start with
    // *.
    p.regions.push_back(Region{2, 0x1000, kRegionDrive, 2, {}});
    sort_regions(p);
    p.options.origin_star = 1;
    LineGenerator g(p, LineMode::kScreen);
    g.start(0);
    Line line;
    std::vector<std::string> rows;
    while (g.next_line(line)) {
        rows.push_back(screen_row_text(line, 80));
    }
    // The listing has eleven rows. Each region start gets an origin line with its description
    // comment between blank rows, two instructions follow each origin, and End of file closes the
    // listing.
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0], "");
    EXPECT_NE(rows[1].find("*        =   $c000"), std::string::npos);
    EXPECT_NE(rows[1].find(";C64 memory"), std::string::npos);
    EXPECT_EQ(rows[2], "");
    EXPECT_EQ(rows[5], "");
    EXPECT_NE(rows[6].find("$1000"), std::string::npos);
    EXPECT_NE(rows[6].find(";1541 drive code"), std::string::npos);
    EXPECT_EQ(rows[7], "");
    // The region's second instruction is listed at $1001.
    EXPECT_EQ(rows[9].substr(0, 12), "1001:0003:2 ");
    EXPECT_EQ(rows[10], "End of file.");
}

}  // namespace
