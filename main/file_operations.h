// The file commands of ops/ on the active panel: delete, rename, attributes
// and size, with the panel's refresh afterwards.
#pragma once

#include <cstdint>
#include <string>

namespace vellum::main {

struct KeyOperations;
struct MainProgram;

// Both paths name the same host directory.
bool same_host_directory(const std::string& a, const std::string& b);

void install_file_operations(KeyOperations& ops, MainProgram& program);

}  // namespace vellum::main
