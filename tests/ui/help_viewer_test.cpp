// The help viewer on a small compiled help file: the Main Index rows and tree
// rules, pages, Next/Previous/Index, the scroll bar, keys, mouse, the failure
// messages, the preview and what the viewer restores when it closes.
#include "ui/help_viewer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_fixture.h"
#include "tools/help_build.h"
#include "ui/fkey_bar.h"
#include "ui/help_file.h"

namespace vellum::ui::test {
namespace {

namespace pk = platform;
using platform::MouseAction;
// Button masks used for mouse presses; releases pass 0.
constexpr uint8_t L = pk::kButtonLeftDown;
constexpr uint8_t R = pk::kButtonRightDown;
// A key code the harness intercepts to take a shot. It is removed from the queue before the viewer
// can read it.
constexpr uint16_t kSnap = 0xFFFE;

// The window on 80 x 25: text area columns 6 to 73, title row 4, body rows 6
// to 17, buttons on row 19, scroll bar in column 74.
constexpr int kLeft = 6;
constexpr int kTitleRow = 4;
constexpr int kBody = 6;
constexpr int kBodyRows = 12;
constexpr int kButtons = 19;
constexpr int kBar = 74;

tools::HelpSourcePage page(int topic, int page_number, std::string title, std::string fkey,
                           std::vector<std::string> body) {
    tools::HelpSourcePage p;
    p.topic = topic;
    p.page = page_number;
    p.source.has_title = true;
    p.source.title = std::move(title);
    p.source.fkey = std::move(fkey);
    p.source.has_body = true;
    p.source.body = std::move(body);
    return p;
}

// Topic 4's 40 lines exceed the 12 body rows, so it scrolls. The index rows give the Main Index
// order, and only topic 200's row has its flag set.
std::vector<uint8_t> sample_file(bool scramble = false) {
    std::vector<std::string> long_body;
    for (int i = 1; i <= 40; ++i) {
        long_body.push_back("Line " + std::to_string(i));
    }
    const std::vector<tools::HelpSourcePage> pages = {
        page(200, 0, "Group", "", {"A heading page."}),
        page(1, 0, "One page", "K1",
             {"\xF7"
              "BBold\xF7"
              "B first line",
              "second line"}),
        page(3, 0, "Three pages", "K3", {"Page zero of three."}),
        page(3, 1, "Sub one", "", {"Page one of three."}),
        page(3, 2, "Sub two", "", {"Page two of three."}),
        page(4, 0, "Long page", "K4", long_body),
        page(6, 0, "Last", "", {"The last page."}),
    };
    const std::vector<tools::HelpIndexRow> rows = {{200, 0, true}, {1, 0, false}, {3, 0, false},
                                                   {3, 1, false},  {3, 2, false}, {4, 0, false},
                                                   {6, 0, false}};
    tools::HelpBuildOptions options;
    options.scramble = scramble;
    options.key = 0x6B;
    tools::HelpBuildResult result;
    // The bytes are returned even when the build fails, so the failure appears here with its error
    // text.
    EXPECT_TRUE(tools::build_help_file(pages, rows, options, result)) << result.error;
    return result.bytes;
}

// A screen copy plus the F1 key and the open window count at the moment the shot was taken.
struct Shot {
    std::vector<pk::Cell> cells;
    FunctionKey f1;
    int windows = 0;
};

struct HelpHarness : UiHarness {
    vellum::testing::TempDir dir;
    std::string path;
    std::vector<Shot> shots;
    uint64_t memory_limit = UINT64_MAX;

