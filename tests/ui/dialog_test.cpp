/*
 * Tests the dialog engine by building windows of controls, queueing keys and mouse actions on the
 * fake console, and then running the dialog loop to check answers, focus moves, stored variables
 * and drawn text. Every control is made the same way: tpl hands back a freshly reset template, the
 * test fills it, and add_control or button_row turns it into the window's next control. run_dialog
 * then drains the queued input until it answers a key, and window state such as focus persists
 * into the next run on the same window. follow_focus hooks the console's wait callback to log
 * focus changes during one run. The later tests check add_control's computed defaults, the limits
 * on controls and group numbers, and the two number parsers.
 */
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace vellum::ui::test {
namespace {

using platform::kKeyEnter;
using platform::kKeyEsc;

// Resets the harness's one shared template and returns it for filling. add_control builds the next
// control from whatever is in it, so each control needs its own tpl call before its fields are
// set, or values from the previous control carry over.
Control& tpl(UiHarness& h) {
    reset_template(h.ui);
    return h.ui.control_template;
}

// Records the focused control each time the focus changes while the dialog waits.
std::vector<int> follow_focus(UiHarness& h, int handle) {
    // The callback holds only this pointer; the vector is copied out and deleted once the hook is
    // cleared below.
    auto* seen = new std::vector<int>;
    h.console.on_wait = [&h, handle, seen](FakeConsole&) {
        const Window* w = window_of(h.ui, handle);
        // A value is pushed only when it differs from the last entry, so many waits on one control
        // give a single entry, and the first wait records the focus the dialog started with.
        if (w != nullptr && (seen->empty() || seen->back() != w->dialog.focus)) {
            seen->push_back(w->dialog.focus);
        }
    };
    // Every caller's key script ends with Esc, which is why the answer is checked against Esc
    // here.
    const uint16_t answer = run_dialog(h.ui, handle);
    EXPECT_EQ(answer, kKeyEsc);
    std::vector<int> out = *seen;
    // The hook must be cleared before the vector is deleted, or a later wait on this console would
    // write into freed memory.
    h.console.on_wait = nullptr;
    delete seen;
    return out;
}

// Backing variables for build_form. They start at values other than zero (check set, radio 2) so a
// run that changes them can be seen.
struct Form {
    std::string name = "old";
    uint8_t check = 1;
    uint16_t radio = 2;
};

// Input field, check box, radio group of three and an Ok/Cancel row.
int build_form(UiHarness& h, Form& f) {
    // Control indices from here on: 0 field, 1 check box, 2 to 4 radio buttons, 5 Ok, 6 Cancel.
    const int w = open_window_centred(h.ui, " Form ", 60, 16, kKindInfo);
    Control& t = tpl(h);
    t.type = kInputField;
    t.x = 10;
    t.y = 1;
    t.width = 20;
    t.var = &f.name;
    t.inputlength = 30;
    t.name = "Name:";
    t.namex = 2;
    t.namey = 1;
    add_control(h.ui, w);
    Control& c = tpl(h);
    c.type = kCheckBox;
    c.x = 2;
    c.y = 3;
    c.name = "Check";
    c.var = &f.check;
    c.hotkey = 'K';
    add_control(h.ui, w);
    // One group number is shared by all three radio buttons. Each button's lowlimit and hilimit
    // equal its own value 1..3, so with f.radio = 2 the second button, control 3, starts selected.
    const int gid = new_group_number(h.ui);
    for (int i = 0; i < 3; ++i) {
        Control& r = tpl(h);
        r.type = kRadioButton;
        r.x = 2;
        r.y = static_cast<uint8_t>(5 + i);
        r.name = "Radio " + std::to_string(i + 1);
        r.var = &f.radio;
        r.lowlimit = static_cast<uint16_t>(i + 1);
        r.hilimit = static_cast<uint16_t>(i + 1);
        r.gid = static_cast<uint8_t>(gid);
        add_control(h.ui, w);
    }
    // The last argument 0 picks the first label, Ok, as the default button.
    button_row(h.ui, w, {"Ok", "Cancel"}, 0);
    return w;
}

TEST(Dialog, TabStopsAndTabOrderOverRadioGroupsAndButtonRows) {
    UiHarness h;
    Form f;
    const int w = build_form(h, f);
    const auto& controls = window_of(h.ui, w)->dialog.controls;
    std::vector<int> stops;
    for (const Control& c : controls) {
        stops.push_back(c.taborder);
    }
    // Members of one radio group share a tab stop (3), and so do the buttons of one row (4), so
    // Tab enters each group only once.
    EXPECT_EQ(stops, (std::vector<int>{1, 2, 3, 3, 3, 4, 4}));
    // selectdef follows the radio value: control 3 has value 2 and is marked, while control 2
    // (value 1) is not.
    EXPECT_EQ(controls[3].selectdef, 1);
    EXPECT_EQ(controls[2].selectdef, 0);
    EXPECT_EQ(controls[5].selectdef, 1);  // the default button
    EXPECT_EQ(controls[5].start, 0);      // the field had the focus already
    // Trace from focus 0: Tab goes to 1, then to 3 (the selected radio button, not 2), then to 5
    // (the default button, not Cancel), then wraps to 0; Shift-Tab goes back to 5 and then to 3;
    // Esc ends the run.
    for (uint16_t k : {platform::kKeyTab, platform::kKeyTab, platform::kKeyTab, platform::kKeyTab,
                       platform::kKeyShiftTab, platform::kKeyShiftTab, platform::kKeyEsc}) {
        h.console.key(k);
    }
    // Field, check box, the selected radio button, the default button, back to the field,
    // and backwards.
    EXPECT_EQ(follow_focus(h, w), (std::vector<int>{0, 1, 3, 5, 0, 5, 3}));
    // Answering with Esc leaves the field's variable as it was.
    EXPECT_EQ(f.name, "old");
}

TEST(Dialog, UpAndDownMoveByRowAndWrap) {
    UiHarness h;
    // Three check boxes on rows 0 to 2, all at column 2, so Up and Down move between rows.
    uint8_t a = 0, b = 0, c = 0;
    const int w = open_window_centred(h.ui, "", 40, 9, kKindInfo);
    uint8_t* vars[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        Control& t = tpl(h);
        t.type = kCheckBox;
        t.x = 2;
        t.y = static_cast<uint8_t>(i);
        t.name = "Box";
        t.var = vars[i];
        add_control(h.ui, w);
    }
    button_row(h.ui, w, {"Ok", "Cancel"}, 0);  // row 6: controls 3 and 4
    // Trace: Up from control 0 wraps to 4 (Cancel, the last control); Down wraps back to 0, then
    // goes to 1, 2 and 3 (Ok); Down from the button row wraps to 0 again; Esc ends the run.
    for (uint16_t k : {platform::kKeyUp, platform::kKeyDown, platform::kKeyDown, platform::kKeyDown,
                       platform::kKeyDown, platform::kKeyDown, platform::kKeyEsc}) {
        h.console.key(k);
    }
    // Up from the top row wraps to the last control; Down from the bottom to the first;
    // from a check box at column 2 the nearest button is Ok.
    EXPECT_EQ(follow_focus(h, w), (std::vector<int>{0, 4, 0, 1, 2, 3, 0}));
}

TEST(Dialog, HotKeysEnterAndCAnsweringEsc) {
    struct Case {
        std::vector<uint16_t> keys;
        uint16_t answer;
    };
    // Hot keys match either case, and Cancel answers Esc while Ok answers 'O'. Right moves the
    // focus to Cancel, so the following Enter answers Esc, and Right then Left brings it back to
    // Ok. A key the engine has no use for, such as F5, ends the run as the answer, while an
    // unknown letter is dropped.
    const std::vector<Case> cases = {
        {{'c'}, kKeyEsc},
        {{'C'}, kKeyEsc},
        {{'o'}, 'O'},
        {{kKeyEnter}, 'O'},
        {{platform::kKeyRight, kKeyEnter}, kKeyEsc},
        {{platform::kKeyRight, platform::kKeyLeft, kKeyEnter}, 'O'},
        {{platform::kKeyF5}, platform::kKeyF5},  // keys the engine does not use go back
        {{'x', 'o'}, 'O'},                       // no such hot key: ignored
    };
    for (const Case& c : cases) {
        UiHarness h;
        const int w = open_window_centred(h.ui, "", 40, 7, kKindInfo);
        button_row(h.ui, w, {"Ok", "Cancel"}, 0);
        for (uint16_t k : c.keys) {
            h.console.key(k);
        }
        // The first key of the case goes into the failure message to tell the cases apart.
        EXPECT_EQ(run_dialog(h.ui, w), c.answer) << c.keys.front();
    }
}

TEST(Dialog, CheckBoxHotKeyAndSpaceToggle) {
    UiHarness h;
    Form f;
    const int w = build_form(h, f);
    // The dialog starts on the input field, so the first Tab puts the focus on the check box.
    h.console.key(platform::kKeyTab);  // leave the field
    h.console.key(' ');
    h.console.key(kKeyEsc);
    EXPECT_EQ(run_dialog(h.ui, w), kKeyEsc);
    EXPECT_EQ(f.check, 0);
    const Window* win = window_of(h.ui, w);
    // The box and its label take nine cells from the control's column, on row 3 of the window.
    EXPECT_EQ(h.text(win->area.top + 3, win->area.left + 2, 9), "[ ] Check");
    // Lowercase 'k' matches the check box's hot key 'K' and toggles it back to set.
    h.console.key('k');
    h.console.key(kKeyEsc);
    run_dialog(h.ui, w);
    EXPECT_EQ(f.check, 1);
    EXPECT_EQ(h.text(win->area.top + 3, win->area.left + 2, 9), "[x] Check");
    // Space on a radio button selects it and clears the others.
    h.console.key(platform::kKeyTab);
    h.console.key(platform::kKeyDown);
    h.console.key(' ');
    h.console.key(kKeyEsc);
    run_dialog(h.ui, w);
    EXPECT_EQ(f.radio, 3);
    // The third radio row now shows the selected mark and the second shows an empty pair, so only
    // one button in the group is marked.
    EXPECT_EQ(h.text(win->area.top + 7, win->area.left + 2, 3), "(\x07)");
    EXPECT_EQ(h.text(win->area.top + 6, win->area.left + 2, 3), "( )");
}

TEST(Dialog, TypingReplacesTheFieldAndEnterAnswersAfterStoring) {
    UiHarness h;
    std::string name = "old";
    const int w = open_window_centred(h.ui, "", 40, 7, kKindInfo);
    Control& t = tpl(h);
    t.type = kInputField;
    t.x = 2;
    t.width = 20;
    t.var = &name;
    t.inputlength = 11;
    add_control(h.ui, w);
    // The first key typed into a freshly focused field replaces its whole text, so "old" becomes
    // "new" instead of "oldnew".
    h.console.keys("new");
    h.console.key(kKeyEnter);
    EXPECT_EQ(run_dialog(h.ui, w), kKeyEnter);
    EXPECT_EQ(name, "new");
    // Left first, then typing inserts.
    h.console.key(platform::kKeyLeft);
    h.console.keys("X");
    h.console.key(kKeyEnter);
    EXPECT_EQ(run_dialog(h.ui, w), kKeyEnter);
    EXPECT_EQ(name, "neXw");
    // Editing keys: Home, Del, End, Backspace, Ctrl-Left, Ctrl-Backspace.
    name = "one two.three";
    // Trace: Home then Del gives "ne two.three"; End then Backspace gives "ne two.thre"; Ctrl-Left
    // goes to the start of "thre", since '.' ends a word; 'X' gives "ne two.Xthre"; End then key
    // 127, Ctrl-Backspace, deletes the word "Xthre" and leaves "ne two.".
    h.console.key(platform::kKeyHome);
    h.console.key(platform::kKeyDel);
    h.console.key(platform::kKeyEnd);
    h.console.key(platform::kKeyBackspace);
    h.console.key(platform::kKeyCtrlLeft);
    h.console.keys("X");
    h.console.key(platform::kKeyEnd);
    h.console.key(127);
    h.console.key(kKeyEnter);
    EXPECT_EQ(run_dialog(h.ui, w), kKeyEnter);
    EXPECT_EQ(name, "ne two.");
    // At most inputlength - 1 characters.
    h.console.keys("abcdefghijklmno");
    h.console.key(kKeyEnter);
    run_dialog(h.ui, w);
    EXPECT_EQ(name, "abcdefghij");
}

TEST(Dialog, LongFieldScrollsInStepsOfFiveSixths) {
    UiHarness h;
    std::string text;
    const int w = open_window_centred(h.ui, "", 40, 7, kKindInfo);
    Control& t = tpl(h);
    t.type = kInputField;
    t.x = 0;
    t.width = 12;
    t.var = &text;
    t.inputlength = 60;
    add_control(h.ui, w);
    // Sixteen characters do not fit in 12 columns, so the view must scroll while typing.
    h.console.keys("abcdefghijklmnop");  // 16 characters in a 12-column field
    int scroll = -1;
    h.console.on_wait = [&](FakeConsole& c) {
        // When only Enter is left in the queue, all sixteen characters have been typed but the
        // field is not yet stored, so this reads the scroll at that moment.
        if (c.queue.size() == 1) {
            scroll = window_of(h.ui, w)->dialog.edit_scroll;
        }
    };
    h.console.key(kKeyEnter);
    run_dialog(h.ui, w);
    // The view moves in steps of width * 5 / 6 columns: 12 * 5 / 6 = 10. One step is enough to
    // show the cursor after 16 characters.
    EXPECT_EQ(scroll, 10);  // one step of 12 * 5 / 6
    EXPECT_EQ(text, "abcdefghijklmnop");
}

TEST(Dialog, DecimalOutsideItsLimitsShowsTheRangeMessageAndKeepsTheField) {
    UiHarness h;
    uint16_t value = 10;
    const int w = open_window_centred(h.ui, "", 40, 7, kKindInfo);
    Control& t = tpl(h);
    t.type = kInputField;
    t.inputtype = kInputDecimal;
    t.x = 2;
    t.width = 8;
    t.var = &value;
    t.lowlimit = 0;
    t.hilimit = 255;
    t.inputlength = 6;
    add_control(h.ui, w);
    // A decimal field shows its value left-aligned and padded with spaces to the field width of 8.
    EXPECT_EQ(h.text(window_of(h.ui, w)->area.top, window_of(h.ui, w)->area.left + 2, 8),
              "10      ");
    // Trace: "300" replaces "10"; Enter finds 300 above hilimit 255 and opens the range box; the
    // next Enter closes that box and keeps the field; three Backspaces clear "300"; "200" is
    // typed; Enter accepts it.
    h.console.keys("300");
    h.console.key(kKeyEnter);
    h.console.key(kKeyEnter);  // Ok in the range box
    for (int i = 0; i < 3; ++i) {
        h.console.key(platform::kKeyBackspace);
    }
    h.console.keys("200");
    h.console.key(kKeyEnter);
    std::vector<std::string> box;
    uint16_t value_during_box = 0;
    h.console.on_wait = [&](FakeConsole&) {
        // The dialog is one window, so a count of two means the range box is open. box.empty()
        // makes only its first wait capture the box rows, which are trimmed at both ends.
        if (box.empty() && open_window_count(h.ui) == 2) {
            const Window* b = window_of(h.ui, window_stack(h.ui).back());
            for (int r = b->area.top; r <= b->area.bottom; ++r) {
                std::string s = h.text(r, b->area.left, b->area.width());
                s.erase(s.find_last_not_of(' ') + 1);
                s.erase(0, s.find_first_not_of(' '));
                box.push_back(s);
            }
            value_during_box = value;
        }
    };
    EXPECT_EQ(run_dialog(h.ui, w), kKeyEnter);
    ASSERT_GE(box.size(), 3u);
    EXPECT_EQ(box[1], "The allowed range for this number");
    EXPECT_EQ(box[2], "is 0 to 255. Please re-enter it.");
    // While the box is shown the variable still holds the old value, so an out-of-range number is
    // never stored.
    EXPECT_EQ(value_during_box, 10);
    EXPECT_EQ(value, 200);
    // Only digits, '+' and '-' are taken.
    h.console.on_wait = nullptr;
    const int beeps = h.console.beeps;
    // 'a' is refused with one beep and the digits on each side of it join, giving 42.
    h.console.keys("4a2");
    h.console.key(kKeyEnter);
    run_dialog(h.ui, w);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(h.console.beeps, beeps + 1);
}

TEST(Dialog, HexFields) {
    UiHarness h;
    uint8_t byte = 0xAB;
    uint16_t word = 0x1A;
    const int w = open_window_centred(h.ui, "", 40, 7, kKindInfo);
    Control& t = tpl(h);
    t.type = kInputField;
    t.inputtype = kInputHex;
    t.x = 0;
    t.width = 6;
    t.var = &byte;
    // An inputlength of 3 lets this byte field take two hex digits, and 5 lets the word field take
    // four.
    t.inputlength = 3;
    add_control(h.ui, w);
    Control& u = tpl(h);
    u.type = kInputField;
    u.inputtype = kInputHex;
    u.x = 10;
    u.width = 6;
    u.var = &word;
    u.inputlength = 5;
    add_control(h.ui, w);
    const Window* win = window_of(h.ui, w);
    EXPECT_EQ(h.text(win->area.top, win->area.left, 6), "AB    ");
    // A word is drawn with leading zeros to four digits, and a byte with two.
    EXPECT_EQ(h.text(win->area.top, win->area.left + 10, 6), "001A  ");
    // A third digit and a non-hex letter are refused with a beep.
    h.console.keys("1fG3");
    h.console.key(platform::kKeyTab);
    // A space is taken in the word field without a beep and skipped when the text is read, as
    // parse_hex("12 3f") below shows, so "b 0c" gives 0xB0C.
    h.console.keys("b 0c");
    h.console.key(kKeyEnter);
    EXPECT_EQ(run_dialog(h.ui, w), kKeyEnter);
    EXPECT_EQ(byte, 0x1F);
    EXPECT_EQ(word, 0xB0C);
    EXPECT_EQ(h.console.beeps, 2);
    EXPECT_EQ(parse_hex("12 3f"), 0x123F);
}

TEST(Dialog, DependentControlDimsAndTabSkipsIt) {
    UiHarness h;
    uint8_t enabled = 1;
    std::string path = "x";
    const int w = open_window_centred(h.ui, "", 40, 8, kKindInfo);
    Control& c = tpl(h);
    c.type = kCheckBox;
    c.x = 2;
    c.name = "Use path";
    c.var = &enabled;
    add_control(h.ui, w);
    Control& f = tpl(h);
    f.type = kInputField;
    f.x = 2;
    f.y = 2;
    f.width = 10;
    f.var = &path;
    // With linked set, the field follows the check box at linkindex 0: it is enabled only while
    // that box is set.
    f.linked = 1;
    f.linkindex = 0;
    add_control(h.ui, w);
    button_row(h.ui, w, {"Ok", "Cancel"}, 0);
    const Window* win = window_of(h.ui, w);
    const int field_col = win->area.left + 2;
    const int field_row = win->area.top + 2;
    // While the box is set, the field is drawn in the window's alternate colour.
    EXPECT_EQ(h.cell(field_col, field_row).attr, win->colours.alternate);
    h.console.key(' ');
    h.console.key(platform::kKeyTab);
    h.console.key(kKeyEsc);
    // Space clears the box and disables the field, so Tab goes from control 0 straight to Ok (2).
    EXPECT_EQ(follow_focus(h, w), (std::vector<int>{0, 2}));
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(win->dialog.controls[1].disabled, 1);
    // The disabled field is redrawn in control colour 2.
    EXPECT_EQ(h.cell(field_col, field_row).attr, win->colours.control[2]);
    // Checked again: the field is back in the tab order.
    h.console.key(platform::kKeyShiftTab);  // to the check box
    h.console.key(' ');
    h.console.key(platform::kKeyTab);
    h.console.key(kKeyEsc);
    // The focus stays on Ok from the last run: Shift-Tab goes back to 0, space sets the box again,
    // and Tab now stops at the field (1).
    EXPECT_EQ(follow_focus(h, w), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(h.cell(field_col, field_row).attr, win->colours.alternate);
}

TEST(Dialog, MouseClicksPressOutsideAndReleaseElsewhere) {
    using platform::MouseAction;
    constexpr uint8_t L = platform::kButtonLeftDown;
    UiHarness h;
    Form f;
    const int w = build_form(h, f);
    const Window* win = window_of(h.ui, w);
    const Control& cancel = win->dialog.controls[6];
    // One column inside the Cancel button's left edge, on its row, so presses land on Cancel.
    const int cx = win->area.left + cancel.x + 1;
    const int cy = win->area.top + cancel.y;
    // A click on the check box toggles it; a press on Cancel released elsewhere does nothing.
    h.console.mouse(MouseAction::Press, L, win->area.left + 3, win->area.top + 3);
    h.console.mouse(MouseAction::Release, 0, win->area.left + 3, win->area.top + 3, 20);
    // The press puts the focus on Cancel, but the release at 0,0 is not on Cancel, so nothing is
    // answered. The 500 ms delays keep these clicks from being taken as double clicks of earlier
    // ones.
    h.console.mouse(MouseAction::Press, L, cx, cy, 500);
    h.console.mouse(MouseAction::Release, 0, 0, 0, 20);
    h.console.key('o');
    EXPECT_EQ(run_dialog(h.ui, w), 'O');
    EXPECT_EQ(win->dialog.focus, 5);  // the press had focused Cancel, the hot key Ok
    EXPECT_EQ(f.check, 0);
    // Click on Cancel.
    h.console.mouse(MouseAction::Press, L, cx, cy, 500);
    // cx + 2 is still on Cancel, so this counts as a click and answers Esc, like the Cancel hot
    // key.
    h.console.mouse(MouseAction::Release, 0, cx + 2, cy, 20);
    EXPECT_EQ(run_dialog(h.ui, w), kKeyEsc);
    // A press outside the window.
    h.console.mouse(MouseAction::Press, L, 0, 0, 500);
    EXPECT_EQ(run_dialog(h.ui, w), kKeyEsc);
}

TEST(Dialog, SelectionItemsFollowTheFocusAndActOnDoubleClick) {
    using platform::MouseAction;
    constexpr uint8_t L = platform::kButtonLeftDown;
    UiHarness h;
    uint8_t choice = 1;
    const int w = open_window_centred(h.ui, "", 40, 8, kKindInfo);
    const int gid = new_group_number(h.ui);
    for (int i = 0; i < 3; ++i) {
        Control& t = tpl(h);
        // Marked items with a shared group number act like radio buttons over one variable, and
        // each has its own index as its value.
        t.type = kMarkedItem;
        t.x = 10;
        t.y = static_cast<uint8_t>(i);
        t.width = 10;
        t.name = "Item " + std::to_string(i);
        t.var = &choice;
        t.lowlimit = static_cast<uint16_t>(i);
        t.hilimit = static_cast<uint16_t>(i);
        t.gid = static_cast<uint8_t>(gid);
        add_control(h.ui, w);
    }
    const Window* win = window_of(h.ui, w);
    // Seven columns into the window is three cells before the items' column 10, where the
    // selection marks start.
    const int left = win->area.left + 7;
    // The item matching choice = 1 gets the initial focus.
    EXPECT_EQ(win->dialog.focus, 1);  // the selected one of the group
    // The focused item carries three marker cells on each side of its 10-column text; the
    // unfocused row 0 has blanks there.
    EXPECT_EQ(h.text(win->area.top + 1, left, 16), "\x10\x10\x10Item 1    \x11\x11\x11");
    EXPECT_EQ(h.text(win->area.top + 0, left, 3), "   ");
    h.console.key(platform::kKeyDown);
    h.console.key(kKeyEsc);
    EXPECT_EQ(run_dialog(h.ui, w), kKeyEsc);
    // Moving the focus with Down also writes the new item's value to the variable, and the markers
    // move with it.
    EXPECT_EQ(choice, 2);
    EXPECT_EQ(h.text(win->area.top + 2, left, 3), "\x10\x10\x10");
    EXPECT_EQ(h.text(win->area.top + 1, left, 3), "   ");
    // One click selects; a double click acts as Enter.
    const int col = win->area.left + 12;
    h.console.mouse(MouseAction::Press, L, col, win->area.top);
    h.console.mouse(MouseAction::Release, 0, col, win->area.top, 20);
    h.console.mouse(MouseAction::Press, L, col, win->area.top, 20);
    h.console.mouse(MouseAction::Release, 0, col, win->area.top, 20);
    // The first click selects item 0, setting choice to 0. The second click on the same cell
    // within 20 ms counts as a double click and answers Enter.
    EXPECT_EQ(run_dialog(h.ui, w), kKeyEnter);
    EXPECT_EQ(choice, 0);
}

TEST(Controls, ButtonRowSpacingAndHotLetters) {
    struct Case {
        std::vector<std::string_view> labels;
        std::string row;
    };
    // The gap between buttons shrinks as their number grows: four spaces for two, three for three,
    // two for four, one for six. A caret marks the hot letter and is not drawn; a label already in
    // brackets is drawn as it stands.
    const std::vector<Case> cases = {
        {{"Ok"}, "[ Ok ]"},
        {{"^Next", "E^xit"}, "[ Next ]    [ Exit ]"},
        {{"Yes", "No", "Cancel"}, "[ Yes ]   [ No ]   [ Cancel ]"},
        {{"A", "B", "C", "D"}, "[ A ]  [ B ]  [ C ]  [ D ]"},
        {{"A", "B", "C", "D", "E", "F"}, "[ A ] [ B ] [ C ] [ D ] [ E ] [ F ]"},
        {{"[Raw]"}, "[Raw]"},
    };
    for (const Case& c : cases) {
        UiHarness h;
        const int w = open_window_centred(h.ui, "", 60, 6, kKindInfo);
        const Window* win = window_of(h.ui, w);
        switch (c.labels.size()) {
            case 1:
                button_row(h.ui, w, {c.labels[0]}, 0);
                break;
            case 2:
                button_row(h.ui, w, {c.labels[0], c.labels[1]}, 0);
                break;
            case 3:
                button_row(h.ui, w, {c.labels[0], c.labels[1], c.labels[2]}, 0);
                break;
            case 4:
                button_row(h.ui, w, {c.labels[0], c.labels[1], c.labels[2], c.labels[3]}, 0);
                break;
            default:
                button_row(
                    h.ui, w,
                    {c.labels[0], c.labels[1], c.labels[2], c.labels[3], c.labels[4], c.labels[5]},
                    0);
                break;
        }
        const int width = win->area.width();
        // The row is centred on the window's bottom line: x is half of what remains of the width.
        const int x = (width - static_cast<int>(c.row.size())) / 2;
        EXPECT_EQ(h.text(win->area.bottom, win->area.left + x, static_cast<int>(c.row.size())),
                  c.row);
    }
    UiHarness h;
    const int w = open_window_centred(h.ui, "", 60, 6, kKindInfo);
    // Default index 1 makes Exit the default button and the one the focus starts on.
    button_row(h.ui, w, {"^Next", "E^xit"}, 1);
    const auto& controls = window_of(h.ui, w)->dialog.controls;
    // Each hot key is the letter after the caret, in upper case.
    EXPECT_EQ(controls[0].hotkey, 'N');
    EXPECT_EQ(controls[1].hotkey, 'X');
    EXPECT_EQ(controls[0].gid, controls[1].gid);
    EXPECT_NE(controls[0].gid, 0);
    EXPECT_EQ(controls[1].selectdef, 1);
    EXPECT_EQ(controls[1].start, 1);
    // Lowercase 'x' matches hot key 'X', and the answer is the hot key.
    h.console.key('x');
    EXPECT_EQ(run_dialog(h.ui, w), 'X');
}

TEST(Controls, AddControlComputesWhatWasLeftAtZero) {
    UiHarness h;
    // Here the fields are left at zero so add_control fills them.
    const int w = open_window_centred(h.ui, "", 40, 10, kKindInfo);  // text area 36 wide
    uint8_t radio = 5;
    Control& c = tpl(h);
    c.type = kCheckBox;
    c.x = 3;
    c.y = 1;
    c.height = 3;
    c.name = "Label";
    add_control(h.ui, w);
    Control& f = tpl(h);
    f.type = kInputField;
    f.x = 6;
    add_control(h.ui, w);
    Control& b = tpl(h);
    b.x = 1;
    add_control(h.ui, w);
    Control& r = tpl(h);
    r.type = kRadioButton;
    r.var = &radio;
    r.lowlimit = 4;
    r.hilimit = 6;
    r.name = "Range";
    r.alignment = kAlignRight;
    r.width = 20;
    add_control(h.ui, w);
    Control& l = tpl(h);
    l.name = std::string(90, 'L');
    add_control(h.ui, w);
    const auto& cs = window_of(h.ui, w)->dialog.controls;
    // A check box with no width gets 9 columns: 4 for the box and 5 for the five-letter label,
    // which starts at 3 + 4 = 7. With a height of 3 on rows 1 to 3, the label goes to the middle
    // row, 2.
    EXPECT_EQ(cs[0].width, 9);
    EXPECT_EQ(cs[0].namex, 7);
    EXPECT_EQ(cs[0].namey, 2);
    // An input field with no width runs from x 6 to the right edge of the 36-column text area: 36
    // - 6 = 30.
    EXPECT_EQ(cs[1].width, 30);
    EXPECT_EQ(cs[2].width, 3);
    // The radio's value 5 lies within lowlimit 4 and hilimit 6, so it starts selected.
    EXPECT_EQ(cs[3].selectdef, 1);
    // Right alignment puts the five-letter label at the right end of the 20-column width, after
    // the 4-column mark: 0 + 4 + 16 - 5 = 15.
    EXPECT_EQ(cs[3].namex, 0 + 4 + 16 - 5);
    // The 90-character label is cut to 76 characters, the last three being dots.
    EXPECT_EQ(cs[4].name.size(), 76u);
    EXPECT_EQ(cs[4].name.substr(73), "...");
    EXPECT_EQ(window_of(h.ui, w)->dialog.focus, 0);  // the first check box
    // set_label cuts to the width.
    set_label(h.ui, w, 2, "Longer");
    // Control 2 is three columns wide, so "Longer" becomes "Lon".
    EXPECT_EQ(cs[2].name, "Lon");
}

TEST(Controls, TooManyControlsAndGroupNumbersRunOut) {
    UiHarness h;
    const int w = open_window_centred(h.ui, "", 40, 10, kKindInfo);
    for (int i = 0; i < kMaxControls; ++i) {
        ASSERT_EQ(add_control(h.ui, w), i);
    }
    // When the window is full, add_control answers -1 and adds nothing.
    EXPECT_EQ(add_control(h.ui, w), -1);
    // Numbers are handed out from 1 to 255. 0 means none is left, and the exit hook gets
    // kExitNoGroup only when that happens.
    for (int i = 1; i <= 255; ++i) {
        ASSERT_EQ(new_group_number(h.ui), i);
    }
    EXPECT_TRUE(h.exits.empty());
    EXPECT_EQ(new_group_number(h.ui), 0);
    EXPECT_EQ(h.exits, std::vector<int>{kExitNoGroup});
    // Controls go with their window.
    close_window(h.ui, w);
    const int again = open_window_centred(h.ui, "", 40, 10, kKindInfo);
    EXPECT_TRUE(window_of(h.ui, again)->dialog.controls.empty());
}

TEST(Controls, GroupNumbersComeBackWhenTheirWindowCloses) {
    UiHarness h;
    // Far more button rows than there are numbers, one box after the other.
    for (int i = 0; i < 600; ++i) {
        const int w = open_window_centred(h.ui, "", 40, 10, kKindInfo);
        const int first = button_row(h.ui, w, {"Yes", "No"}, 0);
        ASSERT_GE(first, 0);
        ASSERT_NE(window_of(h.ui, w)->dialog.controls[static_cast<size_t>(first)].gid, 0);
        close_window(h.ui, w);
    }
    EXPECT_TRUE(h.exits.empty());
    // While a window is open its numbers are not handed out again, also to a
    // box opened over it; a number taken before its box opened goes with it.
    const int outer = open_window_centred(h.ui, "", 40, 10, kKindInfo);
    const int outer_gid = new_group_number(h.ui);
    tpl(h).gid = static_cast<uint8_t>(outer_gid);
    add_control(h.ui, outer);
    // early is taken while outer is on top, but it is used in the inner window below, which then
    // owns it.
    const int early = new_group_number(h.ui);
    const int inner = open_window_centred(h.ui, "", 30, 8, kKindInfo);
    tpl(h).gid = static_cast<uint8_t>(early);
    add_control(h.ui, inner);
    const int inner_gid = new_group_number(h.ui);
    EXPECT_NE(inner_gid, outer_gid);
    EXPECT_NE(inner_gid, early);
    EXPECT_NE(early, outer_gid);
    close_window(h.ui, inner);
    // Closing inner frees both early and inner_gid, and the lowest free number is handed out next.
    EXPECT_EQ(new_group_number(h.ui), std::min(early, inner_gid));
    close_window(h.ui, outer);
    EXPECT_TRUE(h.exits.empty());
}

TEST(Controls, ParseDecimal) {
    uint32_t v = 0;
    EXPECT_TRUE(parse_decimal("300", v));
    EXPECT_EQ(v, 300u);
    // A leading '+' is taken and ignored.
    EXPECT_TRUE(parse_decimal("+7", v));
    EXPECT_EQ(v, 7u);
    // A '-' is refused, whether leading or inside the digits.
    EXPECT_FALSE(parse_decimal("-7", v));
    EXPECT_FALSE(parse_decimal("1-2", v));
    // 70000 is refused even though it fits in the uint32_t result.
    EXPECT_FALSE(parse_decimal("70000", v));
    // Empty text is taken and gives 0.
    EXPECT_TRUE(parse_decimal("", v));
    EXPECT_EQ(v, 0u);
}

}  // namespace
}  // namespace vellum::ui::test
