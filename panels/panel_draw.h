#pragma once
// Drawing a panel into the cell screen: frame with the directory title, the
// column titles and lines, the list with its colours, the scroll bar and the
// status lines.
#include <cstdint>

#include "loader/option_index.h"
#include "panels/columns.h"
#include "panels/panel.h"
#include "platform/cell_screen.h"
#include "ui/colours.h"

namespace vellum::panels {

// Colour-table indices of the panel roles.
inline constexpr int kColourNormal = 0;
inline constexpr int kColourCursor = 1;
inline constexpr int kColourTagged = 2;
inline constexpr int kColourTaggedCursor = 3;
inline constexpr int kColourDirectory = 4;
inline constexpr int kColourDirectoryCursor = 5;
inline constexpr int kColourTitles = 6;
inline constexpr int kColourFrame = 7;
inline constexpr int kColourPathActive = 8;
inline constexpr int kColourPathInactive = 9;
inline constexpr int kColourStatus = 10;

struct DrawStyle {
    ColumnStyle columns;
    bool active = false;
    bool scroll_bar = true;
    bool long_name_only = true;
    bool file_info_line = true;
    bool disk_free_line = true;
    bool show_cursor = true;       // false while the panel is not active
    bool filter_in_force = false;  // the top line says so
};

// The drawing options of panel `side` from the option table.
DrawStyle draw_style(const PanelSet& set, int side, loader::OptionTable options,
                     bool clock_24_hour);

// The title shown in the top frame: the directory, or directory and container
// file; shortened from the left to fit `width`.
std::string panel_title(const Panel& panel, int width);

// draw panel: every element.
void draw_panel(platform::CellScreen& screen, const ui::ColourSet& colours, Panel& panel,
                const Layout& layout, const DrawStyle& style);
// draw line: list row `row` (1-based) only.
void draw_line(platform::CellScreen& screen, const ui::ColourSet& colours, const Panel& panel,
               const Layout& layout, const DrawStyle& style, int row);
// draw status lines.
void draw_status_lines(platform::CellScreen& screen, const ui::ColourSet& colours, Panel& panel,
                       const Layout& layout, const DrawStyle& style);
void draw_scroll_bar(platform::CellScreen& screen, const ui::ColourSet& colours, const Panel& panel,
                     const DrawStyle& style);

// Row of the scroll-bar thumb inside the inner area (1 .. h-2), or 0 when the
// panel has no scroll bar.
int scroll_thumb_row(const Panel& panel);
bool has_scroll_bar(const Panel& panel, bool option_on);

// Blanks the panel's area (panel switched off).
void clear_panel_area(platform::CellScreen& screen, const Panel& panel);

}  // namespace vellum::panels
