// The standard contents of the function-key bar: name, label and reported
// code of every cell in the four shift sets.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ui/fkey_bar.h"
#include "ui/ui.h"

namespace vellum::ui {

struct StandardFunctionKey {
    std::string_view name;
    std::string_view label;
    uint16_t code;
};

// Indexed by set - 1 (none, Ctrl, Alt, Shift) and key - 1.
using StandardFunctionKeyTable =
    std::array<std::array<StandardFunctionKey, kFkeysPerSet>, kFkeySets>;

const StandardFunctionKeyTable& standard_function_keys();

// Resets the table (which defines F1 "Help"), defines the 47 other standard
// cells and redraws the bar.
void set_standard_function_keys(Ui& ui);

}  // namespace vellum::ui
