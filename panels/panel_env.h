#pragma once
// What the panel operations work with besides the panels themselves: the
// option table, the file table, the shared sector buffer, the drive list and
// the front end that shows messages and the change-drive dialog.
#include <functional>

#include "files/buffered_file.h"
#include "files/undo_store.h"
#include "formats/disk_image.h"
#include "formats/prompter.h"
#include "loader/option_index.h"
#include "panels/drives.h"
#include "panels/panel.h"

namespace vellum::ui {
class TraceLog;
}

namespace vellum::panels {

struct PanelEnv;

// The change-drive dialog: answers the chosen drive letter, or 0 for Esc.
using DriveChooser = std::function<char(PanelEnv& env, int side)>;

struct PanelEnv {
    PanelSet& set;
    loader::OptionTable options;
    files::FileTable& files;
    formats::SectorBuffer& buffer;
    formats::Prompter& prompter;
    DriveList& drives;
    ui::TraceLog* trace = nullptr;
    DriveChooser choose_drive;
    bool clock_24_hour = false;
    std::uint16_t last_image_error = 0;
    // The most entries a host directory is read into (tests lower it).
    int host_entry_limit = kMaxHostEntries;
    // Where changes to containers are kept for undo; none keeps nothing.
    files::UndoStore* undo = nullptr;
};

}  // namespace vellum::panels
