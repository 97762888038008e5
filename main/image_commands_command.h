#pragma once
// The image commands put into the key map's operations: swap names
// (Shift-F5).
#include "editors/directory_editor_table.h"
#include "panels/panel.h"

namespace vellum::main {

struct Registry;
struct MainProgram;

// The row of a directory table that holds a panel entry, found by its name
// and start block; -1 when none does.
int find_directory_slot(const editors::DirectoryTable& table, const panels::PanelEntry& entry);

// The operations keep a reference to the program, which must outlive them.
void install_image_command_operations(Registry& ops, MainProgram& program);

}  // namespace vellum::main
