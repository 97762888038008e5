#include "panels/cursor.h"

#include <gtest/gtest.h>

#include "panels/quick_search.h"
#include "platform/host_files.h"
#include "platform/key_codes.h"

namespace vellum::panels {
namespace {

// A host panel of `count` entries named from `names` (cycled) with ten rows.
Panel numbered_panel(int count, int rows = 10) {
    Panel p;
    p.directory = "/x";
    p.geometry.list_height = rows + 1;
    for (int i = 1; i <= count; ++i) {
        PanelEntry e;
        const std::string name = "f" + std::to_string(i);
        formats::set_field(e.name, name);
        append_entry(p, e, name);
    }
    reset_view(p);
    return p;
}

TEST(Cursor, GoToEntryCentresEntriesOutsideTheRows) {
    Panel p = numbered_panel(100);
    go_to_entry(p, 50);
    EXPECT_EQ(p.first_visible, 45);
    EXPECT_EQ(p.last_visible, 54);
    EXPECT_EQ(p.cursor_row, 6);
    go_to_entry(p, 52);  // inside: only the cursor row
    EXPECT_EQ(p.first_visible, 45);
    EXPECT_EQ(p.cursor_row, 8);
    go_to_entry(p, 99);  // near the end: the last page
    EXPECT_EQ(p.first_visible, 91);
    EXPECT_EQ(p.last_visible, 100);
    EXPECT_EQ(cursor_entry(p), 99);
    go_to_entry(p, 3);  // near the start: the view is reset
    EXPECT_EQ(p.first_visible, 1);
    EXPECT_EQ(cursor_entry(p), 3);
    Panel few = numbered_panel(4);
    go_to_entry(few, 4);
    EXPECT_EQ(few.first_visible, 1);
    EXPECT_EQ(few.last_visible, 4);
    EXPECT_EQ(few.cursor_row, 4);
}

TEST(Cursor, MovementKeysScrollOnlyAtTheEdges) {
    Panel p = numbered_panel(25);
    struct Step {
        std::uint16_t key;
        int entry;
        int first;
    };
    const std::vector<Step> steps = {
        {platform::kKeyUp, 1, 1},     {platform::kKeyDown, 2, 1},   {platform::kKeyEnd, 25, 16},
        {platform::kKeyDown, 25, 16}, {platform::kKeyUp, 24, 16},   {platform::kKeyHome, 1, 1},
        {platform::kKeyPgDn, 10, 1},  {platform::kKeyPgDn, 19, 10}, {platform::kKeyPgDn, 25, 16},
        {platform::kKeyPgUp, 16, 16}, {platform::kKeyPgUp, 7, 7},   {platform::kKeyPgUp, 1, 1},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        CursorMove move{};
        ASSERT_TRUE(cursor_move_for_key(steps[i].key, move));
        move_cursor(p, move);
        EXPECT_EQ(cursor_entry(p), steps[i].entry) << "step " << i;
        EXPECT_EQ(p.first_visible, steps[i].first) << "step " << i;
        EXPECT_EQ(p.last_visible, p.first_visible + 9);
    }
    // Down at the bottom row scrolls by one.
    go_to_entry(p, 10);
    EXPECT_EQ(move_cursor(p, kMoveDown), 1);
    EXPECT_EQ(p.first_visible, 2);
    EXPECT_EQ(p.cursor_row, 10);
    CursorMove move{};
    EXPECT_FALSE(cursor_move_for_key(platform::kKeyLeft, move));
}

TEST(Cursor, EmptyPanelAndFindByName) {
    Panel empty = numbered_panel(0);
    EXPECT_EQ(move_cursor(empty, kMoveDown), -1);
    EXPECT_EQ(cursor_entry(empty), 0);
    Panel p = numbered_panel(30);
    EXPECT_EQ(find_entry_by_name(p, "F27"), 27);  // host names fold letters
    EXPECT_EQ(cursor_entry(p), 27);
    EXPECT_EQ(find_entry_by_name(p, "nothing"), 0);
    EXPECT_EQ(cursor_entry(p), 1);
}

Panel search_panel() {
    Panel p;
    p.directory = "/x";
    p.geometry.list_height = 5;  // four rows
    append_entry(p, formats::parent_entry(), "..");
    const auto add = [&p](const char* name, bool dir) {
        PanelEntry e;
        formats::set_field(e.name, name);
        e.attributes = dir ? platform::kAttrDirectory : platform::kAttrArchive;
        append_entry(p, e, name);
    };
    add("Games", true);       // 2
    add("bravo", false);      // 3
    add("delta", false);      // 4
    add("Gamma.prg", false);  // 5
    add("garden", false);     // 6
    add("zulu", false);       // 7
    reset_view(p);
    return p;
}

TEST(QuickSearch, LongestPrefixFilesFirstFromTheCursorOn) {
    Panel p = search_panel();
    EXPECT_EQ(quick_search_target(p, "G"), 5);           // files before directories
    EXPECT_EQ(quick_search_target(p, "GAR"), 6);         // the longest common prefix
    EXPECT_EQ(quick_search_target(p, "GAMES"), 5);       // "Games" is a directory: files first
    EXPECT_EQ(quick_search_target(p, "GAMMA.PRGX"), 5);  // all names too short: first-letter pass
    EXPECT_EQ(quick_search_target(p, "E"), 4);           // none: greatest first letter not above
    EXPECT_EQ(quick_search_target(p, "A"), 1);  // "." of ".." is the only one not above "A"
    go_to_entry(p, 6);
    // From the cursor on only: "bravo" above the cursor is not found by prefix.
    EXPECT_EQ(quick_search_target(p, "BR"), 3);  // found by the first-letter pass
    EXPECT_EQ(quick_search_target(p, "Z"), 7);
}

TEST(QuickSearch, KeysBuildTheTextAndMoveTheCursor) {
    Panel p = search_panel();
    std::string typed;
    EXPECT_EQ(quick_search_char(platform::alt_letter_code('G')), 'G');
    EXPECT_EQ(quick_search_char(platform::alt_digit_code('0')), '0');
    EXPECT_EQ(quick_search_char(platform::kKeyF1), 0);
    EXPECT_EQ(quick_search_key(p, typed, platform::alt_letter_code('Z')), SearchStep::kChanged);
    EXPECT_EQ(typed, "Z");
    EXPECT_EQ(cursor_entry(p), 7);
    EXPECT_EQ(p.first_visible, 4);  // outside the rows: go to entry
    EXPECT_EQ(quick_search_key(p, typed, platform::kKeyBackspace), SearchStep::kChanged);
    EXPECT_EQ(typed, "");
    EXPECT_EQ(quick_search_key(p, typed, 'd'), SearchStep::kChanged);
    EXPECT_EQ(typed, "D");
    EXPECT_EQ(quick_search_key(p, typed, platform::kKeyEnter), SearchStep::kPassOn);
    EXPECT_EQ(quick_search_key(p, typed, platform::kKeyEsc), SearchStep::kEnd);
    typed = std::string(kQuickSearchLength, 'D');
    EXPECT_EQ(quick_search_key(p, typed, 'D'), SearchStep::kIgnored);
}

}  // namespace
}  // namespace vellum::panels
