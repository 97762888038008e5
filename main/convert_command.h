#pragma once
// F11 in a DOS panel: the GCR conversion of a single G64/F64 and the
// D64/ZipCode shortcut. The copy and convert engine builds around it.
#include "main/main_program.h"

namespace vellum::main {

void convert_command(MainProgram& program);

}  // namespace vellum::main
