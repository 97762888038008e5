// The " Mouse Test " box: the no-report line until the mouse speaks, then
// the cell, buttons and last event; the double-click target; closing.
#include "ui/mouse_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "ui_fixture.h"

namespace vellum::ui {
namespace {

using platform::MouseAction;

// A screen position returned by find; -1 in both fields means the text was not found.
struct Place {
    int col = -1;
    int row = -1;
};

// Fixture sharing one harness across its helpers, so locate can learn where the box draws its
// target and Ok button before a test queues mouse events at those cells.
class MouseTestBox : public ::testing::Test {
  protected:
    // The screen's rows at each wait of the box.
    std::vector<std::string> run_box() {
        shown.clear();
        // Each wait copies the whole screen as trimmed rows joined by newlines, so the result
        // holds one entry per wait the box made.
        h.console.on_wait = [this](test::FakeConsole&) {
            std::string all;
            for (int r = 0; r < h.scr().rows(); ++r)
                all += h.trimmed(r) + "\n";
            shown.push_back(all);
        };
        mouse_test_box(h.ui);
        // The hook captures this, so it is cleared before the fixture's state is returned.
        h.console.on_wait = nullptr;
        return shown;
    }
    // Scans the rows top down and returns the column and row of the first match, or the -1 pair.
    Place find(const std::string& text) {
        for (int r = 0; r < h.scr().rows(); ++r) {
            const size_t at = h.text(r).find(text);
            if (at != std::string::npos)
                return {static_cast<int>(at), r};
        }
        return {};
    }
    // Where the target and the Ok button are, from a box closed at once.
    void locate() {
        // Esc is queued first so the box closes after its first wait, which is where the positions
        // are read.
        h.console.key(platform::kKeyEsc);
        h.console.on_wait = [this](test::FakeConsole&) {
            // Only the first wait records, so later waits cannot overwrite the positions.
            if (target.row < 0) {
                target = find("Double-click here");
                ok = find("[ Ok ]");
            }
        };
        mouse_test_box(h.ui);
        h.console.on_wait = nullptr;
        ASSERT_GE(target.row, 0);
        ASSERT_GE(ok.row, 0);
    }
    // A press then a release at the same cell; delay applies to the press only. A click with no
    // delay right after a delayed one is reported as a double click in the test below.
    void click(int col, int row, int64_t delay = 0) {
        h.console.mouse(MouseAction::Press, platform::kButtonLeftDown, col, row, delay);
        h.console.mouse(MouseAction::Release, 0, col, row);
    }

    test::UiHarness h;
    std::vector<std::string> shown;
    Place target;
    Place ok;
};

TEST_F(MouseTestBox, SaysSoUntilAMouseEventArrives) {
    // The screen is filled with a pattern so that the final comparison shows the box puts back
    // every cell.
    h.pattern();
    const std::vector<platform::Cell> before = h.copy();
    h.console.key('a');
    h.console.key(platform::kKeyEsc);
    // A key and then Esc give exactly two waits, and a plain key does not count as a mouse report.
    const std::vector<std::string> seen = run_box();
    ASSERT_EQ(seen.size(), 2u);
    for (const std::string& s : seen) {
        EXPECT_NE(s.find(" Mouse Test "), std::string::npos) << s;
        EXPECT_NE(s.find("No mouse report from this terminal yet."), std::string::npos) << s;
        EXPECT_EQ(s.find("Last event:"), std::string::npos) << s;
    }
    EXPECT_TRUE(h.copy() == before);
}

TEST_F(MouseTestBox, ShowsCellButtonsLastEventAndCountsDoubleClicksOnTheTarget) {
    locate();
    // Three events before the clicks: a move, a right press, and a right release one cell further
    // along, which is reported as a release elsewhere.
    h.console.mouse(MouseAction::Move, 0, 10, 3);
    h.console.mouse(MouseAction::Press, platform::kButtonRightDown, 11, 3);
    h.console.mouse(MouseAction::Release, 0, 12, 3);
    // A double click beside the target, then two on it.
    click(target.col - 3, target.row, 1000);
    click(target.col - 3, target.row);
    click(target.col + 2, target.row, 1000);
    click(target.col + 2, target.row);
    // The third pair, four columns right and one row down, still falls on the target: wait 15
    // shows the count at 2.
    click(target.col + 4, target.row + 1, 1000);
    click(target.col + 4, target.row + 1);
    // The release of this click on Ok closes the box, leaving 'z' unread.
    click(ok.col + 2, ok.row, 1000);
    h.console.key('z');
    const std::vector<std::string> seen = run_box();
    ASSERT_EQ(seen.size(), 17u);  // one wait before each event, none after the last
    EXPECT_NE(seen[0].find("No mouse report from this terminal yet."), std::string::npos);
    struct Expect {
        size_t wait;
        std::vector<std::string> texts;
    };
    // Each entry names a wait index and texts expected in that snapshot; the snapshot at index n
    // shows the state after the nth event.
    const std::vector<Expect> expects = {
        {1,
         {"Cell:        column 10, row 3", "Buttons:     left up, right up", "Last event:  move"}},
        {2,
         {"Cell:        column 11, row 3", "Buttons:     left up, right down",
          "Last event:  press, right button"}},
        {3, {"column 12, row 3", "Last event:  release elsewhere, right button"}},
        {4, {"Buttons:     left down, right up", "Last event:  press, left button"}},
        {5, {"Last event:  click, left button", "Double-click here"}},
        {7, {"Last event:  double click, left button", "Double-click here"}},
        {9, {"Last event:  click, left button", "Double-click here"}},
        {11, {"Last event:  double click, left button", "Double clicks: 1"}},
        {15, {"Double clicks: 2"}},
    };
    for (const Expect& e : expects) {
        ASSERT_LT(e.wait, seen.size());
        for (const std::string& t : e.texts)
            EXPECT_NE(seen[e.wait].find(t), std::string::npos) << e.wait << ": " << t << "\n"
                                                               << seen[e.wait];
        // Once any mouse event has arrived, the no-report line is gone.
        EXPECT_EQ(seen[e.wait].find("No mouse report"), std::string::npos);
    }
    // The click on Ok closed it: the key after it is still there.
    ASSERT_EQ(h.console.queue.size(), 1u);
    EXPECT_EQ(h.console.queue.front().event.code, 'z');
}

TEST_F(MouseTestBox, EnterAndEscCloseIt) {
    // Enter and Esc each close the box after one key, so the 'q' behind them stays queued.
    for (const uint16_t key : {platform::kKeyEnter, platform::kKeyEsc}) {
        h.console.key(key);
        h.console.key('q');
        run_box();
        ASSERT_EQ(h.console.queue.size(), 1u) << key;
        h.console.queue.clear();
    }
}

}  // namespace
}  // namespace vellum::ui
