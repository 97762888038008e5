/*
 * Maps each 6502 opcode byte to its mnemonic, addressing mode and undocumented flag, and derives
 * instruction and operand sizes from the mode. opcode_table gives callers the raw table indexed by
 * opcode byte. opcode_length looks the mode up and asks mode_length for its size, with one
 * exception kept in a separate constant. is_word_mode and has_address_operand classify modes, so
 * callers can choose between a byte and a word operand and decide whether a label may apply.
 */
#include "disasm/opcodes.h"

namespace vellum::disasm {

namespace {

// Indexed directly by the opcode byte: entry n describes opcode n, so all 256 entries must stay in
// order. The third field is true for undocumented opcodes, including the 12 HLT codes ($02, $12,
// $22, $32, $42, $52, $62, $72, $92, $B2, $D2, $F2) and every NOP except $EA. The same mnemonic
// can appear several times with different modes. NOP appears as implied, immediate, zero page,
// zero page X, absolute and absolute X, so the operand bytes a NOP consumes depend entirely on its
// mode here. $EB is SBC immediate marked undocumented, while $E9 is the documented form.
constexpr std::array<Opcode, 256> kOpcodes = {{
    {"BRK", Mode::kImplied, false},      // $00
    {"ORA", Mode::kIndirectX, false},    // $01
    {"HLT", Mode::kImplied, true},       // $02
    {"SLO", Mode::kIndirectX, true},     // $03
    {"NOP", Mode::kZeroPage, true},      // $04
    {"ORA", Mode::kZeroPage, false},     // $05
    {"ASL", Mode::kZeroPage, false},     // $06
    {"SLO", Mode::kZeroPage, true},      // $07
    {"PHP", Mode::kImplied, false},      // $08
    {"ORA", Mode::kImmediate, false},    // $09
    {"ASL", Mode::kAccumulator, false},  // $0A
    {"ANC", Mode::kImmediate, true},     // $0B
    {"NOP", Mode::kAbsolute, true},      // $0C
    {"ORA", Mode::kAbsolute, false},     // $0D
    {"ASL", Mode::kAbsolute, false},     // $0E
    {"SLO", Mode::kAbsolute, true},      // $0F
    {"BPL", Mode::kRelative, false},     // $10
    {"ORA", Mode::kIndirectY, false},    // $11
    {"HLT", Mode::kImplied, true},       // $12
    {"SLO", Mode::kIndirectY, true},     // $13
    {"NOP", Mode::kZeroPageX, true},     // $14
    {"ORA", Mode::kZeroPageX, false},    // $15
    {"ASL", Mode::kZeroPageX, false},    // $16
    {"SLO", Mode::kZeroPageX, true},     // $17
    {"CLC", Mode::kImplied, false},      // $18
    {"ORA", Mode::kAbsoluteY, false},    // $19
    {"NOP", Mode::kImplied, true},       // $1A
    {"SLO", Mode::kAbsoluteY, true},     // $1B
    {"NOP", Mode::kAbsoluteX, true},     // $1C
    {"ORA", Mode::kAbsoluteX, false},    // $1D
    {"ASL", Mode::kAbsoluteX, false},    // $1E
    {"SLO", Mode::kAbsoluteX, true},     // $1F
    {"JSR", Mode::kAbsolute, false},     // $20
    {"AND", Mode::kIndirectX, false},    // $21
    {"HLT", Mode::kImplied, true},       // $22
    {"RLA", Mode::kIndirectX, true},     // $23
    {"BIT", Mode::kZeroPage, false},     // $24
    {"AND", Mode::kZeroPage, false},     // $25
    {"ROL", Mode::kZeroPage, false},     // $26
    {"RLA", Mode::kZeroPage, true},      // $27
    {"PLP", Mode::kImplied, false},      // $28
    {"AND", Mode::kImmediate, false},    // $29
    {"ROL", Mode::kAccumulator, false},  // $2A
    {"ANC", Mode::kImmediate, true},     // $2B
    {"BIT", Mode::kAbsolute, false},     // $2C
    {"AND", Mode::kAbsolute, false},     // $2D
    {"ROL", Mode::kAbsolute, false},     // $2E
    {"RLA", Mode::kAbsolute, true},      // $2F
    {"BMI", Mode::kRelative, false},     // $30
    {"AND", Mode::kIndirectY, false},    // $31
    {"HLT", Mode::kImplied, true},       // $32
    {"RLA", Mode::kIndirectY, true},     // $33
    {"NOP", Mode::kZeroPageX, true},     // $34
    {"AND", Mode::kZeroPageX, false},    // $35
    {"ROL", Mode::kZeroPageX, false},    // $36
    {"RLA", Mode::kZeroPageX, true},     // $37
    {"SEC", Mode::kImplied, false},      // $38
    {"AND", Mode::kAbsoluteY, false},    // $39
    {"NOP", Mode::kImplied, true},       // $3A
    {"RLA", Mode::kAbsoluteY, true},     // $3B
    {"NOP", Mode::kAbsoluteX, true},     // $3C
    {"AND", Mode::kAbsoluteX, false},    // $3D
    {"ROL", Mode::kAbsoluteX, false},    // $3E
    {"RLA", Mode::kAbsoluteX, true},     // $3F
    {"RTI", Mode::kImplied, false},      // $40
    {"EOR", Mode::kIndirectX, false},    // $41
    {"HLT", Mode::kImplied, true},       // $42
    {"SRE", Mode::kIndirectX, true},     // $43
    {"NOP", Mode::kZeroPage, true},      // $44
    {"EOR", Mode::kZeroPage, false},     // $45
    {"LSR", Mode::kZeroPage, false},     // $46
    {"SRE", Mode::kZeroPage, true},      // $47
    {"PHA", Mode::kImplied, false},      // $48
    {"EOR", Mode::kImmediate, false},    // $49
    {"LSR", Mode::kAccumulator, false},  // $4A
    {"ASR", Mode::kImmediate, true},     // $4B
    {"JMP", Mode::kAbsolute, false},     // $4C
    {"EOR", Mode::kAbsolute, false},     // $4D
    {"LSR", Mode::kAbsolute, false},     // $4E
    {"SRE", Mode::kAbsolute, true},      // $4F
    {"BVC", Mode::kRelative, false},     // $50
    {"EOR", Mode::kIndirectY, false},    // $51
    {"HLT", Mode::kImplied, true},       // $52
    {"SRE", Mode::kIndirectY, true},     // $53
    {"NOP", Mode::kZeroPageX, true},     // $54
    {"EOR", Mode::kZeroPageX, false},    // $55
    {"LSR", Mode::kZeroPageX, false},    // $56
    {"SRE", Mode::kZeroPageX, true},     // $57
    {"CLI", Mode::kImplied, false},      // $58
    {"EOR", Mode::kAbsoluteY, false},    // $59
    {"NOP", Mode::kImplied, true},       // $5A
    {"SRE", Mode::kAbsoluteY, true},     // $5B
    {"NOP", Mode::kAbsoluteX, true},     // $5C
    {"EOR", Mode::kAbsoluteX, false},    // $5D
    {"LSR", Mode::kAbsoluteX, false},    // $5E
    {"SRE", Mode::kAbsoluteX, true},     // $5F
    {"RTS", Mode::kImplied, false},      // $60
    {"ADC", Mode::kIndirectX, false},    // $61
    {"HLT", Mode::kImplied, true},       // $62
    {"RRA", Mode::kIndirectX, true},     // $63
    {"NOP", Mode::kZeroPage, true},      // $64
    {"ADC", Mode::kZeroPage, false},     // $65
    {"ROR", Mode::kZeroPage, false},     // $66
    {"RRA", Mode::kZeroPage, true},      // $67
    {"PLA", Mode::kImplied, false},      // $68
    {"ADC", Mode::kImmediate, false},    // $69
    {"ROR", Mode::kAccumulator, false},  // $6A
    {"ARR", Mode::kImmediate, true},     // $6B
    {"JMP", Mode::kIndirect, false},     // $6C
    {"ADC", Mode::kAbsolute, false},     // $6D
    {"ROR", Mode::kAbsolute, false},     // $6E
    {"RRA", Mode::kAbsolute, true},      // $6F
    {"BVS", Mode::kRelative, false},     // $70
    {"ADC", Mode::kIndirectY, false},    // $71
    {"HLT", Mode::kImplied, true},       // $72
    {"RRA", Mode::kIndirectY, true},     // $73
    {"NOP", Mode::kZeroPageX, true},     // $74
    {"ADC", Mode::kZeroPageX, false},    // $75
    {"ROR", Mode::kZeroPageX, false},    // $76
    {"RRA", Mode::kZeroPageX, true},     // $77
    {"SEI", Mode::kImplied, false},      // $78
    {"ADC", Mode::kAbsoluteY, false},    // $79
    {"NOP", Mode::kImplied, true},       // $7A
    {"RRA", Mode::kAbsoluteY, true},     // $7B
    {"NOP", Mode::kAbsoluteX, true},     // $7C
    {"ADC", Mode::kAbsoluteX, false},    // $7D
    {"ROR", Mode::kAbsoluteX, false},    // $7E
    {"RRA", Mode::kAbsoluteX, true},     // $7F
    {"NOP", Mode::kImmediate, true},     // $80
    {"STA", Mode::kIndirectX, false},    // $81
    {"NOP", Mode::kImmediate, true},     // $82
    {"SAX", Mode::kIndirectX, true},     // $83
    {"STY", Mode::kZeroPage, false},     // $84
    {"STA", Mode::kZeroPage, false},     // $85
    {"STX", Mode::kZeroPage, false},     // $86
    {"SAX", Mode::kZeroPage, true},      // $87
    {"DEY", Mode::kImplied, false},      // $88
    {"NOP", Mode::kImmediate, true},     // $89
    {"TXA", Mode::kImplied, false},      // $8A
    {"ANE", Mode::kImmediate, true},     // $8B
    {"STY", Mode::kAbsolute, false},     // $8C
    {"STA", Mode::kAbsolute, false},     // $8D
    {"STX", Mode::kAbsolute, false},     // $8E
    {"SAX", Mode::kAbsolute, true},      // $8F
    {"BCC", Mode::kRelative, false},     // $90
    {"STA", Mode::kIndirectY, false},    // $91
    {"HLT", Mode::kImplied, true},       // $92
    {"SHA", Mode::kIndirectY, true},     // $93
    {"STY", Mode::kZeroPageX, false},    // $94
    {"STA", Mode::kZeroPageX, false},    // $95
    {"STX", Mode::kZeroPageY, false},    // $96
    {"SAX", Mode::kZeroPageY, true},     // $97
    {"TYA", Mode::kImplied, false},      // $98
    {"STA", Mode::kAbsoluteY, false},    // $99
    {"TXS", Mode::kImplied, false},      // $9A
    {"SHS", Mode::kAbsoluteY, true},     // $9B
    {"SHY", Mode::kAbsoluteX, true},     // $9C
    {"STA", Mode::kAbsoluteX, false},    // $9D
    {"SHX", Mode::kAbsoluteY, true},     // $9E
    {"SHA", Mode::kAbsoluteY, true},     // $9F
    {"LDY", Mode::kImmediate, false},    // $A0
    {"LDA", Mode::kIndirectX, false},    // $A1
    {"LDX", Mode::kImmediate, false},    // $A2
    {"LAX", Mode::kIndirectX, true},     // $A3
    {"LDY", Mode::kZeroPage, false},     // $A4
    {"LDA", Mode::kZeroPage, false},     // $A5
    {"LDX", Mode::kZeroPage, false},     // $A6
    {"LAX", Mode::kZeroPage, true},      // $A7
    {"TAY", Mode::kImplied, false},      // $A8
    {"LDA", Mode::kImmediate, false},    // $A9
    {"TAX", Mode::kImplied, false},      // $AA
    {"LXA", Mode::kImmediate, true},     // $AB
    {"LDY", Mode::kAbsolute, false},     // $AC
    {"LDA", Mode::kAbsolute, false},     // $AD
    {"LDX", Mode::kAbsolute, false},     // $AE
    {"LAX", Mode::kAbsolute, true},      // $AF
    {"BCS", Mode::kRelative, false},     // $B0
    {"LDA", Mode::kIndirectY, false},    // $B1
    {"HLT", Mode::kImplied, true},       // $B2
    {"LAX", Mode::kIndirectY, true},     // $B3
    {"LDY", Mode::kZeroPageX, false},    // $B4
    {"LDA", Mode::kZeroPageX, false},    // $B5
    {"LDX", Mode::kZeroPageY, false},    // $B6
    {"LAX", Mode::kZeroPageY, true},     // $B7
    {"CLV", Mode::kImplied, false},      // $B8
    {"LDA", Mode::kAbsoluteY, false},    // $B9
    {"TSX", Mode::kImplied, false},      // $BA
    {"LAS", Mode::kAbsoluteY, true},     // $BB
    {"LDY", Mode::kAbsoluteX, false},    // $BC
    {"LDA", Mode::kAbsoluteX, false},    // $BD
    {"LDX", Mode::kAbsoluteY, false},    // $BE
    {"LAX", Mode::kAbsoluteY, true},     // $BF
    {"CPY", Mode::kImmediate, false},    // $C0
    {"CMP", Mode::kIndirectX, false},    // $C1
    {"NOP", Mode::kImmediate, true},     // $C2
    {"DCP", Mode::kIndirectX, true},     // $C3
    {"CPY", Mode::kZeroPage, false},     // $C4
    {"CMP", Mode::kZeroPage, false},     // $C5
    {"DEC", Mode::kZeroPage, false},     // $C6
    {"DCP", Mode::kZeroPage, true},      // $C7
    {"INY", Mode::kImplied, false},      // $C8
    {"CMP", Mode::kImmediate, false},    // $C9
    {"DEX", Mode::kImplied, false},      // $CA
    {"SBX", Mode::kImmediate, true},     // $CB
    {"CPY", Mode::kAbsolute, false},     // $CC
    {"CMP", Mode::kAbsolute, false},     // $CD
    {"DEC", Mode::kAbsolute, false},     // $CE
    {"DCP", Mode::kAbsolute, true},      // $CF
    {"BNE", Mode::kRelative, false},     // $D0
    {"CMP", Mode::kIndirectY, false},    // $D1
    {"HLT", Mode::kImplied, true},       // $D2
    {"DCP", Mode::kIndirectY, true},     // $D3
    {"NOP", Mode::kZeroPageX, true},     // $D4
    {"CMP", Mode::kZeroPageX, false},    // $D5
    {"DEC", Mode::kZeroPageX, false},    // $D6
    {"DCP", Mode::kZeroPageX, true},     // $D7
    {"CLD", Mode::kImplied, false},      // $D8
    {"CMP", Mode::kAbsoluteY, false},    // $D9
    {"NOP", Mode::kImplied, true},       // $DA
    {"DCP", Mode::kAbsoluteY, true},     // $DB
    {"NOP", Mode::kAbsoluteX, true},     // $DC
    {"CMP", Mode::kAbsoluteX, false},    // $DD
    {"DEC", Mode::kAbsoluteX, false},    // $DE
    {"DCP", Mode::kAbsoluteX, true},     // $DF
    {"CPX", Mode::kImmediate, false},    // $E0
    {"SBC", Mode::kIndirectX, false},    // $E1
    {"NOP", Mode::kImmediate, true},     // $E2
    {"ISB", Mode::kIndirectX, true},     // $E3
    {"CPX", Mode::kZeroPage, false},     // $E4
    {"SBC", Mode::kZeroPage, false},     // $E5
    {"INC", Mode::kZeroPage, false},     // $E6
    {"ISB", Mode::kZeroPage, true},      // $E7
    {"INX", Mode::kImplied, false},      // $E8
    {"SBC", Mode::kImmediate, false},    // $E9
    {"NOP", Mode::kImplied, false},      // $EA
    {"SBC", Mode::kImmediate, true},     // $EB
    {"CPX", Mode::kAbsolute, false},     // $EC
    {"SBC", Mode::kAbsolute, false},     // $ED
    {"INC", Mode::kAbsolute, false},     // $EE
    {"ISB", Mode::kAbsolute, true},      // $EF
    {"BEQ", Mode::kRelative, false},     // $F0
    {"SBC", Mode::kIndirectY, false},    // $F1
    {"HLT", Mode::kImplied, true},       // $F2
    {"ISB", Mode::kIndirectY, true},     // $F3
    {"NOP", Mode::kZeroPageX, true},     // $F4
    {"SBC", Mode::kZeroPageX, false},    // $F5
    {"INC", Mode::kZeroPageX, false},    // $F6
    {"ISB", Mode::kZeroPageX, true},     // $F7
    {"SED", Mode::kImplied, false},      // $F8
    {"SBC", Mode::kAbsoluteY, false},    // $F9
    {"NOP", Mode::kImplied, true},       // $FA
    {"ISB", Mode::kAbsoluteY, true},     // $FB
    {"NOP", Mode::kAbsoluteX, true},     // $FC
    {"SBC", Mode::kAbsoluteX, false},    // $FD
    {"INC", Mode::kAbsoluteX, false},    // $FE
    {"ISB", Mode::kAbsoluteX, true},     // $FF
}};

// $42 is listed as implied, which mode_length would size at 1 byte. This constant makes
// opcode_length return 2 for it instead. None of the other HLT codes get this treatment and stay 1
// byte long.
constexpr std::uint8_t kTwoByteHalt = 0x42;

}  // namespace

// Returns the static table by reference. The entries are constexpr data, so the mnemonic pointers
// stay valid for the whole run of the program.
const std::array<Opcode, 256>& opcode_table() {
    return kOpcodes;
}

// Gives the total instruction length, opcode byte included. Accumulator and implied take 1 byte.
// Absolute, absolute X, absolute Y and indirect take 3. Every other mode takes 2: immediate, the
// three zero page modes, relative, indirect X and indirect Y. A new Mode value would fall into the
// 2-byte default unless it is added to a case.
int mode_length(Mode mode) {
    switch (mode) {
        case Mode::kAccumulator:
        case Mode::kImplied:
            return 1;
        case Mode::kAbsolute:
        case Mode::kAbsoluteX:
        case Mode::kAbsoluteY:
        case Mode::kIndirect:
            return 3;
        // For example $B1, LDA indirect Y, and $D0, BNE relative, both land here and are 2 bytes
        // long.
        default:
            return 2;
    }
}

// Looks the opcode's mode up in the table and sizes it, except for $42. Worked cases: $4C is JMP
// absolute, 3 bytes. $A9 is LDA immediate, 2 bytes. $60 is RTS implied, 1 byte. $42 is HLT
// implied, 2 bytes. The argument is a uint8_t, so the index is always within the 256 entries.
int opcode_length(std::uint8_t opcode) {
    if (opcode == kTwoByteHalt) {
        return 2;
    }
    return mode_length(kOpcodes[opcode].mode);
}

// True exactly for the 3-byte modes: absolute, absolute X, absolute Y and indirect. For example
// $6C, JMP indirect, has a 16-bit operand, while $6D, ADC absolute, counts too. Because it is
// defined through mode_length, a change to the lengths changes this test as well.
bool is_word_mode(Mode mode) {
    return mode_length(mode) == 3;
}

// Relative and all the zero page and indirect modes count as having an address operand, even
// though their operand is a single byte. For example $F0 BEQ and $85 STA zero page are true, while
// $A9 LDA immediate and $0A ASL accumulator are false.
bool has_address_operand(Mode mode) {
    return mode != Mode::kAccumulator && mode != Mode::kImmediate && mode != Mode::kImplied;
}

}  // namespace vellum::disasm
