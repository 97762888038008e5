// The dialog engine: focus, keys and mouse over a window's controls, and the
// in-place editing of input fields.
#pragma once

#include <cstdint>
#include <string_view>

namespace vellum::ui {

struct Ui;

// Runs until a key code is answered: a push button's hot key (C as Esc),
// Esc, Enter, or a key the engine does not use.
uint16_t run_dialog(Ui& ui, int handle);

// Parses a decimal field's text; false when it is not a number from 0 to 65535.
bool parse_decimal(std::string_view text, uint32_t& value);
// Reads a hexadecimal field's text, 4 bits per digit, blanks skipped.
uint16_t parse_hex(std::string_view text);

}  // namespace vellum::ui
