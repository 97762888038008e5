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

#include "formats/disk_image.h"
#include "formats/image_io.h"

namespace vellum::formats {

// Byte layout of the info block (the two link bytes included).
inline constexpr std::size_t kGeosIconWidth = 0x02;
inline constexpr std::size_t kGeosIconHeight = 0x03;
inline constexpr std::size_t kGeosIconBitmap = 0x05;
inline constexpr std::size_t kGeosIconBytes = 63;
inline constexpr std::size_t kGeosC64Type = 0x44;
inline constexpr std::size_t kGeosFileType = 0x45;
inline constexpr std::size_t kGeosStructure = 0x46;
inline constexpr std::size_t kGeosLoadAddress = 0x47;
inline constexpr std::size_t kGeosEndAddress = 0x49;
inline constexpr std::size_t kGeosInitAddress = 0x4B;
inline constexpr std::size_t kGeosClassName = 0x4D;
inline constexpr std::size_t kGeosClassNameSize = 20;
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

// "Sequential" or "VLIR".
std::string_view geos_structure_name(std::uint8_t structure);
// The name of a GEOS file type (byte 0x18 of the directory entry).
std::string_view geos_type_name(std::uint8_t type);

}  // namespace vellum::formats
