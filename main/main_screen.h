// The main screen as a whole: header row, panel area, function-key bar and
// command line, and the mouse actions that belong to the screen rather than
// to a panel.
#pragma once

#include <cstdint>

namespace vellum::main {

struct MainProgram;

// The top row: the header hook's, or a plain bar.
void draw_header(MainProgram& program);
// Header, panels, function-key bar (option 28), command line and clock.
void redraw_main_screen(MainProgram& program);
// The screen changed size: the panels are laid out for it and the main
// screen drawn again.
void lay_out_main_screen(MainProgram& program);

// A mouse event (ui.mouse) on the main screen: the top row opens the menu
// bar, a click on the top-left cell switches the panels, a press on the
// function-key bar gives that key; the rest goes to the panels. Answers a
// code to dispatch, or 0 when nothing is left to do.
uint16_t translate_main_mouse(MainProgram& program);

}  // namespace vellum::main
