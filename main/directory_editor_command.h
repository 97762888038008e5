#pragma once
// Shift-F2 (directory editor) and Shift-F12 (error-byte editor) from a panel.
#include "editors/directory_editor.h"
#include "main/key_map.h"
#include "main/main_program.h"

namespace vellum::main {

// The separator texts kept in the settings block.
editors::SeparatorStore separator_store(MainProgram& program);

void install_directory_editor_operations(Registry& ops, MainProgram& program);

}  // namespace vellum::main
