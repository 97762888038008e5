/*
 * Turns mouse events over the two panels into panel changes and tells the caller whether to redraw
 * or open the entry. panel_mouse checks cases in a fixed order. A running scroll-bar drag takes
 * everything first. Then comes the panel under the pointer, then the scroll-bar press, then right
 * presses on the titles and top rows. After those come double click, right-button tagging and
 * left-button cursor moves. PanelMouseState carries the scroll-drag side and the tag-drag side and
 * value between events. The caller must keep one state object across calls.
 */
#include "panels/panel_mouse.h"

#include "loader/option_index.h"
#include "panels/columns.h"
#include "panels/cursor.h"
#include "panels/layouts.h"
#include "panels/panel_commands.h"
#include "panels/panel_draw.h"
#include "panels/panel_sort.h"
#include "panels/tags.h"
#include "ui/ui.h"

namespace vellum::panels {

using loader::Option;

namespace {

// The event wait's mouse event types and buttons.
constexpr std::uint8_t kPress = ui::kMousePress;
constexpr std::uint8_t kClick = ui::kMouseClick;
constexpr std::uint8_t kDrag = ui::kMouseDrag;
constexpr std::uint8_t kDouble = ui::kMouseDoubleClick;
constexpr std::uint8_t kReleaseElsewhere = ui::kMouseReleaseElsewhere;
constexpr std::uint8_t kMove = ui::kMouseMove;
// Button numbers as MouseInput carries them: 1 left, 2 right.
constexpr std::uint8_t kLeft = 1;
constexpr std::uint8_t kRight = 2;

// 1-based list row under the pointer, or 0.
int list_row_at(const Panel& panel, int col, int row) {
    const PanelGeometry& g = panel.geometry;
    if (col <= g.left || col >= g.left + g.width - 1) {
        return 0;
    }
    const int r = row - (g.top + 2) + 1;
    return r >= 1 && r <= g.list_rows() ? r : 0;
}

// The scroll bar sits in the right frame column. Its inner row 0 steps up one and row h-1 steps
// down one. Row h-2 jumps to the end, rows 1..h-3 map proportionally, and other rows are ignored.
// For example, with h 20 and 100 entries, row 1 gives first 1 and row 17 gives int(16*81/17+0.5)+1
// = 77. Row 18 gives 82.
void scroll_bar_drag(Panel& panel, int row) {
    const int h = panel.geometry.list_height;
    const int count = entry_count(panel);
    const int r = row - (panel.geometry.top + 1);  // inner row, 0 = the titles row
    int first = panel.first_visible;
    if (r == 0) {
        first -= 1;
    } else if (r == h - 1) {
        first += 1;
    } else if (r >= 1 && r <= h - 3) {
        first = static_cast<int>((r - 1) * static_cast<double>(count - h + 1) / (h - 3) + 0.5) + 1;
    } else if (r == h - 2) {
        first = count - h + 2;
    } else {
        return;
    }
    // scroll_to is skipped when the position would not change.
    if (first != panel.first_visible) {
        scroll_to(panel, first);
    }
}

void sort_by_title(PanelEnv& env, int side, int kind) {
    const auto s = static_cast<std::size_t>(side);
    int order = -1;
    // Date and time titles both sort by date. Any other title kind leaves the panel as it was,
    // with no trace.
    switch (kind) {
        case kColumnName:
            order = kSortName;
            break;
        case kColumnExt:
            order = kSortExtension;
            break;
        case kColumnDate:
        case kColumnTime:
            order = kSortDate;
            break;
        case kColumnSize:
            order = kSortSize;
            break;
        default:
            return;
    }
    trace(env.trace, "Changing panel sort by right mouse click", "Misc2");
    std::uint8_t& sort_order = env.options.at(Option::SortOrder, side);
    std::uint8_t& reverse = env.options.at(Option::ReverseSort, side);
    // Clicking the title of the current order flips the reverse flag. A new order keeps whatever
    // reverse flag was set.
    if (sort_order == order) {
        reverse = reverse != 0 ? 0 : 1;
    } else {
        sort_order = static_cast<std::uint8_t>(order);
    }
    Panel& panel = env.set.panels[s];
    // The cursor's entry is remembered by name so the cursor follows it to its new place after
    // sorting.
    const int n = cursor_entry(panel);
    const std::string name = n > 0 ? full_entry_name(panel, n) : std::string();
    sort_panel(panel, order, reverse != 0);
    if (!name.empty()) {
        find_entry_by_name(panel, name, env.trace);
    }
}

}  // namespace

int panel_at(const PanelEnv& env, int col, int row) {
    // The left panel is tried first. Hidden panels are skipped, and the bounds include the frame.
    for (int side = 0; side < 2; ++side) {
        if (!panel_shown(env, side)) {
            continue;
        }
        const PanelGeometry& g = env.set.panels[static_cast<std::size_t>(side)].geometry;
        if (col >= g.left && col < g.left + g.width && row >= g.top && row < g.top + g.height) {
            return side;
        }
    }
    return -1;
}

MouseOutcome panel_mouse(PanelEnv& env, PanelMouseState& state, const MouseInput& in) {
    // Click, release-elsewhere and double click each end the press that began a drag.
    const bool release = in.type == kClick || in.type == kReleaseElsewhere || in.type == kDouble;
    // A running scroll-bar drag owns the events until the button comes up.
    if (state.scroll_side >= 0) {
        Panel& panel = env.set.panels[static_cast<std::size_t>(state.scroll_side)];
        const int bar = panel.geometry.left + panel.geometry.width - 1;
        // While dragging, only events on the bar column move the list. Every event answers
        // kRedraw, even away from the panel, until a release ends the drag.
        if ((in.type == kDrag || in.type == kMove || in.type == kPress) && in.col == bar) {
            scroll_bar_drag(panel, in.row);
        }
        if (release) {
            state.scroll_side = -1;
        }
        return MouseOutcome::kRedraw;
    }
    // A right release ends the tag drag, so the next right press picks a fresh tag value.
    if (release && in.button == kRight) {
        state.tag_side = -1;
    }
    const int side = panel_at(env, in.col, in.row);
    if (side < 0) {
        return MouseOutcome::kNone;
    }
    Panel& panel = env.set.panels[static_cast<std::size_t>(side)];
    const PanelGeometry& g = panel.geometry;
    // Only a press makes a panel active. Drags and moves over the other panel leave the active
    // side alone.
    if (in.type == kPress) {
        env.set.active = side;
    }
    const int bar = g.left + g.width - 1;
    // The bar press must be on the right frame column, below the top frame row and within
    // list_height. has_scroll_bar also decides from the panel and its option.
    if (in.button == kLeft && in.type == kPress && in.col == bar && in.row > g.top &&
        in.row <= g.top + g.list_height &&
        has_scroll_bar(panel, env.options.at(Option::ScrollBar, side) != 0)) {
        state.scroll_side = side;
        scroll_bar_drag(panel, in.row);
        return MouseOutcome::kRedraw;
    }
    if (in.button == kRight && in.type == kPress && is_host_panel(panel) && in.row == g.top + 1) {
        const Layout& layout = env.set.layouts[static_cast<std::size_t>(panel.layout)];
        const int x = in.col - g.left - 1;
        // The titles where they are drawn, the panel's spare width given out.
        const PlacedLayout placed = place_layout(layout, kClassHost, g.inner_width());
        for (const PlacedItem& item : placed.titles) {
            const int len =
                item.kind >= 0 && item.kind < static_cast<int>(kColumnTitles.size())
                    ? static_cast<int>(kColumnTitles[static_cast<std::size_t>(item.kind)].size())
                    : 0;
            if (x >= item.x && x < item.x + len) {
                sort_by_title(env, side, item.kind);
                return MouseOutcome::kRedraw;
            }
        }
        // A miss between titles still redraws, since the press may have changed the active panel.
        return MouseOutcome::kRedraw;
    }
    if (in.button == kRight && in.type == kPress && in.row == g.top) {
        // A right press on the top frame row flips the alternate-layout option of this panel's
        // class and side. The layout index is then recomputed from it.
        std::uint8_t& alternate =
            env.options.at(alternate_layout_option(panel_class(panel.container_type)), side);
        alternate = alternate != 0 ? 0 : 1;
        panel.layout = layout_index(panel.container_type, side, env.options);
        return MouseOutcome::kRedraw;
    }
    const int row = list_row_at(panel, in.col, in.row);
    // Entry number from the list row. For example, first_visible 10 and row 3 give entry 12; row 0
    // gives 0, which is never an entry.
    const int n = row > 0 ? panel.first_visible + row - 1 : 0;
    const bool on_entry = n >= 1 && n <= entry_count(panel);
    if (in.type == kDouble && in.button == kLeft && on_entry) {
        panel.cursor_row = row;
        return MouseOutcome::kOpen;
    }
    if (in.button == kRight && (in.type == kPress || in.type == kDrag) && on_entry) {
        // The tag value is chosen at a press, or when a drag enters the other panel, as the
        // opposite of that entry's tag. Every entry dragged over afterwards gets the same value.
        if (in.type == kPress || state.tag_side != side) {
            state.tag_side = side;
            state.tag_value = entry_at(panel, n).tag == kTagged ? kUntagged : kTagged;
        }
        set_tag(panel, n, state.tag_value);
        return MouseOutcome::kRedraw;
    }
    if (in.button == kLeft && (in.type == kPress || in.type == kDrag) && on_entry) {
        panel.cursor_row = row;
        // Pressing or dragging on the first or last row scrolls one entry when more lie beyond.
        // cursor_row is then recomputed from the new first_visible so it stays on the entry under
        // the pointer.
        if (row == 1 && panel.first_visible > 1) {
            scroll_to(panel, panel.first_visible - 1);
            panel.cursor_row = n - panel.first_visible + 1;
        } else if (row == g.list_rows() && panel.last_visible < entry_count(panel)) {
            scroll_to(panel, panel.first_visible + 1);
            panel.cursor_row = n - panel.first_visible + 1;
        }
        return MouseOutcome::kRedraw;
    }
    // Any other press still redraws, because it may have changed the active panel.
    return in.type == kPress ? MouseOutcome::kRedraw : MouseOutcome::kNone;
}

}  // namespace vellum::panels
