/*
 * Emulates a character-cell terminal: feed runs incoming bytes through an escape-sequence state
 * machine that prints cells, moves the cursor, scrolls a region, erases and switches to an
 * alternate screen. Parser state (state_, params_, utf8_) persists between calls, so a sequence
 * split across two feed calls still parses. The grid is row-major, so a row range is one
 * contiguous run of cells. The second half serializes a screen plus a directory string into a
 * carried file, which is read and written through a descriptor named by an environment variable.
 */
#include "platform/host_screen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/cp437.h"

namespace vellum::platform {

namespace {

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kVerticalTab = 0x0B;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kCancel = 0x18;
constexpr uint8_t kSubstitute = 0x1A;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kDelete = 0x7F;
constexpr int kMaxParamValue = 9999;
constexpr int kTabWidth = 8;
// Every cleared or blanked cell uses this value, with the same attribute that print writes.
constexpr Cell kBlank = {' ', 0x07};

bool is_control(uint8_t byte) {
    return byte < 0x20 || byte == kDelete;
}

}  // namespace

// Sizes are clamped, so a zero or negative request still yields a 1x1 grid. The scroll region
// starts as the whole screen.
HostScreen::HostScreen(int cols, int rows) {
    cols_ = std::clamp(cols, 1, kMaxColumns);
    rows_ = std::clamp(rows, 1, kMaxRows);
    cells_.assign(static_cast<size_t>(cols_) * static_cast<size_t>(rows_), kBlank);
    scroll_bottom_ = rows_ - 1;
}

// Out-of-range reads return a blank instead of failing. put below silently ignores out-of-range
// writes.
Cell HostScreen::at(int col, int row) const {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_)
        return kBlank;
    return cells_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col)];
}

void HostScreen::put(int col, int row, Cell c) {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_)
        return;
    cell(col, row) = c;
}

void HostScreen::set_cursor(int col, int row) {
    cursor_col_ = std::clamp(col, 0, cols_ - 1);
    cursor_row_ = std::clamp(row, 0, rows_ - 1);
    wrap_pending_ = false;
}

void HostScreen::clear() {
    std::fill(cells_.begin(), cells_.end(), kBlank);
    cursor_col_ = 0;
    cursor_row_ = 0;
    wrap_pending_ = false;
    scroll_top_ = 0;
    scroll_bottom_ = rows_ - 1;
}

// Each byte is handled by the current state, and a byte may change the state for the next one.
void HostScreen::feed(std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        switch (state_) {
            case State::Ground:
                // UTF-8 collection starts at a lead byte 0xC2 to 0xF4. A zero result with fewer
                // than four bytes waits for more, while a negative result or a fourth byte without
                // success prints '?'. For example, C3 A9 decodes to 0xE9 and is printed through
                // the CP437 mapping.
                if (!utf8_.empty()) {
                    if ((byte & 0xC0) == 0x80) {
                        utf8_ += c;
                        char32_t cp = 0;
                        const int length = decode_utf8(utf8_, cp);
                        if (length == 0 && utf8_.size() < 4)
                            continue;
                        utf8_.clear();
                        if (length <= 0)
                            print('?');
                        else if (cp >= 0xA0)  // C1 controls show nothing
                            print(unicode_to_cp437(cp));
                        continue;
                    }
                    // A non-continuation byte abandons the partial character with '?'. Then, with
                    // no continue, it falls through and is handled as a fresh byte.
                    utf8_.clear();
                    print('?');
                }
                if (is_control(byte))
                    control(byte);
                else if (byte < 0x80)
                    print(byte);
                else if (byte >= 0xC2 && byte <= 0xF4)
                    utf8_ += c;
                else
                    print('?');
                break;
            case State::Escape:
                escape(byte);
                break;
            case State::EscapeSkip:
                state_ = State::Ground;
                break;
            // Digits build the current parameter, capped at 9999. ';' or ':' starts the next one,
            // up to kMaxParams. An empty list gets a 0 first, so ";5H" yields {0,5} and "12;34H"
            // yields {12,34}.
            case State::Csi:
                if (byte >= '0' && byte <= '9') {
                    if (params_.empty())
                        params_.push_back(0);
                    int& value = params_.back();
                    value = std::min(value * 10 + (byte - '0'), kMaxParamValue);
                } else if (byte == ';' || byte == ':') {
                    if (params_.empty())
                        params_.push_back(0);
                    if (params_.size() < kMaxParams)
                        params_.push_back(0);
                } else if (byte >= '<' && byte <= '?') {
                    private_marker_ = true;
                } else if (byte >= 0x20 && byte <= 0x2F) {
                    // intermediate bytes: nothing we act on
                } else if (byte >= 0x40 && byte <= 0x7E) {
                    state_ = State::Ground;
                    csi(byte);
                } else if (byte == kEscape) {
                    state_ = State::Escape;
                } else if (byte == kCancel || byte == kSubstitute || byte >= 0x80) {
                    state_ = State::Ground;
                } else if (is_control(byte)) {
                    control(byte);
                }
                break;
            // OSC, DCS and similar strings are swallowed until BEL, CAN, SUB or ESC \.
            case State::String:
                if (byte == kBell || byte == kCancel || byte == kSubstitute)
                    state_ = State::Ground;
                else if (byte == kEscape)
                    state_ = State::StringEscape;
                break;
            case State::StringEscape:
                // An ESC inside a string followed by anything other than '\' ends the string and
                // starts that escape.
                if (byte == '\\') {
                    state_ = State::Ground;
                } else {
                    state_ = State::Escape;
                    escape(byte);
                }
                break;
        }
    }
}

