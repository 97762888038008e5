// The plain screen saver: a blank screen until a key (or mouse movement when
// that setting is on), then everything as it was.
#pragma once

namespace vellum::ui {

struct Ui;

void plain_screen_saver(Ui& ui);

}  // namespace vellum::ui
