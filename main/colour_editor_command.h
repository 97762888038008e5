// The colour scheme editor on Ctrl-F6.
#pragma once

namespace vellum::main {

struct Registry;
struct MainProgram;

void install_colour_editor_operation(Registry& ops, MainProgram& program);

}  // namespace vellum::main
