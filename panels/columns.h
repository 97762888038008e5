#pragma once
// The text of one list cell by column kind, as CP437, exactly as wide as the
// column is in the panel's class.
#include <string>
#include <vector>

#include "panels/layouts.h"
#include "panels/panel.h"

namespace vellum::panels {

struct ColumnStyle {
    bool clock_24_hour = false;
    bool c64_lowercase = false;  // "Show C64 names in lowercase"
};

// A layout as drawn in a panel `inner_width` wide. Layouts are laid out in
// kLayoutWidth positions; in a wider host panel the spare width goes to the
// Name column (what lies right of it moves right), and a host Name column
// reaches to the next column or line.
struct PlacedItem {
    int kind = 0;
    int x = 0;
    int width = 0;  // data columns only
};
struct PlacedLayout {
    std::vector<PlacedItem> titles;
    std::vector<int> lines;
    std::vector<PlacedItem> columns;
    int name_width = 0;  // 0 when there is no Name column
    bool ext_column = false;
};
PlacedLayout place_layout(const Layout& layout, int panel_class, int inner_width);
bool is_line_at(const PlacedLayout& placed, int x);

// Where a cell is drawn: its width, and for host names the Name column's
// width and whether the extension has a column of its own.
struct CellPlace {
    int width = -1;  // -1: the kind's width in the panel's class
    int name_width = kShortBaseWidth;
    bool ext_column = true;
};

// The cell of entry `number` (1-based) for a data column kind. Host names:
// whole when they fit, cut with the marker when not; the 8.3 alias only in
// a classic 8+3 Name and Ext pair.
std::string column_text(const Panel& panel, int number, int kind, const ColumnStyle& style,
                        const CellPlace& place = {});

// The whole list line of an entry over `width` columns (the panel's inner
// width), by the layout's data columns placed in that width (what the
// file-info line shows for the cursor entry).
std::string entry_line(const Panel& panel, const Layout& layout, int number, int width,
                       const ColumnStyle& style);

// A text cut or padded with blanks to `width`.
std::string fit(std::string text, int width);

}  // namespace vellum::panels
