#pragma once
// The disk editors started from a panel: the request built from the active
// panel, the editor run on the opened image, and the panels read again.
#include <functional>

#include "editors/editor_target.h"
#include "main/key_map.h"
#include "main/main_program.h"
#include "panels/panel_env.h"

namespace vellum::main {

// Runs once the image is open (view mode or not); the target restores the
// descriptor and closes the file when the editor returns.
using DiskEditorBody = std::function<void(editors::EditorTarget& target, panels::PanelEnv& env)>;

// The opening steps on the active panel, `body`, then the active panel read
// again, and the other one when it shows the same image or its directory.
// Saves are kept for undo as `change` ("BAM edited").
void run_disk_editor(MainProgram& program, editors::TargetKind kind, const std::string& change,
                     const DiskEditorBody& body);

// Shift-F11: the BAM editor.
void open_bam_editor(MainProgram& program);

// Alt-F4 and the menu's disk hex edit on a disk image: the sector editor at the first sector of
// the file under the cursor.
void open_sector_editor(MainProgram& program);

// Shift-F11 (BAM editor) and Alt-F4 or the menu on a disk image (sector editor).
void install_disk_editor_operations(Registry& ops, MainProgram& program);

}  // namespace vellum::main