// Wrapping is deferred: a character written in the last column sets wrap_pending_ and leaves the
// cursor there. Only the next printed character moves to column 0 of the next line, scrolling if
// needed. On 80 columns, the 80th character stays at column 79 until a further one arrives.
void HostScreen::print(uint8_t ch) {
    if (wrap_pending_) {
        wrap_pending_ = false;
        cursor_col_ = 0;
        line_feed();
    }
    cell(cursor_col_, cursor_row_) = Cell{ch, 0x07};
    if (cursor_col_ == cols_ - 1)
        wrap_pending_ = true;
    else
        ++cursor_col_;
}

void HostScreen::control(uint8_t byte) {
    switch (byte) {
        case kBell:
            return;
        case kBackspace:
            if (cursor_col_ > 0)
                --cursor_col_;
            break;
        case kTab:
            // Moves to the next multiple of 8, capped at the last column: column 5 goes to 8, and
            // column 78 of 80 goes to 79.
            cursor_col_ = std::min((cursor_col_ / kTabWidth + 1) * kTabWidth, cols_ - 1);
            break;
        case kLineFeed:
        case kVerticalTab:
        case kFormFeed:
            line_feed();
            if (newline_mode_)
                cursor_col_ = 0;
            break;
        case kCarriageReturn:
            cursor_col_ = 0;
            break;
        // Bell, ESC and unknown controls return before the reset below, so they keep a pending
        // wrap.
        case kEscape:
            state_ = State::Escape;
            return;
        default:
            return;
    }
    wrap_pending_ = false;
}

// Scrolls only when the cursor sits exactly on the region's bottom. Below the region, it moves
// down until the last row and then stays put.
void HostScreen::line_feed() {
    if (cursor_row_ == scroll_bottom_)
        scroll_up(scroll_top_, scroll_bottom_, 1);
    else if (cursor_row_ < rows_ - 1)
        ++cursor_row_;
}

void HostScreen::reverse_line_feed() {
    if (cursor_row_ == scroll_top_)
        scroll_down(scroll_top_, scroll_bottom_, 1);
    else if (cursor_row_ > 0)
        --cursor_row_;
}

// Rows `top` to `bottom` move `lines` rows up (negative: down); the rows
// left behind are blank.
void HostScreen::scroll(int top, int bottom, int lines) {
    // count is capped at the region height, so the shift never reaches past the region. For
    // example, rows 2 to 5 with lines = 2 copy rows 4 and 5 into 2 and 3, then blank rows 4 and 5.
    if (top > bottom || lines == 0)
        return;
    const int count = std::min(std::abs(lines), bottom - top + 1);
    const auto width = static_cast<std::ptrdiff_t>(cols_);
    const auto first = cells_.begin() + top * width;
    const auto end = cells_.begin() + (bottom + 1) * width;
    const auto shift = count * width;
    if (lines > 0) {
        std::copy(first + shift, end, first);
        std::fill(end - shift, end, kBlank);
    } else {
        std::copy_backward(first, end - shift, end);
        std::fill(first, first + shift, kBlank);
    }
}

