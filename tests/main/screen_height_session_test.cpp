// Alt-F9, the Commands menu's "EGA lines" and the Alt bar's "Video Mode"
// switch the screen between 25, 43 and 50 rows, the panels laid out anew.
#include <gtest/gtest.h>

#include <string>

#include "tests/main/session_fixture.h"

namespace {

class ScreenHeight : public vellum::testing::SessionTest {
  protected:
    // Screen rows of a snapshot (the cursor line is not one).
    static int rows_of(const std::string& snap) {
        int rows = 0;
        for (size_t at = 0; at < snap.size() && snap.compare(at, 7, "cursor ") != 0;
             at = snap.find('\n', at) + 1) {
            ++rows;
        }
        return rows;
    }
};

TEST_F(ScreenHeight, AltF9GoesRound43And50And25Rows) {
    ASSERT_EQ(run("key Alt-F9\nsnap h43\nkey Alt-F9\nsnap h50\nkey Alt-F9\nsnap h25\n", "/q /log"),
              0)
        << err_;
    struct Step {
        const char* label;
        int rows;
    };
    for (const Step& s : {Step{"h43", 43}, Step{"h50", 50}, Step{"h25", 25}}) {
        const std::string snap = snapshot(s.label);
        ASSERT_EQ(rows_of(snap), s.rows) << snap;
        // The header's size text, the panels' bottom frame above the command
        // line, and the function-key bar on the last two rows.
        EXPECT_NE(row_of(snap, 0).find("80x" + std::to_string(s.rows) + " Color"),
                  std::string::npos)
            << snap;
        EXPECT_EQ(row_of(snap, s.rows - 4).rfind("\u255a", 0), 0u) << snap;
        EXPECT_EQ(row_of(snap, s.rows - 3), prompt_) << snap;
        EXPECT_EQ(row_of(snap, s.rows - 1).rfind("F7 Create Dir", 0), 0u) << snap;
    }
    const std::string trace = trace_file();
    size_t changes = 0;
    for (size_t at = trace.find("Changing video height"); at != std::string::npos;
         at = trace.find("Changing video height", at + 1)) {
        ++changes;
    }
    EXPECT_GE(changes, 3u) << trace;
}

// "EGA lines" in the Commands menu (F9 pulls down "Left"; Commands is the
// fourth menu) does the same.
TEST_F(ScreenHeight, TheCommandsMenuItemSwitchesToo) {
    ASSERT_EQ(run("key F9\nkey Right\nkey Right\nkey Right\nsnap menu\nkey E\nsnap h43\n", "/q"), 0)
        << err_;
    ASSERT_NE(snapshot("menu").find("EGA lines"), std::string::npos) << snapshot("menu");
    const std::string snap = snapshot("h43");
    EXPECT_EQ(rows_of(snap), 43) << snap;
    EXPECT_EQ(snap.find("EGA lines"), std::string::npos) << snap;
    EXPECT_EQ(row_of(snap, 40), prompt_) << snap;
}

}  // namespace
