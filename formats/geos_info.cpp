/*
 * Turns one 256-byte GEOS info block into a GeosInfo and renders parts of it as text.
 * parse_geos_info_block reads every field at a fixed offset of the block, with no check on the
 * values. read_geos_info_block first checks the track and sector against the image, then reads
 * that one sector and parses it. The remaining functions only map fields already parsed to display
 * text: icon rows, column modes, structure and type names.
 */
#include "formats/geos_info.h"

#include <array>

namespace vellum::formats {

namespace {

// Copies up to `size` bytes and stops early at the first zero byte or at the end of the block. The
// description field at 0xA0 with 96 bytes ends exactly at byte 255.
std::string text_field(std::span<const std::uint8_t, kSectorSize> block, std::size_t at,
                       std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size && at + i < block.size(); ++i) {
        const std::uint8_t c = block[at + i];
        if (c == 0) {
            break;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// Little-endian, low byte first: bytes 0x01 0x08 give 0x0801. There is no bounds check here, so
// `at + 1` must lie inside the block.
std::uint16_t word_at(std::span<const std::uint8_t, kSectorSize> block, std::size_t at) {
    return static_cast<std::uint16_t>(block[at] | block[at + 1] << 8);
}

constexpr std::array<std::string_view, 16> kTypeNames = {
    "Non-GEOS",         "BASIC",          "Assembler",    "Data file",
    "System file",      "Desk accessory", "Application",  "Application data",
    "Font file",        "Printer driver", "Input driver", "Disk driver",
    "System boot file", "Temporary",      "Auto-execute", "Input driver 128"};

}  // namespace

GeosInfo parse_geos_info_block(std::span<const std::uint8_t, kSectorSize> block) {
    GeosInfo info;
    info.c64_type = block[kGeosC64Type];
    info.geos_type = block[kGeosFileType];
    info.structure = block[kGeosStructure];
    info.load_address = word_at(block, kGeosLoadAddress);
    info.end_address = word_at(block, kGeosEndAddress);
    info.init_address = word_at(block, kGeosInitAddress);
    info.column_flags = block[kGeosColumnFlags];
    // The 63 bitmap bytes run from offset 5 through 0x43, just before the C64 type at 0x44.
    for (std::size_t i = 0; i < kGeosIconBytes; ++i) {
        info.icon[i] = block[kGeosIconBitmap + i];
    }
    info.class_name = text_field(block, kGeosClassName, kGeosClassNameSize);
    info.author = text_field(block, kGeosAuthor, kGeosAuthorSize);
    info.parent_name = text_field(block, kGeosParentName, kGeosParentNameSize);
    info.description = text_field(block, kGeosDescription, kGeosDescriptionSize);
    return info;
}

GeosInfoRead read_geos_info_block(ImageIo& io, const DiskImage& image, int track, int sector,
                                  GeosInfo& info) {
    // Geometry is checked first, so sector_position only ever sees a block that exists on this
    // image.
    if (!is_valid_block(image, track, sector)) {
        return GeosInfoRead::kOutsideGeometry;
    }
    std::array<std::uint8_t, kSectorSize> block{};
    const std::uint64_t at = sector_position(image, track, sector);
    // A short read counts as a failure. On both failure paths `info` is left as the caller passed
    // it.
    if (io.read_at(at, block) != block.size()) {
        return GeosInfoRead::kReadFailed;
    }
    info = parse_geos_info_block(block);
    return GeosInfoRead::kOk;
}

std::vector<std::string> geos_icon_rows(const GeosInfo& info) {
    constexpr char kBlank = ' ';
    constexpr char kUpperHalf = '\xDF';
    constexpr char kLowerHalf = '\xDC';
    constexpr char kFullBlock = '\xDB';
    // Rows past the last return blank, so the bitmap's 21st row pairs with an empty lower half.
    // Column 10 of row 2 is byte 2*3 + 10/8 = 7, tested with mask 0x80 >> 2 = 0x20.
    const auto pixel = [&info](int row, int column) {
        if (row >= kGeosIconRows) {
            return false;
        }
        const std::size_t at = static_cast<std::size_t>(row * kGeosIconRowBytes + column / 8);
        return (info.icon[at] & (0x80 >> (column % 8))) != 0;
    };
    std::vector<std::string> rows;
    // Rows 0, 2, …, 20 give 11 text rows, and each text row is 24 characters.
    for (int row = 0; row < kGeosIconRows; row += 2) {
        std::string text;
        for (int column = 0; column < kGeosIconColumns; ++column) {
            const bool upper = pixel(row, column);
            const bool lower = pixel(row + 1, column);
            text.push_back(upper ? (lower ? kFullBlock : kUpperHalf)
                                 : (lower ? kLowerHalf : kBlank));
        }
        rows.push_back(std::move(text));
    }
    return rows;
}

std::string_view geos_columns_name(std::uint8_t flags) {
    // Only bits 7-6 count, so the value 0xC0 falls to the default case.
    switch (flags & kGeosColumnMask) {
        case kGeos40Only:
            return "40 columns only";
        case kGeos40And80:
            return "40 and 80 columns";
        case kGeos64Only:
            return "GEOS 64 only";
        default:
            return "80 columns only";
    }
}

std::string_view geos_structure_name(std::uint8_t structure) {
    // Any value other than 1, including bad ones, is shown as sequential.
    return structure == 1 ? "VLIR" : "Sequential";
}

std::string_view geos_type_name(std::uint8_t type) {
    // Types 16 and above give "Unknown" instead of indexing past the table.
    return type < kTypeNames.size() ? kTypeNames[type] : "Unknown";
}

}  // namespace vellum::formats
