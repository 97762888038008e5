#include "platform/terminal_output.h"

#include <array>

#include "platform/cp437.h"

namespace vellum::platform {

namespace {

constexpr std::array<int, 8> kAnsiOfDos = {0, 4, 2, 6, 1, 5, 3, 7};

std::string cursor_to(int col, int row) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

std::string keys_on(KeyProtocol keys) {
    switch (keys) {
        case KeyProtocol::ModifyOtherKeys:
            return "\x1b[>4;1m";
        case KeyProtocol::Kitty:
            return "\x1b[>1u";
        case KeyProtocol::None:
        case KeyProtocol::Unknown:
            break;
    }
    return {};
}

std::string keys_off(KeyProtocol keys) {
    switch (keys) {
        case KeyProtocol::ModifyOtherKeys:
            return "\x1b[>4;0m";
        case KeyProtocol::Kitty:
            return "\x1b[<u";
        case KeyProtocol::Unknown:
            return "\x1b[<u\x1b[>4;0m";
        case KeyProtocol::None:
            break;
    }
    return {};
}

// The cursor shape a terminal starts with: the console's default size, or
// the user's configured DECSCUSR shape.
std::string cursor_shape_reset(bool linux_console) {
    return linux_console ? "\x1b[?0c" : "\x1b[0 q";
}

std::string cursor_shape_sequence(CursorShape shape, bool linux_console) {
    if (linux_console) {
        return shape == CursorShape::Underline   ? "\x1b[?2c"
               : shape == CursorShape::HalfBlock ? "\x1b[?4c"
                                                 : "\x1b[?6c";
    }
    // Blinking underline, or a blinking block for both block shapes:
    // terminals have no half block.
    return shape == CursorShape::Underline ? "\x1b[3 q" : "\x1b[1 q";
}

}  // namespace

std::vector<TerminalMode> terminal_modes(const TerminalFacts& facts) {
    std::vector<TerminalMode> modes = {
        // Cleared before it is left: tmux otherwise put a full-width row of
        // it on the host screen after a resize.
        {ModeKind::AlternateScreen, "\x1b[?1049h",
         std::string(facts.clear_on_leaving ? "\x1b[2J" : "") + "\x1b[?1049l"},
        {ModeKind::AutoWrapOff, "\x1b[?7l", "\x1b[?7h"},
        {ModeKind::Keypad, facts.keypad_on, facts.keypad_off},
        {ModeKind::MouseButtons, "\x1b[?1000h", "\x1b[?1000l"},
        {ModeKind::MouseMotion, "\x1b[?1003h", "\x1b[?1003l"},
        {ModeKind::MouseSgr, "\x1b[?1006h", "\x1b[?1006l"},
        {ModeKind::Keys, keys_on(facts.keys), keys_off(facts.keys)},
        // Hidden until the first frame places it; shown in its start shape after.
        {ModeKind::Cursor, "\x1b[?25l", cursor_shape_reset(facts.linux_console) + "\x1b[?25h"},
        {ModeKind::Attributes, "\x1b[0m", "\x1b[0m"},
    };
    std::erase_if(modes,
                  [](const TerminalMode& mode) { return mode.on.empty() && mode.off.empty(); });
    return modes;
}

std::string enter_modes(const std::vector<TerminalMode>& modes) {
    std::string out;
    for (const TerminalMode& mode : modes) {
        out += mode.on;
    }
    return out;
}

std::string leave_modes(const std::vector<TerminalMode>& modes) {
    std::string out;
    for (auto mode = modes.rbegin(); mode != modes.rend(); ++mode) {
        out += mode->off;
    }
    return out;
}

TerminalMode find_mode(const std::vector<TerminalMode>& modes, ModeKind kind) {
    for (const TerminalMode& mode : modes) {
        if (mode.kind == kind) {
            return mode;
        }
    }
    return TerminalMode{kind, {}, {}};
}

std::string attribute_sgr(uint8_t attr, int colors) {
    const int fg = attr & 7;
    const int bg = (attr >> 4) & 7;
    const bool bright = (attr & 0x08) != 0;
    const bool blink = (attr & 0x80) != 0;
    std::string out = "\x1b[0";
    if (colors >= 8) {
        if (bright && colors >= 16) {
            out += ";9" + std::to_string(kAnsiOfDos[fg]);
        } else {
            out += bright ? ";1;3" : ";3";
            out += std::to_string(kAnsiOfDos[fg]);
        }
        out += ";4" + std::to_string(kAnsiOfDos[bg]);
    } else {
        // Monochrome: light background is reverse video, bright is bold,
        // blue on black the underline of the monochrome adapter, black on
        // black the invisible attribute.
        if (bg == 7 && fg != 7) {
            out += ";7";
        }
        if (bright) {
            out += ";1";
        }
        if (fg == 1 && bg == 0) {
            out += ";4";
        }
        if (fg == 0 && bg == 0) {
            out += ";8";
        }
    }
    if (blink) {
        out += ";5";
    }
    out += "m";
    return out;
}

Frame frame_of(const CellScreen& screen) {
    Frame frame;
    frame.cols = screen.cols();
    frame.rows = screen.rows();
    frame.cells.reserve(static_cast<std::size_t>(frame.cols) * frame.rows);
    for (int row = 0; row < frame.rows; ++row) {
        const Cell* line = screen.row_data(row);
        frame.cells.insert(frame.cells.end(), line, line + frame.cols);
    }
    frame.cursor_col = screen.cursor_col();
    frame.cursor_row = screen.cursor_row();
    frame.cursor_visible = screen.cursor_visible();
    frame.cursor_shape = screen.cursor_shape();
    return frame;
}

std::string render_frame(const Frame& shown, const Frame& next, const TerminalFacts& facts) {
    std::string out;
    const bool known = !shown.cells.empty();
    const bool full = !known || shown.cols != next.cols || shown.rows != next.rows;
    if (full) {
        out += "\x1b[0m\x1b[2J";
    }
    int at_col = -1;
    int at_row = -1;
    int attr = -1;
    for (int row = 0; row < next.rows; ++row) {
        for (int col = 0; col < next.cols; ++col) {
            const std::size_t index = static_cast<std::size_t>(row) * next.cols + col;
            const Cell& cell = next.cells[index];
            if (!full && shown.cells[index] == cell) {
                continue;
            }
            if (at_row != row || at_col != col) {
                out += cursor_to(col, row);
            }
            if (attr != cell.attr) {
                attr = cell.attr;
                out += attribute_sgr(cell.attr, facts.colors);
            }
            append_cp437_as_utf8(cell.ch, out);
            at_row = row;
            at_col = col + 1 < next.cols ? col + 1 : -1;  // no wrap at the right edge
        }
    }
    // The shape goes with a cursor that is shown: a hidden one keeps
    // whatever it had, so it is sent again whenever the cursor reappears.
    if (next.cursor_visible &&
        (!known || !shown.cursor_visible || shown.cursor_shape != next.cursor_shape)) {
        out += cursor_shape_sequence(next.cursor_shape, facts.linux_console);
    }
    if (next.cursor_visible) {
        out += cursor_to(next.cursor_col, next.cursor_row);
    }
    if (!known || shown.cursor_visible != next.cursor_visible) {
        out += next.cursor_visible ? "\x1b[?25h" : "\x1b[?25l";
    }
    return out;
}

}  // namespace vellum::platform
