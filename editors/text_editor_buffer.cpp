/*
 * Holds the text editor's in-memory model and its helper routines. load_text turns raw bytes
 * (single-byte, UTF-8 or two-byte) into lines, with tabs expanded and the line-end style recorded.
 * save_text and save_block_text turn lines back into bytes, hex_dump renders bytes as text, and
 * format_paragraph rewraps a paragraph. TextEditModel keeps the lines, the cursor, the window top
 * and a tagged block, and tracks used_: one leading byte plus each line and one end byte per line.
 * Most edits check the growth with fits() before changing anything, then adjust used_ or recount
 * it. Deleted lines go to a bounded DeleteStack that undo_delete takes them back from.
 */
#include "editors/text_editor_buffer.h"

#include <algorithm>
#include <cstdio>

#include "editors/byte_search.h"
#include "editors/text_cells.h"
#include "formats/image_io.h"
#include "platform/cp437.h"

namespace vellum::editors {

namespace {

// Compared with a character's first byte when the text is not UTF-8. A markup byte makes itself
// and the character after it take no columns; the no-width byte takes none by itself.
constexpr std::uint8_t kMarkupByte = 0xF7;
constexpr std::uint8_t kNoWidthByte = 0xFE;
// Shown in the hex dump's ASCII column for bytes below 0x21 and for 0xFF.
constexpr std::uint8_t kAsciiStandIn = 0xFA;

// Counts the spaces before the first other byte; an empty or all-blank line answers its whole
// size.
std::size_t leading_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? text.size() : first;
}

// True for an empty line too; format uses it to find where a paragraph ends.
bool blank_line(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Gives one piece more than there are breaks, so a text ending in a break has an empty last piece
// and an empty text gives one empty piece.
std::vector<std::string> split_block(std::string_view text) {
    std::vector<std::string> pieces(1);
    for (const char c : text) {
        if (c == kLineBreak) {
            pieces.emplace_back();
        } else {
            pieces.back().push_back(c);
        }
    }
    return pieces;
}

// Both arguments are always passed; a format with one conversion ignores b. snprintf cuts anything
// longer than the 32-byte buffer.
void append_format(std::string& out, const char* format, unsigned long a, unsigned long b = 0) {
    char text[32];
    std::snprintf(text, sizeof text, format, a, b);
    out += text;
}

}  // namespace

// ---- delete stack ----

void DeleteStack::push(std::string_view text) {
    // The stack is one string capped at kDeleteStackSize bytes. A text that fills it alone keeps
    // only its last bytes. Otherwise, as many of the oldest bytes as the new text has are dropped
    // from the front. Example: cap 100, 90 held, 20 pushed: 20 dropped, 90 held after.
    if (text.size() >= kDeleteStackSize) {
        data_.assign(text.substr(text.size() - kDeleteStackSize));
        return;
    }
    if (data_.size() + text.size() > kDeleteStackSize) {
        data_.erase(0, std::min(text.size(), data_.size()));
    }
    data_.append(text);
}

// Takes the newest line off: a trailing break is left out of the answer, and the line runs back to
// the previous break or to the start. Example: "ab", break, "cd", break answers "cd" and leaves
// "ab" and its break.
bool DeleteStack::pop(std::string& line) {
    if (data_.empty()) {
        return false;
    }
    std::size_t end = data_.size();
    if (data_.back() == kLineBreak) {
        --end;
    }
    // end is 0 only when the stack held just a break; the answer is then an empty line.
    const std::size_t zero = end == 0 ? std::string::npos : data_.rfind(kLineBreak, end - 1);
    const std::size_t begin = zero == std::string::npos ? 0 : zero + 1;
    line.assign(data_, begin, end - begin);
    data_.resize(begin);
    return true;
}

// Any value other than Mac and Unix is named DOS Text.
const char* line_end_format_name(std::uint8_t format) {
    switch (format) {
        case kLineEndMac:
            return "Mac";
        case kLineEndUnix:
            return "Unix";
        default:
            return "DOS Text";
    }
}

// ---- loading and saving ----

LoadResult load_text(const LoadRequest& request) {
    // Reads until the input ends, the capacity check stops it, or progress cancels. The flags in
    // the result tell the caller which way it ended.
    LoadResult result;
    const std::span<const std::uint8_t> in = request.bytes;
    // In two-byte input only the first byte of each pair is read as the character, and UTF-8
    // decoding is off.
    const std::size_t step = request.unicode ? 2 : 1;
    const bool utf8 = request.utf8 && !request.unicode;
    // A tab size of zero or less falls back to 8.
    const int tab = request.tab_size > 0 ? request.tab_size : 8;
    // Counted like TextEditModel::recount (1 plus each ended line and its end byte), so the
    // capacity check below agrees with the model's own count.
    std::size_t used = 1;  // the leading zero byte
    std::string line;
    std::size_t cells = 0;  // characters of the line
    bool open = false;      // the line holds text not yet ended
    bool ended = true;      // the last thing taken was a line end
    const auto end_line = [&]() {
        used += line.size() + 1;
        result.lines.push_back(std::move(line));
        line.clear();
        cells = 0;
        open = false;
    };
    const auto put = [&](std::string_view character) {
        // A line that would pass kLoadLineLength bytes is ended early and continues on a new line.
        // The check runs before the whole character is appended, so a multi-byte character is
        // never split.
        if (line.size() + character.size() > kLoadLineLength) {
            end_line();
            result.truncated = true;
        }
        line.append(character);
        ++cells;
        open = true;
        ended = false;
    };
    // Only the first line end met sets the file's style; later ends of another kind still end
    // lines.
    const auto line_end_met = [&](std::uint8_t format) {
        if (!result.has_line_end) {
            result.has_line_end = true;
            result.line_end = format;
        }
        end_line();
        ended = true;
    };
    // Two-byte input skips its first two bytes.
    std::size_t i = request.unicode ? std::min<std::size_t>(2, in.size()) : 0;
    const std::size_t first = i;
    const std::size_t characters = (in.size() - first) / step;
    // The loop stops when a whole step no longer fits, so an odd last byte of two-byte input is
    // not read.
    for (; i + step <= in.size(); i += step) {
        // The current line, its end byte and kLoadReserve spare bytes must stay under capacity.
        // When they don't, reading stops with incomplete set, and consumed tells how far it got.
        if (used + line.size() + 1 + kLoadReserve >= request.capacity) {
            result.incomplete = true;
            break;
        }
        const std::size_t taken = (i - first) / step;
        // Progress is reported every kLoadProgressStep characters, never at zero; a true answer
        // cancels.
        if (request.progress && taken > 0 && taken % kLoadProgressStep == 0 &&
            request.progress(taken, characters)) {
            result.cancelled = true;
            break;
        }
        const std::uint8_t c = in[i];
        if (c == '\n') {
            line_end_met(kLineEndUnix);
        } else if (c == '\r') {
            // A CR followed by an LF is dropped, and the LF ends the line on the next step,
            // recording DOS style if none was found yet. A lone CR, including one as the last
            // character, ends a Mac line.
            if (i + 2 * step <= in.size() && in[i + step] == '\n') {
                // Dropped: the line feed after it ends the line.
                if (!result.has_line_end) {
                    result.has_line_end = true;
                    result.line_end = kLineEndDos;
                }
            } else {
                line_end_met(kLineEndMac);
            }
        } else if (c == '\t') {
            // Pads to the next multiple of tab counted in characters. Example: tab 8 with 3
            // characters so far gives 5 blanks.
            const std::size_t blanks =
                static_cast<std::size_t>(tab) - cells % static_cast<std::size_t>(tab);
            for (std::size_t b = 0; b < blanks; ++b) {
                put(" ");
            }
        } else if (utf8 && c >= 0x80) {
            // character_size measures the whole sequence from here. i skips its extra bytes, and
            // the loop's own step adds the last one.
            const std::string_view rest(reinterpret_cast<const char*>(in.data()) + i,
                                        in.size() - i);
            const std::size_t size = character_size(rest, 0, true);
            put(rest.substr(0, size));
            i += size - 1;
        } else {
            // A zero byte is loaded as a blank; find separates lines with zero bytes.
            const char byte = c == 0 ? ' ' : static_cast<char>(c);
            put(std::string_view(&byte, 1));
        }
    }
    // The byte index where reading stopped, capped at the input size.
    result.consumed = std::min(i, in.size());
    // True when the input ended on a line end, or gave nothing at all, so save_text can give the
    // last line an end again.
    result.final_line_end = ended;
    // Text after the last line end becomes the last line. An input that yields no line still gives
    // one empty line. A text ending in a line end gets no extra empty line.
    if (open || result.lines.empty()) {
        end_line();
    }
    return result;
}

std::string_view line_end_bytes(std::uint8_t format) {
    switch (format) {
        case kLineEndMac:
            return "\r";
        case kLineEndUnix:
            return "\n";
        default:
            return "\r\n";
    }
}

// Example: lines "a" and "b", Unix style, no final end: a, LF, b.
std::string save_text(const std::vector<std::string>& lines, std::uint8_t format,
                      bool final_line_end) {
    const std::string_view end = line_end_bytes(format);
    std::string out;
    std::size_t total = 0;
    // The total counts an end after every line, which is one more than is written when
    // final_line_end is false.
    for (const std::string& l : lines) {
        total += l.size() + end.size();
    }
    out.reserve(total);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (final_line_end || i + 1 < lines.size()) {
            out += end;
        }
    }
    return out;
}

