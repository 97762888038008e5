#pragma once
// read panel: a host directory or the open container, sorted, with the
// messages for what went wrong. The panel is usable afterwards in every case.
#include "panels/panel_env.h"

namespace vellum::panels {

// Re-reads panel `side` and clamps its view. Tags are cleared. 0 when the
// listing was read; 1 when something failed and was reported (the panel then
// shows what could be read, or the directory it fell back to).
int read_panel(PanelEnv& env, int side);
// Reads the left panel, then the right one; when both show the same host
// directory, too large for a panel, that is said once.
int read_both_panels(PanelEnv& env);

// Re-sorts a host panel by its options, keeping the cursor on its entry.
void resort_panel(PanelEnv& env, int side);

// set layout: the layout index from the container type and the options.
void set_layout(PanelEnv& env, int side);

// get current directory: the process's working directory into the panel.
void get_current_directory(PanelEnv& env, int side);

}  // namespace vellum::panels
