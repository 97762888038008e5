#pragma once
// The search the hex editor and the text viewer share: typed patterns (a
// character string, or hex digits in pairs), and the loop that scans an image
// buffer by buffer, overlapping reads by the pattern's length so that no match
// across a boundary is lost.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/image_io.h"

namespace vellum::editors {

inline constexpr std::size_t kSearchBufferSize = 16384;
inline constexpr std::size_t kMinSearchBufferSize = 2000;
inline constexpr std::size_t kMaxTypedSearch = 120;
inline constexpr std::size_t kMaxSearchBytes = 60;

enum class SearchKind : int { kNone = 0, kCharacters = 1, kBytes = 2 };

// The last patterns; they survive from one run of a tool to the next.
struct SearchPatterns {
    SearchKind last_kind = SearchKind::kNone;
    std::string characters;  // as typed (CP437)
    std::string hex_text;    // as typed
    std::vector<std::uint8_t> bytes;
    bool case_sensitive = false;
};

enum class HexPatternError {
    kNone,
    kIllegal,    // a character other than a hex digit or a blank
    kOddDigits,  // a digit without its partner
};
// Blanks at both ends removed, blanks between pairs skipped, digits taken in
// pairs. "41 42", "4142" give AB; "414" is kOddDigits; "4G" is kIllegal.
HexPatternError parse_hex_pattern(std::string_view text, std::vector<std::uint8_t>& bytes);

// The pattern a character search compares with: 'a'-'z' folded to upper case
// unless case sensitive.
std::vector<std::uint8_t> character_pattern(std::string_view text, bool case_sensitive);

enum class SearchEnd { kFound, kNotFound, kCancelled, kNoMemory };
struct SearchResult {
    SearchEnd end = SearchEnd::kNotFound;
    std::uint64_t offset = 0;  // of the match's first byte
};

struct SearchRequest {
    std::span<const std::uint8_t> pattern;
    bool fold_case = false;  // fold 'a'-'z' in the file (the pattern is folded already)
    std::uint64_t start = 0;
    // Polled before every read; true stops the search with kCancelled.
    std::function<bool()> cancel;
    std::size_t buffer_size = kSearchBufferSize;  // halved while it cannot be had
};

// Scans from `start` to the end of the image; never reads past it.
SearchResult search_bytes(formats::ImageIo& io, const SearchRequest& request);

}  // namespace vellum::editors
