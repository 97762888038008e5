// The window printer with its inline markup: 0xF7 followed by a letter
// toggles emphasis (B), underline (U), alternate colour (I) and blink (F),
// aligns the line segment (L, C, R) or clears the row (E).
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/window.h"

namespace vellum::ui {

struct Ui;

inline constexpr char kMarkup = '\xF7';

// Prints at the window's text cursor and keeps the markup state in the window.
void print_text(Ui& ui, int handle, std::string_view text);

// Width in the low byte (longest line + 6, even, at most 80) and height in the
// high byte (lines + 2) of a box that fits the text.
int measure_text(std::string_view text);
inline int measured_width(int measure) {
    return measure & 0xFF;
}
inline int measured_height(int measure) {
    return (measure >> 8) & 0xFF;
}

// The attribute a markup state (the window's text state bits) gives.
uint8_t markup_attribute(const WindowColours& colours, uint8_t state);
// Where a segment of `length` cells starts on a line `width` wide under the
// alignment of `state`; at `cursor` without one.
int segment_start(uint8_t state, int cursor, int width, int length);

// The text without its markup pairs.
std::string_view::size_type visible_length(std::string_view text);

}  // namespace vellum::ui
