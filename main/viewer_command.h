// F3, F4, Alt-F4 and the menus' hex-edit commands on the entry under the active
// panel's cursor: the entry as plain data for the viewers, and the tools'
// hooks filled from the main program.
#pragma once

#include <cstdint>

#include "editors/entry_viewer.h"
#include "formats/entry_source.h"

namespace vellum::main {

struct Registry;
struct MainProgram;

// The entry under the active panel's cursor; false when the panel is empty
// or hidden.
bool active_entry_location(MainProgram& program, formats::EntryLocation& where);

// The hooks of the viewers as the main program fills them; the tools of later
// commands (editor, hex editor, BASIC listing, print, disassembler) are added
// here.
editors::ViewerHooks viewer_hooks(MainProgram& program);

// Opens the active entry for `key` (F3, F4, Alt-F4, a hex-edit command, or an open
// result 1-3).
void open_active_entry(MainProgram& program, std::uint16_t key);

void install_viewer_operations(Registry& ops, MainProgram& program);

}  // namespace vellum::main
