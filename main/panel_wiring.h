// The panels as the main loop sees them: the hooks for laying out, drawing,
// reading, carrying across a restart, the mouse, the quick search and the
// file named on the command line; and the helpers the panel commands share.
#pragma once

#include <cstdint>

namespace vellum::panels {
struct PanelEnv;
}

namespace vellum::main {

struct Registry;
struct MainProgram;
struct PanelParts;

// Fills every panel hook.
void connect_panel_hooks(Registry& hooks);

// Builds the panel parts once the settings block and the UI exist; every
// command reaches them through the two accessors below.
void build_panel_parts(MainProgram& program);
PanelParts& panel_parts(MainProgram& program);
panels::PanelEnv& panel_env(MainProgram& program);

// Both panels (the hidden ones blanked) and, during a quick search, its box.
void draw_all_panels(MainProgram& program);
// Reads every shown panel again (after a tool wrote files or an image).
void reread_shown_panels(MainProgram& program);
// Lays the panels out for the screen and the options.
void lay_out_all_panels(MainProgram& program);
// The panels' directories, drives, container names and the active panel
// into the block's live areas; the process moves to the active panel's
// directory.
void sync_panels_to_block(MainProgram& program);

// The active panel (0 or 1) as the panels hold it.
int active_panel(const MainProgram& program);

}  // namespace vellum::main
