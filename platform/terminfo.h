// Thin access to the terminal description (ncurses' tinfo), kept apart
// because <term.h> defines macros for every capability name.
#pragma once

#include <string>
#include <vector>

#include "platform/input_decoder.h"

namespace vellum::platform {

// Loads the description of $TERM for `fd`; 0 on success.
int terminfo_setup(int fd);
// Numeric capability, -1 when absent.
int terminfo_number(const char* name);
// String capability, empty when absent.
std::string terminfo_string(const char* name);
// The key strings of the loaded description.
std::vector<TermKey> terminfo_keys();

}  // namespace vellum::platform
