/*
 * Turns the screen size and the option table into panel geometry. command_line_row and
 * panel_outer_height size the band above the command line. lay_out_panels splits that band into
 * two side-by-side panels and keeps each cursor on its entry. panels_shorter and panels_taller
 * step the height percentage the way Alt-Up and Alt-Down do, and judge each step by
 * panel_outer_height.
 */
#include "panels/geometry.h"

#include "loader/option_index.h"
#include "panels/cursor.h"

namespace vellum::panels {

using loader::Option;

int command_line_row(int screen_rows, loader::OptionTable options) {
    return options[Option::KeyBar] != 0 ? screen_rows - 3 : screen_rows - 1;
}

int panel_outer_height(int screen_rows, loader::OptionTable options) {
    // The panels may use rows from 1 up to the row above the command line; with 25 rows and the
    // key bar that is 22 - 1 = 21.
    const int available = command_line_row(screen_rows, options) - 1;
    int height = available;
    if (options[Option::FullScreen] == 0) {
        int percent = options[Option::PanelHeight];
        if (percent > 100) {
            percent = 100;
        }
        // The percentage is of the whole screen, not of the free band: 25 rows at 75 percent gives
        // 18.
        height = screen_rows * percent / 100;
    }
    if (height > available) {
        height = available;
    }
    // The height never goes below 3 rows, even when the free band is smaller.
    return height < 3 ? 3 : height;
}

void lay_out_panels(PanelSet& set, int screen_cols, int screen_rows, loader::OptionTable options) {
    const int height = panel_outer_height(screen_rows, options);
    const int half = screen_cols / 2;
    for (int side = 0; side < 2; ++side) {
        Panel& panel = set.panels[static_cast<std::size_t>(side)];
        const int keep = cursor_entry(panel);
        PanelGeometry& g = panel.geometry;
        g.top = 1;
        g.left = side == 0 ? 0 : half;
        // The right panel takes the odd column, so 81 columns give 40 and 41.
        g.width = side == 0 ? half : screen_cols - half;
        g.height = height;
        g.status_rows = (options.at(Option::FileInfoLine, side) != 0 ? 1 : 0) +
                        (options.at(Option::DiskFreeLine, side) != 0 ? 1 : 0);
        // A separator row sits between the list and the status rows.
        int list = height - 2 - (g.status_rows > 0 ? g.status_rows + 1 : 0);
        // With too few rows for the separator and the status rows, the status rows are dropped and
        // the list keeps height - 2 rows.
        if (list < 2) {
            g.status_rows = 0;
            list = height - 2;
        }
        g.list_height = list < 1 ? 1 : list;
        // A cursor on an entry (keep > 0) stays on it. If clamping moved the view or left the
        // entry outside it, go_to_entry re-seats the view; otherwise only the 1-based cursor row
        // is recomputed.
        if (keep > 0) {
            const int first = panel.first_visible;
            clamp_view(panel);
            if (keep < panel.first_visible || keep > panel.last_visible ||
                first != panel.first_visible) {
                go_to_entry(panel, keep);
            } else {
                panel.cursor_row = keep - panel.first_visible + 1;
            }
        } else {
            clamp_view(panel);
        }
    }
}

bool panels_shorter(loader::OptionTable options, int screen_rows) {
    const int before = panel_outer_height(screen_rows, options);
    if (options[Option::FullScreen] != 0) {
        options[Option::FullScreen] = 0;
        options[Option::PanelHeight] = 100;
    }
    // The percentage stops at 900 / rows, which is 36 on 25 rows; a zero or negative row count
    // uses 25.
    const int floor = 900 / (screen_rows > 0 ? screen_rows : 25);
    while (options[Option::PanelHeight] > floor) {
        --options[Option::PanelHeight];
        // Example with 25 rows, the key bar and full screen: the height starts at 21, and 100
        // percent also gives 21, so the loop steps down until 83 percent gives 20.
        if (panel_outer_height(screen_rows, options) < before) {
            return true;
        }
    }
    return panel_outer_height(screen_rows, options) != before;
}

bool panels_taller(loader::OptionTable options, int screen_rows) {
    if (options[Option::FullScreen] != 0 || options[Option::PanelHeight] >= 100) {
        return false;
    }
    const int before = panel_outer_height(screen_rows, options);
    while (options[Option::PanelHeight] < 100) {
        ++options[Option::PanelHeight];
        // Reaching 100 percent switches to full screen instead, and leaves 75 in the percentage
        // for the next Alt-Up.
        if (options[Option::PanelHeight] >= 100) {
            options[Option::FullScreen] = 1;
            options[Option::PanelHeight] = 75;
            return true;
        }
        if (panel_outer_height(screen_rows, options) > before) {
            return true;
        }
    }
    return false;
}

}  // namespace vellum::panels
