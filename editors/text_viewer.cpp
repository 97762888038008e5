/*
 * Shows a file read-only on the full screen, either as text lines or as raw rows of fixed width,
 * with bytes read as plain bytes, UTF-8, one of two PETSCII cases or two-byte Unicode. text_viewer
 * saves and prepares the key bar and cursor, then Viewer::run samples the file's head to choose
 * the starting mode and builds the line table with build_line_table, which records each screen
 * line's byte length. The main loop then redraws and turns keys, mouse events and menu picks into
 * scrolling or kCommands handlers. Those handlers change shared state (top_, match_, raw_,
 * charset_), which the loop clamps and redraws. Drawing reads bytes through BlockWindow.
 * ViewerState keeps the blanks switch, search patterns and PETSCII set from one call to the next.
 */
#include "editors/text_viewer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <new>

#include "editors/search_dialog.h"
#include "editors/text_cells.h"
#include "editors/text_detect.h"
#include "formats/c64_names.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/help_scope.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace pk = platform;

namespace {

// Text cells use the editor's data colour, and bytes inside the last search match use the tag
// colour; draw_line chooses between them by each byte's offset.
constexpr int kTextColour = ui::kEditorDataColour;
constexpr int kMatchColour = ui::kEditorTagColour;

// Byte values the layout reacts to. In two-byte Unicode text they count only when the unit's
// second byte is zero.
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kTab = 0x09;
// Cells drawn in place of spaces, line ends and tabs while Show blanks is on.
constexpr std::uint8_t kBlankMark = 0xFA;
constexpr std::uint8_t kLineEndMark = 0x14;
constexpr std::uint8_t kTabMark = 0x1A;
// Drawn in the title row's first column; mouse() treats a click there as Esc.
constexpr std::uint8_t kCloseMark = 0xFE;
// In PETSCII views build_line_table ends a line at this byte, and draw_line redraws it as a line
// feed.
constexpr std::uint8_t kShiftedReturn = 0x8D;
// Shown for a UTF-8 sequence that does not decode whole and for a stray continuation byte.
constexpr std::uint8_t kReplacementGlyph = '?';

// The window's step when it slides: 5000 bytes of the old window stay.
constexpr std::uint64_t kWindowStep = 11384;
// Offset where Unicode text starts. Bytes before it are never laid out or drawn, since Unicode
// forces text mode.
constexpr std::uint64_t kUnicodeMark = 2;

// Help pages.
constexpr int kPageNormal = 0;
// Help pages of the viewer's topic used by the go-to dialog, the two search dialogs and the
// Unicode question.
constexpr int kPageGoToLine = 4;
// Where the status row's line counter and percentage stand.
constexpr int kCounterColumn = 62;
// Fixed column of "(nn%)". The line counter is placed so that it ends one blank before it.
constexpr int kPercentColumn = 74;
constexpr int kPageCharacters = 5;
constexpr int kPageBytes = 6;
constexpr int kPageUnicode = 10;

// Puts the '\xF7' byte that the box texts here begin with before text. build_text_table writes the
// same byte by hand in its snprintf text.
std::string mark(const std::string& text) {
    return std::string(1, '\xF7') + text;
}

// Either case set counts as PETSCII; both share the C64 handling in layout and drawing.
bool is_petscii(ViewCharset charset) {
    return charset == ViewCharset::kPetsciiUpper || charset == ViewCharset::kPetsciiLower;
}

// A UTF-8 continuation byte: it belongs to the character before it.
bool continuation_byte(std::uint8_t b) {
    // Masks the top two bits, so bytes 0x80 to 0xBF are continuations.
    return (b & 0xC0) == 0x80;
}

// The continuation bytes a UTF-8 lead byte asks for (0 for any other byte).
int continuations_after(std::uint8_t b) {
    // Lead bytes by range: 0xF0 and up ask for three, 0xE0 to 0xEF for two, 0xC0 to 0xDF for one.
    // For example, 0xE2 gives 2. ASCII and continuation bytes ask for none.
    return b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
}

int next_tab_column(int column, int tab_size) {
    // Columns are 1-based with stops at 1, 1+tab, 1+2*tab, and a size of zero or less falls back
    // to 8. For example, column 3 with tab 8 gives ((2/8)+1)*8+1 = 9, so the tab covers columns 3
    // to 8.
    const int tab = tab_size > 0 ? tab_size : 8;
    return ((column - 1) / tab + 1) * tab + 1;
}

// The block window: reads the file 16384 bytes at a time, sliding forward
// and back by the step, or jumping to a far offset. Never writes.
class BlockWindow {
  public:
    // The whole buffer is allocated here. start_ and end_ begin equal, so the first at() always
    // reads from the file.
    explicit BlockWindow(formats::ImageIo& io) : io_(io), bytes_(kBlockWindowSize) {}
    // run() refuses to show the file when this is false.
    bool ok() const { return !bytes_.empty(); }
    // The byte at `offset`, or -1 past the end of the file.
    int at(std::uint64_t offset) {
        // Past the file's size nothing is read.
        if (offset >= io_.size()) {
            return -1;
        }
        // A miss moves the window. If the read comes back short and the offset is still outside
        // it, the caller gets -1, just as at the end of the file.
        if (offset < start_ || offset >= end_) {
            move_to(offset);
            if (offset < start_ || offset >= end_) {
                return -1;
            }
        }
        // Offsets are absolute in the file, and start_ maps them into the buffer.
        return bytes_[static_cast<std::size_t>(offset - start_)];
    }

  private:
    void move_to(std::uint64_t offset) {
        std::uint64_t from = offset;
        // Slides forward when the offset is less than one step past the window. For example, with
        // a window of 0 to 16384, offset 16400 reads from 11384 and keeps bytes 11384 to 16383.
        if (end_ > start_ && offset >= end_ && offset < end_ + kWindowStep) {
            from = start_ + kWindowStep;  // forward
        } else if (end_ > start_ && offset < start_ && offset + kWindowStep >= start_) {
            // Slides back when the offset is at most one step before the window, stopping at 0.
            // For example, a window starting at 11384 with offset 11000 reads from 0.
            from = start_ >= kWindowStep ? start_ - kWindowStep : 0;  // back
        }
        // If the slid window would still not hold the offset (a far jump), the window begins at
        // the offset itself.
        if (offset < from || offset >= from + kBlockWindowSize) {
            from = offset;  // a jump: the window starts at the row wanted
        }
        // end_ follows the bytes actually read, so a window near the file's end is shorter than
        // the buffer.
        const std::size_t got = io_.read_at(from, bytes_);
        start_ = from;
        end_ = from + got;
    }

    formats::ImageIo& io_;
    std::vector<std::uint8_t> bytes_;
    std::uint64_t start_ = 0;
    std::uint64_t end_ = 0;
};

// A byte range in the file, used for the search match whose bytes draw_line tags.
struct Shown {
    std::uint64_t from = 0;
    std::uint64_t to = 0;  // exclusive; empty when equal
};

// One viewing session. It holds the layout (raw or text table), the character set, the top line
// and the last match, which the draw methods read and the command handlers change.
class Viewer {
  public:
    // io_ must be bound before window_, which takes it, and the members are declared in that
    // order.
    Viewer(ui::Ui& ui, ViewedFile& file, ViewerState& state)
        : ui_(ui), file_(file), state_(state), io_(*file.io), window_(io_) {}
    std::uint16_t run();

