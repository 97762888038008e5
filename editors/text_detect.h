#pragma once
// Telling a file's kind of text from its first bytes: the Unicode test the
// viewers and the PETSCII conversion share, and the text viewer's choice
// between text lines and raw rows.
#include <cstdint>
#include <span>

namespace vellum::editors {

// Bytes of the file the Unicode test looks at.
inline constexpr std::size_t kUnicodeTestBytes = 4096;

// UTF-16, low byte first: the file length is even, the first two bytes are
// FF FE, and of the byte pairs after them within `head` (the first 4096
// bytes) more than a quarter have a second byte of 0.
bool looks_like_unicode(std::span<const std::uint8_t> head, std::uint64_t file_length);

// Bytes the display-mode count looks at.
inline constexpr std::size_t kModeTestBytes = 8192;

// Raw rows when the text weight (0x20-0x7D, LF, CR) is below the binary
// weight (0x80-0xFF and the other control bytes, tab included) among `head`.
// In a UTF-8 text (`utf8`) the bytes of its characters count as text.
bool looks_binary(std::span<const std::uint8_t> head, bool utf8 = false);

}  // namespace vellum::editors
