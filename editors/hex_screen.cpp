// Drawing the hex editor's screen: title, status rows, the data rows with
// tags and cursor, and the scroll bar.
#include <algorithm>
#include <cstdio>
#include <string>

#include "editors/hex_editor_ui.h"
#include "platform/cell_screen.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace {

// Shown for bytes that lie outside the file or the window, and for blank bytes while show_blanks
// is on.
constexpr char kBlankMark = '\xFA';
// The File: name is cut and padded to this width, so a shorter name fully covers a longer one
// drawn earlier.
constexpr std::size_t kShownNameLength = 60;

// `pattern` must take exactly one unsigned long long argument, and the result is limited to the
// 64-byte buffer.
std::string format(const char* pattern, unsigned long long a) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, a);
    return buffer;
}

// Pads with spaces up to `width` but never cuts. The padding clears leftovers of a longer earlier
// value at the same place.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

// Eight hex digits of the low 32 bits, printed as two 16-bit halves: 0x12345 shows as 00012345.
// Bits above 32 are dropped.
std::string address_text(std::uint64_t offset) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%4.4X%4.4X", static_cast<unsigned>(offset >> 16 & 0xFFFF),
                  static_cast<unsigned>(offset & 0xFFFF));
    return buffer;
}

// 0x00 and 0xFF always show as a space, or as the mark when show_blanks is on. A real space shows
// as the mark only with show_blanks. Every other byte goes to the screen unchanged.
char shown_character(std::uint8_t byte, bool show_blanks) {
    if (byte == 0x00 || byte == 0xFF) {
        return show_blanks ? kBlankMark : ' ';
    }
    if (byte == ' ' && show_blanks) {
        return kBlankMark;
    }
    return static_cast<char>(byte);
}

void draw_status(HexRun& run) {
    ui::Ui& ui = run.ui;
    HexSession& s = run.s;
    const std::uint8_t label = ui::colour(ui, ui::kEditorLabelColour);
    const std::uint8_t value = ui::colour(ui, ui::kEditorValueColour);
    ui::put_string_at(ui, 1, 0, "File:", label);
    std::string name = run.file.shown_name.substr(0, kShownNameLength);
    ui::put_string_at(ui, 1, 6, padded(name, kShownNameLength), value);
    ui::put_string_at(ui, 1, 67, "Mode:", label);
    // Each mode text is eight characters wide, so switching modes leaves nothing behind. View-only
    // also sets the 0x80 bit of the value colour.
    const char* mode = s.view_only   ? "ViewOnly"
                       : !s.editing  ? "View    "
                       : s.char_pane ? "TextEdit"
                                     : "Hex Edit";
    std::uint8_t mode_colour = value;
    if (s.view_only) {
        mode_colour = static_cast<std::uint8_t>(value | 0x80);
    }
    ui::put_string_at(ui, 1, 72, mode, mode_colour);

    ui::put_string_at(ui, 2, 0, "Show blanks:", label);
    ui::put_string_at(ui, 2, 12, run.memory.show_blanks ? "On " : "Off", value);
    ui::put_string_at(ui, 2, 16, "Addr:", label);
    ui::put_string_at(ui, 2, 21, "$" + address_text(s.cursor), value);
    ui::put_string_at(ui, 2, 31, "ASC:", label);
    std::string ascii = "      ";
    // The cursor's value is shown only while its byte is in the window; otherwise the field stays
    // blank.
    if (s.window.holds(s.cursor)) {
        const unsigned byte = s.window.at(s.cursor);
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "$%2.2X (%d)  ", byte, byte);
        ascii = buffer;
    }
    ui::put_string_at(ui, 2, 35, padded(ascii, 11), value);
    ui::put_string_at(ui, 2, 46, "Tag:", label);
    std::string tag = "Off";
    if (s.tagged) {
        const std::uint64_t count = s.tag_count();
        // From 100000 bytes on, the count is shown in units of 1024 with one decimal, so 150000
        // shows as 146.5k.
        if (count >= 100000) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.1fk", static_cast<double>(count) / 1024.0);
            tag = buffer;
        } else {
            tag = format("%llu", count);
        }
    }
    ui::put_string_at(ui, 2, 50, padded(tag, 9), value);
    // First the top row counted from 1, then the share of rows seen down to the screen's bottom,
    // capped at all rows. With 50 rows, top_row 10 and 19 rows shown, 29 * 100 / 50 gives 58%.
    // `total` is at least 1, so an empty file divides safely.
    ui::put_string_at(ui, 2, 63, format("%10llu", s.top_row + 1), value);
    const std::uint64_t total = std::max<std::uint64_t>(s.total_rows(), 1);
    const std::uint64_t seen =
        std::min<std::uint64_t>(s.top_row + static_cast<std::uint64_t>(s.rows), total);
    ui::put_string_at(ui, 2, 74, padded(format("(%llu%%)", seen * 100 / total), 6), value);
}

