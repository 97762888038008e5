// After labels, links, partial labels and tables, and after a comment, a
// separator and an added region made through the editors, the source in
// each dialect still assembles to the program's bytes, with each edit where
// it belongs (skipped without the tools).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "disasm/comment_editor.h"
#include "disasm/label_editing.h"
#include "disasm/line_generator.h"
#include "disasm/region_editor.h"
#include "disasm/source_output.h"
#include "tests/disasm/assemblers.h"
#include "tests/disasm/disasm_fixture.h"
#include "tests/support/tools.h"

namespace vellum::disasm {
namespace {

using testing::assemble;
using testing::make_prg;
using vellum::testing::have_tool;

const char* const kComment = "set border: \"0\" {black}; 'ok'";
const char* const kRegionComment = "into the relocated part";

// $0801: lda #$00 / sta $d020 / ldx #$01 / ldy #$02 / jmp $c000, then
// from file offset $0E the part that runs at $C000: lda #$01 / jsr $c005 /
// rts / nop / rts.
void build(Project& p) {
    make_prg(p, 0x0801, {0xA9, 0x00, 0x8D, 0x20, 0xD0, 0xA2, 0x01, 0xA0, 0x02, 0x4C, 0x00, 0xC0,  //
                         0xA9, 0x01, 0x20, 0x05, 0xC0, 0x60, 0xEA, 0x60});
    RegionForm form = new_region_form(0x0E, 0xC000);
    int row = 0;
    ASSERT_EQ(add_region(p, form, row), FormResult::kStored);
    ASSERT_TRUE(store_comment(p, 0x0801, CommentForm{kComment, false}, false));
    ASSERT_TRUE(store_comment(p, 0x0806, CommentForm{"", true}, false));
    ASSERT_TRUE(store_comment(p, 0xC002, CommentForm{kRegionComment, true}, false));
    auto_label_program(p);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return lines;
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The index of the first line holding `text`, or -1.
int find_line(const std::vector<std::string>& lines, const std::string& text) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(text) != std::string::npos) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

struct DialectCase {
    int dialect;
    const char* tool;    // "" for the native form, which is only read
    const char* origin;  // the second region's origin line
};

class EditedSource : public ::testing::TestWithParam<DialectCase> {
  protected:
    void SetUp() override {
        const char* tool = GetParam().tool;
        if (tool[0] != '\0' && !have_tool(tool)) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
};

// The source in the case's dialect and `style`; where a tool assembles it,
// the result must be the program's bytes.
std::string checked_source(Project& p, const DialectCase& k, int style) {
    OutputChoice c;
    c.dialect = k.dialect;
    c.style = style;
    c.line_ending = 2;
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(render_source(p, c, out, error)) << error;
    const std::string source(out.begin(), out.end());
    if (k.tool[0] != '\0') {
        const std::string expected(p.program.begin() + 2, p.program.end());
        std::string log;
        EXPECT_TRUE(assemble(k.dialect, source, 0x0801, log) == expected)
            << "style " << style << "\n"
            << log << source;
    }
    return source;
}

TEST_P(EditedSource, AssemblesAndShowsEachEdit) {
    const DialectCase k = GetParam();
    Project p;
    build(p);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    for (int style = 0; style <= 2; ++style) {
        const std::string what = "style " + std::to_string(style);
        const std::string source = checked_source(p, k, style);
        const std::vector<std::string> lines = lines_of(source);
        // The comment closes its line.
        const int commented = find_line(lines, "lda #$00");
        ASSERT_GE(commented, 0) << what << source;
        EXPECT_TRUE(ends_with(lines[static_cast<std::size_t>(commented)],
                              std::string("lda #$00 ;") + kComment))
            << what << source;
        // The separator: a blank line after "ldx #$01".
        const int separated = find_line(lines, "ldx #$01");
        ASSERT_GE(separated, 0) << what << source;
        EXPECT_EQ(lines[static_cast<std::size_t>(separated) + 1], "") << what << source;
        EXPECT_NE(lines[static_cast<std::size_t>(separated) + 2].find("ldy #$02"),
                  std::string::npos)
            << what << source;
        // The origin line of the added region between blank lines, right in
        // front of its first instruction.
        const int origin = find_line(lines, k.origin);
        ASSERT_GE(origin, 2) << what << source;
        const std::size_t o = static_cast<std::size_t>(origin);
        EXPECT_TRUE(ends_with(lines[o], " ;C64 memory")) << what << source;
        EXPECT_EQ(lines[o - 1], "") << what << source;
        EXPECT_NE(lines[o - 2].find("jmp"), std::string::npos) << what << source;
        EXPECT_EQ(lines[o + 1], "") << what << source;
        EXPECT_NE(lines[o + 2].find("lda #$01"), std::string::npos) << what << source;
        // The comment and separator inside the region.
        EXPECT_TRUE(ends_with(lines[o + 3], std::string(" ;") + kRegionComment)) << what << source;
        EXPECT_NE(lines[o + 3].find("jsr"), std::string::npos) << what << source;
        EXPECT_EQ(lines[o + 4], "") << what << source;
    }
}

// Labels, a link, partial labels and tables of each kind and base, made
// through the editors' forms, in a program that uses them.
void build_labelled(Project& p) {
    std::vector<std::uint8_t> body = {0xA9, 0x20,                    // $0801 lda #<data
                                      0xA2, 0x08,                    // $0803 ldx #>data
                                      0x85, 0xFB,                    // $0805 sta $fb
                                      0x86, 0xFC,                    // $0807 stx $fc
                                      0xA0, 0x00,                    // $0809 ldy #$00
                                      0xB1, 0xFB,                    // $080B lda ($fb),y
                                      0x8D, 0x20, 0xD0,              // $080D sta $d020
                                      0x4C, 0x10, 0x08,              // $0810 jmp $0810
                                      0x31, 0x32, 0x33, 0x34, 0x35,  // $0813 text
                                      0x01, 0x08, 0xFF, 0xFF, 0x00,
                                      0x00, 0x34, 0x12};  // $0818 words
    for (int table = 0; table < 5; ++table) {             // $0820.. one byte table a base
        for (int i = 0; i < 8; ++i) {
            body.push_back(static_cast<std::uint8_t>(table * 61 + i * 37 + (i == 3 ? 0x80 : 0)));
        }
    }
    make_prg(p, 0x0801, body);
    LabelForm data{"0820", "data", "", ""};
    ASSERT_EQ(apply_label_form(p, data, false), FormResult::kStored);
    LabelForm pointer{"fb", "ptr", "", ""};
    ASSERT_EQ(apply_label_form(p, pointer, false), FormResult::kStored);
    LabelForm linked{"fc", "", "", "ptr"};
    ASSERT_EQ(apply_label_form(p, linked, false), FormResult::kStored);
    PartialForm low{"0801", "", "data", false};
    ASSERT_EQ(apply_partial_form(p, low), FormResult::kStored);
    PartialForm high{"0803", "", "data", true};
    ASSERT_EQ(apply_partial_form(p, high), FormResult::kStored);
    TableForm text;
    text.start = "0813";
    text.end = "0817";
    text.type = kTableText;
    ASSERT_EQ(apply_table_form(p, text), FormResult::kStored);
    TableForm words;
    words.start = "0818";
    words.end = "081f";
    words.type = kTableWords;
    ASSERT_EQ(apply_table_form(p, words), FormResult::kStored);
    const int bases[] = {kBaseHex, kBaseDecimal, kBaseBinary, kBaseOctal, kBaseSigned};
    for (int table = 0; table < 5; ++table) {
        char start[8];
        char end[8];
        std::snprintf(start, sizeof start, "%04x", 0x0820 + table * 8);
        std::snprintf(end, sizeof end, "%04x", 0x0827 + table * 8);
        TableForm bytes;
        bytes.start = start;
        bytes.end = end;
        bytes.name = table == 0 ? "data" : "";  // the dialog shows the label it has
        bytes.base = bases[table];
        ASSERT_EQ(apply_table_form(p, bytes), FormResult::kStored) << table;
    }
    auto_label_program(p);
}

TEST_P(EditedSource, LabelsLinksPartialsAndTablesAssemble) {
    const DialectCase k = GetParam();
    Project p;
    build_labelled(p);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    for (int style = 0; style <= 2; ++style) {
        const std::string what = "style " + std::to_string(style);
        const std::string source = checked_source(p, k, style);
        // Each edit where it belongs: the operands name the labels.
        const std::vector<std::string> lines = lines_of(source);
        for (const char* shown : {"#<data", "#>data", "ptr+1", "(ptr),y"}) {
            EXPECT_GE(find_line(lines, shown), 0) << what << ": " << shown << "\n" << source;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dialects, EditedSource,
                         ::testing::Values(DialectCase{kDialectAcme, "acme", "!pseudopc $c000 {"},
                                           DialectCase{kDialect64tass, "64tass", ".logical $c000"},
                                           DialectCase{kDialectCa65, "ca65", ".org $c000"},
                                           DialectCase{kDialectNative, "", "org = $c000"}));

}  // namespace
}  // namespace vellum::disasm
