/*
 * Edits the command line and its history in place on plain strings and vectors. Cursor moves and
 * deletions step over UTF-8 continuation bytes, so a multi-byte character moves and goes as one,
 * and words are runs between blanks and dots. The history keeps a recall position from 0 to the
 * entry count, which recall, recording and removal all read and adjust. The history is copied to
 * and from fixed-size slots of the settings block.
 */
#include "main/line_editor.h"

#include <algorithm>
#include <cctype>

#include "loader/settings_block.h"
#include "platform/key_codes.h"

namespace vellum::main {

namespace {

namespace pk = platform;

bool boundary(char c) {
    return c == ' ' || c == '.';
}

bool continuation(char c) {
    // A byte of the form 10xxxxxx continues a UTF-8 character and is never a place for the cursor.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

int length_of(const EditLine& line) {
    return static_cast<int>(line.text.size());
}

// From a character start this steps over one lead byte and its continuation bytes, and at or past
// the end it answers the length; on "aé" (three bytes) it goes from 1 to 3.
int next_character(const EditLine& line, int at) {
    const int n = length_of(line);
    if (at >= n)
        return n;
    ++at;
    while (at < n && continuation(line.text[static_cast<size_t>(at)]))
        ++at;
    return at;
}

// Steps back to the previous lead byte; at 0 or below it answers 0.
int previous_character(const EditLine& line, int at) {
    if (at <= 0)
        return 0;
    --at;
    while (at > 0 && continuation(line.text[static_cast<size_t>(at)]))
        --at;
    return at;
}

char at_index(const EditLine& line, int i) {
    return line.text[static_cast<size_t>(i)];
}

void erase(EditLine& line, int from, int to) {
    line.text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

// First skips the blanks and dots left of the cursor, then the word itself, landing on that word's
// first character; "ab cd" with the cursor at 3 goes to 0.
void word_left(EditLine& line) {
    int at = line.cursor;
    while (at > 0 && boundary(at_index(line, at - 1)))
        --at;
    while (at > 0 && !boundary(at_index(line, at - 1)))
        --at;
    line.cursor = at;
}

// The reverse order of word_left: past the rest of the current word, then past the blanks and
// dots, landing on the next word's start or the end.
void word_right(EditLine& line) {
    const int n = length_of(line);
    int at = line.cursor;
    while (at < n && !boundary(at_index(line, at)))
        ++at;
    while (at < n && boundary(at_index(line, at)))
        ++at;
    line.cursor = at;
}

// Deletes the blanks and dots right of the cursor and then the following word; the cursor stays
// where it was.
void delete_word_right(EditLine& line) {
    const int n = length_of(line);
    int to = line.cursor;
    while (to < n && boundary(at_index(line, to)))
        ++to;
    while (to < n && !boundary(at_index(line, to)))
        ++to;
    erase(line, line.cursor, to);
}

// Deletes back to the start of the word before the cursor, together with the blanks and dots
// between, and leaves the cursor where the deletion began.
void delete_word_before(EditLine& line) {
    int from = line.cursor;
    while (from > 0 && boundary(at_index(line, from - 1)))
        --from;
    while (from > 0 && !boundary(at_index(line, from - 1)))
        --from;
    erase(line, from, line.cursor);
    line.cursor = from;
}

bool equal_ignoring_case(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

// The caller must have set the position to a valid entry index.
void show_entry(const History& history, EditLine& line) {
    line.text = history.entries[static_cast<size_t>(history.position)];
    line.cursor = length_of(line);
}

}  // namespace

bool apply_editing_key(EditLine& line, uint16_t code, bool alt_arrows) {
    // A cursor set out of range by a caller is pulled back before any key uses it as an index;
    // this clamp happens even for keys answered false.
    line.cursor = std::clamp(line.cursor, 0, length_of(line));
    switch (code) {
        case pk::kKeyAltLeft:
            if (!alt_arrows)
                return false;
            // With the option on, Alt-Left moves exactly as Left does, and Alt-Right as Right.
            [[fallthrough]];
        case pk::kKeyLeft:
            line.cursor = previous_character(line, line.cursor);
            return true;
        case pk::kKeyAltRight:
            if (!alt_arrows)
                return false;
            [[fallthrough]];
        case pk::kKeyRight:
        case pk::kKeyCtrlD:
            line.cursor = next_character(line, line.cursor);
            return true;
        case pk::kKeyCtrlHome:
            line.cursor = 0;
            return true;
        case pk::kKeyCtrlEnd:
            line.cursor = length_of(line);
            return true;
        case pk::kKeyCtrlLeft:
            word_left(line);
            return true;
        case pk::kKeyCtrlRight:
            word_right(line);
            return true;
        case pk::kKeyDel:
        case pk::kKeyCtrlG:
            erase(line, line.cursor, next_character(line, line.cursor));
            return true;
        case pk::kKeyBackspace:
        case pk::kKeyCtrlH: {
            const int from = previous_character(line, line.cursor);
            erase(line, from, line.cursor);
            line.cursor = from;
            return true;
        }
        case pk::kKeyCtrlT:
        case pk::kKeyCtrlDel:
            delete_word_right(line);
            return true;
        case pk::kKeyCtrlW:
        case pk::kKeyCtrlBackspace:
            delete_word_before(line);
            return true;
        case pk::kKeyCtrlK:
            // Ctrl-K cuts everything from the cursor to the end of the line.
            line.text.resize(static_cast<size_t>(line.cursor));
            return true;
        default:
            return false;
    }
}

bool insert_text(EditLine& line, std::string_view text) {
    // The limit counts bytes and is checked before the clamp: with 100 bytes on the line an
    // 18-byte insertion fits (118), a 19-byte one is refused (119).
    if (length_of(line) + static_cast<int>(text.size()) >= kLineLimit)
        return false;
    line.cursor = std::clamp(line.cursor, 0, length_of(line));
    line.text.insert(static_cast<size_t>(line.cursor), text);
    line.cursor += static_cast<int>(text.size());
    return true;
}

void trim_leading_blanks(EditLine& line) {
    const size_t first = line.text.find_first_not_of(' ');
    const int cut = first == std::string::npos ? length_of(line) : static_cast<int>(first);
    line.text.erase(0, static_cast<size_t>(cut));
    // A line of only blanks becomes empty; the cursor moves left by the number removed and stops
    // at 0, so "  ab" with the cursor at 3 keeps it on 'b' at 1.
    line.cursor = std::clamp(line.cursor - cut, 0, length_of(line));
}

bool recall_previous(History& history, EditLine& line) {
    const int count = static_cast<int>(history.entries.size());
    if (count == 0)
        return false;
    // Position 0 or less wraps to the newest entry; otherwise the position is capped at the count
    // before stepping back, so with 5 entries position 5 goes to 4 and 3 goes to 2.
    history.position = history.position <= 0 ? count - 1 : std::min(history.position, count) - 1;
    show_entry(history, line);
    return true;
}

bool recall_next(History& history, EditLine& line) {
    const int count = static_cast<int>(history.entries.size());
    if (count == 0)
        return false;
    // The newest or anything after it wraps to 0, and a negative position counts as -1 and so also
    // goes to 0; with 5 entries 4 goes to 0 and 2 goes to 3.
    history.position = history.position >= count - 1 ? 0 : std::max(history.position, -1) + 1;
    show_entry(history, line);
    return true;
}

bool record_line(History& history, const std::string& line) {
    const int count = static_cast<int>(history.entries.size());
    if (line.empty())
        return false;
    // Executing an unchanged recalled line leaves the history as it is.
    if (history.position >= 0 && history.position < count &&
        history.entries[static_cast<size_t>(history.position)] == line)
        return false;
    if (count > 0 && history.entries.back() == line)
        return false;
    // Drops just enough of the oldest entries that exactly kHistoryLimit remain after the push;
    // with 15 entries one goes.
    if (count >= kHistoryLimit)
        history.entries.erase(history.entries.begin(),
                              history.entries.begin() + (count - kHistoryLimit + 1));
    history.entries.push_back(line);
    // The position ends past the newest, so the next Up shows the line just recorded.
    history.position = static_cast<int>(history.entries.size());
    return true;
}

// An entry shorter than the line cannot match, and an empty line matches entry 0 when there is
// one.
int complete_from_history(const History& history, std::string_view line) {
    for (size_t i = 0; i < history.entries.size(); ++i) {
        const std::string& entry = history.entries[i];
        if (entry.size() < line.size())
            continue;
        if (std::equal(line.begin(), line.end(), entry.begin(), equal_ignoring_case))
            return static_cast<int>(i);
    }
    return -1;
}

void remove_history_entry(History& history, int index) {
    const int count = static_cast<int>(history.entries.size());
    if (index < 0 || index >= count)
        return;
    history.entries.erase(history.entries.begin() + index);
    const int left = count - 1;
    // The position is kept between 0 and the last index left, so it no longer points past the
    // newest; with no entry left it is 0.
    history.position = std::clamp(history.position, 0, std::max(left - 1, 0));
}

// Reads up to kHistoryLimit fixed-size slots from the block and caps the position at the number of
// entries read.
History load_history(const uint8_t* block, uint8_t count, uint8_t position) {
    History history;
    const int n = std::min<int>(count, kHistoryLimit);
    for (int i = 0; i < n; ++i)
        history.entries.emplace_back(loader::get_string(
            block, loader::kHistory + static_cast<size_t>(i) * loader::kHistoryEntrySize,
            loader::kHistoryEntrySize));
    history.position = std::min<int>(position, n);
    return history;
}

void store_history(uint8_t* block, const History& history, uint8_t& count, uint8_t& position) {
    const int n = std::min<int>(static_cast<int>(history.entries.size()), kHistoryLimit);
    // Every slot is zeroed whether used or not, and an entry is cut to one byte less than the
    // slot, so the stored text is always followed by a zero byte.
    for (int i = 0; i < kHistoryLimit; ++i) {
        const size_t at = loader::kHistory + static_cast<size_t>(i) * loader::kHistoryEntrySize;
        std::fill_n(block + at, loader::kHistoryEntrySize, uint8_t{0});
        if (i < n) {
            const std::string& entry = history.entries[static_cast<size_t>(i)];
            const size_t size = std::min(entry.size(), loader::kHistoryEntrySize - 1);
            std::copy_n(entry.begin(), size, block + at);
        }
    }
    count = static_cast<uint8_t>(n);
    // The stored position is held between 0 and the stored count.
    position = static_cast<uint8_t>(std::clamp(history.position, 0, n));
}

}  // namespace vellum::main