    explicit HelpHarness(const std::vector<uint8_t>& bytes = sample_file()) {
        path = dir / "VELLUM.HLP";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // Whenever the console waits for input, every kSnap at the front of the queue is consumed
        // and a shot is recorded. A snap therefore shows the screen after all earlier queued input
        // was handled.
        console.on_wait = [this](FakeConsole& c) {
            while (!c.queue.empty() && c.queue.front().event.kind == pk::InputKind::Key &&
                   c.queue.front().event.code == kSnap) {
                c.queue.pop_front();
                shots.push_back(Shot{copy(), ui.fkeys.keys[0][0], open_window_count(ui)});
            }
        };
    }
    void snap() { console.key(kSnap); }
    void keys(std::initializer_list<uint16_t> codes) {
        for (uint16_t k : codes) {
            console.key(k);
        }
    }
    // Esc after the queued input closes the viewer; a test whose input
    // closes it earlier finds the Esc still queued.
    void show(int topic, int page_number) {
        console.key(pk::kKeyEsc);
        // The viewer opens on this context, and the false argument selects the file rather than
        // the preview, which passes true.
        ui.help = HelpContext{topic, page_number};
        HelpInput in;
        in.file_path = path;
        in.memory_limit = memory_limit;
        show_help(ui, false, in);
    }
    const pk::Cell& at(const Shot& s, int col, int row) const {
        return s.cells[static_cast<size_t>(row * 80 + col)];
    }
    // Reads len cells from col and trims trailing spaces. An all-blank row makes find_last_not_of
    // answer npos, and npos + 1 wraps to 0, so the row comes back empty.
    std::string row(const Shot& s, int r, int col = kLeft, int len = 68) const {
        std::string out;
        for (int c = col; c < col + len; ++c) {
            out.push_back(static_cast<char>(at(s, c, r).ch));
        }
        out.erase(out.find_last_not_of(' ') + 1);
        return out;
    }
    // Every row of the screen, for looking for a message anywhere.
    std::string all(const Shot& s) const {
        std::string out;
        for (int r = 0; r < 25; ++r) {
            out += row(s, r, 0, 80) + "\n";
        }
        return out;
    }
    // Sets the plain window kind as a side effect, so it is only called after show() has finished.
    const WindowColours& colours() {
        set_window_kind(ui, kKindPlain);
        return ui.style.colours;
    }
};

TEST(HelpViewer, MainIndexRowsAndTree) {
    HelpHarness h;
    // The first shot has the cursor on row 0; Down, Down, Right then opens "Three pages"; Down,
    // Down, Left from "Sub two" folds it again.
    h.snap();
    h.keys({pk::kKeyDown, pk::kKeyDown, pk::kKeyRight});
    h.snap();
    h.keys({pk::kKeyDown, pk::kKeyDown, pk::kKeyLeft});
    h.snap();
    h.show(0, 0);
    ASSERT_EQ(h.shots.size(), 3u);
    const WindowColours c = h.colours();
    const Shot& folded = h.shots[0];
    EXPECT_EQ(h.row(folded, kTitleRow), "Main Index");
    EXPECT_EQ(h.row(folded, kBody), "Group");
    EXPECT_EQ(h.at(folded, kLeft, kBody).attr, c.selection);  // the cursor row
    EXPECT_EQ(h.row(folded, kBody + 1), "  One page");
    EXPECT_EQ(h.at(folded, kLeft, kBody + 1).attr, c.text);
    EXPECT_EQ(h.row(folded, kBody + 2), " \x10Three pages");
    EXPECT_EQ(h.row(folded, kBody + 3), "  Long page");
    EXPECT_EQ(h.row(folded, kBody + 4), "  Last");
    // Folded, the index has five rows, so the sixth body row is blank.
    EXPECT_EQ(h.row(folded, kBody + 5), "");
    EXPECT_NE(h.row(folded, kButtons).find("[ Help ]    [ Cancel ]"), std::string::npos);
    EXPECT_EQ(h.at(folded, kLeft + 3, kBody).attr, c.selection);

    const Shot& open = h.shots[1];
    EXPECT_EQ(h.row(open, kBody + 2), " \x1FThree pages");
    EXPECT_EQ(h.row(open, kBody + 3), "  \xC3\xC4Sub one");
    EXPECT_EQ(h.row(open, kBody + 4), "  \xC0\xC4Sub two");
    EXPECT_EQ(h.row(open, kBody + 5), "  Long page");
    EXPECT_EQ(h.at(open, kLeft, kBody + 2).attr, c.selection);
    EXPECT_EQ(h.at(open, kLeft, kBody).attr, c.underline);

    // Left on "Sub two" folds the topic and puts the cursor on its page 0 row.
    const Shot& refolded = h.shots[2];
    EXPECT_EQ(h.row(refolded, kBody + 2), " \x10Three pages");
    EXPECT_EQ(h.at(refolded, kLeft, kBody + 2).attr, c.selection);
    EXPECT_EQ(h.row(refolded, kBody + 3), "  Long page");
}

TEST(HelpViewer, ExpandedPageZeroRowIsEmphasisedWhenTheCursorLeaves) {
    HelpHarness h;
    // Down, Down reaches "Three pages"; 'h' opens it, and Down moves to "Sub one", leaving the
    // page 0 row behind the cursor.
    h.keys({pk::kKeyDown, pk::kKeyDown, 'h', pk::kKeyDown});
    h.snap();
    h.show(0, 0);
    ASSERT_EQ(h.shots.size(), 1u);
    const WindowColours c = h.colours();
    // H on a folded topic opens it instead of showing the page.
    EXPECT_EQ(h.row(h.shots[0], kTitleRow), "Main Index");
    EXPECT_EQ(h.at(h.shots[0], kLeft + 2, kBody + 2).attr, c.emphasis);
    EXPECT_EQ(h.at(h.shots[0], kLeft + 4, kBody + 3).attr, c.selection);
}

TEST(HelpViewer, PageShowsTitleNumbersKeyTextAndBody) {
    HelpHarness h;
    h.snap();
    h.show(1, 0);
    ASSERT_EQ(h.shots.size(), 1u);
    const Shot& s = h.shots[0];
    const std::string title = h.row(s, kTitleRow);
    EXPECT_EQ(title.substr(0, 14), "One page (1/0)");
    EXPECT_EQ(title.substr(title.size() - 2), "K1");
    // The trimmed title is the full 68 columns, so the key text's last character is in the last
    // column.
    EXPECT_EQ(title.size(), 68u);  // the key text ends at the right edge
    EXPECT_EQ(h.row(s, kBody), "Bold first line");
    EXPECT_EQ(h.at(s, kLeft, kBody).attr, h.colours().emphasis);
    EXPECT_EQ(h.at(s, kLeft + 5, kBody).attr, h.colours().text);
    EXPECT_EQ(h.row(s, kBody + 1), "second line");
    EXPECT_EQ(h.row(s, kBody + 2), "");  // the stored empty last line is not shown
    EXPECT_NE(h.row(s, kButtons).find("[ Next ]  [ Previous ]  [ Index ]  [ Cancel ]"),
              std::string::npos);
    // Two body lines fit, so the bar column shows the same character at the top and bottom rows.
    EXPECT_EQ(h.at(s, kBar, kBody).ch, 0xB3);
    EXPECT_EQ(h.at(s, kBar, kBody + kBodyRows - 1).ch, 0xB3);
}

TEST(HelpViewer, NextAndPreviousWalkTheVisibleRowsAndWrap) {
    struct Case {
        const char* what;
        int topic;
        int page;
        std::vector<uint16_t> keys;
        std::string title;
    };
    // Visible order is Group, One page, Three pages (plus Sub one and Sub two when open), Long
    // page, Last. For example, from 1/0, 'n' reaches the folded 3/0 and a second 'n' skips its
    // subpages to 4/0. Topic 9 has no row, so counting starts at row 0 and 'n' gives One page.
    const Case cases[] = {
        {"N from the last row wraps to the first", 6, 0, {'n'}, "Group (200/0)"},
        {"P from the first row wraps to the last", 200, 0, {'p'}, "Last (6/0)"},
        {"a folded topic gives only its first row", 1, 0, {'n', 'n'}, "Long page (4/0)"},
        {"the context's topic is open", 3, 0, {'n'}, "Sub one (3/1)"},
        {"P over a folded topic", 4, 0, {'P'}, "Three pages (3/0)"},
        {"N through an open topic", 3, 0, {'n', 'N', 'n'}, "Long page (4/0)"},
        {"P back into an open topic", 3, 0, {'n', 'n', 'n', 'p'}, "Sub two (3/2)"},
        {"a page without a row counts from row 0", 9, 0, {'n'}, "One page (1/0)"},
    };
    for (const Case& c : cases) {
        HelpHarness h;
        for (uint16_t k : c.keys) {
            h.console.key(k);
        }
        h.snap();
        h.show(c.topic, c.page);
        ASSERT_EQ(h.shots.size(), 1u) << c.what;
        EXPECT_EQ(h.row(h.shots[0], kTitleRow).substr(0, c.title.size()), c.title) << c.what;
    }
}

TEST(HelpViewer, IndexKeyPutsTheCursorOnThePagesRow) {
    HelpHarness h;
    h.keys({'i'});
    h.snap();
    h.keys({'h'});
    h.snap();
    h.show(3, 1);
    ASSERT_EQ(h.shots.size(), 2u);
    const WindowColours c = h.colours();
    EXPECT_EQ(h.row(h.shots[0], kTitleRow), "Main Index");
    // Opening from 3/1, 'i' shows topic 3 open with the cursor on its "Sub one" row, and 'h' then
    // shows that page.
    EXPECT_EQ(h.row(h.shots[0], kBody + 3), "  \xC3\xC4Sub one");
    EXPECT_EQ(h.at(h.shots[0], kLeft + 5, kBody + 3).attr, c.selection);
    EXPECT_EQ(h.row(h.shots[1], kTitleRow).substr(0, 13), "Sub one (3/1)");
}

TEST(HelpViewer, TopicUnknownForMissingPages) {
    HelpHarness h;
    h.snap();
    h.show(9, 2);
    ASSERT_EQ(h.shots.size(), 1u);
    EXPECT_EQ(h.row(h.shots[0], kTitleRow), "Topic unknown (9/2)");
    EXPECT_EQ(h.row(h.shots[0], kTitleRow + 1), "No HELP is available for this topic.");
    EXPECT_EQ(h.row(h.shots[0], kBody), "");
}

TEST(HelpViewer, PageKeysScrollAndTheScrollBarFollows) {
    struct Case {
        std::vector<uint16_t> keys;
        std::string first_row;
        int thumb_row;
    };
    const Case cases[] = {
        {{}, "Line 1", kBody + 1},
        {{pk::kKeyDown}, "Line 2", kBody + 1},
        {{pk::kKeyCtrlDown, pk::kKeyAltDown, pk::kKeyUp}, "Line 2", kBody + 1},
        {{pk::kKeyPgDn}, "Line 13", kBody + 1 + 4},
        {{pk::kKeyEnd}, "Line 29", kBody + kBodyRows - 2},
        {{pk::kKeyCtrlEnd, pk::kKeyHome}, "Line 1", kBody + 1},
        {{pk::kKeyAltPgDn, pk::kKeyPgDn, pk::kKeyPgDn, pk::kKeyCtrlPgUp}, "Line 17", kBody + 1 + 5},
        // Right and Left do nothing on a page.
        {{pk::kKeyRight, pk::kKeyLeft}, "Line 1", kBody + 1},
    };
    for (const Case& c : cases) {
        HelpHarness h;
        for (uint16_t k : c.keys) {
            h.console.key(k);
        }
        h.snap();
        h.show(4, 0);
        ASSERT_EQ(h.shots.size(), 1u);
        const Shot& s = h.shots[0];
        EXPECT_EQ(h.row(s, kBody), c.first_row);
        EXPECT_EQ(h.at(s, kBar, kBody).ch, 0x1E);
        EXPECT_EQ(h.at(s, kBar, kBody + kBodyRows - 1).ch, 0x1F);
        for (int r = kBody + 1; r < kBody + kBodyRows - 1; ++r) {
            EXPECT_EQ(h.at(s, kBar, r).ch, r == c.thumb_row ? 0x08 : 0xB1) << c.first_row << r;
        }
    }
}

TEST(HelpViewer, IndexKeysMoveTheCursor) {
    struct Case {
        std::vector<uint16_t> keys;
        int cursor_row;
    };
    // The folded index has five rows, 0 to 4. Down at the bottom and Up at the top stay put, and
    // PgDn stops at the last row because the list is shorter than a page.
    const Case cases[] = {
        {{}, 0},
        {{pk::kKeyDown}, 1},
        {{pk::kKeyEnd}, 4},
        {{pk::kKeyEnd, pk::kKeyDown}, 4},
        {{pk::kKeyAltEnd, pk::kKeyCtrlUp}, 3},
        {{pk::kKeyPgDn}, 4},
        {{pk::kKeyPgDn, pk::kKeyAltPgUp}, 0},
        {{pk::kKeyDown, pk::kKeyDown, pk::kKeyCtrlHome}, 0},
        {{pk::kKeyUp}, 0},
    };
    for (const Case& c : cases) {
        HelpHarness h;
        for (uint16_t k : c.keys) {
            h.console.key(k);
        }
        h.snap();
        h.show(0, 0);
        ASSERT_EQ(h.shots.size(), 1u);
        const WindowColours col = h.colours();
        // Column kLeft + 20 lies past the short titles, so the check also covers the highlight
        // filling the cursor row.
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(h.at(h.shots[0], kLeft + 20, kBody + r).attr == col.selection,
                      r == c.cursor_row)
                << r;
        }
    }
}

TEST(HelpViewer, EnterActsAsTheFocusedButton) {
    HelpHarness h;
    h.keys({pk::kKeyDown, pk::kKeyEnter});
    h.snap();
    h.keys({pk::kKeyEnter});  // Next is the page's first button
    h.snap();
    // Focus starts on Next; three Tabs pass Previous and Index to reach Cancel.
    h.keys({pk::kKeyTab, pk::kKeyTab, pk::kKeyTab, pk::kKeyEnter});  // Cancel
    h.show(0, 0);
    ASSERT_EQ(h.shots.size(), 2u);
    EXPECT_EQ(h.row(h.shots[0], kTitleRow).substr(0, 14), "One page (1/0)");
    EXPECT_EQ(h.row(h.shots[1], kTitleRow).substr(0, 17), "Three pages (3/0)");
    // Only the Esc queued by show() is left, so Cancel closed the viewer.
    EXPECT_EQ(h.console.queue.size(), 1u);  // closed by Cancel, not by the Esc after it
}

TEST(HelpViewer, FunctionKeysAreSavedAndF1ExitsHelp) {
    HelpHarness h;
    define_function_key(h.ui, kSetPlain, 5, "F5", "Copy", pk::kKeyF5);
    const auto before = h.ui.fkeys.keys;
    h.keys({pk::kKeyF1});  // does nothing inside help
    h.snap();
    h.show(1, 0);
    ASSERT_EQ(h.shots.size(), 1u);
    EXPECT_EQ(h.shots[0].f1.name, "ESC");
    EXPECT_EQ(h.shots[0].f1.label, "Exit Help");
    EXPECT_EQ(h.shots[0].f1.code, pk::kKeyEsc);
    // While help is shown, its one window is open and F1 is redefined. Both are undone on close,
    // and the caller's F5 label and F1 name come back.
    EXPECT_EQ(h.shots[0].windows, 1);
    EXPECT_EQ(h.row(h.shots[0], kTitleRow).substr(0, 14), "One page (1/0)");
    EXPECT_EQ(h.helps, 0);
    EXPECT_EQ(h.ui.fkeys.keys[0][4].label, before[0][4].label);
    EXPECT_EQ(h.ui.fkeys.keys[0][0].name, before[0][0].name);
    EXPECT_EQ(open_window_count(h.ui), 0);
    EXPECT_FALSE(h.ui.events.help_viewer_open);
    // The help context outlives the viewer.
    EXPECT_EQ(h.ui.help.topic, 1);
}

TEST(HelpViewer, TheBarsF1CellClosesHelp) {
    HelpHarness h;
    open_function_key_bar(h.ui);
    const int bar_windows = open_window_count(h.ui);
    // Column 1 of row 23 is taken as the bar's F1 cell. Pressing it closes help, which leaves
    // show()'s Esc unread.
    h.console.mouse(MouseAction::Press, L, 1, 23, 500);
    h.console.mouse(MouseAction::Release, 0, 1, 23, 500);
    h.show(1, 0);
    EXPECT_EQ(h.console.queue.size(), 1u);
    EXPECT_EQ(open_window_count(h.ui), bar_windows);
}

TEST(HelpViewer, NotReEntrant) {
    HelpHarness h;
    int nested_windows = -1;
    // A key is queued so that the viewer waits once; replacing on_wait stops snaps, and the nested
    // call runs during that wait.
    h.console.key('x');
    h.console.on_wait = [&](FakeConsole&) {
        if (nested_windows < 0) {
            HelpInput in;
            in.file_path = h.path;
            show_help(h.ui, false, in);  // answers at once
            nested_windows = open_window_count(h.ui);
        }
    };
    h.show(1, 0);
    // Only the outer viewer's window is open during the nested call, so the nested call opened
    // nothing.
    EXPECT_EQ(nested_windows, 1);
}

TEST(HelpViewer, MouseOnTheIndex) {
    struct Case {
        const char* what;
        // Each event is action, buttons, column, row and delay. A cursor row of -1 skips the index
        // checks, and an empty title means the viewer must have closed.
        std::vector<std::tuple<MouseAction, uint8_t, int, int, int>> events;
        int cursor_row;
        std::string row2;
        std::string title;
    };
    // The "Three pages" row, whose mark sits at column kLeft + 1.
    const int three = kBody + 2;
    const Case cases[] = {
        {"a left click moves the cursor",
         {{MouseAction::Press, L, 20, kBody + 1, 500},
          {MouseAction::Release, 0, 20, kBody + 1, 20}},
         1,
         " \x10Three pages",
         "Main Index"},
        {"a right press opens a folded topic",
         {{MouseAction::Press, R, 20, three, 500}, {MouseAction::Release, 0, 20, three, 20}},
         2,
         " \x1FThree pages",
         "Main Index"},
        {"a left press on the mark opens it",
         {{MouseAction::Press, L, kLeft + 1, three, 500},
          {MouseAction::Release, 0, kLeft + 1, three, 20}},
         2,
         " \x1FThree pages",
         "Main Index"},
        {"a second press on the mark folds it",
         {{MouseAction::Press, L, kLeft + 1, three, 500},
          {MouseAction::Release, 0, kLeft + 1, three, 20},
          {MouseAction::Press, L, kLeft + 1, three, 1000},
          {MouseAction::Release, 0, kLeft + 1, three, 20}},
         2,
         " \x10Three pages",
         "Main Index"},
        {"a double click shows the page",
         {{MouseAction::Press, L, 20, kBody + 1, 500},
          {MouseAction::Release, 0, 20, kBody + 1, 20},
          {MouseAction::Press, L, 20, kBody + 1, 20},
          {MouseAction::Release, 0, 20, kBody + 1, 20}},
         -1,
         "",
         "One page (1/0)"},
        {"a click on Cancel closes",
         {{MouseAction::Press, L, 45, kButtons, 500}, {MouseAction::Release, 0, 45, kButtons, 20}},
         -1,
         "",
         ""},
    };
    for (const Case& c : cases) {
        HelpHarness h;
        for (const auto& [action, buttons, col, row, delay] : c.events) {
            h.console.mouse(action, buttons, col, row, delay);
        }
        if (!c.title.empty()) {
            h.snap();
        }
        h.show(0, 0);
        if (c.title.empty()) {
            EXPECT_EQ(h.console.queue.size(), 1u) << c.what;
            EXPECT_EQ(open_window_count(h.ui), 0) << c.what;
            continue;
        }
        ASSERT_EQ(h.shots.size(), 1u) << c.what;
        const Shot& s = h.shots[0];
        EXPECT_EQ(h.row(s, kTitleRow).substr(0, c.title.size()), c.title) << c.what;
        if (c.cursor_row >= 0) {
            EXPECT_EQ(h.row(s, three), c.row2) << c.what;
            EXPECT_EQ(h.at(s, kLeft + 10, kBody + c.cursor_row).attr, h.colours().selection)
                << c.what;
        }
    }
}

TEST(HelpViewer, MouseOnAPageAndTheScrollBar) {
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        std::vector<std::tuple<MouseAction, uint8_t, int, int>> events;
        std::string first_row;
    };
    const Case cases[] = {
        {"a press in the bottom rows scrolls down",
         {},
         {{MouseAction::Press, L, 30, kBody + 10}},
         "Line 2"},
        {"a press in the top rows scrolls up",
         {pk::kKeyPgDn},
         {{MouseAction::Press, L, 30, kBody + 1}},
         "Line 12"},
        {"a press in the middle does nothing",
         {},
         {{MouseAction::Press, L, 30, kBody + 6}},
         "Line 1"},
        {"the bottom arrow scrolls down",
         {},
         {{MouseAction::Press, L, kBar, kBody + kBodyRows - 1}},
         "Line 2"},
        {"the top arrow scrolls up",
         {pk::kKeyEnd},
         {{MouseAction::Press, L, kBar, kBody}},
         "Line 28"},
        {"a press on the track jumps there",
         {},
         {{MouseAction::Press, L, kBar, kBody + kBodyRows - 2}},
         "Line 29"},
    };
    for (const Case& c : cases) {
        HelpHarness h;
        for (uint16_t k : c.keys) {
            h.console.key(k);
        }
        for (const auto& [action, buttons, col, row] : c.events) {
            h.console.mouse(action, buttons, col, row, 500);
            h.console.mouse(MouseAction::Release, 0, col, row, 20);
        }
        h.snap();
        h.show(4, 0);
        ASSERT_EQ(h.shots.size(), 1u) << c.what;
        EXPECT_EQ(h.row(h.shots[0], kBody), c.first_row) << c.what;
    }
}

