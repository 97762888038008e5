// The panel commands of the main and file command tables put into the key
// map's operations: sort orders, re-read, panels on and off, swap, root and
// up one level, open, Tab, select, deselect and invert, mini status, panel
// height, change drive, full screen, lay-out, cursor keys and Insert; and the
// main program's own commands there (quit, the welcome box, the command line
// on Enter).
#pragma once

#include <cstdint>

namespace vellum::main {

struct Registry;
struct MainProgram;

// The operations keep a reference to the program, which must outlive them.
void install_panel_operations(Registry& ops, MainProgram& program);

// Enter and its forms: the command line when it holds text, else the entry
// under the active panel's cursor is opened (directories, "..", partitions,
// disk images). Running programs and extension associations belong to the
// command line's own part and are not done here.
void open_or_execute(MainProgram& program, uint16_t code);

}  // namespace vellum::main
