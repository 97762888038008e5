/*
 * Ends the main program in a fixed order. The steps are: trace the start, empty and redraw the
 * command line, and mark the settings block as ended. Then the mouse is switched off, the windows
 * are closed and a screen height the program changed is put back. Last come suspending the
 * console, printing any fatal message, saving the settings when the option asks for it, closing
 * the files and closing the trace. exit_program runs the steps at most once, guarded by
 * program.exiting, so a nested call goes straight to std::exit with its code.
 */
#include "main/exit_routine.h"

#include <cstdio>
#include <cstdlib>

#include "loader/settings_block.h"
#include "main/command_line_row.h"
#include "main/main_program.h"
#include "ui/mouse.h"
#include "ui/screen_services.h"
#include "ui/window.h"

namespace vellum::main {

namespace {

void print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

// Any code other than the three listed, 0 included, gives an empty text, which run_exit_steps does
// not print.
const char* fatal_exit_message(int code) {
    switch (code) {
        case ui::kExitNoMemory:
            return "Memory critically low. Exiting application!";
        case ui::kExitNoWindow:
            return "Internal error: no more windows available!";
        case ui::kExitNoGroup:
            return "Internal error: no more window group ID's available!";
        default:
            return "";
    }
}

int run_exit_steps(MainProgram& program, int code) {
    ui::Ui* u = program.ui.get();
    program.trace.trace_line(-1,
                             code == 0 ? "EXIT routine started, exiting cleanly"
                                       : "EXIT routine started because an error occurred",
                             "Exit");
    if (program.block != nullptr) {
        set_command_line_text(program, "");
        program.cursor_index = 0;
        // The command line is drawn only while the video is active; the block's status is set to
        // ended whether or not anything was drawn.
        if (u != nullptr && u->video.active)
            draw_command_line(program);
        program.block[loader::kStatus] = loader::kStatusEnded;
    }
    if (u != nullptr) {
        ui::disable_mouse(*u);
        ui::close_all_windows(*u);
        // Only a height the program set goes back; a size the user chose stays.
        const int first_rows = program.carried.screen_rows;
        // A first_rows of 0 means no starting height was recorded. For example, a program that
        // began at 25 rows and now stands at 50 rows it asked for goes back to 25.
        if (first_rows != 0 && u->video.rows != first_rows && u->video.rows_asked != 0) {
            ui::change_screen_height(*u, first_rows);
            ui::set_cursor_type(*u, program.option(loader::Option::TallCursor));
        }
    }
    // Whatever is printed from here on goes to the host screen.
    if (program.console)
        program.console->suspend();
    const std::string message = fatal_exit_message(code);
    if (!message.empty())
        print("\r\n" + message);
    if (u != nullptr)
        ui::set_cursor_type(*u, 0);
    // Option 15 as it is now: the configuration dialog may have changed it.
    if (program.block != nullptr && program.option(loader::Option::SaveOnExit) != 0 &&
        !program.home_directory.empty()) {
        program.trace.trace_line(-1, "Saving all settings files", "Exit");
        print("\r\nSaving program settings to " + program.settings_base_path + ".INI... - ");
        // The mirrored options are copied into the option table first, so the written files hold
        // the current values.
        loader::copy_mirrored_to_options(program.mirrored, program.option_table().bytes().data());
        // A registry without write_settings_files counts as "Not saved!".
        const bool saved =
            program.registry.write_settings_files && program.registry.write_settings_files(program);
        print(saved ? "Saved." : "Not saved!");
        print("\r\n");
    }
    program.files.close_all_files();
    program.trace.trace_line(-1, "Freeing memory arrays", "Memory");
    program.trace.close_at_exit();  // "Program now exiting"

    return code;
}

// exiting is set before the steps run, so a call made during them skips the steps; stdout is
// flushed on every path before std::exit.
void exit_program(MainProgram& program, int code) {
    if (!program.exiting) {
        program.exiting = true;
        run_exit_steps(program, code);
    }
    std::fflush(stdout);
    std::exit(code);
}

}  // namespace vellum::main
