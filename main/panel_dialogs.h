// The small dialogs of the panel commands: the wildcard input of select and
// deselect, and the mini-status choice.
#pragma once

#include <string>
#include <string_view>

namespace vellum::ui {
struct Ui;
}

namespace vellum::main {

// Field length of the select/deselect patterns.
inline constexpr int kPatternLength = 40;

// " Select Files " / " Deselect Files ": "Enter wildcard patterns..." over a
// 40-column field starting with `text`. False for Esc; `text` then stays.
bool ask_patterns(ui::Ui& ui, std::string_view title, std::string& text);

// " Change Mini-Status ": "No change", "Brief", "Full", "Off" with
// `preselect` chosen; answers the choice after Ok, or 0 (no change) for Esc.
int mini_status_dialog(ui::Ui& ui, int preselect);

}  // namespace vellum::main
