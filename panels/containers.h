#pragma once
// Entering and leaving containers and directories from a panel: Enter on an
// image detects and opens it, ".." leaves it (or goes up one D81 partition
// level), Enter on a D81 partition enters it.
#include "panels/panel_env.h"

namespace vellum::panels {

// What open entry did with the cursor entry.
enum class OpenResult {
    kDone,          // entered, left or reported; the panel needs drawing
    kNotContainer,  // a host file that is no container: the caller runs or associates it
    kNothing,       // nothing to do (a file inside a container, a kind not opened yet)
};

// Reads the open container into the panel (disk images, T64, PC64, LNX).
// 0 done; 1 the file could not be opened; 2 it failed with its own message
// already shown (an LNX that cannot be read or is no LNX).
int read_container(PanelEnv& env, int side);

// Back to the host directory listing state (the panel is not re-read).
void close_container(Panel& panel);

// Enter on the cursor entry of panel `side`: directories, "..", partitions
// and container files.
OpenResult open_entry(PanelEnv& env, int side);

// Opens the host file `name` of the panel's directory as a container.
OpenResult open_container_file(PanelEnv& env, int side, const std::string& name);

// go up one level: a D81 partition level, out of a container (cursor on the
// container file), or to the parent directory (cursor on the directory left).
// 0 when something changed; 1 at the root of a host listing.
int go_up_one_level(PanelEnv& env, int side);

// go to the root: out of any container, then up to "/".
int go_to_root(PanelEnv& env, int side);

// Enters the host directory `name` of the panel; 1 with "Can't enter
// directory..." when it cannot be read.
int enter_directory(PanelEnv& env, int side, const std::string& name);

}  // namespace vellum::panels
