// The "Test" buttons of the Screen Savers and Mouse/Keyboard pages through
// vellum in script mode: the saver runs with the page's unsaved values and
// gives the page back; the mouse test box follows scripted mouse events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_fixture.h"

namespace {

using vellum::testing::cells_of;

class SaverSession : public vellum::testing::SessionTest {
  protected:
    // True when the snapshot with that label holds `text` anywhere, frame and cursor line
    // included.
    bool shows(const std::string& label, const std::string& text) const {
        return snapshot(label).find(text) != std::string::npos;
    }
    // The cell (column, row) where `text` starts in a snapshot, or -1s.
    static std::pair<int, int> cell_of(const std::string& snap, const std::string& text) {
        // Scans rows 0 to 59 from the top, so the first row holding the text wins; the column is
        // the number of cells cells_of finds in the text before the match, not the byte offset,
        // since frame characters take several bytes each.
        for (int row = 0; row < 60; ++row) {
            const std::string line = row_of(snap, row);
            const size_t at = line.find(text);
            if (at != std::string::npos)
                return {static_cast<int>(cells_of(line.substr(0, at)).size()), row};
        }
        // No scanned row holds the text; callers check that the column is at least 0 (or 4) before
        // they click.
        return {-1, -1};
    }
    // A snapshot without its cursor line: after "Test" the focus is on that
    // button, where the page shows no cursor.
    static std::string cells_only(const std::string& snap) {
        // Cuts at the last "cursor ", so that word elsewhere on the screen stays; with no cursor
        // line rfind gives npos and the whole snapshot is kept.
        return snap.substr(0, snap.rfind("cursor "));
    }
    // One left click in the script's syntax, at the cell's column plus offset; an offset of -3
    // from a label such as "Star field" lands on the mark inside the "[ ] " before it.
    static std::string click(std::pair<int, int> cell, int offset = 0) {
        return "mouse click left " + std::to_string(cell.first + offset) + " " +
               std::to_string(cell.second) + "\n";
    }
};

// Both paths share their first two keys; only the last digit picks the page, 7 for the savers and
// 2 for the mouse and keyboard one.
constexpr const char* kToSaverPage = "key Ctrl-Y\nkey Alt-F6\nkey 7\n";
constexpr const char* kToMousePage = "key Ctrl-Y\nkey Alt-F6\nkey 2\n";

TEST_F(SaverSession, TestRunsTheSaverAndAKeyBringsThePageBack) {
    // The saver is looked at twice, 2 and then 5 seconds after Test, so it is still running after
    // the second wait; key x ends it, and two Escs then close what the script opened.
    ASSERT_EQ(run(std::string(kToSaverPage) +
                      "snap page\nkey T\nwait 2000\nsnap saver\nwait 3000\nsnap later\nkey x\n"
                      "snap back\nkey Esc\nkey Esc\n",
                  "/q"),
              0)
        << err_;
    const std::string page = snapshot("page");
    for (const char* text :
         {" Screen Savers ", "[ Test ]", "Use the screen saver",
          "Module time (minutes):", "First selected only", "Random, each module time", "Star field",
          "Worms", "Falling PETSCII", "Bouncing clock", "READY prompt", "Life", "Reseed:"})
        EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
    // While the saver runs, the page's title is off the screen.
    EXPECT_FALSE(shows("saver", " Screen Savers ")) << snapshot("saver");
    EXPECT_FALSE(shows("later", " Screen Savers ")) << snapshot("later");
    // Only the cells must match, because the cursor lines differ: the focus now sits on Test.
    EXPECT_EQ(cells_only(snapshot("back")), cells_only(page));
}

TEST_F(SaverSession, TestUsesThePagesUnsavedChoice) {
    // Where the page's controls are.
    ASSERT_EQ(run(std::string(kToSaverPage) + "snap page\nkey Esc\nkey Esc\n", "/q"), 0) << err_;
    // A first run only reads where the controls are, so the second run's clicks follow the page's
    // layout and not fixed numbers.
    const std::string page = snapshot("page");
    const auto first = cell_of(page, "First selected only");
    const auto blank = cell_of(page, "Blank");
    const auto stars = cell_of(page, "Star field");
    const auto worms = cell_of(page, "Worms");
    const auto falling = cell_of(page, "Falling PETSCII");
    // Each label needs at least four cells to its left, because each click goes three cells left
    // of it, onto the mark of its box.
    for (const auto& c : {first, blank, stars, worms, falling})
        ASSERT_GE(c.first, 4) << page;
    // "First selected only" with the four modules before the clock off:
    // the clock runs, in big digits, at the session's 10:30.
    ASSERT_EQ(run(std::string(kToSaverPage) + click(first, -3) + click(blank, -3) +
                      click(stars, -3) + click(worms, -3) + click(falling, -3) +
                      "snap chosen\nkey T\nwait 1000\nsnap clock\nkey x\nsnap back\n"
                      "key Esc\nkey Esc\nkey Alt-F6\nkey 7\nsnap again\nkey Esc\nkey Esc\n",
                  "/q"),
              0)
        << err_;
    const std::string chosen = snapshot("chosen");
    // An unticked Star field and a ticked clock show that the clicks took effect on the page
    // before Test.
    EXPECT_NE(chosen.find("[ ] Star field"), std::string::npos) << chosen;
    EXPECT_NE(chosen.find("[x] Bouncing clock"), std::string::npos) << chosen;
    // Full-block characters mean the clock's big digits are drawn, and "am" follows from the
    // session's 10:30.
    const std::string clock = snapshot("clock");
    EXPECT_NE(clock.find("\u2588\u2588\u2588"), std::string::npos) << clock;
    EXPECT_NE(clock.find("am"), std::string::npos) << clock;
    EXPECT_EQ(clock.find("Star field"), std::string::npos) << clock;
    // Back from the saver, the page keeps its unsaved ticks.
    EXPECT_EQ(cells_only(snapshot("back")), cells_only(chosen));
    // Cancelled: the page shows the saved choice again.
    EXPECT_NE(snapshot("again").find("[x] Star field"), std::string::npos) << snapshot("again");
}

TEST_F(SaverSession, MouseTestFollowsScriptedMouseEvents) {
    ASSERT_EQ(
        run(std::string(kToMousePage) + "snap page\nkey T\nsnap box\nkey Esc\nkey Esc\nkey Esc\n",
            "/q"),
        0)
        << err_;
    const std::string page = snapshot("page");
    EXPECT_NE(page.find("[ Test ]"), std::string::npos) << page;
    const std::string box = snapshot("box");
    EXPECT_NE(box.find(" Mouse Test "), std::string::npos) << box;
    EXPECT_NE(box.find("No mouse report from this terminal yet."), std::string::npos) << box;
    // The box's own text gives the click target for the second run, three cells into "Double-click
    // here".
    const auto target = cell_of(box, "Double-click here");
    ASSERT_GE(target.first, 0) << box;
    const std::string at = std::to_string(target.first + 3) + " " + std::to_string(target.second);
    // A move with no button to cell 10, 3 and then a double click on the target each update the
    // box's readout, which the checks below read line by line.
    ASSERT_EQ(run(std::string(kToMousePage) + "key T\nmouse move none 10 3\nsnap moved\n" +
                      "mouse dblclick left " + at + "\nsnap double\nkey Esc\nsnap back\n" +
                      "key Esc\nkey Esc\n",
                  "/q"),
              0)
        << err_;
    const std::string moved = snapshot("moved");
    EXPECT_NE(moved.find("Cell:        column 10, row 3"), std::string::npos) << moved;
    EXPECT_NE(moved.find("Last event:  move"), std::string::npos) << moved;
    EXPECT_EQ(moved.find("No mouse report"), std::string::npos) << moved;
    const std::string dbl = snapshot("double");
    EXPECT_NE(dbl.find("Last event:  double click, left button"), std::string::npos) << dbl;
    EXPECT_NE(dbl.find("Double clicks: 1"), std::string::npos) << dbl;
    // After the double click, both buttons read up again.
    EXPECT_NE(dbl.find("Buttons:     left up, right up"), std::string::npos) << dbl;
    // Esc closes only the test box, and the page under it comes back unchanged.
    EXPECT_EQ(cells_only(snapshot("back")), cells_only(page));
}

}  // namespace
