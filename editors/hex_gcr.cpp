/*
 * Converts one GCR sector header or data block between its encoded bytes and its decoded fields.
 * Decoding records the first invalid group. Encoding recomputes the checksum from the edited
 * fields, then writes the encoded form back. Callers decode, edit the fields, and then encode into
 * a buffer of the same encoded size.
 */
#include "editors/hex_gcr.h"

namespace vellum::editors {

std::size_t gcr_encoded_size(GcrBlock kind) {
    return kind == GcrBlock::kHeader ? formats::gcr_header::kGcrSize : formats::gcr_data::kGcrSize;
}

std::size_t gcr_decoded_size(GcrBlock kind) {
    return kind == GcrBlock::kHeader ? formats::gcr_header::kSize : formats::gcr_data::kSize;
}

// Only the first gcr_encoded_size(kind) bytes of `gcr` are read. The decoded bytes go to the front
// of `bytes`, so for a header everything past its decoded size stays zero.
GcrFields decode_gcr_block(GcrBlock kind, std::span<const std::uint8_t> gcr) {
    GcrFields fields;
    fields.kind = kind;
    fields.first_invalid =
        formats::gcr_decode(gcr.first(gcr_encoded_size(kind)),
                            std::span<std::uint8_t>(fields.bytes.data(), gcr_decoded_size(kind)));
    return fields;
}

void encode_gcr_block(GcrFields& fields, std::span<std::uint8_t> gcr) {
    auto& b = fields.bytes;
    if (fields.kind == GcrBlock::kHeader) {
        using namespace formats::gcr_header;
        // The checksum is always overwritten from sector, track and both ID bytes, so a value
        // typed into the Checksum field is lost.
        b[kChecksum] = static_cast<std::uint8_t>(b[kSector] ^ b[kTrack] ^ b[kId2] ^ b[kId1]);
    } else {
        using namespace formats::gcr_data;
        // The data checksum is the XOR of the kSectorSize bytes from kData on, and it likewise
        // replaces any edited checksum.
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < formats::kSectorSize; ++i) {
            sum ^= b[kData + i];
        }
        b[kChecksum] = sum;
    }
    formats::gcr_encode(std::span<const std::uint8_t>(b.data(), gcr_decoded_size(fields.kind)),
                        gcr.first(gcr_encoded_size(fields.kind)));
}

}  // namespace vellum::editors
