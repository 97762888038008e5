// The hex editor's window moves with their questions, and the commands that
// work on the window: write back, leave, go to address, search, copy, paste.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "editors/hex_editor_ui.h"
#include "editors/search_dialog.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace {

// The help pages are stored into ui.help.page when each command starts, so help shows the page for
// the command in progress.
constexpr int kInfoDuration = 300;
constexpr int kPageGoTo = 7;
constexpr int kPageCharSearch = 8;
constexpr int kPageByteSearch = 9;
constexpr int kPageCopy = 10;
constexpr int kPagePaste = 11;

// Yes/No box; answers 'Y', 'N' or Esc.
std::uint16_t ask(ui::Ui& ui, const char* title, int width, int height, const std::string& text) {
    // A window that fails to open answers Esc, so every caller takes it as a cancelled question.
    const int h = ui::open_window_centred(ui, title, width, height, ui::kKindInfo);
    if (h == 0) {
        return platform::kKeyEsc;
    }
    ui::print_text(ui, h, text);
    const std::uint16_t answer = ui::ask_yes_no(ui, h, 0);
    ui::close_window(ui, h);
    return answer;
}

void write_failed(ui::Ui& ui) {
    ui::attention_box(ui, hex_text("Can't save file because an I/O error has occurred."));
}

// Writes the window back; false (with the message) when the write failed.
bool write_window(HexRun& run) {
    // Only a real write marks the disk as changed and shows the saved notice; kNothing returns
    // true silently.
    switch (run.s.window.write_back()) {
        case WriteBack::kFailed:
            write_failed(run.ui);
            return false;
        case WriteBack::kWritten:
            run.s.disk_changed = true;
            ui::info_box(run.ui, "\n" + hex_text("Block saved"), kInfoDuration);
            return true;
        case WriteBack::kNothing:
            break;
    }
    return true;
}

bool move_window(HexRun& run, std::uint64_t offset) {
    // Pending changes are settled before loading; on Esc or a failed write the window keeps its
    // old block and the move is refused.
    if (!settle_changes(run)) {
        return false;
    }
    run.s.window.load(offset);
    return true;
}

}  // namespace

SearchTexts hex_search_texts() {
    SearchTexts texts;
    texts.odd_digits = hex_text(
        "Search string must contain HEX charactersin groups of two! Please re-enter search "
        "string.");
    texts.illegal =
        hex_text("HEX search string contains illegal characters!\nPlease re-enter search string.");
    texts.no_memory = hex_text("Not enough memory for search buffers!\nSearch has been cancelled.");
    return texts;
}

namespace {

// Asks the question of a box about the changes: Yes writes them back, No
// drops them. False when the window must stay (Esc, or the write failed).
bool settle_with(HexRun& run, const char* title, int width, const char* question) {
    // An unmodified window passes without a question. Any answer other than Esc and 'Y' drops the
    // changes, so the window then reloads the file's bytes.
    if (!run.s.window.modified()) {
        return true;
    }
    const std::uint16_t answer = ask(run.ui, title, width, 7, "\n" + hex_text(question));
    if (answer == platform::kKeyEsc) {
        return false;
    }
    if (answer == 'Y') {
        return write_window(run);
    }
    run.s.window.drop_changes();
    return true;
}

}  // namespace

// Used before the window moves; may_leave asks the same through a differently worded box.
bool settle_changes(HexRun& run) {
    return settle_with(run, " Changes Made ", 48, "Save the changes made to the previous block?");
}

bool jump_window(HexRun& run, std::uint64_t offset) {
    return move_window(run, offset);
}

bool show_rows(HexRun& run) {
    HexSession& s = run.s;
    if (s.length() == 0) {
        return true;
    }
    std::uint64_t offset = 0;
    // target_for decides whether the shown rows need another block; when it returns false the
    // current block already serves them and nothing is settled.
    if (!s.window.target_for(s.first_shown(), s.last_shown(), offset)) {
        return true;
    }
    return move_window(run, offset);
}

