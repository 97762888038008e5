// F1 anywhere: the help viewer on the help context, from VELLUM.HLP beside
// the programs.
#pragma once

#include <cstdint>

namespace vellum::main {

struct MainProgram;

void open_help_viewer(MainProgram& program);
// Before a command code runs: the help context of the main menus' item with
// that code (topic, page 0), so that its dialogs open help on their page.
// Codes no menu item has leave the context as it is.
void set_command_help(MainProgram& program, uint16_t code);

}  // namespace vellum::main
