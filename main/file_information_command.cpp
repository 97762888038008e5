#include "main/file_information_command.h"

#include "main/main_program.h"

namespace vellum::main {

void file_information_command(MainProgram& program) {
    (void)program;
}

}  // namespace vellum::main