// Each break becomes the chosen line end. A block not ending in a break gets one added, so it
// always saves as whole lines; an empty block gives nothing.
std::string save_block_text(std::string_view block, std::uint8_t format) {
    const std::string_view end = line_end_bytes(format);
    std::string out;
    for (const char c : block) {
        if (c == kLineBreak) {
            out += end;
        } else {
            out.push_back(c);
        }
    }
    if (!block.empty() && block.back() != kLineBreak) {
        out += end;
    }
    return out;
}

// ---- hex dump ----

std::string hex_dump(std::span<const std::uint8_t> bytes, const HexDumpOptions& options) {
    // Empty input answers an empty text, even when a header is asked for.
    std::string out;
    if (bytes.empty()) {
        return out;
    }
    // The address width follows the last address shown: four digits below 0x10000, six below
    // 0x1000000, else eight. Example: start 0xFFF0 with 32 bytes ends at 0x1000F, so six digits.
    const std::uint64_t last = static_cast<std::uint64_t>(options.start) + bytes.size() - 1;
    const int digits = last < 0x10000 ? 4 : (last < 0x1000000 ? 6 : 8);
    // A comma list puts 8 items of the form 0xNN on a line and never gets a header or an ASCII
    // column.
    const std::size_t per_line = options.comma_list ? 8 : 16;
    // Aligns the header with the byte columns past the address, its colon and blank.
    const std::string lead(options.address ? static_cast<std::size_t>(digits) + 2 : 0, ' ');
    if (options.header && !options.comma_list) {
        out += lead;
        out += "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F";
        if (options.ascii) {
            out += "       ASCII";
        }
        out.push_back(kLineBreak);
        out += lead;
        // 47 dashes span 16 byte columns of three characters each, less the last blank.
        out += std::string(47, '-');
        if (options.ascii) {
            out += "  ----------------";
        }
        out.push_back(kLineBreak);
    }
    for (std::size_t at = 0; at < bytes.size(); at += per_line) {
        const std::uint64_t address = options.start + at;
        if (options.address) {
            if (digits == 4) {
                append_format(out, "%4.4lX: ", static_cast<unsigned long>(address));
            } else if (digits == 6) {
                // Six digits are written in two parts: the bits above 16, then the low 16 bits.
                append_format(out, "%2.2lX%4.4lX: ", static_cast<unsigned long>(address >> 16),
                              static_cast<unsigned long>(address & 0xFFFF));
            } else {
                // Eight digits keep only the low 32 bits of the address.
                append_format(out, "%8.8lX: ", static_cast<unsigned long>(address & 0xFFFFFFFFu));
            }
        }
        const std::size_t count = std::min(per_line, bytes.size() - at);
        if (options.comma_list) {
            for (std::size_t k = 0; k < count; ++k) {
                append_format(out, k == 0 ? "0x%2.2lX" : ",0x%2.2lX",
                              static_cast<unsigned long>(bytes[at + k]));
            }
        } else {
            // On a short last line, missing bytes get three blanks only when an ASCII column
            // follows, which keeps it aligned; there each missing byte shows as a dot.
            for (std::size_t k = 0; k < per_line; ++k) {
                if (k < count) {
                    append_format(out, "%2.2lX ", static_cast<unsigned long>(bytes[at + k]));
                } else if (options.ascii) {
                    out += "   ";
                }
            }
            if (options.ascii) {
                out.push_back(' ');
                for (std::size_t k = 0; k < per_line; ++k) {
                    if (k >= count) {
                        out.push_back('.');
                        continue;
                    }
                    const std::uint8_t b = bytes[at + k];
                    out.push_back(static_cast<char>(b < 0x21 || b == 0xFF ? kAsciiStandIn : b));
                }
            } else if (!out.empty() && out.back() == ' ') {
                out.pop_back();
            }
        }
        out.push_back(kLineBreak);
    }
    return out;
}

