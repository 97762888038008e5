// The main screen's six menus (Left, Files, Emulator, Commands, Options,
// Right), built with the current option values so that the check marks are
// current, and the menu bar run over them.
#pragma once

#include <cstdint>

#include "ui/menu.h"

namespace vellum::ui {

struct Ui;

// Option table indices the check rules read.
inline constexpr int kOptSortLeft = 24;
inline constexpr int kOptReverseLeft = 26;
inline constexpr int kOptKeyBar = 28;
inline constexpr int kOptLeftShown = 33;
inline constexpr int kOptFullScreen = 35;
inline constexpr int kOptPathPrompt = 38;
inline constexpr int kOptTallCursor = 22;
inline constexpr int kOptShowVideoMode = 39;

// Fills an empty table with the six menus.
void build_main_menus(Ui& ui, MenuTable& table);

// Builds the menus, runs the bar and frees them: answers the chosen command
// code or 0. `start_mode` as for run_menu_bar; `side` 0 pulls down "Left",
// 1 "Right".
uint16_t run_main_menu_bar(Ui& ui, int start_mode, int side);

}  // namespace vellum::ui
