// The main screen's six menus (Left, Files, Emulator, Commands, Options,
// Right) as one command table, built with the current option values so that
// the check marks are current, and the menu bar run over them. The commands
// themselves are the key map's, under the same codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "ui/commands.h"
#include "ui/menu.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::main {

// No handler here: the key map runs the codes.
using MainMenuEntry = ui::CommandEntry<std::nullptr_t>;

// Every item of the six menus, menu by menu; and the titles.
std::span<const MainMenuEntry> main_menu_commands();
std::span<const ui::MenuTitle> main_menu_titles();

// Fills an empty table with the six menus.
void build_main_menus(ui::Ui& ui, ui::MenuTable& table);

// Builds the menus, runs the bar and frees them: answers the chosen command
// code or 0. `start_mode` as for run_menu_bar; `side` 0 pulls down "Left",
// 1 "Right".
uint16_t run_main_menu_bar(ui::Ui& ui, int start_mode, int side);

}  // namespace vellum::main
