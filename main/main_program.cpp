/*
 * Reads and writes the command-line text in the settings block, within kCommandLineSize bytes at
 * kCommandLine, and reads a panel's shown flag from the option table.
 */
#include "main/main_program.h"

namespace vellum::main {

std::string command_line_text(const MainProgram& program) {
    return std::string(
        loader::get_string(program.block, loader::kCommandLine, loader::kCommandLineSize));
}

void set_command_line_text(MainProgram& program, const std::string& text) {
    loader::put_string(program.block, loader::kCommandLine, loader::kCommandLineSize, text);
}

// Any nonzero PanelShown value counts as shown.
bool panel_shown(const MainProgram& program, int side) {
    return program.option_table().at(loader::Option::PanelShown, side) != 0;
}

}  // namespace vellum::main