// ---- paragraph formatting ----

namespace {

// The markup byte and the no-width character as a UTF-8 text holds them.
constexpr std::string_view kUtf8Markup = "\xC3\xB7";
constexpr std::string_view kUtf8NoWidth = "\xE2\x96\xA0";

// The character at `at`: its bytes, and the bytes of a markup pair it
// starts (itself and the next character) with no width.
struct ShownCharacter {
    std::size_t size = 1;
    std::size_t width = 1;
};

// Width is 0 for a markup character, and the character after it is taken into the same step, so
// the pair takes no columns. Width is 0 for the no-width character alone. Any other character,
// multi-byte or not, is 1 wide.
ShownCharacter shown_character(std::string_view text, std::size_t at, bool utf8) {
    ShownCharacter c;
    c.size = character_size(text, at, utf8);
    const std::string_view here = text.substr(at, c.size);
    const bool markup =
        utf8 ? here == kUtf8Markup : static_cast<std::uint8_t>(here[0]) == kMarkupByte;
    const bool no_width =
        utf8 ? here == kUtf8NoWidth : static_cast<std::uint8_t>(here[0]) == kNoWidthByte;
    if (markup) {
        c.width = 0;
        c.size += character_size(text, at + c.size, utf8);  // the pair takes no room
    } else if (no_width) {
        c.width = 0;
    }
    return c;
}

}  // namespace

// Sums the widths of shown_character. Example: "a", markup, "b", "c" is 2 wide, since the markup
// and the b count 0.
std::size_t shown_width(std::string_view text, bool utf8) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const ShownCharacter c = shown_character(text, i, utf8);
        width += c.width;
        i += c.size;
    }
    return width;
}

namespace {

// Bytes of `word` that fill at most `room` shown columns (at least one character).
std::size_t take_columns(std::string_view word, std::size_t room, bool utf8) {
    // Takes characters while their widths fit room. The first one is always taken, even if it
    // alone is wider, so the caller always moves forward. Example: "abcdef" with room 4 gives 4
    // bytes.
    std::size_t width = 0;
    std::size_t i = 0;
    while (i < word.size()) {
        const ShownCharacter c = shown_character(word, i, utf8);
        if (width + c.width > room && i > 0) {
            break;
        }
        width += c.width;
        i += c.size;
    }
    // The max guarantees at least the size of the first character.
    return std::max<std::size_t>(i, std::min(word.size(), character_size(word, 0, utf8)));
}

// Adds one blank per gap, passing from the last gap back to the first, and repeats passes until
// the shown width reaches width. The indent is left alone, and a line with no gap after the indent
// stays as it is.
void justify_line(std::string& line, std::size_t width, bool utf8) {
    const std::size_t indent = leading_blanks(line);
    for (;;) {
        // The gaps after the indent, each by the position of its last blank.
        std::vector<std::size_t> gaps;
        for (std::size_t i = indent; i < line.size(); ++i) {
            // A gap is recorded by the last blank of its run.
            if (line[i] == ' ' && (i + 1 >= line.size() || line[i + 1] != ' ')) {
                gaps.push_back(i);
            }
        }
        if (gaps.empty()) {
            return;
        }
        for (auto it = gaps.rbegin(); it != gaps.rend(); ++it) {
            if (shown_width(line, utf8) >= width) {
                return;
            }
            // Inserting at a later position leaves the earlier positions in gaps valid, which is
            // why each pass walks right to left.
            line.insert(*it, 1, ' ');
        }
    }
}

}  // namespace

// Collects every word, then fills lines up to width columns. The first line keeps the first input
// line's indent; later lines take the second input line's indent, or none for a one-line
// paragraph. A line ended because the next word didn't fit is marked cut. With justify only cut
// lines are widened, so the last line stays ragged.
std::vector<std::string> format_paragraph(const std::vector<std::string>& paragraph,
                                          bool /*is_last_in_file*/, int width, bool justify,
                                          bool utf8) {
    std::vector<std::string> out;
    if (paragraph.empty()) {
        return out;
    }
    // A width below 1 is treated as 1.
    const auto w = static_cast<std::size_t>(std::max(width, 1));
    const std::size_t first_indent = leading_blanks(paragraph[0]);
    const std::size_t next_indent = paragraph.size() >= 2 ? leading_blanks(paragraph[1]) : 0;
    std::vector<std::string> words;
    for (const std::string& l : paragraph) {
        std::size_t i = 0;
        // Words are runs of non-blanks; any run of blanks, and each input line end, acts as one
        // separator.
        while (i < l.size()) {
            while (i < l.size() && l[i] == ' ') {
                ++i;
            }
            const std::size_t start = i;
            while (i < l.size() && l[i] != ' ') {
                ++i;
            }
            if (i > start) {
                words.emplace_back(l.substr(start, i - start));
            }
        }
    }
    std::vector<bool> cut;
    std::string line(first_indent, ' ');
    bool has_word = false;
    const auto finish = [&](bool was_cut) {
        out.push_back(line);
        cut.push_back(was_cut);
        line.assign(next_indent, ' ');
        has_word = false;
    };
    for (std::size_t k = 0; k < words.size(); ++k) {
        std::string_view word = words[k];
        while (!word.empty()) {
            const std::size_t now = shown_width(line, utf8);
            // The joining blank is counted only when the line already holds a word.
            const std::size_t need = shown_width(word, utf8) + (has_word ? 1 : 0);
            if (now + need <= w) {
                if (has_word) {
                    line.push_back(' ');
                }
                line.append(word);
                has_word = true;
                word = {};
            } else if (has_word) {
                finish(true);
            } else {
                // One word wider than the line: cut at the width itself.
                const std::size_t room = w > now ? w - now : 1;
                const std::size_t take = take_columns(word, room, utf8);
                line.append(word.substr(0, take));
                word.remove_prefix(take);
                has_word = true;
                if (!word.empty()) {
                    finish(true);
                }
            }
        }
    }
    // A paragraph with no words still gives one line holding the first indent.
    if (has_word || out.empty()) {
        out.push_back(line);
        cut.push_back(false);
    }
    if (justify) {
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (cut[i]) {
                justify_line(out[i], w, utf8);
            }
        }
    }
    return out;
}

