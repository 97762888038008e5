#pragma once
// The F64 companion of a D64: two disk ID bytes, then per sector of a 35-track
// disk in block order a marker character, the data block ID and the data
// checksum. Only a file of exactly 2051 bytes is taken.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/disk_image.h"

namespace vellum::formats {

inline constexpr int kF64Sectors = 683;
inline constexpr std::size_t kF64Size = 2 + 3 * kF64Sectors;  // 2051
inline constexpr std::uint8_t kF64GoodDataId = 7;

struct F64Data {
    std::array<std::uint8_t, 2> id{};
    // marker, data block ID, checksum
    std::array<std::array<std::uint8_t, 3>, kF64Sectors> records{};
};

std::optional<F64Data> parse_f64(std::span<const std::uint8_t> bytes);

// A sector whose data does not match its record.
struct F64Mismatch {
    int track = 0;
    int sector = 0;
    std::uint8_t computed = 0;  // XOR of the 256 data bytes
    std::uint8_t marker = 0;
    std::uint8_t data_id = 0;
    std::uint8_t checksum = 0;
};

// Tracks 1 to 35 of the image in block order; a good sector has the computed
// checksum, data ID 7 and the marker '+' or '-'.
std::vector<F64Mismatch> f64_mismatches(ImageIo& io, const DiskImage& image, const F64Data& f64);

}  // namespace vellum::formats
