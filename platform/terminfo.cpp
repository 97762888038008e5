/*
 * Wraps the ncurses terminfo calls behind plain return values. terminfo_setup loads the
 * description for a descriptor and records success in a file-level flag. Until that call has
 * succeeded, the number and string lookups answer -1 or empty, so setup must come first.
 * terminfo_keys walks a fixed table of key capability names, asks for each string, and keeps only
 * the ones the description defines, pairing each byte sequence with a key and its modifier bits.
 */
#include "platform/terminfo.h"

#include <array>
// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on

namespace vellum::platform {

namespace {

// Set by terminfo_setup only; a later failed setup clears it again, so lookups stop answering
// after a failure.
bool g_loaded = false;

struct KeyCap {
    const char* name;
    BaseKey key;
    // Modifier bits that go with the key; in this table 0x01 marks the Shift rows, kcbt as
    // Shift-Tab and kf13-kf24.
    uint8_t modifiers;
};

// Cursor, editing and function keys; kf13-kf24 are Shift-F1..F12 in the
// xterm family of descriptions.
constexpr std::array<KeyCap, 39> kKeyCaps = {{
    {"kcuu1", BaseKey::Up, 0},         {"kcud1", BaseKey::Down, 0},    {"kcub1", BaseKey::Left, 0},
    {"kcuf1", BaseKey::Right, 0},      {"khome", BaseKey::Home, 0},    {"kend", BaseKey::End, 0},
    {"kpp", BaseKey::PgUp, 0},         {"knp", BaseKey::PgDn, 0},      {"kich1", BaseKey::Ins, 0},
    {"kdch1", BaseKey::Del, 0},        {"kb2", BaseKey::Center, 0},    {"kcbt", BaseKey::Tab, 0x01},
    {"kent", BaseKey::KeypadEnter, 0}, {"kf1", BaseKey::F1, 0},        {"kf2", BaseKey::F2, 0},
    {"kf3", BaseKey::F3, 0},           {"kf4", BaseKey::F4, 0},        {"kf5", BaseKey::F5, 0},
    {"kf6", BaseKey::F6, 0},           {"kf7", BaseKey::F7, 0},        {"kf8", BaseKey::F8, 0},
    {"kf9", BaseKey::F9, 0},           {"kf10", BaseKey::F10, 0},      {"kf11", BaseKey::F11, 0},
    {"kf12", BaseKey::F12, 0},         {"kf13", BaseKey::F1, 0x01},    {"kf14", BaseKey::F2, 0x01},
    {"kf15", BaseKey::F3, 0x01},       {"kf16", BaseKey::F4, 0x01},    {"kf17", BaseKey::F5, 0x01},
    {"kf18", BaseKey::F6, 0x01},       {"kf19", BaseKey::F7, 0x01},    {"kf20", BaseKey::F8, 0x01},
    {"kf21", BaseKey::F9, 0x01},       {"kf22", BaseKey::F10, 0x01},   {"kf23", BaseKey::F11, 0x01},
    {"kf24", BaseKey::F12, 0x01},      {"kbs", BaseKey::Backspace, 0}, {"khlp", BaseKey::F1, 0},
}};

}  // namespace

int terminfo_setup(int fd) {
    int status = 0;
    if (setupterm(nullptr, fd, &status) != OK) {
        g_loaded = false;
        return -1;
    }
    g_loaded = true;
    return 0;
}

int terminfo_number(const char* name) {
    if (!g_loaded) {
        return -1;
    }
    const int value = tigetnum(name);
    // tigetnum gives -1 when absent and -2 when the name is not numeric; both fold to -1.
    return value < 0 ? -1 : value;
}

std::string terminfo_string(const char* name) {
    if (!g_loaded) {
        return {};
    }
    const char* value = tigetstr(name);
    // tigetstr returns null when absent and (char*)-1 when the name is not a string capability;
    // both become empty.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    return value;
}

std::vector<TermKey> terminfo_keys() {
    std::vector<TermKey> keys;
    for (const KeyCap& cap : kKeyCaps) {
        std::string sequence = terminfo_string(cap.name);
        if (!sequence.empty()) {
            // Undefined keys are skipped, so the result can be shorter than the table; khlp adds a
            // second F1 sequence.
            keys.push_back({std::move(sequence), cap.key, cap.modifiers});
        }
    }
    return keys;
}

}  // namespace vellum::platform
