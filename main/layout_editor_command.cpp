/*
 * Puts the panel layout editor into the registry. The installed operation edits the shared layout
 * set, starting from the active panel's layout. When the editor answers true it gives both panels
 * their layouts again and lays them all out. It redraws the main screen either way.
 */
#include "main/layout_editor_command.h"

#include "main/key_map.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "panels/layout_editor.h"
#include "panels/panel_read.h"

namespace vellum::main {

namespace {

void run_layout_editor(MainProgram& program) {
    PanelParts& parts = panel_parts(program);
    if (!program.ui)
        return;
    const int side = parts.set.active;
    const int start = parts.set.panels[static_cast<size_t>(side)].layout;
    if (panels::edit_panel_layouts(*program.ui, parts.set.layouts, start)) {
        // The panels take the kept layouts at once.
        for (int s = 0; s < 2; ++s)
            panels::set_layout(*parts.env, s);
        lay_out_all_panels(program);
    }
    redraw_main_screen(program);
}

}  // namespace

void install_layout_editor_operation(Registry& ops, MainProgram& program) {
    // The lambda holds the program by reference, so the program must outlive this registry entry.
    ops.panel_layout_editor = [&program](const Command&) { run_layout_editor(program); };
}

}  // namespace vellum::main