  private:
    int rows() const { return ui::screen(ui_).rows(); }
    int cols() const { return ui::screen(ui_).cols(); }
    // The last column holds the scroll bar, so lines are one cell narrower than the screen.
    int width() const { return cols() - 1; }
    // Text rows run from row 3 to row rows-3, which makes rows-5 of them, and never fewer than
    // one.
    int text_rows() const { return std::max(rows() - 5, 1); }
    std::uint64_t line_count() const {
        // Raw mode needs no table, since its rows are fixed slices of width bytes. Text mode
        // counts the table's entries.
        return raw_ ? raw_line_count(length_, width()) : table_.lengths.size();
    }
    std::uint64_t line_offset(std::uint64_t line) const {
        return raw_ ? line * static_cast<std::uint64_t>(width()) : starts_[line];
    }
    std::uint64_t line_length(std::uint64_t line) const {
        // Raw rows are width bytes long, except the last, which holds what is left: length 200 at
        // width 79 gives 79, 79 and 42.
        if (raw_) {
            const std::uint64_t at = line_offset(line);
            return std::min<std::uint64_t>(static_cast<std::uint64_t>(width()),
                                           length_ > at ? length_ - at : 0);
        }
        return table_.lengths[line];
    }
    std::uint64_t last_top() const {
        // The highest first line that still fills the screen. For example, 100 lines and 20 text
        // rows give 80, and fewer lines than rows give 0.
        const std::uint64_t n = line_count();
        const auto rows_shown = static_cast<std::uint64_t>(text_rows());
        return n > rows_shown ? n - rows_shown : 0;
    }
    std::uint64_t line_of_offset(std::uint64_t offset) const;

    bool build_text_table();
    void define_keys();
    void draw();
    void draw_status();
    void draw_line(int row, std::uint64_t line);
    void draw_scroll_bar();
    void go_to_line();
    void search(SearchKind kind, bool ask);
    std::uint16_t menu(int start_mode);
    std::uint16_t mouse();

    // The commands of the table.
    void find_characters(std::uint16_t key);
    void find_bytes(std::uint16_t key);
    void go_to_line_command(std::uint16_t key);
    void toggle_blanks(std::uint16_t key);
    void toggle_raw(std::uint16_t key);
    void toggle_petscii(std::uint16_t key);
    void toggle_utf8(std::uint16_t key);
    // Shows the file in another character set: the text lines are made again.
    void set_charset(ViewCharset charset);
    std::uint64_t text_start() const;
    void leave(std::uint16_t key);
    void switch_tool(std::uint16_t key);
    void help(std::uint16_t key);

  public:
    using Handler = void (Viewer::*)(std::uint16_t key);
    static const std::array<ui::CommandEntry<Handler>, 15> kCommands;
    static const std::array<ui::MenuTitle, 3> kMenus;