void draw_data_row(HexRun& run, int screen_row, std::uint64_t row) {
    ui::Ui& ui = run.ui;
    HexSession& s = run.s;
    const int cols = ui::screen(ui).cols();
    const std::uint8_t plain = ui::colour(ui, ui::kEditorDataColour);
    const std::uint8_t tagged = ui::colour(ui, ui::kEditorTagColour);
    const std::uint8_t cursor = ui::colour(ui, ui::kEditorCursorColour);
    // The row is cleared first in every column except the last, which belongs to the scroll bar.
    // Rows past the end of the file are therefore left blank.
    ui::put_string_at(ui, screen_row, 0, std::string(static_cast<std::size_t>(cols - 1), ' '),
                      plain);
    const std::uint64_t first = row * kBytesPerRow;
    if (first >= s.length()) {
        return;
    }
    ui::put_string_at(ui, screen_row, 0, address_text(first) + ":",
                      ui::colour(ui, ui::kEditorHeaderColour));
    for (int i = 0; i < kBytesPerRow; ++i) {
        const std::uint64_t offset = first + static_cast<std::uint64_t>(i);
        const int hex_col = kHexColumn + 3 * i;
        const int char_col = kCharColumn + i;
        // Offsets past the file's end or outside the window get the blank mark in both panes.
        if (offset >= s.length() || !s.window.holds(offset)) {
            ui::put_string_at(ui, screen_row, hex_col, std::string(2, kBlankMark), plain);
            ui::put_string_at(ui, screen_row, char_col, std::string(1, kBlankMark), plain);
            continue;
        }
        const std::uint8_t byte = s.window.at(offset);
        std::uint8_t attribute = s.in_tag(offset) ? tagged : plain;
        // The cursor's colour wins over the tag colour.
        if (offset == s.cursor) {
            attribute = cursor;
        }
        // The gap before a tagged byte takes the tag colour when the previous byte is tagged too,
        // so a tag reads as one band. This never happens in the first column or at tag_start.
        if (s.in_tag(offset) && s.in_tag(offset - (offset > 0 ? 1 : 0)) && i > 0 &&
            offset != s.tag_start) {
            ui::put_string_at(ui, screen_row, hex_col - 1, " ", tagged);
        }
        char digits[4];
        std::snprintf(digits, sizeof digits, "%2.2X", byte);
        ui::put_string_at(ui, screen_row, hex_col, digits, attribute);
        ui::put_string_at(ui, screen_row, char_col,
                          std::string(1, shown_character(byte, run.memory.show_blanks)), attribute);
    }
}

