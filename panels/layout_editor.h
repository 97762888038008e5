// The panel layout editor: a working copy of the ten column layouts shown
// on a sample panel, where titles, separator lines and data columns are
// placed, moved and deleted, and the copy kept or dropped at the end.
#pragma once

#include <array>
#include <string_view>

#include "panels/layouts.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::panels {

inline constexpr int kEditorPositions = kLayoutWidth;

// The three lists of a layout, in the editor's row order.
enum EditorList : int { kEditorTitles = 0, kEditorLines = 1, kEditorColumns = 2 };

inline constexpr std::array<std::string_view, kLayoutCount> kLayoutNames = {
    "DOS standard",     "DOS alternate",    "Disk standard",    "Disk alternate",
    "T64 standard",     "T64 alternate",    "ARC/SDA standard", "ARC/SDA alternate",
    "P00/LNX standard", "P00/LNX alternate"};

// The editor's names of an item kind (1 to 10) as a column and as a title.
std::string_view column_item_name(int kind);
std::string_view title_item_name(int kind);
// The title kinds a class offers, in list order; 0 ends the list.
std::array<int, 7> titles_offered(int panel_class);

// Positions an item covers: a title its title width, a column its width in
// the class, a line one.
int editor_item_width(int panel_class, int list, int kind);

// Which of the 38 positions the titles (row 0) or the data columns (row 1)
// cover; lines cover both rows. `skip_list`/`skip_index` leave one item out.
using Occupancy = std::array<bool, kEditorPositions>;
Occupancy occupancy(const Layout& layout, int panel_class, int row, int skip_list = -1,
                    int skip_index = -1);

enum class PlaceResult { kPlaced, kListFull, kNoRoom };
// A new item at the leftmost free run of positions as wide as the item.
PlaceResult place_new_item(Layout& layout, int panel_class, int list, int kind);
// Moves an item one position left (-1) or right (1) when the positions it
// would cover are free and inside the panel; false when it cannot.
bool move_item(Layout& layout, int panel_class, int list, int index, int step);
void delete_item(Layout& layout, int list, int index);

// Runs the editor on `live`, starting on layout `start`; answers true when
// the user kept changed layouts (copied into `live`).
bool edit_panel_layouts(ui::Ui& ui, LayoutTable& live, int start);

}  // namespace vellum::panels