bool bring_into_window(HexRun& run, std::uint64_t first, std::uint64_t count) {
    HexSession& s = run.s;
    // An empty range or one the window already holds needs no move and no question.
    if (count == 0 || s.window.holds_range(first, count)) {
        return true;
    }
    // The window is loaded from the start of the range's row, so the whole span from that row
    // start to the range's end must fit in one block. With first = 3 rows plus 2 bytes, row_start
    // is exactly 3 rows in.
    const std::uint64_t row_start = first - first % kBytesPerRow;
    if (first + count - row_start > kBlockSize) {
        ui::attention_box(run.ui, hex_text("The area is longer than the editor's window!"));
        return false;
    }
    std::uint64_t offset = row_start;
    // The window may start before the row when the file ends within a window.
    if (s.length() > kBlockSize && s.length() - offset < kBlockSize) {
        offset = s.length() - kBlockSize;
    }
    if (!move_window(run, offset)) {
        return false;
    }
    // The re-check after the move is the result, so a range the loaded block still misses is
    // reported as false.
    s.top_row = first / kBytesPerRow;
    return s.window.holds_range(first, count);
}

bool save_window(HexRun& run) {
    // A view-only session refuses silently; an unmodified window gets a notice but counts as done.
    if (run.s.view_only) {
        return false;
    }
    if (!run.s.window.modified()) {
        ui::attention_box(run.ui,
                          hex_text("There's nothing to save. No changes have yet been made."));
        return true;
    }
    return write_window(run);
}

bool may_leave(HexRun& run) {
    return settle_with(run, " Save Changes ", 38, "Save the changes made?");
}

std::uint16_t run_text_field(ui::Ui& ui, int handle, std::string& text, int row, int width,
                             int length, bool host_name) {
    // The field sits in column 1 of the given row; the box ends only on Enter or Esc, and that key
    // is returned.
    ui::DialogBuilder b(ui, handle);
    b.field(1, row, width, text, length, {.utf8 = host_name});
    return b.run_until({platform::kKeyEnter, platform::kKeyEsc});
}

void go_to_address(HexRun& run) {
    ui::Ui& ui = run.ui;
    HexSession& s = run.s;
    ui.help.page = kPageGoTo;
    std::string text;
    // A tag pre-fills the field with its start as eight hex digits built from two 16-bit halves,
    // so only the low 32 bits appear.
    if (s.tagged) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%4.4X%4.4X",
                      static_cast<unsigned>(s.tag_start >> 16 & 0xFFFF),
                      static_cast<unsigned>(s.tag_start & 0xFFFF));
        text = buffer;
    }
    // Each rejected entry reopens the box with the typed text kept, until a valid address, Esc or
    // an empty field.
    for (;;) {
        const int h = ui::open_window_centred(ui, " Goto Address ", 26, 4, ui::kKindInfo);
        if (h == 0) {
            return;
        }
        ui::print_text(ui, h, hex_text("Enter HEX address..."));
        // The length counts the terminator: 10 digits.
        const std::uint16_t answer = run_text_field(ui, h, text, 1, 22, 11);
        ui::close_window(ui, h);
        if (answer == platform::kKeyEsc || text.empty()) {
            return;
        }
        std::uint64_t address = 0;
        bool hex = true;
        // Digits accumulate base 16, so "1A" gives 1 * 16 + 10 = 26; ten digits stay well inside
        // 64 bits.
        for (const char c : text) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) {
                hex = false;
                break;
            }
            const int digit = std::isdigit(static_cast<unsigned char>(c))
                                  ? c - '0'
                                  : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
            address = address * 16 + static_cast<std::uint64_t>(digit);
        }
        if (!hex) {
            ui::attention_box(ui,
                              hex_text("Address contains non-HEX characters! Please re-enter."));
            continue;
        }
        if (address >= s.length()) {
            ui::attention_box(ui, hex_text("Address too high! Please re-enter."));
            continue;
        }
        // The copy lets the view return to its old rows and cursor when show_rows refuses to move,
        // on Esc or a failed write.
        const HexSession old = s;
        go_to_offset(s, address);
        if (!show_rows(run)) {
            s.top_row = old.top_row;
            s.cursor = old.cursor;
        }
        return;
    }
}

