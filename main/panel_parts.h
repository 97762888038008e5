// What the main program keeps for its two panels: the panel set, the shared
// sector buffer, the drive list, the prompter that shows the formats' boxes,
// the environment the panel operations take, and the state of a running quick
// search and mouse drag. Built as soon as the settings block and the UI exist.
#pragma once

#include <memory>
#include <string>

#include "formats/disk_image.h"
#include "ops/host_copy_dialogs.h"
#include "panels/box_prompter.h"
#include "panels/drives.h"
#include "panels/panel.h"
#include "panels/panel_env.h"
#include "panels/panel_keys.h"
#include "panels/panel_mouse.h"

namespace vellum::main {

struct PanelParts {
    panels::PanelSet set;
    formats::SectorBuffer buffer;
    panels::DriveList drives;
    std::unique_ptr<panels::BoxPrompter> prompter;
    std::unique_ptr<panels::PanelEnv> env;
    std::unique_ptr<ops::ScreenHostCopyPrompter> host_copy_prompter;
    panels::QuickSearch search;
    panels::PanelMouseState mouse;
    std::string current_directory;  // the directory last made the process's own
};

}  // namespace vellum::main
