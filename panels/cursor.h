#pragma once
// The cursor and the visible window of a panel list: go to entry, reset view,
// the movement keys and scrolling.
#include <cstdint>

#include "panels/panel.h"

namespace vellum::panels {

enum CursorMove { kMoveUp, kMoveDown, kMovePageUp, kMovePageDown, kMoveHome, kMoveEnd };

// Rows of the list area.
int list_rows(const Panel& panel);

// reset view: first visible 1, cursor row 1.
void reset_view(Panel& panel);

// Keeps first/last visible and the cursor row inside the entries and rows.
void clamp_view(Panel& panel);

// go to entry n (1-based): scrolls so that n is shown (centred when it was
// outside the rows) and puts the cursor on it.
void go_to_entry(Panel& panel, int n);

// Moves the cursor; returns 1 when the list scrolled, 0 when only the cursor
// row changed, -1 when nothing moved.
int move_cursor(Panel& panel, CursorMove move);

// Makes the first visible entry `first` (clamped), keeping the cursor row.
void scroll_to(Panel& panel, int first);

// find entry by name: the cursor goes to the entry whose full name equals
// `name` (letters folded on host panels); home position when there is none.
// Returns the entry number or 0.
int find_entry_by_name(Panel& panel, std::string_view name, ui::TraceLog* trace_log = nullptr);

// Maps a movement key code to a move; false for other codes.
bool cursor_move_for_key(std::uint16_t code, CursorMove& move);

}  // namespace vellum::panels
