#pragma once
// The text editor as the main program opens it: F4 through the entry
// viewer's hook, Ctrl-F4 on the extension file, and the file information
// box (Ctrl-N).
#include <cstdint>
#include <functional>

#include "editors/entry_viewer.h"
#include "editors/text_editor.h"
#include "main/key_map.h"

namespace vellum::main {

struct MainProgram;

// Host files are edited in place; an entry of a container is loaded as an
// unnamed buffer whose save asks for a host name beside the container.
std::function<std::uint16_t(editors::ViewedFile&)> text_editor_hook(MainProgram& program);

// Ctrl-F4 and Ctrl-N.
void install_text_editor_operations(Registry& ops, MainProgram& program);

}  // namespace vellum::main
