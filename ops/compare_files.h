#pragma once
// Compare: two entries' bytes side by side (host files or members of images,
// read through the same images the viewers use), the first difference, the
// sizes and the count of differing bytes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/image_io.h"

namespace vellum::ops {

struct CompareResult {
    bool cancelled = false;
    bool identical = false;
    std::uint64_t size_a = 0;
    std::uint64_t size_b = 0;
    // The first offset where the bytes differ, or the shorter size when one
    // file is the start of the other.
    std::uint64_t first_difference = 0;
    // Offsets below the shorter size whose bytes differ (as `cmp -l` lists them).
    std::uint64_t differing = 0;
};

// Polled between buffers with the bytes done and the total; true stops.
using CompareProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

CompareResult compare_images(formats::ImageIo& a, formats::ImageIo& b,
                             const CompareProgress& progress = {});

// The attention box of one compared pair.
std::vector<std::string> compare_message(const CompareResult& result);
// One report line of a pair in a run of several.
std::string compare_report_line(const std::string& name, const CompareResult& result);

}  // namespace vellum::ops
