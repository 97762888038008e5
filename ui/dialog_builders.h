#pragma once
// Small builders for dialogs: a control from the template with the few fields
// each kind needs, and text at a place in a window.
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/dialog_builder.h"  // print_at

namespace vellum::ui {

struct Ui;

// A text field `width` columns wide holding up to `length` - 1 characters.
void add_field(Ui& ui, int handle, int x, int y, int width, std::string* text, int length);
// A decimal field `width` cells wide, kept within low..high.
void add_number(Ui& ui, int handle, int x, int y, std::uint16_t* value, int low, int high,
                int width = 5);
void add_check(Ui& ui, int handle, int x, int y, std::string_view label, std::uint8_t* value);
// One button of radio group `group`; choosing it stores `index` in `value`.
void add_radio(Ui& ui, int handle, int x, int y, int group, int index, std::string_view label,
               std::uint8_t* value, std::uint16_t hotkey = 0);

}  // namespace vellum::ui
