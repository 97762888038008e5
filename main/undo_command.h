#pragma once
// Undo and redo of the last change to a container, from the Files menu and
// Alt-Backspace: the panel's own container, or the container file under the
// cursor of a host panel.
#include "main/registry.h"

namespace vellum::main {

struct MainProgram;

// The help page of undo and redo, for the key and the menu items alike.
inline constexpr int kUndoHelpTopic = 148;

void install_undo_operations(Registry& ops, MainProgram& program);

}  // namespace vellum::main
