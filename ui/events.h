// Keys and the central event wait: one stream of 16-bit event codes from the
// keyboard, the mouse and the function-key bar, with the background duties
// (function-key bar, clock, screen saver, window time-out, F1 help, Alt tap).
#pragma once

#include <cstdint>

#include "platform/key_codes.h"

namespace vellum::ui {

struct Ui;

// The screen changed size (the console has already resized the cells).
inline constexpr uint16_t kEventResize = 1099;
// Rows one notch of the mouse wheel scrolls.
inline constexpr int kWheelRows = 3;

// Waits for a key and answers its event code.
uint16_t read_key(Ui& ui);
// The next key's code when one is waiting (it stays waiting), else 0.
uint16_t key_available(Ui& ui);
// The central event wait; `handle` names the window whose time-out applies,
// or -1 for none.
uint16_t wait_for_event(Ui& ui, int handle);

// The character key `code`, just read, stands for, as Unicode: the one the
// terminal or script sent (which CP437 may lack), else the CP437 character's.
char32_t typed_character(const Ui& ui, uint16_t code);

// Opens help through the hook unless help is already open.
void open_help(Ui& ui);

// Keyboard repeat settings; the terminal repeats keys itself, so they are kept.
void set_keyboard_repeat(Ui& ui, int delay, int rate);

}  // namespace vellum::ui
