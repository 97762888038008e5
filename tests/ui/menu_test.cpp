/*
 * Exercises the menu table builder, the menu bar loop and the standard function-key table against
 * a fake console. Table tests call add_menu, add_item and add_separator directly and check the
 * layout values they derive: title columns, truncation, limits, widths, the shortcut column, the
 * box and the title spans. Run tests queue keys or mouse events on a fresh UiHarness, then call
 * run_menu_bar or run_main_menu_bar, which read that queue and answer the chosen item's code, or 0
 * when nothing is chosen. on_wait callbacks inspect the screen while the loop waits for input, so
 * they see the drawn menu before it is removed.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "main/main_menus.h"
#include "tests/ui/ui_fixture.h"
#include "ui/fkey_bar.h"
#include "ui/menu.h"
#include "ui/standard_fkeys.h"

namespace vellum::ui::test {
namespace {

using loader::Option;
using platform::MouseAction;
namespace pk = platform;
using main::build_main_menus;
using main::run_main_menu_bar;
// Left-button-down mask for mouse steps; release steps pass 0, and a move passes this mask to show
// a drag or 0 for a plain move.
constexpr uint8_t L = pk::kButtonLeftDown;

// A small menu: a checked item with a label, a separator, an unchecked item
// without a label, and a second labelled item.
void small_menu(MenuTable& t) {
    // No column is given, so "Test" lands on column 4, the first title column, and its box starts
    // two columns left of that.
    add_menu(t, "Test", 5, 1);
    // According to the test below, the flag turns a check rule on and the mark shows because the
    // value 1 lies in 1..1; the caret makes A the hot letter.
    add_item(t, "^Alpha", 1, "Ctrl-A", true, 1, 1, 1, 7, 0);
    add_separator(t);
    // The caret still makes T the hot letter, and the empty label keeps this item out of the
    // labelled-width rule.
    add_item(t, "be^Ta", 2, "", true, 0, 1, 1, 8, 0);
    // With the flag false there is no check rule, so the numbers after it do not affect the mark.
    add_item(t, "^Gamma", 3, "F3", false, 0, 0, 0, 9, 0);
}

// Each unplaced title starts three columns after the end of the one before: "One" at 4 is three
// long, so "Three" starts at 4 + 3 + 3 = 10.
TEST(MenuTable, TitlesFollowEachOtherAndLimitsHold) {
    MenuTable t;
    EXPECT_EQ(add_menu(t, "One", 1, 0), 1);
    EXPECT_EQ(add_menu(t, "Three", 1, 0), 2);
    // An explicit column and row place this title; the call still answers the next menu number.
    EXPECT_EQ(add_menu(t, "Placed", 1, 0, 40, 3), 3);
    EXPECT_EQ(add_menu(t, "After", 1, 0), 4);
    EXPECT_EQ(t.menus[0].title_col, 4);
    EXPECT_EQ(t.menus[1].title_col, 4 + 3 + 3);
    EXPECT_EQ(t.menus[2].title_col, 40);
    EXPECT_EQ(t.menus[2].title_row, 3);
    // After a placed title only the column chains (40 + 6 + 3 = 49); the row goes back to 0.
    EXPECT_EQ(t.menus[3].title_col, 40 + 6 + 3);
    EXPECT_EQ(t.menus[3].title_row, 0);
    for (int i = 5; i <= 10; ++i) {
        EXPECT_EQ(add_menu(t, "M", 1, 0), i);
    }
    // The table holds ten menus; the eleventh call answers 0 and adds nothing.
    EXPECT_EQ(add_menu(t, "Eleventh", 1, 0), 0);
    EXPECT_EQ(t.menus.size(), 10U);

    MenuTable u;
    // An item needs a menu to go into, so on an empty table add_item answers 0.
    EXPECT_EQ(add_item(u, "^No menu", 1), 0);
    add_menu(u, "A title longer than eighteen", 1, 0);
    EXPECT_EQ(u.menus[0].title, "A title longer tha");
    for (int i = 1; i <= 20; ++i) {
        // Item numbers count from 1 within the menu, and twenty items fit.
        EXPECT_EQ(add_item(u, "^Item text longer than twenty", static_cast<uint16_t>(i),
                           "Label is too long"),
                  i);
    }
    // A separator past the twentieth item is refused like any other item.
    EXPECT_EQ(add_separator(u), 0);
    EXPECT_EQ(u.menus[0].items.size(), 20U);
    // Item text is cut to 20 characters, with the caret counted, and labels are cut to 10.
    EXPECT_EQ(u.menus[0].items[0].text, "^Item text longer th");
    EXPECT_EQ(u.menus[0].items[0].label, "Label is t");
    free_menus(u);
    EXPECT_TRUE(u.menus.empty());
}

TEST(MenuTable, ItemsKeepHotLetterSeparatorAndCheckRule) {
    MenuTable t;
    small_menu(t);
    const Menu& m = t.menus[0];
    ASSERT_EQ(m.items.size(), 4U);
    EXPECT_EQ(m.items[0].hot_letter, 'A');
    EXPECT_TRUE(m.items[0].checked());
    EXPECT_TRUE(m.items[1].separator);
    // A separator stores kSeparatorCode as its code and has no hot letter.
    EXPECT_EQ(m.items[1].code, kSeparatorCode);
    EXPECT_EQ(m.items[1].hot_letter, 0);
    EXPECT_EQ(m.items[2].hot_letter, 'T');
    EXPECT_FALSE(m.items[2].checked());  // 0 outside 1..1
    EXPECT_FALSE(m.items[3].checked());  // no check rule
    // Set here because items of this menu carry a check rule.
    EXPECT_TRUE(m.check_column);
    // Labels: o = 6; longest labelled text e = 6 (carets count): 6 + 6 + 5.
    EXPECT_EQ(m.width, 17);
    // Width minus the longest label minus one: 17 - 6 - 1 = 10; with no labels the next test gives
    // 19 - 0 - 1 = 18.
    EXPECT_EQ(m.shortcut_col, 10);
    // The caret is dropped from the text that is drawn.
    EXPECT_EQ(visible_item_text("be^Ta"), "beTa");
}

TEST(MenuTable, WidthWithoutLabelsIsTheLongestTextPlusOne) {
    MenuTable t;
    add_menu(t, "X", 1, 0);
    add_item(t, "^Short", 1);
    add_item(t, "a much ^Longer one", 2);
    // "a much ^Longer one" is 18 characters with the caret counted, plus one gives 19.
    EXPECT_EQ(t.menus[0].width, 19);
    EXPECT_EQ(t.menus[0].shortcut_col, 18);
    // A long unlabelled text wins over a labelled one.
    add_item(t, "^Tiny", 3, "F1");
    // A labelled item needs text + label + 5, and "^Tiny" with "F1" needs only 5 + 2 + 5 = 12, so
    // the width stays 19.
    EXPECT_EQ(t.menus[0].width, 19);
    add_item(t, "^Twenty characters!", 4, "Ctrl-F12");
    // Here 19 + 8 + 5 = 32 beats 19, so the width is the larger of the two rules.
    EXPECT_EQ(t.menus[0].width, 19 + 8 + 5);
}

TEST(MenuTable, BoxAndTitleSpansAndPopupFit) {
    MenuTable t;
    small_menu(t);
    // The frame wraps the items: left is title column minus two (4 - 2), width is menu width plus
    // two (17 + 2), and height is item count plus two (4 + 2).
    const Rect box = menu_box(t.menus[0]);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.width(), 19);
    EXPECT_EQ(box.height(), 6);
    // A title's span runs from two columns before its text to one past it, so columns 2 to 8 for
    // "Test" at 4.
    EXPECT_FALSE(title_spans(t.menus[0], 1));
    EXPECT_TRUE(title_spans(t.menus[0], 2));
    EXPECT_TRUE(title_spans(t.menus[0], 8));  // one past "Test" (4..7)
    EXPECT_FALSE(title_spans(t.menus[0], 9));

    add_menu(t, "Empty", 1, 0);
    // With no items the box still reserves 20 rows, so 20 + 2.
    EXPECT_EQ(menu_box(t.menus[1]).height(), 22);  // an empty menu counts 20 rows

    Menu m = t.menus[0];
    m.title_col = 75;
    m.title_row = 20;
    // Starting near the corner, the menu is moved so that its box ends on the last column and row
    // of an 80 by 25 screen.
    fit_popup(m, 80, 25);
    EXPECT_EQ(menu_box(m).right, 79);
    EXPECT_EQ(menu_box(m).bottom, 24);
    m.title_col = 0;
    m.title_row = 0;
    fit_popup(m, 80, 25);
    // From the top-left corner the title is pushed to column 2 and row 2.
    EXPECT_EQ(m.title_col, 2);
    EXPECT_EQ(m.title_row, 2);
}

// Runs the bar over a table with queued input; answers the chosen code.
uint16_t run(UiHarness& h, MenuTable& t, int start_mode, int side, bool popup = false) {
    // popup defaults to false, so the bar is drawn and left and right switch between menus.
    return run_menu_bar(h.ui, t, start_mode, side, popup);
}

// Runs the loop over the built main menus; with kMenuStartSide, side 0 pulls down Left and side 1
// pulls down Right.
uint16_t run_main(UiHarness& h, int start_mode, int side) {
    return run_main_menu_bar(h.ui, start_mode, side);
}

TEST(MenuRun, DrawsTheBarTheBoxItemsChecksLabelsAndSeparators) {
    UiHarness h;
    MenuTable t;
    small_menu(t);
    // "Next" starts at 4 + 4 + 3 = 11, so its span is drawn from column 9.
    add_menu(t, "Next", 1, 0);
    add_item(t, "^Only", 9);
    bool seen = false;
    // Checks only the first wait, when the bar and the "Test" box have just been drawn.
    h.console.on_wait = [&](FakeConsole&) {
        if (seen) {
            return;
        }
        seen = true;
        const uint8_t bar = colour(h.ui, kMenuBarColour);
        // h.text takes row, column and length, while h.cell takes column and then row.
        EXPECT_EQ(h.text(0, 2, 8), "  Test  ");
        EXPECT_EQ(h.cell(4, 0).attr, colour(h.ui, kMenuCurrentTitleColour));
        EXPECT_EQ(h.text(0, 9, 8), "  Next  ");
        // Only the pulled-down title gets the current-title colour; "Next" and the rest of row 0
        // up to column 79 keep the bar colour.
        EXPECT_EQ(h.cell(11, 0).attr, bar);
        EXPECT_EQ(h.cell(79, 0).attr, bar);
        // Frame columns 2 and 20, rows 1 and 6; items on rows 2 to 5.
        EXPECT_EQ(h.text(2, 3, 17), "+Alpha     Ctrl-A");
        // beTa's check rule fails, so its check column stays blank.
        EXPECT_EQ(h.text(4, 3, 17), " beTa            ");
        EXPECT_EQ(h.text(5, 3, 17), " Gamma         F3");
        // A separator fills the text span with kSeparatorChar and leaves one blank on each side.
        EXPECT_EQ(h.text(3, 3, 17), " " + std::string(15, static_cast<char>(kSeparatorChar)) + " ");
        EXPECT_EQ(h.cell(5, 3).attr, colour(h.ui, kMenuSeparatorColour));
        // First item selected; hot letters in their own colour.
        EXPECT_EQ(h.cell(3, 2).attr, colour(h.ui, kMenuSelectedColour));
        EXPECT_EQ(h.cell(19, 2).attr, colour(h.ui, kMenuSelectedColour));
        EXPECT_EQ(h.cell(4, 2).attr, colour(h.ui, kMenuHotLetterColour));
        EXPECT_EQ(h.cell(4, 4).attr, colour(h.ui, kMenuTextColour));
        EXPECT_EQ(h.cell(6, 4).attr, colour(h.ui, kMenuHotLetterColour));
        // A single-line frame.
        EXPECT_EQ(h.text(1, 2, 19), "\xDA" + std::string(17, '\xC4') + "\xBF");
        EXPECT_EQ(h.cell(2, 2).ch, 0xB3);
        EXPECT_EQ(h.cell(20, 2).ch, 0xB3);
        EXPECT_EQ(h.text(6, 2, 19), "\xC0" + std::string(17, '\xC4') + "\xD9");
    };
    // Esc ends the run with nothing chosen, so the result is 0.
    h.console.key(pk::kKeyEsc);
    EXPECT_EQ(run(h, t, kMenuStartSide, 0), 0);
    EXPECT_TRUE(seen);
}

// One keyboard scenario over the main menus: a description for failure output, how the loop
// starts, which panel is active, the queued keys and the code the run must answer.
struct KeyCase {
    const char* what;
    int start_mode;
    int side;
    std::vector<uint16_t> keys;
    uint16_t expected;
};

TEST(MenuRun, KeysOverTheMainMenus) {
    // Enter alone picks the first item of the pulled-down menu; kMenuStartClosed starts with only
    // the bar.
    const std::vector<KeyCase> cases = {
        {"F9 with the right panel active", kMenuStartSide, 1, {pk::kKeyEnter}, 0x5F00},
        {"F9 with the left panel active", kMenuStartSide, 0, {pk::kKeyEnter}, 0x5E00},
        {"X in Left sorts by extension", kMenuStartSide, 0, {'x'}, 1011},
        {"upper-case hot letter", kMenuStartSide, 0, {'X'}, 1011},
        {"Esc", kMenuStartSide, 0, {pk::kKeyEsc}, 0},
        {"Esc with nothing pulled down", kMenuStartClosed, 0, {pk::kKeyEsc}, 0},
        {"F10 leaves even over Files' Quit", kMenuStartClosed, 0, {'f', pk::kKeyF10}, 0},
        {"title letter, then an item's code", kMenuStartClosed, 0, {'c', pk::kKeyCtrlU}, 0x0015},
        {"title letter, then a hot letter", kMenuStartClosed, 0, {'o', 'k'}, 0x0002},
        {"Emulator's hot letter", kMenuStartClosed, 0, {'e', 'h'}, 0x6A00},
        {"a code of another menu does nothing",
         kMenuStartSide,
         0,
         {pk::kKeyCtrlU, pk::kKeyEnter},
         0x5E00},
        {"a shortcut label is only a label", kMenuStartSide, 0, {pk::kKeyCtrlL, pk::kKeyEsc}, 0},
        {"an unknown letter does nothing", kMenuStartSide, 0, {'z', pk::kKeyEnter}, 0x5E00},
        {"Left wraps to the last menu", kMenuStartSide, 0, {pk::kKeyLeft, pk::kKeyEnter}, 0x5F00},
        {"Right wraps to the first menu",
         kMenuStartSide,
         1,
         {pk::kKeyRight, pk::kKeyEnter},
         0x5E00},
        {"Tab is the next menu", kMenuStartSide, 0, {pk::kKeyTab, pk::kKeyEnter}, 0x8A00},
        {"Right from nothing is the first menu",
         kMenuStartClosed,
         0,
         {pk::kKeyRight, pk::kKeyEnter},
         0x5E00},
        {"Down skips separators",
         kMenuStartSide,
         0,
         {pk::kKeyDown, pk::kKeyDown, pk::kKeyDown, pk::kKeyEnter},
         1010},
        {"Up wraps to the last item", kMenuStartSide, 0, {pk::kKeyUp, pk::kKeyEnter}, 0x6800},
        {"Down wraps to the first item",
         kMenuStartSide,
         0,
         {pk::kKeyEnd, pk::kKeyDown, pk::kKeyEnter},
         0x5E00},
        {"PgDn then PgUp", kMenuStartSide, 0, {pk::kKeyPgDn, pk::kKeyPgUp, pk::kKeyEnter}, 0x5E00},
        {"End", kMenuStartSide, 1, {pk::kKeyEnd, pk::kKeyEnter}, 0x6900},
        {"Home", kMenuStartSide, 0, {pk::kKeyDown, pk::kKeyHome, pk::kKeyEnter}, 0x5E00},
        {"Enter pulls down the first menu",
         kMenuStartClosed,
         0,
         {pk::kKeyEnter, pk::kKeyEnter},
         0x5E00},
        {"Down pulls down, then moves",
         kMenuStartClosed,
         0,
         {pk::kKeyDown, pk::kKeyDown, pk::kKeyEnter},
         1042},
        {"Up with nothing pulled down does nothing",
         kMenuStartClosed,
         0,
         {pk::kKeyUp, pk::kKeyEnter, pk::kKeyEnter},
         0x5E00},
    };
    // Each case gets a fresh harness, so no keys or windows carry over from the case before.
    for (const KeyCase& c : cases) {
        UiHarness h;
        for (uint16_t k : c.keys) {
            h.console.key(k);
        }
        EXPECT_EQ(run_main(h, c.start_mode, c.side), c.expected) << c.what;
        // An empty queue shows that the loop read every key, including the ones after a key that
        // does nothing.
        EXPECT_TRUE(h.console.queue.empty()) << c.what;
        // The run must close every window it opened, whether or not an item was chosen.
        EXPECT_EQ(open_window_count(h.ui), 0) << c.what;
    }
}

TEST(MenuRun, CheckMarksFollowTheOptionsOfEachSide) {
    UiHarness h;
    // The plain index sets the left panel's value and at(..., 1) sets the right panel's, so the
    // two sides differ.
    h.ui.options[Option::PanelShown] = 1;
    h.ui.options.at(Option::PanelShown, 1) = 0;
    h.ui.options[Option::SortOrder] = 2;
    h.ui.options.at(Option::SortOrder, 1) = 0;
    h.ui.options[Option::ReverseSort] = 0;
    h.ui.options.at(Option::ReverseSort, 1) = 1;
    // Column of the check marks: one right of the box's left frame.
    const auto marks = [&h](int col) {
        std::string s;
        for (int row = 2; row <= 17; ++row) {
            s.push_back(static_cast<char>(h.cell(col, row).ch));
        }
        return s;
    };
    std::vector<std::string> seen;
    h.console.on_wait = [&](FakeConsole& c) {
        // The first wait shows Left, with its marks at column 3; Left wraps to Right, whose title
        // at 51 puts the box at 49 and the marks at 50. The queue check stops recording once Esc
        // has been read.
        if (seen.size() < 2 && !c.queue.empty()) {
            seen.push_back(marks(seen.empty() ? 3 : 50));
        }
    };
    h.console.key(pk::kKeyLeft);  // to "Right"
    h.console.key(pk::kKeyEsc);
    EXPECT_EQ(run_main(h, kMenuStartSide, 0), 0);
    ASSERT_EQ(seen.size(), 2U);
    // Rows: On/off, setup, info, -, Name, eXtension, tiMe, Size, Unsorted, -,
    // Ascending, dEscending, -, Re-read, filter, Drive.
    EXPECT_EQ(seen[0], "+     +   +     ");
    EXPECT_EQ(seen[1], "    +      +    ");
}

TEST(MenuRun, MainMenusHoldTheirItems) {
    UiHarness h;
    h.ui.options[Option::FullScreen] = 1;
    h.ui.options[Option::PathPrompt] = 0;
    h.ui.settings.clock_shown = 1;
    MenuTable t;
    // The options set above are read here and decide the check rules tested at the end.
    build_main_menus(h.ui, t);
    ASSERT_EQ(t.menus.size(), 6U);
    const std::vector<std::string> titles = {"Left",     "Files",   "Emulator",
                                             "Commands", "Options", "Right"};
    const std::vector<int> topics = {80, 81, 109, 82, 83, 84};
    // Title columns chain as in the table test: 4 + 4 + 3 = 11, 11 + 5 + 3 = 19, and so on to
    // Right at 51.
    const std::vector<int> cols = {4, 11, 19, 30, 41, 51};
    const std::vector<size_t> counts = {16, 20, 15, 14, 16, 16};
    const std::vector<int> widths = {23, 30, 31, 29, 29, 23};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(t.menus[i].title, titles[i]);
        EXPECT_EQ(t.menus[i].help_topic, topics[i]);
        EXPECT_EQ(t.menus[i].title_col, cols[i]);
        EXPECT_EQ(t.menus[i].items.size(), counts[i]) << titles[i];
        EXPECT_EQ(t.menus[i].width, widths[i]) << titles[i];
    }
    struct Expect {
        size_t menu;
        size_t item;
        const char* text;
        uint16_t code;
        const char* label;
        int topic;
    };
    // Menu and item index, text with caret, code, label and help topic; separators count as items
    // in the index.
    const std::vector<Expect> samples = {
        {0, 0, "^On/off", 0x5E00, "Ctrl-F1", 69},
        {0, 2, "drive ^Info", 1030, "Ctrl-L", 20},
        {0, 14, "fi^Lter...", 1040, "Ctrl-F", 42},
        {5, 14, "fi^Lter", 1041, "Ctrl-F", 42},
        {5, 15, "^Drive...", 0x6900, "Alt-F2", 31},
        {5, 11, "d^Escending", 1028, "", 44},
        {1, 9, "he^X edit", 1051, "Alt-F4", 37},
        {1, 13, "undo ^Last change", 1074, "Alt-BkSp", 148},
        {1, 17, "^Invert selection", 0x372A, "Grey *", 75},
        {1, 19, "^Quit", 0x4400, "F10", 12},
        {2, 5, "^Disk HEX edit", 1052, "Alt-F4", 14},
        {2, 13, "^View GEOS info", 1062, "Ctrl-V", 88},
        {2, 14, "r^Edo undone change", 1075, "", 148},
        {3, 6, "Clean ^WAV file", 0x8900, "Ctrl-F11", 145},
        {3, 13, "^Panels on/off", 0x000F, "Ctrl-O", 69},
        {4, 5, "p^Rogram Trace", 1067, "", 142},
        {4, 10, "f^Key bar", 0x0002, "Ctrl-B", 83},
        {4, 15, "^Save settings...", 1003, "", 40},
    };
    for (const Expect& e : samples) {
        const MenuItem& it = t.menus[e.menu].items[e.item];
        EXPECT_EQ(it.text, e.text);
        EXPECT_EQ(it.code, e.code) << e.text;
        EXPECT_EQ(it.label, e.label) << e.text;
        EXPECT_EQ(it.help_topic, e.topic) << e.text;
    }
    // Options' check rules: full screen on, path prompt off, clock on, trace off.
    const auto& opts = t.menus[4].items;
    EXPECT_TRUE(opts[8].checked());
    EXPECT_FALSE(opts[9].checked());
    EXPECT_TRUE(opts[11].checked());
    EXPECT_FALSE(opts[5].checked());
    // Program Trace has a check rule that is simply off, unlike an item with no rule.
    EXPECT_TRUE(opts[5].check);
}

TEST(MenuRun, HelpContextFollowsTheSelectionAndIsRestored) {
    UiHarness h;
    // Help context set before the run, to be put back when the run ends.
    h.ui.help = HelpContext{5, 3};
    std::vector<std::pair<int, int>> asked;
    // The hook records the topic and page that are current at each F1.
    h.ui.hooks.help = [&](Ui& ui) { asked.emplace_back(ui.help.topic, ui.help.page); };
    h.console.key(pk::kKeyF1);  // nothing pulled down
    h.console.key('f');         // Files, first item selected
    h.console.key(pk::kKeyF1);
    h.console.key(pk::kKeyDown);
    h.console.key(pk::kKeyF1);
    h.console.key(pk::kKeyEsc);
    EXPECT_EQ(run_main(h, kMenuStartClosed, 0), 0);
    // F1 asks for 67 with nothing pulled down, then for the selected item's topic, 26 for Files'
    // first item and 1 for its second, each on page 0.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{67, 0}, {26, 0}, {1, 0}}));
    EXPECT_EQ(h.ui.help.topic, 5);
    EXPECT_EQ(h.ui.help.page, 3);

    // A menu pulled down by the mouse with no item selected: the menu's topic.
    UiHarness g;
    int topic = -1;
    g.ui.hooks.help = [&](Ui& ui) { topic = ui.help.topic; };
    // Column 12 lies in Files' span (9 to 16), so kMenuStartAtMouse pulls down Files with no item
    // selected, and F1 then asks for the menu's own topic, 81.
    g.ui.mouse.col = 12;
    g.console.key(pk::kKeyF1);
    g.console.key(pk::kKeyEsc);
    EXPECT_EQ(run_main(g, kMenuStartAtMouse, 0), 0);
    EXPECT_EQ(topic, 81);
}

TEST(MenuRun, FunctionKeysScreenAndCursorAreGivenBack) {
    UiHarness h;
    h.pattern();
    open_function_key_bar(h.ui);
    set_standard_function_keys(h.ui);
    h.scr().set_cursor_shown(true);
    // Copies of the function-key table and of the screen, compared once the run has ended.
    const auto keys = h.ui.fkeys.keys;
    const auto before = h.copy();
    bool checked = false;
    // During the run the plain set shows Help and Exit Menu, F10 carries kKeyF10, the other
    // checked cells are blank and the cursor is hidden.
    h.console.on_wait = [&](FakeConsole&) {
        if (checked) {
            return;
        }
        checked = true;
        const auto& plain = h.ui.fkeys.keys[0];
        EXPECT_EQ(plain[0].label, "Help");
        EXPECT_EQ(plain[9].label, "Exit Menu");
        EXPECT_EQ(plain[9].code, pk::kKeyF10);
        EXPECT_EQ(plain[1].label, "");
        EXPECT_EQ(h.ui.fkeys.keys[1][0].label, "");
        EXPECT_EQ(h.text(24, 40, 12), "F10Exit Menu");
        EXPECT_FALSE(h.scr().cursor_shown());
    };
    h.console.key(pk::kKeyDown);
    h.console.key(pk::kKeyEsc);
    EXPECT_EQ(run_main(h, kMenuStartSide, 0), 0);
    EXPECT_TRUE(checked);
    // After the run the original labels and codes, the cursor and every screen cell are back.
    EXPECT_EQ(h.ui.fkeys.keys[0][9].label, keys[0][9].label);
    EXPECT_EQ(h.ui.fkeys.keys[3][11].code, keys[3][11].code);
    EXPECT_TRUE(h.scr().cursor_shown());
    EXPECT_EQ(h.copy(), before);
}

TEST(MenuRun, MouseOnTitlesItemsAndOutside) {
    // One queued mouse event: action, buttons held, column and row.
    struct Step {
        MouseAction action;
        uint8_t buttons;
        int col;
        int row;
    };
    struct Case {
        const char* what;
        int start_mode;
        int mouse_col;
        std::vector<Step> steps;
        std::vector<uint16_t> keys;  // after the mouse steps
        uint16_t expected;
    };
    // Item rows start at 2, so row 3 is a menu's second item and row 6 its fifth; a mouse column
    // of 12 makes kMenuStartAtMouse pull down Files.
    const std::vector<Case> cases = {
        {"pulled down at the pointer, nothing selected",
         kMenuStartAtMouse,
         12,
         {},
         {pk::kKeyEnter},
         0},
        {"a click on an item chooses it",
         kMenuStartAtMouse,
         12,
         {{MouseAction::Press, L, 12, 3}, {MouseAction::Release, 0, 12, 3}},
         {},
         0x3B00},
        {"a release on a title selects its first item",
         kMenuStartClosed,
         0,
         {{MouseAction::Press, L, 42, 0}, {MouseAction::Release, 0, 42, 0}},
         {pk::kKeyEnter},
         0x6D00},
        {"press on a title, drag to an item, release",
         kMenuStartClosed,
         0,
         {{MouseAction::Press, L, 5, 0},
          {MouseAction::Move, L, 5, 6},
          {MouseAction::Release, 0, 5, 6}},
         {},
         1010},
        {"a release on a separator does nothing",
         kMenuStartSide,
         0,
         {{MouseAction::Press, L, 5, 5}, {MouseAction::Release, 0, 5, 5}},
         {pk::kKeyEnter},
         0x5E00},
        {"a press outside ends", kMenuStartSide, 0, {{MouseAction::Press, L, 70, 15}}, {}, 0},
        {"a drag outside leaves no item selected",
         kMenuStartSide,
         0,
         {{MouseAction::Move, 0, 70, 15}},
         {pk::kKeyEnter},
         0},
        {"a press away from the titles closes the pull-down",
         kMenuStartSide,
         0,
         {{MouseAction::Press, L, 75, 0}},
         {pk::kKeyDown, pk::kKeyDown, pk::kKeyEnter},
         1042},
        {"a release away from the titles ends",
         kMenuStartSide,
         0,
         {{MouseAction::Press, L, 75, 0}, {MouseAction::Release, 0, 75, 0}},
         {},
         0},
        {"moving over the titles pulls down the menu there",
         kMenuStartSide,
         0,
         {{MouseAction::Move, 0, 31, 0}, {MouseAction::Move, 0, 31, 14}},
         {pk::kKeyEnter},
         0x0015},
    };
    for (const Case& c : cases) {
        UiHarness h;
        // The start column read by kMenuStartAtMouse; the other cases set it to 0.
        h.ui.mouse.col = c.mouse_col;
        for (const Step& s : c.steps) {
            h.console.mouse(s.action, s.buttons, s.col, s.row, 500);
        }
        for (uint16_t k : c.keys) {
            h.console.key(k);
        }
        EXPECT_EQ(run_main(h, c.start_mode, 0), c.expected) << c.what;
        // The keys after the mouse steps must all be read as well.
        EXPECT_TRUE(h.console.queue.empty()) << c.what;
    }
}

TEST(MenuRun, FunctionKeyBarCellsActLikeKeys) {
    // "Exit Menu" ends the run with nothing chosen, even over Files' Quit.
    UiHarness h;
    open_function_key_bar(h.ui);
    h.console.key('f');
    // Column 41 on row 24 lies in the F10 cell, which the menu labels Exit Menu.
    h.console.mouse(MouseAction::Press, L, 41, 24, 500);
    h.console.mouse(MouseAction::Release, 0, 41, 24, 500);
    h.console.key(pk::kKeyEnter);
    EXPECT_EQ(run_main(h, kMenuStartClosed, 0), 0);
    // The run ends at the release, so the Enter queued after it is left unread.
    EXPECT_EQ(h.console.queue.size(), 1U);

    // The F1 cell opens help and the menu stays.
    UiHarness g;
    open_function_key_bar(g.ui);
    // Column 1 on row 23 is in the F1 cell; the click calls help and the loop keeps reading, so
    // Enter picks Right's first item.
    g.console.mouse(MouseAction::Press, L, 1, 23, 500);
    g.console.mouse(MouseAction::Release, 0, 1, 23, 500);
    g.console.key(pk::kKeyEnter);
    EXPECT_EQ(run_main(g, kMenuStartSide, 1), 0x5F00);
    EXPECT_EQ(g.helps, 1);
}

TEST(MenuRun, PopupHasNoBarAndNoMenuSwitching) {
    UiHarness h;
    h.pattern();
    const std::string top = h.text(0);
    MenuTable t;
    // Placed at column 76, row 20, near the corner, so the box has to be moved to fit.
    add_menu(t, "Pop", 1, 0, 76, 20);
    add_item(t, "^First", 11);
    add_item(t, "^Second", 12);
    add_menu(t, "Other", 1, 0);
    add_item(t, "^Else", 13);
    bool seen = false;
    // Box width is 8 + 2 = 10 ("^Second" is 7 long, plus one), so it spans columns 70 to 79; the
    // two items sit on rows 22 and 23 above the bottom frame on 24, hence " Second" from column 71
    // on row 23.
    h.console.on_wait = [&](FakeConsole&) {
        if (!seen) {
            seen = true;
            // No bar is drawn in popup mode, so the top row keeps the pattern.
            EXPECT_EQ(h.text(0), top);
            // Moved to fit: the box's right frame on the last column.
            EXPECT_EQ(h.text(23, 71, 7), " Second");
        }
    };
    // Right and Tab do nothing in a popup, so only Down moves, from First to Second, and Enter
    // answers 12.
    h.console.key(pk::kKeyRight);
    h.console.key(pk::kKeyTab);
    h.console.key(pk::kKeyDown);
    h.console.key(pk::kKeyEnter);
    EXPECT_EQ(run(h, t, kMenuStartSide, 0, true), 12);
    EXPECT_TRUE(seen);
}

TEST(StandardFunctionKeys, SetDefinesEveryCellOfTheTable) {
    UiHarness h;
    open_function_key_bar(h.ui);
    set_standard_function_keys(h.ui);
    std::array<std::array<int, kFkeysPerSet>, kFkeySets> seen{};
    // Sets and slots count from 1, so each entry is range-checked and turned into 0-based indexes
    // before counting.
    for (const StandardFunctionKey& k : standard_function_keys()) {
        ASSERT_GE(k.fkey.set, kSetPlain);
        ASSERT_LE(k.fkey.set, kSetShift);
        ASSERT_GE(k.fkey.slot, 1);
        ASSERT_LE(k.fkey.slot, kFkeysPerSet);
        const auto set = static_cast<size_t>(k.fkey.set - 1);
        const auto slot = static_cast<size_t>(k.fkey.slot - 1);
        // Counting lets the loop below catch a cell that is missing and a cell that is set twice.
        ++seen[set][slot];
        const FunctionKey& cell = h.ui.fkeys.keys[set][slot];
        EXPECT_EQ(cell.name, k.fkey.name) << k.fkey.set << "/" << k.fkey.slot;
        EXPECT_EQ(cell.label, k.fkey.label) << k.fkey.set << "/" << k.fkey.slot;
        EXPECT_EQ(cell.code, k.command) << k.fkey.set << "/" << k.fkey.slot;
    }
    // Every cell of the four sets once.
    for (const auto& set : seen) {
        for (int count : set) {
            EXPECT_EQ(count, 1);
        }
    }
    // The bar shows the unshifted set.
    EXPECT_EQ(h.text(23, 0, 14), "F1 Help       ");
    EXPECT_EQ(h.text(24, 40, 7), "F10Quit");
    // A changed table is set back to the standard contents.
    define_function_key(h.ui, 2, 5, "X", "Other", 1);
    set_standard_function_keys(h.ui);
    EXPECT_EQ(h.ui.fkeys.keys[1][4].label, "Compare...");
}

}  // namespace
}  // namespace vellum::ui::test
