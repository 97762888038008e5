/*
 * Converts between CP437 screen bytes and Unicode, and walks UTF-8 text one character at a time.
 * Two tables give the glyphs of bytes below 0x20 and from 0x7F up; bytes 0x20-0x7E are their own
 * code points. Text is decoded with decode_utf8, whose result (a length, 0 for a truncated
 * sequence, -1 for an invalid one) each walker turns into a step of at least one byte, so loops
 * over damaged text end.
 */
#include "platform/cp437.h"

namespace vellum::platform {

namespace {

// 0x00-0x1F glyphs, then 0x7F-0xFF; 0x20-0x7E are ASCII.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// One entry for each byte 0x7F-0xFF, indexed by the byte minus 0x7F.
constexpr std::array<char32_t, 129> kHighGlyphs = {
    0x2302,                                                          // 0x7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

}  // namespace

char32_t cp437_to_unicode(uint8_t ch) {
    if (ch < 0x20) {
        return kLowGlyphs[ch];
    }
    if (ch < 0x7F) {
        return ch;
    }
    return kHighGlyphs[ch - 0x7F];
}

// Reverse lookup by linear search. The high table is searched before the low one, so a code point
// found in both would map to its high byte.
uint8_t unicode_to_cp437(char32_t cp) {
    // ASCII and the C0 controls pass through unchanged, 0x7F included.
    if (cp <= 0x7F) {
        return static_cast<uint8_t>(cp);
    }
    for (int ch = 0x7F; ch <= 0xFF; ++ch) {
        if (kHighGlyphs[ch - 0x7F] == cp) {
            return static_cast<uint8_t>(ch);
        }
    }
    // Entry 0 is skipped, so byte 0 is never produced for a glyph.
    for (int ch = 1; ch < 0x20; ++ch) {
        if (kLowGlyphs[ch] == cp) {
            return static_cast<uint8_t>(ch);
        }
    }
    if (cp == 0x03B2) {  // Greek beta, commonly written with the sharp s glyph
        return 0xE1;
    }
    return '?';
}

// Example: 'A' (0x41) stays 0x41, and U+0001 typed as Ctrl-A stays 1. A non-ASCII character whose
// only CP437 form is a byte below 0x20 or 0x7F becomes '?'.
uint8_t typed_key_code(char32_t cp) {
    if (cp < 0x20 || cp == 0x7F) {
        return static_cast<uint8_t>(cp);
    }
    const uint8_t ch = unicode_to_cp437(cp);
    return ch < 0x20 || ch == 0x7F ? uint8_t{'?'} : ch;
}

// Standard UTF-8 encoding. Example: U+00E9 gives 0xC3 0xA9, that is 0xC0|3 and 0x80|0x29.
void append_utf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void append_cp437_as_utf8(uint8_t ch, std::string& out) {
    append_utf8(cp437_to_unicode(ch), out);
}

std::string cp437_to_utf8(std::string_view cp437) {
    std::string out;
    // Only a lower bound: bytes below 0x20 or from 0x7F up take two or three output bytes each.
    out.reserve(cp437.size());
    for (char c : cp437) {
        append_cp437_as_utf8(static_cast<uint8_t>(c), out);
    }
    return out;
}

// Lead bytes 0xC0, 0xC1, 0xF5-0xFF and stray continuation bytes fall to the invalid branch. min
// rejects the remaining overlong forms, and surrogates and values above 0x10FFFF fail too.
// Example: 0xC3 0xA9 starts at 0x03, then (0x03<<6)|0x29 = 0xE9, length 2.
int decode_utf8(std::string_view bytes, char32_t& cp) {
    if (bytes.empty()) {
        return 0;
    }
    const auto b0 = static_cast<uint8_t>(bytes[0]);
    int len = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return -1;
    }
    for (int i = 1; i < len; ++i) {
        // Running out of bytes returns 0 before the bits seen so far are checked, so a partial
        // sequence at the end is reported as incomplete, not invalid.
        if (static_cast<std::size_t>(i) >= bytes.size()) {
            return 0;
        }
        const auto b = static_cast<uint8_t>(bytes[i]);
        if ((b & 0xC0) != 0x80) {
            return -1;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return -1;
    }
    return len;
}

std::string utf8_to_cp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        char32_t cp = 0;
        const int len = decode_utf8(utf8, cp);
        // Example: "A\xC3" gives "A?", and "\x80B" gives "?B".
        if (len <= 0) {
            out.push_back('?');
            // An incomplete tail is one unmappable character.
            utf8.remove_prefix(len == 0 ? utf8.size() : 1);
            continue;
        }
        out.push_back(static_cast<char>(unicode_to_cp437(cp)));
        utf8.remove_prefix(static_cast<std::size_t>(len));
    }
    return out;
}

// A byte that starts no valid sequence counts as one byte, so callers always move forward.
std::size_t utf8_character_size(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return 0;
    }
    char32_t cp = 0;
    const int length = decode_utf8(text.substr(at), cp);
    return length > 0 ? static_cast<std::size_t>(length) : 1;
}

// Walks forward from the start, so it takes time linear in at. Example: "aé" (bytes a, C3, A9)
// with at 3 gives 1, and with at 1 gives 0.
std::size_t utf8_previous_character(std::string_view text, std::size_t at) {
    std::size_t start = 0;
    for (std::size_t next = 0; next < at && next < text.size();) {
        start = next;
        next += utf8_character_size(text, next);
    }
    return start;
}

std::size_t utf8_character_count(std::string_view text) {
    std::size_t count = 0;
    // Invalid bytes count one each, matching the one cell per byte of utf8_to_cp437_cells.
    for (std::size_t at = 0; at < text.size(); at += utf8_character_size(text, at)) {
        ++count;
    }
    return count;
}

// Example: "aé" with index 2 gives 3 (the end), and any larger index also gives 3.
std::size_t utf8_character_offset(std::string_view text, std::size_t index) {
    std::size_t at = 0;
    for (; index > 0 && at < text.size(); --index) {
        at += utf8_character_size(text, at);
    }
    return at;
}

// Unlike utf8_to_cp437, a truncated tail gives one replacement per byte. A literal '?' stays '?',
// while a character the lookup misses becomes kCp437Replacement.
std::string utf8_to_cp437_cells(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t cp = 0;
        const int length = decode_utf8(text, cp);
        if (length <= 0) {
            out.push_back(static_cast<char>(kCp437Replacement));
            text.remove_prefix(1);
            continue;
        }
        const uint8_t glyph = unicode_to_cp437(cp);
        out.push_back(static_cast<char>(glyph == '?' && cp != U'?' ? kCp437Replacement : glyph));
        text.remove_prefix(static_cast<std::size_t>(length));
    }
    return out;
}

}  // namespace vellum::platform