TEST(HelpViewer, FailureMessages) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool missing;
        uint64_t memory_limit;
        int topic;
        std::vector<std::string> shown;
    };
    std::vector<uint8_t> wrong = sample_file();
    // Flips one bit of header byte 3 of the built file, which the viewer reports as the wrong
    // version.
    wrong[3] ^= 0x10;
    std::vector<uint8_t> damaged = sample_file();
    // Cutting the file to 600 bytes makes the viewer report damage.
    damaged.resize(600);
    // A 100-byte limit fails before anything is shown. A 5000-byte limit loads the file but not
    // topic 4's page, and the message names the size needed. Every case must leave no window open.
    const Case cases[] = {
        {"missing file", {}, true, UINT64_MAX, 0, {"Unable to find HELP file!"}},
        {"wrong version",
         wrong,
         false,
         UINT64_MAX,
         0,
         {"Unable to display HELP.", "The HELP file is not the correct version."}},
        {"damaged",
         damaged,
         false,
         UINT64_MAX,
         0,
         {"Unable to display HELP.", "The HELP file is damaged."}},
        {"first allocations fail",
         sample_file(),
         false,
         100,
         0,
         {"Memory critically low. Can't display HELP!"}},
        {"a page too large",
         sample_file(),
         false,
         5000,
         4,
         {"Long page (4/0)", "Not enough memory left to display HELP! (need 5848 bytes)"}},
    };
    for (const Case& c : cases) {
        HelpHarness h(c.bytes);
        if (c.missing) {
            h.path += ".none";
        }
        h.memory_limit = c.memory_limit;
        h.snap();
        h.show(c.topic, 0);
        ASSERT_EQ(h.shots.size(), 1u) << c.what;
        const std::string screen = h.all(h.shots[0]);
        for (const std::string& text : c.shown) {
            EXPECT_NE(screen.find(text), std::string::npos) << c.what << "\n" << screen;
        }
        EXPECT_EQ(open_window_count(h.ui), 0) << c.what;
    }
}

