// The ZipCode record decoder, a set's checks, its disk view and the file-set
// listing on arbitrary bytes. Input: a byte choosing the part count, then
// the part bytes split at 0xF7 0xF7 markers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/chain_reader.h"
#include "formats/zipcode.h"

using namespace vellum::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool forty = (data[0] & 1) != 0;
    std::vector<std::vector<std::uint8_t>> chunks(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (i + 1 < size && data[i] == 0xF7 && data[i + 1] == 0xF7) {
            chunks.emplace_back();
            ++i;
            continue;
        }
        chunks.back().push_back(data[i]);
    }
    // Single records in both sizes.
    SectorBuffer buffer;
    std::size_t pos = 0;
    read_zipcode_sector(chunks[0], pos, (data[0] & 2) != 0, buffer);

    ZipParts parts;
    parts.tracks = forty ? 40 : 35;
    for (std::size_t i = 0; i < parts.bytes.size() && i < chunks.size(); ++i) {
        parts.bytes[i] = chunks[i];
        parts.present[i] = true;
    }
    ZipSectorTable table{};
    if (check_zipcode_set(parts, table).error == 0) {
        ZipDiskImage io(parts, table);
        DiskImage image;
        image.forty_tracks = forty;
        set_image_geometry(image, kContainerZipDisk);
        std::vector<std::uint8_t> out;
        read_file_chain(io, image, BlockPos{18, 1}, out);
    }
    std::vector<std::uint8_t> image;
    zipcode_set_to_image(parts, (data[0] & 4) != 0, image);

    std::vector<PanelEntry> rows;
    std::vector<std::vector<std::uint8_t>> file_parts(chunks.begin() + 1, chunks.end());
    list_zipcode_file_set_bytes(chunks[0], file_parts, rows);
    return 0;
}
