// The listing screen of the disassembler: rows, status lines, key bar,
// menus and pop-ups, and the listing's own commands.
#pragma once

#include <vector>

#include "disasm/session.h"

namespace vellum::disasm {

// The listing's command table and those of its two pop-ups, for the check
// of tables.
std::vector<ui::CommandTableSummary> listing_commands();

}  // namespace vellum::disasm
