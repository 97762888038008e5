// The mouse: raw button changes and motion from the console become the six
// event types (press, click, drag, double click, release elsewhere, move),
// with swapped buttons and the double-click time of the four settings.
#pragma once

#include <cstdint>

#include "platform/console.h"

namespace vellum::ui {

struct Ui;

// `traced` is false for the disassembler's copy, which writes no trace lines.
void initialise_mouse(Ui& ui, bool traced = true);
void disable_mouse(Ui& ui);
void show_pointer(Ui& ui);
void hide_pointer(Ui& ui);
void set_mouse_speed(Ui& ui, bool traced = true);
void set_mouse_position(Ui& ui, int col, int row);

// Double-click time in hundredths of a second for setting 0 to 3.
int double_click_limit(int setting);

// Takes one raw mouse event; answers true when it makes an event of types 1
// to 6 (stored in ui.mouse).
bool mouse_update(Ui& ui, const platform::InputEvent& event);

}  // namespace vellum::ui
