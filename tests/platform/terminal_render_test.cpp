/*
 * Tests how the terminal back end turns screen state into bytes. attribute_sgr maps one DOS colour
 * attribute to an SGR sequence for a given colour count. terminal_modes lists the modes a terminal
 * is put in, and enter_modes and leave_modes turn that list into the bytes sent on start and on
 * exit. render_frame compares the frame already shown with the next one and sends only what
 * changed. A CellScreen becomes a Frame through frame_of, so the cell and cursor fields checked
 * there are what render_frame compares.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal_console.h"
#include "platform/terminal_output.h"

namespace vellum::platform {
namespace {

// With 16 or more colours a bright foreground uses the codes 90 to 97, so 0x1E, bright brown on
// blue, gives 93;44; with 8 colours it becomes bold 1 with the normal 33.
TEST(TerminalRender, DosColoursToAnsi) {
    // Yellow (bright brown) on blue; blue is ANSI 4, brown ANSI 3.
    EXPECT_EQ(attribute_sgr(0x1E, 256), "\x1b[0;93;44m");
    EXPECT_EQ(attribute_sgr(0x1E, 8), "\x1b[0;1;33;44m");
    // Cyan on red with blink.
    EXPECT_EQ(attribute_sgr(0xC3, 16), "\x1b[0;36;41;5m");
    EXPECT_EQ(attribute_sgr(0x07, 16), "\x1b[0;37;40m");
}

// At two colours or fewer, including 0 and -1, attributes become video effects. Background 7 gives
// reverse 7, the bright bit gives bold 1, foreground 1 gives underline 4 and the blink bit gives
// 5. Other coloured backgrounds, such as 0x10, add nothing.
TEST(TerminalRender, MonochromeUsesVideoAttributes) {
    struct Case {
        uint8_t attr;
        int colors;
        const char* sgr;
    };
    const Case cases[] = {
        {0x07, 2, "\x1b[0m"},
        {0x70, 2, "\x1b[0;7m"},
        {0x0F, 2, "\x1b[0;1m"},
        {0x01, 2, "\x1b[0;4m"},
        {0x87, -1, "\x1b[0;5m"},
        // Black on black is the invisible attribute: drawn concealed, also
        // bright or blinking; a coloured background is not concealed.
        {0x00, 2, "\x1b[0;8m"},
        {0x08, 2, "\x1b[0;1;8m"},
        {0x80, 0, "\x1b[0;8;5m"},
        {0x88, 2, "\x1b[0;1;8;5m"},
        {0x10, 2, "\x1b[0m"},
        {0x70, 2, "\x1b[0;7m"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(attribute_sgr(c.attr, c.colors), c.sgr)
            << "attribute " << int(c.attr) << " colours " << c.colors;
    }
    // With colours the same attribute is plain black on black.
    EXPECT_EQ(attribute_sgr(0x00, 8), "\x1b[0;30;40m");
}

// Default facts give the xterm row, and each other row changes one thing. Kitty swaps the >4;1m
// request for a kitty push >1u and pops it with <u. The Linux console gets no key mode and resets
// its cursor with ?0c. Unknown sends both key resets on leaving, and with clear_on_leaving false
// the 2J before the alternate screen is left is dropped. Keypad strings from a description replace
// ?1h and ESC =.
TEST(TerminalModes, EnteredAndLeftPerTerminal) {
    TerminalFacts xterm;
    TerminalFacts kitty;
    kitty.keys = KeyProtocol::Kitty;
    TerminalFacts console;
    console.linux_console = true;
    console.keys = KeyProtocol::None;
    TerminalFacts unknown;  // what a program that is gone may have set
    unknown.keys = KeyProtocol::Unknown;
    unknown.clear_on_leaving = false;
    TerminalFacts described;
    described.keypad_on = "<smkx>";
    described.keypad_off = "<rmkx>";
    struct Case {
        const char* name;
        // facts is a reference; the TerminalFacts it names are locals declared above, so they
        // outlive the array.
        const TerminalFacts& facts;
        std::string enter;
        std::string leave;
    };
    const Case cases[] = {
        {"xterm", xterm,
         "\x1b[?1049h\x1b[?7l\x1b[?1h\x1b=\x1b[?1000h\x1b[?1003h\x1b[?1006h\x1b[>4;1m\x1b[?25l\x1b["
         "0m",
         "\x1b[0m\x1b[0 q\x1b[?25h\x1b[>4;0m\x1b[?1006l\x1b[?1003l\x1b[?1000l\x1b[?1l\x1b>"
         "\x1b[?7h\x1b[2J\x1b[?1049l"},
        {"kitty", kitty,
         "\x1b[?1049h\x1b[?7l\x1b[?1h\x1b=\x1b[?1000h\x1b[?1003h\x1b[?1006h\x1b[>1u\x1b[?25l\x1b["
         "0m",
         "\x1b[0m\x1b[0 q\x1b[?25h\x1b[<u\x1b[?1006l\x1b[?1003l\x1b[?1000l\x1b[?1l\x1b>"
         "\x1b[?7h\x1b[2J\x1b[?1049l"},
        {"linux console", console,
         "\x1b[?1049h\x1b[?7l\x1b[?1h\x1b=\x1b[?1000h\x1b[?1003h\x1b[?1006h\x1b[?25l\x1b[0m",
         "\x1b[0m\x1b[?0c\x1b[?25h\x1b[?1006l\x1b[?1003l\x1b[?1000l\x1b[?1l\x1b>"
         "\x1b[?7h\x1b[2J\x1b[?1049l"},
        {"unknown keys", unknown,
         "\x1b[?1049h\x1b[?7l\x1b[?1h\x1b=\x1b[?1000h\x1b[?1003h\x1b[?1006h\x1b[?25l\x1b[0m",
         "\x1b[0m\x1b[0 q\x1b[?25h\x1b[<u\x1b[>4;0m\x1b[?1006l\x1b[?1003l\x1b[?1000l\x1b[?1l\x1b>"
         "\x1b[?7h\x1b[?1049l"},
        {"terminal description", described,
         "\x1b[?1049h\x1b[?7l<smkx>\x1b[?1000h\x1b[?1003h\x1b[?1006h\x1b[>4;1m\x1b[?25l\x1b[0m",
         "\x1b[0m\x1b[0 q\x1b[?25h\x1b[>4;0m\x1b[?1006l\x1b[?1003l\x1b[?1000l<rmkx>"
         "\x1b[?7h\x1b[2J\x1b[?1049l"},
    };
    for (const Case& c : cases) {
        const std::vector<TerminalMode> modes = terminal_modes(c.facts);
        EXPECT_EQ(enter_modes(modes), c.enter) << c.name;
        EXPECT_EQ(leave_modes(modes), c.leave) << c.name;
    }
}

TEST(TerminalModes, LeftInMirrorOrderOfEntering) {
    TerminalFacts facts;
    const std::vector<TerminalMode> modes = terminal_modes(facts);
    // At least eight modes, so the order check runs over a real list rather than passing trivially
    // on a short one.
    ASSERT_GE(modes.size(), 8u);
    const std::string leave = leave_modes(modes);
    // Each mode's off comes after the off of every mode entered after it.
    std::size_t previous = std::string::npos;
    for (const TerminalMode& mode : modes) {
        ASSERT_FALSE(mode.on.empty());
        ASSERT_FALSE(mode.off.empty());
        // rfind gives the last place this mode's off bytes appear in the leave string, which is
        // the position compared with the previous mode's.
        const std::size_t at = leave.rfind(mode.off);
        ASSERT_NE(at, std::string::npos);
        if (previous != std::string::npos) {
            EXPECT_LT(at, previous) << int(mode.kind);
        }
        previous = at;
    }
    EXPECT_EQ(find_mode(modes, ModeKind::AlternateScreen).on, "\x1b[?1049h");
    TerminalFacts console;
    console.keys = KeyProtocol::None;
    // With no key protocol the Keys mode is still listed, but its off is empty, which matches the
    // console row that sends no key reset.
    EXPECT_TRUE(find_mode(terminal_modes(console), ModeKind::Keys).off.empty());
}

// A frame from text rows, all cells in one attribute.
Frame text_frame(std::vector<std::string> rows, uint8_t attr = 0x07) {
    Frame frame;
    frame.rows = static_cast<int>(rows.size());
    // Columns are taken from the first row, so rows must be non-empty and all of one length; cells
    // are stored row after row.
    frame.cols = static_cast<int>(rows[0].size());
    for (const std::string& row : rows) {
        for (const char c : row) {
            frame.cells.push_back(Cell{static_cast<uint8_t>(c), attr});
        }
    }
    return frame;
}

Frame with_cursor(Frame frame, int col, int row, bool visible,
                  CursorShape shape = CursorShape::Underline) {
    // Returns a copy with the cursor set; underline is the default shape, which the expected bytes
    // below send as 3 q.
    frame.cursor_col = col;
    frame.cursor_row = row;
    frame.cursor_visible = visible;
    frame.cursor_shape = shape;
    return frame;
}

Frame with_cell(Frame frame, int col, int row, Cell cell) {
    // Cells are row-major, so (col, row) lives at row * cols + col; the caller keeps both values
    // in range.
    frame.cells[static_cast<std::size_t>(row) * frame.cols + col] = cell;
    return frame;
}

// An empty shown frame, or one of another size, forces a full redraw: reset, clear, home, then
// every cell. Otherwise only changed cells are sent. A run of neighbouring changes on one row
// needs one move, a new row needs a new move, and an SGR goes out only when the attribute differs
// from the last one sent. A visible cursor is placed again after each frame. Its shape is sent
// when it changes or the cursor is shown again, and nothing about it is sent while it is hidden.
TEST(TerminalRender, FrameToBytes) {
    // The SGR for attribute 0x07 at 16 colours, which most expected strings contain.
    const std::string grey = "\x1b[0;37;40m";
    const Frame ab = text_frame({"ab", "cd"});
    const Frame hidden = with_cursor(ab, 0, 0, false);
    const Frame at_b = with_cursor(ab, 1, 0, true);
    TerminalFacts colour;
    colour.colors = 16;
    TerminalFacts mono;
    mono.colors = 2;
    TerminalFacts console;
    console.linux_console = true;
    struct Case {
        const char* name;
        Frame shown;
        Frame next;
        const TerminalFacts& facts;
        std::string bytes;
    };
    // On other terminals half and full block both send 1 q. The Linux console instead uses ?2c for
    // underline, ?4c for half block and ?6c for full block.
    const Case cases[] = {
        {"nothing known: all drawn, cursor sent", Frame{}, at_b, colour,
         "\x1b[0m\x1b[2J\x1b[1;1H" + grey + "ab\x1b[2;1Hcd\x1b[3 q\x1b[1;2H\x1b[?25h"},
        {"nothing known, cursor hidden", Frame{}, hidden, colour,
         "\x1b[0m\x1b[2J\x1b[1;1H" + grey + "ab\x1b[2;1Hcd\x1b[?25l"},
        {"no change, cursor hidden", hidden, hidden, colour, ""},
        {"no change: the cursor is placed again", at_b, at_b, colour, "\x1b[1;2H"},
        {"one cell", hidden, with_cell(hidden, 1, 1, Cell{'X', 0x1E}), colour,
         "\x1b[2;2H\x1b[0;93;44mX"},
        {"a run of cells: one move, one SGR", hidden,
         with_cell(with_cell(hidden, 0, 1, Cell{'X', 0x07}), 1, 1, Cell{'Y', 0x07}), colour,
         "\x1b[2;1H" + grey + "XY"},
        {"end of a row to the start of the next: moved again", hidden,
         with_cell(with_cell(hidden, 1, 0, Cell{'X', 0x07}), 0, 1, Cell{'Y', 0x07}), colour,
         "\x1b[1;2H" + grey + "X\x1b[2;1HY"},
        {"attribute change inside a run", hidden,
         with_cell(with_cell(hidden, 0, 0, Cell{'a', 0x70}), 1, 0, Cell{'B', 0x07}), colour,
         "\x1b[1;1H\x1b[0;30;47ma" + grey + "B"},
        {"CP437 as UTF-8", hidden, with_cell(hidden, 0, 0, Cell{0xC9, 0x07}), colour,
         "\x1b[1;1H" + grey + "\xe2\x95\x94"},
        {"monochrome attributes", hidden, with_cell(hidden, 0, 0, Cell{'a', 0x70}), mono,
         "\x1b[1;1H\x1b[0;7ma"},
        {"size change: all drawn", hidden, with_cursor(text_frame({"abc"}), 0, 0, false), colour,
         "\x1b[0m\x1b[2J\x1b[1;1H" + grey + "abc"},
        {"cursor hidden", at_b, hidden, colour, "\x1b[?25l"},
        {"cursor shown again: shape sent again", hidden, at_b, colour,
         "\x1b[3 q\x1b[1;2H\x1b[?25h"},
        {"shape change", at_b, with_cursor(ab, 1, 0, true, CursorShape::HalfBlock), colour,
         "\x1b[1 q\x1b[1;2H"},
        {"full block", at_b, with_cursor(ab, 1, 0, true, CursorShape::FullBlock), colour,
         "\x1b[1 q\x1b[1;2H"},
        {"linux console half block", at_b, with_cursor(ab, 1, 0, true, CursorShape::HalfBlock),
         console, "\x1b[?4c\x1b[1;2H"},
        {"linux console full block", at_b, with_cursor(ab, 1, 0, true, CursorShape::FullBlock),
         console, "\x1b[?6c\x1b[1;2H"},
        {"linux console underline", Frame{}, with_cursor(text_frame({"a"}), 0, 0, true), console,
         "\x1b[0m\x1b[2J\x1b[1;1H\x1b[0;37;40ma\x1b[?2c\x1b[1;1H\x1b[?25h"},
        {"shape change while hidden sends nothing", hidden,
         with_cursor(ab, 0, 0, false, CursorShape::FullBlock), colour, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render_frame(c.shown, c.next, c.facts), c.bytes) << c.name;
    }
}

TEST(TerminalRender, FrameOfTheCellScreen) {
    CellScreen screen(3, 2);
    screen.at(2, 1) = Cell{'z', 0x4F};
    screen.set_cursor(1, 1);
    // frame_of copies size, cells and cursor. Cell (2, 1) of a 3-wide screen lands at index 1 * 3
    // + 2 = 5, and unwritten cells compare equal to Cell{}.
    const Frame frame = frame_of(screen);
    EXPECT_EQ(frame.cols, 3);
    EXPECT_EQ(frame.rows, 2);
    ASSERT_EQ(frame.cells.size(), 6u);
    EXPECT_EQ(frame.cells[5], (Cell{'z', 0x4F}));
    EXPECT_EQ(frame.cells[0], Cell{});
    EXPECT_EQ(frame.cursor_col, 1);
    EXPECT_EQ(frame.cursor_row, 1);
    EXPECT_EQ(frame.cursor_visible, screen.cursor_visible());
}

TEST(CellScreenTest, ResizeKeepsTopLeftAndClampsCursor) {
    CellScreen screen(4, 3);
    screen.at(1, 1) = Cell{'x', 0x1E};
    screen.set_cursor(3, 2);
    // Shrinking from 4x3 to 2x2 keeps the top-left cells and pulls the cursor from (3, 2) to the
    // last cell, (1, 1); growing to 5x5 then adds default cells and keeps the 'x'.
    screen.resize(2, 2);
    EXPECT_EQ(screen.at(1, 1), (Cell{'x', 0x1E}));
    EXPECT_EQ(screen.cursor_col(), 1);
    EXPECT_EQ(screen.cursor_row(), 1);
    screen.resize(5, 5);
    EXPECT_EQ(screen.at(4, 4), Cell{});
    EXPECT_EQ(screen.at(1, 1).ch, 'x');
    // Out-of-range access cannot reach real cells.
    screen.at(9, 9) = Cell{'!', 0};
    EXPECT_EQ(screen.at(9, 9), Cell{});
}

}  // namespace
}  // namespace vellum::platform
