#pragma once
// Small builders for the operations' dialogs: a control from the template
// with the few fields each kind needs, and text at a place in a window.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog_builders.h"

namespace vellum::ops {

// The lines as one text for the printer, a line break between them.
std::string joined_lines(const std::vector<std::string>& lines);

// The builders live with the dialog engine; the operations use them by name.
using ui::add_check;
using ui::add_field;
using ui::add_number;
using ui::add_radio;
using ui::print_at;

}  // namespace vellum::ops
