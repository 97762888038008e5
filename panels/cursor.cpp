/*
 * Keeps a panel's visible window and cursor row consistent with its entry count and the rows of
 * its list area. Entry numbers are 1-based, first_visible and last_visible bound the shown
 * entries, and cursor_row is 1-based within that window. go_to_entry, move_cursor and scroll_to
 * all pass through clamp_view, which pulls first_visible, last_visible and cursor_row back inside
 * the entries and rows before or after they move. find_entry_by_name builds on go_to_entry to put
 * the cursor on a named entry.
 */
#include "panels/cursor.h"

#include "platform/key_codes.h"

namespace vellum::panels {
namespace {

// last_visible is capped at the count and never drops below 1; with first 5, rows 20 and 12
// entries it becomes 12.
void set_last_visible(Panel& panel) {
    const int rows = list_rows(panel);
    const int count = entry_count(panel);
    panel.last_visible = panel.first_visible + rows - 1;
    if (panel.last_visible > count) {
        panel.last_visible = count < 1 ? 1 : count;
    }
}

// Names of different lengths never match. With fold, each byte is compared after fold_lower.
bool same_name(std::string_view a, std::string_view b, bool fold) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold ? fold_lower(a[i]) != fold_lower(b[i]) : a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

int list_rows(const Panel& panel) {
    // The list always counts at least one row, even when the geometry gives none.
    const int rows = panel.geometry.list_rows();
    return rows < 1 ? 1 : rows;
}

void reset_view(Panel& panel) {
    panel.first_visible = 1;
    panel.cursor_row = 1;
    set_last_visible(panel);
}

void clamp_view(Panel& panel) {
    const int rows = list_rows(panel);
    const int count = entry_count(panel);
    // The window cannot start past the point where it would show fewer rows than it could: 30
    // entries and 20 rows give a max_first of 11, and 5 entries give 1.
    const int max_first = count - rows + 1 < 1 ? 1 : count - rows + 1;
    if (panel.first_visible > max_first) {
        panel.first_visible = max_first;
    }
    if (panel.first_visible < 1) {
        panel.first_visible = 1;
    }
    set_last_visible(panel);
    // An empty list still allows cursor row 1.
    const int shown = count == 0 ? 1 : panel.last_visible - panel.first_visible + 1;
    if (panel.cursor_row > shown) {
        panel.cursor_row = shown;
    }
    if (panel.cursor_row < 1) {
        panel.cursor_row = 1;
    }
}

void go_to_entry(Panel& panel, int n) {
    clamp_view(panel);
    const int count = entry_count(panel);
    if (count == 0) {
        reset_view(panel);
        return;
    }
    if (n < 1) {
        n = 1;
    }
    if (n > count) {
        n = count;
    }
    const int rows = list_rows(panel);
    if (n < panel.first_visible || n > panel.last_visible) {
        // The target is centred: entry 50 with 20 rows starts the window at 40. A start below 1
        // falls back to the top instead.
        panel.first_visible = n - rows / 2;
        if (panel.first_visible < 1) {
            reset_view(panel);
        }
    }
    panel.last_visible = panel.first_visible + rows - 1;
    // Near the end the window is pulled back so it stays full: 45 entries, first 40, 20 rows gives
    // last 45 and first 26.
    if (panel.last_visible > count) {
        panel.last_visible = count;
        panel.first_visible = panel.last_visible - rows + 1;
        if (panel.first_visible < 1) {
            panel.first_visible = 1;
        }
    }
    panel.cursor_row = n - panel.first_visible + 1;
}

void scroll_to(Panel& panel, int first) {
    // The cursor row is restored after the first clamp and clamped again, so it stays on the same
    // screen row when the window can hold it.
    const int row = panel.cursor_row;
    panel.first_visible = first;
    clamp_view(panel);
    panel.cursor_row = row;
    clamp_view(panel);
}

int move_cursor(Panel& panel, CursorMove move) {
    clamp_view(panel);
    const int count = entry_count(panel);
    if (count == 0) {
        return -1;
    }
    const int rows = list_rows(panel);
    const int n = cursor_entry(panel);
    const int first_before = panel.first_visible;
    int target = n;
    switch (move) {
        case kMoveUp:
            target = n - 1;
            break;
        case kMoveDown:
            target = n + 1;
            break;
        case kMovePageUp:
            // A page step is rows - 1, at least 1, so one entry stays in view; 20 rows move 19
            // entries.
            target = n - (rows - 1 < 1 ? 1 : rows - 1);
            break;
        case kMovePageDown:
            target = n + (rows - 1 < 1 ? 1 : rows - 1);
            break;
        case kMoveHome:
            target = 1;
            break;
        case kMoveEnd:
            target = count;
            break;
    }
    if (target < 1) {
        target = 1;
    }
    if (target > count) {
        target = count;
    }
    // A move that cannot change the entry, such as Up on entry 1, returns -1 and leaves the view
    // as it is.
    if (target == n) {
        return -1;
    }
    if (target >= panel.first_visible && target <= panel.last_visible) {
        panel.cursor_row = target - panel.first_visible + 1;
        return 0;
    }
    // Outside the rows: scroll just far enough (a page for the page keys),
    // keeping the cursor at the edge it crossed.
    if (target < panel.first_visible) {
        // Page Up moves the window by as much as the cursor moved, so the cursor keeps its row.
        // The other moves make the target the top row, and Home always goes back to the start.
        panel.first_visible = move == kMovePageUp ? panel.first_visible - (n - target) : target;
        if (move == kMoveHome) {
            panel.first_visible = 1;
        }
    } else {
        panel.first_visible =
            move == kMovePageDown ? panel.first_visible + (target - n) : target - rows + 1;
    }
    clamp_view(panel);
    // Clamping can move the window away from the target, so it is moved back to show the target
    // before the cursor row is set.
    if (target < panel.first_visible) {
        panel.first_visible = target;
    }
    if (target > panel.last_visible) {
        panel.first_visible = target - rows + 1;
    }
    clamp_view(panel);
    panel.cursor_row = target - panel.first_visible + 1;
    return panel.first_visible != first_before ? 1 : 0;
}

int find_entry_by_name(Panel& panel, std::string_view name, ui::TraceLog* trace_log) {
    trace(trace_log, "Finding filename in panel listing", "Misc");
    // Host names differ by case only when they are different files: an exact
    // match goes first.
    const int passes = is_host_panel(panel) ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int n = 1; n <= entry_count(panel); ++n) {
            if (same_name(full_entry_name(panel, n), name, pass == 1)) {
                go_to_entry(panel, n);
                return n;
            }
        }
    }
    reset_view(panel);
    return 0;
}

// Keys other than the six movement keys return false and leave `move` unchanged.
bool cursor_move_for_key(std::uint16_t code, CursorMove& move) {
    using namespace platform;
    switch (code) {
        case kKeyUp:
            move = kMoveUp;
            return true;
        case kKeyDown:
            move = kMoveDown;
            return true;
        case kKeyPgUp:
            move = kMovePageUp;
            return true;
        case kKeyPgDn:
            move = kMovePageDown;
            return true;
        case kKeyHome:
            move = kMoveHome;
            return true;
        case kKeyEnd:
            move = kMoveEnd;
            return true;
        default:
            return false;
    }
}

}  // namespace vellum::panels
