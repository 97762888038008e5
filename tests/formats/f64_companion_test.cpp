/*
 * Tests reading an F64 companion file and comparing its per-sector records with a D64 image.
 * good_f64 builds a file of the exact size with ID "AB" and one three-byte record per sector
 * (marker, data ID, checksum), all matching a blank disk. One test checks that other sizes are
 * rejected; the other alters single records and one disk sector and expects f64_mismatches to
 * report each.
 */
#include "formats/f64_companion.h"

#include <gtest/gtest.h>

#include <vector>

#include "disk_fixture.h"
#include "formats/container_type.h"

namespace vellum::formats {
namespace {

std::vector<std::uint8_t> good_f64() {
    std::vector<std::uint8_t> bytes(kF64Size, 0);
    bytes[0] = 'A';
    bytes[1] = 'B';
    for (int i = 0; i < kF64Sectors; ++i) {
        // Record i starts at 2 + 3 * i, after the two ID bytes; for example, record 1 occupies
        // bytes 5 to 7.
        bytes[static_cast<std::size_t>(2 + 3 * i)] = i % 2 == 0 ? '+' : '-';
        bytes[static_cast<std::size_t>(3 + 3 * i)] = kF64GoodDataId;
        bytes[static_cast<std::size_t>(4 + 3 * i)] = 0;  // blank sectors XOR to 0
    }
    return bytes;
}

TEST(F64Companion, OnlyTheExactSizeIsTaken) {
    std::vector<std::uint8_t> bytes = good_f64();
    EXPECT_TRUE(parse_f64(bytes).has_value());
    for (const std::size_t size : {std::size_t{0}, kF64Size - 1, kF64Size + 1, std::size_t{5000}}) {
        bytes.resize(size, 0);
        EXPECT_FALSE(parse_f64(bytes).has_value()) << size;
    }
}

TEST(F64Companion, MismatchesOfChecksumDataIdAndMarker) {
    std::vector<std::uint8_t> f64 = good_f64();
    test::DiskBuilder disk(kContainerD64);
    disk.sector(1, 0)[7] = 0x11;       // block 0: checksum now 0x11
    f64[3 + 3 * 1] = 8;                // block 1: data ID 8
    f64[2 + 3 * 2] = '?';              // block 2: unknown marker
    const int last = kF64Sectors - 1;  // 35/16
    f64[static_cast<std::size_t>(4 + 3 * last)] = 0x22;
    const auto data = parse_f64(f64);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->id[0], 'A');
    // Only the F64's own blocks: 18/0 and 18/1 hold BAM and directory bytes.
    auto io = disk.io();
    std::vector<F64Mismatch> found = f64_mismatches(*io, disk.image(), *data);
    std::erase_if(found, [](const F64Mismatch& m) { return m.track == 18; });
    // Four mismatches in block order: block 0's checksum, block 1's data ID, block 2's marker, and
    // the last record's 0x22 against the blank sector's 0.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].track, 1);
    EXPECT_EQ(found[0].sector, 0);
    EXPECT_EQ(found[0].computed, 0x11);
    EXPECT_EQ(found[1].data_id, 8);
    EXPECT_EQ(found[2].marker, '?');
    EXPECT_EQ(found[3].track, 35);
    EXPECT_EQ(found[3].sector, 16);
    EXPECT_EQ(found[3].checksum, 0x22);
}

}  // namespace
}  // namespace vellum::formats
