// Drawing the directory editor: title, status, column titles, one row per
// slot, the selection count, and the cursor in the current cell.
#include <algorithm>
#include <cstdio>
#include <string>

#include "editors/directory_editor_ui.h"
#include "formats/c64_names.h"
#include "formats/disk_directory.h"
#include "loader/option_index.h"
#include "platform/cell_screen.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace {

namespace de = formats::dir_entry;

// Column titles, drawn on row 3 from the matching kColumnStarts entries; each title's padding sets
// the visible width of its column heading.
constexpr std::array<const char*, 8> kColumnTitles = {
    "     Filename     ", "FileTyp", "  Size ", "Track", "Sectr", "RelTr", "RelSe", "RecLen    "};

// resize both cuts and pads, so the result is always exactly `width` characters and fully
// overwrites whatever that field showed before.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// Formats one integer with a printf-style pattern; snprintf cuts the text off at the 32-byte
// buffer rather than overflowing it.
std::string number(const char* pattern, long value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// The type as the listing shows it: "*" before an open file, "<" after a
// locked one.
std::string type_text(std::uint8_t type) {
    std::string out = (type & 0x80) == 0 ? "*" : " ";
    out += formats::kFileTypeNames[type & de::kFileTypeMask];
    if ((type & 0x40) != 0) {
        out += "<";
    }
    return out;
}

// Clears the whole screen row in the row's colour first, so a row that was shorter or empty on the
// last draw leaves no leftover text. Marked rows use the tag colour, and the entry number is
// one-based, so index 0 shows as "     1". An empty row shows only its number and marker.
void draw_row(DirectoryRun& run, int screen_row, int index, bool lowercase) {
    ui::Ui& ui = run.ui;
    const int cols = ui::screen(ui).cols();
    const bool marked = run.selected[static_cast<std::size_t>(index)];
    const std::uint8_t attribute =
        ui::colour(ui, marked ? ui::kEditorTagColour : ui::kEditorDataColour);
    ui::put_string_at(ui, screen_row, 0, std::string(static_cast<std::size_t>(cols), ' '),
                      attribute);
    ui::put_string_at(ui, screen_row, kEntryColumnStart, number("%6ld", index + 1L), attribute);
    if (marked) {
        ui::put_string_at(ui, screen_row, 7, "\x10", attribute);
    }
    const DirectoryRow& row = run.table.rows[static_cast<std::size_t>(index)];
    if (row_empty(row)) {
        return;
    }
    // Each name byte goes through the display table chosen by the case option, and the result is
    // framed in quotes that occupy the first cell of the column.
    const auto& table = formats::display_table(lowercase);
    std::string name = "\"";
    for (std::size_t i = 0; i < de::kNameLength; ++i) {
        name.push_back(static_cast<char>(table[row[de::kName + i]]));
    }
    name += "\"";
    ui::put_string_at(ui, screen_row, kColumnStarts[0], name, attribute);
    // The +1 skips the first cell of the column; type_text then fills the cell after that with its
    // open/closed marker.
    ui::put_string_at(ui, screen_row, kColumnStarts[1] + 1, type_text(row[de::kType]), attribute);
    ui::put_string_at(ui, screen_row, kColumnStarts[2] + 1,
                      number("%05ld", static_cast<long>(column_value(row, kSizeColumn))),
                      attribute);
    // The size column uses five zero-padded digits, and every column after it up to kLastColumn
    // uses three, matching column_digits.
    for (int c = 3; c <= kLastColumn; ++c) {
        ui::put_string_at(ui, screen_row, kColumnStarts[static_cast<std::size_t>(c)] + 1,
                          number("%03ld", static_cast<long>(column_value(row, c))), attribute);
    }
}

// The screen column of the cursor in the current cell.
int cursor_column(const DirectoryRun& run) {
    // In the name column, position counts characters after the opening quote. The type column
    // keeps the cursor on the type letters just after the marker. Numeric columns place it on the
    // digit being edited.
    const int start = kColumnStarts[static_cast<std::size_t>(run.column)];
    if (run.column == kNameColumn) {
        return start + 1 + run.position;
    }
    return start + 1 + (run.column == kTypeColumn ? 1 : run.position);
}

}  // namespace

// Prefixes the UI's markup character and "C" so the printer centres the remaining text.
std::string centred(std::string_view text) {
    return std::string(1, ui::kMarkup) + "C" + std::string(text);
}

