// F10: quit, after asking when option 1 is on.
#pragma once

namespace vellum::main {

struct MainProgram;

// Asks " Quit? " under option 1 (only Yes quits; otherwise the standard
// function keys are set again) and ends through the exit routine with 0.
// Returns only when the user stays.
void quit_command(MainProgram& program);

// The question box alone; answers true for Yes.
bool ask_quit(MainProgram& program);

}  // namespace vellum::main
