/*
 * Paints a panel into the cell screen. draw_panel lays down, in order, the frame, the centred
 * directory title with an optional filter mark, and the column titles. It then draws each list row
 * through draw_line, followed by the scroll bar and the status lines. Every cell is written
 * through put, which drops cells outside the screen, so a panel running past the screen edge is
 * clipped. Column boundaries come from the layout placed for the panel's class and inner width,
 * and each function that needs them places it again. draw_style gathers a side's options up front,
 * so the drawing functions read only the style and the panel.
 */
#include "panels/panel_draw.h"

#include <string>

#include "loader/option_index.h"
#include "panels/drives.h"
#include "panels/filter_dialog.h"
#include "panels/host_alias.h"
#include "panels/status_lines.h"

namespace vellum::panels {

using loader::Option;

namespace {

constexpr std::uint8_t kDoubleH = 0xCD;
constexpr std::uint8_t kDoubleV = 0xBA;
constexpr std::uint8_t kTopLeft = 0xC9;
constexpr std::uint8_t kTopRight = 0xBB;
constexpr std::uint8_t kBottomLeft = 0xC8;
constexpr std::uint8_t kBottomRight = 0xBC;
constexpr std::uint8_t kSingleV = 0xB3;
constexpr std::uint8_t kTopTee = 0xD1;     // double over single
constexpr std::uint8_t kBottomTee = 0xCF;  // double under single
constexpr std::uint8_t kSepLeft = 0xC7;    // double frame, single separator
constexpr std::uint8_t kSepRight = 0xB6;
constexpr std::uint8_t kSingleH = 0xC4;
constexpr std::uint8_t kSepTee = 0xC1;

// Writes one cell only when it lies on the screen; every write in this file goes through here.
void put(platform::CellScreen& s, int col, int row, std::uint8_t ch, std::uint8_t attr) {
    if (s.contains(col, row)) {
        s.at(col, row) = platform::Cell{ch, attr};
    }
}

void put_text(platform::CellScreen& s, int col, int row, std::string_view text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        put(s, col + static_cast<int>(i), row, static_cast<std::uint8_t>(text[i]), attr);
    }
}

int list_top(const Panel& panel) {
    return panel.geometry.top + 2;  // frame, then the column titles
}

PlacedLayout placed_for(const Panel& panel, const Layout& layout) {
    return place_layout(layout, panel_class(panel.container_type), panel.geometry.inner_width());
}

}  // namespace

// The cursor is shown only on the active side. The lowercase option is a single setting for both
// sides, while every other flag is read per side.
DrawStyle draw_style(const PanelSet& set, int side, loader::OptionTable options,
                     bool clock_24_hour) {
    DrawStyle style;
    style.columns.clock_24_hour = clock_24_hour;
    style.columns.c64_lowercase = options[Option::ShowLowercase] != 0;
    style.active = set.active == side;
    style.show_cursor = style.active;
    style.scroll_bar = options.at(Option::ScrollBar, side) != 0;
    style.long_name_only = options.at(Option::LongNameOnly, side) != 0;
    style.file_info_line = options.at(Option::FileInfoLine, side) != 0;
    style.disk_free_line = options.at(Option::DiskFreeLine, side) != 0;
    style.filter_in_force =
        filter_in_force(set.panels[static_cast<std::size_t>(side)], options, side);
    return style;
}

// Container panels join the container file to the directory and, inside a partition, append the
// directory track. A width below 5 gives an empty title. A longer title keeps its last width - 5
// characters behind "...", so with the two padding spaces it fills exactly width. For example,
// width 20 and a 30-character path give "..." plus the last 15 characters, 18 in all, then 20 with
// the spaces.
std::string panel_title(const Panel& panel, int width) {
    std::string title = panel.directory;
    if (!is_host_panel(panel)) {
        title = join_path(panel.directory, panel.container_file);
        if (panel.image.partition_depth > 0) {
            title += "/" + std::to_string(panel.image.directory_track);
        }
    }
    title = host_name_cp437(title);
    if (width < 5) {
        return "";
    }
    if (static_cast<int>(title.size()) > width - 2) {
        title = "..." + title.substr(title.size() - static_cast<std::size_t>(width - 5));
    }
    return " " + title + " ";
}

bool has_scroll_bar(const Panel& panel, bool option_on) {
    return option_on && entry_count(panel) >= panel.geometry.list_height &&
           panel.geometry.list_height >= 4;
}

// The thumb moves over rows 1 to h-3 in proportion to first_visible, and is pinned to h-2 once the
// last page is reached. For example, with h 10 and 60 entries, span is 51 and last_page is 52.
// first_visible 26 then gives 1 + 25*7/51 = 4, while first_visible 52 or more gives 8.
int scroll_thumb_row(const Panel& panel) {
    const int h = panel.geometry.list_height;
    const int count = entry_count(panel);
    if (count < h || h < 4) {
        return 0;
    }
    const int last_page = count - h + 2;
    if (panel.first_visible >= last_page) {
        return h - 2;
    }
    const int span = count - h + 1;
    int row = 1 + (panel.first_visible - 1) * (h - 3) / (span > 0 ? span : 1);
    if (row > h - 3) {
        row = h - 3;
    }
    return row < 1 ? 1 : row;
}

