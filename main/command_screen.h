// The screen the commands wrote on: the prompt, each command and its output,
// kept under the panels and shown wherever no panel is drawn.
#pragma once

#include <string_view>

namespace vellum::main {

struct MainProgram;

// At start: the screen (and "cd -") carried from the run before, sized to
// the screen; after a command, scrolled so that its output ends above the
// command-line row.
void take_command_screen(MainProgram& program, bool restart);

// Before a command runs: the command-line row as drawn, then a line break,
// as the shell's screen would show it.
void begin_command_on_screen(MainProgram& program);
// Under the loader: the screen and "cd -" go into the carried file.
void carry_command_screen(MainProgram& program);
// After a command ran in place (no loader): its output ends above the
// command-line row.
void settle_command_screen(MainProgram& program);

// Terminal text written below the command line (Tab's listing); the screen
// is then scrolled as after a command.
void write_on_command_screen(MainProgram& program, std::string_view text);

// Draws the commands' screen over rows 1 to the last (the header row keeps
// its bar); the panels, the bar and the command line are drawn over it.
void draw_command_screen(MainProgram& program);
// The same inside one area (a hidden panel's place).
void draw_command_screen_area(MainProgram& program, int left, int top, int width, int height);

}  // namespace vellum::main
