// The 6502 opcode table of the disassembler: mnemonic, addressing mode,
// length and whether the opcode is undocumented.
#pragma once

#include <array>
#include <cstdint>

namespace vellum::disasm {

// Mode codes as the listing numbers them.
enum class Mode : std::uint8_t {
    kAccumulator = 0,
    kImmediate = 1,
    kAbsolute = 2,
    kZeroPage = 3,
    kZeroPageX = 4,
    kZeroPageY = 5,
    kAbsoluteX = 6,
    kAbsoluteY = 7,
    kImplied = 8,
    kRelative = 9,
    kIndirectX = 10,
    kIndirectY = 11,
    kIndirect = 12,
};

struct Opcode {
    const char* mnemonic;  // three upper-case letters
    Mode mode;
    bool undocumented;
};

const std::array<Opcode, 256>& opcode_table();

// Bytes of an instruction in `mode`; HLT $42 is the one two-byte implied code.
int mode_length(Mode mode);
int opcode_length(std::uint8_t opcode);

// Modes whose operand is a 16-bit address.
bool is_word_mode(Mode mode);
// Modes whose operand is an address (for labels): every mode but
// accumulator, immediate and implied.
bool has_address_operand(Mode mode);

}  // namespace vellum::disasm
