// The label and table removal commands on the screen: the listing's
// Alt-F5 to Alt-F8 and the label list's "ClearLabel" and "ClearTable".
#pragma once

#include <cstdint>

namespace vellum::disasm {

struct Session;

// Removes the label at `address` after the questions; true when the
// project changed (the caller marks it modified and redraws).
bool remove_label(Session& session, std::uint16_t address);
// Removes the table covering `address` after " Remove Table "; true when
// removed.
bool remove_table(Session& session, std::uint16_t address);

// Alt-F5 (source) and Alt-F6 (destination) on the listing's cursor row.
void remove_label_at_row(Session& session, bool destination);
// Alt-F7 (source) and Alt-F8 (destination) on the listing's cursor row.
void remove_table_at_row(Session& session, bool destination);

}  // namespace vellum::disasm