// ---- the model ----

bool is_word_character(std::uint8_t c) {
    // Bytes from 0x80 up count as word characters, so every byte of a UTF-8 character does. Below
    // that, only ASCII letters and digits do; controls, blank, 0x7F and ASCII punctuation don't.
    if (c >= 0x80) {
        return true;
    }
    if ((c >= 9 && c <= 13) || c == ' ' || c < 9 || (c >= 14 && c < 0x20) || c == 0x7F) {
        return false;
    }
    const bool punctuation = (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) ||
                             (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
    return !punctuation;
}

// recount starts used_ at 1 for the still empty lines.
TextEditModel::TextEditModel(std::size_t buffer_capacity) : capacity(buffer_capacity) {
    recount();
}

// Example: lines "ab" and "" give 1 + 3 + 1 = 5.
void TextEditModel::recount() {
    used_ = 1;
    for (const std::string& l : lines) {
        used_ += l.size() + 1;
    }
}

// An empty vector becomes one empty line. Every method relies on at least one line, indexing
// lines[cursor.line] and using lines.size() - 1.
void TextEditModel::set_lines(std::vector<std::string> new_lines) {
    lines = std::move(new_lines);
    if (lines.empty()) {
        lines.emplace_back();
    }
    cursor = {};
    top = 0;
    has_block = false;
    recount();
}

std::size_t TextEditModel::cells(std::size_t line_index) const {
    return cell_count(lines[line_index], utf8);
}

std::size_t TextEditModel::offset_of(std::size_t line_index, std::size_t column) const {
    return cell_offset(lines[line_index], column, utf8);
}

void TextEditModel::end() {
    cursor.column = cells(cursor.line);
}

// The cursor may sit past the line end; blanks are appended to reach it and counted in used_.
// Callers check fits before calling.
void TextEditModel::pad_to_cursor() {
    const std::size_t length = cells(cursor.line);
    if (cursor.column > length) {
        used_ += cursor.column - length;
        lines[cursor.line].append(cursor.column - length, ' ');
    }
}

void TextEditModel::follow_cursor() {
    cursor.line = std::min(cursor.line, lines.size() - 1);
    const std::size_t rows = std::max<std::size_t>(window_rows, 1);
    if (cursor.line < top) {
        top = cursor.line;
    }
    if (cursor.line >= top + rows) {
        top = cursor.line - rows + 1;
    }
}

// At column 0 with wrap, goes to the end of the previous line.
void TextEditModel::left(bool wrap) {
    if (cursor.column > 0) {
        --cursor.column;
    } else if (wrap && cursor.line > 0) {
        up();
        end();
    }
}

// The column may pass the line's end, up to kMaxLineLength; typing there pads with blanks.
void TextEditModel::right() {
    if (cursor.column < kMaxLineLength) {
        ++cursor.column;
    }
}

void TextEditModel::up() {
    if (cursor.line > 0) {
        --cursor.line;
    }
    follow_cursor();
}

void TextEditModel::down() {
    if (cursor.line + 1 < lines.size()) {
        ++cursor.line;
    }
    follow_cursor();
}

// If the next page would start at or past the last line, only the cursor moves, by a page, clamped
// to the last line. Otherwise the window moves a page and the cursor keeps its row. Example: 20
// rows, 100 lines, top 0, cursor 5: top 20, cursor 25.
void TextEditModel::page_down() {
    const std::size_t rows = std::max<std::size_t>(window_rows, 1);
    const std::size_t row = cursor.line - top;
    const std::size_t below = top + rows;
    if (below >= lines.size() - 1) {
        cursor.line = std::min(cursor.line + rows, lines.size() - 1);
    } else {
        top = below;
        cursor.line = std::min(top + row, lines.size() - 1);
    }
    follow_cursor();
}

void TextEditModel::page_up() {
    const std::size_t rows = std::max<std::size_t>(window_rows, 1);
    if (top == 0) {
        cursor.line = 0;
    } else {
        const std::size_t row = cursor.line - top;
        top = top > rows ? top - rows : 0;
        cursor.line = top + row;
    }
    follow_cursor();
}

void TextEditModel::window_top() {
    cursor.line = top;
}

void TextEditModel::window_bottom() {
    // The window's bottom row, or the last line when the text ends sooner.
    cursor.line = std::min(top + std::max<std::size_t>(window_rows, 1) - 1, lines.size() - 1);
}

void TextEditModel::text_start() {
    cursor = {};
    follow_cursor();
}

void TextEditModel::text_end() {
    cursor.line = lines.size() - 1;
    cursor.column = cells(cursor.line);
    follow_cursor();
}

void TextEditModel::go_to_line(std::size_t line_index) {
    cursor.line = std::min(line_index, lines.size() - 1);
    cursor.column = 0;
    follow_cursor();
}

// Moves the window and the cursor together, so the cursor keeps its screen row; does nothing at
// the top.
void TextEditModel::scroll_up() {
    if (top == 0) {
        return;
    }
    --top;
    --cursor.line;
}

// Stops when the cursor is already on the last line.
void TextEditModel::scroll_down() {
    if (cursor.line + 1 >= lines.size()) {
        return;
    }
    ++top;
    ++cursor.line;
}

namespace {

// The character at a position (the first byte of a UTF-8 one): the line
// end counts as a separator.
int char_at(const std::vector<std::string>& lines, TextPos p, bool utf8) {
    // A column at or past the line's end also answers the line end.
    const std::string& l = lines[p.line];
    const std::size_t at = cell_offset(l, p.column, utf8);
    return at < l.size() ? static_cast<std::uint8_t>(l[at]) : '\n';
}

// A line's end is a position of its own; the step from it goes to column 0 of the next line. False
// only at the text's end.
bool step_forward(const std::vector<std::string>& lines, TextPos& p, bool utf8) {
    if (p.column < cell_count(lines[p.line], utf8)) {
        ++p.column;
        return true;
    }
    if (p.line + 1 < lines.size()) {
        ++p.line;
        p.column = 0;
        return true;
    }
    return false;
}

bool step_back(const std::vector<std::string>& lines, TextPos& p, bool utf8) {
    if (p.column > 0) {
        --p.column;
        return true;
    }
    if (p.line > 0) {
        --p.line;
        p.column = cell_count(lines[p.line], utf8);
        return true;
    }
    return false;
}

bool word_at(const std::vector<std::string>& lines, TextPos p, bool utf8) {
    const int c = char_at(lines, p, utf8);
    return c != '\n' && is_word_character(static_cast<std::uint8_t>(c));
}

}  // namespace

// Skips the rest of the current word, then the separators and line ends after it, landing at the
// next word's start or at the text's end. A column past the line end is first pulled back to it.
void TextEditModel::word_right() {
    TextPos p = cursor;
    p.column = std::min(p.column, cells(p.line));
    while (word_at(lines, p, utf8) && step_forward(lines, p, utf8)) {
    }
    while (!word_at(lines, p, utf8) && step_forward(lines, p, utf8)) {
    }
    cursor = p;
    follow_cursor();
}

// Steps back once, skips separators backwards, then moves back while the position before is still
// in a word, landing on that word's first character. At the text's start only the column is
// clamped.
void TextEditModel::word_left() {
    TextPos p = cursor;
    p.column = std::min(p.column, cells(p.line));
    if (!step_back(lines, p, utf8)) {
        cursor = p;
        return;
    }
    while (!word_at(lines, p, utf8) && step_back(lines, p, utf8)) {
    }
    for (;;) {
        TextPos before = p;
        if (!step_back(lines, before, utf8) || !word_at(lines, before, utf8)) {
            break;
        }
        p = before;
    }
    cursor = p;
    follow_cursor();
}

// The byte is put in the text's form by typed_character; in UTF-8 a nonzero text code point is
// encoded instead. Insert mode, or a cursor at or past the end, adds the character; overtype
// replaces the one under the cursor. Both limits are checked before anything changes.
EditStatus TextEditModel::type_char(std::uint8_t c, char32_t text) {
    std::string typed = typed_character(c, utf8);
    if (utf8 && text != 0) {
        typed.clear();
        platform::append_utf8(text, typed);
    }
    const std::string& l = line();
    const std::size_t length = cells(cursor.line);
    const bool adds = insert_mode || cursor.column >= length;
    const std::size_t padding = cursor.column > length ? cursor.column - length : 0;
    const std::size_t at = offset_of(cursor.line, cursor.column);
    const std::size_t replaced = adds ? 0 : character_size(l, at, utf8);
    // Example: a 10-byte line, cursor at column 12, typing "x": padding 2, so 13 bytes.
    const std::size_t new_bytes = l.size() + padding + typed.size() - replaced;
    if (new_bytes > kMaxLineLength) {
        return EditStatus::kLineTooLong;
    }
    // fits is asked only when the line grows, and the growth includes the padding blanks.
    if (new_bytes > l.size() && !fits(new_bytes - l.size())) {
        return EditStatus::kBufferFull;
    }
    pad_to_cursor();
    lines[cursor.line].replace(at, replaced, typed);
    // pad_to_cursor has already counted the padding; this adds the typed bytes.
    used_ = used_ + typed.size() - replaced;
    ++cursor.column;
    modified = true;
    return EditStatus::kOk;
}

// Moves to the next tab stop. In insert mode inside the text it also inserts blanks up to the
// stop; otherwise it only moves the cursor. Example: size 8, column 3: stop 8, 5 blanks.
EditStatus TextEditModel::tab() {
    const auto size = static_cast<std::size_t>(tab_size > 0 ? tab_size : 8);
    const std::size_t stop = (cursor.column / size + 1) * size;
    const std::size_t length = cells(cursor.line);
    if (insert_mode && cursor.column < length) {
        const std::size_t blanks = stop - cursor.column;
        if (line().size() + blanks >= kMaxLineLength + 1) {
            return EditStatus::kTabTooLong;
        }
        if (!fits(blanks)) {
            return EditStatus::kBufferFull;
        }
        lines[cursor.line].insert(offset_of(cursor.line, cursor.column), blanks, ' ');
        used_ += blanks;
        modified = true;
    }
    cursor.column = std::min(stop, kMaxLineLength);
    return EditStatus::kOk;
}

// In overtype it only moves to the next line's start, adding an empty line when on the last one.
// In insert mode it splits the line at the cursor, dropping blanks before and after the cut. With
// auto_indent the new line starts with as many blanks as the old line led with, and the cursor
// lands after them.
EditStatus TextEditModel::enter() {
    if (!insert_mode) {
        if (cursor.line + 1 >= lines.size()) {
            if (!fits(1)) {
                return EditStatus::kBufferFull;
            }
            lines.emplace_back();
            ++used_;
            modified = true;
        }
        ++cursor.line;
        cursor.column = 0;
        follow_cursor();
        return EditStatus::kOk;
    }
    const std::string& l = line();
    // A cursor past the end splits at the end.
    const std::size_t split = std::min(offset_of(cursor.line, cursor.column), l.size());
    std::string head = l.substr(0, split);
    std::string tail = l.substr(split);
    const std::size_t indent = auto_indent ? std::min(leading_blanks(l), kMaxLineLength) : 0;
    while (!head.empty() && head.back() == ' ') {
        head.pop_back();
    }
    tail.erase(0, leading_blanks(tail));
    if (indent + tail.size() > kMaxLineLength) {
        return EditStatus::kLineTooLong;
    }
    // Both sizes count each line's end byte, and a shrink from dropped blanks needs no room.
    // Example: "  ab cd" split before "cd" with auto indent gives "  ab" and "  cd": 10 bytes
    // against 8.
    const std::size_t new_size = head.size() + 1 + indent + tail.size() + 1;
    const std::size_t old_size = l.size() + 1;
    if (new_size > old_size && !fits(new_size - old_size)) {
        return EditStatus::kBufferFull;
    }
    lines[cursor.line] = std::move(head);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(cursor.line) + 1,
                 std::string(indent, ' ') + tail);
    used_ = used_ + new_size - old_size;
    ++cursor.line;
    cursor.column = indent;
    // Positions after the cursor have shifted, so the block is dropped.
    has_block = false;
    modified = true;
    follow_cursor();
    return EditStatus::kOk;
}

