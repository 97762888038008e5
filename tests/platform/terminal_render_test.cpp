#include <gtest/gtest.h>

#include "platform/terminal_console.h"

namespace vellum::platform {
namespace {

TEST(TerminalRender, DosColoursToAnsi) {
    // Yellow (bright brown) on blue; blue is ANSI 4, brown ANSI 3.
    EXPECT_EQ(attribute_sgr(0x1E, 256), "\x1b[0;93;44m");
    EXPECT_EQ(attribute_sgr(0x1E, 8), "\x1b[0;1;33;44m");
    // Cyan on red with blink.
    EXPECT_EQ(attribute_sgr(0xC3, 16), "\x1b[0;36;41;5m");
    EXPECT_EQ(attribute_sgr(0x07, 16), "\x1b[0;37;40m");
}

TEST(TerminalRender, MonochromeUsesVideoAttributes) {
    EXPECT_EQ(attribute_sgr(0x07, 2), "\x1b[0m");
    EXPECT_EQ(attribute_sgr(0x70, 2), "\x1b[0;7m");
    EXPECT_EQ(attribute_sgr(0x0F, 2), "\x1b[0;1m");
    EXPECT_EQ(attribute_sgr(0x01, 2), "\x1b[0;4m");
    EXPECT_EQ(attribute_sgr(0x87, -1), "\x1b[0;5m");
}

TEST(CellScreenTest, ResizeKeepsTopLeftAndClampsCursor) {
    CellScreen screen(4, 3);
    screen.at(1, 1) = Cell{'x', 0x1E};
    screen.set_cursor(3, 2);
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
