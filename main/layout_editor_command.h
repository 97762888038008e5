// The panel layout editor (from the Options menu) on the running program's layouts.
#pragma once

namespace vellum::main {

struct Registry;
struct MainProgram;

void install_layout_editor_operation(Registry& ops, MainProgram& program);

}  // namespace vellum::main
