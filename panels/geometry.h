#pragma once
// Where the panels sit on the screen: the rows between the menu bar and the
// command line, the height percentage and full screen, the status rows; and
// the panel-height steps of Alt-Up and Alt-Down.
#include "loader/option_index.h"
#include "panels/panel.h"

namespace vellum::panels {

// The command-line row: three rows from the bottom with the function-key
// bar, else the last row.
int command_line_row(int screen_rows, loader::OptionTable options);

// Computes both panels' geometry for the screen and options, and clamps their
// views (the cursor stays on its entry where it still fits).
void lay_out_panels(PanelSet& set, int screen_cols, int screen_rows, loader::OptionTable options);

// The outer height of the panels for a screen and the options.
int panel_outer_height(int screen_rows, loader::OptionTable options);

// Alt-Up: full screen off, then the percentage lowered until the panels lose
// a row (not below 900 / rows). Alt-Down: raised until they gain a row; at
// 100 full screen comes back on with 75 percent kept. True when changed.
bool panels_shorter(loader::OptionTable options, int screen_rows);
bool panels_taller(loader::OptionTable options, int screen_rows);

}  // namespace vellum::panels
