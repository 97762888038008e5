/*
 * Turns typed search text into a byte pattern and looks for it in a disk image. parse_disk_pattern
 * builds the DiskPattern, either PETSCII, folded ASCII or hex pairs. find_in_sector scans one
 * sector from an offset. search_disk walks tracks and sectors in order from a start position,
 * applying the start offset only to the first sector visited and polling the cancel callback
 * before each read.
 */
#include "editors/disk_search.h"

#include <algorithm>

namespace vellum::editors {

namespace {

// Only 'a'-'z' move, down by 0x20 to 'A'-'Z'; every other byte is returned unchanged.
std::uint8_t fold(std::uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 0x20) : c;
}

int hex_digit(char c) {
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

}  // namespace

// For example, 'A' (0x41) becomes 0xC1 and 'a' (0x61) becomes 0x41; digits, blanks and punctuation
// pass through.
std::uint8_t typed_to_petscii(std::uint8_t c) {
    if (c >= 'A' && c <= 'Z') {
        return static_cast<std::uint8_t>(c + 0x80);
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<std::uint8_t>(c - 0x20);
    }
    return c;
}

DiskPatternError parse_disk_pattern(DiskPatternKind kind, std::string_view text,
                                    bool case_sensitive, DiskPattern& pattern) {
    pattern = DiskPattern{};
    if (text.size() > kMaxDiskPatternText) {
        text = text.substr(0, kMaxDiskPatternText);
    }
    if (kind == DiskPatternKind::kAscii) {
        for (const char ch : text) {
            const auto c = static_cast<std::uint8_t>(ch);
            // Without case sensitivity the pattern holds folded ASCII, so 'a' and 'A' both give
            // 0x41; find_in_sector folds the sector bytes the same way.
            pattern.bytes.push_back(case_sensitive ? typed_to_petscii(c) : fold(c));
        }
        pattern.fold = !case_sensitive;
        return pattern.bytes.empty() ? DiskPatternError::kEmpty : DiskPatternError::kNone;
    }
    // Blanks are skipped anywhere, so "A9 00" and "A 900" both give 0xA9 0x00. "A90" is
    // kOddDigits, and any non-hex character is kIllegal before the digit count is checked.
    std::vector<int> digits;
    for (const char c : text) {
        if (c == ' ') {
            continue;
        }
        const int d = hex_digit(c);
        if (d < 0) {
            return DiskPatternError::kIllegal;
        }
        digits.push_back(d);
    }
    if (digits.empty()) {
        return DiskPatternError::kEmpty;
    }
    if (digits.size() % 2 != 0) {
        return DiskPatternError::kOddDigits;
    }
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        pattern.bytes.push_back(static_cast<std::uint8_t>(digits[i] * 16 + digits[i + 1]));
    }
    return DiskPatternError::kNone;
}

int find_in_sector(const DiskPattern& pattern,
                   std::span<const std::uint8_t, formats::kSectorSize> sector, int from) {
    const int n = static_cast<int>(pattern.bytes.size());
    // A pattern that is empty or longer than a sector can never match.
    if (n == 0 || n > static_cast<int>(formats::kSectorSize)) {
        return -1;
    }
    for (int start = std::max(0, from); start <= static_cast<int>(formats::kSectorSize) - n;
         ++start) {
        bool same = true;
        for (int k = 0; k < n && same; ++k) {
            std::uint8_t b = sector[static_cast<std::size_t>(start + k)];
            if (pattern.fold) {
                b = fold(b);
            }
            same = b == pattern.bytes[static_cast<std::size_t>(k)];
        }
        if (same) {
            return start;
        }
    }
    return -1;
}

DiskSearchResult search_disk(formats::ImageIo& io, const formats::DiskImage& image,
                             const DiskPattern& pattern, const DiskSearchPosition& from,
                             const std::function<bool()>& cancel) {
    DiskSearchResult result;
    formats::SectorBuffer buffer;
    int offset = from.offset;
    for (int t = std::max(1, from.track); t <= image.tracks; ++t) {
        // Only the starting track begins at from.sector; later tracks begin at sector 0.
        const int first = t == from.track ? from.sector : 0;
        for (int s = first; s < image.sectors_per_track[static_cast<std::size_t>(t)]; ++s) {
            if (cancel && cancel()) {
                result.end = DiskSearchEnd::kCancelled;
                return result;
            }
            // A sector that fails to read is passed over, not reported.
            if (formats::read_sector(io, image, buffer, t, s) == 0) {
                const int at = find_in_sector(pattern, buffer.data, offset);
                if (at >= 0) {
                    result.end = DiskSearchEnd::kFound;
                    result.at = DiskSearchPosition{t, s, at};
                    return result;
                }
            }
            offset = 0;
        }
        // Clears the offset even when the starting track had no sectors at or past from.sector, so
        // the offset never carries into the next track.
        offset = 0;
    }
    return result;
}

}  // namespace vellum::editors
