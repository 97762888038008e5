/*
 * Quits the program on F10. When the confirm-on-exit option is set, a small attention window first
 * asks Yes or No, and only Yes goes on to the exit routine with code 0.
 */
#include "main/quit_command.h"

#include "main/exit_routine.h"
#include "main/main_program.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/window.h"

namespace vellum::main {

bool ask_quit(MainProgram& program) {
    ui::Ui& u = *program.ui;
    const int handle = ui::open_window_centred(u, " Quit? ", 30, 7, ui::kKindAttention, true);
    // If the window can't be opened, the answer counts as No, so the program stays.
    if (handle == 0)
        return false;
    ui::set_text_cursor(u, handle, 0, 1);
    ui::print_text(u, handle, std::string(1, ui::kMarkup) + "CQuit " + kProgramName + "?");
    const uint16_t answer = ui::ask_yes_no(u, handle, 0);
    ui::close_window(u, handle);
    return answer == 'Y';
}

void quit_command(MainProgram& program) {
    if (program.option(loader::Option::ConfirmOnExit) != 0 && !ask_quit(program)) {
        // When the user stays, the standard function keys are set again, but only if that hook has
        // been filled.
        if (program.registry.set_standard_function_keys)
            program.registry.set_standard_function_keys(program);
        return;
    }
    exit_program(program, 0);
}

}  // namespace vellum::main