  private:
    ui::Ui& ui_;
    ViewedFile& file_;
    ViewerState& state_;
    formats::ImageIo& io_;
    BlockWindow window_;
    std::uint64_t length_ = 0;
    bool unicode_ = false;
    bool raw_ = false;
    ViewCharset charset_ = ViewCharset::kBytes;
    ViewCharset plain_charset_ = ViewCharset::kBytes;  // the file's own: UTF-8 or bytes
    bool text_built_ = false;
    LineTable table_;
    std::vector<std::uint64_t> starts_;
    std::uint64_t top_ = 0;
    std::uint64_t search_position_ = 0;
    Shown match_;
    int screen_handle_ = 0;
    bool running_ = true;
    std::uint16_t result_ = 0;  // the tool to switch to
};

enum ViewerMenu : int { kFileMenu = 1, kFindMenu, kMiscMenu };

const std::array<ui::MenuTitle, 3> Viewer::kMenus = {{
    {"File", {kTextViewerTopic, 1}},
    {"Find", {kTextViewerTopic, 2}},
    {"Misc", {kTextViewerTopic, 3}},
}};

// F1 "Help" is the reset bar's.
const std::array<ui::CommandEntry<Viewer::Handler>, 15> Viewer::kCommands = {{
    {.command = pk::kKeyAltF1,
     .fkey = {ui::kSetAlt, 1, "F1", "Edit..."},
     .menu = ui::item(kFileMenu, "go to ^Editor", "Alt-F1"),
     .help = {kTextViewerTopic, 7},
     .handler = &Viewer::switch_tool},
    {.command = pk::kKeyAltF2,
     .fkey = {ui::kSetAlt, 2, "F2", "DeTokenize"},
     .menu = ui::item(kFileMenu, "go to ^Unlister", "Alt-F2"),
     .help = {kTextViewerTopic, 7},
     .handler = &Viewer::switch_tool},
    {.command = pk::kKeyAltF3,
     .fkey = {ui::kSetAlt, 3, "F3", "Print..."},
     .menu = ui::item(kFileMenu, "go to ^Print", "Alt-F3"),
     .help = {kTextViewerTopic, 7},
     .handler = &Viewer::switch_tool},
    {.command = pk::kKeyAltF4,
     .fkey = {ui::kSetAlt, 4, "F4", "Disassembl"},
     .menu = ui::item(kFileMenu, "go to ^Disassembler", "Alt-F4"),
     .help = {kTextViewerTopic, 7},
     .handler = &Viewer::switch_tool},
    {.command = pk::kKeyF10,
     .keys = {pk::kKeyEsc},
     .fkey = {ui::kSetPlain, 10, "F10", "Exit"},
     .menu = ui::item(kFileMenu, "e^Xit", "F10").after_separator(),
     .help = {kTextViewerTopic, 8},
     .handler = &Viewer::leave},
    {.command = pk::kKeyF5,
     .fkey = {ui::kSetPlain, 5, "F5", "Find Alpha"},
     .menu = ui::item(kFindMenu, "find ^ASCII", "F5"),
     .help = {kTextViewerTopic, 5},
     .handler = &Viewer::find_characters},
    {.command = pk::kKeyAltF5,
     .fkey = {ui::kSetAlt, 5, "F5", "FindNewTxt"},
     .menu = ui::item(kFindMenu, "find A^SCII New", "Alt-F5"),
     .help = {kTextViewerTopic, 5},
     .handler = &Viewer::find_characters},
    {.command = pk::kKeyF6,
     .fkey = {ui::kSetPlain, 6, "F6", "Find HEX"},
     .menu = ui::item(kFindMenu, "find ^HEX", "F6").after_separator(),
     .help = {kTextViewerTopic, 6},
     .handler = &Viewer::find_bytes},
    {.command = pk::kKeyAltF6,
     .fkey = {ui::kSetAlt, 6, "F6", "FindNewHEX"},
     .menu = ui::item(kFindMenu, "find H^EX New", "Alt-F6"),
     .help = {kTextViewerTopic, 6},
     .handler = &Viewer::find_bytes},
    {.command = pk::kKeyF9,
     .fkey = {ui::kSetPlain, 9, "F9", "Goto Line#"},
     .menu = ui::item(kMiscMenu, "^Go to line#", "F9"),
     .help = {kTextViewerTopic, 4},
     .handler = &Viewer::go_to_line_command},
    {.command = pk::kKeyF11,
     .fkey = {ui::kSetPlain, 11, "F11", "ShowBlanks"},
     .menu = ui::item(kMiscMenu, "show ^Blanks", "F11").checked(),
     .help = {kTextViewerTopic, 9},
     .handler = &Viewer::toggle_blanks},
    {.command = pk::kKeyF12,
     .fkey = {ui::kSetPlain, 12, "F12", "DisplMode"},
     .menu = ui::item(kMiscMenu, "^Raw mode", "F12").checked(),
     .help = {kTextViewerTopic, 9},
     .handler = &Viewer::toggle_raw},
    {.command = pk::kKeyF7,
     .fkey = {ui::kSetPlain, 7, "F7", "PETSCII"},
     .menu = ui::item(kMiscMenu, "^PETSCII text", "F7").checked(),
     .help = {kTextViewerTopic, 11},
     .handler = &Viewer::toggle_petscii},
    {.command = pk::kKeyF8,
     .fkey = {ui::kSetPlain, 8, "F8", "UTF-8/Byte"},
     .menu = ui::item(kMiscMenu, "^UTF-8 text", "F8").checked(),
     .help = {kTextViewerTopic, 11},
     .handler = &Viewer::toggle_utf8},
    {.command = pk::kKeyF1,
     .menu = ui::item(kMiscMenu, "^Help", "F1").after_separator(),
     .help = {kTextViewerTopic, 0},
     .handler = &Viewer::help},
}};

// Lays the file out as text lines for the current set and fills starts_. It returns false when the
// user cancels with Esc or memory runs out, and callers then end the viewer.
bool Viewer::build_text_table() {
    // A zero handle means no window; the progress and close calls are skipped, but the table is
    // still built.
    const int handle = ui::open_window_centred(ui_, " Viewer Loading... ", 40, 5, ui::kKindInfo);
    if (handle != 0) {
        ui::progress_scale(ui_, handle, 0);
    }
    LineTableRequest request;
    request.width = width();
    request.tab_size = ui_.options[loader::Option::TabSize];
    request.unicode = unicode_;
    request.charset = charset_;
    request.start = text_start();
    // build_line_table polls this. The Esc is read off the queue so that it does not also reach
    // the main loop.
    request.cancel = [this]() {
        if (ui::key_available(ui_) == pk::kKeyEsc) {
            ui::read_key(ui_);
            return true;
        }
        return false;
    };
    request.progress = [this, handle](std::uint64_t done, std::uint64_t total) {
        if (handle != 0) {
            // progress_update takes 32-bit counts, so past that range both counts are divided by
            // 256 to stay in range and in proportion.
            const std::uint64_t scale = total > 0xFFFFFFFFull ? 256 : 1;
            ui::progress_update(ui_, handle, 1, static_cast<std::uint32_t>(done / scale),
                                static_cast<std::uint32_t>(total / scale));
        }
    };
    const LineTableEnd end = build_line_table(io_, request, table_);
    if (handle != 0) {
        ui::close_window(ui_, handle);
    }
    // Cancelled or out of memory: false. run() then returns 0, and the toggles clear running_.
    if (end == LineTableEnd::kCancelled) {
        return false;
    }
    if (end == LineTableEnd::kNoMemory) {
        ui::attention_box(ui_, mark("CNot enough memory to display file!"));
        return false;
    }
    // A full table is still shown, but only its lines; the rest of the file cannot be reached in
    // text mode.
    if (end == LineTableEnd::kFull) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "\xF7"
                      "CFile too large to view!\nOnly showing the first %u lines.",
                      static_cast<unsigned>(table_.lengths.size()));
        ui::attention_box(ui_, text);
    }
    // starts_ holds one more entry than the table: starts_[i] is where line i begins, and the last
    // entry is the end of the laid-out text. For example, text start 0 with lengths 10, 15 and 15
    // gives 0, 10, 25 and 40.
    starts_.assign(table_.lengths.size() + 1, 0);
    starts_[0] = text_start();
    for (std::size_t i = 0; i < table_.lengths.size(); ++i) {
        starts_[i + 1] = starts_[i] + table_.lengths[i];
    }
    // Marks the table as current for the present set. set_charset clears this, and toggle_raw
    // rebuilds only when it is clear.
    text_built_ = true;
    return true;
}

std::uint64_t Viewer::text_start() const {
    // Matches the start build_line_table picks for the same mode, so starts_ lines up with the
    // counted bytes: Unicode at kUnicodeMark, PETSCII at the C64 data start, otherwise 0.
    if (unicode_) {
        return std::min<std::uint64_t>(kUnicodeMark, length_);
    }
    return is_petscii(charset_) ? std::min(file_.c64_data_start, length_) : 0;
}

std::uint64_t Viewer::line_of_offset(std::uint64_t offset) const {
    if (raw_) {
        return offset / static_cast<std::uint64_t>(width());
    }
    if (starts_.size() < 2) {
        return 0;
    }
    const auto it = std::upper_bound(starts_.begin(), starts_.end() - 1, offset);
    const auto index = static_cast<std::uint64_t>(it - starts_.begin());
    return index == 0 ? 0 : std::min<std::uint64_t>(index - 1, line_count() - 1);
}

void Viewer::define_keys() {
    // The key bar is reset, then filled from the fkey entries of kCommands.
    ui::reset_function_keys(ui_);
    ui::define_command_keys(ui_, std::span<const ui::CommandEntry<Handler>>(kCommands));
}

