// The commands' screen through vellum in script mode: the prompt, the
// command and its output stay under the panels, across the loader's restart,
// and show wherever no panel is drawn.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "session_fixture.h"

namespace {

class CommandScreenSession : public vellum::testing::SessionTest {
  protected:
    static constexpr int kCommandRow = 22;  // 25 rows with the function-key bar
    std::string row(const std::string& label, int r) const { return row_of(snapshot(label), r); }
};

TEST_F(CommandScreenSession, OutputShowsAboveTheCommandLineWhereNoPanelIs) {
    // Ctrl-O, Esc on an empty line (option 77, off by default on Linux: the
    // Panel Options page switches it on) and a click on the top-left cell
    // each take the panels away.
    ASSERT_EQ(run("type echo MARK\nkey Enter\nsnap panels\nkey Esc\nsnap esc_default\n"
                  "key Alt-F6\nkey 8\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Space\n"
                  "key Enter\nkey O\nkey Ctrl-O\nsnap ctrl_o\nkey Ctrl-O\n"
                  "key Esc\nsnap esc\nkey Esc\nmouse click left 0 0\nsnap click\n",
                  "/q"),
              0)
        << err_;
    EXPECT_EQ(snapshot("panels").find("MARK"), std::string::npos) << snapshot("panels");
    EXPECT_EQ(snapshot("esc_default").find("MARK"), std::string::npos) << snapshot("esc_default");
    for (const char* label : {"ctrl_o", "esc", "click"}) {
        SCOPED_TRACE(label);
        EXPECT_EQ(row(label, kCommandRow - 2), prompt_ + "echo MARK") << snapshot(label);
        EXPECT_EQ(row(label, kCommandRow - 1), "MARK") << snapshot(label);
        EXPECT_EQ(row(label, kCommandRow), prompt_) << snapshot(label);
    }
}

TEST_F(CommandScreenSession, CommandsStackUpAndAHiddenPanelShowsItsHalf) {
    ASSERT_EQ(run("type printf 'first\\nsecond\\n'\nkey Enter\ntype echo third\nkey Enter\n"
                  "key Ctrl-F1\nsnap left_hidden\nkey Ctrl-O\nsnap none\n",
                  "/q"),
              0)
        << err_;
    const std::string none = snapshot("none");
    EXPECT_EQ(row_of(none, kCommandRow - 5), prompt_ + "printf 'first\\nsecond\\n'") << none;
    EXPECT_EQ(row_of(none, kCommandRow - 4), "first") << none;
    EXPECT_EQ(row_of(none, kCommandRow - 3), "second") << none;
    EXPECT_EQ(row_of(none, kCommandRow - 2), prompt_ + "echo third") << none;
    EXPECT_EQ(row_of(none, kCommandRow - 1), "third") << none;
    // With only the left panel hidden, its half shows the output and the
    // right panel stays drawn.
    const std::string half = row("left_hidden", kCommandRow - 2);
    EXPECT_EQ(half.rfind(prompt_ + "echo third", 0), 0u) << snapshot("left_hidden");
    EXPECT_NE(half.find("\u2551"), std::string::npos) << snapshot("left_hidden");
}

TEST_F(CommandScreenSession, TabListingGoesOnTheCommandsScreen) {
    for (const char* name : {"abc1", "abc2", "abc3", "abc4", "abc5", "abc6"})
        std::ofstream(work_ + "/" + name) << "x";
    ASSERT_EQ(run("key Ctrl-O\ntype ls ab\nkey Shift-Tab\nsnap listed\n", "/q"), 0) << err_;
    const std::string listed = snapshot("listed");
    // In directory order, five names of 15 characters to a line, then the
    // sixth, then two line breaks.
    EXPECT_EQ(row_of(listed, kCommandRow - 5), prompt_ + "ls ab") << listed;
    const std::string five = row_of(listed, kCommandRow - 4);
    const std::string sixth = row_of(listed, kCommandRow - 3);
    ASSERT_EQ(five.size(), 4 * 15 + 4u) << listed;
    std::vector<std::string> names = {sixth};
    for (size_t at = 0; at < five.size(); at += 15) {
        names.push_back(five.substr(at, 4));
        if (at + 4 < five.size()) {
            EXPECT_EQ(five.substr(at + 4, 11), std::string(11, ' ')) << listed;
        }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"abc1", "abc2", "abc3", "abc4", "abc5", "abc6"}))
        << listed;
    EXPECT_EQ(row_of(listed, kCommandRow - 2), "") << listed;
    EXPECT_EQ(row_of(listed, kCommandRow), prompt_ + "ls ab") << listed;
}

TEST_F(CommandScreenSession, CdMinusGoesBackAfterARestart) {
    std::filesystem::create_directory(work_ + "/sub");
    ASSERT_EQ(run("type cd sub\nkey Enter\ntype true\nkey Enter\ntype cd -\nkey Enter\nsnap back\n",
                  "/q"),
              0)
        << err_;
    EXPECT_EQ(row("back", kCommandRow), prompt_) << snapshot("back");
}

// A command's escape sequences and a full-screen program's screen leave the
// shell's screen as a terminal would.
TEST_F(CommandScreenSession, FullScreenOutputLeavesTheShellScreen) {
    ASSERT_EQ(
        run("type printf '\\033[31mred\\033[0m\\n\\033[?1049h\\033[2Jfull-%d\\033[?1049l' 42\n"
            "key Enter\nkey Ctrl-O\nsnap after\n",
            "/q"),
        0)
        << err_;
    const std::string after = snapshot("after");
    EXPECT_EQ(after.find("full-42"), std::string::npos) << after;
    EXPECT_EQ(row_of(after, kCommandRow - 1), "red") << after;
}

}  // namespace
