// The GEOS info block reader on arbitrary bytes. Input: one byte choosing the
// kind, the track and sector of the info block, then the image's bytes from
// its start (the rest zero; a cut file when the third byte says so).
// Checked: a block is read only when the geometry has it, and nothing is
// written; the texts stay within their fields, the icon is 11 rows of 24
// half-block characters, and every name lookup answers.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/container_type.h"
#include "formats/disk_image.h"
#include "formats/geos_info.h"
#include "formats/image_io.h"

using namespace vellum::formats;

namespace {

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

constexpr std::array<std::uint8_t, 6> kKinds = {kContainerD64, kContainerD64, kContainerD71,
                                                kContainerD81, kContainerD80, kContainerD82};

void check_info(const GeosInfo& info) {
    check(info.class_name.size() <= kGeosClassNameSize);
    check(info.author.size() <= kGeosAuthorSize);
    check(info.parent_name.size() <= kGeosParentNameSize);
    check(info.description.size() <= kGeosDescriptionSize);
    const std::vector<std::string> rows = geos_icon_rows(info);
    check(rows.size() == (kGeosIconRows + 1) / 2);
    for (const std::string& row : rows) {
        check(row.size() == kGeosIconColumns);
        for (const char c : row) {
            check(c == ' ' || c == '\xDF' || c == '\xDC' || c == '\xDB');
        }
    }
    check(!geos_columns_name(info.column_flags).empty());
    check(!geos_type_name(info.geos_type).empty());
    check(!geos_structure_name(info.structure).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    DiskImage image;
    image.forty_tracks = data[0] % kKinds.size() == 1;
    set_image_geometry(image, kKinds[data[0] % kKinds.size()]);
    const int track = data[1];
    const int sector = data[2];
    const bool cut = (data[3] & 1) != 0;
    data += 4;
    size -= 4;
    const std::uint64_t whole = static_cast<std::uint64_t>(total_blocks(image)) * kSectorSize;
    std::vector<std::uint8_t> bytes(cut ? std::min<std::uint64_t>(size, whole) : whole, 0);
    std::copy_n(data, std::min<std::size_t>(size, bytes.size()), bytes.begin());
    MemoryImage io(bytes, false);
    GeosInfo info;
    const GeosInfoRead result = read_geos_info_block(io, image, track, sector, info);
    check(io.write_calls() == 0);
    if (!is_valid_block(image, track, sector)) {
        check(result == GeosInfoRead::kOutsideGeometry);
    }
    if (result == GeosInfoRead::kOk) {
        check(is_valid_block(image, track, sector));
        check(sector_position(image, track, sector) + kSectorSize <= bytes.size());
    }
    check_info(info);
    if (size >= kSectorSize) {
        std::array<std::uint8_t, kSectorSize> block{};
        std::copy_n(data, kSectorSize, block.begin());
        check_info(parse_geos_info_block(block));
    }
    return 0;
}
