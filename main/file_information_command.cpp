/*
 * Shows the file information box for the active panel's cursor entry, then redraws the main
 * screen.
 */
#include "main/file_information_command.h"

#include <cstdlib>

#include "editors/file_information.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/viewer_command.h"
#include "ui/ui.h"

namespace vellum::main {

void file_information_command(MainProgram& program) {
    formats::EntryLocation where;
    // Nothing happens without panels or a location for the cursor entry.
    if (program.panels == nullptr || !active_entry_location(program, where)) {
        return;
    }
    editors::EntryInfoOptions options;
    options.show_lowercase = program.ui->options[loader::Option::ShowLowercase] != 0;
    const char* temp = std::getenv("TMPDIR");
    // TMPDIR is used when it is set and non-empty, /tmp otherwise.
    options.temp_directory = temp != nullptr && *temp != '\0' ? temp : "/tmp";
    editors::show_file_info(*program.ui, program.files, where, *program.panels->prompter, options);
    redraw_main_screen(program);
}

}  // namespace vellum::main
