// A command typed while the active panel shows a directory whose path does not
// fit the settings block: the loader would learn a cut path and run the
// command somewhere else, so the command is refused instead.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "loader/settings_block.h"
#include "tests/main/session_fixture.h"

namespace {

class LongPathSession : public vellum::testing::SessionTest {};

TEST_F(LongPathSession, CommandInADirectoryTooLongForTheBlockIsRefused) {
    // Each level holds only "..", and the next level, so Down Enter goes one deeper.
    // The deepest level has a name of its own, so that its title tells it apart.
    const std::string level(22, 'd');
    const std::string last(22, 'e');
    std::string deep = work_;
    std::string script = "key Esc\n";
    while (deep.size() < vellum::loader::kPanelDirectorySize + 10) {
        const bool deepest = deep.size() + 23 >= vellum::loader::kPanelDirectorySize + 10;
        deep += "/" + (deepest ? last : level);
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep;
        script += "key Down\nkey Enter\n";
    }
    script += "snap deep\ntype touch marker\nkey Enter\nsnap refused\nkey Esc\nsnap after\n";
    ASSERT_EQ(run(script), 0) << err_;

    // The panel reached the deepest level.
    const std::string shown = snapshot("deep");
    EXPECT_NE(row_of(shown, 1).find("/" + last + " \u2557"), std::string::npos) << shown;
    // Nothing ran, neither there nor in any directory above it.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_))
        EXPECT_NE(e.path().filename(), "marker") << e.path();
    EXPECT_EQ(out_.find("Launching VELLUM"), out_.rfind("Launching VELLUM")) << out_;
    // The user is told why, and the panel stays where it was.
    const std::string refused = snapshot("refused");
    EXPECT_NE(refused.find("The directory path is too long."), std::string::npos) << refused;
    EXPECT_NE(refused.find("The command was not run."), std::string::npos) << refused;
    const std::string after = snapshot("after");
    EXPECT_EQ(row_of(after, 1), row_of(shown, 1)) << after;
}

}  // namespace
