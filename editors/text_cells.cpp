/*
 * Converts between byte offsets in a line of host text and the screen cells the editor shows, and
 * turns characters into CP437 glyphs and back. Each function takes a `utf8` flag: when it is clear
 * every byte is one cell; when it is set, character_size decodes one sequence and the other
 * functions walk the text with it, so a byte that starts no valid sequence still moves the walk on
 * by one. The last three functions build text to store: a typed character, pasted bytes, or CP437
 * output turned into UTF-8.
 */
#include "editors/text_cells.h"

#include <algorithm>

#include "platform/cp437.h"

namespace vellum::editors {

namespace pk = platform;

namespace {

constexpr std::uint8_t kReplacementGlyph = '?';

std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

bool valid_utf8(std::span<const std::uint8_t> bytes, bool cut_end) {
    std::string_view rest = as_text(bytes);
    while (!rest.empty()) {
        char32_t cp = 0;
        const int n = pk::decode_utf8(rest, cp);
        // A negative result is a malformed sequence; 0 is a sequence that runs past the end, which
        // is accepted only when `cut_end` is set.
        if (n < 0 || (n == 0 && !cut_end)) {
            return false;
        }
        if (n == 0) {
            return true;  // a sequence cut off by the end of what was read
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool valid_utf8(std::string_view bytes) {
    return valid_utf8(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                      false);
}

std::size_t character_size(std::string_view text, std::size_t at, bool utf8) {
    if (at >= text.size()) {
        return 0;
    }
    if (!utf8 || static_cast<std::uint8_t>(text[at]) < 0x80) {
        return 1;
    }
    char32_t cp = 0;
    const int n = pk::decode_utf8(text.substr(at), cp);
    // A cut or malformed sequence counts as one byte, so every walk in this file moves forward
    // while bytes remain.
    return n > 0 ? static_cast<std::size_t>(n) : 1;
}

std::size_t cell_count(std::string_view text, bool utf8) {
    if (!utf8) {
        return text.size();
    }
    std::size_t cells = 0;
    // Example: the byte 'a' followed by the two-byte sequence C3 A9 is 3 bytes and 2 cells.
    for (std::size_t at = 0; at < text.size(); at += character_size(text, at, true)) {
        ++cells;
    }
    return cells;
}

std::size_t cell_offset(std::string_view text, std::size_t cell, bool utf8) {
    if (!utf8) {
        return cell;
    }
    std::size_t at = 0;
    while (cell > 0 && at < text.size()) {
        at += character_size(text, at, true);
        --cell;
    }
    // Cells left over past the end count one byte each: "ab" with cell 5 walks to byte 2 with 3
    // cells left and returns 5.
    return at + cell;
}

std::size_t cell_of_offset(std::string_view text, std::size_t offset, bool utf8) {
    if (!utf8) {
        return offset;
    }
    std::size_t cells = 0;
    std::size_t at = 0;
    while (at < offset && at < text.size()) {
        at += character_size(text, at, true);
        ++cells;
    }
    // An offset inside a character counts that character whole: for C3 A9, offset 1 walks to byte
    // 2 and gives cell 1; an offset past the end adds one cell per byte.
    return cells + (offset > at ? offset - at : 0);
}

std::size_t whole_characters(std::string_view text, std::size_t bytes, bool utf8) {
    if (bytes >= text.size()) {
        return text.size();
    }
    if (!utf8) {
        return bytes;
    }
    std::size_t at = 0;
    for (;;) {
        const std::size_t n = character_size(text, at, true);
        // Stops before a character that would cross the limit: 'a' followed by C3 A9, cut to 2
        // bytes, returns 1.
        if (n == 0 || at + n > bytes) {
            return at;
        }
        at += n;
    }
}

std::uint8_t cell_glyph(std::string_view text, std::size_t at, bool utf8, std::size_t& size) {
    size = character_size(text, at, utf8);
    // At or past the end of the line the cell shows as a blank and `size` is 0.
    if (size == 0) {
        return ' ';
    }
    const auto first = static_cast<std::uint8_t>(text[at]);
    if (!utf8 || first < 0x80) {
        return first;
    }
    char32_t cp = 0;
    if (pk::decode_utf8(text.substr(at), cp) <= 0) {
        return first;  // not UTF-8: the byte as it is
    }
    const std::uint8_t glyph = pk::unicode_to_cp437(cp);
    // A code point with no CP437 glyph gets kReplacementGlyph, while a real question mark keeps
    // its own glyph.
    return glyph == '?' && cp != U'?' ? kReplacementGlyph : glyph;
}

char32_t cell_code(std::string_view text, std::size_t at, bool utf8) {
    if (at >= text.size()) {
        return 0;
    }
    const auto first = static_cast<std::uint8_t>(text[at]);
    char32_t cp = first;
    // cp is set again from the first byte, since a failed decode may have written to it.
    if (utf8 && first >= 0x80 && pk::decode_utf8(text.substr(at), cp) <= 0) {
        cp = first;
    }
    return cp;
}

std::string typed_character(std::uint8_t cp437, bool utf8) {
    if (!utf8 || cp437 < 0x80) {
        return std::string(1, static_cast<char>(cp437));
    }
    std::string out;
    pk::append_cp437_as_utf8(cp437, out);
    return out;
}

std::string as_utf8_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t cp = 0;
        const int n = pk::decode_utf8(bytes, cp);
        // A cut or malformed sequence goes to the other branch one byte at a time, so each stray
        // byte becomes the UTF-8 form of its CP437 character.
        if (n > 0) {
            out.append(bytes.substr(0, static_cast<std::size_t>(n)));
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else {
            pk::append_cp437_as_utf8(static_cast<std::uint8_t>(bytes[0]), out);
            bytes.remove_prefix(1);
        }
    }
    return out;
}

std::string cp437_text_as_utf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (const char c : cp437) {
        if (c == '\0') {
            out.push_back(c);  // a zero separates lines
        } else {
            pk::append_cp437_as_utf8(static_cast<std::uint8_t>(c), out);
        }
    }
    return out;
}

}  // namespace vellum::editors
