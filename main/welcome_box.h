// The welcome box shown at a fresh start.
#pragma once

#include <cstdint>
#include <string>

namespace vellum::main {

struct MainProgram;

// The box's text lines (with markup), without the button.
std::string welcome_text(uint64_t free_bytes, int free_windows, bool long_names, bool tracing);

// Shows the box until a key, a click on its button or 10 seconds without a
// key; answers the key that closed it (Esc after the time-out, Enter for the
// button).
uint16_t welcome_box(MainProgram& program);

}  // namespace vellum::main