// Non-positive counts do nothing, so scroll's sign convention stays internal to these two
// wrappers.
void HostScreen::scroll_up(int top, int bottom, int lines) {
    if (lines > 0)
        scroll(top, bottom, lines);
}

void HostScreen::scroll_down(int top, int bottom, int lines) {
    if (lines > 0)
        scroll(top, bottom, -lines);
}

// Blanks from (col_from, row_from) to (col_to, row_to), both included, in
// reading order.
void HostScreen::erase(int col_from, int row_from, int col_to, int row_to) {
    // Positions become row-major indices, so a multi-row range also clears the line ends in
    // between. A reversed or out-of-grid range leaves every cell unchanged.
    const size_t from =
        static_cast<size_t>(row_from) * static_cast<size_t>(cols_) + static_cast<size_t>(col_from);
    const size_t to =
        static_cast<size_t>(row_to) * static_cast<size_t>(cols_) + static_cast<size_t>(col_to);
    if (from > to || to >= cells_.size())
        return;
    std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(from),
              cells_.begin() + static_cast<std::ptrdiff_t>(to) + 1, kBlank);
}

void HostScreen::escape(uint8_t byte) {
    // Ground is set first, so every case that does not pick another state ends the sequence.
    state_ = State::Ground;
    switch (byte) {
        case '[':
            state_ = State::Csi;
            // A new CSI starts with no parameters and no private marker.
            params_.clear();
            private_marker_ = false;
            break;
        case ']':
        case 'P':
        case '_':
        case '^':
        case 'X':
            state_ = State::String;
            break;
        case '(':
        case ')':
        case '*':
        case '+':
        case '#':
        case '%':
        case ' ':
            // Charset and similar designators take one more byte, which EscapeSkip drops.
            state_ = State::EscapeSkip;
            break;
        case '7':
            saved_col_ = cursor_col_;
            saved_row_ = cursor_row_;
            break;
        case '8':
            set_cursor(saved_col_, saved_row_);
            break;
        case 'D':
            wrap_pending_ = false;
            line_feed();
            break;
        case 'E':
            wrap_pending_ = false;
            cursor_col_ = 0;
            line_feed();
            break;
        case 'M':
            wrap_pending_ = false;
            reverse_line_feed();
            break;
        case 'c':
            // A full reset leaves the alternate screen first, so the main screen is restored
            // before clear blanks it.
            if (alternate_)
                set_private_mode(1049, false);
            clear();
            break;
        case kEscape:
            state_ = State::Escape;
            break;
        default:
            break;
    }
}

// A missing parameter and an explicit 0 both give the fallback, so "CSI 0 A" moves up one row,
// like "CSI A".
int HostScreen::param(size_t i, int fallback) const {
    if (i >= params_.size() || params_[i] == 0)
        return fallback;
    return params_[i];
}

