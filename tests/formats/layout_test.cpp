// The named on-disk layouts: byte order, the directory-sector visitor and the
// image sizes that follow from the zone tables.
#include "formats/cbm_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vellum::formats {
namespace {

TEST(Layout, SixteenBitValuesAreLowByteFirst) {
    std::array<std::uint8_t, 4> bytes{0x11, 0x34, 0x12, 0x22};
    EXPECT_EQ(le16(bytes, 1), 0x1234);
    put_le16(bytes, 2, 0x10203);  // sizes keep their low 16 bits
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{0x11, 0x34, 0x03, 0x02}));
    EXPECT_EQ(le16(bytes, 2), 0x0203);
}

TEST(Layout, SlotVisitorSeesTheEightEntriesInOrderAndStops) {
    std::array<std::uint8_t, kSectorSize> sector{};
    for (std::size_t i = 0; i < sector.size(); ++i) {
        sector[i] = static_cast<std::uint8_t>(i);
    }
    std::vector<int> offsets;
    EXPECT_TRUE(for_each_slot(sector, [&](int offset, std::span<std::uint8_t, 32> entry) {
        offsets.push_back(offset);
        EXPECT_EQ(entry[dir_entry::kType], offset + 2);
        entry[dir_entry::kType] = 0;  // the visitor may change the entry
        return true;
    }));
    EXPECT_EQ(offsets, (std::vector<int>{0x00, 0x20, 0x40, 0x60, 0x80, 0xA0, 0xC0, 0xE0}));
    EXPECT_EQ(sector[0xE2], 0);

    offsets.clear();
    const auto& read_only = sector;
    EXPECT_FALSE(for_each_slot(read_only, [&](int offset, std::span<const std::uint8_t, 32>) {
        offsets.push_back(offset);
        return offset < 0x40;
    }));
    EXPECT_EQ(offsets, (std::vector<int>{0x00, 0x20, 0x40}));
}

// The standard file sizes of each kind.
TEST(Layout, ImageSizesFollowTheGeometry) {
    EXPECT_EQ(kD64Size, 174848u);
    EXPECT_EQ(kD64ErrorsSize, 175531u);
    EXPECT_EQ(kD64FortySize, 196608u);
    EXPECT_EQ(kD64FortyErrorsSize, 197376u);
    EXPECT_EQ(kD71Size, 349696u);
    EXPECT_EQ(kD71ErrorsSize, 351062u);
    EXPECT_EQ(kD81Size, 819200u);
    EXPECT_EQ(kD81ErrorsSize, 822400u);
    EXPECT_EQ(kD80Size, 533248u);
    EXPECT_EQ(kD82Size, 1066496u);
    EXPECT_EQ(blocks_on_disk(kContainerD64, 35), 683);
    EXPECT_EQ(blocks_on_disk(kContainerD71, 70), 1366);
    EXPECT_EQ(blocks_on_disk(kContainerD82, 154), 4166);
}

}  // namespace
}  // namespace vellum::formats
