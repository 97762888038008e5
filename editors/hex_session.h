#pragma once
// One run of the hex editor: the view, the cursor, the edit state and the
// tags over the block window, and the moves and edits the keys make. Moves
// change only the view; the editor then brings the shown rows into the
// window.
#include <cstdint>

#include "editors/hex_window.h"

namespace vellum::editors {

inline constexpr int kBytesPerRow = 16;
inline constexpr std::uint64_t kMaxCopyBytes = 4096;

struct HexSession {
    HexWindow& window;
    int rows = 19;  // visible data rows
    bool view_only = false;

    std::uint64_t top_row = 0;
    std::uint64_t cursor = 0;  // file offset
    int nibble = 0;            // 0 high digit, 1 low digit
    bool char_pane = false;
    bool editing = false;

    std::uint64_t tag_start = 0;
    std::uint64_t tag_end = 0;
    bool tagged = false;
    bool anchor_set = false;
    std::uint64_t anchor = 0;

    bool disk_changed = false;
    std::uint16_t last_key = 0;  // for the second press of Home and End

    std::uint64_t length() const { return window.length(); }
    std::uint64_t total_rows() const { return (length() + kBytesPerRow - 1) / kBytesPerRow; }
    std::uint64_t cursor_row() const { return cursor / kBytesPerRow; }
    bool hex_entry() const { return editing && !char_pane; }
    std::uint64_t tag_count() const { return tagged ? tag_end - tag_start + 1 : 0; }
    bool in_tag(std::uint64_t offset) const {
        return tagged && offset >= tag_start && offset <= tag_end;
    }
    // The bytes the screen shows: [first, last] (last < length).
    std::uint64_t first_shown() const { return top_row * kBytesPerRow; }
    std::uint64_t last_shown() const;
};

// Keeps the cursor's row on the screen.
void keep_cursor_shown(HexSession& s);
void move_right(HexSession& s);
void move_left(HexSession& s);
void move_down(HexSession& s);
void move_up(HexSession& s);
void page_down(HexSession& s);
void page_up(HexSession& s);
void move_home(HexSession& s, bool again);
void move_end(HexSession& s, bool again);
// To column 15 and on to the next row; stays on the file's last byte.
void advance(HexSession& s);
// Puts the row of `offset` on top and the cursor on it.
void go_to_offset(HexSession& s, std::uint64_t offset);

// A typed data key while editing; the cursor's byte must be in the window.
// False when the key is no data for the edit kind.
bool type_data(HexSession& s, std::uint16_t code);

void tag_begin(HexSession& s);
void tag_end(HexSession& s);
void clear_tags(HexSession& s);
void tag_to_cursor(HexSession& s);  // Alt-T
// Right-button drag: from the anchor to `offset`, either way.
void tag_drag(HexSession& s, std::uint64_t offset);
void set_tag(HexSession& s, std::uint64_t first, std::uint64_t last);

}  // namespace vellum::editors
