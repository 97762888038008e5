#include "main/colour_editor_command.h"

#include "main/key_map.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "ui/colour_editor.h"
#include "ui/ui.h"

namespace vellum::main {

void install_colour_editor_operation(Registry& ops, MainProgram& program) {
    ops.colour_editor = [&program](const Command&) {
        if (!program.ui)
            return;
        ui::trace(*program.ui, -1, "Color editor", "Main");
        // The sets live in the carried block, so Ok also reaches the .CLR file at exit.
        ui::edit_colour_scheme(*program.ui);
        redraw_main_screen(program);
    };
}

}  // namespace vellum::main
