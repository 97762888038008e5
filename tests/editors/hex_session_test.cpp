/*
 * These tests check the hex editor's session logic without a console: tagging, cursor and view
 * moves, and data entry. Each test builds a Fixture over a memory image filled with 0x11, sets
 * fields of the HexSession directly, calls one session function and checks the resulting fields or
 * window bytes.
 */
#include "editors/hex_session.h"

#include <gtest/gtest.h>

#include <vector>

#include "formats/image_io.h"

namespace vellum::editors {
namespace {

// Members are built in declaration order, so window is built on an existing image and s on an
// existing window. The window is loaded from offset 0, and 19 rows are shown.
struct Fixture {
    explicit Fixture(std::size_t size)
        : image(std::vector<std::uint8_t>(size, 0x11)), window(image), s{window} {
        window.load(0);
        s.rows = 19;
    }
    formats::MemoryImage image;
    HexWindow window;
    HexSession s;
};

struct TagCase {
    std::uint64_t start, end, cursor;
    std::uint64_t want_start, want_end;
    bool tagged;
};

class AltT : public ::testing::TestWithParam<TagCase> {};

// For example, in {10, 20, 15} the cursor lies after the start, so the end moves back to 15. In
// {50, 45, 40} the end is first raised to 50, and the cursor before the start then moves the start
// to 40.
TEST_P(AltT, SetsTheNearerEnd) {
    const TagCase& c = GetParam();
    Fixture f(1000);
    f.s.tag_start = c.start;
    f.s.tag_end = c.end;
    f.s.cursor = c.cursor;
    tag_to_cursor(f.s);
    EXPECT_EQ(f.s.tag_start, c.want_start);
    EXPECT_EQ(f.s.tag_end, c.want_end);
    EXPECT_EQ(f.s.tagged, c.tagged);
}

INSTANTIATE_TEST_SUITE_P(Table, AltT,
                         ::testing::Values(
                             // After the start: the end follows the cursor.
                             TagCase{10, 20, 30, 10, 30, true}, TagCase{10, 20, 15, 10, 15, true},
                             // Before the start: the start moves.
                             TagCase{10, 20, 5, 5, 20, true},
                             // An end not after the start is first set to it.
                             TagCase{50, 45, 40, 40, 50, true},
                             // An end far before both stays: nothing tagged.
                             TagCase{50, 5, 40, 40, 5, false},
                             // Nothing tagged yet: from 0 to the cursor.
                             TagCase{0, 0, 64, 0, 64, true}));

// tag_begin alone tags nothing. Ending at 150 after starting at 100 tags 51 bytes, both ends
// included.
TEST(HexSession, TagBeginAndEndTagOnlyWhenInOrder) {
    Fixture f(1000);
    f.s.cursor = 100;
    tag_begin(f.s);
    EXPECT_FALSE(f.s.tagged);
    f.s.cursor = 150;
    tag_end(f.s);
    EXPECT_TRUE(f.s.tagged);
    EXPECT_EQ(f.s.tag_count(), 51u);
    clear_tags(f.s);
    EXPECT_FALSE(f.s.tagged);
    EXPECT_EQ(f.s.tag_count(), 0u);
}

// After the first drag reaches 300, dragging to 200 puts the start below it. Dragging on to 400
// gives 300 to 400, so the far end stays where the drag began.
TEST(HexSession, TagDragWorksBothWays) {
    Fixture f(1000);
    tag_drag(f.s, 300);
    tag_drag(f.s, 200);
    EXPECT_EQ(f.s.tag_start, 200u);
    EXPECT_EQ(f.s.tag_end, 300u);
    tag_drag(f.s, 400);
    EXPECT_EQ(f.s.tag_start, 300u);
    EXPECT_EQ(f.s.tag_end, 400u);
}

struct MoveCase {
    const char* name;
    void (*move)(HexSession&);
    std::uint64_t top, cursor;
    std::uint64_t want_top, want_cursor;
};

// These wrappers fit move_end and move_home, which take a flag, to the one-argument function
// pointer in MoveCase; true means the key is pressed again.
void end_again(HexSession& s) {
    move_end(s, true);
}
void end_once(HexSession& s) {
    move_end(s, false);
}
void home_once(HexSession& s) {
    move_home(s, false);
}
void home_again(HexSession& s) {
    move_home(s, true);
}

class Moves : public ::testing::TestWithParam<MoveCase> {};

// A file of 1000 bytes: 63 rows, the last one of 8 bytes; 19 rows shown.
TEST_P(Moves, MoveTheViewAndCursor) {
    const MoveCase& c = GetParam();
    Fixture f(1000);
    f.s.top_row = c.top;
    f.s.cursor = c.cursor;
    c.move(f.s);
    EXPECT_EQ(f.s.top_row, c.want_top) << c.name;
    EXPECT_EQ(f.s.cursor, c.want_cursor) << c.name;
}

// Row 62 holds 992 to 999, so a down move from 988 (1004) stops at 999, and the last top row is 63
// - 19 = 44. Paging down from top 38 gives 57, whose first byte 912 exists. Paging up from top 5
// stops at row 0 and moves the cursor five rows, from 96 to 16. Home goes to the first byte of the
// top row (160), and a second Home goes to 0. End goes to the last byte of the last shown row
// (303), and a second End goes to 999.
INSTANTIATE_TEST_SUITE_P(
    Table, Moves,
    ::testing::Values(MoveCase{"down", move_down, 0, 5, 0, 21},
                      MoveCase{"down scrolls", move_down, 0, 18 * 16 + 3, 1, 19 * 16 + 3},
                      MoveCase{"down onto the short last row", move_down, 44, 61 * 16 + 12, 44,
                               999},
                      MoveCase{"down on the last row", move_down, 44, 995, 44, 995},
                      MoveCase{"up at the top scrolls", move_up, 5, 5 * 16 + 2, 4, 4 * 16 + 2},
                      MoveCase{"up on row 0", move_up, 0, 7, 0, 7},
                      MoveCase{"left at 0", move_left, 0, 0, 0, 0},
                      MoveCase{"right on the last byte", move_right, 44, 999, 44, 999},
                      MoveCase{"page down", page_down, 0, 3, 19, 19 * 16 + 3},
                      MoveCase{"page down partly empty", page_down, 38, 38 * 16, 57, 57 * 16},
                      MoveCase{"page down at the end", page_down, 57, 57 * 16, 57, 999},
                      MoveCase{"page up", page_up, 30, 30 * 16 + 1, 11, 11 * 16 + 1},
                      MoveCase{"page up to row 0", page_up, 5, 6 * 16, 0, 16},
                      MoveCase{"page up at row 0", page_up, 0, 40, 0, 0},
                      MoveCase{"home", home_once, 10, 200, 10, 160},
                      MoveCase{"home again", home_again, 10, 160, 0, 0},
                      MoveCase{"end", end_once, 0, 3, 0, 19 * 16 - 1},
                      MoveCase{"end again", end_again, 0, 303, 44, 999}));

// 'a' fills the high nibble and moves to the low one, and 'g' is refused without moving. '7'
// completes 0xA7, and the cursor goes to the next byte's high nibble.
TEST(HexSession, HexEntryReplacesDigitsAndAdvances) {
    Fixture f(100);
    f.s.editing = true;
    f.s.cursor = 15;
    EXPECT_TRUE(type_data(f.s, 'a'));
    EXPECT_EQ(f.s.nibble, 1);
    EXPECT_FALSE(type_data(f.s, 'g'));
    EXPECT_TRUE(type_data(f.s, '7'));
    EXPECT_EQ(f.window.at(15), 0xA7);
    EXPECT_EQ(f.s.cursor, 16u);
    EXPECT_EQ(f.s.nibble, 0);
    EXPECT_TRUE(f.window.modified());
}

// In the character pane a key writes the whole byte. On the last byte, 19, the cursor has nowhere
// to go and stays.
TEST(HexSession, CharacterEntryStaysOnTheLastByte) {
    Fixture f(20);
    f.s.editing = true;
    f.s.char_pane = true;
    f.s.cursor = 19;
    EXPECT_TRUE(type_data(f.s, 'Z'));
    EXPECT_EQ(f.window.at(19), 'Z');
    EXPECT_EQ(f.s.cursor, 19u);
}

// view_only refuses data even while editing, and the window stays unmodified.
TEST(HexSession, ViewOnlyTakesNoData) {
    Fixture f(20);
    f.s.editing = true;
    f.s.view_only = true;
    EXPECT_FALSE(type_data(f.s, '1'));
    EXPECT_FALSE(f.window.modified());
}

// Outside editing, right moves a whole byte. In hex entry it steps by nibble, and left from nibble
// 0 of byte 7 goes back to nibble 1 of byte 6.
TEST(HexSession, NibbleMovesOnlyInHexEntry) {
    Fixture f(100);
    f.s.cursor = 5;
    move_right(f.s);
    EXPECT_EQ(f.s.cursor, 6u);
    f.s.editing = true;
    move_right(f.s);
    EXPECT_EQ(f.s.cursor, 6u);
    EXPECT_EQ(f.s.nibble, 1);
    move_right(f.s);
    EXPECT_EQ(f.s.cursor, 7u);
    EXPECT_EQ(f.s.nibble, 0);
    move_left(f.s);
    EXPECT_EQ(f.s.cursor, 6u);
    EXPECT_EQ(f.s.nibble, 1);
}

}  // namespace
}  // namespace vellum::editors
