// The panel layout editor (1047) on the running program's layouts.
#pragma once

namespace vellum::main {

struct KeyOperations;
struct MainProgram;

void install_layout_editor_operation(KeyOperations& ops, MainProgram& program);

}  // namespace vellum::main
