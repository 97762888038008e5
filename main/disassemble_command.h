#pragma once
// Shift-F4: the disassembler on the file under the cursor of a DOS panel.
#include <string>

namespace vellum::main {

struct KeyOperations;
struct MainProgram;

// The loader's line that starts the disassembler, every inserted text one
// quoted word; empty when it does not fit the command-line buffer.
std::string disassembler_line(const std::string& program_dir, const std::string& host_name,
                              const std::string& settings_base, int descriptor);

void install_disassemble_operation(KeyOperations& ops, MainProgram& program);

}  // namespace vellum::main
