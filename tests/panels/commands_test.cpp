/*
 * Tests the panel commands (sorting, tagging, showing, hiding and swapping panels, the mini status
 * choice, drive changes) and the mouse handling against real files in a scratch directory. Each
 * test builds its own TwoPanels, which writes 40 files and an empty "sub" directory, points both
 * panels at them, lays them out on an 80x25 screen and reads them, so no option or tag change
 * carries over between tests. Commands take the PanelEnv built from the EnvFixture and change the
 * fixture's panel set and options, which the tests then read back directly. Entries count from 1,
 * with ".." first and "sub" second.
 */
#include <gtest/gtest.h>

#include "loader/option_index.h"
#include "panel_fixture.h"
#include "panels/cursor.h"
#include "panels/geometry.h"
#include "panels/panel_commands.h"
#include "panels/panel_draw.h"
#include "panels/panel_mouse.h"
#include "panels/panel_read.h"
#include "panels/tags.h"
#include "platform/key_codes.h"

namespace vellum::panels {
namespace {

using loader::Option;
using test::EnvFixture;
using test::ScratchDir;

// Two panels over one directory of 40 files, laid out on 80x25.
struct TwoPanels {
    // The order matters: the files and directories must exist before read_panel lists them, and
    // both panels are laid out before the env is built and used to read them.
    TwoPanels() {
        for (int i = 0; i < 40; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%02d.prg", i);
            // Sizes fall as the number rises, 40 bytes for f00 down to 1 byte for f39, so a sort
            // by size puts f39 first and a reversed one puts f00 first.
            dir.file(name, static_cast<std::size_t>(40 - i));
        }
        dir.dir("sub");
        fx.set.panels[0].directory = dir.path();
        // The right panel lists the empty "sub", so commands and clicks aimed at the right side
        // have little to act on.
        fx.set.panels[1].directory = dir.path() + "/sub";
        lay_out_panels(fx.set, 80, 25, fx.options);
        // env_ is declared after fx and dir, so it is destroyed before the fixture and the
        // directory it refers to.
        env_ = std::make_unique<PanelEnv>(fx.env());
        read_panel(*env_, 0);
        read_panel(*env_, 1);
    }
    PanelEnv& env() { return *env_; }
    Panel& left() { return fx.set.panels[0]; }
    Panel& right() { return fx.set.panels[1]; }