// Past the line end it only moves left. Inside a line it removes the character before the cursor.
// At column 0 it joins the line to the one above, with the cursor at the join, and one end byte
// leaves used_. At the text's start nothing happens.
EditStatus TextEditModel::backspace() {
    std::string& l = lines[cursor.line];
    if (cursor.column > cells(cursor.line)) {
        --cursor.column;
        return EditStatus::kOk;
    }
    if (cursor.column > 0) {
        const std::size_t at = offset_of(cursor.line, cursor.column - 1);
        const std::size_t size = character_size(l, at, utf8);
        l.erase(at, size);
        used_ -= size;
        --cursor.column;
        modified = true;
        return EditStatus::kOk;
    }
    if (cursor.line == 0) {
        return EditStatus::kNothing;
    }
    std::string& previous = lines[cursor.line - 1];
    if (previous.size() + l.size() > kMaxLineLength) {
        return EditStatus::kLineTooLong;
    }
    const std::size_t join = cell_count(previous, utf8);
    previous += l;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(cursor.line));
    --used_;
    --cursor.line;
    cursor.column = join;
    has_block = false;
    modified = true;
    follow_cursor();
    return EditStatus::kOk;
}

// Inside a line it removes the character under the cursor. At or past the end it pulls the next
// line up, first padding with blanks to the cursor.
EditStatus TextEditModel::delete_char() {
    std::string& l = lines[cursor.line];
    const std::size_t length = cells(cursor.line);
    if (cursor.column < length) {
        const std::size_t at = offset_of(cursor.line, cursor.column);
        const std::size_t size = character_size(l, at, utf8);
        l.erase(at, size);
        used_ -= size;
        modified = true;
        return EditStatus::kOk;
    }
    if (cursor.line + 1 >= lines.size()) {
        return EditStatus::kNothing;
    }
    const std::string& next = lines[cursor.line + 1];
    const std::size_t padding = cursor.column - length;
    if (l.size() + padding + next.size() > kMaxLineLength) {
        return EditStatus::kLineTooLong;
    }
    // Padding adds blanks while one end byte goes, so only padding beyond one blank needs room.
    if (padding > 1 && !fits(padding - 1)) {
        return EditStatus::kBufferFull;
    }
    pad_to_cursor();
    lines[cursor.line] += next;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(cursor.line) + 1);
    --used_;
    has_block = false;
    modified = true;
    return EditStatus::kOk;
}

