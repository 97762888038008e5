/*
 * Runs the main screen's event loop. Each pass places the command line cursor, resets the help
 * context and refreshes the info line, then waits for one event and hands its code to
 * dispatch_code. Dispatch passes the code along a chain of stages: mouse translation, resize, the
 * lowercase toggle, the menu bar, help, the main commands, then quick search or the file commands,
 * the line editor and finally typing. Each stage either consumes the code by answering 0 or
 * answers a code for the next stage.
 */
#include "main/main_loop.h"

#include "main/command_line_keys.h"
#include "main/command_line_row.h"
#include "main/help_command.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_wiring.h"
#include "main/quit_command.h"
#include "ui/events.h"
#include "ui/menu.h"
#include "ui/screen_services.h"

namespace vellum::main {

namespace {

bool active_panel_has_entries(MainProgram& program) {
    const int side = active_panel(program);
    if (!panel_shown(program, side) || !program.registry.entry_count)
        return false;
    return program.registry.entry_count(program, side) > 0;
}

void relayout(MainProgram& program) {
    // Clearing the flag first keeps the loop from laying out again for the same resize.
    program.ui->events.resized = false;
    lay_out_main_screen(program);
}

}  // namespace

// Only codes whose low byte is zero qualify, and the high byte must fall in one of four scan-code
// ranges.
bool is_quick_search_key(uint16_t code) {
    if ((code & 0xFF) != 0)
        return false;
    const int scan = code >> 8;
    return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
           (scan >= 0x2C && scan <= 0x32) || (scan >= 0x78 && scan <= 0x81);
}

// This is the fallback when no main command handler is installed: F10 and Enter are handled here,
// yet every code is returned, so each one still reaches the later stages.
uint16_t built_in_main_commands(MainProgram& program, uint16_t code) {
    switch (code) {
        case platform::kKeyF10:
            quit_command(program);
            return code;
        case platform::kKeyEnter:
            execute_command_line(program, code);
            return code;
        default:
            return code;
    }
}

void dispatch_code(MainProgram& program, uint16_t code) {
    Registry& h = program.registry;
    // At most 16 rounds, so stages that keep answering codes cannot loop forever; a code of 0 ends
    // the chain.
    for (int rounds = 0; code != 0 && rounds < 16; ++rounds) {
        if (code == platform::kEventMouse) {
            code = translate_main_mouse(program);
            if (code == 0)
                break;
        }
        if (code == ui::kEventResize) {
            relayout(program);
            break;
        }
        if (code == platform::kEventAltShift) {
            // Alt-Shift flips the lowercase option and redraws the panels when a drawer is
            // installed.
            program.option_table()[loader::Option::ShowLowercase] ^= 1;
            if (h.draw_panels)
                h.draw_panels(program);
            break;
        }
        if (code == platform::kKeyF9 || code == platform::kEventMenuRequest) {
            code = h.menu_bar ? h.menu_bar(program, ui::kMenuStartSide, active_panel(program)) : 0;
            if (code == 0)
                break;
        }
        // The Files menu's Help item.
        if (code == platform::kKeyF1) {
            ui::open_help(*program.ui);
            break;
        }
        set_command_help(program, code);
        code = h.main_commands ? h.main_commands(program, code)
                               : built_in_main_commands(program, code);
        if (code == 0)
            break;
        // Quick search and the file commands see the code only while the active panel is shown and
        // lists entries.
        if (active_panel_has_entries(program)) {
            if (is_quick_search_key(code)) {
                // The search's answer goes round again, from the mouse step on.
                code = h.quick_search ? h.quick_search(program, code) : 0;
                continue;
            }
            if (h.file_commands)
                code = h.file_commands(program, code);
        }
        if (code != 0)
            code = h.command_line_editor ? h.command_line_editor(program, code)
                                         : command_line_editor(program, code);
        // A code left in the printable range after the editor is typed into the line.
        if (code >= 32 && code <= 255)
            type_character(program, code);
        break;
    }
    // The command line is redrawn after every dispatch, whichever stage ended it.
    draw_command_line(program);
}

void run_main_loop(MainProgram& program, uint16_t first_key) {
    ui::Ui& u = *program.ui;
    if (first_key != 0)
        dispatch_code(program, first_key);
    for (;;) {
        // A box or menu open when the size changed restored the old screen
        // under it as it closed.
        if (u.events.resized)
            relayout(program);
        place_command_line_cursor(program);
        // The main screen's help is the Main Index.
        u.help = ui::HelpContext{};
        if (program.registry.refresh_info_line)
            program.registry.refresh_info_line(program);
        const uint16_t code = ui::wait_for_event(u, -1);
        dispatch_code(program, code);
    }
}

}  // namespace vellum::main