void find_string(HexRun& run, SearchKind kind, bool ask_new) {
    ui::Ui& ui = run.ui;
    HexSession& s = run.s;
    SearchPatterns& patterns = run.memory.patterns;
    ui.help.page = kind == SearchKind::kCharacters ? kPageCharSearch : kPageByteSearch;
    if (!settle_changes(run)) {
        return;
    }
    const SearchTexts texts = hex_search_texts();
    // Without a new question the last pattern is reused only when it was of the same kind and is
    // not empty; otherwise the pattern dialog runs.
    const bool repeat =
        !ask_new && patterns.last_kind == kind &&
        (kind == SearchKind::kCharacters ? !patterns.characters.empty() : !patterns.bytes.empty());
    if (!repeat) {
        // The dialog starts from the run's case setting, and the choice made there is kept for
        // later searches.
        patterns.case_sensitive = run.case_sensitive;
        if (!ask_search_pattern(ui, kind, patterns, texts, ui.help.page)) {
            return;
        }
        run.case_sensitive = patterns.case_sensitive;
    }
    // The search starts one byte after the cursor, so repeating it finds the next match instead of
    // the one already under the cursor.
    const SearchResult result =
        run_search_on_screen(ui, s.window.io(), kind, patterns, s.cursor + 1, texts);
    if (result.end != SearchEnd::kFound) {
        // Clearing the kind after a miss or cancel makes the next repeat ask for a pattern again.
        patterns.last_kind = SearchKind::kNone;
        return;
    }
    patterns.last_kind = kind;
    const std::uint64_t length =
        kind == SearchKind::kCharacters ? patterns.characters.size() : patterns.bytes.size();
    const HexSession old = s;
    // The tag covers exactly the match, from its offset to offset + length - 1; the rows scroll
    // only when the match lies outside the shown ones.
    set_tag(s, result.offset, result.offset + length - 1);
    if (result.offset < s.first_shown() || result.offset > s.last_shown()) {
        s.top_row = result.offset / kBytesPerRow;
    }
    s.cursor = result.offset;
    s.nibble = 0;
    if (!show_rows(run)) {
        s.top_row = old.top_row;
        s.cursor = old.cursor;
    }
}

void copy_to_clipboard(HexRun& run) {
    ui::Ui& ui = run.ui;
    HexSession& s = run.s;
    ui.help.page = kPageCopy;
    if (!s.tagged) {
        ui::attention_box(ui, hex_text("No tagged block defined to copy!"));
        return;
    }
    const std::uint64_t count = s.tag_count();
    if (count > kMaxCopyBytes) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "Tagged area too big (%llu tagged, %llu allowed)!",
                      static_cast<unsigned long long>(count),
                      static_cast<unsigned long long>(kMaxCopyBytes));
        ui::attention_box(ui, hex_text(buffer));
        return;
    }
    // Changes are settled before reading, so the copy comes from the file as written or as it was
    // before the dropped changes.
    if (!settle_changes(run)) {
        return;
    }
    // The clipboard is emptied before the read, so a short read leaves it empty instead of holding
    // an older block.
    run.clipboard.reset();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    if (s.window.io().read_at(s.tag_start, bytes) != bytes.size()) {
        ui::attention_box(ui, hex_text("Not enough memory to copy tagged area!"));
        return;
    }
    run.clipboard.bytes = std::move(bytes);
    // Only the low 32 bits of the tag start are kept as the source offset.
    run.clipboard.source_offset = static_cast<std::uint32_t>(s.tag_start);
    run.clipboard.format = kClipboardBytes;
    ui::info_box(ui, "\n" + hex_text("Block copied."), kInfoDuration);
}

void paste_from_clipboard(HexRun& run) {
    ui::Ui& ui = run.ui;
    HexSession& s = run.s;
    ui.help.page = kPagePaste;
    if (s.view_only) {
        return;
    }
    if (run.clipboard.empty()) {
        ui::attention_box(ui, hex_text("There's nothing in the clipboard to paste!"));
        return;
    }
    std::uint64_t count = run.clipboard.bytes.size();
    // A paste running past the end is cut to the bytes left after the cursor; the notice is shown
    // and the paste goes on.
    if (s.cursor + count > s.length()) {
        ui::attention_box(ui, hex_text("Clipboard exceeds end of file! Paste area truncated."));
        count = s.length() - s.cursor;
    }
    // Text or directory clipboard data is pasted as raw bytes only after a 'Y'; Esc and No both
    // cancel.
    if (run.clipboard.format != kClipboardBytes) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer,
                      "Clipboard data is in %s format.\nContinue with paste?",
                      run.clipboard.format == kClipboardText ? "TEXT" : "DIR");
        if (ask(ui, " Paste Other ", 38, 8, "\n" + hex_text(buffer)) != 'Y') {
            return;
        }
    }
    // All pasted bytes must sit in the window at once; a range longer than a block or a refused
    // move stops the paste before any byte changes.
    if (!bring_into_window(run, s.cursor, count)) {
        return;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        s.window.set(s.cursor + i, run.clipboard.bytes[static_cast<std::size_t>(i)]);
    }
    // The pasted range is tagged so it stays marked after the paste.
    set_tag(s, s.cursor, s.cursor + count - 1);
}

}  // namespace vellum::editors