    ScratchDir dir;
    EnvFixture fx;
    std::unique_ptr<PanelEnv> env_;
};

TEST(Commands, SortOrderCodesKeepTheCursorEntry) {
    TwoPanels t;
    // The cursor is placed on f05 first, so the check after the sort shows that the cursor follows
    // the entry and not its row.
    find_entry_by_name(t.left(), "f05.prg");
    EXPECT_TRUE(sort_command(t.env(), 1013));  // left: by size
    EXPECT_EQ(t.fx.options[Option::SortOrder], 3);
    EXPECT_EQ(full_entry_name(t.left(), cursor_entry(t.left())), "f05.prg");
    // Entry 1 is ".." and entry 2 is "sub", so index 3 holds the first file; by size that is f39
    // with 1 byte.
    EXPECT_EQ(full_entry_name(t.left(), 3), "f39.prg");  // smallest after ".." and "sub"
    EXPECT_TRUE(sort_command(t.env(), 1018));            // descending
    EXPECT_EQ(t.fx.options[Option::ReverseSort], 1);
    EXPECT_EQ(full_entry_name(t.left(), 3), "f00.prg");
    EXPECT_TRUE(sort_command(t.env(), 1017));
    EXPECT_EQ(t.fx.options[Option::ReverseSort], 0);
    EXPECT_TRUE(sort_command(t.env(), 1024));  // right: unsorted
    // at() with side 1 reads the right panel's own value, while the plain index still reads the
    // left one, which keeps 3.
    EXPECT_EQ(t.fx.options.at(Option::SortOrder, 1), 4);
    EXPECT_EQ(t.fx.options[Option::SortOrder], 3);
    // These two codes are not taken by sort_command, which returns false.
    EXPECT_FALSE(sort_command(t.env(), 1015));
    EXPECT_FALSE(sort_command(t.env(), 1030));
}

TEST(Commands, SelectInvertAndRememberedPatterns) {
    TwoPanels t;
    std::vector<std::string> titles;
    // The prompt records every title it is asked with. The first time the field is empty; later it
    // must offer the remembered pattern, which is stored in upper case although "f0*.*" was typed.
    const PatternInput ask = [&](std::string_view title, std::string& text) {
        titles.emplace_back(title);
        EXPECT_EQ(text, titles.size() == 1 ? "" : "F0*.*");
        text = "f0*.*";
        return true;
    };
    EXPECT_TRUE(select_command(t.env(), platform::kKeyGreyPlus, ask));
    EXPECT_EQ(t.fx.set.select_patterns, "F0*.*");
    t.left().summary_valid = false;
    int tagged = 0;
    for (const PanelEntry& e : t.left().entries) {
        tagged += e.tag == kTagged ? 1 : 0;
    }
    // f00 to f09 match "F0*.*", so 10 entries are tagged; "sub" and ".." do not match.
    EXPECT_EQ(tagged, 10);
    // Alt+Grey- clears every tag without calling the prompt, so the title list still holds one
    // entry.
    EXPECT_TRUE(select_command(t.env(), platform::kKeyAltGreyMinus, ask));  // no question
    EXPECT_EQ(titles.size(), 1u);
    for (const PanelEntry& e : t.left().entries) {
        EXPECT_EQ(e.tag, kUntagged);
    }
    // A prompt that returns false stands for Esc; the command still reports that it handled the
    // key.
    EXPECT_TRUE(
        select_command(t.env(), platform::kKeyGreyMinus, [](std::string_view title, std::string&) {
            EXPECT_EQ(title, " Deselect Files ");
            return false;  // Esc
        }));
    // Inverting flips "sub" at entry 2 to tagged while ".." at entry 1 stays untagged.
    EXPECT_TRUE(invert_command(t.env(), platform::kKeyGreyStar));
    EXPECT_EQ(entry_at(t.left(), 1).tag, kUntagged);
    EXPECT_EQ(entry_at(t.left(), 2).tag, kTagged);
    // F1 is neither a select nor an invert key, so both commands return false.
    EXPECT_FALSE(invert_command(t.env(), platform::kKeyF1));
    EXPECT_FALSE(select_command(t.env(), platform::kKeyF1, ask));
}

TEST(Commands, SelectWithoutPromptTakesEveryEntry) {
    TwoPanels t;
    t.fx.set.select_patterns = "F0*.*";
    // Fails the test if any of the select-all or deselect-all keys asks for a pattern.
    const PatternInput never = [](std::string_view, std::string&) {
        ADD_FAILURE() << "no prompt expected";
        return false;
    };
    const auto tagged = [&t] {
        int n = 0;
        for (const PanelEntry& e : t.left().entries) {
            n += e.tag == kTagged ? 1 : 0;
        }
        return n;
    };
    for (const std::uint16_t code :
         {platform::kKeyAltGreyPlus, platform::kKeyCtrlGreyPlus, platform::kKeyAltEquals}) {
        clear_selections(t.left());
        EXPECT_TRUE(select_command(t.env(), code, never));
        // With IncludeDirsInTag off, only the 40 files are tagged.
        EXPECT_EQ(tagged(), 40) << code;  // every file; ".." and "sub" stay untagged
        EXPECT_EQ(entry_at(t.left(), 1).tag, kUntagged);
    }
    t.fx.options[Option::IncludeDirsInTag] = 1;
    EXPECT_TRUE(select_command(t.env(), platform::kKeyAltGreyPlus, never));
    // With IncludeDirsInTag on, "sub" joins the files for 41 entries, but ".." is still left out.
    EXPECT_EQ(tagged(), 41);
    for (const std::uint16_t code :
         {platform::kKeyAltGreyMinus, platform::kKeyCtrlGreyMinus, platform::kKeyAltMinus}) {
        // Everything is tagged again before each deselect key, so each key is checked on a full
        // tag set.
        EXPECT_TRUE(select_command(t.env(), platform::kKeyAltGreyPlus, never));
        EXPECT_TRUE(select_command(t.env(), code, never));
        EXPECT_EQ(tagged(), 0) << code;
    }
    EXPECT_EQ(t.fx.set.select_patterns, "F0*.*");  // the remembered text is kept
}

TEST(Commands, PanelsOnOffSwapAndMiniStatus) {
    TwoPanels t;
    t.fx.set.active = 1;
    // Hiding the active right panel returns false and moves the focus to the left panel.
    EXPECT_FALSE(toggle_panel(t.env(), 1));
    EXPECT_EQ(t.fx.set.active, 0);  // the active panel went away
    // Swapping is refused while one panel is hidden.
    EXPECT_FALSE(swap_panels(t.env()));
    EXPECT_TRUE(toggle_panel(t.env(), 1));
    toggle_all_panels(t.env());
    EXPECT_FALSE(panel_shown(t.env(), 0) || panel_shown(t.env(), 1));
    toggle_all_panels(t.env());
    EXPECT_TRUE(panel_shown(t.env(), 0) && panel_shown(t.env(), 1));

    const std::string left_dir = t.left().directory;
    const std::string right_dir = t.right().directory;
    // The right side's sort order is set before the swap to show that options belong to the side,
    // not to the directory that moves.
    t.fx.options.at(Option::SortOrder, 1) = 3;  // options stay with their side
    EXPECT_TRUE(swap_panels(t.env()));
    EXPECT_EQ(t.left().directory, right_dir);
    EXPECT_EQ(t.right().directory, left_dir);
    EXPECT_EQ(t.fx.options.at(Option::SortOrder, 1), 3);
    // The right side now lists the old left directory and, with its SortOrder of 3, puts the
    // 1-byte f39 at entry 3.
    EXPECT_EQ(full_entry_name(t.right(), 3), "f39.prg");  // the right panel sorts by size

    // The default gives 2; each value passed to apply_mini_status comes back from
    // mini_status_preselect, except that DiskFreeLine set to 1 makes the preselection 0.
    EXPECT_EQ(mini_status_preselect(t.fx.options), 2);
    apply_mini_status(t.fx.options, 1);
    EXPECT_EQ(mini_status_preselect(t.fx.options), 1);
    apply_mini_status(t.fx.options, 3);
    EXPECT_EQ(mini_status_preselect(t.fx.options), 3);
    t.fx.options[Option::DiskFreeLine] = 1;
    EXPECT_EQ(mini_status_preselect(t.fx.options), 0);
    apply_mini_status(t.fx.options, 0);
    // Applying 0 leaves DiskFreeLine at 1.
    EXPECT_EQ(t.fx.options[Option::DiskFreeLine], 1);
}

TEST(Commands, ChangeDriveAndDialogStart) {
    TwoPanels t;
    const std::string mount = t.dir.dir("mnt");
    // The table holds three drives: r on "/", d on the scratch "mnt" directory and x on a path
    // that does not exist.
    t.fx.drives = parse_mount_table("r / ext4 rw 0 0\nd " + mount +
                                    " ext4 rw 0 0\nx /nonexistent/vellum ext4 rw 0 0\n");
    // The left panel starts at 0; once the right panel has moved to D:, its start is 1, the place
    // of the d line in the table.
    EXPECT_EQ(drive_dialog_start(t.env(), 0), 0);
    // The right panel is hidden first, so the check at 449 shows that change_drive shows it again.
    t.fx.options.at(Option::PanelShown, 1) = 0;
    t.fx.set.active = 0;
    // A lower-case letter is accepted; success returns 0 and the panel's drive is shown as "D:".
    EXPECT_EQ(change_drive(t.env(), 1, 'd'), 0);
    EXPECT_EQ(t.right().directory, mount);
    EXPECT_EQ(t.right().drive, "D:");
    EXPECT_TRUE(panel_shown(t.env(), 1));
    EXPECT_EQ(drive_dialog_start(t.env(), 1), 1);
    // Each failure returns 1, records its message in the fake prompter and leaves the panel on its
    // old directory.
    EXPECT_EQ(change_drive(t.env(), 1, 'E'), 1);
    EXPECT_EQ(t.fx.prompter.messages.back()[0],
              "\xF7"
              "CUnable to read drive E:");
    EXPECT_EQ(change_drive(t.env(), 1, 'Q'), 1);
    EXPECT_EQ(t.fx.prompter.messages.back()[0],
              "\xF7"
              "CDrive Q: doesn't exist!");
    EXPECT_EQ(t.right().directory, mount);
}

// Each event is written as {kind, button, column, row}; going by the comments, kind 1 is a press,
// 2 a release, 3 a drag and 4 a double click, and button 1 is left and 2 is right.
TEST(Mouse, PressClickDragTagAndScrollBar) {
    TwoPanels t;
    PanelMouseState state;
    Panel& l = t.left();
    ASSERT_EQ(entry_count(l), 42);
    // The list starts two rows below the panel's top, under the frame row and the titles row.
    const int list_top = l.geometry.top + 2;
    // A press in the right panel makes it active.
    EXPECT_EQ(panel_mouse(t.env(), state, {1, 1, 50, list_top}), MouseOutcome::kRedraw);
    EXPECT_EQ(t.fx.set.active, 1);
    // Left press on the fourth list row of the left panel.
    EXPECT_EQ(panel_mouse(t.env(), state, {1, 1, 5, list_top + 3}), MouseOutcome::kRedraw);
    EXPECT_EQ(t.fx.set.active, 0);
    // With first_visible at 1, the fourth list row shows entry 4.
    EXPECT_EQ(cursor_entry(l), 4);
    // On the last list row the list scrolls by one.
    const int rows = l.geometry.list_rows();
    // A press on the last visible row moves the cursor to entry rows and scrolls the list by one,
    // so first_visible becomes 2.
    panel_mouse(t.env(), state, {1, 1, 5, list_top + rows - 1});
    EXPECT_EQ(l.first_visible, 2);
    EXPECT_EQ(cursor_entry(l), rows);
    // Right press and drag tag; the first entry decides; ".." never.
    panel_mouse(t.env(), state, {1, 2, 5, list_top + 2});
    panel_mouse(t.env(), state, {3, 2, 5, list_top + 3});
    panel_mouse(t.env(), state, {2, 2, 5, list_top + 3});
    EXPECT_EQ(entry_at(l, 4).tag, kTagged);
    EXPECT_EQ(entry_at(l, 5).tag, kTagged);
    scroll_to(l, 1);
    // Even when the press lands on "..", it stays untagged.
    panel_mouse(t.env(), state, {1, 2, 5, list_top});
    EXPECT_EQ(entry_at(l, 1).tag, kUntagged);
    // Double click opens.
    EXPECT_EQ(panel_mouse(t.env(), state, {4, 1, 5, list_top + 1}), MouseOutcome::kOpen);
    EXPECT_EQ(cursor_entry(l), 2);
    // Scroll bar: the row below the titles row... the last track row is the last page.
    const int bar = l.geometry.left + l.geometry.width - 1;
    const int h = l.geometry.list_height;
    // Row top+1+h-2 is the last track row, which jumps to the last page, first_visible 42-h+2.
    panel_mouse(t.env(), state, {1, 1, bar, l.geometry.top + 1 + h - 2});
    EXPECT_EQ(l.first_visible, 42 - h + 2);
    // Dragging onto the arrow at row top+1 steps back one line, to 42-h+1.
    panel_mouse(t.env(), state, {3, 1, bar, l.geometry.top + 1});  // drag onto the up arrow
    EXPECT_EQ(l.first_visible, 42 - h + 1);
    panel_mouse(t.env(), state, {3, 1, bar, l.geometry.top + 2});  // track row 1: the top
    EXPECT_EQ(l.first_visible, 1);
    // After the release the state's scroll_side is left at -1.
    panel_mouse(t.env(), state, {2, 1, bar, l.geometry.top + 2});
    EXPECT_EQ(state.scroll_side, -1);
    // Nothing under the pointer.
    EXPECT_EQ(panel_mouse(t.env(), state, {1, 1, 5, 24}), MouseOutcome::kNone);
}

TEST(Mouse, RightClicksOnTitlesSortAndOnTheFrameSwitchLayout) {
    TwoPanels t;
    PanelMouseState state;
    Panel& l = t.left();
    const int title_row = l.geometry.top + 1;
    // Column 17 falls on the "Size" title, so a right click there sorts by size, putting f39 at
    // entry 3.
    panel_mouse(t.env(), state, {1, 2, 1 + 16, title_row});  // "Size"
    EXPECT_EQ(t.fx.options[Option::SortOrder], 3);
    EXPECT_EQ(full_entry_name(l, 3), "f39.prg");
    // A second right click on the same title keeps the order and reverses it, so f00 comes first.
    panel_mouse(t.env(), state, {1, 2, 1 + 17, title_row});  // again: reverse
    EXPECT_EQ(t.fx.options[Option::ReverseSort], 1);
    EXPECT_EQ(full_entry_name(l, 3), "f00.prg");
    // Column 35 falls on the "Time" title, which sets SortOrder to 2.
    panel_mouse(t.env(), state, {1, 2, 1 + 34, title_row});  // "Time": date order
    EXPECT_EQ(t.fx.options[Option::SortOrder], 2);
    // A right click on the frame row at the panel's top switches the host layout option and the
    // panel to layout 1.
    panel_mouse(t.env(), state, {1, 2, 10, l.geometry.top});
    EXPECT_EQ(t.fx.options[Option::AltLayoutHost], 1);
    EXPECT_EQ(l.layout, 1);
}

}  // namespace
}  // namespace vellum::panels
