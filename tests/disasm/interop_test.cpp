// Sources written in each assembler dialect assemble back to the program's
// bytes with acme, 64tass and ca65 (skipped when a tool is missing).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "disasm/line_generator.h"
#include "disasm/source_output.h"
#include "tests/disasm/assemblers.h"
#include "tests/disasm/disasm_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

using namespace vellum::disasm;
using vellum::disasm::testing::add_label;
using vellum::disasm::testing::add_table;
using vellum::disasm::testing::assemble;
using vellum::testing::have_tool;
using Bytes = std::vector<std::uint8_t>;

// A program at `address`, with or without its load address in front.
void load(Project& p, std::uint16_t address, const Bytes& body, bool with_load_address) {
    // Clearing first lets the same Project be loaded again without keeping its old bytes; the load
    // address goes in little-endian, so $0801 becomes the bytes $01 $08.
    p.program.clear();
    if (with_load_address) {
        p.program = {static_cast<std::uint8_t>(address & 0xFF),
                     static_cast<std::uint8_t>(address >> 8)};
    }
    p.program.insert(p.program.end(), body.begin(), body.end());
    p.start_address = address;
    // The flag follows the prefix: a program with its two load-address bytes marks them to be
    // skipped, and one without has nothing to skip.
    p.skip_load_address = with_load_address;
    p.configured = true;
    ensure_default_region(p);
}

void auto_label(Project& p) {
    auto_label_program(p);
}

// Every opcode with an operand, absolute operands below $100 every other time.
Bytes every_opcode() {
    // One instruction per opcode value $00-$FF in order, each followed by as many operand bytes as
    // opcode_length gives; one-byte opcodes get none.
    Bytes b;
    for (int code = 0; code < 256; ++code) {
        b.push_back(static_cast<std::uint8_t>(code));
        const int length = vellum::disasm::opcode_length(static_cast<std::uint8_t>(code));
        if (vellum::disasm::opcode_table()[static_cast<std::size_t>(code)].mode ==
            Mode::kRelative) {
            // Even branch opcodes jump forward over two bytes ($02), odd ones back by four ($FC,
            // that is -4).
            b.push_back(code % 2 == 0 ? 0x02 : 0xFC);
        } else if (length == 2) {
            // Two-byte operands vary with the opcode; for example $A9 gives $A9 ^ $5A = $F3.
            b.push_back(static_cast<std::uint8_t>(code ^ 0x5A));
        } else if (length == 3) {
            // Little-endian operand with the opcode value as its low byte and $00 as the high byte
            // on even opcodes, so $0C gives $000C, below $100, while $0D gives $120D.
            b.push_back(static_cast<std::uint8_t>(code));
            b.push_back(code % 2 == 0 ? 0x00 : 0x12);
        }
    }
    return b;
}

// One prepared project, plus the name printed when its round trip fails.
struct Program {
    std::string name;
    Project project;
};

