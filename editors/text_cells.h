#pragma once
// Host text as screen cells. A UTF-8 text takes one cell per character and
// keeps its bytes; any other text takes one cell per byte, shown as CP437.
// Bytes that do not form a UTF-8 character count as one cell each, so a
// damaged sequence never hides text.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vellum::editors {

// Every sequence is well formed; a sequence cut off by the end of `bytes`
// counts as well formed when `cut_end` is set (a file read only in part).
bool valid_utf8(std::span<const std::uint8_t> bytes, bool cut_end = false);
bool valid_utf8(std::string_view bytes);

// Bytes of the character starting at `at` (1 for a byte mode text, ASCII
// and a byte that starts no valid sequence; 0 at or past the end).
std::size_t character_size(std::string_view text, std::size_t at, bool utf8);

// Cells of `text`.
std::size_t cell_count(std::string_view text, bool utf8);
// The byte where cell `cell` starts; a cell past the end lies that many
// blanks past it (text.size() + cells beyond).
std::size_t cell_offset(std::string_view text, std::size_t cell, bool utf8);
// The cell holding byte `offset` (past the end: the cells plus the bytes past it).
std::size_t cell_of_offset(std::string_view text, std::size_t offset, bool utf8);
// The first `bytes` bytes of `text` cut back to a character boundary.
std::size_t whole_characters(std::string_view text, std::size_t bytes, bool utf8);

// The CP437 glyph of the character at `at` ('?' when it has none); `size`
// gets its byte count.
std::uint8_t cell_glyph(std::string_view text, std::size_t at, bool utf8, std::size_t& size);
// The code point of the character at `at` (a byte mode text: the byte).
char32_t cell_code(std::string_view text, std::size_t at, bool utf8);

// A typed CP437 character as the text stores it: ASCII and byte mode as the
// byte, otherwise its UTF-8 form.
std::string typed_character(std::uint8_t cp437, bool utf8);
// Text put into a UTF-8 text: well-formed sequences stay, every other byte
// is taken as a CP437 character. Zero bytes (line breaks) stay.
std::string as_utf8_text(std::string_view bytes);
// CP437 text (a hex dump, a help preview) in UTF-8; zero bytes stay.
std::string cp437_text_as_utf8(std::string_view cp437);

}  // namespace vellum::editors
