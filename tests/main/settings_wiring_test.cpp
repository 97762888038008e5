// The .INI contents between the running program and the file: the paths by
// activity, the drives from today's mount list and the history.
#include "main/settings_wiring.h"

#include <gtest/gtest.h>

#include <vector>

#include "loader/settings_block.h"
#include "main/main_program.h"
#include "platform/host_files.h"

namespace vellum::main {
namespace {

namespace lb = loader;

// Gives the program a zeroed settings block of kBlockSize bytes, so any field left empty in a test
// was never written.
class SettingsWiring : public ::testing::Test {
  protected:
    // program_ does not own the block; it only points into block_, which lives as long as the
    // fixture.
    void SetUp() override { program_.block = block_.data(); }
    std::string text(size_t at, size_t size) const {
        return std::string(lb::get_string(program_.block, at, size));
    }
    std::vector<uint8_t> block_ = std::vector<uint8_t>(lb::kBlockSize, 0);
    MainProgram program_;
};

// The right panel (1) is active. Saving should store its /tmp as the active directory, and loading
// into a program whose left panel is active should put /tmp on the left.
TEST_F(SettingsWiring, RightActiveWrittenGivesItsDirectoryToTheActiveLeftPanel) {
    program_.block[lb::kActivePanel] = 1;
    lb::put_string(program_.block, lb::kPanelDrive[1], lb::kPanelDriveSize, "Q:");
    lb::put_string(program_.block, lb::kPanelDirectory[1], lb::kPanelDirectorySize, "/tmp");
    lb::put_string(program_.block, lb::kPanelDirectory[0], lb::kPanelDirectorySize, "/");
    for (int i = 0; i < 3; ++i)
        lb::put_string(program_.block,
                       lb::kHistory + static_cast<size_t>(i) * lb::kHistoryEntrySize,
                       lb::kHistoryEntrySize, "cmd " + std::to_string(i));
    // Tells the writer how many of the three history slots filled above to take.
    program_.carried.history_count = 3;
    const config::IniContents contents = ini_from_program(program_);
    EXPECT_EQ(contents.strings[config::kActiveDirectory], "/tmp");
    EXPECT_EQ(contents.strings[config::kOtherDirectory], "/");
    EXPECT_EQ(contents.history.size(), 3u);

    std::vector<uint8_t> fresh(lb::kBlockSize, 0);
    MainProgram next;
    next.block = fresh.data();
    next.block[lb::kActivePanel] = 0;
    // Panel 0 is active in next, so the active directory goes to panel 0 and the other directory
    // to panel 1.
    ini_to_program(contents, next);
    EXPECT_EQ(
        std::string(lb::get_string(next.block, lb::kPanelDirectory[0], lb::kPanelDirectorySize)),
        "/tmp");
    EXPECT_EQ(
        std::string(lb::get_string(next.block, lb::kPanelDirectory[1], lb::kPanelDirectorySize)),
        "/");
    // The drive follows the mount list, not the saved "Q:".
    const auto drives = platform::drive_list();
    const int drive = platform::drive_of_path(drives, "/tmp");
    ASSERT_GE(drive, 0);
    EXPECT_EQ(std::string(lb::get_string(next.block, lb::kPanelDrive[0], lb::kPanelDriveSize)),
              std::string(1, drives[static_cast<size_t>(drive)].letter) + ":");
    // The history count and the text of the third slot both come through the round trip.
    EXPECT_EQ(next.carried.history_count, 3);
    EXPECT_EQ(std::string(lb::get_string(next.block, lb::kHistory + 2 * lb::kHistoryEntrySize,
                                         lb::kHistoryEntrySize)),
              "cmd 2");
}

// The 301-character active path is left out entirely, drive included, rather than written in part;
// the other panel's /tmp is still set.
TEST_F(SettingsWiring, OverlongDirectoryIsDroppedNotCut) {
    config::IniContents contents;
    contents.strings[config::kActiveDirectory] = "/" + std::string(300, 'd');
    contents.strings[config::kOtherDirectory] = "/tmp";
    ini_to_program(contents, program_);
    EXPECT_EQ(text(lb::kPanelDirectory[0], lb::kPanelDirectorySize), "");
    EXPECT_EQ(text(lb::kPanelDrive[0], lb::kPanelDriveSize), "");
    EXPECT_EQ(text(lb::kPanelDirectory[1], lb::kPanelDirectorySize), "/tmp");
}

}  // namespace
}  // namespace vellum::main
