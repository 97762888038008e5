// The commands of the main command table that act on the screen and the
// program itself rather than on a panel: function-key bar, path prompt,
// clock, tall cursor, the screen-size text, the program trace dialogs, the
// screen saver at once and the full redraw.
#pragma once

#include <string>

#include "main/key_map.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::main {

// Ctrl-B: the function-key bar option flips, the bar opens (with a panel
// shown) or closes, and the panels are laid out again.
void toggle_key_bar(ui::Ui& ui, Registry& ops);
// The path prompt option flips and the command line is redrawn.
void toggle_path_prompt(ui::Ui& ui, Registry& ops);
// The clock goes on or off and the header is redrawn.
void toggle_clock(ui::Ui& ui, Registry& ops);
// The tall cursor option flips and the cursor takes its shape.
void toggle_tall_cursor(ui::Ui& ui);
// The show video mode option flips and the screen-size text is drawn or erased.
void toggle_video_mode_text(ui::Ui& ui);

// "80x25 Color " or "80x50 Mono ".
std::string video_mode_text(const ui::Ui& ui);
// Draws the text on the top row left of the clock while its option is on;
// with `erase` blanks it instead.
void draw_video_mode_text(ui::Ui& ui, bool erase = false);

// The program trace command: the " Enable Program Tracing " dialog when the
// trace is off, the " Stop Program Tracing " question when it is on.
void program_trace_command(ui::Ui& ui);

// Ctrl-F10: the info box, then the screen saver at once.
void start_screen_saver_now(ui::Ui& ui);

// Alt-F11: every window removed and the main screen drawn again.
void redraw_whole_screen(ui::Ui& ui, Registry& ops);

// The screen height that follows `rows` in the Alt-F9 cycle: 25, 43, 50 and
// back to 25 (a height between them goes on to the next one).
int next_screen_rows(int rows);
// Alt-F9: every window removed, the terminal asked for the next height, the
// panels laid out and drawn again; a terminal that keeps its size is reported
// as "Unable to switch to %d line mode.".
void change_screen_height_command(ui::Ui& ui, Registry& ops);

// Fills the operations above into the key map's operations; they keep
// references to both, which must outlive them.
void install_ui_commands(Registry& ops, ui::Ui& ui);

}  // namespace vellum::main
