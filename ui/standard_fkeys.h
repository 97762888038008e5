// The standard contents of the function-key bar: name, label, reported code
// and help of every cell in the four shift sets. The commands are the main
// screen's; its key map holds their handlers under the same codes.
#pragma once

#include <cstddef>
#include <span>

#include "ui/commands.h"
#include "ui/fkey_bar.h"
#include "ui/ui.h"

namespace vellum::ui {

// No handler here: the main screen binds the codes to its commands.
using StandardFunctionKey = CommandEntry<std::nullptr_t>;

// All 48 cells, set by set.
std::span<const StandardFunctionKey> standard_function_keys();

// Resets the table (which defines F1 "Help"), defines the 47 other standard
// cells and redraws the bar.
void set_standard_function_keys(Ui& ui);

}  // namespace vellum::ui
