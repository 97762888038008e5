// The GEOS info block reader: the fields by their places, the icon in half
// blocks, the column flags, and blocks the geometry or the file lacks.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "disk_fixture.h"
#include "formats/geos_info.h"

namespace vellum::formats {
namespace {

using Block = std::array<std::uint8_t, kSectorSize>;

void put_text(Block& block, std::size_t at, const std::string& text) {
    std::copy(text.begin(), text.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
}

Block sample_block() {
    Block block{};
    block[0] = 0x00;
    block[1] = 0xFF;
    block[kGeosIconWidth] = 3;
    block[kGeosIconHeight] = 21;
    block[kGeosIconFormat] = 0xBF;
    block[kGeosC64Type] = 0x83;
    block[kGeosFileType] = 6;
    block[kGeosStructure] = 1;
    block[kGeosLoadAddress] = 0x00;
    block[kGeosLoadAddress + 1] = 0x04;
    block[kGeosEndAddress] = 0xFF;
    block[kGeosEndAddress + 1] = 0x5F;
    block[kGeosInitAddress] = 0x34;
    block[kGeosInitAddress + 1] = 0x12;
    put_text(block, kGeosClassName, "geoWrite    V2.1");
    put_text(block, kGeosAuthor, "Someone");
    put_text(block, kGeosParentName, "geoWrite");
    put_text(block, kGeosDescription, "A word processor.\rSecond line.");
    block[kGeosColumnFlags] = kGeos40And80;
    return block;
}

TEST(GeosInfo, FieldsComeFromTheirPlaces) {
    const GeosInfo info = parse_geos_info_block(sample_block());
    EXPECT_EQ(info.c64_type, 0x83);
    EXPECT_EQ(info.geos_type, 6);
    EXPECT_EQ(info.structure, 1);
    EXPECT_EQ(info.load_address, 0x0400);
    EXPECT_EQ(info.end_address, 0x5FFF);
    EXPECT_EQ(info.init_address, 0x1234);
    EXPECT_EQ(info.class_name, "geoWrite    V2.1");
    EXPECT_EQ(info.author, "Someone");
    EXPECT_EQ(info.parent_name, "geoWrite");
    EXPECT_EQ(info.description, "A word processor.\rSecond line.");
    EXPECT_EQ(info.column_flags, kGeos40And80);
    EXPECT_EQ(geos_type_name(info.geos_type), "Application");
    EXPECT_EQ(geos_structure_name(info.structure), "VLIR");
}

// A class text with no zero byte ends before the column flags; the other
// texts end at their field's end.
TEST(GeosInfo, FullTextFieldsStayInsideTheirFields) {
    Block block{};
    for (std::size_t i = kGeosClassName; i < kGeosDescription + kGeosDescriptionSize; ++i) {
        block[i] = 'x';
    }
    block[kGeosColumnFlags] = 0xC0;
    const GeosInfo info = parse_geos_info_block(block);
    EXPECT_EQ(info.class_name, std::string(19, 'x'));
    EXPECT_EQ(info.author, std::string(20, 'x'));
    EXPECT_EQ(info.parent_name, std::string(20, 'x'));
    EXPECT_EQ(info.description, std::string(96, 'x'));
    EXPECT_EQ(info.column_flags, 0xC0);
}

TEST(GeosInfo, ColumnFlagsNameTheModes) {
    const struct {
        std::uint8_t flags;
        const char* name;
    } cases[] = {
        {0x00, "40 columns only"}, {0x40, "40 and 80 columns"}, {0x80, "GEOS 64 only"},
        {0xC0, "80 columns only"}, {0x3F, "40 columns only"},   {0x7F, "40 and 80 columns"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(geos_columns_name(c.flags), c.name) << int{c.flags};
    }
}

// Two bitmap rows to a text row: upper half, lower half, both or none; the
// 21st row shares its text row with nothing below it.
TEST(GeosInfo, IconInHalfBlocks) {
    GeosInfo info;
    // Row 0: the leftmost pixel and the whole third byte; row 1: the leftmost
    // pixel and the second one. Row 20: the rightmost pixel.
    info.icon[0] = 0x80;
    info.icon[2] = 0xFF;
    info.icon[3] = 0xC0;
    info.icon[20 * 3 + 2] = 0x01;
    const std::vector<std::string> rows = geos_icon_rows(info);
    ASSERT_EQ(rows.size(), 11u);
    for (const std::string& row : rows) {
        EXPECT_EQ(row.size(), 24u);
    }
    EXPECT_EQ(rows[0][0], '\xDB');  // both
    EXPECT_EQ(rows[0][1], '\xDC');  // lower only
    EXPECT_EQ(rows[0][2], ' ');
    EXPECT_EQ(rows[0].substr(16), std::string(8, '\xDF'));  // upper only
    EXPECT_EQ(rows[10], std::string(23, ' ') + "\xDF");
    for (int r = 1; r < 10; ++r) {
        EXPECT_EQ(rows[static_cast<std::size_t>(r)], std::string(24, ' ')) << r;
    }
}

TEST(GeosInfo, ReadsTheNamedBlockOfAnImage) {
    test::DiskBuilder b(kContainerD64);
    const Block block = sample_block();
    std::copy(block.begin(), block.end(), b.sector(35, 0).begin());
    auto io = b.io(false);
    GeosInfo info;
    ASSERT_EQ(read_geos_info_block(*io, b.image(), 35, 0, info), GeosInfoRead::kOk);
    EXPECT_EQ(info.class_name, "geoWrite    V2.1");
}

// Blocks the geometry lacks are never read; a file cut short fails the read.
TEST(GeosInfo, BadBlocksAreRefused) {
    const struct {
        const char* what;
        int track;
        int sector;
        std::size_t cut_to;  // 0: the whole image
        GeosInfoRead expected;
    } cases[] = {
        {"track 0", 0, 0, 0, GeosInfoRead::kOutsideGeometry},
        {"track 36 of 35", 36, 0, 0, GeosInfoRead::kOutsideGeometry},
        {"sector 21 of track 1", 1, 21, 0, GeosInfoRead::kOutsideGeometry},
        {"sector 17 of track 35", 35, 17, 0, GeosInfoRead::kOutsideGeometry},
        {"past a cut file", 35, 0, 100000, GeosInfoRead::kReadFailed},
    };
    for (const auto& c : cases) {
        test::DiskBuilder b(kContainerD64);
        std::vector<std::uint8_t> bytes = b.bytes();
        if (c.cut_to != 0) {
            bytes.resize(c.cut_to);
        }
        MemoryImage io(bytes, false);
        GeosInfo info;
        info.author = "kept";
        EXPECT_EQ(read_geos_info_block(io, b.image(), c.track, c.sector, info), c.expected)
            << c.what;
        EXPECT_EQ(info.author, "kept") << c.what;
    }
}

}  // namespace
}  // namespace vellum::formats
