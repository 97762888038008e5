// The main program's start-up, in its fixed order: command line, settings
// block, paths, trace, window system, settings files, panels, handlers,
// screen, welcome box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellum::main {

struct MainProgram;

inline constexpr int kGoOn = -1;

// Runs the start-up for the program's arguments. Answers kGoOn when the main
// loop is to run next, with `first_key` the key that closed the welcome box
// (0 for none); otherwise the process exit code (usage text, loader error,
// refused screen). A console already in `program` is used as it is.
int start_up(MainProgram& program, const std::vector<std::string>& args, uint16_t& first_key);

// The settings home and the paths built from it.
void build_paths(MainProgram& program, const std::string& home);

// Panel directories at start: the active panel takes `current` when it has
// no drive or directory or option 109 is off; the other panel takes the
// active one's when it has no drive or option 110 is off. Trailing "/" go.
void settle_panel_directories(MainProgram& program, const std::string& current);

}  // namespace vellum::main