// Builds the seven projects on the first call only and hands out pointers into one static vector;
// its size stays seven, so the pointers remain valid across calls and tests, and every caller sees
// the same Project objects.
std::vector<Program*> build_set() {
    static std::vector<Program> set(7);
    static bool built = false;
    if (built) {
        std::vector<Program*> out;
        for (Program& p : set) {
            out.push_back(&p);
        }
        return out;
    }
    // Marked before building, so every later call takes the early return above.
    built = true;
    // 1, 2: every opcode at $0801, illegal opcodes off and on.
    for (int i = 0; i < 2; ++i) {
        set[static_cast<std::size_t>(i)].name =
            i == 0 ? "opcodes, illegal off" : "opcodes, illegal on";
        Project& p = set[static_cast<std::size_t>(i)].project;
        load(p, 0x0801, every_opcode(), true);
        // The same bytes twice, differing only in whether undocumented opcodes are decoded as
        // instructions.
        p.illegal = i == 1;
        auto_label(p);
    }
    // 3: $C000 with ROM labels, a partial, a link and self-modifying code.
    {
        set[2].name = "rom labels, partials, links, self-modifying";
        Project& p = set[2].project;
        const Bytes body = {0xA9, 0x00, 0x8D, 0x20, 0xD0, 0xA9, 0x04, 0x85, 0xFC, 0xB1, 0xFB,
                            0x8D, 0x12, 0xC0, 0xAD, 0x34, 0x12, 0x20, 0xD2, 0xFF, 0x60, 0xEA};
        load(p, 0xC000, body, true);
        p.options.short_rom = 1;  // "_d012": a local name to 64tass
        assign_rom_labels(p);
        // A partial entry at $C005 taking the high half of $0400; sort_entries follows store_entry
        // here, as it does wherever these tests store a record.
        EntryRecord r;
        r.address = 0xC005;
        r.partial = true;
        r.high_half = true;
        r.reference_address = 0x0400;
        store_entry(p, r);
        sort_entries(p);
        add_label(p, 0xC00F, "operand");  // the low byte of lda $1234 is written to
        auto_label(p);
    }
    // 4: $1000 without a load address, every table type and base.
    {
        set[3].name = "tables at $1000";
        Project& p = set[3].project;
        // Three bytes ahead of the tables, which start at $1003 and lie back to back below.
        Bytes body = {0x4C, 0x00, 0x11};
        for (int i = 0; i < 40; ++i) {
            // Forty bytes for five 8-byte tables; each value wraps to a byte, e.g. i = 7 gives
            // 264, stored as $08.
            body.push_back(static_cast<std::uint8_t>(i * 37 + 5));
        }
        // Fifteen characters, among them a double quote, a backslash, a carriage return and the
        // byte $01; a zero byte follows them.
        const std::string text = "Say \"hi\"\\\r\x01 end";
        body.insert(body.end(), text.begin(), text.end());
        body.push_back(0);
        // The first two words, $1003 and $102B, are the addresses of the first byte table and of
        // the text.
        body.insert(body.end(), {0x03, 0x10, 0x2B, 0x10, 0xFF, 0xFF, 0x00, 0x80, 0x12, 0x34, 0x56});
        for (int i = 0; i < 16 + 64; ++i) {
            body.push_back(static_cast<std::uint8_t>(i * 13));
        }
        // No load address here, so the body itself starts at $1000.
        load(p, 0x1000, body, false);
        std::uint16_t at = 0x1003;
        // Each base gets an 8-byte table with an inclusive end, so the five cover $1003-$102A and
        // the text starts at $102B.
        const int bases[] = {kBaseHex, kBaseDecimal, kBaseBinary, kBaseOctal, kBaseSigned};
        for (int i = 0; i < 5; ++i) {
            add_table(p, at, static_cast<std::uint16_t>(at + 7), kTableBytes, bases[i], 3);
            at = static_cast<std::uint16_t>(at + 8);
        }
        const std::uint16_t text_at = at;
        // The end text_at + 15 is inclusive and takes in the zero byte as well: $102B-$103A.
        add_table(p, text_at, static_cast<std::uint16_t>(text_at + text.size()), kTableText,
                  kBaseHex, 8);
        // Past the text and its zero byte: $103B, where the eleven bytes above begin.
        at = static_cast<std::uint16_t>(text_at + text.size() + 1);
        add_table(p, at, static_cast<std::uint16_t>(at + 3), kTableWords, kBaseHex, 2, "", true);
        add_table(p, static_cast<std::uint16_t>(at + 4), static_cast<std::uint16_t>(at + 7),
                  kTableWords, kBaseSigned, 4);
        add_table(p, static_cast<std::uint16_t>(at + 8), static_cast<std::uint16_t>(at + 10),
                  kTableDoubleBytes, kBaseDecimal, 2);
        // Eleven bytes further on, at $1046: a 16-byte font table, then a 64-byte sprite table
        // ending at $1095, the last of the 150 body bytes.
        at = static_cast<std::uint16_t>(at + 11);
        add_table(p, at, static_cast<std::uint16_t>(at + 15), kTableFont, kBaseHex, 1);
        add_table(p, static_cast<std::uint16_t>(at + 16), static_cast<std::uint16_t>(at + 79),
                  kTableSprite, kBaseHex, 3);
        auto_label(p);
    }
    // 5: regions out of address order.
    {
        set[4].name = "regions out of order";
        Project& p = set[4].project;
        Bytes body;
        for (int i = 0; i < 3; ++i) {
            body.insert(body.end(), {0xA2, 0x00, 0xBD, 0x10, 0x00, 0x9D, 0x00, 0x04, 0xE8, 0xD0,
                                     0xF7, 0x4C, 0x00, 0x10});
        }
        load(p, 0xC000, body, true);
        p.regions.push_back(Region{16, 0x1000, kRegionC64, 2, {}});
        p.regions.push_back(Region{30, 0x8000, kRegionDrive, 3, {}});
        // The two regions are appended in the order given; sort_regions runs before labelling.
        sort_regions(p);
        auto_label(p);
    }
    // 6: zero-page addresses first met in their absolute form, then through
    // the indirect and zero-page modes, undocumented opcodes among them.
    {
        set[5].name = "zero page reached absolutely first";
        Project& p = set[5].project;
        const Bytes body = {
            0xAD, 0xFB, 0x00,  // lda $00fb
            0xB1, 0xFB,        // lda ($fb),y
            0x8D, 0xFC, 0x00,  // sta $00fc
            0xB1, 0xFC,        // lda ($fc),y
            0x0D, 0x20, 0x00,  // ora $0020
            0xA1, 0x20,        // lda ($20,x)
            0xB3, 0x20,        // lax ($20),y
            0x2D, 0x40, 0x00,  // and $0040
            0x13, 0x40,        // slo ($40),y
            0x05, 0x40,        // ora $40
            0x15, 0x40,        // ora $40,x
            0xAE, 0x50, 0x00,  // ldx $0050
            0xB6, 0x50,        // ldx $50,y
            0xA7, 0x50,        // lax $50
            0xCD, 0x60, 0x00,  // cmp $0060
            0xC3, 0x60,        // dcp ($60,x)
            0x6C, 0x60, 0x00,  // jmp ($0060)
        };
        load(p, 0xC000, body, true);
        // Undocumented opcodes are on, so the lax, slo and dcp bytes decode as instructions.
        p.illegal = true;
        auto_label(p);
    }
    // 7: documented opcodes only for the plain form (no absolute operand below $100).
    {
        set[6].name = "documented only";
        Project& p = set[6].project;
        Bytes body;
        // Branches get $00, two-byte operands $33 and three-byte ones $1234.
        for (int code = 0; code < 256; ++code) {
            const Opcode& op = opcode_table()[static_cast<std::size_t>(code)];
            if (op.undocumented) {
                continue;
            }
            body.push_back(static_cast<std::uint8_t>(code));
            const int length = opcode_length(static_cast<std::uint8_t>(code));
            if (op.mode == Mode::kRelative) {
                body.push_back(0x00);
            } else if (length == 2) {
                body.push_back(0x33);
            } else if (length == 3) {
                body.push_back(0x34);
                body.push_back(0x12);
            }
        }
        const std::size_t tables_at = body.size();
        for (int i = 0; i < 24; ++i) {
            body.push_back(static_cast<std::uint8_t>(i * 11));
        }
        // Six text bytes with their zero, then the words $C000 and $C010.
        body.insert(body.end(), {'H', 'E', 'L', 'L', 'O', 0, 0x00, 0xC0, 0x10, 0xC0});
        load(p, 0xC000, body, true);
        // The tables start right after the instructions: three 8-byte ones, the 6-byte text at
        // t+24 to t+29 and two words at t+30 to t+33, all with inclusive ends.
        const std::uint16_t t = static_cast<std::uint16_t>(0xC000 + tables_at);
        add_table(p, t, static_cast<std::uint16_t>(t + 7), kTableBytes, kBaseHex, 4);
        add_table(p, static_cast<std::uint16_t>(t + 8), static_cast<std::uint16_t>(t + 15),
                  kTableBytes, kBaseDecimal, 4);
        add_table(p, static_cast<std::uint16_t>(t + 16), static_cast<std::uint16_t>(t + 23),
                  kTableBytes, kBaseBinary, 4);
        add_table(p, static_cast<std::uint16_t>(t + 24), static_cast<std::uint16_t>(t + 29),
                  kTableText, kBaseHex, 0);
        add_table(p, static_cast<std::uint16_t>(t + 30), static_cast<std::uint16_t>(t + 33),
                  kTableWords, kBaseHex, 4, "", true);
        p.options.origin_star = 1;
        p.options.text_dot_text = 1;
        auto_label(p);
    }
    std::vector<Program*> out;
    for (Program& p : set) {
        out.push_back(&p);
    }
    return out;
}