// Inserts above the cursor's line, so the cursor now stands on the new empty line.
EditStatus TextEditModel::insert_empty_line() {
    if (!fits(1)) {
        return EditStatus::kBufferFull;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(cursor.line), std::string());
    ++used_;
    has_block = false;
    modified = true;
    return EditStatus::kOk;
}

// The line goes on the delete stack with a break, so pop finds where it ends. The only remaining
// line is emptied instead of removed, and its end byte stays counted.
EditStatus TextEditModel::delete_line() {
    std::string text = lines[cursor.line];
    text.push_back(kLineBreak);
    deleted.push(text);
    if (lines.size() == 1) {
        used_ -= lines[0].size();
        lines[0].clear();
    } else {
        used_ -= lines[cursor.line].size() + 1;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(cursor.line));
    }
    cursor.line = std::min(cursor.line, lines.size() - 1);
    has_block = false;
    modified = true;
    follow_cursor();
    return EditStatus::kOk;
}

// Puts the most recently deleted line back above the cursor line; an overlong one keeps only its
// last kMaxLineLength bytes. Without room, the line and its break are pushed back so the stack
// keeps it.
EditStatus TextEditModel::undo_delete() {
    std::string text;
    if (!deleted.pop(text)) {
        return EditStatus::kNothing;
    }
    if (text.size() > kMaxLineLength) {
        text.erase(0, text.size() - kMaxLineLength);
    }
    if (utf8) {
        // The stack drops its oldest bytes: a character cut there goes whole.
        const std::size_t stray = text.find_first_not_of(
            "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"
            "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F"
            "\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF"
            "\xB0\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBB\xBC\xBD\xBE\xBF");
        text.erase(0, stray == std::string::npos ? text.size() : stray);
    }
    if (!fits(text.size() + 1)) {
        text.push_back(kLineBreak);
        deleted.push(text);
        return EditStatus::kBufferFull;
    }
    used_ += text.size() + 1;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(cursor.line), std::move(text));
    has_block = false;
    modified = true;
    return EditStatus::kOk;
}

