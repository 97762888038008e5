// Code page 437 <-> Unicode. The screen holds CP437 bytes; the terminal,
// host names and scripts speak UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellum::platform {

// Unicode code point shown for a CP437 byte; 0x01-0x1F and 0x7F are their
// graphic glyphs, 0x00 a blank.
char32_t cp437_to_unicode(uint8_t ch);

// CP437 byte for a code point; '?' when there is none. Control characters
// (below 0x20) map to themselves.
uint8_t unicode_to_cp437(char32_t cp);

// The code the key of a typed character carries: its CP437 byte, or '?'
// when CP437 lacks it or has it only among the control codes, which stand
// for Ctrl keys (a typed smiley is no Ctrl-A). Control characters stay.
uint8_t typed_key_code(char32_t cp);

void append_utf8(char32_t cp, std::string& out);
void append_cp437_as_utf8(uint8_t ch, std::string& out);
std::string cp437_to_utf8(std::string_view cp437);
// Invalid UTF-8 bytes and unmappable characters become '?'.
std::string utf8_to_cp437(std::string_view utf8);

// Decodes one UTF-8 sequence at the start of `bytes`: returns its length and
// sets `cp`; 0 when the sequence is incomplete; -1 when it is invalid (one
// byte should then be skipped).
int decode_utf8(std::string_view bytes, char32_t& cp);

// UTF-8 text (a host name) shown one cell per character. A byte that starts
// no valid sequence is a character of its own, so damaged text hides nothing.
// CP437's small square stands for a character CP437 lacks and for such a byte.
inline constexpr uint8_t kCp437Replacement = 0xFE;
// Bytes of the character starting at `at`; 0 at or past the end.
std::size_t utf8_character_size(std::string_view text, std::size_t at);
// Where the character before the one at `at` starts (0 at the start).
std::size_t utf8_previous_character(std::string_view text, std::size_t at);
std::size_t utf8_character_count(std::string_view text);
// The byte where character `index` starts (the end when there are fewer).
std::size_t utf8_character_offset(std::string_view text, std::size_t index);
// One CP437 glyph per character: kCp437Replacement for a character CP437
// lacks and for a byte that is no UTF-8.
std::string utf8_to_cp437_cells(std::string_view text);

}  // namespace vellum::platform
