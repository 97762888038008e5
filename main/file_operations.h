// The file commands of ops/ on the active panel: delete, rename, attributes
// and size, with the panel's refresh afterwards.
#pragma once

#include <cstdint>

namespace vellum::main {

struct KeyOperations;
struct MainProgram;

void install_file_operations(KeyOperations& ops, MainProgram& program);

}  // namespace vellum::main