void HostScreen::csi(uint8_t final_byte) {
    const int count = param(0, 1);
    // Unlike count, mode keeps a literal 0, which is how J and K pick their default variant.
    const int mode = params_.empty() ? 0 : params_[0];
    const int last_col = cols_ - 1;
    const int last_row = rows_ - 1;
    // A private sequence only toggles modes on 'h' or 'l', one call per parameter, and never
    // clears a pending wrap.
    if (private_marker_) {
        if (final_byte == 'h' || final_byte == 'l')
            for (const int p : params_)
                set_private_mode(p, final_byte == 'h');
        return;
    }
    wrap_pending_ = false;
    switch (final_byte) {
        case 'A':
            cursor_row_ = std::max(cursor_row_ - count, 0);
            break;
        case 'B':
        case 'e':
            cursor_row_ = std::min(cursor_row_ + count, last_row);
            break;
        case 'C':
        case 'a':
            cursor_col_ = std::min(cursor_col_ + count, last_col);
            break;
        case 'D':
            cursor_col_ = std::max(cursor_col_ - count, 0);
            break;
        case 'E':
            cursor_row_ = std::min(cursor_row_ + count, last_row);
            cursor_col_ = 0;
            break;
        case 'F':
            cursor_row_ = std::max(cursor_row_ - count, 0);
            cursor_col_ = 0;
            break;
        case 'G':
        case '`':
            cursor_col_ = std::min(count - 1, last_col);
            break;
        case 'd':
            cursor_row_ = std::min(count - 1, last_row);
            break;
        case 'H':
        case 'f':
            // Parameters are row then column, 1-based: "CSI 5;10H" calls set_cursor(9, 4).
            // Relative moves above ignore the scroll region.
            set_cursor(param(1, 1) - 1, count - 1);
            break;
        case 'J':
            if (mode == 0)
                erase(cursor_col_, cursor_row_, last_col, last_row);
            else if (mode == 1)
                erase(0, 0, cursor_col_, cursor_row_);
            else
                erase(0, 0, last_col, last_row);
            break;
        case 'K':
            if (mode == 0)
                erase(cursor_col_, cursor_row_, last_col, cursor_row_);
            else if (mode == 1)
                erase(0, cursor_row_, cursor_col_, cursor_row_);
            else
                erase(0, cursor_row_, last_col, cursor_row_);
            break;
        case 'L':
            // Insert and delete line work from the cursor row to the region bottom, and only when
            // the cursor is inside the region.
            if (cursor_row_ >= scroll_top_ && cursor_row_ <= scroll_bottom_)
                scroll_down(cursor_row_, scroll_bottom_, count);
            break;
        case 'M':
            if (cursor_row_ >= scroll_top_ && cursor_row_ <= scroll_bottom_)
                scroll_up(cursor_row_, scroll_bottom_, count);
            break;
        case 'P': {
            // Deletes n characters by shifting the rest left and blanking the tail. With the
            // cursor at 10 on 80 columns and count 3, column 10 takes column 13 and columns 77 to
            // 79 become blank.
            const int n = std::min(count, cols_ - cursor_col_);
            for (int col = cursor_col_; col < cols_; ++col)
                cell(col, cursor_row_) = col + n < cols_ ? cell(col + n, cursor_row_) : kBlank;
            break;
        }
        case '@': {
            // Walks right to left so that shifting right never overwrites a cell that is yet to be
            // copied.
            const int n = std::min(count, cols_ - cursor_col_);
            for (int col = last_col; col >= cursor_col_; --col)
                cell(col, cursor_row_) =
                    col - n >= cursor_col_ ? cell(col - n, cursor_row_) : kBlank;
            break;
        }
        case 'X':
            erase(cursor_col_, cursor_row_, std::min(cursor_col_ + count - 1, last_col),
                  cursor_row_);
            break;
        case 'S':
            scroll_up(scroll_top_, scroll_bottom_, count);
            break;
        case 'T':
            scroll_down(scroll_top_, scroll_bottom_, count);
            break;
        case 'r': {
            // A region must span at least two rows inside the screen; anything else resets it to
            // the full screen. Both outcomes home the cursor.
            const int top = param(0, 1) - 1;
            const int bottom = param(1, rows_) - 1;
            if (top < bottom && bottom <= last_row) {
                scroll_top_ = top;
                scroll_bottom_ = bottom;
            } else {
                scroll_top_ = 0;
                scroll_bottom_ = last_row;
            }
            set_cursor(0, 0);
            break;
        }
        case 's':
            saved_col_ = cursor_col_;
            saved_row_ = cursor_row_;
            break;
        case 'u':
            set_cursor(saved_col_, saved_row_);
            break;
        default:
            // colours and every other sequence: read and dropped
            break;
    }
}

