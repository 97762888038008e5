// Panel setup, the filter and drive information driven as a user does:
// through the Left menu, Ctrl-F and Ctrl-L.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "image_session.h"
#include "tests/support/tools.h"

namespace vellum::testing {
namespace {

class PanelSettingsSession : public ImageSessionTest {
  protected:
    // The left panel's half of every row of a snapshot (both panels show
    // the work directory; the commands act on the left one).
    static std::string left_half(const std::string& snap) {
        std::string out;
        std::istringstream rows(snap);
        for (std::string row; std::getline(rows, row);) {
            const std::vector<std::string> cells = cells_of(row);
            for (size_t i = 0; i < cells.size() && i < 40; ++i)
                out += cells[i];
            out += '\n';
        }
        return out;
    }
    // The number after `label` on the snapshot's row that holds it ("1,234"
    // read as 1234); -1 when there is none.
    static long long number_after(const std::string& snap, const std::string& label) {
        const size_t at = snap.find(label);
        if (at == std::string::npos)
            return -1;
        const std::string rest = snap.substr(at + label.size(), snap.find('\n', at) - at);
        std::smatch m;
        if (!std::regex_search(rest, m, std::regex("[0-9][0-9,]*")))
            return -1;
        std::string digits;
        for (char c : m.str())
            if (c != ',')
                digits += c;
        return std::stoll(digits);
    }
};

// To "Show hidden/system" in the Left panel's setup: the sixth check box.
constexpr const char* kToShowHidden =
    "key F9\ntype p\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\n";

TEST_F(PanelSettingsSession, PanelSetupTurningShowHiddenOffDropsHiddenAndSystemEntries) {
    put("plain.prg", "x");
    put(".hidden", "h");
    // A FIFO is a system entry, which the option governs like a hidden one.
    ASSERT_EQ(mkfifo((work_ + "/pipe").c_str(), 0644), 0);
    ASSERT_EQ(run(std::string("key Ctrl-Y\nsnap before\n") + kToShowHidden +
                      "snap dialog\nkey Space\nkey Esc\nsnap cancelled\n" + kToShowHidden +
                      "key Space\nkey Enter\nsnap after\n",
                  "/q"),
              0)
        << err_;
    const std::string before = left_half(snapshot("before"));
    EXPECT_TRUE(has(before, "pipe")) << before;
    EXPECT_TRUE(has(before, "hidden")) << before;  // dot files are hidden entries, shown by default
    const std::string dialog = snapshot("dialog");
    EXPECT_TRUE(has(dialog, "Left Panel Setup")) << dialog;
    for (const char* label :
         {"Include H/S files in +/- tag", "Show hidden/system", "Include DIR's in +/- tag",
          "Show file info status line", "Show \"Disk Free\" status line",
          "Panel visible on startup", "Include SEP's in +/- tag", "Show all files",
          "Cursor down on INSERT tag", "Display long filename only", "Show scroll bar",
          "Show executables", "Show directories", "Show images", "Show all others",
          "Restore Defaults"})
        EXPECT_TRUE(has(dialog, label)) << label << "\n" << dialog;
    // Esc drops the change.
    EXPECT_TRUE(has(left_half(snapshot("cancelled")), "pipe")) << snapshot("cancelled");
    const std::string after = left_half(snapshot("after"));
    EXPECT_FALSE(has(after, "pipe")) << after;
    EXPECT_FALSE(has(after, "hidden")) << after;
    EXPECT_TRUE(has(after, "plain")) << after;
}

TEST_F(PanelSettingsSession, RestoreDefaultsAsksFirstAndBringsTheHiddenEntriesBack) {
    put("plain.prg", "x");
    ASSERT_EQ(mkfifo((work_ + "/pipe").c_str(), 0644), 0);
    ASSERT_EQ(run(std::string("key Ctrl-Y\n") + kToShowHidden +
                      "key Space\nkey Enter\nsnap off\nkey F9\ntype p\nkey R\nsnap ask\nkey Y\n"
                      "snap restored\nkey Enter\nsnap after\n",
                  "/q"),
              0)
        << err_;
    EXPECT_FALSE(has(left_half(snapshot("off")), "pipe")) << snapshot("off");
    EXPECT_TRUE(has(snapshot("ask"), "Restore all the panels settings back to default?"))
        << snapshot("ask");
    EXPECT_TRUE(has(snapshot("restored"), "Left Panel Setup")) << snapshot("restored");
    EXPECT_TRUE(has(left_half(snapshot("after")), "pipe")) << snapshot("after");
}

TEST_F(PanelSettingsSession, FilterLeavesImagesAndDirectoriesAndIsKeptForTheNextStart) {
    put("game.d64", std::string(174848, '\0'));
    put("tape.t64", "x");
    put("notes.txt", "x");
    put("tool.prg", "x");
    mkdir((work_ + "/sub").c_str(), 0755);
    ASSERT_EQ(run("key Ctrl-Y\nkey Ctrl-F\nsnap dialog\ntype *.d64\nkey Tab\nkey Space\n"
                  "key Enter\nsnap filtered\n",
                  "/q"),
              0)
        << err_;
    const std::string dialog = snapshot("dialog");
    EXPECT_TRUE(has(dialog, "Left Panel Filter")) << dialog;
    EXPECT_TRUE(has(dialog, "File filter in force")) << dialog;
    const std::string filtered = left_half(snapshot("filtered"));
    EXPECT_TRUE(has(filtered, "game")) << filtered;
    EXPECT_TRUE(has(filtered, "sub")) << filtered;
    for (const char* gone : {"tape", "notes", "tool"})
        EXPECT_FALSE(has(filtered, gone)) << gone << "\n" << filtered;
    // The right panel has a filter of its own, not in force.
    EXPECT_TRUE(has(snapshot("filtered"), "notes")) << snapshot("filtered");
    // The top line says a filter is in force.
    EXPECT_TRUE(has(row_of(filtered, 1), "Filter")) << row_of(filtered, 1);

    // The settings file keeps it: the next start lists the same; switching
    // it off lists everything again.
    ASSERT_EQ(
        run("key Ctrl-Y\nsnap again\nkey Ctrl-F\nkey Tab\nkey Space\nkey Enter\nsnap off\n", "/q"),
        0)
        << err_;
    EXPECT_FALSE(has(left_half(snapshot("again")), "notes")) << snapshot("again");
    EXPECT_TRUE(has(left_half(snapshot("again")), "game")) << snapshot("again");
    const std::string off = left_half(snapshot("off"));
    for (const char* back : {"tape", "notes", "tool", "game"})
        EXPECT_TRUE(has(off, back)) << back << "\n" << off;
    EXPECT_FALSE(has(row_of(off, 1), "Filter")) << row_of(off, 1);
}

TEST_F(PanelSettingsSession, DriveInformationShowsWhatStatvfsReports) {
    struct statvfs vfs {};
    ASSERT_EQ(statvfs(work_.c_str(), &vfs), 0);
    const uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    const uint64_t free_before = static_cast<uint64_t>(vfs.f_bavail) * unit;
    ASSERT_EQ(run("key Ctrl-Y\nkey Ctrl-L\nsnap info\n", "/q"), 0) << err_;
    ASSERT_EQ(statvfs(work_.c_str(), &vfs), 0);
    const uint64_t free_after = static_cast<uint64_t>(vfs.f_bavail) * unit;
    const std::string info = snapshot("info");
    EXPECT_TRUE(has(info, "Drive Information")) << info;
    EXPECT_EQ(number_after(info, "Total space:"),
              static_cast<long long>(static_cast<uint64_t>(vfs.f_blocks) * unit))
        << info;
    // Other programs write to the same file system meanwhile: the figure
    // lies between the two readings, give or take what a moment's writes
    // can change.
    constexpr long long kSlack = 16LL << 20;
    const long long shown = number_after(info, "Free space:");
    EXPECT_GE(shown, static_cast<long long>(std::min(free_before, free_after)) - kSlack) << info;
    EXPECT_LE(shown, static_cast<long long>(std::max(free_before, free_after)) + kSlack) << info;
    if (vfs.f_files != 0) {
        EXPECT_TRUE(has(info, " free of ")) << info;
    }
}

TEST_F(PanelSettingsSession, DriveInformationOfAD64ShowsItsBlocksFree) {
    if (!have_tool("cc1541"))
        GTEST_SKIP() << "cc1541 not installed";
    ASSERT_TRUE(make_disk());
    // The oracle: the BAM's free counts of every track but the directory's.
    const std::string image = file("game.d64");
    ASSERT_EQ(image.size(), 174848u);
    constexpr size_t kBam = 0x16500;
    int free_blocks = 0;
    for (int track = 1; track <= 35; ++track)
        if (track != 18)
            free_blocks += static_cast<uint8_t>(image[kBam + 4 * static_cast<size_t>(track)]);
    ASSERT_EQ(run(into_disk() + "key Ctrl-L\nsnap info\n", "/q"), 0) << err_;
    const std::string info = snapshot("info");
    EXPECT_TRUE(has(info, "D64 disk image")) << info;
    EXPECT_TRUE(has(info, "35 tracks, 1 side")) << info;
    EXPECT_EQ(number_after(info, "Blocks free:"), free_blocks) << info;
    EXPECT_TRUE(has(info, "3 entries used, 141 free")) << info;
}

TEST_F(PanelSettingsSession, SavedActivePathBringsBackTheContainerPanel) {
    if (!have_tool("cc1541"))
        GTEST_SKIP() << "cc1541 not installed";
    ASSERT_TRUE(make_disk());
    // "Save active panel path on exit" on (the first box of the Panel Options
    // page), then into the image; the exit saves the settings.
    ASSERT_EQ(run(std::string("key Ctrl-Y\nkey Alt-F6\nkey 8\nkey Tab\nkey Space\nsnap option\n"
                              "key Enter\nkey O\n") +
                      into_disk() + "snap inside\n",
                  "/q"),
              0)
        << err_;
    EXPECT_TRUE(has(snapshot("option"), "[x] Save active panel path on exit"))
        << snapshot("option");
    ASSERT_TRUE(has(left_half(snapshot("inside")), "blocks free")) << snapshot("inside");
    // The next start shows the image again in the left panel.
    ASSERT_EQ(run("key Ctrl-Y\nsnap again\n", "/q"), 0) << err_;
    const std::string again = left_half(snapshot("again"));
    EXPECT_TRUE(has(row_of(again, 1), "game.d64")) << again;
    EXPECT_TRUE(has(again, "blocks free")) << again;

    // With the image gone, its directory is listed instead.
    std::remove((work_ + "/game.d64").c_str());
    ASSERT_EQ(run("key Ctrl-Y\nsnap gone\n", "/q"), 0) << err_;
    EXPECT_FALSE(has(left_half(snapshot("gone")), "blocks free")) << snapshot("gone");
    EXPECT_TRUE(has(row_of(snapshot("gone"), 1), shown_work())) << snapshot("gone");
}

}  // namespace
}  // namespace vellum::testing
