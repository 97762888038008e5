#pragma once
// Shift-F4: the disassembler on the file under the cursor of a DOS panel.
#include <string>
#include <vector>

namespace vellum::main {

struct Registry;
struct MainProgram;

// The disassembler's arguments (its path first): the file, the settings base
// and the settings block's descriptor; empty without a shared block.
std::vector<std::string> disassembler_arguments(const std::string& program_dir,
                                                const std::string& host_name,
                                                const std::string& settings_base, int descriptor);

void install_disassemble_operation(Registry& ops, MainProgram& program);

}  // namespace vellum::main
