#pragma once
// Searching a disk image sector by sector for a typed pattern: the pattern
// rules (ASCII typed to PETSCII, or hex digits in pairs with blanks anywhere)
// are shared by every tool that searches C64 disks.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/cbm_layout.h"
#include "formats/disk_image.h"

namespace vellum::editors {

inline constexpr std::size_t kMaxDiskPatternText = 68;

enum class DiskPatternKind { kAscii, kHex };
enum class DiskPatternError {
    kNone,
    kEmpty,
    kIllegal,    // a character other than a hex digit or a blank
    kOddDigits,  // a digit left without its partner
};

struct DiskPattern {
    std::vector<std::uint8_t> bytes;
    bool fold = false;  // fold 'a'-'z' in the sector before comparing
};

// A typed character as the C64 stores it: 'A'-'Z' + 0x80, 'a'-'z' - 0x20.
std::uint8_t typed_to_petscii(std::uint8_t c);

// ASCII: case sensitive gives the PETSCII bytes; otherwise the pattern and
// the sector are both folded ('a'-'z' - 0x20). HEX: blanks skipped, the
// digits taken in pairs.
DiskPatternError parse_disk_pattern(DiskPatternKind kind, std::string_view text,
                                    bool case_sensitive, DiskPattern& pattern);

// The first match at or after `from` inside one sector, or -1.
int find_in_sector(const DiskPattern& pattern,
                   std::span<const std::uint8_t, formats::kSectorSize> sector, int from);

struct DiskSearchPosition {
    int track = 1;
    int sector = 0;
    int offset = 0;
};
enum class DiskSearchEnd { kFound, kNotFound, kCancelled };
struct DiskSearchResult {
    DiskSearchEnd end = DiskSearchEnd::kNotFound;
    DiskSearchPosition at;  // of the match
};

// Sector order, track by track, from `from`; `cancel` is polled before each
// sector. Sectors past the end of the file are skipped.
DiskSearchResult search_disk(formats::ImageIo& io, const formats::DiskImage& image,
                             const DiskPattern& pattern, const DiskSearchPosition& from,
                             const std::function<bool()>& cancel = {});

}  // namespace vellum::editors
