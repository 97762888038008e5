#include "editors/byte_search.h"

#include <algorithm>
#include <memory>
#include <new>

namespace vellum::editors {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::uint8_t fold(std::uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

}  // namespace

HexPatternError parse_hex_pattern(std::string_view text, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return HexPatternError::kNone;
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    for (const char c : text) {
        if (c != ' ' && hex_value(c) < 0) {
            return HexPatternError::kIllegal;
        }
    }
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || text[i + 1] == ' ') {
            bytes.clear();
            return HexPatternError::kOddDigits;
        }
        bytes.push_back(
            static_cast<std::uint8_t>(hex_value(text[i]) * 16 + hex_value(text[i + 1])));
        i += 2;
    }
    if (bytes.size() > kMaxSearchBytes) {
        bytes.resize(kMaxSearchBytes);
    }
    return HexPatternError::kNone;
}

std::vector<std::uint8_t> character_pattern(std::string_view text, bool case_sensitive) {
    std::vector<std::uint8_t> pattern;
    pattern.reserve(text.size());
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
    if (pattern.empty()) {
        return result;
    }
    std::size_t size = request.buffer_size;
    std::unique_ptr<std::uint8_t[]> buffer;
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
    std::vector<std::uint8_t> table(256);
    for (int c = 0; c < 256; ++c) {
        table[static_cast<std::size_t>(c)] =
            request.fold_case ? fold(static_cast<std::uint8_t>(c)) : static_cast<std::uint8_t>(c);
    }
    const std::uint8_t first = pattern[0];
    std::uint64_t position = request.start;
    while (position < length) {
        if (request.cancel && request.cancel()) {
            result.end = SearchEnd::kCancelled;
            return result;
        }
        const std::size_t got = io.read_at(position, std::span(buffer.get(), size));
        if (got == 0) {
            break;
        }
        if (got >= pattern.size()) {
            const std::size_t last = got - pattern.size();
            const std::uint8_t* data = buffer.get();
            for (std::size_t p = 0; p <= last; ++p) {
                if (table[data[p]] != first) {
                    continue;
                }
                std::size_t k = 1;
                while (k < pattern.size() && table[data[p + k]] == pattern[k]) {
                    ++k;
                }
                if (k == pattern.size()) {
                    result.end = SearchEnd::kFound;
                    result.offset = position + p;
                    return result;
                }
            }
        }
        // A full read overlaps the next one by the pattern's length.
        if (got == size) {
            position += got - pattern.size() + 1;
        } else {
            position += got;
        }
    }
    return result;
}

}  // namespace vellum::editors