// The bytes an assembler must reproduce: the program from first_offset(p) to its end, as a string
// so it compares directly with what assemble returns.
std::string expected_bytes(const Project& p) {
    const std::uint32_t from = first_offset(p);
    return std::string(p.program.begin() + from, p.program.end());
}

// The dialect constant passed to render_source and assemble, and the executable name have_tool
// looks for.
struct DialectCase {
    int dialect;
    const char* tool;
};

class DialectRoundTrip : public ::testing::TestWithParam<DialectCase> {};

TEST_P(DialectRoundTrip, EveryProgramStyleAndLineEnd) {
    const DialectCase k = GetParam();
    if (!have_tool(k.tool)) {
        GTEST_SKIP() << k.tool << " is not installed";
    }
    // i + 1 < size leaves out the last program, the documented-only one, which only the PlainForm
    // test assembles.
    const std::vector<Program*> set = build_set();
    for (std::size_t i = 0; i + 1 < set.size(); ++i) {
        Program& program = *set[i];
        // Three styles times line endings 0 and 2 give six renderings per program.
        for (int style = 0; style <= 2; ++style) {
            for (int ending : {0, 2}) {
                OutputChoice c;
                c.dialect = k.dialect;
                c.style = style;
                c.line_ending = ending;
                Bytes out;
                std::string error;
                ASSERT_TRUE(render_source(program.project, c, out, error)) << error;
                const std::string source(out.begin(), out.end());
                std::string log;
                const std::string got =
                    assemble(k.dialect, source, program.project.regions.front().code_address, log);
                EXPECT_TRUE(got == expected_bytes(program.project))
                    << program.name << ", style " << style << ", ending " << ending << "\n"
                    << log;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Assemblers, DialectRoundTrip,
                         ::testing::Values(DialectCase{kDialectAcme, "acme"},
                                           DialectCase{kDialect64tass, "64tass"},
                                           DialectCase{kDialectCa65, "ca65"}));

TEST(PlainForm, DocumentedOpcodesAssembleWith64tass) {
    if (!have_tool("64tass")) {
        GTEST_SKIP() << "64tass is not installed";
    }
    // back() is the documented-only program, the last one build_set fills.
    Program& program = *build_set().back();
    for (int style = 0; style <= 2; ++style) {
        // The dialect is left as OutputChoice sets it; the source is assembled as kDialectNative
        // at $C000, with assemble's extra flag set.
        OutputChoice c;
        c.style = style;
        c.line_ending = 2;
        Bytes out;
        std::string error;
        ASSERT_TRUE(render_source(program.project, c, out, error));
        const std::string source(out.begin(), out.end());
        std::string log;
        EXPECT_TRUE(assemble(kDialectNative, source, 0xC000, log, true) ==
                    expected_bytes(program.project))
            << "style " << style << "\n"
            << log;
    }
}

TEST(BatchForm, WritesTheDialectSourceOfAProgram) {
    if (!have_tool("acme")) {
        GTEST_SKIP() << "acme is not installed";
    }
    vellum::testing::TempDir dir;
    // A load address of $0801 in front of the every-opcode body; the output of acme -f plain must
    // equal the body alone.
    Bytes prg = {0x01, 0x08};
    const Bytes body = every_opcode();
    prg.insert(prg.end(), body.begin(), body.end());
    std::ofstream(dir / "p.prg", std::ios::binary)
        .write(reinterpret_cast<const char*>(prg.data()), static_cast<std::streamsize>(prg.size()));
    const std::string morlaken = std::string(VELLUM_BIN_DIR) + "/morlaken";
    // The shell line runs the morlaken binary from the build directory inside the temp dir and
    // assembles its source only if that step succeeded.
    const std::string line =
        "cd '" + dir.path() + "' && '" + morlaken +
        "' --source p.prg --dialect acme --style 2 -o s.a && acme -f plain -o o.bin s.a";
    ASSERT_EQ(std::system(line.c_str()), 0);
    EXPECT_TRUE(vellum::testing::read_file(dir / "o.bin") == std::string(body.begin(), body.end()));
    // Failures: one line on standard error and a non-zero status.
    const std::string bad =
        "cd '" + dir.path() + "' && '" + morlaken +
        "' --source missing.prg -o x.a 2> err; test $? -ne 0 && test $(wc -l < err) -eq 1";
    // The shell line exits 0 only if morlaken failed and its standard error held exactly one line.
    EXPECT_EQ(std::system(bad.c_str()), 0);
    const std::string self =
        "cd '" + dir.path() + "' && '" + morlaken + "' --source p.prg -o p.prg 2> err";
    // Writing the source over its own input must fail and leave p.prg byte for byte as written.
    EXPECT_NE(std::system(self.c_str()), 0);
    EXPECT_EQ(vellum::testing::read_file(dir / "p.prg"), std::string(prg.begin(), prg.end()));
}

// The batch form on a program whose zero-page addresses are first used in
// their absolute form: each dialect's source assembles back to the bytes,
// with undocumented opcodes written as data or as instructions.
TEST(BatchForm, ZeroPageFirstUsedAbsolutelyReassembles) {
    // The program starts at $C000 through its load address bytes $00 $C0; only the body is
    // expected back.
    const Bytes body = {0xAD, 0xFB, 0x00, 0xB1, 0xFB, 0x8D, 0xFC, 0x00, 0xB1,
                        0xFC, 0xAF, 0x30, 0x00, 0xB3, 0x30, 0x07, 0x31, 0x60};
    Bytes prg = {0x00, 0xC0};
    prg.insert(prg.end(), body.begin(), body.end());
    const DialectCase dialects[] = {
        {kDialectAcme, "acme"}, {kDialect64tass, "64tass"}, {kDialectCa65, "ca65"}};
    // names is indexed by the dialect constant, so this relies on acme, 64tass and ca65 being 1, 2
    // and 3; index 0 is unused.
    const char* names[] = {"", "acme", "64tass", "ca65"};
    for (const DialectCase& k : dialects) {
        // A missing assembler skips only its own dialect, unlike GTEST_SKIP in the tests above.
        if (!have_tool(k.tool)) {
            continue;
        }
        // Each dialect runs without and with --illegal, in a fresh temp dir each time.
        for (const char* illegal : {"", " --illegal"}) {
            vellum::testing::TempDir dir;
            std::ofstream(dir / "z.prg", std::ios::binary)
                .write(reinterpret_cast<const char*>(prg.data()),
                       static_cast<std::streamsize>(prg.size()));
            const std::string line = "cd '" + dir.path() + "' && '" + VELLUM_BIN_DIR +
                                     "/morlaken' --source z.prg --dialect " + names[k.dialect] +
                                     illegal + " -o z.a";
            ASSERT_EQ(std::system(line.c_str()), 0) << k.tool << illegal;
            const std::string source = vellum::testing::read_file(dir / "z.a");
            std::string log;
            EXPECT_TRUE(assemble(k.dialect, source, 0xC000, log) ==
                        std::string(body.begin(), body.end()))
                << k.tool << illegal << "\n"
                << source << log;
        }
    }
}

}  // namespace
