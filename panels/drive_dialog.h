#pragma once
// The change-drive dialog (Alt-F1 left, Alt-F2 right): a small box over the
// panel with one item per drive.
#include "panels/panel_env.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::panels {

// Outer width of the box for a drive count and panel width.
int drive_box_width(int drives, int panel_width);

// Shows the box for `side` and answers the chosen letter, or 0 for Esc.
// Alt-F1 in the right box / Alt-F2 in the left one switch `side` over.
char choose_drive_box(ui::Ui& ui, PanelEnv& env, int& side);

// The whole command: the box, then the change; an unreadable drive is
// reported and the box opens again. Answers the panel changed, or -1.
int change_drive_dialog(ui::Ui& ui, PanelEnv& env, int side);

// A chooser for read panel's missing-drive path.
DriveChooser drive_chooser(ui::Ui& ui);

}  // namespace vellum::panels
