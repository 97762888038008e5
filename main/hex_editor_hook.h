#pragma once
// The entry viewer's hex editor hook as the main program fills it.
#include <cstdint>
#include <functional>

#include "editors/entry_viewer.h"

namespace vellum::main {

struct MainProgram;

// Host files are opened for editing, container entries are viewed; the
// panels are read again when the editor wrote something.
std::function<std::uint16_t(editors::ViewedFile&)> hex_editor_hook(MainProgram& program);

}  // namespace vellum::main
