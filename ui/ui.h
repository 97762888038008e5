// The UI context: one plain struct holding everything the text-mode UI keeps
// (console, option table, colour sets, trace, windows, function keys, mouse,
// clock) plus the hooks later parts of the program fill. Passed by reference.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>

#include "loader/option_index.h"
#include "loader/settings_block.h"
#include "platform/console.h"
#include "ui/colours.h"
#include "ui/control.h"
#include "ui/window.h"

namespace vellum::ui {

class TraceLog;

// Exit codes of the fatal conditions.
inline constexpr int kExitNoMemory = 255;
inline constexpr int kExitNoWindow = 254;
inline constexpr int kExitNoGroup = 253;

struct Ui;

struct UiHooks {
    // Called with 254, 255 or 253 (and 0 when a script ends). The main
    // program's exit routine goes here; the default gives the terminal back
    // and ends the process. Should it return, the failed operation gives up.
    std::function<void(Ui&, int code)> exit;
    // F1 in the event wait.
    std::function<void(Ui&)> help;
    // Takes over the screen until a key (or mouse movement) and restores it.
    std::function<void(Ui&)> screen_saver;
    // The screen changed size while windows are open: draws again, at the new
    // size, what lies under them; the windows are then placed over it.
    std::function<void(Ui&)> redraw_under_windows;
};

struct VideoState {
    bool active = false;
    int mode = 3;  // 7 on a monochrome screen
    int cols = 80;
    int rows = 25;
    int colour_selector = kColourSelector;
    int colour_override = -1;  // -1 none, else the selector asked for on the command line
    int cursor_type = 0;
    bool cursor_hidden = false;  // hidden by the program
    int cursor_start = 6;        // scan lines of the cursor shape
    int cursor_end = 7;
    // Rows the program itself last set the terminal to; 0 once the user
    // resized it to anything else (the size is then theirs to keep).
    int rows_asked = 0;
};

struct FunctionKey {
    uint16_t code = 0;
    std::string name;   // up to 3 characters
    std::string label;  // up to 10 characters
};

inline constexpr int kFkeySets = 4;
inline constexpr int kFkeysPerSet = 12;

struct FunctionKeyBar {
    std::array<std::array<FunctionKey, kFkeysPerSet>, kFkeySets> keys;
    bool open = false;
    int handle = 0;
    int last_set = 0;  // 0 forces a redraw
};

enum MouseEventType : uint8_t {
    kMouseNone = 0,
    kMousePress = 1,
    kMouseClick = 2,
    kMouseDrag = 3,
    kMouseDoubleClick = 4,
    kMouseReleaseElsewhere = 5,
    kMouseMove = 6,
};

struct MouseButton {
    bool down = false;
    int64_t last_release = -1000000;  // hundredths of a second
    // Where that release ended a click; -1 after a release elsewhere.
    int last_click_col = -1;
    int last_click_row = -1;
};

struct MouseState {
    bool present = false;
    bool reported = false;  // the terminal has sent a mouse event
    bool pointer_shown = false;
    int double_click = 0;                // 0 to 3; not kept across starts
    std::array<MouseButton, 2> buttons;  // left, right
    uint8_t type = kMouseNone;
    uint8_t button = 0;  // 1 left, 2 right
    int col = 0;
    int row = 0;
    int press_col = 0;
    int press_row = 0;
    uint8_t modifiers = 0;
};

// The help viewer's topic (0 to 255, 0 = Main Index) and page; every command
// sets it on entry and F1 opens help on it.
struct HelpContext {
    int topic = 0;
    int page = 0;
};

struct ClockState {
    int last_drawn = -1;  // hours x 100 + minutes, -1 forces a redraw
};

// Background bookkeeping of the event wait.
struct EventState {
    int64_t last_event_ms = 0;
    int64_t top_right_since_ms = -1;
    bool alt_alone_seen = false;
    bool alt_down = false;
    bool alt_usable = false;  // Alt went down during this wait
    int64_t alt_down_ms = 0;
    bool key_since_alt = false;
    bool help_open = false;
    bool help_viewer_open = false;  // the viewer is modal and not re-entrant
    bool in_saver = false;
    // The screen changed size and the main screen has not been laid out again:
    // a menu or dialog that took the resize leaves it to the main loop.
    bool resized = false;
    // The character of the last key read, as Unicode (0: none or no key).
    char32_t typed = 0;
};

struct Ui {
    Ui(platform::Console& console, std::span<uint8_t, loader::kOptionCount> options,
       std::array<uint16_t, 2 * kColourCount>& colour_sets, loader::MirroredSettings& settings,
       TraceLog& trace);

    platform::Console& console;
    loader::OptionTable options;
    std::array<uint16_t, 2 * kColourCount>& colour_sets;  // colour set first, then monochrome
    loader::MirroredSettings& settings;
    TraceLog& trace;
    UiHooks hooks;

    VideoState video;
    ColourSet colours = {};  // the active table
    WindowStyle style;
    std::array<Window, kWindowSlots + 1> windows;  // slot 0 unused
    std::array<int, kWindowSlots + 1> stack = {};
    int depth = 0;
    Control control_template;
    // Owner of each group number (index 1 to 255): the window whose controls
    // carry it, kGroupOwnerNone before any window holds it, 0 when free.
    std::array<uint8_t, 256> group_owner = {};
    FunctionKeyBar fkeys;
    MouseState mouse;
    ClockState clock;
    EventState events;
    HelpContext help;
    uint32_t pause_value = 0;
    uint64_t free_memory = 0;
    std::deque<platform::InputEvent> pending_input;  // read ahead by key_available
};

// Writes one trace line through the context's trace log.
void trace(Ui& ui, int value, std::string_view message, std::string_view module);
// Runs the exit hook with a fatal code.
void fatal_exit(Ui& ui, int code);
// The screen the console draws.
platform::CellScreen& screen(Ui& ui);
// An attribute of the active colour table.
uint8_t colour(const Ui& ui, int index);

}  // namespace vellum::ui
