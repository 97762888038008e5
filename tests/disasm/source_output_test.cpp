// The output formats, line ends and styles of "Disassemble File".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disasm/source_output.h"
#include "tests/disasm/disasm_fixture.h"

namespace {

using namespace vellum::disasm;
using vellum::disasm::testing::add_label;
using vellum::disasm::testing::make_project;
using Bytes = std::vector<std::uint8_t>;

// Fails the calling test when render_source reports an error, printing its message, and hands the
// rendered bytes back as text so tests can search them.
std::string render(Project& p, const OutputChoice& choice) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(render_source(p, choice, out, error)) << error;
    return std::string(out.begin(), out.end());
}

TEST(SourceOutput, UnixTextStyleZero) {
    Project p;
    make_project(p, 0xC000, {0xA9, 0x00, 0x20, 0xD2, 0xFF, 0x60});
    add_label(p, 0xC000, "start");
    add_label(p, 0xFFD2, "chrout");
    OutputChoice c;
    // Line ending 2 ends every line with a lone "\n"; the expected text shows the equate for the
    // ROM address first, then the origin, the labelled code and ".end".
    c.line_ending = 2;
    EXPECT_EQ(render(p, c),
              "chrout = $ffd2\n\n\norg = $c000 ;C64 memory\n\nstart lda #$00\njsr "
              "chrout\nrts\n\n\n.end\n");
}

// A name is defined once in the source, whatever its case: the second of
// two entries whose names differ only in case, and the same addresses shown
// again by a second region, give lines without a label.
TEST(SourceOutput, EveryNameIsDefinedOnce) {
    Project p;
    make_project(p, 0xC000, {0xEA, 0xEA, 0xEA, 0xEA});
    // A second region numbered 2 maps bytes onto $c000 again, so the output holds two origin
    // blocks over the same addresses.
    Region again;
    again.file_offset = 2;
    again.code_address = 0xC000;
    again.number = 2;
    p.regions.push_back(again);
    for (const auto& [address, name] :
         {std::pair<std::uint16_t, const char*>{0xC000, "Start"}, {0xC001, "sTART"}}) {
        // Each entry starts from clear_entry_record, must be accepted with result 1, and is sorted
        // in at once as the session code does.
        EntryRecord r = clear_entry_record();
        r.address = address;
        r.name = name;
        store_entry(p, r);
        ASSERT_EQ(r.result, 1);
        sort_entries(p);
    }
    OutputChoice c;
    c.line_ending = 2;
    EXPECT_EQ(render(p, c),
              "\n\norg = $c000 ;C64 memory\n\nStart nop\nnop\n\norg = $c000 ;C64 memory\n\nnop\n"
              "nop\n\n.end\n");
}

TEST(SourceOutput, StylesOneAndTwo) {
    Project p;
    make_project(p, 0xC000, {0xEA, 0xEA});
    add_label(p, 0xC001, "here");
    add_label(p, 0x00FB, "zp");
    EntryRecord r;
    // find_entry_at fills r with the stored "zp" entry, so storing it again with zero_page set
    // changes that entry rather than adding one.
    find_entry_at(p, 0x00FB, r);
    r.zero_page = true;
    store_entry(p, r);
    OutputChoice c;
    c.line_ending = 2;
    c.style = 1;
    EXPECT_NE(render(p, c).find("\n  nop\nhere nop\n"), std::string::npos);
    c.style = 2;
    const std::string two = render(p, c);
    // Style 2 pads labels to nine columns: "zp" plus seven spaces, then "= $fb" and "\n" make 15
    // characters.
    EXPECT_EQ(two.substr(0, 15), "zp       = $fb\n");
    EXPECT_NE(two.find("\n         nop\nhere     nop\n"), std::string::npos);
    EXPECT_NE(two.find("\n         .end\n"), std::string::npos);
}

