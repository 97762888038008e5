// The opcode table row by row, written out independently of the source.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "disasm/opcodes.h"

namespace {

using vellum::disasm::Mode;

// One row per high nibble, cells as "MNE mode" with "*" for undocumented.
const char* const kRows[16] = {
    "BRK|ORA (zp,x)|*HLT|*SLO (zp,x)|*NOP zp|ORA zp|ASL zp|*SLO zp|PHP|ORA #|ASL A|*ANC #|*NOP "
    "abs|ORA abs|ASL abs|*SLO abs",
    "BPL rel|ORA (zp),y|*HLT|*SLO (zp),y|*NOP zp,x|ORA zp,x|ASL zp,x|*SLO zp,x|CLC|ORA "
    "abs,y|*NOP|*SLO abs,y|*NOP abs,x|ORA abs,x|ASL abs,x|*SLO abs,x",
    "JSR abs|AND (zp,x)|*HLT|*RLA (zp,x)|BIT zp|AND zp|ROL zp|*RLA zp|PLP|AND #|ROL A|*ANC #|BIT "
    "abs|AND abs|ROL abs|*RLA abs",
    "BMI rel|AND (zp),y|*HLT|*RLA (zp),y|*NOP zp,x|AND zp,x|ROL zp,x|*RLA zp,x|SEC|AND "
    "abs,y|*NOP|*RLA abs,y|*NOP abs,x|AND abs,x|ROL abs,x|*RLA abs,x",
    "RTI|EOR (zp,x)|*HLT|*SRE (zp,x)|*NOP zp|EOR zp|LSR zp|*SRE zp|PHA|EOR #|LSR A|*ASR #|JMP "
    "abs|EOR abs|LSR abs|*SRE abs",
    "BVC rel|EOR (zp),y|*HLT|*SRE (zp),y|*NOP zp,x|EOR zp,x|LSR zp,x|*SRE zp,x|CLI|EOR "
    "abs,y|*NOP|*SRE abs,y|*NOP abs,x|EOR abs,x|LSR abs,x|*SRE abs,x",
    "RTS|ADC (zp,x)|*HLT|*RRA (zp,x)|*NOP zp|ADC zp|ROR zp|*RRA zp|PLA|ADC #|ROR A|*ARR #|JMP "
    "(abs)|ADC abs|ROR abs|*RRA abs",
    "BVS rel|ADC (zp),y|*HLT|*RRA (zp),y|*NOP zp,x|ADC zp,x|ROR zp,x|*RRA zp,x|SEI|ADC "
    "abs,y|*NOP|*RRA abs,y|*NOP abs,x|ADC abs,x|ROR abs,x|*RRA abs,x",
    "*NOP #|STA (zp,x)|*NOP #|*SAX (zp,x)|STY zp|STA zp|STX zp|*SAX zp|DEY|*NOP #|TXA|*ANE #|STY "
    "abs|STA abs|STX abs|*SAX abs",
    "BCC rel|STA (zp),y|*HLT|*SHA (zp),y|STY zp,x|STA zp,x|STX zp,y|*SAX zp,y|TYA|STA "
    "abs,y|TXS|*SHS abs,y|*SHY abs,x|STA abs,x|*SHX abs,y|*SHA abs,y",
    "LDY #|LDA (zp,x)|LDX #|*LAX (zp,x)|LDY zp|LDA zp|LDX zp|*LAX zp|TAY|LDA #|TAX|*LXA #|LDY "
    "abs|LDA abs|LDX abs|*LAX abs",
    "BCS rel|LDA (zp),y|*HLT|*LAX (zp),y|LDY zp,x|LDA zp,x|LDX zp,y|*LAX zp,y|CLV|LDA "
    "abs,y|TSX|*LAS abs,y|LDY abs,x|LDA abs,x|LDX abs,y|*LAX abs,y",
    "CPY #|CMP (zp,x)|*NOP #|*DCP (zp,x)|CPY zp|CMP zp|DEC zp|*DCP zp|INY|CMP #|DEX|*SBX #|CPY "
    "abs|CMP abs|DEC abs|*DCP abs",
    "BNE rel|CMP (zp),y|*HLT|*DCP (zp),y|*NOP zp,x|CMP zp,x|DEC zp,x|*DCP zp,x|CLD|CMP "
    "abs,y|*NOP|*DCP abs,y|*NOP abs,x|CMP abs,x|DEC abs,x|*DCP abs,x",
    "CPX #|SBC (zp,x)|*NOP #|*ISB (zp,x)|CPX zp|SBC zp|INC zp|*ISB zp|INX|SBC #|NOP|*SBC #|CPX "
    "abs|SBC abs|INC abs|*ISB abs",
    "BEQ rel|SBC (zp),y|*HLT|*ISB (zp),y|*NOP zp,x|SBC zp,x|INC zp,x|*ISB zp,x|SED|SBC "
    "abs,y|*NOP|*ISB abs,y|*NOP abs,x|SBC abs,x|INC abs,x|*ISB abs,x",
};

// One addressing mode as written in kRows, the Mode value it must map to, and its instruction
// length in bytes.
struct ModeRow {
    const char* text;
    Mode mode;
    int length;
};

// Every mode spelling used in the table, with the empty text meaning implied. Lengths are 1 for
// implied and accumulator, 3 for the absolute forms and (abs), and 2 for the rest.
const ModeRow kModes[] = {
    {"", Mode::kImplied, 1},       {"A", Mode::kAccumulator, 1},    {"#", Mode::kImmediate, 2},
    {"zp", Mode::kZeroPage, 2},    {"zp,x", Mode::kZeroPageX, 2},   {"zp,y", Mode::kZeroPageY, 2},
    {"abs", Mode::kAbsolute, 3},   {"abs,x", Mode::kAbsoluteX, 3},  {"abs,y", Mode::kAbsoluteY, 3},
    {"rel", Mode::kRelative, 2},   {"(zp,x)", Mode::kIndirectX, 2}, {"(zp),y", Mode::kIndirectY, 2},
    {"(abs)", Mode::kIndirect, 3},
};

// The parameter is the high nibble, so each of the 16 rows runs as its own test.
class OpcodeRows : public ::testing::TestWithParam<int> {};

TEST_P(OpcodeRows, MatchesTheTable) {
    const int high = GetParam();
    // The row is split on |, and a cell's position is the low nibble. So code = high * 16 + low;
    // for example, row 10, cell 9 gives $A9.
    std::stringstream row(kRows[high]);
    std::string cell;
    int low = 0;
    while (std::getline(row, cell, '|')) {
        const int code = high * 16 + low;
        // A leading * marks an undocumented opcode and is removed before the mnemonic is read.
        const bool undocumented = cell[0] == '*';
        if (undocumented) {
            cell.erase(0, 1);
        }
        const std::string mnemonic = cell.substr(0, 3);
        // Mnemonics are three characters, then a space and the mode. A bare cell such as PHP gives
        // an empty mode text, which kModes maps to implied.
        const std::string mode_text = cell.size() > 4 ? cell.substr(4) : "";
        const vellum::disasm::Opcode& op =
            vellum::disasm::opcode_table()[static_cast<size_t>(code)];
        SCOPED_TRACE(code);
        EXPECT_EQ(op.mnemonic, mnemonic);
        EXPECT_EQ(op.undocumented, undocumented);
        bool found = false;
        for (const ModeRow& m : kModes) {
            if (mode_text == m.text) {
                found = true;
                EXPECT_EQ(op.mode, m.mode);
                // $42 is listed as an implied *HLT, yet opcode_length is expected to return 2 for
                // it; every other code takes the length of its mode.
                EXPECT_EQ(vellum::disasm::opcode_length(static_cast<uint8_t>(code)),
                          code == 0x42 ? 2 : m.length);
            }
        }
        // A mode text missing from kModes fails here instead of being passed over.
        EXPECT_TRUE(found) << mode_text;
        ++low;
    }
    // Each row must hold exactly 16 cells.
    EXPECT_EQ(low, 16);
}

// Range(0, 16) yields 0 to 15, one instance per row.
INSTANTIATE_TEST_SUITE_P(AllSixteen, OpcodeRows, ::testing::Range(0, 16));

}  // namespace
