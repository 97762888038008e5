// F1 anywhere: the help viewer on the help context, from VELLUM.HLP beside
// the programs.
#pragma once

namespace vellum::main {

struct MainProgram;

void open_help_viewer(MainProgram& program);

}  // namespace vellum::main