// Modes 47, 1047 and 1049 all behave the same here. Entering saves the cells and cursor and shows
// a blank screen. Re-entering while already on changes only the scroll region, which every call
// resets.
void HostScreen::set_private_mode(int mode, bool on) {
    if (mode != 47 && mode != 1047 && mode != 1049)
        return;
    if (on && !alternate_) {
        main_cells_ = cells_;
        main_col_ = cursor_col_;
        main_row_ = cursor_row_;
        alternate_ = true;
        std::fill(cells_.begin(), cells_.end(), kBlank);
    } else if (!on && alternate_) {
        // What a full-screen program drew goes; the shell's screen comes back.
        cells_ = main_cells_;
        main_cells_.clear();
        main_cells_.shrink_to_fit();
        alternate_ = false;
        set_cursor(main_col_, main_row_);
    }
    scroll_top_ = 0;
    scroll_bottom_ = rows_ - 1;
}

void HostScreen::resize(int cols, int rows) {
    cols = std::clamp(cols, 1, kMaxColumns);
    rows = std::clamp(rows, 1, kMaxRows);
    // Leaving the alternate screen first means main_cells_ never has to be resized alongside
    // cells_.
    if (alternate_)
        set_private_mode(1049, false);
    if (cols == cols_ && rows == rows_)
        return;
    // Rows are dropped from the top so the cursor row survives. With 25 rows, the cursor on row 24
    // and 20 new rows, drop is 5: rows 5 to 24 are kept and the cursor lands on row 19.
    const int drop = std::max(cursor_row_ - (rows - 1), 0);
    std::vector<Cell> next(static_cast<size_t>(cols) * static_cast<size_t>(rows), kBlank);
    for (int row = drop; row < rows_ && row - drop < rows; ++row)
        for (int col = 0; col < cols && col < cols_; ++col)
            next[static_cast<size_t>(row - drop) * static_cast<size_t>(cols) +
                 static_cast<size_t>(col)] = cell(col, row);
    cells_ = std::move(next);
    cols_ = cols;
    rows_ = rows;
    cursor_row_ -= drop;
    cursor_col_ = std::min(cursor_col_, cols_ - 1);
    saved_col_ = std::min(saved_col_, cols_ - 1);
    saved_row_ = std::min(saved_row_, rows_ - 1);
    wrap_pending_ = false;
    scroll_top_ = 0;
    scroll_bottom_ = rows_ - 1;
}

// Scrolls the whole screen, ignoring the region, until the cursor row sits at `row`. With the
// cursor on 20 and row 15, it scrolls up 5, so the cursor line is now row 15.
void HostScreen::settle_above(int row) {
    row = std::clamp(row, 0, rows_ - 1);
    if (cursor_row_ <= row)
        return;
    scroll_up(0, rows_ - 1, cursor_row_ - row);
    cursor_row_ = row;
}

// The carried file ------------------------------------------------------------

namespace {

// Layout, in this order: the mark, then little-endian fields.
constexpr std::string_view kCarriedMark = "VSCR1";
// After the mark come five 16-bit fields: columns, rows, cursor column, cursor row and directory
// length. Then come the directory bytes and the cells.
constexpr size_t kColumnsSize = 2;
constexpr size_t kRowsSize = 2;
constexpr size_t kCursorColumnSize = 2;
constexpr size_t kCursorRowSize = 2;
constexpr size_t kDirectoryLengthSize = 2;
constexpr size_t kHeaderSize = kCarriedMark.size() + kColumnsSize + kRowsSize + kCursorColumnSize +
                               kCursorRowSize + kDirectoryLengthSize;
constexpr size_t kMaxDirectory = 4096;
constexpr size_t kCellSize = 2;  // character, attribute
// Upper bound on a valid carried file. read_carried_file rejects anything larger before
// allocating.
constexpr size_t kMaxCarriedSize =
    kHeaderSize + kMaxDirectory +
    static_cast<size_t>(HostScreen::kMaxColumns) * HostScreen::kMaxRows * kCellSize;

// Low byte first: 300 is written as 0x2C then 0x01.
void put_u16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// The caller must ensure two bytes remain; decode checks kHeaderSize before its five reads.
unsigned get_u16(std::string_view bytes, size_t& at) {
    const unsigned value = static_cast<uint8_t>(bytes[at]) |
                           static_cast<unsigned>(static_cast<uint8_t>(bytes[at + 1])) << 8;
    at += 2;
    return value;
}

}  // namespace

