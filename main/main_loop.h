// The main loop: one event at a time through the mouse translation, the menu
// bar, the main command table, the panel quick search or file command table,
// the command-line editor and finally the command line itself.
#pragma once

#include <cstdint>

namespace vellum::main {

struct MainProgram;

// Runs until the program ends; `first_key` (when not 0) is processed first.
[[noreturn]] void run_main_loop(MainProgram& program, uint16_t first_key);

// Main loop steps 3 to 10 for one event code.
void dispatch_code(MainProgram& program, uint16_t code);

// Alt-letter and Alt-digit codes, which start the panel quick search.
bool is_quick_search_key(uint16_t code);

// The main command table's own entries until the key map is wired in: F10
// quits, Enter runs the command line.
uint16_t built_in_main_commands(MainProgram& program, uint16_t code);

}  // namespace vellum::main
