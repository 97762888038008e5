// The " Mouse Test " box: what the terminal reports of the mouse (the cell
// under it, the buttons, the last event) and a target to double-click, until
// Esc, Enter or a click on Ok.
#pragma once

#include <string>

namespace vellum::ui {

struct Ui;

// The name of a mouse event type ("double click"), "none" before any.
std::string mouse_event_name(int type);

void mouse_test_box(Ui& ui);

}  // namespace vellum::ui
