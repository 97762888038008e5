/*
 * Key handling for the active panel: cursor movement and Insert tagging, the Alt-Up/Alt-Down
 * height change, and the quick search with its box. Each handler answers whether it used the code,
 * so the main loop can pass unused codes on to later tables. QuickSearch is owned by the caller
 * and carries the search's on/off state and typed text from one key to the next. Drawing reads
 * that text but never changes it.
 */
#include "panels/panel_keys.h"

#include <algorithm>
#include <string_view>

#include "panels/cursor.h"
#include "panels/geometry.h"
#include "panels/panel_commands.h"
#include "panels/panel_draw.h"
#include "panels/quick_search.h"
#include "panels/tags.h"
#include "platform/key_codes.h"

namespace vellum::panels {

bool panel_file_key(PanelEnv& env, std::uint16_t code) {
    Panel& panel = env.set.panels[static_cast<std::size_t>(env.set.active)];
    CursorMove move{};
    // cursor_move_for_key fills `move` only for movement keys; anything else falls through to the
    // Insert test.
    if (cursor_move_for_key(code, move)) {
        move_cursor(panel, move);
        return true;
    }
    if (code == platform::kKeyIns) {
        // Tagging goes through the option table, so per-panel tag options apply to the Insert
        // toggle too.
        toggle_tag(panel, env.options);
        return true;
    }
    return false;
}

bool panel_height_key(PanelEnv& env, std::uint16_t code, int screen_cols, int screen_rows) {
    if (code != platform::kKeyAltUp && code != platform::kKeyAltDown) {
        return false;
    }
    // With the active panel hidden the keys are still used up, so no other table sees them, but
    // the height stays the same.
    if (!panel_shown(env, env.set.active)) {
        return true;
    }
    // The shorter/taller calls report whether the height option actually moved. Layout is only
    // redone then, so pressing at a limit costs nothing.
    const bool changed = code == platform::kKeyAltUp ? panels_shorter(env.options, screen_rows)
                                                     : panels_taller(env.options, screen_rows);
    if (changed) {
        lay_out_panels(env.set, screen_cols, screen_rows, env.options);
    }
    return true;
}

bool quick_search_event(PanelEnv& env, QuickSearch& search, std::uint16_t code) {
    Panel& panel = env.set.panels[static_cast<std::size_t>(env.set.active)];
    // A search starts only on a code that quick_search_char maps to a non-zero character, on a
    // shown panel with at least one entry. The typed text is cleared at the start. The starting
    // code itself then goes through quick_search_key like every later one.
    if (!search.active) {
        const char c = quick_search_char(code);
        if (c == 0 || !panel_shown(env, env.set.active) || panel.entries.empty()) {
            return false;
        }
        search.active = true;
        search.typed.clear();
    }
    switch (quick_search_key(panel, search.typed, code)) {
        case SearchStep::kChanged:
        case SearchStep::kIgnored:
            return true;
        case SearchStep::kEnd:
            search.active = false;
            return true;
        case SearchStep::kPassOn:
            break;
    }
    // Only kPassOn reaches here: the search ends and the code goes on to the other tables.
    search.active = false;
    return false;
}

void draw_search_box(platform::CellScreen& screen, const ui::ColourSet& colours, const Panel& panel,
                     const std::string& typed) {
    const PanelGeometry& g = panel.geometry;
    constexpr std::string_view kTitle = " Search: ";
    // The typed text (at most 16 characters) with a blank on either side.
    constexpr int kWidth = static_cast<int>(kQuickSearchLength) + 4;
    // The box is centred in the panel and its three rows end on the panel's last row. For example,
    // a panel at left 0 and width 80 with a 16-character limit gives kWidth 20 and left 30.
    const int left = g.left + (g.width - kWidth) / 2;
    const int top = g.top + g.height - 3;
    const std::uint8_t attr = colours[kColourTitles];
    // Clipping to the screen lets the box be drawn even when the panel is too narrow or sits at
    // the screen's edge.
    const auto put = [&](int col, int row, std::uint8_t ch) {
        if (screen.contains(col, row)) {
            screen.at(col, row) = platform::Cell{ch, attr};
        }
    };
    for (int x = 0; x < kWidth; ++x) {
        const bool edge = x == 0 || x == kWidth - 1;
        // Top and bottom rows use their own bytes at the two end columns and a fill byte between
        // them. The middle row has a side byte at each end and blanks between.
        put(left + x, top, edge ? (x == 0 ? 0xDA : 0xBF) : 0xC4);
        put(left + x, top + 2, edge ? (x == 0 ? 0xC0 : 0xD9) : 0xC4);
        put(left + x, top + 1, edge ? 0xB3 : ' ');
    }
    // The title is centred on the top row. With kWidth 20 and the 9-character title it starts 5
    // columns in.
    const int title_left = left + (kWidth - static_cast<int>(kTitle.size())) / 2;
    for (std::size_t i = 0; i < kTitle.size(); ++i) {
        put(title_left + static_cast<int>(i), top, static_cast<std::uint8_t>(kTitle[i]));
    }
    // Longer typed text is cut to the limit, and the cursor goes right after the last shown
    // character.
    const std::size_t shown = std::min(typed.size(), kQuickSearchLength);
    for (std::size_t i = 0; i < shown; ++i) {
        put(left + 2 + static_cast<int>(i), top + 1, static_cast<std::uint8_t>(typed[i]));
    }
    screen.set_cursor(left + 2 + static_cast<int>(shown), top + 1);
}

}  // namespace vellum::panels
