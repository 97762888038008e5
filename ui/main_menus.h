// The main screen's six menus (Left, Files, Emulator, Commands, Options,
// Right), built with the current option values so that the check marks are
// current, and the menu bar run over them.
#pragma once

#include <cstdint>

#include "ui/menu.h"

namespace vellum::ui {

struct Ui;

// Fills an empty table with the six menus.
void build_main_menus(Ui& ui, MenuTable& table);

// Builds the menus, runs the bar and frees them: answers the chosen command
// code or 0. `start_mode` as for run_menu_bar; `side` 0 pulls down "Left",
// 1 "Right".
uint16_t run_main_menu_bar(Ui& ui, int start_mode, int side);

}  // namespace vellum::ui
