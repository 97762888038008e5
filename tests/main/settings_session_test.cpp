// The settings file through vellum in script mode: what one run records is
// there in the next.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/settings_files.h"
#include "session_fixture.h"

namespace {

// Adds two helpers to the fixture: reading the command line out of a snapshot, and the path of the
// settings file that the runs share.
class SettingsSession : public vellum::testing::SessionTest {
  protected:
    // Takes the last copy of the prompt in the snapshot and returns the rest of its row with
    // trailing spaces stripped. A missing prompt gives "<no prompt>", so it is never confused with
    // an empty command line.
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
    // The same file as home_ + "/VELLUM.INI", under the settings home that run() passes as
    // $VELLUM.
    std::string ini_path() const { return dir_ + "/home/VELLUM.INI"; }
};

// Two separate runs share one settings home, so whatever the second run recalls must have come
// through the file the first one wrote.
TEST_F(SettingsSession, HistoryOfOneRunIsRecalledInTheNext) {
    ASSERT_EQ(run("key Ctrl-Y\ntype echo first\nkey Enter\ntype echo second\nkey Enter\n", "/q"), 0)
        << err_;
    struct stat st = {};
    ASSERT_EQ(stat(ini_path().c_str(), &st), 0) << out_;
    // Only the permission bits are compared: the settings file is readable and writable by its
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(out_.find("Saved."), std::string::npos) << out_;

    // Each Ctrl-E steps one entry further back in history. The first shows "echo second", the last
    // command typed, and the next shows "echo first".
    ASSERT_EQ(run("key Ctrl-Y\nkey Ctrl-E\nsnap newest\nkey Ctrl-E\nsnap older\n", "/q"), 0)
        << err_;
    EXPECT_EQ(line_in(snapshot("newest")), "echo second");
    EXPECT_EQ(line_in(snapshot("older")), "echo first");
}

TEST_F(SettingsSession, DamagedFileGivesEmptyHistoryAndIsReplacedAtExit) {
    // Forty bytes of 'x' stand in for a settings file that cannot be read.
    std::ofstream(ini_path(), std::ios::binary) << std::string(40, 'x');
    // "report" is taken before any key, while the error box is still up. Enter then dismisses it
    // before the history is tried.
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
    // An empty command line after Ctrl-E means the damaged file gave no history at all.
    EXPECT_EQ(line_in(snapshot("nothing")), "");
    // A third run recalls "echo new", so the second run replaced the damaged file on exit.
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
    // Expects 206 bytes in total, the same size DamagedPanelAndColourFilesAreReported asserts
    // before it edits the file.
    EXPECT_EQ(st.st_size, 4 + 2 + 200);

    // The second run's command line holds the menu entry added in the first, so the menu file was
    // read back.
    ASSERT_EQ(run("key Ctrl-Y\nkey F2\nkey Ctrl-Enter\nsnap kept\n", "/q"), 0) << err_;
    EXPECT_EQ(line_in(snapshot("kept")), "touch kept_entry");
}

// Save settings asks first; its answer Yes writes the files.
TEST_F(SettingsSession, SaveSettingsAsksFirst) {
    // F9, four Rights and "s" reach the save item. "ask" is taken while its question is open, and
    // Enter then answers it.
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
    // The command typed before saving is recalled in a new run, so the answer did write the
    // history.
    ASSERT_EQ(run("key Ctrl-Y\nkey Ctrl-E\nsnap newest\n", "/q"), 0) << err_;
    EXPECT_EQ(line_in(snapshot("newest")), "echo before save");
}

}  // namespace

namespace {

// Reads the whole file in binary; a file that cannot be opened gives an empty string.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SettingsFilesSession : public vellum::testing::SessionTest {
  protected:
    std::string home() const { return dir_ + "/home"; }
    bool shows(const std::string& label, const std::string& text) const {
        return snapshot(label).find(text) != std::string::npos;
    }
};

// A file size limit of 0 makes every write fail: the old file stays as it was
// and no temporary is left beside it.
TEST_F(SettingsFilesSession, FileSizeLimitLeavesTheOldFile) {
    // brante is run directly, without /q, so that an INI file exists to compare against.
    ASSERT_EQ(run("key Ctrl-Y\ntype echo first\nkey Enter\n", "", "brante"), 0) << err_;
    const std::string before = file_bytes(home() + "/VELLUM.INI");
    ASSERT_FALSE(before.empty()) << out_;
    // run() cannot add a ulimit, so the script and the command line are built here by hand.
    std::ofstream(dir_ + "/script") << "key Ctrl-Y\ntype echo second\nkey Enter\n";
    // The limit is set inside a subshell, so it holds only for brante and not for the test
    // process.
    const std::string line = "cd '" + work_ + "' && (ulimit -f 0; TZ=UTC VELLUM='" + home() +
                             "' VELLUM_SCRIPT='" + dir_ +
                             "/script' '" VELLUM_BIN_DIR "/brante' > /dev/null 2>&1)";
    const int status = std::system(line.c_str());
    // Only a normal exit is required; the exit status itself is not checked.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(file_bytes(home() + "/VELLUM.INI"), before);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home())) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 is a prefix test, so any entry not named "VELLUM." (such as a
        // leftover temporary) fails here.
        EXPECT_EQ(name.rfind("VELLUM.", 0), 0u) << name;
        ++files;
    }
    EXPECT_GE(files, 5u);
}

TEST_F(SettingsFilesSession, DamagedPanelAndColourFilesAreReported) {
    ASSERT_EQ(run("key Ctrl-Y\n", "/q"), 0) << err_;
    std::string pan = file_bytes(home() + "/VELLUM.PAN");
    ASSERT_EQ(pan.size(), 516u);
    // Flipping the lowest bit of byte 100 damages the panel file while keeping its size.
    pan[100] = static_cast<char>(pan[100] ^ 1);
    std::ofstream(home() + "/VELLUM.PAN", std::ios::binary) << pan;
    // The colour file with version 6, 2 and its CRC made right again.
    std::string clr = file_bytes(home() + "/VELLUM.CLR");
    ASSERT_EQ(clr.size(), 206u);
    clr[5] = 2;
    std::vector<uint8_t> bytes(clr.begin(), clr.end());
    // put_file_crc works on uint8_t bytes, hence the round trip through a vector. With the
    // checksum right, only the version is wrong.
    vellum::config::put_file_crc(bytes);
    clr.assign(bytes.begin(), bytes.end());
    std::ofstream(home() + "/VELLUM.CLR", std::ios::binary) << clr;
    std::remove((home() + "/VELLUM.DIR").c_str());
    // "report" is taken before Enter closes the error box.
    ASSERT_EQ(run("snap report\nkey Enter\nkey Ctrl-Y\nsnap panels\n", "/q"), 0) << err_;
    EXPECT_TRUE(shows("report", "Color (.CLR) file is wrong version. Using default colors."))
        << snapshot("report");
    EXPECT_TRUE(shows("report", "Panel (.PAN) file is corrupt! Using panel layout defaults."));
    // A missing separator file is not reported.
    EXPECT_FALSE(shows("report", "DirEdit"));
    // The panels still come up with their column titles from the default layout.
    EXPECT_TRUE(shows("panels", "Name   Ext")) << snapshot("panels");
}

}  // namespace
