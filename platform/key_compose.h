// Turns a key plus modifiers into the event code the keyboard BIOS would have
// produced. Shared by the terminal decoder and the script reader.
#pragma once

#include <cstdint>

namespace vellum::platform {

enum class BaseKey : uint8_t {
    Char,  // a character key; the character is passed separately
    Esc,
    Enter,
    KeypadEnter,
    Backspace,
    Tab,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PgUp,
    PgDn,
    Ins,
    Del,
    Center,
    GreyPlus,
    GreyMinus,
    GreyStar,
    GreySlash,
    F1,  // F1..F12 are consecutive
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// Event code for `key` with kMod* modifiers (Alt wins over Ctrl, Ctrl over
// Shift, as the BIOS does). For BaseKey::Char, `ch` is a CP437 character;
// Shift is expected to be applied to it already. Returns 0 for a combination
// that gives no code (for example Ctrl with a character that has no control
// form is the plain character, never 0).
uint16_t compose_key(BaseKey key, uint8_t ch, uint8_t modifiers);

}  // namespace vellum::platform
