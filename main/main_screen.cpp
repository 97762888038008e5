/*
 * Draws the main screen in layers and turns mouse events on it into command codes. The registry
 * hooks draw_header, draw_panels, layout_panels, menu_bar and panel_mouse are each called only
 * when set, so the screen still draws with none of them. A full redraw paints the header, then the
 * commands' screen, then the panels over it, then the key bar, command line and clock. A size
 * change first syncs the screen size and lays out the panels.
 */
#include "main/main_screen.h"

#include "main/command_line_row.h"
#include "main/command_screen.h"
#include "main/main_program.h"
#include "main/ui_commands.h"
#include "ui/clock.h"
#include "ui/fkey_bar.h"
#include "ui/menu.h"
#include "ui/screen_services.h"
#include "ui/window.h"

namespace vellum::main {

namespace {

constexpr int kMenuBarColour = 51;

void draw_plain_header(MainProgram& program) {
    ui::Ui& u = *program.ui;
    auto& s = ui::screen(u);
    const uint8_t attr = ui::colour(u, kMenuBarColour);
    // Without a header hook, the top row is blanked across the full screen width in the menu-bar
    // colour.
    for (int col = 0; col < s.cols(); ++col)
        s.at(col, 0) = {' ', attr};
}

}  // namespace

void draw_header(MainProgram& program) {
    if (program.registry.draw_header)
        program.registry.draw_header(program);
    else
        draw_plain_header(program);
    // The screen-size text belongs to the header while its option is on.
    draw_video_mode_text(*program.ui);
}

void redraw_main_screen(MainProgram& program) {
    ui::Ui& u = *program.ui;
    ui::trace(u, -1, "Redrawing the whole screen", "Misc");
    draw_header(program);
    // What no panel covers shows the commands' screen.
    draw_command_screen(program);
    if (program.registry.draw_panels)
        program.registry.draw_panels(program);
    // With both panels hidden the bar's area stays closed.
    if (program.option(loader::Option::KeyBar) != 0 &&
        (panel_shown(program, 0) || panel_shown(program, 1))) {
        // An open bar is only redrawn; a closed one is opened, and the opening is traced.
        if (u.fkeys.open)
            ui::draw_function_key_bar(u, true);
        else {
            ui::trace(u, -1, "Enabling FKEYBAR display", "Listfunc");
            ui::open_function_key_bar(u);
        }
    } else {
        ui::close_function_key_bar(u);
    }
    draw_command_line(program);
    u.clock.last_drawn = -1;
    ui::draw_clock(u);
}

void lay_out_main_screen(MainProgram& program) {
    ui::sync_screen_size(*program.ui);
    if (program.registry.layout_panels)
        program.registry.layout_panels(program);
    redraw_main_screen(program);
}

uint16_t translate_main_mouse(MainProgram& program) {
    ui::Ui& u = *program.ui;
    const ui::MouseState& m = u.mouse;
    // Top-row events with button 1 never reach the panels. Only a click on column 0 toggles the
    // panels, and only a press elsewhere opens the menu bar at the mouse; anything else there
    // answers 0.
    if (m.row == 0 && m.button == 1) {
        if (m.col == 0) {
            if (m.type == ui::kMouseClick)
                return kKeyPanelsOnOff;
            return 0;
        }
        if (m.type == ui::kMousePress && program.registry.menu_bar)
            return program.registry.menu_bar(program, ui::kMenuStartAtMouse, 0);
        return 0;
    }
    if (m.type == ui::kMousePress && m.button == 1 && ui::mouse_on_function_key_bar(u)) {
        const uint16_t code = ui::function_key_bar_click(u);
        // A press on the bar that hit no key comes back as kEventMouse and is turned into 0.
        return code == platform::kEventMouse ? 0 : code;
    }
    if (program.registry.panel_mouse)
        return program.registry.panel_mouse(program);
    return 0;
}

}  // namespace vellum::main
