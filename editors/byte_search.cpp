/*
 * Builds search patterns from typed text and scans an ImageIo for the first match.
 * parse_hex_pattern and character_pattern produce the byte pattern. search_bytes then reads the
 * image in buffer-sized chunks from the start offset. It finds candidate starts with memchr on the
 * pattern's first byte and confirms the rest through a translation table that folds case when
 * asked. Consecutive full reads overlap by the pattern length less one, so a match split between
 * two reads is seen whole in the second.
 */
#include "editors/byte_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "editors/disk_search.h"

namespace vellum::editors {

namespace {

// Only ASCII 'a'-'z' fold; bytes above 0x7F stay as they are.
std::uint8_t fold(std::uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

}  // namespace

HexPatternError parse_hex_pattern(std::string_view text, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    // Empty or all-blank input gives an empty pattern with kNone, not an error.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return HexPatternError::kNone;
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // Every character is checked before any pair is taken, so "4 G" reports kIllegal rather than
    // kOddDigits.
    for (const char c : text) {
        if (c != ' ' && hex_digit(c) < 0) {
            return HexPatternError::kIllegal;
        }
    }
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        // A digit pairs only with the very next character, so "4 1" is kOddDigits. bytes is
        // emptied so that no partial pattern survives.
        if (i + 1 >= text.size() || text[i + 1] == ' ') {
            bytes.clear();
            return HexPatternError::kOddDigits;
        }
        bytes.push_back(
            static_cast<std::uint8_t>(hex_digit(text[i]) * 16 + hex_digit(text[i + 1])));
        i += 2;
    }
    // Longer patterns are cut rather than refused; for example, 70 pairs keep their first 60
    // bytes.
    if (bytes.size() > kMaxSearchBytes) {
        bytes.resize(kMaxSearchBytes);
    }
    return HexPatternError::kNone;
}

std::vector<std::uint8_t> character_pattern(std::string_view text, bool case_sensitive) {
    std::vector<std::uint8_t> pattern;
    pattern.reserve(text.size());
    // The pattern has one byte per typed character; nothing is dropped or translated beyond the
    // fold.
    for (const char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        pattern.push_back(case_sensitive ? b : fold(b));
    }
    return pattern;
}

SearchResult search_bytes(formats::ImageIo& io, const SearchRequest& request) {
    SearchResult result;
    const std::span<const std::uint8_t> pattern = request.pattern;
    const std::uint64_t length = io.size();
    // An empty pattern returns kNotFound at offset 0 before any memory is taken.
    if (pattern.empty()) {
        return result;
    }
    std::size_t size = request.buffer_size;
    std::unique_ptr<std::uint8_t[]> buffer;
    // Halving from 16384 tries 8192, 4096 and 2048. The next value, 1024, is below
    // kMinSearchBufferSize, so after four failed allocations the result is kNoMemory.
    while (size >= kMinSearchBufferSize) {
        buffer.reset(new (std::nothrow) std::uint8_t[size]);
        if (buffer) {
            break;
        }
        size /= 2;
    }
    if (!buffer) {
        result.end = SearchEnd::kNoMemory;
        return result;
    }
    // A pattern longer than the buffer could never be found in one read.
    if (pattern.size() > size) {
        return result;
    }
    // Maps each file byte to the value compared with the pattern. The pattern is expected to be
    // folded already, as character_pattern produces it.
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[static_cast<std::size_t>(c)] =
            request.fold_case ? fold(static_cast<std::uint8_t>(c)) : static_cast<std::uint8_t>(c);
    }
    // Candidates are found with memchr on the first byte (both cases when
    // folding), then the rest compared through the table.
    const std::size_t m = pattern.size();
    const std::uint8_t first = pattern[0];
    // A second memchr target is needed only when folding and the first byte is an upper-case
    // letter; for example, 'H' also looks for 'h'.
    const bool two_cases = request.fold_case && first >= 'A' && first <= 'Z';
    const auto other = static_cast<std::uint8_t>(two_cases ? first - 'A' + 'a' : first);
    std::uint64_t position = request.start;
    while (position < length) {
        // Cancellation is polled once per read, not per candidate.
        if (request.cancel && request.cancel()) {
            result.end = SearchEnd::kCancelled;
            return result;
        }
        const std::size_t got = io.read_at(position, std::span(buffer.get(), size));
        if (got == 0) {
            break;
        }
        // A read shorter than the pattern (the image's tail) has no possible start and is not
        // scanned.
        if (got >= m) {
            const std::uint8_t* data = buffer.get();
            const std::uint8_t* const last = data + (got - m);  // the last start tried
            const std::uint8_t* next_first = nullptr;
            const std::uint8_t* next_other = nullptr;
            const std::uint8_t* p = data;
            while (p <= last) {
                const std::size_t left = static_cast<std::size_t>(last - p) + 1;
                // Each memchr result is reused until p passes it, so each byte is scanned at most
                // once per case. last + 1 stands for no further occurrence.
                if (next_first == nullptr || next_first < p) {
                    next_first = static_cast<const std::uint8_t*>(std::memchr(p, first, left));
                    next_first = next_first == nullptr ? last + 1 : next_first;
                }
                if (two_cases && (next_other == nullptr || next_other < p)) {
                    next_other = static_cast<const std::uint8_t*>(std::memchr(p, other, left));
                    next_other = next_other == nullptr ? last + 1 : next_other;
                }
                p = two_cases ? std::min(next_first, next_other) : next_first;
                if (p > last) {
                    break;
                }
                std::size_t k = 1;
                // Byte 0 is not compared again, since memchr already found it as first or its
                // lower-case partner.
                while (k < m && table[p[k]] == pattern[k]) {
                    ++k;
                }
                if (k == m) {
                    result.end = SearchEnd::kFound;
                    result.offset = position + static_cast<std::uint64_t>(p - data);
                    return result;
                }
                ++p;
            }
        }
        // A full read overlaps the next one by the pattern's length.
        if (got == size) {
            // For example, a 16384-byte buffer and a 5-byte pattern advance 16380, so the last 4
            // bytes are read again as possible match starts.
            position += got - pattern.size() + 1;
        } else {
            // A short read advances past everything read. The loop then ends when position reaches
            // length or the next read returns 0.
            position += got;
        }
    }
    return result;
}

}  // namespace vellum::editors