void Viewer::draw_status() {
    const std::uint8_t label = ui::colour(ui_, ui::kEditorLabelColour);
    const std::uint8_t value = ui::colour(ui_, ui::kEditorValueColour);
    // Both status rows are recoloured and blanked on every draw, so shorter text never leaves old
    // characters behind.
    ui::set_attributes(ui_, 0, 1, cols() - 1, 2, value);
    ui::put_string_at(ui_, 1, 0, std::string(static_cast<std::size_t>(cols()), ' '), value);
    ui::put_string_at(ui_, 2, 0, std::string(static_cast<std::size_t>(cols()), ' '), value);
    ui::put_string_at(ui_, 1, 0, "File:", label);
    ui::put_string_at(ui_, 1, 5, ui::shorten_file_name(file_.shown_name, 64), value);
    ui::put_string_at(ui_, 1, 70, "Mode:", label);
    ui::put_string_at(ui_, 1, 75, raw_ ? "Raw " : "Text", value);
    ui::put_string_at(ui_, 2, 0, "Show blanks:", label);
    ui::put_string_at(ui_, 2, 12, state_.text_show_blanks ? "On " : "Off", value);
    ui::put_string_at(ui_, 2, 24, "Type:", label);
    // Unicode takes precedence over the set name, since set_charset ignores set changes in
    // Unicode.
    const char* type = "Normal";
    if (unicode_) {
        type = "Unicode";
    } else if (charset_ == ViewCharset::kUtf8) {
        type = "UTF-8";
    } else if (charset_ == ViewCharset::kPetsciiUpper) {
        type = "PETSCII upper";
    } else if (charset_ == ViewCharset::kPetsciiLower) {
        type = "PETSCII lower";
    }
    ui::put_string_at(ui_, 2, 29, type, value);
    const std::uint64_t n = line_count();
    char text[48];
    // The counter shows the first shown line, or 0 for an empty file, and is at least 11
    // characters wide. 73-11 gives the usual column 62, while "123456/123456" is 13 characters and
    // starts at 60.
    const int length = std::snprintf(text, sizeof text, "%5llu/%-5llu",
                                     static_cast<unsigned long long>(n == 0 ? 0 : top_ + 1),
                                     static_cast<unsigned long long>(n));
    // Past 99,999 lines the counter grows to the left, so that a blank
    // still stands before the percentage.
    ui::put_string_at(ui_, 2, std::min(kCounterColumn, kPercentColumn - 1 - length), text, value);
    // The percentage is how far the screen's bottom reaches: 100 lines, top_ 80 and 20 rows give
    // 100%. An empty file shows 100%.
    const std::uint64_t seen = std::min<std::uint64_t>(top_ + text_rows(), n);
    const int percent = n == 0 ? 100 : static_cast<int>(seen * 100 / n);
    std::snprintf(text, sizeof text, "(%d%%)", percent);
    ui::put_string_at(ui_, 2, kPercentColumn, text, value);
}

// Draws one screen line. The row is blanked across the text width first, so short lines and rows
// past the last line show blanks.
void Viewer::draw_line(int row, std::uint64_t line) {
    platform::CellScreen& s = ui::screen(ui_);
    const std::uint8_t normal = ui::colour(ui_, kTextColour);
    const std::uint8_t tagged = ui::colour(ui_, kMatchColour);
    for (int c = 0; c < width(); ++c) {
        s.at(c, row) = platform::Cell{' ', normal};
    }
    if (line >= line_count()) {
        return;
    }
    const bool blanks = state_.text_show_blanks;
    const std::uint64_t from = line_offset(line);
    const std::uint64_t length = line_length(line);
    // Unicode text steps over two-byte units and reads only the first byte of each. Raw mode steps
    // byte by byte.
    const int step = unicode_ && !raw_ ? 2 : 1;
    const int tab_size = ui_.options[loader::Option::TabSize];
    int column = 1;
    // put writes only while the column is inside the width but always advances it, so tab padding
    // past the edge still ends. A cell is tagged when its byte offset lies in the match.
    const auto put = [&](std::uint8_t ch, std::uint64_t at) {
        if (column <= width()) {
            const bool in_match = at >= match_.from && at < match_.to;
            s.at(column - 1, row) = platform::Cell{ch, in_match ? tagged : normal};
        }
        ++column;
    };
    const bool petscii = !unicode_ && is_petscii(charset_);
    const bool lower_case = charset_ == ViewCharset::kPetsciiLower;
    const bool utf8 = !unicode_ && charset_ == ViewCharset::kUtf8 && !raw_;
    // A lead byte sets this, and continuation bytes before it were already gathered into that
    // character, so they take no cell.
    std::uint64_t character_end = 0;  // past the continuation bytes of the last character
    for (std::uint64_t i = 0; i < length; i += static_cast<std::uint64_t>(step)) {
        const std::uint64_t at = from + i;
        // -1, at the end of the file or on a short read, ends the line.
        const int value = window_.at(at);
        if (value < 0) {
            break;
        }
        auto ch = static_cast<std::uint8_t>(value);
        if (petscii) {
            // C64 text: its glyphs; control codes take no cell in text lines.
            if (raw_) {
                put(formats::display_table(lower_case)[ch], at);
                continue;
            }
            const std::uint16_t glyph = petscii_glyph(ch, lower_case);
            // Hidden control codes take no cell here, just as build_line_table gives them none.
            if (glyph == kPetsciiHidden) {
                continue;
            }
            // The shifted return is turned into a line feed for the line-end code below. A
            // carriage return or line feed falls through unchanged.
            if (glyph == kPetsciiLineEnd && ch == kShiftedReturn) {
                ch = kLineFeed;
            } else if (glyph != kPetsciiLineEnd) {
                put(glyph == ' ' && blanks ? kBlankMark : static_cast<std::uint8_t>(glyph), at);
                continue;
            }
        }
        // Only bytes 0x80 and up are decoded; ASCII takes the ordinary path below.
        if (utf8 && ch >= 0x80) {
            if (continuation_byte(ch) && at < character_end) {
                continue;  // part of the character before
            }
            if (continuation_byte(ch)) {
                put(kReplacementGlyph, at);  // a stray one takes its own cell
                continue;
            }
            std::string sequence(1, static_cast<char>(ch));
            const auto wanted = static_cast<std::uint64_t>(continuations_after(ch));
            // Gathers at most the continuation bytes asked for, stopping at the line's end or at
            // the first byte that is not one. For example, C3 A9 gives two bytes and one cell.
            for (std::uint64_t k = 1; k <= wanted && i + k < length; ++k) {
                const int next = window_.at(at + k);
                if (next < 0 || !continuation_byte(static_cast<std::uint8_t>(next))) {
                    break;
                }
                sequence.push_back(static_cast<char>(next));
            }
            character_end = at + sequence.size();
            char32_t code = 0;
            // The character is shown only when the decoder consumed every gathered byte; otherwise
            // the cell shows kReplacementGlyph.
            const bool whole = pk::decode_utf8(sequence, code) == static_cast<int>(sequence.size());
            put(whole ? pk::unicode_to_cp437(code) : kReplacementGlyph, at);
            continue;
        }
        // Zero and 0xFF bytes show as blanks, and so also take the blank mark.
        if (ch == 0x00 || ch == 0xFF) {
            ch = ' ';
        }
        if (ch == ' ' && blanks) {
            ch = kBlankMark;
        }
        // Raw mode draws every byte as its glyph, line feeds and tabs included.
        if (raw_) {
            put(ch, at);
            continue;
        }
        // A line feed shows as the line-end mark or a blank. A carriage return just before a line
        // feed shows nothing, and one that ends the line shows like a line feed. The peek uses
        // step, so in Unicode it checks the next unit.
        if (ch == kLineFeed) {
            put(blanks ? kLineEndMark : ' ', at);
        } else if (ch == kCarriageReturn && i + static_cast<std::uint64_t>(step) < length &&
                   window_.at(at + static_cast<std::uint64_t>(step)) == kLineFeed) {
            // Not shown before its line feed.
        } else if (ch == kCarriageReturn && i + static_cast<std::uint64_t>(step) >= length) {
            put(blanks ? kLineEndMark : ' ', at);  // a Mac line end
        } else if (ch == kTab && !petscii) {
            // A tab fills up to the next stop: its own cell takes the tab mark and the padding
            // takes the blank mark. From column 3 with size 8 it fills columns 3 to 8.
            const int next = next_tab_column(column, tab_size);
            put(blanks ? kTabMark : ' ', at);
            while (column < next) {
                put(blanks ? kBlankMark : ' ', at);
            }
        } else {
            // Any other byte, including a carriage return inside a line, is drawn as its glyph.
            put(ch, at);
        }
    }
}

