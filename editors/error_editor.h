#pragma once
// The error-byte editor: the error block of a D64, D71 or D81 as a grid of
// tracks and sectors, appended when the image has none, saved or removed
// through the write journal.
#include "editors/editor_target.h"
#include "ui/commands.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::editors {

// The editor on an opened image. Answers 1 when the file changed (error
// block appended, saved or removed).
int error_editor(ui::Ui& ui, EditorTarget& target, int start_track, int start_sector);

// The editor's command table, for the check that every cell and item is
// handled and has help.
ui::CommandTableSummary error_editor_commands();

}  // namespace vellum::editors
