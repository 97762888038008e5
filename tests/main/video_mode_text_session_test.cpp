// The screen-size text on the header row follows "show Video mode": shown
// whenever the header is drawn while the item is checked, gone when it is not.
#include <gtest/gtest.h>

#include <string>

#include "tests/main/session_fixture.h"

namespace {

class VideoModeText : public vellum::testing::SessionTest {};

TEST_F(VideoModeText, ShownWithTheHeaderWhileCheckedAndGoneWhenNot) {
    // F9 pulls down "Left"; three times Left reaches "Options".
    const std::string options = "key F9\nkey Left\nkey Left\n";
    const std::string script =
        "snap start\nkey Ctrl-U\nsnap swapped\nresize 100 25\nsnap hundred\nresize 90 25\nsnap "
        "wider\n" +
        options + "snap checked\nkey V\nsnap off\n" + options +
        "snap unchecked\nkey Esc\nkey Ctrl-U\nsnap off-swapped\n";
    ASSERT_EQ(run(script, "/q"), 0) << err_;
    const std::string header80 = std::string(54, ' ') + "80x25 Color Dec 12  10:30a";
    const std::string header90 = std::string(64, ' ') + "90x25 Color Dec 12  10:30a";
    EXPECT_EQ(row_of(snapshot("start"), 0), header80);
    EXPECT_EQ(row_of(snapshot("swapped"), 0), header80);
    EXPECT_EQ(row_of(snapshot("wider"), 0), header90);
    // Three-digit sizes keep the blank before the date.
    EXPECT_EQ(row_of(snapshot("hundred"), 0), std::string(73, ' ') + "100x25 Color Dec 12  10:30a");
    EXPECT_NE(snapshot("checked").find("\u2502+show Video mode"), std::string::npos);
    const std::string plain90 = std::string(76, ' ') + "Dec 12  10:30a";
    EXPECT_EQ(row_of(snapshot("off"), 0), plain90);
    EXPECT_NE(snapshot("unchecked").find("\u2502 show Video mode"), std::string::npos);
    EXPECT_EQ(row_of(snapshot("off-swapped"), 0), plain90);
}

}  // namespace
