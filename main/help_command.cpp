#include "main/help_command.h"

#include "main/main_program.h"
#include "ui/help_viewer.h"

namespace vellum::main {

void open_help_viewer(MainProgram& program) {
    ui::HelpInput input;
    input.file_path = program.help_file_path;
    input.files = &program.files;
    ui::show_help(*program.ui, false, input);
}

}  // namespace vellum::main