// Nothing happens at or past the end; the removed part does not go on the delete stack.
EditStatus TextEditModel::delete_to_line_end() {
    std::string& l = lines[cursor.line];
    const std::size_t at = offset_of(cursor.line, cursor.column);
    if (at >= l.size()) {
        return EditStatus::kNothing;
    }
    used_ -= l.size() - at;
    l.resize(at);
    modified = true;
    return EditStatus::kOk;
}

// ---- block ----

void TextEditModel::tag_begin() {
    // With no block, marks an empty one at the cursor (has_block still false) for a later tag_end.
    // Tagging a begin where the block ends removes it. Otherwise the cursor becomes the start,
    // swapped with the end if it lies after it, and an empty range is no block.
    if (has_block && cursor == block_end) {
        has_block = false;
        return;
    }
    if (!has_block) {
        block_start = cursor;
        block_end = cursor;
        return;
    }
    block_start = cursor;
    if (block_start > block_end) {
        std::swap(block_start, block_end);
    }
    has_block = block_start < block_end;
}

// Ending where the block starts gives no block; an end before the start is swapped with it.
void TextEditModel::tag_end() {
    if (cursor == block_start) {
        has_block = false;
        block_end = cursor;
        return;
    }
    block_end = cursor;
    if (block_end < block_start) {
        std::swap(block_start, block_end);
    }
    has_block = block_start < block_end;
}

// After the start the cursor ends the block; at or before it the cursor starts it.
void TextEditModel::tag_toggle() {
    if (cursor > block_start) {
        tag_end();
    } else {
        tag_begin();
    }
}

namespace {
// A position inside the text, its column in cells.
TextPos clamp(const std::vector<std::string>& lines, TextPos p, bool utf8) {
    // Block positions may lie past a line end or past the text after edits; this keeps them inside
    // the lines before they are used as indices.
    p.line = std::min(p.line, lines.size() - 1);
    p.column = std::min(p.column, cell_count(lines[p.line], utf8));
    return p;
}
// The same position with its column as a byte offset.
TextPos byte_position(const std::vector<std::string>& lines, TextPos p, bool utf8) {
    p = clamp(lines, p, utf8);
    p.column = cell_offset(lines[p.line], p.column, utf8);
    return p;
}
}  // namespace

// Example: a block from (0,2) to (1,1) over "abcd" and "xyz" gives "cd", a break and "x".
std::string TextEditModel::block_text() const {
    if (!has_block) {
        return {};
    }
    const TextPos s = byte_position(lines, block_start, utf8);
    const TextPos e = byte_position(lines, block_end, utf8);
    if (s.line == e.line) {
        return lines[s.line].substr(s.column, e.column > s.column ? e.column - s.column : 0);
    }
    std::string out = lines[s.line].substr(s.column);
    for (std::size_t l = s.line + 1; l < e.line; ++l) {
        out.push_back(kLineBreak);
        out += lines[l];
    }
    out.push_back(kLineBreak);
    out += lines[e.line].substr(0, e.column);
    return out;
}

// Counts bytes, breaks included, not columns.
std::size_t TextEditModel::block_length() const {
    return block_text().size();
}

// Joins the part before the start with the part after the end and removes the lines between. It
// refuses, changing nothing, when the joined line would pass kMaxLineLength. used_ is recounted,
// and the cursor goes to the clamped start.
EditStatus TextEditModel::delete_block() {
    if (!has_block) {
        return EditStatus::kNothing;
    }
    const TextPos s = byte_position(lines, block_start, utf8);
    const TextPos e = byte_position(lines, block_end, utf8);
    std::string joined = lines[s.line].substr(0, s.column) + lines[e.line].substr(e.column);
    if (joined.size() > kMaxLineLength) {
        return EditStatus::kLineTooLong;
    }
    const TextPos start = clamp(lines, block_start, utf8);
    lines[s.line] = std::move(joined);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(s.line) + 1,
                lines.begin() + static_cast<std::ptrdiff_t>(e.line) + 1);
    recount();
    cursor = start;
    has_block = false;
    modified = true;
    follow_cursor();
    return EditStatus::kOk;
}

// Inserts a text that may hold breaks at the cursor, padding with blanks past the line end. The
// first piece joins the head of the line, and the last takes the line's rest. Every made line is
// checked before anything changes, and the inserted text becomes the block.
EditStatus TextEditModel::insert_text(std::string_view text) {
    if (text.empty()) {
        return EditStatus::kNothing;
    }
    const std::vector<std::string> pieces = split_block(text);
    const std::string& l = line();
    const std::size_t at = cursor.column;
    const std::size_t length = cells(cursor.line);
    const std::size_t padding = at > length ? at - length : 0;
    const std::size_t split = std::min(offset_of(cursor.line, at), l.size());
    const std::string head = l.substr(0, split) + std::string(padding, ' ');
    const std::string rest = l.substr(split);
    std::vector<std::string> made;
    if (pieces.size() == 1) {
        made.push_back(head + pieces[0] + rest);
    } else {
        made.push_back(head + pieces[0]);
        for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
            made.push_back(pieces[i]);
        }
        made.push_back(pieces.back() + rest);
    }
    for (const std::string& m : made) {
        if (m.size() > kMaxLineLength) {
            return EditStatus::kLineTooLong;
        }
    }
    // Each break in text adds a line with its one end byte, so the growth is exactly text.size()
    // plus the padding.
    if (!fits(padding + text.size())) {
        return EditStatus::kBufferFull;
    }
    const std::size_t first = cursor.line;
    lines[first] = made[0];
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(first) + 1, made.begin() + 1,
                 made.end());
    used_ += padding + text.size();
    block_start = {first, at};
    block_end = pieces.size() == 1
                    ? TextPos{first, at + cell_count(pieces[0], utf8)}
                    : TextPos{first + pieces.size() - 1, cell_count(pieces.back(), utf8)};
    has_block = true;
    modified = true;
    return EditStatus::kOk;
}

// The copy is inserted at the cursor and becomes the block.
EditStatus TextEditModel::copy_block() {
    if (!has_block) {
        return EditStatus::kNothing;
    }
    const std::string text = block_text();
    return insert_text(text);
}

