/*
 * Carries out HexSession's cursor moves, paging, typing and tag edits. These functions change only
 * the view, the cursor, the digit and the tag fields; type_data alone also writes bytes into the
 * window. Line moves keep the cursor between 0 and the last byte and call keep_cursor_shown, so
 * the cursor's row stays within [top_row, top_row + rows). Paging and Home/End set top_row
 * themselves.
 */
#include "editors/hex_session.h"

#include <algorithm>

namespace vellum::editors {

namespace {

// Gives 0 for an empty file, so the cursor limits never go below zero.
std::uint64_t last_offset(const HexSession& s) {
    return s.length() == 0 ? 0 : s.length() - 1;
}

int hex_digit(std::uint16_t code) {
    if (code >= '0' && code <= '9') {
        return code - '0';
    }
    if (code >= 'A' && code <= 'F') {
        return code - 'A' + 10;
    }
    if (code >= 'a' && code <= 'f') {
        return code - 'a' + 10;
    }
    return -1;
}

}  // namespace

// With 19 rows, top_row 0 and a 1000-byte file: min(304, 1000) - 1 = 303.
std::uint64_t HexSession::last_shown() const {
    const std::uint64_t end = (top_row + static_cast<std::uint64_t>(rows)) * kBytesPerRow;
    return std::min(end, length()) - 1;
}

// Scrolls as little as possible: a cursor above the view becomes the top row, and one below
// becomes the bottom row.
void keep_cursor_shown(HexSession& s) {
    const std::uint64_t row = s.cursor_row();
    if (row < s.top_row) {
        s.top_row = row;
    } else if (row >= s.top_row + static_cast<std::uint64_t>(s.rows)) {
        s.top_row = row - static_cast<std::uint64_t>(s.rows) + 1;
    }
}

void move_right(HexSession& s) {
    // In hex entry, Right first steps from the high to the low digit of the same byte; in view or
    // text mode it goes straight to the next byte.
    if (s.hex_entry() && s.nibble == 0) {
        s.nibble = 1;
        return;
    }
    if (s.cursor < last_offset(s)) {
        ++s.cursor;
        s.nibble = 0;
        keep_cursor_shown(s);
    }
}

void move_left(HexSession& s) {
    if (s.hex_entry() && s.nibble == 1) {
        s.nibble = 0;
        return;
    }
    if (s.cursor > 0) {
        --s.cursor;
        // Stepping left into the previous byte during hex entry lands on its low digit.
        s.nibble = s.hex_entry() ? 1 : 0;
        keep_cursor_shown(s);
    }
}

void move_down(HexSession& s) {
    if (s.cursor_row() + 1 >= s.total_rows()) {
        return;
    }
    // A move down into a shorter last row stops at the last byte. With length 40 and cursor 30,
    // min(46, 39) gives 39.
    s.cursor = std::min(s.cursor + kBytesPerRow, last_offset(s));
    keep_cursor_shown(s);
}

void move_up(HexSession& s) {
    if (s.cursor_row() == 0) {
        return;
    }
    s.cursor -= kBytesPerRow;
    keep_cursor_shown(s);
}

// Moves the view one page and the cursor by the same number of bytes. When the view already
// reaches the end, only the cursor moves, to the last byte.
void page_down(HexSession& s) {
    const std::uint64_t rows = static_cast<std::uint64_t>(s.rows);
    if (s.top_row + rows < s.total_rows()) {
        s.top_row += rows;
        s.cursor = std::min(s.cursor + rows * kBytesPerRow, last_offset(s));
    } else {
        s.cursor = last_offset(s);
    }
    s.nibble = 0;
}

void page_up(HexSession& s) {
    const std::uint64_t rows = static_cast<std::uint64_t>(s.rows);
    if (s.top_row == 0) {
        s.cursor = 0;
    } else {
        // Steps back at most top_row rows, so top_row and cursor stay non-negative together.
        const std::uint64_t step = std::min(rows, s.top_row);
        s.top_row -= step;
        s.cursor -= step * kBytesPerRow;
    }
    s.nibble = 0;
}

// A first Home goes to the first shown byte; a repeated one, with `again`, goes to the file's
// start. End works the same way, going to the last shown byte, or to the last byte with the last
// page shown.
void move_home(HexSession& s, bool again) {
    if (again) {
        s.top_row = 0;
        s.cursor = 0;
    } else {
        s.cursor = s.first_shown();
    }
    s.nibble = 0;
}

void move_end(HexSession& s, bool again) {
    const std::uint64_t rows = static_cast<std::uint64_t>(s.rows);
    if (again) {
        s.cursor = last_offset(s);
        s.top_row = s.total_rows() > rows ? s.total_rows() - rows : 0;
    } else {
        const std::uint64_t row_end = (s.top_row + rows) * kBytesPerRow - 1;
        s.cursor = std::min(row_end, last_offset(s));
    }
    s.nibble = 0;
}

void advance(HexSession& s) {
    s.nibble = 0;
    if (s.cursor < last_offset(s)) {
        ++s.cursor;
        keep_cursor_shown(s);
    }
}

void go_to_offset(HexSession& s, std::uint64_t offset) {
    s.top_row = offset / kBytesPerRow;
    s.cursor = offset;
    s.nibble = 0;
}

bool type_data(HexSession& s, std::uint16_t code) {
    // Codes of 0x100 and above are never data. In text mode, any code below 0x100 is stored as it
    // is.
    if (!s.editing || s.view_only || code >= 0x100 || !s.window.holds(s.cursor)) {
        return false;
    }
    const std::uint8_t old = s.window.at(s.cursor);
    if (s.char_pane) {
        s.window.set(s.cursor, static_cast<std::uint8_t>(code));
        advance(s);
        return true;
    }
    const int digit = hex_digit(code);
    if (digit < 0) {
        return false;
    }
    // The first digit fills the high half and stays on the byte; the second fills the low half and
    // advances. Typing 4 then A over 0x00 gives 0x40, then 0x4A.
    if (s.nibble == 0) {
        s.window.set(s.cursor, static_cast<std::uint8_t>((old & 0x0F) | (digit << 4)));
        s.nibble = 1;
    } else {
        s.window.set(s.cursor, static_cast<std::uint8_t>((old & 0xF0) | digit));
        advance(s);
    }
    return true;
}

// `tagged` holds only while start <= end. A begin set past the end therefore hides the tag without
// losing either end.
void tag_begin(HexSession& s) {
    s.tag_start = s.cursor;
    s.tagged = s.tag_start <= s.tag_end;
}

void tag_end(HexSession& s) {
    s.tag_end = s.cursor;
    s.tagged = s.tag_start <= s.tag_end;
}

void clear_tags(HexSession& s) {
    s.tag_start = 0;
    s.tag_end = 0;
    s.tagged = false;
    s.anchor_set = false;
}

// The tag grows to the cursor: a cursor after tag_start sets the end, otherwise it becomes the
// start. If the end is not past the start and the cursor is before the end, the end is first
// pulled back to the start.
void tag_to_cursor(HexSession& s) {
    if (s.cursor < s.tag_end && !(s.tag_end > s.tag_start)) {
        s.tag_end = s.tag_start;
    }
    if (s.cursor > s.tag_start) {
        s.tag_end = s.cursor;
    } else {
        s.tag_start = s.cursor;
    }
    s.tagged = s.tag_start <= s.tag_end;
}

// The first drag offset stays the anchor until clear_tags. Every later offset tags the range
// between the anchor and that offset.
void tag_drag(HexSession& s, std::uint64_t offset) {
    if (!s.anchor_set) {
        s.anchor_set = true;
        s.anchor = offset;
    }
    set_tag(s, std::min(s.anchor, offset), std::max(s.anchor, offset));
}

void set_tag(HexSession& s, std::uint64_t first, std::uint64_t last) {
    s.tag_start = first;
    s.tag_end = last;
    s.tagged = first <= last;
}

}  // namespace vellum::editors
