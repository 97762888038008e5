#pragma once
// Split: one file into numbered parts NAME.001, NAME.002, ... of a disk's
// worth of bytes or a size of the user's; Combine: files one after the other
// into one. Both write every output under a temporary name first, so a
// cancel or a failure leaves no part and no half file behind.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/image_io.h"
#include "formats/prompter.h"

namespace vellum::ops {

inline constexpr int kMaxSplitParts = 999;
// A custom part is held in memory while it is written.
inline constexpr std::uint64_t kMaxCustomPartSize = 64ull << 20;

struct SplitSize {
    const char* label;
    std::uint64_t bytes;  // the disk's free blocks of 254 data bytes
};
inline constexpr std::array<SplitSize, 3> kSplitSizes = {{
    {"D64 (168,656 bytes)", 664 * 254},
    {"D71 (337,312)", 1328 * 254},
    {"D81 (802,640)", 3160 * 254},
}};

// Polled between blocks with the bytes done and the total; true stops.
using ToolProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

enum class ToolEnd {
    kDone,
    kCancelled,  // Esc, or Cancel at the exists question: nothing written
    kRefused,    // a message said why: nothing written
    kFailed,     // a write failed: nothing written; `error` holds the errno
};

struct SplitRequest {
    std::string directory;  // where the parts go
    std::string base;       // NAME of NAME.001
    std::uint64_t part_size = kSplitSizes[0].bytes;
    std::vector<std::string> sources;  // host paths an output must never replace
    ToolProgress progress;
};

struct ToolOutcome {
    ToolEnd end = ToolEnd::kDone;
    int count = 0;  // parts written, or files combined
    int error = 0;
    std::string failed;  // the output that could not be written
};

// The parts' names: base + ".001" ...
std::string part_name(const std::string& base, int number);
// How many parts a size makes (at least one).
std::uint64_t part_count(std::uint64_t size, std::uint64_t part_size);

ToolOutcome split_file(formats::ImageIo& source, const SplitRequest& request,
                       formats::Prompter& prompter);

// The name a combined file is offered: the first name without a ".NNN" part
// number.
std::string combined_name(const std::string& first);

ToolOutcome combine_files(std::span<formats::ImageIo* const> sources, const std::string& target,
                          std::span<const std::string> source_paths, formats::Prompter& prompter,
                          const ToolProgress& progress = {});

}  // namespace vellum::ops