// row is 1-based within the list and shows entry first_visible + row - 1. An empty panel shows "No
// files" at the Name column on its first row. Rows past the last entry are blanked.
void draw_line(platform::CellScreen& screen, const ui::ColourSet& colours, const Panel& panel,
               const Layout& layout, const DrawStyle& style, int row) {
    const PanelGeometry& g = panel.geometry;
    const int y = list_top(panel) + row - 1;
    const int x0 = g.left + 1;
    const int width = g.inner_width();
    const int n = panel.first_visible + row - 1;
    const PlacedLayout placed = placed_for(panel, layout);
    std::string text;
    std::uint8_t attr = colours[kColourNormal];
    if (entry_count(panel) == 0) {
        text = std::string(static_cast<std::size_t>(width), ' ');
        if (row == 1) {
            for (const PlacedItem& item : placed.columns) {
                if (item.kind == kColumnName && item.x < width) {
                    // When the Name column starts within 8 cells of the right edge, replace
                    // lengthens the string, so it is cut back to width.
                    text.replace(static_cast<std::size_t>(item.x), 8, "No files");
                    text.resize(static_cast<std::size_t>(width), ' ');
                }
            }
        }
    } else if (n >= 1 && n <= entry_count(panel)) {
        text = entry_line(panel, layout, n, width, style.columns);
        const PanelEntry& e = entry_at(panel, n);
        const bool cursor = style.show_cursor && row == panel.cursor_row;
        const bool tagged = e.tag == kTagged;
        const bool dir = is_directory_entry(e);
        // The tagged colour wins over the directory colour, and each has its own cursor variant. A
        // plain entry takes the cursor colour only on the cursor row.
        int role = kColourNormal;
        if (tagged) {
            role = cursor ? kColourTaggedCursor : kColourTagged;
        } else if (dir) {
            role = cursor ? kColourDirectoryCursor : kColourDirectory;
        } else if (cursor) {
            role = kColourCursor;
        }
        attr = colours[static_cast<std::size_t>(role)];
    } else {
        text = std::string(static_cast<std::size_t>(width), ' ');
    }
    // Separator lines run through the list except where the cursor bar is.
    const bool bar = n == panel.first_visible + panel.cursor_row - 1 && style.show_cursor &&
                     entry_count(panel) > 0;
    // Only blank cells on a column boundary become frame-coloured lines. Text that reaches a
    // boundary is never overwritten.
    for (int x = 0; x < width; ++x) {
        std::uint8_t ch = static_cast<std::uint8_t>(text[static_cast<std::size_t>(x)]);
        std::uint8_t a = attr;
        if (is_line_at(placed, x) && ch == ' ' && !bar) {
            ch = kSingleV;
            a = colours[kColourFrame];
        }
        put(screen, x0 + x, y, ch, a);
    }
}

// The bar fills the right frame column from the titles row down through list_height rows. Without
// a bar, that column is redrawn as plain frame, which overwrites a bar drawn earlier. With a bar,
// the first and last cells get their own characters, and the thumb row is set apart from the rest
// of the track.
void draw_scroll_bar(platform::CellScreen& screen, const ui::ColourSet& colours, const Panel& panel,
                     const DrawStyle& style) {
    const PanelGeometry& g = panel.geometry;
    const int col = g.left + g.width - 1;
    const int top = g.top + 1;  // inner row 0: the titles row
    const std::uint8_t frame = colours[kColourFrame];
    if (!has_scroll_bar(panel, style.scroll_bar)) {
        for (int r = 0; r < g.list_height; ++r) {
            put(screen, col, top + r, kDoubleV, frame);
        }
        return;
    }
    const int h = g.list_height;
    const int thumb = scroll_thumb_row(panel);
    put(screen, col, top, 0x1E, frame);
    for (int r = 1; r <= h - 2; ++r) {
        put(screen, col, top + r, r == thumb ? 0xDB : 0xB1, frame);
    }
    put(screen, col, top + h - 1, 0x1F, frame);
}

void draw_status_lines(platform::CellScreen& screen, const ui::ColourSet& colours, Panel& panel,
                       const Layout& layout, const DrawStyle& style) {
    const PanelGeometry& g = panel.geometry;
    if (g.status_rows == 0) {
        return;
    }
    const int width = g.inner_width();
    // Status rows start one row below the separator that follows the list.
    int y = g.top + 1 + g.list_height + 1;
    const std::uint8_t attr = colours[kColourStatus];
    if (style.file_info_line) {
        put_text(screen, g.left + 1, y++,
                 centre(file_info_text(panel, layout, style.long_name_only, style.columns), width),
                 attr);
    }
    // Disk free takes the next row only while it is still above the bottom frame. So with a single
    // status row and both options on, only file info appears. Container panels pass 0 as the host
    // byte count.
    if (style.disk_free_line && y < g.top + g.height - 1) {
        const std::uint64_t bytes = is_host_panel(panel) ? panel.host_free_bytes : 0;
        put_text(screen, g.left + 1, y, centre(disk_free_text(panel, bytes, style.columns), width),
                 attr);
    }
}

