/*
 * Fills the program's registry with its hooks. connect_parts sets the main loop's steps at once
 * and stores install_commands as the window-parts hook, so the command operations are installed
 * only when that hook is called. For every code, the two dispatch hooks build a fresh KeyContext
 * and run the matching table. After a command ran, they push the panels into the block and redraw
 * them.
 */
#include "main/wiring.h"

#include <span>
#include <string>

#include "main/command_line_keys.h"
#include "main/key_map.h"
#include "main/main_menus.h"
#include "main/main_program.h"
#include "main/panel_operations.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "main/settings_wiring.h"
#include "main/ui_commands.h"
#include "panels/panel.h"
#include "ui/standard_fkeys.h"

namespace vellum::main {

namespace {

// The commands need the window system and the panel parts, which exist once
// start-up has opened the console.
void install_commands(MainProgram& p) {
    Registry& r = p.registry;
    install_ui_commands(r, *p.ui);
    install_panel_operations(r, p);
    install_command_line_operations(r, p);
    install_settings_operations(r, p);
}

KeyContext key_context(MainProgram& p) {
    KeyContext context;
    context.shown = {panel_shown(p, kLeftSide), panel_shown(p, kRightSide)};
    context.cursor_navigation = p.option(loader::Option::CursorNavigation) != 0;
    context.active_side = active_panel(p);
    const std::string line = command_line_text(p);
    // A line of only spaces counts as empty, as an empty one does.
    context.command_line_empty = line.find_first_not_of(' ') == std::string::npos;
    // active_side indexes the panel set directly, so it has to be a valid side.
    const panels::Panel& panel =
        panel_parts(p).set.panels[static_cast<size_t>(context.active_side)];
    context.active_container_type = panel.container_type;
    context.active_entry_count = panels::entry_count(panel);
    context.help = &p.ui->help;
    return context;
}

// What a command changed shows at once, and the block follows the panels.
void after_command(MainProgram& p) {
    sync_panels_to_block(p);
    draw_all_panels(p);
}

}  // namespace

void connect_parts(MainProgram& program) {
    Registry& h = program.registry;
    h.connect_window_parts = install_commands;
    h.set_standard_function_keys = [](MainProgram& p) { ui::set_standard_function_keys(*p.ui); };
    h.menu_bar = [](MainProgram& p, int start_mode, int side) {
        return run_main_menu_bar(*p.ui, start_mode, side);
    };
    connect_panel_hooks(h);
    connect_settings_hooks(h);
    // A table that ran a command stops the code there.
    h.main_commands = [](MainProgram& p, uint16_t code) -> uint16_t {
        // An unhandled code is returned unchanged so the caller can offer it elsewhere; 0 tells
        // the caller the code was used.
        if (!dispatch_main_command(p.registry, key_context(p), code))
            return code;
        after_command(p);
        return 0;
    };
    h.file_commands = [](MainProgram& p, uint16_t code) -> uint16_t {
        if (!dispatch_file_command(p.registry, key_context(p), code))
            return code;
        after_command(p);
        return 0;
    };
}

}  // namespace vellum::main
