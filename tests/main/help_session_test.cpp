// F1 through vellum in script mode: the Main Index and its tree keys, the
// help of a menu item and of a dialog, Next and Previous wrapping, F1 inside
// help, and a missing VELLUM.HLP.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/main/session_fixture.h"

namespace {

class HelpSession : public vellum::testing::SessionTest {
  protected:
    // The help window's title row on an 80 x 25 screen.
    std::string title_row(const std::string& snap) const { return row_of(snap, 4); }
};

TEST_F(HelpSession, F1OnTheMainScreenShowsTheMainIndexAndItsTree) {
    ASSERT_EQ(run("key Ctrl-Y\nkey F1\nsnap index\nkey Right\nsnap open\nkey Left\nsnap folded\n"
                  "type h\nsnap expanded\nkey Down\nkey Down\ntype h\nsnap page\nkey Esc\n"
                  "snap closed\n"),
              0)
        << err_;
    const std::string index = snapshot("index");
    EXPECT_NE(index.find(" Help "), std::string::npos);
    EXPECT_NE(title_row(index).find("Main Index"), std::string::npos);
    EXPECT_NE(row_of(index, 6).find(" \u25BAUsing help"), std::string::npos) << index;
    EXPECT_NE(row_of(index, 23).find("ESCExit Help"), std::string::npos);
    // Right opens the folded topic, Left folds it again, H on it opens it.
    const std::string open = snapshot("open");
    EXPECT_NE(row_of(open, 6).find(" \u25BCUsing help"), std::string::npos) << open;
    EXPECT_NE(row_of(open, 7).find("  \u2514\u2500Keys of the Main Index"), std::string::npos);
    EXPECT_NE(row_of(snapshot("folded"), 6).find(" \u25BAUsing help"), std::string::npos);
    EXPECT_NE(row_of(snapshot("expanded"), 6).find(" \u25BCUsing help"), std::string::npos);
    // Down twice reaches the heading after the open topic; H shows its page.
    EXPECT_NE(title_row(snapshot("page")).find("The main screen (200/0)"), std::string::npos)
        << snapshot("page");
    const std::string closed = snapshot("closed");
    EXPECT_EQ(closed.find("Main Index"), std::string::npos);
    EXPECT_EQ(closed.find("Exit Help"), std::string::npos);
    EXPECT_NE(closed.find("F1 Help"), std::string::npos);
}

TEST_F(HelpSession, F1InAMenuAndInADialogShowsTheirPages) {
    ASSERT_EQ(run("key Ctrl-Y\nkey F9\nkey Right\nkey Down\nkey Down\nkey Down\nkey Down\n"
                  "key Down\nkey F1\nsnap copy\nkey Esc\nkey Esc\nkey Alt-F8\nkey F1\n"
                  "snap history\nkey Esc\nkey Esc\nkey F9\nkey Right\nkey Down\nkey Enter\n"
                  "snap help-item\nkey Esc\n"),
              0)
        << err_;
    EXPECT_NE(title_row(snapshot("copy")).find("Copying files (30/0)"), std::string::npos)
        << snapshot("copy");
    EXPECT_NE(title_row(snapshot("history")).find("Command history (21/0)"), std::string::npos)
        << snapshot("history");
    // The Files menu's Help item opens the main screen's help: the index.
    EXPECT_NE(title_row(snapshot("help-item")).find("Main Index"), std::string::npos)
        << snapshot("help-item");
}

TEST_F(HelpSession, NextAndPreviousStepAndWrap) {
    ASSERT_EQ(run("key Ctrl-Y\nkey F1\nkey End\ntype h\nsnap last\ntype n\nsnap wrapped\n"
                  "type p\nsnap back\ntype n\ntype n\nsnap second\nkey F1\nsnap f1\n"
                  "type i\nsnap index\nkey Esc\n"),
              0)
        << err_;
    EXPECT_NE(title_row(snapshot("last")).find("Cleaning WAV files (145/0)"), std::string::npos)
        << snapshot("last");
    EXPECT_NE(title_row(snapshot("wrapped")).find("Using help (1/0)"), std::string::npos)
        << snapshot("wrapped");
    EXPECT_NE(title_row(snapshot("back")).find("Cleaning WAV files (145/0)"), std::string::npos);
    // The folded topic 1 gives one row: the second row is the first heading.
    const std::string second = snapshot("second");
    EXPECT_NE(title_row(second).find("The main screen (200/0)"), std::string::npos) << second;
    // F1 inside help does nothing.
    EXPECT_EQ(snapshot("f1"), second);
    EXPECT_NE(title_row(snapshot("index")).find("Main Index"), std::string::npos);
}

TEST_F(HelpSession, MissingHelpFileIsReported) {
    // The programs copied without VELLUM.HLP beside them.
    const std::string bin = dir_ + "/bin";
    std::filesystem::create_directory(bin);
    for (const char* program : {"vellum", "brante"}) {
        std::filesystem::copy_file(std::string(VELLUM_BIN_DIR) + "/" + program,
                                   bin + "/" + program);
    }
    std::ofstream(dir_ + "/script") << "key Ctrl-Y\nkey F1\nsnap missing\nkey Enter\nsnap after\n";
    const std::string line = "cd '" + work_ + "' && TZ=UTC VELLUM='" + dir_ +
                             "/home' VELLUM_SCRIPT='" + dir_ + "/script' VELLUM_SNAPSHOT='" + dir_ +
                             "/snap' VELLUM_TIME=2026-12-12T10:30:00 '" + bin +
                             "/vellum' > /dev/null 2>&1";
    const int status = std::system(line.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const std::string missing = snapshot("missing");
    EXPECT_NE(missing.find("Unable to find HELP file!"), std::string::npos) << missing;
    EXPECT_EQ(missing.find("Main Index"), std::string::npos);
    const std::string after = snapshot("after");
    EXPECT_EQ(after.find("Unable to find HELP file!"), std::string::npos);
    EXPECT_NE(after.find("F1 Help"), std::string::npos) << after;
}

}  // namespace
