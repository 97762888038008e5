// What the terminal back end sends, as data: the modes it turns on and off,
// and the step from the frame the terminal shows to the next one. Pure: no
// I/O, so tables of cases can pin every byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cell_screen.h"

namespace vellum::platform {

// How keys with modifiers are asked for.
enum class KeyProtocol {
    None,             // the Linux console: neither is understood
    ModifyOtherKeys,  // xterm's modifyOtherKeys level 1
    Kitty,            // the kitty protocol, level 1 (disambiguate)
    Unknown,          // not known which one a program set: leaving undoes both
};

// What the bytes depend on, learnt from the terminal at start.
struct TerminalFacts {
    int colors = 8;  // fewer than 8: monochrome video attributes
    bool linux_console = false;
    KeyProtocol keys = KeyProtocol::ModifyOtherKeys;
    std::string keypad_on = "\x1b[?1h\x1b=";   // terminfo smkx when it has one
    std::string keypad_off = "\x1b[?1l\x1b>";  // terminfo rmkx
    // The alternate screen is cleared before it is left; not when it is not
    // known to be the screen shown (the normal one holds the user's text).
    bool clear_on_leaving = true;
};

enum class ModeKind {
    AlternateScreen,
    AutoWrapOff,
    Keypad,
    MouseButtons,
    MouseMotion,
    MouseSgr,
    Keys,
    Cursor,
    Attributes,
};

// One mode the back end sets: the bytes that turn it on and off.
struct TerminalMode {
    ModeKind kind;
    std::string on;
    std::string off;
};

// The modes in the order they are entered; a mode with nothing to send for
// these facts is left out.
std::vector<TerminalMode> terminal_modes(const TerminalFacts& facts);
// Every mode's `on`, first to last.
std::string enter_modes(const std::vector<TerminalMode>& modes);
// Every mode's `off`, last to first: the mirror of entering.
std::string leave_modes(const std::vector<TerminalMode>& modes);
// The one mode of this kind; an empty mode when the facts leave it out.
TerminalMode find_mode(const std::vector<TerminalMode>& modes, ModeKind kind);

// Escape sequence for one cell attribute (DOS colour order to ANSI order,
// bit 3 bright, bit 7 blink). `colors` is the terminal's colour count:
// fewer than 8 renders with reverse/bold/underline/concealed only.
std::string attribute_sgr(uint8_t attr, int colors);

// A screen as the terminal shows it. No cells means nothing is known: the
// next frame is drawn whole and the cursor state sent again.
struct Frame {
    int cols = 0;
    int rows = 0;
    std::vector<Cell> cells;  // row by row
    int cursor_col = 0;
    int cursor_row = 0;
    bool cursor_visible = false;
    CursorShape cursor_shape = CursorShape::Underline;
};

Frame frame_of(const CellScreen& screen);

// The bytes that turn what the terminal shows (`shown`) into `next`: only
// changed cells (a size change or an unknown `shown` redraws all), one SGR
// per attribute change, CP437 as UTF-8, the cursor placed again after the
// right edge, then the cursor's shape, place and visibility.
std::string render_frame(const Frame& shown, const Frame& next, const TerminalFacts& facts);

}  // namespace vellum::platform
