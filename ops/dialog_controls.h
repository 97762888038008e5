#pragma once
// The controls the ops dialogs place: a text field, a decimal field and a
// check box at a cell of an open window.
#include <cstdint>
#include <string>
#include <string_view>

namespace vellum::ui {
struct Ui;
}

namespace vellum::ops {

void add_field(ui::Ui& ui, int handle, int x, int y, int width, std::string* text, int length);
// A decimal field `width` cells wide, kept within low..high.
void add_number(ui::Ui& ui, int handle, int x, int y, std::uint16_t* value, int low, int high,
                int width = 5);
void add_check(ui::Ui& ui, int handle, int x, int y, std::string_view label, std::uint8_t* value);

}  // namespace vellum::ops
