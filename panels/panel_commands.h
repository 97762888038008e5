#pragma once
// The panel commands main/ dispatches: sort orders, panels on and off, swap,
// select and deselect, invert, mini status, change drive, re-read.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "panels/panel_env.h"

namespace vellum::panels {

// Sort-order command codes 1010-1014, 1017, 1018 (left) and 1020-1024, 1027,
// 1028 (right). Returns true when the code is one of them.
bool sort_command(PanelEnv& env, std::uint16_t code);

bool panel_shown(const PanelEnv& env, int side);
// Ctrl-F1 / Ctrl-F2: the panel's shown option flips. Returns the new state.
bool toggle_panel(PanelEnv& env, int side);
// Ctrl-O: all shown panels off, or both back on when none is shown.
void toggle_all_panels(PanelEnv& env);

// Ctrl-U (both panels shown): the panels exchange what they show; each side
// keeps its options. Both are read again. False when a panel is hidden.
bool swap_panels(PanelEnv& env);

// Ctrl-R, 1063, 1064: read again and clear the selections, cursor kept on
// its entry where it still exists.
void reread_panel(PanelEnv& env, int side);

// The " Select Files " / " Deselect Files " input: answers false for Esc.
using PatternInput = std::function<bool(std::string_view title, std::string& text)>;

// Grey +/- and their Alt/Ctrl forms. The plain keys ask for patterns (kept,
// upper case, empty = "*.*"); Alt-keypad-+, Ctrl-keypad-+ and Alt-= select
// and the other codes deselect without asking, every entry counting as a
// match (the include options still restrict selecting).
// Returns true when the code is one of them.
bool select_command(PanelEnv& env, std::uint16_t code, const PatternInput& ask);

// Grey * and its forms.
bool invert_command(PanelEnv& env, std::uint16_t code);

// Mini status: 0 no change, 1 brief, 2 full, 3 off.
int mini_status_preselect(loader::OptionTable options);
void apply_mini_status(loader::OptionTable options, int choice);

// The chosen drive for panel `side`: 0 done; 1 the drive cannot be read
// ("Unable to read drive %c:" reported, the caller opens the dialog again).
int change_drive(PanelEnv& env, int side, char letter);

// The item the change-drive dialog starts on: the panel's own drive, else the
// other panel's, else the first.
int drive_dialog_start(const PanelEnv& env, int side);

}  // namespace vellum::panels