TEST(SourceOutput, DosAndMacLineEndsAndSeq) {
    Project p;
    make_project(p, 0xC000, {0xEA});
    OutputChoice c;
    // Line ending 0 gives "\r\n", 1 gives a lone "\r" with no "\n" anywhere.
    c.line_ending = 0;
    EXPECT_NE(render(p, c).find("nop\r\n"), std::string::npos);
    c.line_ending = 1;
    const std::string mac = render(p, c);
    EXPECT_NE(mac.find("nop\r"), std::string::npos);
    EXPECT_EQ(mac.find('\n'), std::string::npos);
    // The SEQ format keeps the lone "\r" line ends even with the same line-ending choice.
    c.format = kFormatSeq;
    const std::string seq = render(p, c);
    EXPECT_NE(seq.find("NOP\r"), std::string::npos);  // PETSCII upper half of a-z
    EXPECT_EQ(seq.find('\n'), std::string::npos);
    EXPECT_NE(seq.find("\r\r\r.END\r"), std::string::npos);
}

TEST(SourceOutput, C64ProgramLines) {
    Project p;
    make_project(p, 0xC000, {0xEA});
    OutputChoice c;
    c.format = kFormatPrg;
    c.start_line = 100;
    c.increment = 10;
    const std::string prg = render(p, c);
    // The program starts with the load address $0801, low byte first; each line then holds a link,
    // a line number, its text and a zero byte.
    ASSERT_GE(prg.size(), 8u);
    EXPECT_EQ(static_cast<unsigned char>(prg[0]), 0x01);
    EXPECT_EQ(static_cast<unsigned char>(prg[1]), 0x08);
    // First line: the blank line after the equates, written as ";".
    const unsigned link = static_cast<unsigned char>(prg[2]) | static_cast<unsigned char>(prg[3])
                                                                   << 8;
    const unsigned number = static_cast<unsigned char>(prg[4]) | static_cast<unsigned char>(prg[5])
                                                                     << 8;
    // The first line is 4 header bytes, ";" and its zero byte, six in all, so the next line starts
    // at $0801 + 6 = $0807.
    EXPECT_EQ(link, 0x0801u + 1 + 5);
    EXPECT_EQ(number, 100u);
    EXPECT_EQ(prg.substr(6, 2), std::string(";\0", 2));
    EXPECT_NE(prg.find(std::string("NOP\0", 4)), std::string::npos);
    EXPECT_EQ(prg.substr(prg.size() - 2), std::string("\0\0", 2));
    // Walk the chain: each link is the address of the next line.
    std::size_t at = 2;
    unsigned expected_number = 100;
    // File index 2 is address $0801, so a line ending at index end links to $0801 + (end + 1 - 2);
    // the walk stops at the zero link of the last two bytes.
    while (at + 1 < prg.size()) {
        const unsigned next =
            static_cast<unsigned char>(prg[at]) | static_cast<unsigned char>(prg[at + 1]) << 8;
        if (next == 0) {
            break;
        }
        const unsigned line =
            static_cast<unsigned char>(prg[at + 2]) | static_cast<unsigned char>(prg[at + 3]) << 8;
        EXPECT_EQ(line, expected_number);
        expected_number += 10;
        const std::size_t end = prg.find('\0', at + 4);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(next, 0x0801u + (end + 1 - 2));
        at = end + 1;
    }
}

TEST(SourceOutput, ProgramPastLine63999StopsWithAMessage) {
    Project p;
    make_project(p, 0xC000, Bytes(400, 0xEA));
    OutputChoice c;
    c.format = kFormatPrg;
    // Starting at 63990 in steps of 10, the second line would be numbered 64000, past the highest
    // allowed line number.
    c.start_line = 63990;
    c.increment = 10;
    Bytes out;
    std::string error;
    EXPECT_FALSE(render_source(p, c, out, error));
    EXPECT_NE(error.find("63999"), std::string::npos);
}

