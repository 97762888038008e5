/*
 * Drives the message boxes through a UiHarness whose fake console feeds queued keys and calls
 * on_wait each time a box waits for input. capture_top hooks that wait to copy the frame and text
 * rows of the topmost window once, so the layout can still be checked after the box has closed and
 * returned its answer. The tests cover attention_box widths and layout, file_message_box name
 * shortening, info_box timing, ask_buttons answers for each ButtonSet, and the fixed cancel, wipe,
 * write-protect and file-exists boxes. Keys must be queued before a box is called, because each
 * box runs until it reads its answer.
 */
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/screen_services.h"

namespace vellum::ui::test {
namespace {

// Runs a box and records the top window's frame while it waits.
struct Seen {
    // Frame of the top window at the first wait that found one; stays default-constructed if no
    // window was ever open.
    Rect frame;
    // One string per frame row, top to bottom, each frame.width() columns wide; it stays empty
    // until the first capture, and being non-empty is what stops later waits from overwriting it.
    std::vector<std::string> rows;
};

// Installs an on_wait hook that captures only once: the first wait that finds an open window
// copies its frame and every row from frame.top to frame.bottom inclusive. h and seen are captured
// by reference, so both must outlive the box call.
void capture_top(UiHarness& h, Seen& seen) {
    h.console.on_wait = [&h, &seen](FakeConsole&) {
        if (seen.rows.empty() && open_window_count(h.ui) > 0) {
            // The last entry of window_stack is taken as the topmost window's handle.
            const int top = window_stack(h.ui).back();
            seen.frame = window_of(h.ui, top)->frame;
            for (int r = seen.frame.top; r <= seen.frame.bottom; ++r) {
                seen.rows.push_back(h.text(r, seen.frame.left, seen.frame.width()));
            }
        }
    };
}

// Each pair is message length and expected width: lengths 20 and 23 both land on the floor of 30,
// while 25 gives 32 and 60 gives 66.
TEST(AttentionBox, WidthIsMeasuredWithAMinimumOf30) {
    for (const auto& [length, width] :
         std::vector<std::pair<int, int>>{{20, 30}, {60, 66}, {23, 30}, {25, 32}}) {
        UiHarness h;
        Seen seen;
        // A lighter hook than capture_top: it records only the frame and pushes a marker row so
        // the capture happens once.
        h.console.on_wait = [&](FakeConsole&) {
            if (seen.rows.empty()) {
                seen.frame = window_of(h.ui, window_stack(h.ui).back())->frame;
                seen.rows.push_back("x");
            }
        };
        h.console.key(platform::kKeyEnter);
        // Enter on the default Ok button answers 'O'.
        EXPECT_EQ(attention_box(h.ui, std::string(static_cast<size_t>(length), 'a')), 'O');
        EXPECT_EQ(seen.frame.width(), width) << length;
        // One line of text gives a height of 7 for every length.
        EXPECT_EQ(seen.frame.height(), 7);
    }
}

TEST(AttentionBox, LayoutBeepAnswersAndCursorRestore) {
    UiHarness h;
    // The cursor position and visibility set here are checked after the box, to show that it puts
    // them back.
    h.scr().set_cursor(7, 9);
    h.scr().set_cursor_shown(true);
    Seen seen;
    capture_top(h, seen);
    // 'c' picks Cancel by its hot letter, and Cancel answers Esc.
    h.console.key('c');
    // The arguments 2 and 0 give the Ok and Cancel buttons seen in row 6 with button 0 as the
    // default, as the Enter cases at the end confirm.
    EXPECT_EQ(attention_box(h.ui,
                            "\xF7"
                            "CFirst line\nsecond",
                            2, 0),
              platform::kKeyEsc);
    // Two text lines make the frame one row taller than the height of 7 that one line gives.
    ASSERT_EQ(seen.rows.size(), 8u);
    // The title is centred in the top border: 1 corner, 8 border characters, the 12-character
    // title, 8 more and 1 corner make the 30 columns.
    EXPECT_EQ(seen.rows[0],
              "\xC9" + std::string(8, '\xCD') + " Attention! " + std::string(8, '\xCD') + "\xBB");
    EXPECT_EQ(seen.rows[1], "\xBA" + std::string(28, ' ') + "\xBA");
    // Centring stays in force for the second line.
    EXPECT_EQ(seen.rows[2], "\xBA         First line         \xBA");
    // The 28-column interior centres "First line" (10 characters) with 9 spaces on each side and
    // "second" (6 characters) with 11.
    EXPECT_EQ(seen.rows[3], "\xBA           second           \xBA");
    EXPECT_EQ(seen.rows[5], "\xBA" + std::string(28, '\xC4') + "\xBA");
    EXPECT_EQ(seen.rows[6], "\xBA    [ Ok ]    [ Cancel ]    \xBA");
    // Exactly one beep for the whole box.
    EXPECT_EQ(h.console.beeps, 1);
    EXPECT_EQ(h.scr().cursor_col(), 7);
    EXPECT_EQ(h.scr().cursor_row(), 9);
    EXPECT_TRUE(h.scr().cursor_shown());
    // The window is already closed when attention_box returns.
    EXPECT_EQ(open_window_count(h.ui), 0);
    // Default button 1 (Cancel): Enter answers Esc.
    h.console.key(platform::kKeyEnter);
    EXPECT_EQ(attention_box(h.ui, "x", 2, 1), platform::kKeyEsc);
    h.console.key(platform::kKeyEnter);
    // With default 0, the same Enter answers 'O'.
    EXPECT_EQ(attention_box(h.ui, "x", 2, 0), 'O');
}

// Names that fit are returned unchanged; a 40-character name in 30 columns keeps its first three
// characters, an ellipsis and the last 18, 24 characters in all, six fewer than the width.
TEST(FileMessageBox, NameIsShownQuotedAndShortened) {
    EXPECT_EQ(shorten_file_name("short.d64", 40), "short.d64");
    const std::string longname = "abcdefghijklmnopqrstuvwxyz0123456789.d64";
    EXPECT_EQ(shorten_file_name(longname, 30), "abc...wxyz0123456789.d64");
    UiHarness h;
    Seen seen;
    capture_top(h, seen);
    h.console.key(platform::kKeyEnter);
    // A 100-character name forces the widest box seen here, 72 columns.
    const std::string name(100, 'n');
    EXPECT_EQ(file_message_box(h.ui,
                               "\xF7"
                               "CCan't open file",
                               name),
              'O');
    EXPECT_EQ(seen.frame.width(), 72);
    ASSERT_EQ(seen.rows.size(), 8u);
    // The name appears in double quotes, shortened to 66 characters as in the next test: three
    // leading characters, the ellipsis and 60 trailing ones.
    const std::string shown = "\"nnn..." + std::string(60, 'n') + "\"";
    EXPECT_NE(seen.rows[3].find(shown), std::string::npos) << seen.rows[3];
}

TEST(FileMessageBox, ShortenedNameKeepsThreeCharactersAndTheEnd) {
    // 66 characters of room in a 72-column box: 3 + "..." + the last 60.
    std::string name;
    // The letters cycle A to Z so that the kept tail can be told apart from the head.
    for (int i = 0; i < 100; ++i) {
        name.push_back(static_cast<char>('A' + i % 26));
    }
    const std::string s = shorten_file_name(name, 72);
    EXPECT_EQ(s.size(), 66u);
    EXPECT_EQ(s.substr(0, 6), "ABC...");
    // The tail is the last 60 characters, name[40] through name[99].
    EXPECT_EQ(s.substr(6), name.substr(40));
}

// The expected ticks are the duration divided by 35 and rounded down: 500 gives 14, 200 gives 5
// and 34 gives 0; the check allows one tick more.
TEST(InfoBox, StaysDurationBy35Ticks) {
    for (const auto& [duration, ticks] :
         std::vector<std::pair<int, uint32_t>>{{500, 14}, {200, 5}, {34, 0}}) {
        UiHarness h;
        // No key is queued, so the ticks that pass are only the box's own waiting.
        const uint32_t t0 = h.console.ticks();
        info_box(h.ui,
                 "\xF7"
                 "CClipboard cleared!",
                 duration);
        const uint32_t passed = h.console.ticks() - t0;
        EXPECT_GE(passed, ticks) << duration;
        EXPECT_LE(passed, ticks + 1) << duration;
        EXPECT_EQ(open_window_count(h.ui), 0);
    }
}

// Each case opens a bare centred window and runs ask_buttons on it with a ButtonSet and a default
// index, feeding the keys in order. Hot letters match in either case, Enter answers the selected
// button, Left and Right move the selection, Tab followed by Enter still answers Yes, and Cancel
// answers Esc.
TEST(ButtonSets, AnswersAreHotLettersOrEsc) {
    struct Case {
        ButtonSet set;
        int def;
        std::vector<uint16_t> keys;
        uint16_t answer;
    };
    const std::vector<Case> cases = {
        {ButtonSet::Ok, 0, {platform::kKeyEnter}, 'O'},
        {ButtonSet::Ok, 0, {platform::kKeyEsc}, platform::kKeyEsc},
        {ButtonSet::OkCancel, 1, {platform::kKeyEnter}, platform::kKeyEsc},
        {ButtonSet::YesCancel, 0, {'y'}, 'Y'},
        {ButtonSet::YesNo, 0, {'N'}, 'N'},
        {ButtonSet::YesNo, 1, {platform::kKeyEnter}, 'N'},
        {ButtonSet::YesNo, 1, {platform::kKeyLeft, platform::kKeyEnter}, 'Y'},
        {ButtonSet::YesNoCancel,
         0,
         {platform::kKeyRight, platform::kKeyRight, platform::kKeyEnter},
         platform::kKeyEsc},
        {ButtonSet::YesNoCancel, 0, {platform::kKeyTab, platform::kKeyEnter}, 'Y'},
    };
    for (const Case& c : cases) {
        UiHarness h;
        // ask_buttons works on a window that is already open, given by its handle.
        const int handle = open_window_centred(h.ui, " Q ", 40, 7, kKindInfo, true);
        for (uint16_t k : c.keys) {
            h.console.key(k);
        }
        EXPECT_EQ(ask_buttons(h.ui, handle, c.set, c.def), c.answer);
    }
}

// Esc and 'y' both answer Esc, 'n' answers 'N', and Enter on the default also answers Esc.
TEST(FixedBoxes, CancelOperationTreatsEscLikeYes) {
    const std::vector<std::pair<uint16_t, uint16_t>> cases = {
        {platform::kKeyEsc, platform::kKeyEsc},
        {'y', platform::kKeyEsc},
        {'n', 'N'},
        {platform::kKeyEnter, platform::kKeyEsc},
    };
    for (const auto& [key, answer] : cases) {
        UiHarness h;
        h.console.key(key);
        EXPECT_EQ(cancel_operation_box(h.ui), answer);
    }
}

TEST(FixedBoxes, WarningBoxesAnswerYesOrEsc) {
    UiHarness h;
    h.console.key(platform::kKeyEnter);
    EXPECT_EQ(wipe_warning_box(h.ui), platform::kKeyEsc);  // Cancel starts selected
    h.console.key('y');
    EXPECT_EQ(wipe_warning_box(h.ui), 'Y');
    h.console.key(platform::kKeyEnter);
    // Enter on write_protected_box, given a drive name, answers 'O'; no window is left open after
    // the three boxes.
    EXPECT_EQ(write_protected_box(h.ui, "C:"), 'O');
    EXPECT_EQ(open_window_count(h.ui), 0);
}

// Every case checks the same 48-column layout: the title in the top border, the name on row 2, the
// question on row 3 and the All button on row 6.
TEST(FileExists, AnswersYesNoAllOrEscAndShowsTheName) {
    struct Case {
        std::vector<uint16_t> keys;
        uint16_t answer;
    };
    for (const Case& c :
         {Case{{platform::kKeyEnter}, 'A'},  // All starts selected
          Case{{'y'}, 'Y'}, Case{{'n'}, 'N'}, Case{{'a'}, 'A'},
          Case{{platform::kKeyEsc}, platform::kKeyEsc}, Case{{'c'}, platform::kKeyEsc},  // Cancel
          Case{{'x', 'n'}, 'N'}}) {  // other keys are read past
        UiHarness h;
        Seen seen;
        capture_top(h, seen);
        for (uint16_t k : c.keys)
            h.console.key(k);
        // The first queued key labels any failure.
        EXPECT_EQ(ask_file_exists(h.ui, "games.d64"), c.answer) << c.keys.front();
        ASSERT_EQ(seen.rows.size(), 8u);
        EXPECT_EQ(seen.frame.width(), 48);
        EXPECT_NE(seen.rows[0].find(" File Exists! "), std::string::npos);
        EXPECT_NE(seen.rows[2].find("games.d64"), std::string::npos);
        EXPECT_NE(seen.rows[3].find("already exists. Continue anyways?"), std::string::npos);
        EXPECT_NE(seen.rows[6].find("[ All ]"), std::string::npos);
        EXPECT_EQ(open_window_count(h.ui), 0);
    }
}

}  // namespace
}  // namespace vellum::ui::test