// Drawn in the last screen column, from row 3 to the last data row. It is left blank when every
// row fits with at most one row to spare.
void draw_scroll_bar(HexRun& run) {
    ui::Ui& ui = run.ui;
    HexSession& s = run.s;
    const int col = ui::screen(ui).cols() - 1;
    const int top = 3;
    const int bottom = kFirstDataRow + s.rows - 1;
    const std::uint8_t plain = ui::colour(ui, ui::kEditorDataColour);
    if (s.total_rows() <= static_cast<std::uint64_t>(s.rows) + 1) {
        for (int r = top; r <= bottom; ++r) {
            ui::put_string_at(ui, r, col, " ", plain);
        }
        return;
    }
    const std::uint8_t bar = ui::colour(ui, ui::kEditorLabelColour);
    ui::put_string_at(ui, top, col, "\x1E", bar);
    ui::put_string_at(ui, bottom, col, "\x1F", bar);
    for (int r = top + 1; r < bottom; ++r) {
        ui::put_string_at(ui, r, col, "\xB1", bar);
    }
    // The thumb moves over the cells between the two arrows, from top + 1 to top + 1 + span.
    const int span = bottom - top - 2;
    if (span >= 0) {
        const std::uint64_t last_top = s.total_rows() - static_cast<std::uint64_t>(s.rows);
        // Capping top_row at last_top keeps the thumb above the lower arrow.
        const std::uint64_t top_row = std::min(s.top_row, last_top);
        // top_row is scaled onto span with rounding. With last_top 100, span 15 and top_row 50,
        // (750 + 50) / 100 = 8, so the thumb is on row 12.
        const int thumb =
            top + 1 +
            static_cast<int>((top_row * static_cast<std::uint64_t>(span) + last_top / 2) /
                             std::max<std::uint64_t>(last_top, 1));
        ui::put_string_at(ui, thumb, col, "\x08", bar);
    }
}

}  // namespace

std::string hex_text(const char* text) {
    return std::string(1, ui::kMarkup) + "C" + text;
}

// The screen's rows less six, but at least one. Data starts at kFirstDataRow, so two rows are left
// below the data.
int data_rows(const ui::Ui& ui) {
    return std::max(1, const_cast<ui::Ui&>(ui).console.screen().rows() - 6);
}

// Redraws the whole screen from the session each time. Rows 1 and 2 are blanked in the label
// colour before draw_status writes over them.
void draw_hex_screen(HexRun& run) {
    ui::Ui& ui = run.ui;
    HexSession& s = run.s;
    const int cols = ui::screen(ui).cols();
    const std::uint8_t title = ui::colour(ui, ui::kEditorTitleColour);
    ui::put_string_at(ui, 0, 0, std::string(static_cast<std::size_t>(cols), ' '), title);
    const std::string caption = "HEX Edit";
    ui::put_string_at(ui, 0, (cols - static_cast<int>(caption.size())) / 2, caption, title);
    ui::put_string_at(ui, 0, 0, "\xFE", title);
    ui::put_string_at(ui, 1, 0, std::string(static_cast<std::size_t>(cols), ' '),
                      ui::colour(ui, ui::kEditorLabelColour));
    ui::put_string_at(ui, 2, 0, std::string(static_cast<std::size_t>(cols), ' '),
                      ui::colour(ui, ui::kEditorLabelColour));
    draw_status(run);
    ui::put_string_at(
        ui, 3, 0,
        padded(" Address  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F         ASCII",
               static_cast<std::size_t>(cols)),
        ui::colour(ui, ui::kEditorHeaderColour));
    for (int r = 0; r < s.rows; ++r) {
        draw_data_row(run, kFirstDataRow + r, s.top_row + static_cast<std::uint64_t>(r));
    }
    draw_scroll_bar(run);
    if (s.editing) {
        // Relies on the cursor's row being on screen. The column is either the character cell or
        // the hex digit chosen by `nibble`: offset 0x23 on its low digit is at 10 + 3 * 3 + 1 =
        // 20.
        const int row = kFirstDataRow + static_cast<int>(s.cursor_row() - s.top_row);
        const int column = static_cast<int>(s.cursor % kBytesPerRow);
        const int col = s.char_pane ? kCharColumn + column : kHexColumn + 3 * column + s.nibble;
        ui::set_text_cursor_position(ui, col, row);
        ui::show_cursor(ui);
    } else {
        ui::hide_cursor(ui);
    }
}

}  // namespace vellum::editors
