// The layout editor's placing, moving and deleting rules on plain layouts.
#include "panels/layout_editor.h"

#include <gtest/gtest.h>

#include "panels/panel.h"

namespace vellum::panels {
namespace {

// Builds a layout whose three lists hold just the given items, in the order given, with each
// list's count set to how many were passed.
Layout layout_with(std::initializer_list<LayoutItem> titles,
                   std::initializer_list<LayoutItem> lines,
                   std::initializer_list<LayoutItem> columns) {
    Layout l;
    // Each item goes into the slot at the current count, and then the count is raised. On a fresh
    // Layout the count starts at 0, so the first item lands in slot 0.
    const auto fill = [](LayoutList& list, std::initializer_list<LayoutItem> items) {
        for (const LayoutItem& item : items)
            list.items[list.count++] = item;
    };
    fill(l.titles, titles);
    fill(l.lines, lines);
    fill(l.columns, columns);
    return l;
}

// Kinds outside the named range give an empty name: 0 for columns and 11 for titles here. A
// column's editor width is whatever column_width gives for that class and kind.
TEST(LayoutEditor, ItemNamesAndWidths) {
    EXPECT_EQ(column_item_name(3), "1 char attrib");
    EXPECT_EQ(title_item_name(8), "Track/Sector");
    EXPECT_EQ(column_item_name(0), "");
    EXPECT_EQ(title_item_name(11), "");
    EXPECT_EQ(editor_item_width(kClassDisk, kEditorTitles, 8), 7);
    EXPECT_EQ(editor_item_width(kClassHost, kEditorTitles, 2), 3);
    EXPECT_EQ(editor_item_width(kClassHost, kEditorLines, 1), 1);
    EXPECT_EQ(editor_item_width(kClassDisk, kEditorColumns, 4), column_width(kClassDisk, 4));
    EXPECT_EQ((titles_offered(kClassTape)), (std::array<int, 7>{1, 3, 4, 9, 0, 0, 0}));
    EXPECT_EQ(kLayoutNames[6], "ARC/SDA standard");
}

TEST(LayoutEditor, PlacingGoesToTheLeftmostFreeRun) {
    Layout l = layout_with({{1, 0}}, {{1, 4}}, {});
    // A title of width 4 cannot start at 0 (taken) nor cover the line at 4.
    ASSERT_EQ(place_new_item(l, kClassHost, kEditorTitles, 4), PlaceResult::kPlaced);
    // The new title is appended after the existing one, so it sits in slot 1.
    EXPECT_EQ(l.titles.count, 2);
    EXPECT_EQ(l.titles.items[1].kind, 4);
    // Cells 0-3 hold the first title and cell 4 holds the line, so the first run of four free
    // cells starts at 5.
    EXPECT_EQ(l.titles.items[1].x, 5);
    // A line needs a place free in both rows: 0-3 and 4 and 5-8 are taken.
    ASSERT_EQ(place_new_item(l, kClassHost, kEditorLines, 1), PlaceResult::kPlaced);
    // The title row is taken from 0 to 8, so 9 is the first cell that is free in both rows.
    EXPECT_EQ(l.lines.items[1].x, 9);
}

TEST(LayoutEditor, LimitsRefuseAndChangeNothing) {
    Layout full;
    for (int i = 0; i < 8; ++i)
        full.columns.items[static_cast<size_t>(i)] = {4, static_cast<uint8_t>(i * 4)};
    full.columns.count = 8;
    // This copy shows that the refused call left the list as it was.
    const Layout before = full;
    EXPECT_EQ(place_new_item(full, kClassHost, kEditorColumns, 5), PlaceResult::kListFull);
    EXPECT_EQ(full.columns.count, before.columns.count);
    // Lines everywhere: no room for anything in the data row.
    Layout lines;
    for (int i = 0; i < 8; ++i)
        lines.lines.items[static_cast<size_t>(i)] = {1, static_cast<uint8_t>(i * 5 + 2)};
    lines.lines.count = 8;
    // A ninth line is refused because the list is full, before any question of room comes up.
    EXPECT_EQ(place_new_item(lines, kClassHost, kEditorLines, 1), PlaceResult::kListFull);
    // The column list is empty, so this refusal is for lack of room, a different result from a
    // full list.
    EXPECT_EQ(place_new_item(lines, kClassHost, kEditorColumns, 1), PlaceResult::kNoRoom);
    EXPECT_EQ(lines.columns.count, 0);
}

TEST(LayoutEditor, MovingStopsAtItemsAndEdges) {
    Layout l = layout_with({}, {{1, 10}}, {{4, 0}});
    const int width = column_width(kClassHost, 4);
    EXPECT_FALSE(move_item(l, kClassHost, kEditorColumns, 0, -1));  // the left edge
    int moved = 0;
    // Steps right one cell at a time until move_item answers false, counting each step that
    // succeeds.
    while (move_item(l, kClassHost, kEditorColumns, 0, 1))
        ++moved;
    // The column stops with its last cell just left of the line at 10, so its x is 10 minus its
    // width.
    EXPECT_EQ(l.columns.items[0].x, 10 - width);  // up to the line
    EXPECT_EQ(moved, 10 - width);
    // A line cannot move onto the column either.
    EXPECT_FALSE(move_item(l, kClassHost, kEditorLines, 0, -1));
    EXPECT_TRUE(move_item(l, kClassHost, kEditorLines, 0, 1));
    // Setting x directly skips the editor's checks. 37 is taken as the last cell, so moving right
    // must fail there.
    l.lines.items[0].x = 37;
    EXPECT_FALSE(move_item(l, kClassHost, kEditorLines, 0, 1));  // the right edge
    delete_item(l, kEditorColumns, 0);
    EXPECT_EQ(l.columns.count, 0);
    // A deleted slot is cleared to kind 0, not just left beyond the count.
    EXPECT_EQ(l.columns.items[0].kind, 0);
}

TEST(LayoutEditor, OccupancyOfBothRows) {
    const Layout l = layout_with({{8, 2}}, {{1, 12}}, {{1, 20}});
    // Row 0 is the title row and row 1 is the data row. The disk title of kind 8 is 7 wide, so at
    // x 2 it covers cells 2-8.
    const Occupancy titles = occupancy(l, kClassDisk, 0);
    const Occupancy data = occupancy(l, kClassDisk, 1);
    EXPECT_FALSE(titles[1]);
    EXPECT_TRUE(titles[2]);
    EXPECT_TRUE(titles[8]);
    EXPECT_FALSE(titles[9]);
    // A line marks its cell in both rows, while a column marks only the data row.
    EXPECT_TRUE(titles[12]);
    EXPECT_TRUE(data[12]);
    EXPECT_FALSE(data[2]);
    EXPECT_TRUE(data[20]);
    EXPECT_FALSE(titles[20]);
    // The extra arguments leave out title slot 0, so cells held only by that item read as free.
    const Occupancy skipped = occupancy(l, kClassDisk, 0, kEditorTitles, 0);
    EXPECT_FALSE(skipped[2]);
}

}  // namespace
}  // namespace vellum::panels