void draw_panel(platform::CellScreen& screen, const ui::ColourSet& colours, Panel& panel,
                const Layout& layout, const DrawStyle& style) {
    const PanelGeometry& g = panel.geometry;
    const std::uint8_t frame = colours[kColourFrame];
    const int right = g.left + g.width - 1;
    const int bottom = g.top + g.height - 1;
    const int width = g.inner_width();
    // Frame.
    put(screen, g.left, g.top, kTopLeft, frame);
    put(screen, right, g.top, kTopRight, frame);
    put(screen, g.left, bottom, kBottomLeft, frame);
    put(screen, right, bottom, kBottomRight, frame);
    // The separator sits right below the list, and -1 means there are no status rows. In that case
    // the column lines end in tees on the bottom frame instead of on the separator.
    const int separator = g.status_rows > 0 ? g.top + 1 + g.list_height : -1;
    const PlacedLayout placed = placed_for(panel, layout);
    for (int x = 0; x < width; ++x) {
        const bool line = is_line_at(placed, x);
        put(screen, g.left + 1 + x, g.top, line ? kTopTee : kDoubleH, frame);
        put(screen, g.left + 1 + x, bottom, line && separator < 0 ? kBottomTee : kDoubleH, frame);
        if (separator >= 0) {
            put(screen, g.left + 1 + x, separator, line ? kSepTee : kSingleH, frame);
        }
    }
    for (int y = g.top + 1; y < bottom; ++y) {
        put(screen, g.left, y, kDoubleV, frame);
        put(screen, right, y, kDoubleV, frame);
    }
    if (separator >= 0) {
        put(screen, g.left, separator, kSepLeft, frame);
        put(screen, right, separator, kSepRight, frame);
        // The status rows are blanked in the status colour so that shorter status text leaves
        // nothing behind.
        for (int y = separator + 1; y < bottom; ++y) {
            put_text(screen, g.left + 1, y, std::string(static_cast<std::size_t>(width), ' '),
                     colours[kColourStatus]);
        }
    }
    // Directory title; a filter in force is marked at the left, the title
    // shortened to leave it room.
    constexpr std::string_view kFilterMark = " Filter ";
    // With the mark shown, the title loses room for two marks, so the centred title cannot reach
    // the mark on the left. For example, width 38 leaves the title 38 - 16 = 22 cells. The mark
    // itself is drawn only when width exceeds 16.
    const int mark_room = style.filter_in_force ? static_cast<int>(kFilterMark.size()) : 0;
    const std::string title = panel_title(panel, width - 2 * mark_room);
    put_text(screen, g.left + 1 + (width - static_cast<int>(title.size())) / 2, g.top, title,
             colours[style.active ? kColourPathActive : kColourPathInactive]);
    if (mark_room > 0 && width > 2 * mark_room) {
        put_text(screen, g.left + 1, g.top, kFilterMark, colours[kColourPathInactive]);
    }
    // Column titles.
    const int title_row = g.top + 1;
    // The titles row is first filled with boundary lines and blanks. Each title is then written at
    // its placed x and cut off at the inner width.
    for (int x = 0; x < width; ++x) {
        put(screen, g.left + 1 + x, title_row, is_line_at(placed, x) ? kSingleV : ' ',
            is_line_at(placed, x) ? frame : colours[kColourTitles]);
    }
    // Title kinds outside the range of kColumnTitles are skipped.
    for (const PlacedItem& item : placed.titles) {
        if (item.kind >= 0 && item.kind < static_cast<int>(kColumnTitles.size())) {
            const std::string_view text = kColumnTitles[static_cast<std::size_t>(item.kind)];
            for (std::size_t k = 0; k < text.size() && item.x + static_cast<int>(k) < width; ++k) {
                put(screen, g.left + 1 + item.x + static_cast<int>(k), title_row,
                    static_cast<std::uint8_t>(text[k]), colours[kColourTitles]);
            }
        }
    }
    // Every list row is drawn, including rows past the last entry, so that stale lines are
    // blanked.
    for (int row = 1; row <= g.list_rows(); ++row) {
        draw_line(screen, colours, panel, layout, style, row);
    }
    draw_scroll_bar(screen, colours, panel, style);
    draw_status_lines(screen, colours, panel, layout, style);
}

// Covers the whole outer rectangle, frame included.
void clear_panel_area(platform::CellScreen& screen, const Panel& panel) {
    const PanelGeometry& g = panel.geometry;
    for (int y = g.top; y < g.top + g.height; ++y) {
        for (int x = g.left; x < g.left + g.width; ++x) {
            put(screen, x, y, ' ', 0x07);
        }
    }
}

}  // namespace vellum::panels
