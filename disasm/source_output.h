// The source text written by "Disassemble File" and the batch form: every
// line of the generator in file mode, in one of the output formats, styles
// and assembler dialects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disasm/line_generator.h"
#include "disasm/project.h"

namespace vellum::disasm {

enum Dialect : int { kDialectNative = 0, kDialectAcme = 1, kDialect64tass = 2, kDialectCa65 = 3 };
enum OutputFormat : int { kFormatText = 0, kFormatSeq = 1, kFormatPrg = 2 };

struct OutputChoice {
    int format = kFormatText;
    int line_ending = 0;  // 0 DOS, 1 Mac, 2 Unix
    int style = 0;        // 0..3
    int dialect = kDialectNative;
    int start_line = 10;
    int increment = 5;
};

// Builds the whole output file. False with a message in `error` when a
// C64 program would pass $FFFF or line 63999.
bool render_source(Project& project, const OutputChoice& choice, std::vector<std::uint8_t>& out,
                   std::string& error, const std::function<void(int)>& progress = {});

// A listing row as the screen shows it, `width` columns at most.
std::string screen_row_text(const Line& line, int width);

// Opcodes whose encoding an assembler never produces (it picks another
// byte for the same instruction): written as data in the dialects.
bool is_duplicate_encoding(std::uint8_t opcode);

// PETSCII conversion of a line for the C64 formats.
std::string to_petscii(const std::string& text, bool lower_first);

}  // namespace vellum::disasm
