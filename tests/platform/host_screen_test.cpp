// The commands' screen: terminal output read into cells of a fixed size,
// its carried file, and commands run on a pseudo-terminal.
#include "platform/host_screen.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/temp_dir.h"

namespace {

using vellum::platform::CarriedScreen;
using vellum::platform::HostScreen;

// A row as text, trailing blanks removed.
std::string row_text(const HostScreen& s, int row) {
    // Each cell's ch is taken as one byte, so CP437 codes such as 0x84 come back unchanged.
    std::string text;
    for (int col = 0; col < s.cols(); ++col)
        text += static_cast<char>(s.at(col, row).ch);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

struct FeedCase {
    const char* name;
    std::string bytes;
    bool newline_mode;
    // Rows past the ones listed are left unchecked.
    std::vector<std::string> rows;  // the first rows, in order
    int cursor_col;
    int cursor_row;
};

class HostScreenFeed : public ::testing::TestWithParam<FeedCase> {};

TEST_P(HostScreenFeed, LeavesTheRowsAndCursor) {
    const FeedCase& c = GetParam();
    // Every case runs on a 10 by 4 screen, so the wrap, scroll and clamp cases hit these edges.
    HostScreen s(10, 4);
    s.set_newline_mode(c.newline_mode);
    s.feed(c.bytes);
    for (size_t i = 0; i < c.rows.size(); ++i)
        EXPECT_EQ(row_text(s, static_cast<int>(i)), c.rows[i]) << "row " << i;
    EXPECT_EQ(s.cursor_col(), c.cursor_col);
    EXPECT_EQ(s.cursor_row(), c.cursor_row);
    EXPECT_EQ(s.cols(), 10);
    EXPECT_EQ(s.rows(), 4);
}

// Some traces. BackspaceAndTab: two backspaces from column 3 reach column 1, X overwrites b, the
// tab goes from 2 to 8, and Y lands at 8, leaving the cursor at 9. CursorPositionAndErase: "1;3H"
// is 1-based, so row 0 column 2, and K cuts "aaaaa" to "aa". Then "1K" blanks columns 0 and 1 of
// row 1. CursorMovesClamp: 99B and 99C stop at row 3 and column 9, then 2A and 3D reach row 1 and
// column 6. DeleteAndInsertCharacters: "abcdef" loses "bc" at column 1, and one blank is pushed
// in.
INSTANTIATE_TEST_SUITE_P(
    Output, HostScreenFeed,
    ::testing::Values(
        FeedCase{"TextAndCrLf", "ab\r\ncd", false, {"ab", "cd", ""}, 2, 1},
        FeedCase{"LineFeedAloneKeepsTheColumn", "ab\ncd", false, {"ab", "  cd"}, 4, 1},
        FeedCase{"NewlineModeReturnsTheCarriage", "ab\ncd\n", true, {"ab", "cd", ""}, 0, 2},
        FeedCase{"WrapsAtTheRightEdge", "0123456789AB", false, {"0123456789", "AB"}, 2, 1},
        FeedCase{
            "LastColumnWaitsForTheNextCharacter", "0123456789", false, {"0123456789", ""}, 9, 0},
        FeedCase{"ScrollsAtTheBottom", "1\r\n2\r\n3\r\n4\r\n5", false, {"2", "3", "4", "5"}, 1, 3},
        FeedCase{"BackspaceAndTab", "abc\b\bX\tY", false, {"aXc     Y"}, 9, 0},
        FeedCase{"CursorPositionAndErase",
                 "aaaaa\r\nbbbbb\x1b[1;3H\x1b[K\x1b[2;2H\x1b[1K",
                 false,
                 {"aa", "  bbb"},
                 1,
                 1},
        FeedCase{"ClearScreen", "abc\r\ndef\x1b[2J", false, {"", ""}, 3, 1},
        FeedCase{
            "CursorMovesClamp", "\x1b[99B\x1b[99C\x1b[2A\x1b[3DZ", false, {"", "      Z"}, 7, 1},
        FeedCase{"ColoursAndTitlesShowNothing",
                 "\x1b[1;31mred\x1b[0m\x1b]0;title\x07!",
                 false,
                 {"red!"},
                 4,
                 0},
        FeedCase{"Utf8BecomesCp437", "\xC3\xA4\xE2\x94\x80", false, {"\x84\xC4"}, 2, 0},
        FeedCase{"BrokenUtf8BecomesAQuestionMark", "a\xC3z\xFF", false, {"a?z?"}, 4, 0},
        FeedCase{"AlternateScreenIsLeftAsItWas",
                 "shell\x1b[?1049h\x1b[Hfull screen\x1b[?1049l",
                 false,
                 {"shell"},
                 5,
                 0},
        FeedCase{
            "InsertAndDeleteLines", "1\r\n2\r\n3\x1b[2;1H\x1b[L", false, {"1", "", "2", "3"}, 0, 1},
        FeedCase{
            "DeleteAndInsertCharacters", "abcdef\x1b[1;2H\x1b[2P\x1b[1@", false, {"a def"}, 1, 0}),
    [](const ::testing::TestParamInfo<FeedCase>& info) { return std::string(info.param.name); });

// Output that no screen can hold, or that is not text at all: the screen
// keeps its size and goes on reading.
TEST(HostScreenBadOutput, StaysBoundedAndReadable) {
    struct BadCase {
        const char* name;
        std::string bytes;
    };
    // At 25 rows, almost all of these lines scroll off, which checks that the scrolled-out lines
    // are not kept.
    std::string many_lines;
    for (int i = 0; i < 100000; ++i)
        many_lines += "line " + std::to_string(i) + "\r\n";
    // These parameters are too large for an int, in both cursor positioning and erase or insert
    // counts.
    std::string escapes = "\x1b[99999999999;99999999999H\x1b[99999999999J\x1b[999999999L";
    // One parameter of 100000 digits, then a sequence of 100000 empty parameters.
    escapes += "\x1b[" + std::string(100000, '1') + "m";
    escapes += "\x1b[" + std::string(100000, ';') + "H";
    // A scroll region with huge scroll counts, a repeated switch into the alternate screen, and
    // exits through both of its other mode numbers.
    escapes += "\x1b[5;2r\x1b[999S\x1b[999T\x1b[?1049h\x1b[?1049h\x1b[?47l\x1b[?1047l";
    // An OSC string with no terminator, so the screen stays inside the string until the reset
    // below.
    escapes += "\x1b]" + std::string(100000, 'x');  // a title never ended
    escapes += "\x1bP" + std::string(1000, 'q') + "\x1b\\";
    // A fixed seed of 42 makes every run feed the same 1 MiB of bytes.
    std::string noise(1 << 20, '\0');
    std::mt19937 random(42);
    for (char& c : noise)
        c = static_cast<char>(random() & 0xFF);
    const std::vector<BadCase> cases = {
        {"100000 lines", many_lines}, {"escape sequences", escapes}, {"binary noise", noise}};
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostScreen s(80, 25);
        s.feed(c.bytes);
        EXPECT_EQ(s.cols(), 80);
        EXPECT_EQ(s.rows(), 25);
        EXPECT_GE(s.cursor_col(), 0);
        EXPECT_LT(s.cursor_col(), 80);
        EXPECT_GE(s.cursor_row(), 0);
        EXPECT_LT(s.cursor_row(), 25);
        // Whatever state the bytes left, a reset and text read again.
        s.feed(
            "\x18\x1b\\\x1b"
            "c\x1b[?1049lOK");
        // CAN cancels any sequence in progress, ST ends any open string, ESC c resets the
        // terminal, and 1049l leaves the alternate screen. After all that, "OK" must land at the
        // top-left of the normal screen.
        EXPECT_EQ(row_text(s, 0), "OK");
        // With an empty directory, the encoded size depends on the dimensions alone, so any
        // leftover oversize state would show up as a longer encoding.
        const std::string carried = encode_carried_screen(CarriedScreen{s, ""});
        EXPECT_EQ(carried.size(),
                  encode_carried_screen(CarriedScreen{HostScreen(80, 25), ""}).size());
    }
    HostScreen s(80, 25);
    s.feed(many_lines);
    EXPECT_EQ(row_text(s, 23), "line 99999");
    EXPECT_EQ(row_text(s, 0), "line 99976");
    EXPECT_EQ(s.cursor_row(), 24);
}

TEST(HostScreenSize, ResizeKeepsTheCursorOnTheScreen) {
    HostScreen s(10, 6);
    s.feed("1\r\n2\r\n3\r\n4\r\n5");
    // The cursor is on row 4 ("5"). Shrinking to 3 rows keeps the bottom three rows, "3" to "5",
    // so the cursor ends on row 2.
    s.resize(4, 3);
    EXPECT_EQ(row_text(s, 0), "3");
    EXPECT_EQ(row_text(s, 2), "5");
    EXPECT_EQ(s.cursor_row(), 2);
    // Growing adds blank rows below. The lines "1" and "2" that were cut off do not come back.
    s.resize(6, 5);
    EXPECT_EQ(row_text(s, 0), "3");
    EXPECT_EQ(row_text(s, 3), "");
    // Sizes are clamped: a width of 0 becomes 1, and the height is limited to kMaxRows.
    s.resize(0, 100000);
    EXPECT_EQ(s.cols(), 1);
    EXPECT_EQ(s.rows(), HostScreen::kMaxRows);
}

TEST(HostScreenSize, SettleAboveScrollsTheOutputAboveARow) {
    HostScreen s(10, 6);
    // "5;1H" puts "out" on row 4, and the CRLF leaves the cursor on row 5.
    s.feed("\x1b[5;1Hout\r\n");
    ASSERT_EQ(s.cursor_row(), 5);
    // This scrolls up by two so that the cursor is on row 3, which carries "out" from row 4 to row
    // 2.
    s.settle_above(3);
    EXPECT_EQ(row_text(s, 2), "out");
    EXPECT_EQ(s.cursor_row(), 3);
    s.settle_above(4);  // already above: nothing moves
    EXPECT_EQ(row_text(s, 2), "out");
}

TEST(CarriedScreenFile, RoundTripAndRefusals) {
    CarriedScreen carried{HostScreen(12, 5), "/some/dir"};
    carried.screen.feed("hello\r\nworld");
    // Writes colour 0x1E straight into a cell, with no output fed, so the round trip is checked
    // for attributes as well as text.
    carried.screen.put(0, 4, vellum::platform::Cell{'X', 0x1E});
    const std::string bytes = encode_carried_screen(carried);

    CarriedScreen back;
    ASSERT_TRUE(decode_carried_screen(bytes, back));
    EXPECT_EQ(back.previous_directory, "/some/dir");
    EXPECT_EQ(back.screen.cols(), 12);
    EXPECT_EQ(back.screen.rows(), 5);
    EXPECT_EQ(row_text(back.screen, 0), "hello");
    EXPECT_EQ(row_text(back.screen, 1), "world");
    EXPECT_EQ(back.screen.at(0, 4).attr, 0x1E);
    EXPECT_EQ(back.screen.cursor_col(), 5);
    EXPECT_EQ(back.screen.cursor_row(), 1);

    // Each kind of bad input is refused: empty, cut to 10 bytes, one byte short, one byte extra, a
    // wrong first byte, and bytes 5 and 6 forced to 0xFF.
    std::string wrong_mark = bytes;
    wrong_mark[0] = 'X';
    std::string huge = bytes;
    huge[5] = static_cast<char>(0xFF);
    huge[6] = static_cast<char>(0xFF);
    for (const std::string& bad :
         {std::string(), bytes.substr(0, 10), bytes.substr(0, bytes.size() - 1), bytes + "x",
          wrong_mark, huge}) {
        // A refused decode must leave the target exactly as it was, including its directory and
        // its size.
        CarriedScreen kept{HostScreen(3, 3), "kept"};
        EXPECT_FALSE(decode_carried_screen(bad, kept));
        EXPECT_EQ(kept.previous_directory, "kept");
        EXPECT_EQ(kept.screen.cols(), 3);
    }

    // The file is a memfd, so no path is needed.
    const int fd = memfd_create("test", 0);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(vellum::platform::write_carried_file(fd, bytes));
    // The second write is shorter than the first, so the file must be cut to the new size or the
    // tail of the first write would still be read.
    ASSERT_TRUE(vellum::platform::write_carried_file(fd, "short"));  // cut to the new size
    std::string read_back;
    ASSERT_TRUE(vellum::platform::read_carried_file(fd, read_back));
    EXPECT_EQ(read_back, "short");
    close(fd);
    EXPECT_FALSE(vellum::platform::read_carried_file(-1, read_back));
}

// The command's bytes reach the output untouched and the screen as text;
// a program left running in the background does not hold the call.
TEST(ShellOnScreen, OutputGoesThroughAndOntoTheScreen) {
    vellum::testing::TempDir dir;
    ASSERT_TRUE(dir.valid());
    const std::string out_path = dir.path() + "/out";
    FILE* out = std::fopen(out_path.c_str(), "w+");
    ASSERT_NE(out, nullptr);
    HostScreen s(20, 5);
    const auto result = vellum::platform::run_shell_command_on_screen(
        "printf 'one\\ntwo\\n'; printf 'err\\n' >&2; sleep 30 & exit 3", s, false, fileno(out),
        STDIN_FILENO);
    std::fclose(out);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(vellum::testing::read_file(out_path), "one\ntwo\nerr\n");
    EXPECT_EQ(row_text(s, 0), "one");
    EXPECT_EQ(row_text(s, 1), "two");
    EXPECT_EQ(row_text(s, 2), "err");
    EXPECT_EQ(s.cursor_row(), 3);
    EXPECT_EQ(s.cursor_col(), 0);
}

TEST(ShellOnScreen, TheCommandSeesATerminalOfTheScreensSize) {
    vellum::testing::TempDir dir;
    ASSERT_TRUE(dir.valid());
    FILE* out = std::fopen((dir.path() + "/out").c_str(), "w+");
    ASSERT_NE(out, nullptr);
    HostScreen s(33, 7);
    // "test -t 1" checks that stdout is a terminal, and "stty size" prints rows then columns, so a
    // 33 by 7 screen shows "7 33".
    vellum::platform::run_shell_command_on_screen("test -t 1 && stty size <&1", s, false,
                                                  fileno(out), STDIN_FILENO);
    std::fclose(out);
    EXPECT_EQ(row_text(s, 0), "7 33");
}

}  // namespace