// The bar lies in the last column over the text rows. It is cleared first and stays blank when the
// lines fit with at most one to spare or the track is shorter than three rows.
void Viewer::draw_scroll_bar() {
    platform::CellScreen& s = ui::screen(ui_);
    const int column = cols() - 1;
    const int first = 3;
    const int last = rows() - 3;
    const std::uint64_t n = line_count();
    const bool bar = n > static_cast<std::uint64_t>(text_rows()) + 1;
    const std::uint8_t text = ui::colour(ui_, kTextColour);
    const std::uint8_t label = ui::colour(ui_, ui::kEditorLabelColour);
    for (int r = first; r <= last; ++r) {
        s.at(column, r) = platform::Cell{' ', text};
    }
    if (!bar || last - first < 2) {
        return;
    }
    // The end cells act as one-line scroll buttons in mouse().
    s.at(column, first) = platform::Cell{0x1E, label};
    s.at(column, last) = platform::Cell{0x1F, label};
    for (int r = first + 1; r < last; ++r) {
        s.at(column, r) = platform::Cell{0xB1, label};
    }
    // The thumb moves over span+1 positions between the end cells, and top_max of at least 1
    // avoids dividing by zero. For example, first 3 and last 22 give span 17, so top_ 40 of
    // last_top 80 puts the thumb at 3+1+9 = row 13.
    const int span = last - first - 2;
    const std::uint64_t top_max = std::max<std::uint64_t>(last_top(), 1);
    const int thumb =
        first + 1 + static_cast<int>((static_cast<double>(top_) / top_max) * span + 0.5);
    s.at(column, std::clamp(thumb, first + 1, last - 1)) = platform::Cell{0x08, label};
}

// Repaints everything on each turn of the loop: title, status, each text row, the scroll bar and
// the key bar.
void Viewer::draw() {
    const std::uint8_t title = ui::colour(ui_, ui::kEditorTitleColour);
    ui::put_string_at(ui_, 0, 0, std::string(static_cast<std::size_t>(cols()), ' '), title);
    // The close mark at column 0 is the cell that mouse() maps to Esc.
    ui::put_string_at(ui_, 0, 0, std::string(1, static_cast<char>(kCloseMark)), title);
    const std::string heading = "View File";
    ui::put_string_at(ui_, 0, (cols() - static_cast<int>(heading.size())) / 2, heading, title);
    draw_status();
    for (int r = 0; r < text_rows(); ++r) {
        draw_line(3 + r, top_ + static_cast<std::uint64_t>(r));
    }
    draw_scroll_bar();
    ui::draw_function_key_bar(ui_, false);
}

