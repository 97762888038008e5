// The function-key table (4 shift sets x 12 keys) and the two-row bar at the
// bottom of the screen that follows the held Shift, Ctrl and Alt keys.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vellum::ui {

struct Ui;

// Shift sets: 1 none, 2 Ctrl, 3 Alt, 4 Shift.
inline constexpr int kSetPlain = 1;
inline constexpr int kSetCtrl = 2;
inline constexpr int kSetAlt = 3;
inline constexpr int kSetShift = 4;

// The set for BIOS shift flags: Alt before Ctrl before either Shift.
int function_key_set(uint8_t shift_flags);

void define_function_key(Ui& ui, int set, int key, std::string_view name, std::string_view label,
                         uint16_t code);
void reset_function_keys(Ui& ui);

// Cell widths of the six cells of a bar row for a screen width.
std::array<int, 6> function_key_cell_widths(int cols);

// The bar on the two bottom rows.
void open_function_key_bar(Ui& ui);
void close_function_key_bar(Ui& ui);
void draw_function_key_bar(Ui& ui, bool force);
// The shift flags to draw the bar for (the console's, or the modifier bits of
// the last mouse event where the terminal does not report held keys).
uint8_t current_shift_flags(Ui& ui);

// After a left press on the bar: waits for the release and answers the key
// code of the cell (0 after opening help for F1), or the mouse event code
// when the release is elsewhere.
uint16_t function_key_bar_click(Ui& ui);
// True when the last mouse event lies on an open bar.
bool mouse_on_function_key_bar(Ui& ui);

}  // namespace vellum::ui
