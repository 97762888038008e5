#pragma once
// The hex editor's GCR conversion of one sector header or data block lying
// in a file: decoded into its fields, edited, its checksum recomputed and
// encoded back over the same bytes.
#include <array>
#include <cstdint>
#include <span>

#include "formats/gcr.h"

namespace vellum::editors {

enum class GcrBlock { kHeader, kData };

struct GcrFields {
    GcrBlock kind = GcrBlock::kHeader;
    // The decoded block: 8 bytes of a header, 260 of a data block.
    std::array<std::uint8_t, formats::gcr_data::kSize> bytes{};
    // The first invalid 5-bit group (counted over the block), or -1.
    int first_invalid = -1;
};

// Encoded and decoded sizes of a block kind.
std::size_t gcr_encoded_size(GcrBlock kind);
std::size_t gcr_decoded_size(GcrBlock kind);

// `gcr` must hold gcr_encoded_size(kind) bytes.
GcrFields decode_gcr_block(GcrBlock kind, std::span<const std::uint8_t> gcr);
// Recomputes the checksum and encodes back into `gcr` (the same size).
void encode_gcr_block(GcrFields& fields, std::span<std::uint8_t> gcr);

}  // namespace vellum::editors