void Viewer::go_to_line() {
    // The go-to help page is set while the dialog runs.
    const ui::HelpScope help(ui_, {ui_.help.topic, kPageGoToLine});
    std::string typed;
    // Prefilled with the 1-based line of the last search match.
    if (match_.to > match_.from) {
        typed = std::to_string(line_of_offset(match_.from) + 1);
    }
    // Asks again after each error, keeping the wrong text in the field.
    for (;;) {
        const int handle = ui::open_window_centred(ui_, " Goto Line ", 26, 4, ui::kKindInfo);
        if (handle == 0) {
            break;
        }
        ui::print_text(ui_, handle, mark("CEnter line # ..."));
        std::string edited = typed;
        ui::DialogBuilder b(ui_, handle);
        b.field(1, 1, 22, edited, 10);
        const std::uint16_t answer = b.run_until({pk::kKeyEnter, pk::kKeyEsc});
        ui::close_window(ui_, handle);
        // Esc or an empty field leave without moving.
        if (answer == pk::kKeyEsc || edited.empty()) {
            break;
        }
        typed = edited;
        // Only digits are accepted; signs and blanks are refused.
        if (edited.find_first_not_of("0123456789") != std::string::npos) {
            ui::attention_box(ui_,
                              mark("CInput string contains illegal characters! Please re-enter."));
            continue;
        }
        const std::uint64_t n = line_count();
        std::uint64_t line = 0;
        // More than 19 digits counts as out of range whatever the parsed value; 19 nines still fit
        // in 64 bits.
        bool too_big = edited.size() > 19;
        for (const char c : edited) {
            line = line * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (too_big || line < 1 || line > n) {
            ui::attention_box(ui_, mark("CLine number out of range! Please re-enter."));
            continue;
        }
        // The line goes to the top. run() then clamps top_ to last_top, so a line near the end
        // shows lower on the screen.
        top_ = line - 1;
        break;
    }
}

void Viewer::search(SearchKind kind, bool ask) {
    // The patterns and last_kind live in ViewerState, so they outlast this viewer call.
    SearchPatterns& patterns = state_.text_search;
    const bool have =
        kind == SearchKind::kCharacters ? !patterns.characters.empty() : !patterns.bytes.empty();
    const SearchTexts texts = viewer_search_texts();
    // Asks on Alt-F5 or Alt-F6, on the first search, after a failed search (position reset to 0),
    // or when no pattern of this kind is stored.
    if (ask || search_position_ == 0 || !have) {
        if (!ask_search_pattern(ui_, kind, patterns, texts,
                                kind == SearchKind::kCharacters ? kPageCharacters : kPageBytes,
                                true)) {
            return;
        }
    }
    draw();
    // Characters are typed as UTF-8; other views hold them as CP437 bytes.
    SearchPatterns query = patterns;
    // Only the UTF-8 view of a non-Unicode file searches the typed bytes as they are. Every other
    // view gets the text converted to CP437 bytes first.
    if (kind == SearchKind::kCharacters && (unicode_ || charset_ != ViewCharset::kUtf8)) {
        query.characters = platform::utf8_to_cp437(patterns.characters);
    }
    const SearchResult result =
        run_search_on_screen(ui_, io_, kind, query, search_position_, texts);
    // After a miss or a cancel the search starts over at position 0 with last_kind none, so the
    // next F5 or F6 asks again.
    if (result.end != SearchEnd::kFound) {
        search_position_ = 0;
        patterns.last_kind = SearchKind::kNone;
        return;
    }
    patterns.last_kind = kind;
    // The tagged range uses the converted query's length, which is the number of bytes matched in
    // the file.
    const std::uint64_t size =
        kind == SearchKind::kCharacters ? query.characters.size() : query.bytes.size();
    match_ = {result.offset, result.offset + size};
    // The next search starts one byte after this match, so overlapping matches are found too.
    search_position_ = result.offset + 1;
    const std::uint64_t line = line_of_offset(result.offset);
    // Scrolls only when the match's line is off screen, and then makes it the top line.
    if (line < top_ || line >= top_ + static_cast<std::uint64_t>(text_rows())) {
        top_ = line;
    }
}

std::uint16_t Viewer::menu(int start_mode) {
    ui::MenuTable table;
    // The lambda reports the state of each checked item. The checked entries are F11, F7, F8 and
    // F12, so the default case answers for raw mode.
    ui::build_command_menus(table, std::span<const ui::MenuTitle>(kMenus),
                            std::span<const ui::CommandEntry<Handler>>(kCommands),
                            [this](std::uint16_t command) {
                                switch (command) {
                                    case pk::kKeyF11:
                                        return state_.text_show_blanks;
                                    case pk::kKeyF7:
                                        return is_petscii(charset_);
                                    case pk::kKeyF8:
                                        return charset_ == ViewCharset::kUtf8;
                                    default:
                                        return raw_;
                                }
                            });
    // Returns the chosen command key, or 0 for none; run() dispatches it like a key press.
    return ui::run_menu_bar(ui_, table, start_mode, 0, false);
}

void Viewer::find_characters(std::uint16_t key) {
    // Alt-F5 always asks for a new pattern, while F5 repeats the stored one.
    search(SearchKind::kCharacters, key == pk::kKeyAltF5);
}

void Viewer::find_bytes(std::uint16_t key) {
    search(SearchKind::kBytes, key == pk::kKeyAltF6);
}

void Viewer::go_to_line_command(std::uint16_t) {
    go_to_line();
}

void Viewer::toggle_blanks(std::uint16_t) {
    state_.text_show_blanks = !state_.text_show_blanks;
}

void Viewer::toggle_raw(std::uint16_t) {
    const std::uint64_t offset =
        line_offset(std::min(top_, line_count() == 0 ? 0 : line_count() - 1));
    if (raw_) {
        raw_ = false;
        // A file opened in raw mode has no table yet. It is built when raw mode is first left, and
        // a failed or cancelled build closes the viewer.
        if (!text_built_ && !build_text_table()) {
            running_ = false;
            return;
        }
    } else {
        raw_ = true;
    }
    top_ = line_of_offset(offset);
}

void Viewer::set_charset(ViewCharset charset) {
    // Unicode files keep their set, and choosing the set already shown does nothing.
    if (unicode_ || charset == charset_) {
        return;
    }
    const std::uint64_t offset =
        line_offset(std::min(top_, line_count() == 0 ? 0 : line_count() - 1));
    charset_ = charset;
    // Only C64 files store the set, as 1 for upper, 2 for lower and 0 otherwise; run() reads it
    // back on the next call.
    if (file_.c64_file) {
        state_.petscii_set = charset == ViewCharset::kPetsciiUpper   ? 1
                             : charset == ViewCharset::kPetsciiLower ? 2
                                                                     : 0;
    }
    // Another set ends lines in other places.
    text_built_ = false;
    // In raw mode the build waits until toggle_raw leaves raw mode, which finds text_built_
    // cleared.
    if (!raw_ && !build_text_table()) {
        running_ = false;
        return;
    }
    top_ = line_of_offset(offset);
}

// F7: the upper-case/graphics set, the lower-case set, then the file's own again.
void Viewer::toggle_petscii(std::uint16_t) {
    switch (charset_) {
        case ViewCharset::kPetsciiUpper:
            set_charset(ViewCharset::kPetsciiLower);
            break;
        case ViewCharset::kPetsciiLower:
            // Returns to the set detected at start, UTF-8 or bytes.
            set_charset(plain_charset_);
            break;
        default:
            set_charset(ViewCharset::kPetsciiUpper);
            break;
    }
}

// F8: UTF-8 characters, or every byte as it is.
void Viewer::toggle_utf8(std::uint16_t) {
    // From a PETSCII set this goes to UTF-8.
    set_charset(charset_ == ViewCharset::kUtf8 ? ViewCharset::kBytes : ViewCharset::kUtf8);
}

void Viewer::leave(std::uint16_t) {
    running_ = false;
}

void Viewer::switch_tool(std::uint16_t key) {
    // The Alt-F key becomes run()'s result, which the caller uses to pick the next tool.
    result_ = key;
    running_ = false;
}

void Viewer::help(std::uint16_t) {
    ui::open_help(ui_);
}

// Turns a press, click or drag into a key for the main loop, or returns 0 when nothing more is to
// be done.
std::uint16_t Viewer::mouse() {
    const ui::MouseState& m = ui_.mouse;
    if (m.type != ui::kMousePress && m.type != ui::kMouseClick && m.type != ui::kMouseDrag) {
        return 0;
    }
    if (m.row == 0) {
        if (m.col == 0) {
            // The close-mark cell gives Esc, and other presses on the title row ask for the menu
            // bar.
            return m.type == ui::kMouseClick || m.type == ui::kMousePress ? pk::kKeyEsc : 0;
        }
        return m.type == ui::kMousePress ? pk::kEventMenuRequest : 0;
    }
    if (ui::mouse_on_function_key_bar(ui_)) {
        return m.type == ui::kMousePress ? ui::function_key_bar_click(ui_) : 0;
    }
    const int first = 3;
    const int last = rows() - 3;
    // The scroll bar column: its end cells scroll one line, and the track sets top_ directly.
    if (m.col == cols() - 1 && m.row >= first && m.row <= last) {
        if (m.row == first) {
            return pk::kKeyUp;
        }
        if (m.row == last) {
            return pk::kKeyDown;
        }
        // The track maps linearly onto top_: row first+1 gives 0 and row last-1 gives last_top.
        // For example, with first 3 and last 22, row 12 and last_top 80 give 8/17*80+0.5, which is
        // 38. It returns 0 because top_ has already moved.
        const int span = std::max(last - first - 2, 1);
        const double part = static_cast<double>(m.row - first - 1) / span;
        top_ = std::min(static_cast<std::uint64_t>(part * static_cast<double>(last_top()) + 0.5),
                        last_top());
        return 0;
    }
    // Presses in the first five text rows scroll up and those in the bottom five scroll down. With
    // 25 rows, rows 3 to 7 scroll up and rows 18 to 22 scroll down.
    if (m.row >= first && m.row < first + 5) {
        return pk::kKeyUp;
    }
    if (m.row > rows() - 8 && m.row <= last) {
        return pk::kKeyDown;
    }
    return 0;
}

std::uint16_t Viewer::run() {
    // Three cases end the call with a message before anything is drawn: an empty file, one over
    // the size limit, and a window without a buffer.
    length_ = io_.size();
    if (length_ == 0) {
        ui::attention_box(ui_, mark("CFile has zero length. There's nothing to display!"));
        return 0;
    }
    if (length_ > formats::kMaxViewedSize) {
        ui::attention_box(ui_, mark("CFile too large to display!"));
        return 0;
    }
    if (!window_.ok()) {
        ui::attention_box(ui_, mark("CNot enough memory available to display file."));
        return 0;
    }
    // Only a sample from the head decides the mode. Unicode is judged from its first
    // kUnicodeTestBytes, and UTF-8 and binary from the whole sample; head shrinks if the read
    // comes back short.
    std::vector<std::uint8_t> head(std::min<std::uint64_t>(length_, kModeTestBytes));
    head.resize(io_.read_at(0, head));
    unicode_ = looks_like_unicode(std::span(head).first(std::min(head.size(), kUnicodeTestBytes)),
                                  length_);
    // Valid UTF-8 (a character cut by the end of the sample is allowed) is
    // shown decoded; F8 shows its bytes.
    const bool utf8 = !unicode_ && valid_utf8(head, head.size() < length_);
    plain_charset_ = utf8 ? ViewCharset::kUtf8 : ViewCharset::kBytes;
    charset_ = plain_charset_;
    raw_ = looks_binary(head, utf8);
    // A remembered PETSCII set overrides detection and forces text lines.
    if (file_.c64_file && state_.petscii_set != 0) {
        // The set last chosen for C64 text, in text lines.
        charset_ =
            state_.petscii_set == 2 ? ViewCharset::kPetsciiLower : ViewCharset::kPetsciiUpper;
        raw_ = false;
    }
    // Asked only when auto conversion is off. Esc, or no window, leaves the viewer; Y shows the
    // file as Unicode text, and any other answer keeps the detected set.
    if (unicode_ && ui_.options[loader::Option::AutoConvertUnicode] == 0) {
        const ui::HelpScope help(ui_, {ui_.help.topic, kPageUnicode});
        const int handle = ui::open_window_centred(ui_, " Unicode Detected ", 60, 7, ui::kKindInfo);
        std::uint16_t answer = pk::kKeyEsc;
        if (handle != 0) {
            ui::print_text(ui_, handle,
                           mark("CThis file appears to be in Unicode format.\n") +
                               mark("CDo you want to convert this file before viewing?"));
            answer = ui::ask_yes_no(ui_, handle, 0);
            ui::close_window(ui_, handle);
        }
        if (answer == pk::kKeyEsc) {
            return 0;
        }
        unicode_ = answer == 'Y';
    }
    // Unicode text always uses text lines.
    if (unicode_) {
        raw_ = false;
    }
    define_keys();
    ui_.fkeys.last_set = 0;
    ui::hide_cursor(ui_);
    // Raw mode skips the table until toggle_raw needs it.
    if (!raw_ && !build_text_table()) {
        return 0;
    }
    // Paints all rows above the bottom two, and the handle is closed on leaving.
    screen_handle_ =
        ui::paint_area(ui_, 0, 0, cols(), std::max(rows() - 2, 1), ui::colour(ui_, kTextColour));
    std::uint16_t pending = 0;
    while (running_) {
        // Commands and scrolling may push top_ past the last full screen, so it is clamped here
        // before each draw.
        top_ = std::min(top_, last_top());
        draw();
        std::uint16_t key = pending != 0 ? pending : ui::wait_for_event(ui_, -1);
        pending = 0;
        // Mouse events become keys, and 0 means the event was handled (a track click) or ignored.
        if (key == pk::kEventMouse) {
            key = mouse();
            if (key == 0) {
                continue;
            }
        }
        if (key == pk::kEventMenuRequest) {
            // The menu opens at the mouse when the title row was pressed, and closed otherwise.
            key = menu(ui_.mouse.row == 0 ? ui::kMenuStartAtMouse : ui::kMenuStartClosed);
            if (key == 0) {
                continue;
            }
        }
        const auto rows_shown = static_cast<std::uint64_t>(text_rows());
        // Moving down is allowed only while lines remain below the screen.
        const bool below = top_ + rows_shown < line_count();
        switch (key) {
            case pk::kKeyDown:
            case pk::kKeyEnter:
            case pk::kKeyCtrlDown:
            case pk::kKeyAltDown:
                if (below) {
                    ++top_;
                }
                break;
            case pk::kKeyUp:
            case pk::kKeyCtrlUp:
            case pk::kKeyAltUp:
                if (top_ > 0) {
                    --top_;
                }
                break;
            case pk::kKeyPgDn:
            case pk::kKeySpace:
            case pk::kKeyCtrlPgDn:
            case pk::kKeyAltPgDn:
                if (below) {
                    // This may pass last_top; the clamp at the top of the loop corrects it.
                    top_ += rows_shown;
                }
                break;
            case pk::kKeyPgUp:
            case pk::kKeyCtrlPgUp:
            case pk::kKeyAltPgUp:
                top_ = top_ > rows_shown ? top_ - rows_shown : 0;
                break;
            case pk::kKeyHome:
            case pk::kKeyCtrlHome:
            case pk::kKeyAltHome:
                top_ = 0;
                break;
            case pk::kKeyEnd:
            case pk::kKeyCtrlEnd:
            case pk::kKeyAltEnd:
                if (below) {
                    top_ = last_top();
                }
                break;
            default:
                // Any other key runs its command from kCommands; the F10 entry also lists Esc, and
                // keys that are not found do nothing.
                if (const auto* entry = ui::find_command(
                        std::span<const ui::CommandEntry<Handler>>(kCommands), key);
                    entry != nullptr) {
                    (this->*entry->handler)(key);
                }
                break;
        }
    }
    ui::close_window(ui_, screen_handle_);
    // 0 after F10 or Esc, or the Alt-F key after a tool switch.
    return result_;
}

}  // namespace

