// The panel commands that set or show a panel's settings: panel setup (the
// Left and Right menus), the filter (Ctrl-F) and drive information (Ctrl-L).
#pragma once

namespace vellum::main {

struct Registry;
struct MainProgram;

// The operations keep a reference to the program, which must outlive them.
void install_panel_settings_operations(Registry& ops, MainProgram& program);

}  // namespace vellum::main
