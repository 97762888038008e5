/*
 * Tests the script parser that drives the console. It covers key names turned into key codes and
 * each kind of script line parsed into a ScriptLine. It also covers whole scripts validated with
 * the number of the first bad line, lines read one at a time from a file descriptor, screen sizes
 * and ISO times parsed, and a screen formatted as a text snapshot. The parsing calls return 0 on
 * success and -1 on failure, and they write their result into an out parameter.
 */
#include "platform/script.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/key_codes.h"

namespace vellum::platform {
namespace {

// A name can be a word, a modifier-prefixed key, a single character, or a 0x hex code in either
// letter case. Ctrl with a letter gives the control code, so Ctrl-A is 1 and Ctrl-Z is 26. Shift
// with a lower-case letter gives its capital.
TEST(Script, KeyNames) {
    const std::pair<const char*, uint16_t> cases[] = {
        {"Esc", kKeyEsc},
        {"Enter", kKeyEnter},
        {"Ctrl-Enter", kKeyCtrlEnter},
        {"Backspace", kKeyBackspace},
        {"Ctrl-Backspace", kKeyCtrlBackspace},
        {"Tab", kKeyTab},
        {"Shift-Tab", kKeyShiftTab},
        {"Space", ' '},
        {"Up", kKeyUp},
        {"Ctrl-Left", kKeyCtrlLeft},
        {"PgDn", kKeyPgDn},
        {"Ctrl-PgUp", kKeyCtrlPgUp},
        {"Ins", kKeyIns},
        {"Del", kKeyDel},
        {"Grey+", kKeyGreyPlus},
        {"Grey-", kKeyGreyMinus},
        {"Grey*", kKeyGreyStar},
        {"F1", kKeyF1},
        {"F12", kKeyF12},
        {"Shift-F5", kKeyShiftF5},
        {"Ctrl-F9", kKeyCtrlF9},
        {"Alt-F4", 0x6B00},
        {"Alt-F12", kKeyAltF12},
        {"Ctrl-A", 1},
        {"Ctrl-Z", 26},
        {"Alt-A", kKeyAltA},
        {"Alt-Z", kKeyAltZ},
        {"Alt-0", kKeyAlt0},
        {"Alt-9", kKeyAlt9},
        {"0x3B00", kKeyF1},
        {"0x1c0a", kKeyCtrlEnter},
        {"Shift-a", 'A'},
        {"a", 'a'},
    };
    for (const auto& [name, code] : cases) {
        uint16_t got = 0;
        ASSERT_EQ(key_name_code(name, got), 0) << name;
        EXPECT_EQ(got, code) << name;
    }
    // Failures return -1; got is shared because from here on only the return value is checked.
    uint16_t got = 0;
    EXPECT_EQ(key_name_code("F13", got), -1);
    EXPECT_EQ(key_name_code("Hyper-A", got), -1);
    EXPECT_EQ(key_name_code("0x", got), -1);
    // Five hex digits: 0x12345 is 74565, past the 65535 that a uint16_t holds.
    EXPECT_EQ(key_name_code("0x12345", got), -1);
    EXPECT_EQ(key_name_code("", got), -1);
    // Signs, zero, non-hex digits and bare prefixes name no key.
    for (const char* bad : {"0x-1", "0x+1", "0x0", "0xZZ", "Ctrl-", "Shift-", "Alt-Ctrl-"}) {
        EXPECT_EQ(key_name_code(bad, got), -1) << bad;
    }
}

// One ScriptLine is reused across parses, so each check reads only fields that the last parse set.
TEST(Script, EveryLineKind) {
    ScriptLine line;
    std::string error;
    ASSERT_EQ(parse_script_line("key Alt-F4", line, error), 0);
    EXPECT_EQ(line.kind, ScriptLineKind::Key);
    EXPECT_EQ(line.code, 0x6B00);

    // The text after "type " is kept byte for byte, with the double space and the non-ASCII letter
    // included.
    ASSERT_EQ(parse_script_line("type cd  \u00fcber", line, error), 0);
    EXPECT_EQ(line.kind, ScriptLineKind::Type);
    EXPECT_EQ(line.text, "cd  \u00fcber");  // kept as written; the console makes the keys

    ASSERT_EQ(parse_script_line("mouse dblclick right 10 3", line, error), 0);
    EXPECT_EQ(line.kind, ScriptLineKind::Mouse);
    EXPECT_EQ(line.action, ScriptMouseAction::DoubleClick);
    EXPECT_EQ(line.button, kMouseRight);
    EXPECT_EQ(line.col, 10);
    EXPECT_EQ(line.row, 3);

    // The button word "none" gives button 0, which move and the wheel actions take.
    ASSERT_EQ(parse_script_line("mouse move none 0 0", line, error), 0);
    EXPECT_EQ(line.action, ScriptMouseAction::Move);
    EXPECT_EQ(line.button, 0);

    ASSERT_EQ(parse_script_line("mouse wheelup none 4 5", line, error), 0);
    EXPECT_EQ(line.action, ScriptMouseAction::WheelUp);
    ASSERT_EQ(parse_script_line("mouse wheeldown none 4 5", line, error), 0);
    EXPECT_EQ(line.action, ScriptMouseAction::WheelDown);
    EXPECT_EQ(line.col, 4);

    ASSERT_EQ(parse_script_line("wait 10000", line, error), 0);
    EXPECT_EQ(line.kind, ScriptLineKind::Wait);
    EXPECT_EQ(line.wait_ms, 10000);

    ASSERT_EQ(parse_script_line("resize 100 43", line, error), 0);
    EXPECT_EQ(line.kind, ScriptLineKind::Resize);
    EXPECT_EQ(line.col, 100);
    EXPECT_EQ(line.row, 43);

    ASSERT_EQ(parse_script_line("snap after copy", line, error), 0);
    EXPECT_EQ(line.kind, ScriptLineKind::Snap);
    EXPECT_EQ(line.text, "after copy");

    // A snap line with no label still parses, with empty text.
    ASSERT_EQ(parse_script_line("snap", line, error), 0);
    EXPECT_EQ(line.kind, ScriptLineKind::Snap);
    EXPECT_EQ(line.text, "");

    // Blank lines, whitespace, comments with or without indent, and a lone carriage return all
    // parse as Empty lines.
    for (const char* ignored : {"", "   ", "# a comment", "  # indented", "\r"}) {
        ASSERT_EQ(parse_script_line(ignored, line, error), 0) << ignored;
        EXPECT_EQ(line.kind, ScriptLineKind::Empty);
    }
}

// Rejected here are unknown verbs, missing or extra fields, buttons other than left, right or
// none, a button on a wheel action, no button on a click, negative numbers even when written as
// -0, and a zero screen size.
TEST(Script, BadLinesAreRejected) {
    const char* bad[] = {
        "press F1",
        "key",
        "key F99",
        "type",
        "mouse tap left 1 1",
        "mouse click middle 1 1",
        "mouse click none 1 1",
        "mouse wheelup left 1 1",
        "mouse click left 1",
        "mouse click left -1 2",
        "mouse click left 1 2 3",
        "wait",
        "wait -5",
        "wait soon",
        "resize 80",
        "resize 0 25",
        "resize 80 x",
        "mouse click left -0 2",
        "wait -0",
    };
    for (const char* text : bad) {
        ScriptLine line;
        std::string error;
        EXPECT_EQ(parse_script_line(text, line, error), -1) << text;
        // Each rejection here also fills error, so the caller has a reason to show.
        EXPECT_FALSE(error.empty()) << text;
    }
    std::string error;
    EXPECT_EQ(validate_script("key F1\n# fine\n\nsnap x\n", error), 0);
    EXPECT_EQ(validate_script("key F1\nwait 5\nkey Nope\n", error), -1);
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

// read_script_line reads exactly one line per call and returns 1, or 0 at the end. It leaves the
// file offset just past the line's newline, so a descriptor that shares that offset continues from
// there.
TEST(Script, ReadsOneLineAtATimeThroughTheSharedOffset) {
    char path[] = "/tmp/vellum-script-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = "key F1\nwait 5\nsnap";
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::lseek(fd, 0, SEEK_SET);
    const int other = ::dup(fd);  // another process's view of the same offset
    std::string line;
    ASSERT_EQ(read_script_line(fd, line), 1);
    EXPECT_EQ(line, "key F1");
    // "key F1" and its newline are 7 bytes, so the offset stands right after the first newline and
    // nothing was read ahead.
    EXPECT_EQ(::lseek(other, 0, SEEK_CUR), 7);
    ASSERT_EQ(read_script_line(other, line), 1);
    EXPECT_EQ(line, "wait 5");
    ASSERT_EQ(read_script_line(fd, line), 1);
    // The last line has no newline but is still returned; the next call then reports the end with
    // 0.
    EXPECT_EQ(line, "snap");
    EXPECT_EQ(read_script_line(fd, line), 0);
    ::close(other);
    ::close(fd);
    ::unlink(path);
}

// Sizes are written COLSxROWS, with both at least 1, so 0x25 fails because its column count is
// zero.
TEST(Script, SizesAndTimes) {
    int cols = 0;
    int rows = 0;
    ASSERT_EQ(parse_screen_size("132x43", cols, rows), 0);
    EXPECT_EQ(cols, 132);
    EXPECT_EQ(rows, 43);
    EXPECT_EQ(parse_screen_size("80", cols, rows), -1);
    EXPECT_EQ(parse_screen_size("0x25", cols, rows), -1);
    std::tm tm{};
    // Fields follow struct tm: the year counts from 1900 (2024 gives 124) and the month from 0
    // (February gives 1). 2024-02-29 is a real leap day, while 2023-02-29 is not and fails.
    ASSERT_EQ(parse_iso_time("2024-02-29T23:59:58", tm), 0);
    EXPECT_EQ(tm.tm_year, 124);
    EXPECT_EQ(tm.tm_mon, 1);
    EXPECT_EQ(tm.tm_mday, 29);
    EXPECT_EQ(tm.tm_hour, 23);
    EXPECT_EQ(tm.tm_sec, 58);
    EXPECT_EQ(parse_iso_time("2023-02-29T00:00:00", tm), -1);
    // The date and time must be joined by T, and hours stop at 23.
    EXPECT_EQ(parse_iso_time("2000-01-01 12:00:00", tm), -1);
    EXPECT_EQ(parse_iso_time("2000-01-01T24:00:00", tm), -1);
    // A sign is not a digit, even where the value would be in range.
    EXPECT_EQ(parse_iso_time("2024-01-01T-0:00:00", tm), -1);
    EXPECT_EQ(parse_iso_time("2024-01-01T00:-0:-0", tm), -1);
}

// A snapshot starts with a header that includes the label if there is one. One line follows per
// screen row, with CP437 cells written as UTF-8 and trailing blank cells dropped. It ends with the
// cursor position and whether the cursor shows. Row 2 keeps its five leading blanks because they
// come before a written cell.
TEST(Script, SnapshotFormat) {
    CellScreen screen(6, 3);
    screen.at(0, 0).ch = 0xC9;
    screen.at(1, 0).ch = 0xCD;
    screen.at(2, 1).ch = 'x';
    screen.at(5, 2).ch = 0x01;
    screen.set_cursor(4, 2);
    EXPECT_EQ(format_snapshot(screen, "one"),
              "--- snap one\n\u2554\u2550\n  x\n     \u263A\ncursor 4 2 shown\n");
    screen.set_cursor_shape(CursorShape::Hidden);
    EXPECT_EQ(format_snapshot(screen, ""),
              "--- snap\n\u2554\u2550\n  x\n     \u263A\ncursor 4 2 hidden\n");
}

}  // namespace
}  // namespace vellum::platform
