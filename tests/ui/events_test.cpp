/*
 * Tests the event layer: the clock's texts and drawing, the function-key bar's layout and mouse
 * clicks, the mouse state that sorts presses into press, click, double click, drag and release
 * elsewhere, and what wait_for_event does besides return input (help on F1, window time-outs, the
 * screen saver, Alt taps and the wheel). Each test queues input on the fake console with delays
 * that move its millisecond clock forward, then calls wait_for_event or read_key. It checks the
 * answer, the cells drawn, the mouse state and the harness counters for help, saver and exit
 * calls. run_mouse queues every step first and then drains them one event at a time.
 */
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui/clock.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/mouse.h"

namespace vellum::ui::test {
namespace {

using platform::MouseAction;

TEST(Clock, TimeTexts) {
    struct Case {
        int hour, minute;
        bool h24;
        const char* text;
    };
    // In 12-hour form the hour is padded with a space to two places, 0 and 12 both show as 12, and
    // a trailing 'a' or 'p' follows. In 24-hour form a space always leads, so single-digit hours
    // take five characters and two-digit hours six.
    const Case cases[] = {
        {12, 30, false, "12:30p"}, {9, 5, false, " 9:05a"},   {0, 0, false, "12:00a"},
        {13, 7, false, " 1:07p"},  {23, 59, false, "11:59p"}, {11, 59, false, "11:59a"},
        {9, 5, true, " 9:05"},     {13, 30, true, " 13:30"},  {0, 1, true, " 0:01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clock_time_text(c.hour, c.minute, c.h24), c.text) << c.hour << ":" << c.minute;
    }
    // The date is a three-letter month and the day, followed by two spaces.
    EXPECT_EQ(clock_date_text(1, 5), "Jan 5  ");
    EXPECT_EQ(clock_date_text(12, 31), "Dec 31  ");
}

TEST(Clock, DrawnAtTheTopRightAndOnlyWhenTheMinuteChanges) {
    UiHarness h;
    h.settings.clock_shown = 1;
    h.console.start_seconds = 12 * 3600 + 30 * 60;
    h.console.month = 3;
    h.console.day = 7;
    draw_clock_if_changed(h.ui);
    // The 14 characters starting at column 66 fill row 0 up to the last column, 79.
    EXPECT_EQ(h.text(0, 66), "Mar 7   12:30p");
    EXPECT_EQ(h.cell(79, 0).attr, kDefaultColourSet[kClockColour]);
    // A cell is overwritten by hand; since the minute has not changed, the next
    // draw_clock_if_changed leaves it alone.
    h.scr().at(75, 0).ch = '#';
    draw_clock_if_changed(h.ui);
    EXPECT_EQ(h.cell(75, 0).ch, '#');
    // Moving the console clock forward 60 s crosses into the next minute, so the clock is redrawn.
    h.console.ms += 60 * 1000;
    draw_clock_if_changed(h.ui);
    EXPECT_EQ(h.text(0, 66), "Mar 7   12:31p");
    h.settings.date_shown = 0;
    h.settings.clock_24_hour = 1;
    // draw_clock redraws at once. Without the date, the time is right-aligned in the same 14
    // columns.
    draw_clock(h.ui);
    EXPECT_EQ(h.text(0, 66), "         12:31");
    // The shown time is start_seconds plus the elapsed milliseconds, so resetting both gives
    // exactly 9:05.
    h.console.start_seconds = 9 * 3600 + 5 * 60;
    h.console.ms = 0;
    draw_clock(h.ui);
    EXPECT_EQ(h.text(0, 66), "          9:05");
}

TEST(FunctionKeyBar, LayoutOn80Columns) {
    // Six cells share each row: 80 columns give 14 + 4 * 13 + 14 = 80, and 90 split evenly into
    // six cells of 15.
    EXPECT_EQ(function_key_cell_widths(80), (std::array<int, 6>{14, 13, 13, 13, 13, 14}));
    EXPECT_EQ(function_key_cell_widths(90), (std::array<int, 6>{15, 15, 15, 15, 15, 15}));
    UiHarness h;
    reset_function_keys(h.ui);
    define_function_key(h.ui, kSetPlain, 2, "F2", "Menu", platform::kKeyF2);
    define_function_key(h.ui, kSetPlain, 7, "F7", "MakeDirectoryLong", platform::kKeyF7);
    define_function_key(h.ui, kSetPlain, 12, "F12", "Twelve", platform::kKeyF12);
    define_function_key(h.ui, kSetAlt, 1, "A-F1", "Left", platform::kKeyAltF1);
    open_function_key_bar(h.ui);
    // reset_function_keys defines F1 as Help, and keys 1 to 6 go on row 23 while 7 to 12 go on row
    // 24.
    EXPECT_EQ(h.text(23, 0, 14), "F1 Help       ");
    EXPECT_EQ(h.text(23, 14, 13), "F2 Menu      ");
    EXPECT_EQ(h.cell(0, 23).attr, kDefaultColourSet[kFkeyNameColour]);
    EXPECT_EQ(h.cell(3, 23).attr, kDefaultColourSet[kFkeyLabelColour]);
    // Labels are cut to 10 characters, names to 3.
    EXPECT_EQ(h.text(24, 0, 14), "F7 MakeDirect ");
    // F12 sits in the last cell of row 24, starting at 14 + 4 * 13 = 66; its three-letter name
    // leaves no gap before the label.
    EXPECT_EQ(h.text(24, 66, 14), "F12Twelve     ");
    // Held Alt: the bar follows at the next pass of the event wait.
    h.console.shift = platform::kShiftAlt;
    // The bar does not change when Alt is pressed; it changes at the next wait, which this queued
    // key drives.
    h.console.key('x');
    EXPECT_EQ(wait_for_event(h.ui, -1), 'x');
    // "A-F1" is cut to three characters. The Alt set defines nothing for key 2, so that cell is
    // blank.
    EXPECT_EQ(h.text(23, 0, 14), "A-FLeft       ");
    EXPECT_EQ(h.text(23, 14, 13), "             ");
    // Alt takes precedence over Ctrl and Ctrl over Shift, and either Shift key selects the shift
    // set.
    EXPECT_EQ(function_key_set(platform::kShiftAlt | platform::kShiftCtrl), kSetAlt);
    EXPECT_EQ(function_key_set(platform::kShiftCtrl | platform::kShiftLeft), kSetCtrl);
    EXPECT_EQ(function_key_set(platform::kShiftRight), kSetShift);
    EXPECT_EQ(function_key_set(0), kSetPlain);
}

// One bar click: where the press and release happen, and the key the bar should answer for them.
struct BarClick {
    int press_col;
    int release_col;
    int release_row;
    uint16_t expected;
};

TEST(FunctionKeyBar, ClickAnswersTheCellUnderPressAndRelease) {
    // Row 23's cells start at 0, 14, 27 and so on, so columns 20 and 25 both fall in F2's cell and
    // 30 in F3's. Columns 70 and 75 on row 24 are both in F12's cell. kEventMouse here means no
    // key.
    const BarClick cases[] = {
        {20, 25, 23, platform::kKeyF2},       // same cell
        {20, 30, 23, platform::kEventMouse},  // another cell
        {20, 20, 10, platform::kEventMouse},  // released off the bar
        {70, 75, 24, platform::kKeyF12},      // lower row, last cell
    };
    for (const BarClick& c : cases) {
        SCOPED_TRACE(c.release_col);
        UiHarness h;
        reset_function_keys(h.ui);
        define_function_key(h.ui, kSetPlain, 2, "F2", "Two", platform::kKeyF2);
        define_function_key(h.ui, kSetPlain, 12, "F12", "Twelve", platform::kKeyF12);
        open_function_key_bar(h.ui);
        // Only the F12 case presses on the lower row; the others press on row 23.
        const int press_row = c.expected == platform::kKeyF12 ? 24 : 23;
        h.console.mouse(MouseAction::Press, platform::kButtonLeftDown, c.press_col, press_row);
        h.console.mouse(MouseAction::Release, 0, c.release_col, c.release_row);
        ASSERT_EQ(wait_for_event(h.ui, -1), platform::kEventMouse);
        EXPECT_EQ(function_key_bar_click(h.ui), c.expected);
    }
    // F1 opens help at once and answers 0.
    UiHarness h;
    reset_function_keys(h.ui);
    open_function_key_bar(h.ui);
    // Column 2 on row 23 is the predefined F1 cell.
    h.console.mouse(MouseAction::Press, platform::kButtonLeftDown, 2, 23);
    h.console.mouse(MouseAction::Release, 0, 3, 23);
    ASSERT_EQ(wait_for_event(h.ui, -1), platform::kEventMouse);
    // A click on F1 runs the help hook itself and answers 0 instead of a key.
    EXPECT_EQ(function_key_bar_click(h.ui), 0);
    EXPECT_EQ(h.helps, 1);
}

// One queued mouse action and the type and button the mouse state should report after it is read.
struct MouseStep {
    MouseAction action;
    uint8_t buttons;
    int col, row;
    int64_t delay_ms;
    uint8_t type;
    uint8_t button;
};

void run_mouse(UiHarness& h, const std::vector<MouseStep>& steps) {
    for (const MouseStep& s : steps) {
        h.console.mouse(s.action, s.buttons, s.col, s.row, s.delay_ms);
    }
    // Every queued step must come out as exactly one mouse event, in order, with the mouse state
    // updated to match.
    for (const MouseStep& s : steps) {
        SCOPED_TRACE(testing::Message() << "step at " << s.col << "," << s.row);
        ASSERT_EQ(wait_for_event(h.ui, -1), platform::kEventMouse);
        EXPECT_EQ(h.ui.mouse.type, s.type);
        EXPECT_EQ(h.ui.mouse.button, s.button);
        EXPECT_EQ(h.ui.mouse.col, s.col);
        EXPECT_EQ(h.ui.mouse.row, s.row);
    }
}

constexpr uint8_t L = platform::kButtonLeftDown;
constexpr uint8_t R = platform::kButtonRightDown;

TEST(Mouse, ClickDragReleaseElsewhereAndMove) {
    UiHarness h;
    run_mouse(h, {
                     {MouseAction::Move, 0, 5, 5, 0, kMouseMove, 0},
                     {MouseAction::Press, L, 5, 5, 10, kMousePress, 1},
                     {MouseAction::Release, 0, 5, 5, 10, kMouseClick, 1},
                     {MouseAction::Press, R, 6, 5, 2000, kMousePress, 2},
                     {MouseAction::Move, R, 9, 7, 10, kMouseDrag, 2},
                     {MouseAction::Release, 0, 9, 7, 10, kMouseReleaseElsewhere, 2},
                 });
    // The press position stays where the right button went down, not where the drag ended.
    EXPECT_EQ(h.ui.mouse.press_col, 6);
    EXPECT_EQ(h.ui.mouse.press_row, 5);
}

TEST(Mouse, DoubleClickTimeFollowsTheSetting) {
    struct Case {
        int setting;
        int64_t gap_ms;
        uint8_t second;
    };
    // The gap runs from the first press to the second, since the delays add up: 0, 50, gap - 50,
    // 50. Setting 0 takes 200 ms but not 900; 2 takes 450 but not 600; 3 takes 900 but not 1100.
    const Case cases[] = {
        {0, 200, kMouseDoubleClick}, {0, 900, kMouseClick}, {1, 300, kMouseDoubleClick},
        {2, 450, kMouseDoubleClick}, {2, 600, kMouseClick}, {3, 900, kMouseDoubleClick},
        {3, 1100, kMouseClick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "setting " << c.setting << " gap " << c.gap_ms);
        UiHarness h;
        h.ui.mouse.double_click = c.setting;
        run_mouse(h, {
                         {MouseAction::Press, L, 3, 3, 0, kMousePress, 1},
                         {MouseAction::Release, 0, 3, 3, 50, kMouseClick, 1},
                         {MouseAction::Press, L, 3, 3, c.gap_ms - 50, kMousePress, 1},
                         {MouseAction::Release, 0, 3, 3, 50, c.second, 1},
                     });
    }
    // The limit grows with the setting, from 25 at 0 to 100 at 3.
    EXPECT_EQ(double_click_limit(0), 25);
    EXPECT_EQ(double_click_limit(3), 100);
}

TEST(Mouse, AQuickClickOnAnotherCellIsNoDoubleClick) {
    UiHarness h;
    run_mouse(h, {
                     {MouseAction::Press, L, 3, 3, 0, kMousePress, 1},
                     {MouseAction::Release, 0, 3, 3, 20, kMouseClick, 1},
                     {MouseAction::Press, L, 10, 3, 20, kMousePress, 1},
                     {MouseAction::Release, 0, 10, 3, 20, kMouseClick, 1},
                     {MouseAction::Press, L, 10, 3, 20, kMousePress, 1},
                     {MouseAction::Release, 0, 10, 3, 20, kMouseDoubleClick, 1},
                     {MouseAction::Press, L, 10, 4, 20, kMousePress, 1},
                     {MouseAction::Release, 0, 10, 3, 20, kMouseReleaseElsewhere, 1},
                     {MouseAction::Press, L, 10, 3, 20, kMousePress, 1},
                     {MouseAction::Release, 0, 10, 3, 20, kMouseClick, 1},
                 });
}

TEST(Mouse, SwappedButtons) {
    UiHarness h;
    // With buttons swapped, the physical left button reports as 2 and the right as 1.
    h.settings.swap_mouse_buttons = 1;
    run_mouse(h, {
                     {MouseAction::Press, L, 1, 1, 0, kMousePress, 2},
                     {MouseAction::Release, 0, 1, 1, 10, kMouseClick, 2},
                     {MouseAction::Press, R, 1, 1, 10, kMousePress, 1},
                 });
}

TEST(EventWait, F1OpensHelpAndTheWaitGoesOn) {
    UiHarness h;
    // F1 is used up by the wait, which calls the help hook and then goes on to return 'a'.
    h.console.key(platform::kKeyF1);
    h.console.key('a');
    EXPECT_EQ(wait_for_event(h.ui, -1), 'a');
    EXPECT_EQ(h.helps, 1);
    // While help is open, F1 is an ordinary key.
    h.ui.hooks.help = [&h](Ui& ui) {
        ++h.helps;
        h.console.key(platform::kKeyF1);
        EXPECT_EQ(wait_for_event(ui, -1), platform::kKeyF1);
        h.console.key('b');
    };
    h.console.key(platform::kKeyF1);
    EXPECT_EQ(wait_for_event(h.ui, -1), 'b');
    EXPECT_EQ(h.helps, 2);
}

TEST(EventWait, WindowTimeOutAnswersEscAndAKeyClearsIt) {
    UiHarness h;
    const int handle = open_window_centred(h.ui, "", 20, 5, kKindPlain);
    // The time-out counts seconds: with nothing queued, the wait answers Esc after a little more
    // than 10 s of console time.
    window_of(h.ui, handle)->time_out = 10;
    const int64_t t0 = h.console.ms;
    EXPECT_EQ(wait_for_event(h.ui, handle), platform::kKeyEsc);
    EXPECT_GT(h.console.ms - t0, 10000);
    EXPECT_LT(h.console.ms - t0, 12000);
    // A key read in time clears the time-out.
    window_of(h.ui, handle)->time_out = 10;
    // The key arrives after 5 s, before the time-out, and reading it sets time_out to 0.
    h.console.key('k', 5000);
    EXPECT_EQ(wait_for_event(h.ui, handle), 'k');
    EXPECT_EQ(window_of(h.ui, handle)->time_out, 0);
}

TEST(EventWait, ScreenSaverStartsAfterTheIdleTimeUnlessThePointerIsParked) {
    UiHarness h;
    h.settings.saver_on = 1;
    h.settings.saver_delay_minutes = 2;
    // The key comes 2 min 5 s after the last input, so the saver starts once before the key is
    // returned.
    h.console.key('a', 2 * 60 * 1000 + 5000);
    EXPECT_EQ(wait_for_event(h.ui, -1), 'a');
    EXPECT_EQ(h.savers, 1);
    // A delay of 0 counts as one minute.
    h.settings.saver_delay_minutes = 0;
    // 61.5 s is past one minute, so the saver runs again.
    h.console.key('b', 61 * 1000 + 1500);
    EXPECT_EQ(wait_for_event(h.ui, -1), 'b');
    EXPECT_EQ(h.savers, 2);
    // Pointer in the bottom-right cell: never.
    h.console.mouse(MouseAction::Move, 0, 79, 24);
    EXPECT_EQ(wait_for_event(h.ui, -1), platform::kEventMouse);
    h.console.key('c', 10 * 60 * 1000);
    EXPECT_EQ(wait_for_event(h.ui, -1), 'c');
    EXPECT_EQ(h.savers, 2);
    // Pointer in the top-right cell: after a second.
    h.console.mouse(MouseAction::Move, 0, 79, 0);
    EXPECT_EQ(wait_for_event(h.ui, -1), platform::kEventMouse);
    // With the pointer in the top-right cell, a 1.5 s gap is enough to start the saver.
    h.console.key('d', 1500);
    EXPECT_EQ(wait_for_event(h.ui, -1), 'd');
    EXPECT_EQ(h.savers, 3);
    // Saver off.
    h.settings.saver_on = 0;
    h.console.mouse(MouseAction::Move, 0, 40, 10);
    EXPECT_EQ(wait_for_event(h.ui, -1), platform::kEventMouse);
    h.console.key('e', 60 * 60 * 1000);
    EXPECT_EQ(wait_for_event(h.ui, -1), 'e');
    EXPECT_EQ(h.savers, 3);
}

TEST(EventWait, AltTapAndAltShift) {
    UiHarness h;
    h.settings.alt_opens_menu = 1;
    h.console.headless = false;  // short waits follow the held keys
    // Alt goes down and up within 0.16 s.
    int pass = 0;
    // The hook sets the held keys on each pass of the wait: Alt is seen down only on pass 2 and up
    // again on pass 3, which counts as a tap and makes a menu request.
    h.console.on_wait = [&pass](FakeConsole& c) {
        ++pass;
        c.shift = pass == 2 ? platform::kShiftAlt : 0;
    };
    EXPECT_EQ(wait_for_event(h.ui, -1), platform::kEventMenuRequest);
    // Held longer: nothing (the key comes through instead).
    pass = 0;
    h.console.on_wait = [&pass](FakeConsole& c) {
        ++pass;
        // Alt is held on passes 2 to 4, with 300 ms spent on pass 3, longer than the 0.16 s a tap
        // allows, so no menu request is made and the later 'z' is returned.
        c.shift = pass >= 2 && pass < 5 ? platform::kShiftAlt : 0;
        if (pass == 3) {
            c.sleep_ms(300);
        }
        if (pass == 6) {
            c.key('z');
        }
    };
    EXPECT_EQ(wait_for_event(h.ui, -1), 'z');
    // With the setting off a tap is nothing.
    h.settings.alt_opens_menu = 0;
    pass = 0;
    h.console.on_wait = [&pass](FakeConsole& c) {
        ++pass;
        c.shift = pass == 2 ? platform::kShiftAlt : 0;
        if (pass == 4) {
            c.key('y');
        }
    };
    EXPECT_EQ(wait_for_event(h.ui, -1), 'y');
    // Alt alone, then Alt with Shift.
    pass = 0;
    h.console.on_wait = [&pass](FakeConsole& c) {
        ++pass;
        // Alt alone on the first pass and Alt with Shift after it answer kEventAltShift.
        c.shift = pass == 1 ? platform::kShiftAlt : platform::kShiftAlt | platform::kShiftLeft;
    };
    EXPECT_EQ(wait_for_event(h.ui, -1), platform::kEventAltShift);
}

TEST(Keys, ReadKeyAndKeyAvailable) {
    UiHarness h;
    EXPECT_EQ(key_available(h.ui), 0);
    // The queued move comes before the Enter. key_available skips over it, and read_key takes it
    // on the way, which updates the mouse column.
    h.console.mouse(MouseAction::Move, 0, 2, 2);
    h.console.key(platform::kKeyEnter);
    // key_available only peeks: the key stays queued until read_key takes it.
    EXPECT_EQ(key_available(h.ui), platform::kKeyEnter);
    EXPECT_EQ(key_available(h.ui), platform::kKeyEnter);  // still waiting
    EXPECT_EQ(read_key(h.ui), platform::kKeyEnter);
    EXPECT_EQ(h.ui.mouse.col, 2);
    EXPECT_EQ(key_available(h.ui), 0);
    // The end of a script goes through the exit hook with code 0.
    EXPECT_EQ(read_key(h.ui), platform::kKeyEsc);
    EXPECT_EQ(h.exits, std::vector<int>{0});
}

// A wheel notch scrolls by three rows wherever the cursor keys do: the event
// wait and read_key both answer three Up or Down keys for it, in order with
// what follows.
TEST(Keys, TheWheelIsThreeCursorKeys) {
    UiHarness h;
    h.console.mouse(MouseAction::WheelDown, 0, 5, 5);
    h.console.mouse(MouseAction::WheelUp, 0, 5, 5);
    h.console.key(platform::kKeyEnter);
    std::vector<uint16_t> got;
    // Reads alternate between wait_for_event and read_key, so the three keys from one notch are
    // drawn out through both calls and still come out in order, before the Enter.
    for (int i = 0; i < kWheelRows * 2 + 1; ++i) {
        got.push_back(i % 2 == 0 ? wait_for_event(h.ui, -1) : read_key(h.ui));
    }
    const std::vector<uint16_t> expected = {
        platform::kKeyDown, platform::kKeyDown, platform::kKeyDown, platform::kKeyUp,
        platform::kKeyUp,   platform::kKeyUp,   platform::kKeyEnter};
    EXPECT_EQ(got, expected);
    // The wheel is no click: the mouse state saw nothing.
    EXPECT_EQ(h.ui.mouse.type, kMouseNone);
}

}  // namespace
}  // namespace vellum::ui::test
