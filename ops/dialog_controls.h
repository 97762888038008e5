#pragma once
// Text for the operations' dialogs; the dialogs themselves are put together
// with ui::DialogBuilder.
#include <string>
#include <vector>

#include "ui/dialog_builder.h"

namespace vellum::ops {

// The lines as one text for the printer, a line break between them.
std::string joined_lines(const std::vector<std::string>& lines);

using ui::print_at;

}  // namespace vellum::ops
