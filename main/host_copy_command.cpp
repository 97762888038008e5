#include "main/copy_command.h"

namespace vellum::main {

// Filled by the host copy engine's wiring.
void copy_host_files(MainProgram&, std::uint16_t) {}

}  // namespace vellum::main
