#pragma once
// Alt-F4 and command 1051: the hex editor on the entry under the active
// panel's cursor, through the entry viewer's dispatch.
#include <cstdint>

#include "editors/entry_viewer.h"

namespace vellum::main {

struct MainProgram;

// The hex editor hook of the entry viewer: host files are opened for
// editing, container entries are viewed. `disk_changed` is set when the
// editor wrote something.
std::function<std::uint16_t(editors::ViewedFile&)> hex_editor_hook(MainProgram& program,
                                                                   bool& disk_changed);

void hex_edit_command(MainProgram& program, std::uint16_t code);

}  // namespace vellum::main
