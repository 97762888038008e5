// The colour scheme editor on Ctrl-F6.
#pragma once

namespace vellum::main {

struct KeyOperations;
struct MainProgram;

void install_colour_editor_operation(KeyOperations& ops, MainProgram& program);

}  // namespace vellum::main
