// Fills the registry: the main loop's steps now, and the commands once
// start-up has opened the window system.
#pragma once

namespace vellum::main {

struct MainProgram;

void connect_parts(MainProgram& program);

}  // namespace vellum::main
