#pragma once
// Key entry points the main loop calls for the panels: the movement keys and
// Insert of the file command table, the panel-height keys, and the quick
// search that takes Alt+letter and Alt+digit before the file command table.
#include <cstdint>
#include <string>

#include "panels/panel_env.h"
#include "platform/cell_screen.h"
#include "ui/colours.h"

namespace vellum::panels {

// Home, Up, PgUp, End, Down, PgDn and Insert on the active panel. Returns
// true when the code was one of them.
bool panel_file_key(PanelEnv& env, std::uint16_t code);

// Alt-Up / Alt-Down (active panel shown): changes the height options and
// lays the panels out again. Returns true when the code was one of them.
bool panel_height_key(PanelEnv& env, std::uint16_t code, int screen_cols, int screen_rows);

struct QuickSearch {
    bool active = false;
    std::string typed;
};

// Feeds a code to the quick search of the active panel. Answers true when
// the code was used up; false when it goes on to the other tables (the
// search then has ended, or never started).
bool quick_search_event(PanelEnv& env, QuickSearch& search, std::uint16_t code);

// The " Search: " box under the active panel's list.
void draw_search_box(platform::CellScreen& screen, const ui::ColourSet& colours, const Panel& panel,
                     const std::string& typed);

}  // namespace vellum::panels
