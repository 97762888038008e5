// The interactive disassembler as the loader starts it.
#pragma once

#include <string>
#include <vector>

namespace vellum::disasm {

// Arguments after the program name: file, settings base path, block
// descriptor, offset, "/b". Returns the exit code.
int run_module(const std::vector<std::string>& args);

}  // namespace vellum::disasm
