#pragma once
// The GEOS info block of a file on a disk image: its icon, file types,
// addresses, class name, author and description, read from the block the
// directory entry names. No screen code: the file information box and the
// GEOS information tool show it their own ways.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/disk_image.h"
#include "formats/image_io.h"

namespace vellum::formats {

// Byte layout of the info block (the two link bytes included).
inline constexpr std::size_t kGeosIconWidth = 0x02;
inline constexpr std::size_t kGeosIconHeight = 0x03;
inline constexpr std::size_t kGeosIconFormat = 0x04;
inline constexpr std::size_t kGeosIconBitmap = 0x05;
inline constexpr std::size_t kGeosIconBytes = 63;
// The icon is a sprite: 21 rows of 3 bytes, the high bit leftmost.
inline constexpr int kGeosIconRows = 21;
inline constexpr int kGeosIconRowBytes = 3;
inline constexpr int kGeosIconColumns = kGeosIconRowBytes * 8;
inline constexpr std::size_t kGeosC64Type = 0x44;
inline constexpr std::size_t kGeosFileType = 0x45;
inline constexpr std::size_t kGeosStructure = 0x46;
inline constexpr std::size_t kGeosLoadAddress = 0x47;
inline constexpr std::size_t kGeosEndAddress = 0x49;
inline constexpr std::size_t kGeosInitAddress = 0x4B;
inline constexpr std::size_t kGeosClassName = 0x4D;
// The class text ends before the GEOS 128 column flags.
inline constexpr std::size_t kGeosClassNameSize = 19;
inline constexpr std::size_t kGeosColumnFlags = 0x60;
// Its bits 7-6.
inline constexpr std::uint8_t kGeosColumnMask = 0xC0;
inline constexpr std::uint8_t kGeos40Only = 0x00;
inline constexpr std::uint8_t kGeos40And80 = 0x40;
inline constexpr std::uint8_t kGeos64Only = 0x80;
inline constexpr std::size_t kGeosAuthor = 0x61;
inline constexpr std::size_t kGeosAuthorSize = 20;
inline constexpr std::size_t kGeosParentName = 0x75;
inline constexpr std::size_t kGeosParentNameSize = 20;
inline constexpr std::size_t kGeosDescription = 0xA0;
inline constexpr std::size_t kGeosDescriptionSize = 96;

struct GeosInfo {
    std::uint8_t c64_type = 0;
    std::uint8_t geos_type = 0;
    std::uint8_t structure = 0;  // 0 sequential, 1 VLIR
    std::uint16_t load_address = 0;
    std::uint16_t end_address = 0;
    std::uint16_t init_address = 0;
    std::uint8_t column_flags = 0;  // bits 7-6: the 40/80-column modes it runs in
    std::array<std::uint8_t, kGeosIconBytes> icon{};
    std::string class_name;  // up to its first zero byte
    std::string author;
    std::string parent_name;
    std::string description;
};

GeosInfo parse_geos_info_block(std::span<const std::uint8_t, kSectorSize> block);

enum class GeosInfoRead {
    kOk,
    kOutsideGeometry,  // the named block does not exist on this image
    kReadFailed,       // the block lies beyond the end of the file
};
GeosInfoRead read_geos_info_block(ImageIo& io, const DiskImage& image, int track, int sector,
                                  GeosInfo& info);

// The icon in half blocks: one text row per two bitmap rows (the last one
// half), each kGeosIconColumns CP437 characters of blank, upper half, lower
// half or full block.
std::vector<std::string> geos_icon_rows(const GeosInfo& info);

// The column modes the file runs in, from the column flags.
std::string_view geos_columns_name(std::uint8_t flags);

// "Sequential" or "VLIR".
std::string_view geos_structure_name(std::uint8_t structure);
// The name of a GEOS file type (byte 0x18 of the directory entry).
std::string_view geos_type_name(std::uint8_t type);

}  // namespace vellum::formats
