// The screen saver: the modules the settings select take over the screen
// until a key (or mouse movement when that setting is on), then everything
// is as it was, cell for cell.
#pragma once

#include "loader/settings_block.h"

namespace vellum::ui {

struct Ui;

// Runs the saver as `settings` configure it (options 205 to 236; the
// configuration page tests its own unsaved values this way).
void run_screen_saver(Ui& ui, const loader::MirroredSettings& settings);

// The event wait's saver: as the program's settings configure it.
void configured_screen_saver(Ui& ui);

}  // namespace vellum::ui
