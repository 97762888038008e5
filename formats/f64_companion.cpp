/*
 * Parses an F64 companion file and checks a D64's sectors against it. parse_f64 accepts only
 * exactly kF64Size bytes and splits them into the ID pair and 683 three-byte records.
 * f64_mismatches reads the image's sectors in block order, XORs each one's data bytes, and reports
 * every sector whose record disagrees with that sum, the good data ID or the marker.
 */
#include "formats/f64_companion.h"

#include <algorithm>

namespace vellum::formats {

namespace {
constexpr int kF64Tracks = 35;
}

std::optional<F64Data> parse_f64(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kF64Size) {
        return std::nullopt;
    }
    F64Data data;
    data.id = {bytes[0], bytes[1]};
    // Record i starts at byte 2 + 3i; for example, record 1 occupies bytes 5 to 7.
    for (std::size_t i = 0; i < static_cast<std::size_t>(kF64Sectors); ++i) {
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(2 + 3 * i), 3,
                    data.records[i].begin());
    }
    return data;
}

std::vector<F64Mismatch> f64_mismatches(ImageIo& io, const DiskImage& image, const F64Data& f64) {
    std::vector<F64Mismatch> found;
    SectorBuffer buffer;
    std::size_t index = 0;
    // Stops at the smaller of 35 and the image's track count. `index` runs across tracks so that
    // it equals the block number, and is capped at kF64Sectors so records are never overrun.
    for (int t = 1; t <= std::min<int>(kF64Tracks, image.tracks); ++t) {
        for (int s = 0; s < image.sectors_per_track[static_cast<std::size_t>(t)] &&
                        index < static_cast<std::size_t>(kF64Sectors);
             ++s, ++index) {
            read_sector(io, image, buffer, t, s);
            std::uint8_t sum = 0;
            for (const std::uint8_t b : buffer.data) {
                sum ^= b;
            }
            const auto& record = f64.records[index];
            const bool marker_ok = record[0] == '+' || record[0] == '-';
            if (sum == record[2] && record[1] == kF64GoodDataId && marker_ok) {
                continue;
            }
            found.push_back(F64Mismatch{t, s, sum, record[0], record[1], record[2]});
        }
    }
    return found;
}

}  // namespace vellum::formats
