// The BASIC listing (Shift-F3) and the PETSCII conversion (Shift-F9) on the
// active panel, with the panels read again afterwards.
#pragma once

#include <cstdint>

#include "editors/entry_viewer.h"

namespace vellum::main {

struct Registry;
struct MainProgram;

// The viewers' hand-over (0x6900): the viewed file listed; answers 0.
std::uint16_t list_viewed_file(MainProgram& program, editors::ViewedFile& file);

void install_basic_petscii_operations(Registry& ops, MainProgram& program);

}  // namespace vellum::main
