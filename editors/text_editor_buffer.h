#pragma once
// The text editor's data without a screen: the lines held in the edit buffer
// with its byte accounting, the cursor and window, the tagged block, the
// delete stack, and the editing commands. Loading, saving, paragraph
// formatting and the hex dump of a byte clipboard are plain functions.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::editors {

// The buffer counts one leading zero byte and one zero byte after each line.
inline constexpr std::size_t kEditBufferSize = 65280;
inline constexpr std::size_t kSpareBytes = 5;
inline constexpr std::size_t kLoadReserve = 1024;
inline constexpr std::size_t kMaxLineLength = 999;
inline constexpr std::size_t kLoadLineLength = 998;
// Characters loaded between two calls of the load progress.
inline constexpr std::size_t kLoadProgressStep = 500;
inline constexpr std::size_t kDeleteStackSize = 5000;
inline constexpr std::size_t kMaxTextClipboard = 64000;
// Separates the lines of block text and of a text clipboard.
inline constexpr char kLineBreak = '\0';

enum class EditStatus {
    kOk,
    kNothing,      // nothing to do
    kBufferFull,   // "Main editing buffer is full."
    kLineTooLong,  // "Present text line too long! Can't add more to it."
    kTabTooLong,   // "Present text line too long! TAB cancelled."
};

struct TextPos {
    std::size_t line = 0;    // from 0
    std::size_t column = 0;  // from 0; may lie beyond the line's end
    friend bool operator==(const TextPos&, const TextPos&) = default;
    friend auto operator<=>(const TextPos&, const TextPos&) = default;
};

// Deleted lines, most recent last, each ended by a zero byte; the oldest
// bytes are dropped when new text does not fit.
class DeleteStack {
  public:
    void push(std::string_view text);
    // The most recent line (without its zero); false when the stack is empty.
    bool pop(std::string& line);
    const std::string& bytes() const { return data_; }
    void clear() { data_.clear(); }

  private:
    std::string data_;
};

// Save formats (option 103).
enum LineEndFormat : std::uint8_t { kLineEndDos = 0, kLineEndMac = 1, kLineEndUnix = 2 };
const char* line_end_format_name(std::uint8_t format);
// The bytes that end a line in `format` (CR LF for any unknown value).
std::string_view line_end_bytes(std::uint8_t format);

struct LoadRequest {
    std::span<const std::uint8_t> bytes;
    bool unicode = false;  // 16-bit characters after a 2-byte mark; the first byte of each pair
    bool utf8 = false;     // one cell a UTF-8 character: tabs and cut lines count cells
    int tab_size = 8;
    std::size_t capacity = kEditBufferSize;
    // Called every kLoadProgressStep characters with the characters taken
    // and the total; true stops the load (Esc).
    std::function<bool(std::size_t, std::size_t)> progress;
};
struct LoadResult {
    std::vector<std::string> lines;  // at least one
    bool truncated = false;          // a line was split at 998 characters
    bool incomplete = false;         // the buffer filled before the end of the file
    bool cancelled = false;          // the progress asked to stop
    std::size_t consumed = 0;        // input bytes taken
    // The first line end met (LF, CR LF or CR), so that a save keeps it.
    bool has_line_end = false;
    std::uint8_t line_end = kLineEndDos;
    // The text ended with a line end (or was empty): false keeps a last line
    // without one as it was.
    bool final_line_end = true;
};
LoadResult load_text(const LoadRequest& request);

// Each line followed by the format's line end; the last one only with
// `final_line_end`.
std::string save_text(const std::vector<std::string>& lines, std::uint8_t format,
                      bool final_line_end = true);
// The bytes block text (lines separated by zero bytes) saves as; a block
// that ends in the middle of a line gets that line's end too.
std::string save_block_text(std::string_view block, std::uint8_t format);

struct HexDumpOptions {
    std::uint32_t start = 0;
    bool address = true;
    bool header = true;
    bool ascii = true;
    bool comma_list = false;
};
// The dump as block text: lines each ended by a zero byte.
std::string hex_dump(std::span<const std::uint8_t> bytes, const HexDumpOptions& options);

