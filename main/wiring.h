// Connects the parts of the program that exist to the main loop's hooks.
#pragma once

namespace vellum::main {

struct MainProgram;

void connect_parts(MainProgram& program);

}  // namespace vellum::main