TEST(HelpViewer, PreviewShowsTheSourceFromMemory) {
    struct Case {
        std::string source;
        std::string title;
        std::string first_line;
        std::string under_title;
    };
    using namespace std::string_literals;
    // The s suffix keeps the embedded zeros, so each source is a run of zero-terminated lines. A
    // missing title shows "No title", and a missing body shows the unavailable message under the
    // title.
    const Case cases[] = {
        {"<title>\0Preview page\0<fkey>\0F9\0<bodystart>\0one\0two\0"s, "Preview page (19/1)",
         "one", ""},
        {"<bodystart>\0only body\0"s, "No title (19/1)", "only body", ""},
        {"<title>\0No body\0"s, "No body (19/1)", "", "No HELP is available for this topic."},
    };
    for (const Case& c : cases) {
        for (uint16_t close : {uint16_t{pk::kKeyEnter}, uint16_t{'o'}, uint16_t{pk::kKeyEsc}}) {
            HelpHarness h;
            h.snap();
            // 'n', 'i' and Down do not close the preview, while each close key does. The trailing
            // Esc must therefore remain queued.
            h.keys({'n', 'i', pk::kKeyDown, close, pk::kKeyEsc});
            h.ui.help = HelpContext{19, 1};
            HelpInput in;
            in.preview_source = c.source;
            show_help(h.ui, true, in);
            ASSERT_EQ(h.shots.size(), 1u);
            // N and I do nothing in the preview; Enter, O and Esc close it.
            EXPECT_EQ(h.console.queue.size(), 1u);
            EXPECT_EQ(open_window_count(h.ui), 0);
            const Shot& s = h.shots[0];
            EXPECT_NE(h.row(s, 3, 0, 80).find(" Help Preview "), std::string::npos);
            EXPECT_EQ(h.row(s, kTitleRow).substr(0, c.title.size()), c.title);
            EXPECT_EQ(h.row(s, kTitleRow + 1), c.under_title);
            EXPECT_EQ(h.row(s, kBody), c.first_line);
            EXPECT_NE(h.row(s, kButtons).find("[ Ok ]"), std::string::npos);
        }
    }
}