// Width as the help viewer shows it: a markup pair and 0xFE take none (in
// a UTF-8 text their characters U+00F7 and U+25A0), every other character one.
std::size_t shown_width(std::string_view text, bool utf8 = false);
// Paragraph formatting: the paragraph's lines become lines of at most
// `width` shown columns; justified lines are widened to `width`.
std::vector<std::string> format_paragraph(const std::vector<std::string>& paragraph,
                                          bool is_last_in_file, int width, bool justify,
                                          bool utf8 = false);

bool is_word_character(std::uint8_t c);

class TextEditModel {
  public:
    explicit TextEditModel(std::size_t capacity = kEditBufferSize);

    std::vector<std::string> lines{std::string()};
    std::size_t capacity;
    TextPos cursor;
    std::size_t top = 0;  // first line in the window
    std::size_t window_rows = 20;
    bool insert_mode = true;
    bool modified = false;
    bool has_block = false;
    TextPos block_start;
    TextPos block_end;
    DeleteStack deleted;
    int tab_size = 8;
    bool auto_indent = true;
    // Columns count UTF-8 characters (the bytes stay as they are); otherwise
    // each byte is a character. Limits count bytes either way.
    bool utf8 = false;

    std::size_t used_bytes() const { return used_; }
    std::size_t free_bytes() const { return capacity > used_ ? capacity - used_ : 0; }
    // A change adding `added` bytes leaves at least the spare bytes free.
    bool fits(std::size_t added) const { return used_ + added + kSpareBytes <= capacity; }
    void set_lines(std::vector<std::string> new_lines);
    const std::string& line() const { return lines[cursor.line]; }

    // Moves. With `wrap` ("Auto-wraparound on cursor left") Left at the
    // first column goes to the end of the line above.
    void left(bool wrap = false);
    void right();
    void up();
    void down();
    void home() { cursor.column = 0; }
    void end();
    // Cells of a line; the byte where a cell starts.
    std::size_t cells(std::size_t line_index) const;
    std::size_t offset_of(std::size_t line_index, std::size_t column) const;
    void page_down();
    void page_up();
    void window_top();
    void window_bottom();
    void text_start();
    void text_end();
    void word_left();
    void word_right();
    void scroll_up();                   // Ctrl-Up: the text moves, the cursor keeps its row
    void scroll_down();                 // Ctrl-Down
    void go_to_line(std::size_t line);  // from 0
    // Keeps the cursor inside the window.
    void follow_cursor();

    // Typing and line commands. A typed character is a CP437 code; a UTF-8
    // text stores it as UTF-8, or stores `text` (the character as typed,
    // which CP437 may lack) when it is given.
    EditStatus type_char(std::uint8_t c, char32_t text = 0);
    EditStatus tab();
    EditStatus enter();
    EditStatus backspace();
    EditStatus delete_char();
    EditStatus insert_empty_line();
    EditStatus delete_line();
    EditStatus undo_delete();
    EditStatus delete_to_line_end();

    // Block.
    void tag_begin();
    void tag_end();
    void tag_toggle();  // Alt-T
    void clear_block() { has_block = false; }
    std::string block_text() const;
    std::size_t block_length() const;
    EditStatus delete_block();
    // Inserts block text at the cursor (the line padded to the cursor first);
    // the inserted text becomes the block.
    EditStatus insert_text(std::string_view text);
    EditStatus copy_block();
    EditStatus move_block();
    EditStatus format(int width, bool justify);

    // Finds `pattern` within a line from `from`; the match becomes the block
    // and the cursor goes to it.
    bool find(std::string_view pattern, bool case_sensitive, TextPos from);
    // Replaces the block with `text`; the cursor goes after it.
    EditStatus replace_block(std::string_view text);

  private:
    void recount();
    void pad_to_cursor();

    std::size_t used_ = 0;
};

}  // namespace vellum::editors
