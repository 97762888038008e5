#include "main/help_command.h"

#include "main/main_menus.h"
#include "main/main_program.h"
#include "ui/commands.h"
#include "ui/help_viewer.h"

namespace vellum::main {

void open_help_viewer(MainProgram& program) {
    ui::HelpInput input;
    input.file_path = program.help_file_path;
    input.files = &program.files;
    ui::show_help(*program.ui, false, input);
}

void set_command_help(MainProgram& program, uint16_t code) {
    if (!program.ui)
        return;
    // The menus are the one table of command codes and their topics.
    const ui::HelpPlace help = ui::command_help(main_menu_commands(), code);
    if (help.topic != 0) {
        program.ui->help = ui::HelpContext{help.topic, 0};
    }
}

}  // namespace vellum::main
