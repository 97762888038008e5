#pragma once
// The text of one list cell by column kind, as CP437, exactly as wide as the
// column is in the panel's class.
#include <string>

#include "panels/layouts.h"
#include "panels/panel.h"

namespace vellum::panels {

struct ColumnStyle {
    bool clock_24_hour = false;
    bool c64_lowercase = false;  // "Show C64 names in lowercase"
};

// The cell of entry `number` (1-based) for a data column kind.
std::string column_text(const Panel& panel, int number, int kind, const ColumnStyle& style);

// The whole list line of an entry over `width` columns, by the layout's data
// columns (what the file-info line shows for the cursor entry).
std::string entry_line(const Panel& panel, const Layout& layout, int number, int width,
                       const ColumnStyle& style);

// A text cut or padded with blanks to `width`.
std::string fit(std::string text, int width);

}  // namespace vellum::panels
