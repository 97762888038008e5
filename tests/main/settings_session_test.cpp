// The settings file through vellum in script mode: what one run records is
// there in the next.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "session_fixture.h"

namespace {

class SettingsSession : public vellum::testing::SessionTest {
  protected:
    std::string line_in(const std::string& snap) const {
        const size_t at = snap.rfind(prompt_);
        if (at == std::string::npos)
            return "<no prompt>";
        const size_t end = snap.find('\n', at);
        std::string text = snap.substr(at + prompt_.size(), end - at - prompt_.size());
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }
    std::string ini_path() const { return dir_ + "/home/VELLUM.INI"; }
};

TEST_F(SettingsSession, HistoryOfOneRunIsRecalledInTheNext) {
    ASSERT_EQ(run("key Ctrl-Y\ntype echo first\nkey Enter\ntype echo second\nkey Enter\n", "/q"), 0)
        << err_;
    struct stat st = {};
    ASSERT_EQ(stat(ini_path().c_str(), &st), 0) << out_;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(out_.find("Saved."), std::string::npos) << out_;

    ASSERT_EQ(run("key Ctrl-Y\nkey Ctrl-E\nsnap newest\nkey Ctrl-E\nsnap older\n", "/q"), 0)
        << err_;
    EXPECT_EQ(line_in(snapshot("newest")), "echo second");
    EXPECT_EQ(line_in(snapshot("older")), "echo first");
}

TEST_F(SettingsSession, DamagedFileGivesEmptyHistoryAndIsReplacedAtExit) {
    std::ofstream(ini_path(), std::ios::binary) << std::string(40, 'x');
    ASSERT_EQ(run("snap report\nkey Enter\nkey Ctrl-Y\nkey Ctrl-E\nsnap nothing\ntype echo "
                  "new\nkey Enter\n",
                  "/q"),
              0)
        << err_;
    const std::string report = snapshot("report");
    EXPECT_NE(report.find("Errors were detected in the external support files!"), std::string::npos)
        << report;
    EXPECT_NE(report.find("Settings (.INI) file is corrupt! Using defaults."), std::string::npos)
        << report;
    EXPECT_EQ(line_in(snapshot("nothing")), "");
    ASSERT_EQ(run("key Ctrl-Y\nkey Ctrl-E\nsnap recalled\n", "/q"), 0) << err_;
    EXPECT_EQ(line_in(snapshot("recalled")), "echo new");
}

TEST_F(SettingsSession, UserMenuAndColourFilesSurviveQuitting) {
    ASSERT_EQ(run("key Ctrl-Y\nkey F2\nkey e\ntype touch kept_entry\nkey Enter\nkey Esc\n", "/q"),
              0)
        << err_;
    struct stat st = {};
    ASSERT_EQ(stat((dir_ + "/home/VELLUM.MNU").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((dir_ + "/home/VELLUM.CLR").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4 + 2 + 200);

    ASSERT_EQ(run("key Ctrl-Y\nkey F2\nkey Ctrl-Enter\nsnap kept\n", "/q"), 0) << err_;
    EXPECT_EQ(line_in(snapshot("kept")), "touch kept_entry");
}

// Save settings asks first; its answer Yes writes the files.
TEST_F(SettingsSession, SaveSettingsAsksFirst) {
    ASSERT_EQ(run("key Ctrl-Y\ntype echo before save\nkey Enter\n"
                  "key F9\nkey Right\nkey Right\nkey Right\nkey Right\ntype s\nsnap ask\n"
                  "key Enter\nsnap after\n",
                  "/q"),
              0)
        << err_;
    const std::string ask = snapshot("ask");
    EXPECT_NE(ask.find(" Save? "), std::string::npos) << ask;
    EXPECT_NE(ask.find("Save current settings?"), std::string::npos) << ask;
    EXPECT_EQ(snapshot("after").find("Save current settings?"), std::string::npos);
    ASSERT_EQ(run("key Ctrl-Y\nkey Ctrl-E\nsnap newest\n", "/q"), 0) << err_;
    EXPECT_EQ(line_in(snapshot("newest")), "echo before save");
}

}  // namespace
