/*
 * Checks DialogBuilder through a scripted console. Each test opens a centred window, binds
 * controls to local variables, queues keys and runs the dialog. Bound values normally reach their
 * variables only on Ok or commit(), while byte radio runs edit theirs in place. Further tests
 * cover linked controls, UTF-8 fields that store and place the cursor by character, and which
 * answers end a run.
 */
#include "ui/dialog_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/window.h"

namespace vellum::ui::test {
namespace {

using platform::kKeyEnter;
using platform::kKeyEsc;
using platform::kKeyTab;

// A default Values is the "before" that a refused dialog must leave, so count 7 and speed 1 are
// checked against it.
struct Values {
    int count = 7;
    bool flag = false;
    int speed = 1;
    uint8_t level = 0;
};

// A number field, a check box, a radio run of three on an int and one on a byte.
void build(DialogBuilder& b, Values& v) {
    b.number(1, 0, v.count, 0, 99, 3);
    b.check(1, 1, "Flag", v.flag, {.hotkey = 'K'});
    // The three radios share one group and give speed 0, 1 or 2 through hotkeys '1' to '3'. The
    // byte run has the values 0 and 1.
    const int group = b.group();
    for (int i = 0; i < 3; ++i) {
        b.radio(1, 2 + i, group, i, "Speed", v.speed, {.hotkey = static_cast<uint16_t>('1' + i)});
    }
    b.radios(20, 2, {{"Low", 0}, {"High", 1}}, v.level);
    b.buttons(ButtonSet::OkCancel, 0);
}

TEST(DialogBuilder, TypedBindingsAreWrittenBackOnOkOnly) {
    struct Case {
        uint16_t last_key;
        bool accepted;
    };
    // Before the last key, "42" goes into the number field, Tab reaches the box, 'k' ticks it and
    // '3' picks speed 2. Then 'o' or Enter accepts, and Esc refuses.
    for (const Case c : {Case{'o', true}, Case{kKeyEnter, true}, Case{kKeyEsc, false}}) {
        UiHarness h;
        Values v;
        const int w = open_window_centred(h.ui, " Form ", 40, 10, kKindInfo);
        DialogBuilder b(h.ui, w);
        build(b, v);
        h.console.keys("42");
        h.console.key(kKeyTab);
        h.console.key('k');
        h.console.key('3');
        h.console.key(c.last_key);
        EXPECT_EQ(b.run_ok_cancel(), c.accepted) << c.last_key;
        const Values before;
        EXPECT_EQ(v.count, c.accepted ? 42 : before.count) << c.last_key;
        EXPECT_EQ(v.flag, c.accepted) << c.last_key;
        EXPECT_EQ(v.speed, c.accepted ? 2 : before.speed) << c.last_key;
        // The shadows showed the edits while the dialog ran.
        const Window* win = window_of(h.ui, w);
        // Rows are area.top plus the control's y. The box at y 1 and the third radio at y 4 show
        // the edits even after Esc.
        EXPECT_EQ(h.text(win->area.top + 1, win->area.left + 1, 3), "[x]");
        EXPECT_EQ(h.text(win->area.top + 4, win->area.left + 1, 3), "(\x07)");
        EXPECT_EQ(h.text(win->area.top + 3, win->area.left + 1, 3), "( )");
    }
}

TEST(DialogBuilder, RadioRunsStandForRangesAndBytesAreEditedInPlace) {
    UiHarness h;
    Values v;
    v.level = 9;  // above the last button's own value: that button stands for it
    const int w = open_window_centred(h.ui, " Form ", 40, 10, kKindInfo);
    DialogBuilder b(h.ui, w);
    build(b, v);
    const Window* win = window_of(h.ui, w);
    EXPECT_EQ(h.text(win->area.top + 3, win->area.left + 20, 3), "(\x07)");
    EXPECT_EQ(h.text(win->area.top + 2, win->area.left + 20, 3), "( )");
    h.console.key(kKeyTab);  // to the check box
    h.console.key(kKeyTab);  // to the int radios
    h.console.key(kKeyTab);  // to the byte radios
    h.console.key(platform::kKeyUp);
    h.console.key(' ');
    h.console.key(kKeyEsc);
    EXPECT_FALSE(b.run_ok_cancel());
    EXPECT_EQ(v.level, 0);  // no shadow: Esc keeps what was chosen
}

TEST(DialogBuilder, LinkedControlsFollowTheirCheckBox) {
    UiHarness h;
    bool on = false;
    std::string path = "log";
    const int w = open_window_centred(h.ui, " Form ", 40, 8, kKindInfo);
    DialogBuilder b(h.ui, w);
    const int box = b.check(1, 0, "Log", on, {.hotkey = 'L'});
    const int field = b.field(1, 1, 10, path, 20, {.link = box});
    EXPECT_TRUE(window_of(h.ui, w)->dialog.controls[static_cast<size_t>(field)].disabled);
    // 'l' ticks the box by its hotkey, which enables the field during the run. on stays false
    // until commit() writes it.
    h.console.key('l');
    h.console.key(kKeyEsc);
    run_until(h.ui, w, {kKeyEsc});
    EXPECT_FALSE(window_of(h.ui, w)->dialog.controls[static_cast<size_t>(field)].disabled);
    EXPECT_FALSE(on);  // not committed
    b.commit();
    EXPECT_TRUE(on);
}

// A host name field keeps every typed character as UTF-8, one cell each; a
// plain field keeps CP437 bytes.
TEST(DialogBuilder, Utf8FieldKeepsTypedCharactersOneCellEach) {
    struct Case {
        bool utf8;
        std::string start;
        std::function<void(FakeConsole&)> keys;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {true, "old", [](FakeConsole& c) { c.typed("z\u00e9ro \u263a \u20ac.p00"); },
         "z\u00e9ro \u263a \u20ac.p00"},
        {true, "\u65e5\u672c.txt",
         [](FakeConsole& c) {
             // Home and Right pass 日, and Del drops 本. Typing then gives 日ł€.txt, End and
             // Backspace drop the last t, and three Lefts leave the cursor after €. Backspace
             // removes €, giving 日ł.tx.
             c.key(platform::kKeyHome);
             c.key(platform::kKeyRight);  // past one character of three bytes
             c.key(platform::kKeyDel);
             c.typed("\u0142\u20ac");
             c.key(platform::kKeyEnd);
             c.key(platform::kKeyBackspace);
             for (int i = 0; i < 3; ++i) {
                 c.key(platform::kKeyLeft);
             }
             c.key(platform::kKeyBackspace);  // the euro sign before the dot
         },
         "\u65e5\u0142.tx"},
        // Twelve characters at the most, however many bytes they take.
        {true, "",
         [](FakeConsole& c) {
             // Fourteen é are typed, and only twelve are kept.
             c.typed(
                 "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
                 "\u00e9");
         },
         "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
        // A key without its character (a macro) counts as its CP437 one.
        {true, "", [](FakeConsole& c) { c.key(0x82); }, "\u00e9"},
        {false, "", [](FakeConsole& c) { c.typed("\u00e9\u20ac"); }, "\x82?"},
    };
    for (const Case& c : cases) {
        UiHarness h;
        std::string name = c.start;
        const int w = open_window_centred(h.ui, "", 40, 7, kKindInfo);
        DialogBuilder b(h.ui, w);
        // Without utf8 the field keeps CP437 bytes: é becomes 0x82, and €, which CP437 lacks,
        // becomes '?'.
        b.field(1, 1, 12, name, 13, {.utf8 = c.utf8});
        c.keys(h.console);
        h.console.key(kKeyEnter);
        EXPECT_EQ(b.run_until({kKeyEnter}), kKeyEnter);
        EXPECT_EQ(name, c.stored) << c.stored;
    }
}

TEST(DialogBuilder, Utf8FieldShowsCp437GlyphsAndPlacesTheCursorByCharacter) {
    UiHarness h;
    std::string name = "\u65e5\u00e9\u0142x";
    const int w = open_window_centred(h.ui, "", 40, 7, kKindInfo);
    const Window& win = *window_of(h.ui, w);
    DialogBuilder b(h.ui, w);
    b.field(1, 1, 12, name, 40, {.utf8 = true});
    // Each character takes one cell: 日 and ł show 0xFE, é shows 0x82, then come x and a blank.
    EXPECT_EQ(h.text(win.area.top + 1, win.area.left + 1, 5),
              "\xFE\x82\xFE"
              "x ");
    // The cursor's column in the field by the keys still waiting.
    int after_end = -1;
    int after_left = -1;
    // The hook samples the cursor while keys wait. Two keys still queued means End was handled,
    // and one means Left was.
    h.console.on_wait = [&](FakeConsole& c) {
        const int col = c.screen().cursor_col() - win.area.left - 1;
        if (c.queue.size() == 2) {
            after_end = col;
        } else if (c.queue.size() == 1) {
            after_left = col;
        }
    };
    h.console.key(platform::kKeyEnd);
    h.console.key(platform::kKeyLeft);
    h.console.key(kKeyEnter);
    b.run_until({kKeyEnter});
    EXPECT_EQ(after_end, 4);  // after four characters, eight bytes
    EXPECT_EQ(after_left, 3);
    EXPECT_EQ(name, "\u65e5\u00e9\u0142x");
}

TEST(DialogBuilder, RunUntilPassesOverOtherAnswers) {
    struct Case {
        std::vector<uint16_t> ends;
        uint16_t answer;
    };
    // The queue holds F5, 'o' and 'c'. A run ends on the first key whose answer is in the list and
    // passes over the rest, so {'O'} skips F5 and ends on Ok, while a list holding F5 ends at
    // once.
    const std::vector<Case> cases = {
        {{'O'}, 'O'},
        {{platform::kKeyF5, 'O'}, platform::kKeyF5},
        {{kKeyEsc}, kKeyEsc},
    };
    for (const Case& c : cases) {
        UiHarness h;
        const int w = open_window_centred(h.ui, "", 40, 7, kKindInfo);
        DialogBuilder b(h.ui, w);
        b.buttons({"Ok", "Cancel"}, 0);
        for (uint16_t k : {platform::kKeyF5, uint16_t{'o'}, uint16_t{'c'}}) {
            h.console.key(k);
        }
        EXPECT_EQ(run_until(h.ui, w, std::span<const uint16_t>(c.ends)), c.answer);
    }
}

}  // namespace
}  // namespace vellum::ui::test
