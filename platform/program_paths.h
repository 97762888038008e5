// Where the programs and their settings live.
#pragma once

#include <string>

namespace vellum::platform {

// The directory of the running executable, from /proc/self/exe; no trailing '/'.
std::string executable_directory();

// The running executable's file name without directory and extension.
std::string executable_name();

// The settings home: $VELLUM when set; else the programs' directory when
// writable; else $HOME/.vellum, created when missing. No trailing '/'.
std::string home_directory();

}  // namespace vellum::platform
