#pragma once
// Ctrl-N: the file information box for the active panel's cursor entry.

namespace vellum::main {

struct MainProgram;

void file_information_command(MainProgram& program);

}  // namespace vellum::main
