#pragma once
// Undo and redo of the last change to a container, from the Files menu and
// Alt-Backspace: the panel's own container, or the container file under the
// cursor of a host panel.
#include "main/registry.h"

namespace vellum::main {

struct MainProgram;

void install_undo_operations(Registry& ops, MainProgram& program);

}  // namespace vellum::main