// Summarises the viewer's command table and menus under the name "text viewer".
ui::CommandTableSummary text_viewer_commands() {
    return ui::summarize_commands(
        "text viewer", std::span<const ui::CommandEntry<Viewer::Handler>>(Viewer::kCommands),
        std::span<const ui::MenuTitle>(Viewer::kMenus));
}

// Scans the file in blocks and records each screen line's byte count in table.lengths. A line ends
// at a line end, or when its cells fill the width. Line feeds, carriage returns, UTF-8
// continuations, PETSCII control codes and tab stops are counted as draw_line shows them, so both
// agree on where lines break.
LineTableEnd build_line_table(formats::ImageIo& io, const LineTableRequest& request,
                              LineTable& table) {
    // The table is reset first, so a cancelled or full build holds only the lines counted so far.
    table = LineTable{};
    // On bad_alloc the capacity is halved and the reserve tried again, until it drops below
    // kMinLineTableEntries. For example, a request of 8000 tries 4000, then 2000.
    std::size_t capacity = request.capacity;
    for (;;) {
        try {
            table.lengths.reserve(capacity);
            break;
        } catch (const std::bad_alloc&) {
            capacity /= 2;
            if (capacity < kMinLineTableEntries) {
                return LineTableEnd::kNoMemory;
            }
        }
    }
    // Lengths are stored in 16 bits, so no line may pass 65535 bytes.
    constexpr std::uint32_t kMaxLineBytes = std::numeric_limits<std::uint16_t>::max();
    const std::uint64_t length = io.size();
    const int step = request.unicode ? 2 : 1;
    const int width = std::max(request.width, 1);
    const bool utf8 = !request.unicode && request.charset == ViewCharset::kUtf8;
    const bool petscii = !request.unicode && is_petscii(request.charset);
    const bool lower_case = request.charset == ViewCharset::kPetsciiLower;
    std::vector<std::uint8_t> buffer(kBlockWindowSize);
    // Unicode begins at kUnicodeMark, PETSCII at request.start and the rest at 0; text_start()
    // gives the same offsets.
    std::uint64_t position = request.unicode ? std::min<std::uint64_t>(kUnicodeMark, length)
                             : petscii       ? std::min(request.start, length)
                                             : 0;
    std::uint32_t line_bytes = 0;
    int owed = 0;  // continuation bytes the last UTF-8 lead byte still asks for
    int column = 1;
    bool after_cr = false;  // a carriage return ends the line unless a line feed follows
    bool full = false;      // the line reached the width: only a line end may join it
    // Records the line and resets the per-line state. Once capacity is reached it records nothing,
    // sets table.full and returns false, and callers then return kFull.
    const auto end_line = [&]() {
        if (table.lengths.size() >= capacity) {
            table.full = true;
            return false;
        }
        table.lengths.push_back(static_cast<std::uint16_t>(line_bytes));
        table.total += line_bytes;
        line_bytes = 0;
        column = 1;
        after_cr = false;
        full = false;
        return true;
    };
    while (position < length) {
        if (request.cancel && request.cancel()) {
            return LineTableEnd::kCancelled;
        }
        // Whole characters only: a Unicode file's odd last byte is left out.
        std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - position));
        // Reads whole units only. With 16383 bytes left, a Unicode read takes 16382, and a single
        // last byte gives 0 and ends the loop.
        wanted -= wanted % static_cast<std::size_t>(step);
        if (wanted == 0) {
            break;
        }
        const std::size_t got = io.read_at(position, std::span(buffer.data(), wanted));
        // A read shorter than one unit ends the scan with the lines so far.
        if (got < static_cast<std::size_t>(step)) {
            break;
        }
        // usable trims an odd byte from a short Unicode read, and position advances by usable
        // only.
        const std::size_t usable = got - got % static_cast<std::size_t>(step);
        for (std::size_t i = 0; i < usable; i += static_cast<std::size_t>(step)) {
            // A line's length must fit its table entry: bytes that take no
            // cell can make one longer, and it is broken there.
            if (line_bytes + 2 * static_cast<std::uint32_t>(step) > kMaxLineBytes && !end_line()) {
                return LineTableEnd::kFull;
            }
            const std::uint8_t c = buffer[i];
            // In two-byte text the line-end and tab codes count only when the unit's second byte
            // is zero.
            const bool high_zero = step == 1 || buffer[i + 1] == 0;
            const bool line_feed =
                (c == kLineFeed && high_zero) || (petscii && c == kShiftedReturn);
            const bool carriage_return = c == kCarriageReturn && high_zero;
            // Bytes that take no cell: the rest of a UTF-8 character (a stray
            // continuation byte takes its own), a C64 control code.
            const bool rest_of_character = utf8 && continuation_byte(c) && owed > 0;
            // owed counts the continuation bytes still expected. C3 sets it to 1, and the A9 after
            // it is absorbed, bringing it back to 0. A lone A9 after ASCII finds owed at 0 and
            // takes a cell, as draw_line shows it.
            owed = !utf8 ? 0 : rest_of_character ? owed - 1 : continuations_after(c);
            const bool no_cell =
                rest_of_character || (petscii && petscii_glyph(c, lower_case) == kPetsciiHidden);
            // After a carriage return, a line feed joins the line and ends it, while any other
            // byte ends the line first and then starts the next one.
            if (after_cr) {
                if (line_feed) {
                    line_bytes += static_cast<std::uint32_t>(step);
                    if (!end_line()) {
                        return LineTableEnd::kFull;
                    }
                    continue;
                }
                if (!end_line()) {
                    return LineTableEnd::kFull;
                }
            } else if (full && !line_feed && !carriage_return && !no_cell) {
                if (!end_line()) {
                    return LineTableEnd::kFull;
                }
            }
            line_bytes += static_cast<std::uint32_t>(step);
            if (line_feed) {
                if (!end_line()) {
                    return LineTableEnd::kFull;
                }
                continue;
            }
            if (carriage_return) {
                after_cr = true;
                continue;
            }
            if (no_cell) {
                continue;
            }
            // A tab jumps to the next stop, and every other byte takes one cell. Passing the width
            // marks the line full: after the 79th character the column is 80.
            column = c == kTab && high_zero && !petscii ? next_tab_column(column, request.tab_size)
                                                        : column + 1;
            if (column > width) {
                full = true;
            }
        }
        // Progress is reported once per block read.
        position += usable;
        if (request.progress) {
            request.progress(position, length);
        }
    }
    // A last line without a line end is still recorded.
    if (line_bytes > 0 && !end_line()) {
        return LineTableEnd::kFull;
    }
    return LineTableEnd::kDone;
}

