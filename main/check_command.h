#pragma once
// Alt-F3 and "c^Heck image": CheckDisk on the image the active panel shows,
// or on the tagged image files of a DOS panel (the file under the cursor
// when none is tagged).
#include "main/main_program.h"

namespace vellum::main {

void check_command(MainProgram& program);

}  // namespace vellum::main