std::string encode_carried_screen(const CarriedScreen& carried) {
    const HostScreen& s = carried.screen;
    // The directory is cut to 4096 bytes, so its length always fits the 16-bit field and passes
    // decode's check.
    const std::string_view dir =
        std::string_view(carried.previous_directory)
            .substr(0, std::min(carried.previous_directory.size(), kMaxDirectory));
    std::string out(kCarriedMark);
    put_u16(out, static_cast<unsigned>(s.cols()));
    put_u16(out, static_cast<unsigned>(s.rows()));
    put_u16(out, static_cast<unsigned>(s.cursor_col()));
    put_u16(out, static_cast<unsigned>(s.cursor_row()));
    put_u16(out, static_cast<unsigned>(dir.size()));
    out += dir;
    out.reserve(out.size() +
                static_cast<size_t>(s.cols()) * static_cast<size_t>(s.rows()) * kCellSize);
    // Cells go row by row, character then attribute, which is the order decode reads them.
    for (int row = 0; row < s.rows(); ++row)
        for (int col = 0; col < s.cols(); ++col) {
            const Cell c = s.at(col, row);
            out += static_cast<char>(c.ch);
            out += static_cast<char>(c.attr);
        }
    return out;
}

bool decode_carried_screen(std::string_view bytes, CarriedScreen& carried) {
    if (bytes.size() < kHeaderSize || bytes.substr(0, kCarriedMark.size()) != kCarriedMark)
        return false;
    size_t at = kCarriedMark.size();
    const int cols = static_cast<int>(get_u16(bytes, at));
    const int rows = static_cast<int>(get_u16(bytes, at));
    const int cursor_col = static_cast<int>(get_u16(bytes, at));
    const int cursor_row = static_cast<int>(get_u16(bytes, at));
    const size_t dir_length = get_u16(bytes, at);
    // Every field is checked before a screen is built, and the total size must match exactly. A
    // failed decode leaves `carried` untouched, because it is assigned only at the end.
    if (cols < 1 || rows < 1 || cols > HostScreen::kMaxColumns || rows > HostScreen::kMaxRows ||
        cursor_col >= cols || cursor_row >= rows || dir_length > kMaxDirectory)
        return false;
    const size_t cells = static_cast<size_t>(cols) * static_cast<size_t>(rows);
    if (bytes.size() != kHeaderSize + dir_length + cells * kCellSize)
        return false;
    // The screen is built with the decoded size, so neither the constructor's clamping nor put's
    // bounds check drops any cell.
    CarriedScreen read{HostScreen(cols, rows), std::string(bytes.substr(at, dir_length))};
    at += dir_length;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col) {
            read.screen.put(
                col, row,
                Cell{static_cast<uint8_t>(bytes[at]), static_cast<uint8_t>(bytes[at + 1])});
            at += kCellSize;
        }
    read.screen.set_cursor(cursor_col, cursor_row);
    carried = std::move(read);
    return true;
}

bool read_carried_file(int fd, std::string& bytes) {
    struct stat st = {};
    // Only a regular file within kMaxCarriedSize is read. pread works from offset 0 regardless of
    // the descriptor's position.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<size_t>(st.st_size) > kMaxCarriedSize)
        return false;
    std::string read_bytes(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < read_bytes.size()) {
        const ssize_t n =
            pread(fd, read_bytes.data() + done, read_bytes.size() - done, static_cast<off_t>(done));
        // Interrupted reads are retried. A zero read before the stat size is reached fails instead
        // of returning a short result.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    bytes = std::move(read_bytes);
    return true;
}

bool write_carried_file(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    // Writing starts at offset 0, and the truncate removes any tail left by a longer earlier
    // content.
    return ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
}

int carried_screen_descriptor() {
    const char* text = std::getenv(kScreenFdVariable);
    if (text == nullptr || *text == '\0')
        return -1;
    char* end = nullptr;
    // The whole value must be decimal digits within 0 to 65535 and name an open descriptor. "7"
    // gives 7, while "7x" or a closed descriptor gives -1.
    const long fd = std::strtol(text, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 65535 || fcntl(static_cast<int>(fd), F_GETFD) < 0)
        return -1;
    return static_cast<int>(fd);
}

}  // namespace vellum::platform