TEST(HelpViewer, ScrambledFileShowsTheSamePage) {
    HelpHarness h(sample_file(true));
    h.snap();
    h.show(1, 0);
    ASSERT_EQ(h.shots.size(), 1u);
    EXPECT_EQ(h.row(h.shots[0], kBody), "Bold first line");
}

TEST(HelpViewer, TracesUnderItsModuleName) {
    HelpHarness h;
    vellum::testing::TempDir trace_dir;
    ASSERT_TRUE(h.trace_log.start_trace(TraceOrigin::kMenu, trace_dir / "t.dbg"));
    h.show(1, 0);
    h.trace_log.stop_trace();
    const std::string trace = vellum::testing::read_file(trace_dir / "t.dbg");
    EXPECT_NE(trace.find("Help"), std::string::npos);
    EXPECT_NE(trace.find("Showing topic 1 page 0"), std::string::npos);
}

TEST(HelpLineRendering, MarkupAlignsAndColours) {
    WindowColours c;
    c.text = 1;
    c.emphasis = 2;
    c.underline = 3;
    c.alternate = 4;
    const auto text = [](const std::vector<pk::Cell>& cells) {
        std::string s;
        for (const pk::Cell& cell : cells) {
            s.push_back(static_cast<char>(cell.ch));
        }
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    };
    // Literals are split after "\xF7" so that the next letter is not absorbed into the hex escape.
    // 'C' centres "mid" in 10 columns: (10 - 3) / 2 = 3 leading spaces.
    EXPECT_EQ(text(render_help_line("\xF7"
                                    "Cmid",
                                    c, 10)),
              "   mid");
    // 'R' puts the rest against the right edge, so "xy" takes columns 8 and 9.
    EXPECT_EQ(text(render_help_line("ab\xF7"
                                    "Rxy",
                                    c, 10)),
              "ab      xy");
    // With 'L' and 'E' the text before the mark is not shown, so only "xy" remains.
    EXPECT_EQ(text(render_help_line("ab\xF7"
                                    "Lxy",
                                    c, 10)),
              "xy");
    EXPECT_EQ(text(render_help_line("abc\xF7"
                                    "Exy",
                                    c, 10)),
              "xy");
    EXPECT_EQ(text(render_help_line(std::string(30, 'z'), c, 10)), std::string(10, 'z'));
    const auto cells = render_help_line(
        "a\xF7"
        "bb\xF7"
        "uc\xF7"
        "Ud\xF7"
        "Ie",
        c, 10);
    // The attributes follow the marks: plain text 1, 'b' 2, 'u' 3, 'U' back to 2, 'I' 4.
    EXPECT_EQ(cells[0].attr, 1);
    EXPECT_EQ(cells[1].attr, 2);
    EXPECT_EQ(cells[2].attr, 3);
    EXPECT_EQ(cells[3].attr, 2);
    EXPECT_EQ(cells[4].attr, 4);
    // 'F' gives the text attribute 1 with the high bit set, 0x81.
    EXPECT_EQ(render_help_line("\xF7"
                               "Fz",
                               c, 4)[0]
                  .attr,
              0x81);
}

}  // namespace
}  // namespace vellum::ui::test