TEST(SourceOutput, LostBytesAreWrittenAsData) {
    Project p;
    // With illegal opcodes on, the final $20 has no operand bytes left for a three-byte jsr, so it
    // is written as ".byte $20".
    make_project(p, 0xC000, {0x42, 0x00, 0x02, 0xA7, 0xAD, 0x20});
    p.illegal = true;
    OutputChoice c;
    c.line_ending = 2;
    const std::string text = render(p, c);
    EXPECT_NE(text.find(".byte $42,$00 ;hlt"), std::string::npos);
    EXPECT_NE(text.find("\nhlt\n"), std::string::npos);
    EXPECT_NE(text.find("\nlax $ad\n"), std::string::npos);
    EXPECT_NE(text.find("\n.byte $20\n"), std::string::npos);
}

TEST(SourceOutput, DialectFormsOfOneLine) {
    struct Case {
        int dialect;
        const char* cpu;
        const char* origin;
        const char* forced;
        const char* accumulator;
        const char* label;
    };
    // Each case holds the CPU directive, the origin form, the forced absolute form that keeps lda
    // $0012 three bytes long, the form of asl on the accumulator, and how a label starts a line.
    const Case cases[] = {
        {kDialectAcme, "!cpu 6510", "*= $c000", "lda+2 $0012", "\nlbl asl\n", "\nlbl asl"},
        {kDialect64tass, ".cpu \"6502i\"", "*= $c000", "lda @w $0012", "\nlbl asl a\n",
         "\nlbl asl"},
        {kDialectCa65, ".setcpu \"6502X\"", ".org $c000", "lda a:$0012", "\nlbl: asl a\n",
         "\nlbl: asl"},
    };
    for (const Case& k : cases) {
        Project p;
        make_project(p, 0xC000, {0xAD, 0x12, 0x00, 0x0A});
        // The label sits on the asl at $c003, so one line checks both the label form and the
        // accumulator form.
        add_label(p, 0xC003, "lbl");
        OutputChoice c;
        c.line_ending = 2;
        c.dialect = k.dialect;
        const std::string text = render(p, c);
        SCOPED_TRACE(text);
        EXPECT_NE(text.find(k.cpu), std::string::npos);
        EXPECT_NE(text.find(k.origin), std::string::npos);
        EXPECT_NE(text.find(k.forced), std::string::npos);
        EXPECT_NE(text.find(k.accumulator), std::string::npos);
        EXPECT_NE(text.find(k.label), std::string::npos);
    }
}

TEST(SourceOutput, DuplicateEncodingsAreDataInDialects) {
    int count = 0;
    for (int code = 0; code < 256; ++code) {
        count += is_duplicate_encoding(static_cast<std::uint8_t>(code)) ? 1 : 0;
    }
    // Exactly 35 of the 256 opcode values count as duplicate encodings.
    EXPECT_EQ(count, 35);
    Project p;
    make_project(p, 0xC000, {0x1A, 0xEB, 0x01});
    p.illegal = true;
    OutputChoice c;
    c.line_ending = 2;
    c.dialect = kDialectAcme;
    // In a dialect such bytes are written as data with the instruction as a comment, so the output
    // keeps the original bytes rather than letting the assembler pick another encoding.
    const std::string text = render(p, c);
    EXPECT_NE(text.find("!byte $1a ;nop"), std::string::npos);
    EXPECT_NE(text.find("!byte $eb,$01 ;sbc #$01"), std::string::npos);
}

TEST(SourceOutput, ScreenStyleKeepsTheRowFormat) {
    Project p;
    make_project(p, 0xC000, {0xA9, 0x00});
    OutputChoice c;
    c.line_ending = 2;
    // Style 3 writes every row as the listing shows it: address, file offset, region number, the
    // bytes, then the instruction.
    c.style = 3;
    EXPECT_NE(render(p, c).find("\nc000:0000:1  a9 00             lda #$00\n"), std::string::npos);
}

}  // namespace