// Leaves three screen rows under the table for the status line and the bottom of the screen, and
// never returns fewer than one row, even on a very small screen.
int table_rows(ui::Ui& ui) {
    return std::max(1, ui::screen(ui).rows() - kFirstTableRow - 3);
}

void draw_directory_screen(DirectoryRun& run) {
    ui::Ui& ui = run.ui;
    const int cols = ui::screen(ui).cols();
    const std::uint8_t title = ui::colour(ui, ui::kEditorTitleColour);
    const std::uint8_t label = ui::colour(ui, ui::kEditorLabelColour);
    const std::uint8_t value = ui::colour(ui, ui::kEditorValueColour);
    const std::string blank(static_cast<std::size_t>(cols), ' ');
    ui::put_string_at(ui, 0, 0, blank, title);
    const std::string caption = "Disk Directory Customizer";
    // The caption is centred by half the spare width; for example, an 80-column screen and a
    // 25-character caption start it at column 27.
    ui::put_string_at(ui, 0, (cols - static_cast<int>(caption.size())) / 2, caption, title);
    ui::put_string_at(ui, 0, 0, "\xFE", title);

    ui::put_string_at(ui, 1, 0, blank, value);
    ui::put_string_at(ui, 1, 0, "File:", label);
    ui::put_string_at(ui, 1, 6, padded(run.target.path.substr(0, 55), 55), value);
    ui::put_string_at(ui, 1, 62, "Mode:", label);
    ui::put_string_at(ui, 1, 68, run.view_only ? "View Only" : "Edit", value);

    const bool lowercase = ui.options[loader::Option::ShowLowercase] != 0;
    ui::put_string_at(ui, 2, 0, blank, value);
    ui::put_string_at(ui, 2, 0, "Case:", label);
    ui::put_string_at(ui, 2, 6, lowercase ? "Lower" : "Upper", value);
    ui::put_string_at(ui, 2, 13, "ASC:", label);
    std::string ascii;
    const DirectoryRow& current = run.current();
    // The ASC field is filled only when the cursor is in the name column of a non-empty row; it
    // shows the raw byte under the cursor in hex and in decimal.
    if (run.column == kNameColumn && !row_empty(current)) {
        const unsigned byte = current[de::kName + static_cast<std::size_t>(run.position)];
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "$%2.2X (%d)", byte, byte);
        ascii = buffer;
    }
    ui::put_string_at(ui, 2, 18, padded(ascii, 10), value);
    ui::put_string_at(ui, 2, 30, "Softwrite:", label);
    ui::put_string_at(ui, 2, 41, run.table.soft_protected ? "on " : "off", value);
    ui::put_string_at(ui, 2, 46, "Blocks Free:", label);
    ui::put_string_at(ui, 2, 59, number("%-5ld", run.image().blocks_free), value);

    const std::uint8_t header = ui::colour(ui, ui::kEditorHeaderColour);
    ui::put_string_at(ui, 3, 0, blank, header);
    ui::put_string_at(ui, 3, kEntryColumnStart, "    Entry ", header);
    for (std::size_t c = 0; c < kColumnTitles.size(); ++c) {
        ui::put_string_at(ui, 3, kColumnStarts[c], kColumnTitles[c], header);
    }

    // Rows are drawn from run.top. Screen rows past the last table row are blanked in the data
    // colour, so scrolling near the end clears stale rows.
    const int shown = table_rows(ui);
    for (int i = 0; i < shown; ++i) {
        const int index = run.top + i;
        if (index < run.row_count()) {
            draw_row(run, kFirstTableRow + i, index, lowercase);
        } else {
            ui::put_string_at(ui, kFirstTableRow + i, 0, blank,
                              ui::colour(ui, ui::kEditorDataColour));
        }
    }
    // The status line sits directly below the last visible table row and is cleared even when
    // nothing is selected.
    const int status_row = kFirstTableRow + shown;
    ui::put_string_at(ui, status_row, 0, blank, value);
    const int count = run.selected_count();
    if (count > 0) {
        ui::put_string_at(ui, status_row, 1,
                          number("%ld row", count) + (count == 1 ? "" : "s") + " selected.", value);
    }
    const int cursor_row = kFirstTableRow + run.row - run.top;
    const int col = cursor_column(run);
    // Recolouring the cursor cell after every row is drawn keeps the row drawing from painting
    // over it.
    ui::screen(ui).at(col, cursor_row).attr = ui::colour(ui, ui::kEditorCursorColour);
    ui::screen(ui).set_cursor(col, cursor_row);
}

}  // namespace vellum::editors