// Maps a C64 byte to what text lines show. The three line-end bytes give kPetsciiLineEnd, 0x00 to
// 0x1F and 0x80 to 0x9F give kPetsciiHidden, and everything else gives the display table's glyph
// for the chosen case.
std::uint16_t petscii_glyph(std::uint8_t byte, bool lower_case) {
    if (byte == kCarriageReturn || byte == kShiftedReturn || byte == kLineFeed) {
        return kPetsciiLineEnd;
    }
    if (byte < 0x20 || (byte >= 0x80 && byte < 0xA0)) {
        return kPetsciiHidden;  // colours, cursor moves and the other control codes
    }
    return formats::display_table(lower_case)[byte];
}

std::uint64_t raw_line_count(std::uint64_t file_length, int width) {
    // Ceiling division: 200 bytes at width 79 give 3 rows, and a width of zero or less gives 0.
    return width <= 0 ? 0 : (file_length + static_cast<std::uint64_t>(width) - 1) / width;
}

// Runs one viewing session and puts back the key bar and key definitions it changed. It returns 0,
// or the key of the tool to switch to; a file without io gives 0 at once.
std::uint16_t text_viewer(ui::Ui& ui, ViewedFile& file, ViewerState& state) {
    if (file.io == nullptr) {
        return 0;
    }
    const ui::HelpScope help(ui, {kTextViewerTopic, kPageNormal});
    // The function-key definitions are saved because define_keys replaces them, and they are put
    // back after the run.
    const auto saved_keys = ui.fkeys.keys;
    const std::uint8_t key_bar = ui.options[loader::Option::KeyBar];
    const bool bar_was_open = ui.fkeys.open;
    // A closed key bar is opened with KeyBar set to 1 for the session, then closed again and the
    // option restored.
    if (!bar_was_open) {
        ui.options[loader::Option::KeyBar] = 1;
        ui::open_function_key_bar(ui);
    }
    ui::set_cursor_type(ui, 1);
    Viewer viewer(ui, file, state);
    const std::uint16_t result = viewer.run();
    if (!bar_was_open) {
        ui::close_function_key_bar(ui);
        ui.options[loader::Option::KeyBar] = key_bar;
    }
    ui.fkeys.keys = saved_keys;
    ui.fkeys.last_set = 0;
    // The cursor takes the shape the TallCursor option asks for, not the one it had on entry.
    ui::set_cursor_type(ui, ui.options[loader::Option::TallCursor]);
    return result;
}

}  // namespace vellum::editors
