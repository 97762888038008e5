#include "main/copy_command.h"

namespace vellum::main {

// Filled by the convert engine's wiring.
bool convert_panel_files(MainProgram&, std::uint16_t) {
    return false;
}

}  // namespace vellum::main
