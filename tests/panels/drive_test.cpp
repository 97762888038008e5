/*
 * Tests the drive layer, which turns a mount-table text into a DriveList with one letter per mount
 * point, and the dialog and panel keys built on it. parse_mount_table builds the list, which
 * drive_name_for_path and drive_index_by_letter then query. DialogFixture parses a three-drive
 * table: C is "/", D is a scratch mount and E is a path that does not exist. It also lays out an
 * 80x25 panel set. Keys are queued on the harness's fake console before each dialog or key call
 * that reads them.
 */
#include <gtest/gtest.h>

#include "loader/option_index.h"
#include "panel_fixture.h"
#include "panels/drive_dialog.h"
#include "panels/drives.h"
#include "panels/geometry.h"
#include "panels/panel_keys.h"
#include "panels/panel_read.h"
#include "platform/key_codes.h"
#include "tests/ui/ui_fixture.h"

namespace vellum::panels {
namespace {

using loader::Option;
using test::EnvFixture;
using test::ScratchDir;

// The table mixes pseudo file systems (proc, sysfs, tmpfs on /dev/shm), a repeated /home and an
// octal-escaped space. Four drives are expected: "/" first as C, then /home, /media/my stick and
// /tmp as D, E and F.
TEST(DriveList, MountTableParsing) {
    const std::string table =
        "proc /proc proc rw 0 0\n"
        "/dev/sda2 /home ext4 rw 0 0\n"
        "overlay / overlay rw 0 0\n"
        "tmpfs /dev/shm tmpfs rw 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "/dev/sdb1 /media/my\\040stick vfat rw 0 0\n"
        "/dev/sda3 /home ext4 rw 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n";
    const DriveList list = parse_mount_table(table);
    ASSERT_EQ(list.drives.size(), 4u);
    EXPECT_EQ(list.drives[0].root, "/");
    EXPECT_EQ(list.drives[0].letter, 'C');
    EXPECT_EQ(list.drives[1].root, "/home");
    EXPECT_EQ(list.drives[2].root, "/media/my stick");
    EXPECT_EQ(list.drives[3].root, "/tmp");
    EXPECT_EQ(list.drives[3].letter, 'F');
    // A path goes to the drive with the longest root that matches at a directory boundary.
    // "/home/user/x" gets D, not C, while "/homework" is not under "/home" and falls to C.
    EXPECT_EQ(drive_name_for_path(list, "/home/user/x"), "D:");
    EXPECT_EQ(drive_name_for_path(list, "/homework"), "C:");
    EXPECT_EQ(drive_name_for_path(list, "/media/my stick"), "E:");
    // Letter lookup ignores case, so 'f' finds index 3; a letter past the last drive gives -1.
    EXPECT_EQ(drive_index_by_letter(list, 'f'), 3);
    EXPECT_EQ(drive_index_by_letter(list, 'G'), -1);
    // Forty mounts, /m0 to /m39, plus the root would need 41 letters, but only C to Z (24 letters)
    // are handed out.
    std::string many;
    for (int i = 0; i < 40; ++i) {
        many += "d /m" + std::to_string(i) + " ext4 rw 0 0\n";
    }
    // Letters run from C to Z and no further.
    const DriveList capped = parse_mount_table(many);
    ASSERT_EQ(capped.drives.size(), 24u);
    EXPECT_EQ(capped.drives.back().letter, 'Z');
    EXPECT_EQ(capped.drives.front().root, "/");  // "/" is always there
    EXPECT_EQ(parse_mount_table("").drives.size(), 1u);
    EXPECT_FALSE(scan_drives().drives.empty());
}

TEST(DriveList, PathsFreeSpaceAndWriteProtection) {
    // parent_directory stops at "/", and join_path adds no second slash after the root.
    EXPECT_EQ(parent_directory("/a/b"), "/a");
    EXPECT_EQ(parent_directory("/a"), "/");
    EXPECT_EQ(parent_directory("/"), "/");
    EXPECT_EQ(join_path("/", "x"), "/x");
    EXPECT_EQ(join_path("/a", "x"), "/a/x");
    ScratchDir dir;
    std::uint64_t bytes = 0;
    EXPECT_TRUE(free_bytes(dir.path(), bytes));
    EXPECT_FALSE(free_bytes("/nonexistent/vellum", bytes));
    // write_protect_test returns true when a place cannot be written, and a missing path counts as
    // protected.
    EXPECT_FALSE(write_protect_test(dir.path()));
    EXPECT_TRUE(write_protect_test("/nonexistent/vellum"));
    EXPECT_TRUE(write_protect_test("/proc"));
    // existing_ancestor walks up from a path that does not exist to the nearest directory that
    // does, here the scratch directory.
    EXPECT_EQ(existing_ancestor(dir.path() + "/a/b/c"), dir.path());
    ::chmod(dir.path().c_str(), 0755);
    const std::string ro = dir.dir("ro");
    ::chmod(ro.c_str(), 0555);
    // The check runs without privileges because root writes regardless of mode bits. A result of 0
    // means ro was reported as protected, and the test treats -1 as the check not having run.
    const int result = test::run_unprivileged([&] { return write_protect_test(ro) ? 0 : 1; });
    ASSERT_NE(result, -1);
    EXPECT_EQ(result, 0);
}

// The left panel is in the scratch directory, which is on C because mnt is only a subdirectory of
// it; the right panel is at the root.
struct DialogFixture {
    DialogFixture() {
        mount = dir.dir("mnt");
        fx.drives = parse_mount_table("r / ext4 rw 0 0\nd " + mount +
                                      " ext4 rw 0 0\nx /nonexistent/vellum ext4 rw 0 0\n");
        lay_out_panels(fx.set, 80, 25, fx.options);
        fx.set.panels[0].directory = dir.path();
        fx.set.panels[1].directory = "/";
    }
    ScratchDir dir;
    std::string mount;
    EnvFixture fx;
    ui::test::UiHarness h;
};

TEST(DriveDialog, BoxPlacementKeysAndSides) {
    DialogFixture d;
    PanelEnv env = d.fx.env();
    // The widths are pinned: at least 28 for the box text, 29 for 8 or 12 drives, and 37 for 30
    // drives, with 40 as the second argument.
    EXPECT_EQ(drive_box_width(3, 40), 28);  // at least as wide as its text
    EXPECT_EQ(drive_box_width(8, 40), 29);
    EXPECT_EQ(drive_box_width(12, 40), 29);
    EXPECT_EQ(drive_box_width(30, 40), 37);
    int side = 0;
    std::vector<std::string> seen;
    // While the dialog waits for a key, rows 5 to 7 (28 columns from column 1) are captured so the
    // drawn box can be checked.
    d.h.console.on_wait = [&](ui::test::FakeConsole&) {
        seen.push_back(d.h.text(5, 1, 28) + "|" + d.h.text(6, 1, 28) + "|" + d.h.text(7, 1, 28));
    };
    d.h.console.key('e');
    EXPECT_EQ(choose_drive_box(d.h.ui, env, side), 'E');
    ASSERT_FALSE(seen.empty());
    // Row 5 is the top frame with the title, row 6 the text, row 7 the drives.
    EXPECT_NE(seen[0].find("Change Drive"), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find("left panel"), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find(" C  D  E "), std::string::npos) << seen[0];
    d.h.console.on_wait = nullptr;
    // Esc changes nothing; Enter takes the preselected drive (the panel's own).
    d.h.console.key(platform::kKeyEsc);
    EXPECT_EQ(choose_drive_box(d.h.ui, env, side), 0);
    // The cursor starts on C, the left panel's own drive, and Right moves it to D.
    d.h.console.key(platform::kKeyRight);
    d.h.console.key(platform::kKeyEnter);
    EXPECT_EQ(choose_drive_box(d.h.ui, env, side), 'D');
    // Alt-F2 in the left box opens the right one instead.
    d.h.console.key(platform::kKeyAltF2);
    d.h.console.key('c');
    EXPECT_EQ(choose_drive_box(d.h.ui, env, side), 'C');
    EXPECT_EQ(side, 1);
    EXPECT_EQ(ui::open_window_count(d.h.ui), 0);
}

TEST(DriveDialog, UnreadableDriveReportsAndReopens) {
    DialogFixture d;
    PanelEnv env = d.fx.env();
    d.fx.options.at(Option::PanelShown, 1) = 0;  // right panel hidden
    d.h.console.key('e');
    d.h.console.key('d');
    // E: does not exist, so the dialog reports it and opens again. The queued 'd' then picks the
    // scratch mount, and the call returns 1.
    EXPECT_EQ(change_drive_dialog(d.h.ui, env, 1), 1);
    ASSERT_EQ(d.fx.prompter.messages.size(), 1u);
    EXPECT_EQ(d.fx.prompter.messages[0][0],
              "\xF7"
              "CUnable to read drive E:");
    EXPECT_EQ(d.fx.set.panels[1].directory, d.mount);
    EXPECT_EQ(d.fx.options.at(Option::PanelShown, 1), 1);
    EXPECT_EQ(d.fx.set.active, 0);  // the other panel is shown: it stays active
    // This write has no side argument and hides the left panel, so the next choice must make the
    // right panel active.
    d.fx.options[Option::PanelShown] = 0;
    d.h.console.key('c');
    EXPECT_EQ(change_drive_dialog(d.h.ui, env, 1), 1);
    EXPECT_EQ(d.fx.set.active, 1);  // the other one is hidden
    EXPECT_EQ(d.fx.set.panels[1].directory, "/");
}

// The panel has five rows: the parent row plus four files. Rows are 1-based, so End puts the
// cursor on row entry_count.
TEST(PanelKeys, MovementInsertHeightAndQuickSearch) {
    DialogFixture d;
    for (const char* name : {"alpha", "beta", "gamma", "delta"}) {
        d.dir.file(name);
    }
    PanelEnv env = d.fx.env();
    read_panel(env, 0);
    Panel& p = d.fx.set.panels[0];
    EXPECT_TRUE(panel_file_key(env, platform::kKeyEnd));
    EXPECT_EQ(cursor_entry(p), entry_count(p));
    EXPECT_TRUE(panel_file_key(env, platform::kKeyHome));
    EXPECT_TRUE(panel_file_key(env, platform::kKeyDown));
    EXPECT_TRUE(panel_file_key(env, platform::kKeyIns));
    EXPECT_EQ(entry_at(p, 2).tag, kTagged);
    EXPECT_EQ(cursor_entry(p), 3);
    // F5 is not a movement key, so panel_file_key returns false and leaves it to other handlers.
    EXPECT_FALSE(panel_file_key(env, platform::kKeyF5));

    const int before = p.geometry.height;
    // Alt-Up shrinks the panel by one row and Alt-Down grows it back; panel_height_key returns
    // false for a plain Up.
    EXPECT_TRUE(panel_height_key(env, platform::kKeyAltUp, 80, 25));
    EXPECT_EQ(p.geometry.height, before - 1);
    EXPECT_TRUE(panel_height_key(env, platform::kKeyAltDown, 80, 25));
    EXPECT_EQ(p.geometry.height, before);
    EXPECT_FALSE(panel_height_key(env, platform::kKeyUp, 80, 25));

    QuickSearch search;
    EXPECT_FALSE(quick_search_event(env, search, 'g'));  // plain letters do not start it
    // Alt plus a letter starts the search and moves the cursor to a matching entry, here gamma.
    EXPECT_TRUE(quick_search_event(env, search, platform::alt_letter_code('G')));
    EXPECT_TRUE(search.active);
    EXPECT_EQ(full_entry_name(p, cursor_entry(p)), "gamma");
    EXPECT_TRUE(quick_search_event(env, search, platform::kKeyBackspace));
    EXPECT_TRUE(quick_search_event(env, search, 'd'));
    EXPECT_EQ(full_entry_name(p, cursor_entry(p)), "delta");
    platform::CellScreen screen(80, 25);
    draw_search_box(screen, ui::kDefaultColourSet, p, search.typed);
    // Reads the first 40 cells of a row, the left half of the 80-column screen.
    const auto row_text = [&](int row) {
        std::string text;
        for (int c = 0; c < 40; ++c) {
            text += static_cast<char>(screen.at(c, row).ch);
        }
        return text;
    };
    // " Search: " is the box's title; the typed text is alone inside.
    const int bottom = p.geometry.top + p.geometry.height;
    const std::string title = row_text(bottom - 3);
    EXPECT_NE(title.find("\xC4 Search: \xC4"), std::string::npos) << title;
    const std::string inside = row_text(bottom - 2);
    EXPECT_NE(inside.find("\xB3 D                \xB3"), std::string::npos) << inside;
    EXPECT_EQ(screen.cursor_col(), static_cast<int>(inside.find('D')) + 1);
    // Enter closes the search but returns false, so the panel still gets the key.
    EXPECT_FALSE(quick_search_event(env, search, platform::kKeyEnter));  // ends, goes on
    EXPECT_FALSE(search.active);
    EXPECT_TRUE(quick_search_event(env, search, platform::alt_letter_code('B')));
    EXPECT_TRUE(quick_search_event(env, search, platform::kKeyEsc));
    EXPECT_FALSE(search.active);
}

}  // namespace
}  // namespace vellum::panels
