#pragma once
// Shift-F2 (directory editor) and Shift-F12 (error-byte editor) from a panel.
#include "main/key_map.h"
#include "main/main_program.h"

namespace vellum::main {

void install_directory_editor_operations(KeyOperations& ops, MainProgram& program);

}  // namespace vellum::main
