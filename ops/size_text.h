// The texts of the size report: the base a total is measured against, the
// percentage and the lines of " Calculate Sizes ".
#pragma once

#include <cstdint>
#include <string>

#include "ops/host_tree.h"

namespace vellum::ops {

struct SizeBase {
    std::uint64_t value = 0;  // blocks or bytes, as the totals
    std::string name;         // "disk", "D64 file", ...; empty for some kinds
    bool blocks = false;      // totals counted in blocks
};

// The base of a container panel: D64/X64 and ZipCode sets 664 blocks (749
// with 40 tracks), 19 more with the directory track as file space; D71 1328;
// D81 3160; other kinds the container file's length in bytes.
SizeBase size_base(std::uint8_t container_type, bool forty_tracks, bool x64_header,
                   bool directory_track_space, std::uint64_t file_length);

// "15.06%": total / base x 10000 rounded, as whole part and two decimals;
// "0.00%" for a base of 0.
std::string percent_text(std::uint64_t total, std::uint64_t base);

struct SizeReport {
    std::string text;
    int width = 38;
    int height = 11;
};
SizeReport size_report(bool host, const SelectionCount& count, const SizeBase& base,
                       std::uint64_t cluster);

}  // namespace vellum::ops