// A cursor strictly inside the block is refused. After padding and taking the text, the target is
// shifted for the text about to go, then the block is deleted and the text inserted. If either
// step fails, the lines and the cursor come back from a full copy.
EditStatus TextEditModel::move_block() {
    if (!has_block) {
        return EditStatus::kNothing;
    }
    const TextPos s = clamp(lines, block_start, utf8);
    const TextPos e = clamp(lines, block_end, utf8);
    if (cursor > s && cursor < e) {
        return EditStatus::kNothing;
    }
    const std::size_t length = cells(cursor.line);
    const std::size_t padding = cursor.column > length ? cursor.column - length : 0;
    if (!fits(padding)) {
        return EditStatus::kBufferFull;
    }
    const std::vector<std::string> saved = lines;
    const TextPos saved_cursor = cursor;
    pad_to_cursor();
    const std::string text = block_text();
    TextPos target = cursor;
    if (target >= e) {
        if (target.line == e.line) {
            // Example: block (2,4)-(4,6), cursor (4,10): target (2,8).
            target = {s.line, s.column + (target.column - e.column)};
        } else {
            target.line -= e.line - s.line;
        }
    }
    const EditStatus removed = delete_block();
    if (removed == EditStatus::kOk) {
        cursor = target;
        const EditStatus added = insert_text(text);
        if (added == EditStatus::kOk) {
            return added;
        }
        lines = saved;
        cursor = saved_cursor;
        recount();
        // A failed insert comes after the block was cleared, so the block is restored too; a
        // failed delete never cleared it.
        block_start = s;
        block_end = e;
        has_block = true;
        return added;
    }
    lines = saved;
    cursor = saved_cursor;
    recount();
    return removed;
}

// The paragraph runs from the cursor line down to the line before the next blank line; lines above
// the cursor are not included. On a blank line the cursor just moves down. The cursor lands at
// column 0 after the new lines, so repeating the command walks paragraph by paragraph.
EditStatus TextEditModel::format(int width, bool justify) {
    std::size_t first = cursor.line;
    if (blank_line(lines[first])) {
        down();
        cursor.column = 0;
        return EditStatus::kNothing;
    }
    std::size_t last = first;
    while (last + 1 < lines.size() && !blank_line(lines[last + 1])) {
        ++last;
    }
    const std::vector<std::string> paragraph(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                             lines.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    std::vector<std::string> made =
        format_paragraph(paragraph, last + 1 == lines.size(), width, justify, utf8);
    std::size_t old_bytes = 0;
    std::size_t new_bytes = 0;
    for (const std::string& l : paragraph) {
        old_bytes += l.size() + 1;
    }
    for (std::string& l : made) {
        if (l.size() > kMaxLineLength) {
            // A line over kMaxLineLength is cut at a whole character.
            l.resize(whole_characters(l, kMaxLineLength, utf8));
        }
        new_bytes += l.size() + 1;
    }
    if (new_bytes > old_bytes && !fits(new_bytes - old_bytes)) {
        return EditStatus::kBufferFull;
    }
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first),
                lines.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(first), made.begin(), made.end());
    recount();
    cursor.line = std::min(first + made.size(), lines.size() - 1);
    cursor.column = 0;
    has_block = false;
    modified = true;
    follow_cursor();
    return EditStatus::kOk;
}

// Matches stay within a line, and a pattern holding a break is refused. from is a cell position,
// turned into a byte offset in the zero-separated copy. A match becomes the block, and the cursor
// goes to its start.
bool TextEditModel::find(std::string_view pattern, bool case_sensitive, TextPos from) {
    if (pattern.empty() || pattern.find(kLineBreak) != std::string_view::npos) {
        return false;
    }
    // The lines as the buffer holds them, each ended by a zero byte, so that
    // no match runs across a line end.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(used_);
    std::vector<std::size_t> starts;
    starts.reserve(lines.size());
    for (const std::string& l : lines) {
        starts.push_back(bytes.size());
        bytes.insert(bytes.end(), l.begin(), l.end());
        bytes.push_back(0);
    }
    const TextPos at = byte_position(lines, from, utf8);
    const std::vector<std::uint8_t> wanted = character_pattern(pattern, case_sensitive);
    formats::MemoryImage image(std::move(bytes), false);
    SearchRequest request;
    request.pattern = wanted;
    request.fold_case = !case_sensitive;
    request.start = starts[at.line] + at.column;
    const SearchResult result = search_bytes(image, request);
    if (result.end != SearchEnd::kFound) {
        return false;
    }
    const auto it = std::upper_bound(starts.begin(), starts.end(), result.offset);
    const auto line_index = static_cast<std::size_t>(it - starts.begin()) - 1;
    const std::size_t offset = static_cast<std::size_t>(result.offset) - starts[line_index];
    const std::string& found = lines[line_index];
    block_start = {line_index, cell_of_offset(found, offset, utf8)};
    block_end = {line_index, cell_of_offset(found, offset + pattern.size(), utf8)};
    has_block = true;
    cursor = block_start;
    follow_cursor();
    return true;
}

// A one-line block is checked against kMaxLineLength here; delete_block checks a multi-line
// block's join itself. Room is checked before deleting. An empty replacement only deletes.
EditStatus TextEditModel::replace_block(std::string_view text) {
    if (!has_block) {
        return EditStatus::kNothing;
    }
    const TextPos s = clamp(lines, block_start, utf8);
    const TextPos e = clamp(lines, block_end, utf8);
    const std::size_t removed = block_length();
    if (s.line == e.line && lines[s.line].size() - removed + text.size() > kMaxLineLength) {
        return EditStatus::kLineTooLong;
    }
    if (text.size() > removed && !fits(text.size() - removed)) {
        return EditStatus::kBufferFull;
    }
    if (delete_block() != EditStatus::kOk) {
        return EditStatus::kLineTooLong;
    }
    if (!text.empty()) {
        insert_text(text);
        // insert_text made the new text the block; the cursor goes to its end before the block is
        // dropped.
        cursor = block_end;
    }
    has_block = false;
    modified = true;
    return EditStatus::kOk;
}

}  // namespace vellum::editors
