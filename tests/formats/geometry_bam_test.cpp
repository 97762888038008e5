/*
 * Checks the disk geometry tables, sector reads and writes, where each track's BAM entry sits, and
 * the allocation counts, all against fixed cases. Parameterized suites feed rows of expected
 * numbers through make_geometry and compare tracks, directory place, block totals and per-track
 * offsets. The BAM layout suite seeds bytes at an expected sector and offset, reads them with
 * read_bam, changes the entry and checks that write_bam puts it back at the same bytes. The
 * allocation tests start from init_empty_bam and follow blocks_free and each track's count
 * (bam[track - 1][0]) through allocate, free and toggle calls, including blocks out of range and
 * damaged counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "disk_fixture.h"
#include "formats/bam.h"
#include "formats/disk_image.h"

namespace vellum::formats {
namespace {

using test::default_options;
using test::make_geometry;

// One geometry row: the type and 40-track flag given to make_geometry, the expected tracks,
// directory track, first directory sector, DOS version byte and total blocks, then one probe track
// with its expected sector count and byte offset.
struct GeometryCase {
    std::uint8_t type;
    bool forty;
    int tracks, dir, first_sector, dos_byte, blocks;
    int probe_track, probe_spt;
    std::uint32_t probe_offset;
};

class Geometry : public ::testing::TestWithParam<GeometryCase> {};

// The partition spans track 1 to the last track in every row, and blocks_before_track must equal
// the probe offset divided by 256, since these tables have no header; for example, offset 0x16500
// = 91392 bytes gives 357 blocks.
TEST_P(Geometry, TablesMatchTheDiskKind) {
    const GeometryCase& c = GetParam();
    const DiskImage image = make_geometry(c.type, c.forty);
    EXPECT_EQ(image.tracks, c.tracks);
    EXPECT_EQ(image.directory_track, c.dir);
    EXPECT_EQ(image.first_directory_sector, c.first_sector);
    EXPECT_EQ(image.dos_version_byte, c.dos_byte);
    EXPECT_EQ(total_blocks(image), c.blocks);
    EXPECT_EQ(image.partition_first_track, 1);
    EXPECT_EQ(image.partition_last_track, c.tracks);
    EXPECT_EQ(image.sectors_per_track[c.probe_track], c.probe_spt);
    EXPECT_EQ(image.track_offset[c.probe_track], c.probe_offset);
    EXPECT_EQ(image.blocks_before_track[c.probe_track], c.probe_offset / 256);
}

// Offsets are sums of sectors per track. Tracks 1-17 have 21 sectors, so track 18 starts at 17*21
// = 357 blocks (0x16500). Tracks 18-24 add 7*19, so track 25 starts at 490 blocks (0x1EA00), and
// tracks 25-30 add 6*18 to reach 598. With 40 tracks, 683 + 4*17 = 751 blocks precede track 40,
// and the total is 768. Type 9 starts track 36 at 683*256 and repeats track 18's offset for track
// 53. Type 10 has 40 sectors per track, and type 24 has 29 per track up to track 39.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Geometry,
    ::testing::Values(GeometryCase{1, false, 35, 18, 1, 0x41, 683, 18, 19, 0x16500},
                      GeometryCase{1, false, 35, 18, 1, 0x41, 683, 25, 18, 0x1EA00},
                      GeometryCase{1, false, 35, 18, 1, 0x41, 683, 31, 17, 598 * 256},
                      GeometryCase{1, true, 40, 18, 1, 0x41, 768, 40, 17, 0x2EF00},
                      GeometryCase{8, false, 35, 18, 1, 0x41, 683, 35, 17, 666 * 256},
                      GeometryCase{9, false, 70, 18, 1, 0x41, 1366, 36, 21, 174848},
                      GeometryCase{9, false, 70, 18, 1, 0x41, 1366, 53, 19, 174848 + 0x16500},
                      GeometryCase{9, false, 70, 18, 1, 0x41, 1366, 70, 17, 349696 - 17 * 256},
                      GeometryCase{10, false, 80, 40, 3, 0x44, 3200, 40, 40, 39 * 40 * 256},
                      GeometryCase{24, false, 77, 39, 1, 0x43, 2083, 40, 27, 39 * 29 * 256},
                      GeometryCase{25, false, 154, 39, 1, 0x43, 4166, 78, 29, 2083 * 256},
                      GeometryCase{25, false, 154, 39, 1, 0x43, 4166, 154, 23,
                                   1066496 - 23 * 256}));

// Descriptor 19 with both flag bits set ends as type 1 with a 64-byte header, and here the flags
// give neither 40 tracks nor error bytes. Every sector position moves by the header, so 18/1 sits
// at 64 + 0x16500 + 256.
TEST(Geometry, X64OpensAsD64WithHeaderAndNoVariants) {
    DiskImage image;
    prime_image_descriptor(image, 19 | 0x40 | 0x80);
    set_image_geometry(image, image.type);
    EXPECT_EQ(image.type, 1);
    EXPECT_EQ(image.header_size, 64);
    EXPECT_EQ(image.tracks, 35);
    EXPECT_FALSE(image.error_bytes);
    EXPECT_FALSE(image.forty_tracks);
    EXPECT_EQ(sector_position(image, 1, 0), 64u);
    EXPECT_EQ(sector_position(image, 18, 1), 64u + 0x16500 + 256);
}

// For type 1 the same two flag bits turn on 40 tracks and error bytes, and the error bytes start
// right after the data, at 768 * 256 = 196608.
TEST(Geometry, D64FlagsFromDetection) {
    DiskImage image;
    prime_image_descriptor(image, 1 | 0x40 | 0x80);
    set_image_geometry(image, image.type);
    EXPECT_EQ(image.tracks, 40);
    EXPECT_TRUE(image.error_bytes);
    EXPECT_EQ(error_bytes_position(image), 196608u);
}

// A successful read returns 0. The link fields come from the sector's first two bytes, while data
// keeps all 256 bytes, so data[100] is byte 100 of the sector.
TEST(SectorIo, ReadsTheRightBytesAndSetsTheLink) {
    test::DiskBuilder b(kContainerD64);
    auto sec = b.sector(20, 5);
    sec[0] = 21;
    sec[1] = 7;
    sec[100] = 0x5A;
    MemoryImage io(b.bytes(), false);
    SectorBuffer buffer;
    ASSERT_EQ(read_sector(io, b.image(), buffer, 20, 5), 0);
    EXPECT_EQ(buffer.next_track, 21);
    EXPECT_EQ(buffer.next_sector, 7);
    EXPECT_EQ(buffer.data[100], 0x5A);
    // Reads outside the geometry return 1: track 18 has sectors 0-18, the image has 35 tracks, and
    // track 0 is not a track.
    EXPECT_EQ(read_sector(io, b.image(), buffer, 18, 19), 1);
    EXPECT_EQ(read_sector(io, b.image(), buffer, 36, 0), 1);
    EXPECT_EQ(read_sector(io, b.image(), buffer, 0, 0), 1);
}

// The image is cut to 1000 bytes. Sector 1/2 spans bytes 512-767 and reads whole, while 1/3 would
// need bytes 768-1023 and fails.
TEST(SectorIo, TruncatedFileReadsWhatThereIsAndNeverGrows) {
    test::DiskBuilder b(kContainerD64);
    b.bytes().resize(1000);
    b.bytes()[512] = 9;
    MemoryImage io(b.bytes(), true);
    SectorBuffer buffer;
    EXPECT_EQ(read_sector(io, b.image(), buffer, 1, 2), 0);
    EXPECT_EQ(buffer.data[0], 9);
    EXPECT_EQ(read_sector(io, b.image(), buffer, 1, 3), 1);
    std::array<std::uint8_t, 256> data{};
    // A write fails whether it starts inside the file (1/3) or wholly past it (2/0 at byte 5376),
    // and neither write grows the image.
    EXPECT_EQ(write_sector(io, b.image(), 1, 3, data), 1);
    EXPECT_EQ(write_sector(io, b.image(), 2, 0, data), 1);
    EXPECT_EQ(io.size(), 1000u);
}

// Gives where one track's BAM entry lives: the free count at
// count_track/count_sector/count_offset, and map_length map bytes at the map place. dos_kind
// selects the layout for tracks past 35.
struct BamPlaceCase {
    std::uint8_t type;
    bool forty;
    std::uint8_t dos_kind;
    int track;
    int count_track, count_sector, count_offset;
    int map_track, map_sector, map_offset, map_length;
};

class BamLayout : public ::testing::TestWithParam<BamPlaceCase> {};

TEST_P(BamLayout, ReadsAndWritesTheEntryAtItsPlace) {
    const BamPlaceCase& c = GetParam();
    DiskImage image = make_geometry(c.type, c.forty);
    image.extended_dos_kind = c.dos_kind;
    // A zeroed image of exactly total_blocks sectors, so sector_position offsets index it
    // directly.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(total_blocks(image)) * 256, 0);
    const auto count_at = sector_position(image, c.count_track, c.count_sector) + c.count_offset;
    const auto map_at = sector_position(image, c.map_track, c.map_sector) + c.map_offset;
    // Count 7 and map bytes 0x11, 0x22, 0x33 and so on make each byte of the entry distinct, so a
    // read from a wrong offset shows.
    bytes[count_at] = 7;
    for (int i = 0; i < c.map_length; ++i) {
        bytes[map_at + i] = static_cast<std::uint8_t>(0x11 * (i + 1));
    }
    MemoryImage io(bytes);
    const auto options = default_options();
    read_bam(io, image, options);
    // bam is indexed by track - 1, with the count at index 0 and the map bytes after it.
    EXPECT_EQ(image.bam[c.track - 1][0], 7);
    for (int i = 0; i < c.map_length; ++i) {
        EXPECT_EQ(image.bam[c.track - 1][1 + i], 0x11 * (i + 1));
    }
    // Write a changed entry and find it at the same bytes.
    image.bam[c.track - 1][0] = 3;
    // Only the count and the first map byte are changed before write_bam, and both must appear at
    // the very bytes seeded above.
    image.bam[c.track - 1][1] = 0xEE;
    write_bam(io, image, options);
    EXPECT_EQ(io.bytes()[count_at], 3);
    EXPECT_EQ(io.bytes()[map_at], 0xEE);
}

// For 35 tracks, each entry takes 4 bytes from offset 4 of 18/0, so track 35 counts at 4 + 34*4 =
// 0x8C. Tracks 36-40 start at 0xC0, 0xAC or 0x90 by dos_kind, also 4 bytes apart. Type 9 keeps
// side-two counts one byte each from 0xDD and their 3-byte maps in 53/0 (track 70 is at 34*3 =
// 102). Type 10 uses 6-byte entries: tracks 1-40 in 40/1 and tracks 41-80 in 40/2, with track 40
// at 39*6 = 234.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BamLayout,
    ::testing::Values(BamPlaceCase{1, false, 0, 1, 18, 0, 4, 18, 0, 5, 3},
                      BamPlaceCase{1, false, 0, 35, 18, 0, 0x8C, 18, 0, 0x8D, 3},
                      BamPlaceCase{1, true, 0, 36, 18, 0, 0xC0, 18, 0, 0xC1, 3},
                      BamPlaceCase{1, true, 1, 38, 18, 0, 0xAC + 8, 18, 0, 0xAD + 8, 3},
                      BamPlaceCase{1, true, 2, 40, 18, 0, 0x90 + 16, 18, 0, 0x91 + 16, 3},
                      BamPlaceCase{9, false, 0, 20, 18, 0, 4 + 76, 18, 0, 5 + 76, 3},
                      BamPlaceCase{9, false, 0, 36, 18, 0, 0xDD, 53, 0, 0, 3},
                      BamPlaceCase{9, false, 0, 70, 18, 0, 0xDD + 34, 53, 0, 102, 3},
                      BamPlaceCase{10, false, 0, 1, 40, 1, 0x10, 40, 1, 0x11, 5},
                      BamPlaceCase{10, false, 0, 40, 40, 1, 0x10 + 234, 40, 1, 0x11 + 234, 5},
                      BamPlaceCase{10, false, 0, 41, 40, 2, 0x10, 40, 2, 0x11, 5},
                      BamPlaceCase{10, false, 0, 80, 40, 2, 0x10 + 234, 40, 2, 0x11 + 234, 5}));

// Expected blocks free of a new BAM, with or without files allowed on the directory track.
struct EmptyCase {
    std::uint8_t type;
    bool forty;
    bool dir_track_files;
    int blocks_free;
};

class EmptyBam : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(EmptyBam, BlocksFreeOfANewImage) {
    const EmptyCase& c = GetParam();
    DiskImage image = make_geometry(c.type, c.forty);
    auto options = default_options();
    options.put_files_on_dir_track = c.dir_track_files;
    init_empty_bam(image, options);
    EXPECT_EQ(image.blocks_free, c.blocks_free);
    // In every case here, sector 0 of the directory track is used in a new BAM, whatever the
    // setting.
    EXPECT_EQ(is_block_free(image, image.directory_track, 0), 0);
    // check_bam_counts returns 0 when each track's count agrees with its map.
    EXPECT_EQ(check_bam_counts(image, false, options), 0);
}

// Without the setting the whole directory track is left out: 683 - 19 = 664, 768 - 19 = 749, 1366
// - 2*19 = 1328 (track 53 too) and 3200 - 40 = 3160. With it, 681 and 766 leave two sectors out
// and 3196 leaves four. Type 24 reports 0 blocks free.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EmptyBam,
    ::testing::Values(EmptyCase{1, false, false, 664}, EmptyCase{1, false, true, 681},
                      EmptyCase{1, true, false, 749}, EmptyCase{1, true, true, 766},
                      EmptyCase{9, false, false, 1328}, EmptyCase{10, false, false, 3160},
                      EmptyCase{10, false, true, 3196}, EmptyCase{24, false, false, 0}));

// Allocating 18/5 lowers track 18's own count from 17 to 16 either way, but lowers blocks_free
// only when files may go on the directory track. A second allocate or free of the same block
// returns 0 and changes nothing.
TEST(Allocation, DirectoryTrackCountsOnlyWithTheSetting) {
    for (const bool on : {false, true}) {
        DiskImage image = make_geometry(kContainerD64);
        auto options = default_options();
        options.put_files_on_dir_track = on;
        init_empty_bam(image, options);
        const int before = image.blocks_free;
        EXPECT_EQ(allocate_block(image, options, 18, 5), 1);
        EXPECT_EQ(image.blocks_free, on ? before - 1 : before);
        EXPECT_EQ(image.bam[17][0], 16);
        EXPECT_EQ(allocate_block(image, options, 18, 5), 0);
        EXPECT_EQ(free_block(image, options, 18, 5), 1);
        EXPECT_EQ(free_block(image, options, 18, 5), 0);
        EXPECT_EQ(image.blocks_free, before);
    }
}

// In a new type-9 BAM, block 53/4 is marked used, and freeing it leaves blocks_free at 1328, since
// track 53 is not counted. Track 1 is counted, so allocating 1/0 drops the total to 1327.
TEST(Allocation, D71Track53IsLeftOutOfBlocksFree) {
    DiskImage image = make_geometry(kContainerD71);
    auto options = default_options();
    init_empty_bam(image, options);
    EXPECT_EQ(free_block(image, options, 53, 4), 1);
    EXPECT_EQ(image.blocks_free, 1328);
    EXPECT_EQ(free_block(image, options, 1, 0), 0);
    EXPECT_EQ(allocate_block(image, options, 1, 0), 1);
    EXPECT_EQ(image.blocks_free, 1327);
}

// toggle_block flips one block and reports which way it went, moving blocks_free by one (664, then
// 663, then 664).
TEST(Allocation, ToggleAndBounds) {
    DiskImage image = make_geometry(kContainerD64);
    auto options = default_options();
    init_empty_bam(image, options);
    EXPECT_EQ(toggle_block(image, options, 3, 3), ToggleResult::kAllocated);
    EXPECT_EQ(is_block_free(image, 3, 3), 0);
    EXPECT_EQ(image.blocks_free, 663);
    EXPECT_EQ(toggle_block(image, options, 3, 3), ToggleResult::kFreed);
    EXPECT_EQ(is_block_free(image, 3, 3), 1);
    EXPECT_EQ(image.blocks_free, 664);
    // Blocks outside the geometry are refused and change nothing.
    const auto bam = image.bam;
    // 3/21 is one past track 3's last sector (0-20), while 0/0 and 36/0 fall outside the 35
    // tracks.
    for (const auto& [t, sct] : {std::pair{3, 21}, std::pair{0, 0}, std::pair{36, 0}}) {
        EXPECT_EQ(toggle_block(image, options, t, sct), ToggleResult::kOutsideGeometry) << t;
    }
    EXPECT_EQ(image.bam, bam);
    // A block out of range reads as not free, and allocating it returns 0.
    EXPECT_EQ(is_block_free(image, 3, 21), 0);
    EXPECT_EQ(allocate_block(image, options, 36, 0), 0);
    EXPECT_EQ(image.blocks_free, 664);
}

// A damaged BAM may mark a block free while its track's count, or blocks free,
// is already 0 (or a used block while the count is 255): taking or giving the
// block changes its bit, and the counts stop at their ends instead of wrapping.
TEST(Allocation, CountsNeverWrapOnADamagedBam) {
    // Each case sets the track count and blocks_free, then does one allocate or free of block 3/3
    // and states what both values must be afterwards.
    struct Case {
        const char* what;
        bool allocate;  // else free
        std::uint8_t track_count;
        std::uint16_t blocks_free;
        std::uint8_t expected_count;
        std::uint16_t expected_free;
    };
    // For example, allocating with count 0 and blocks_free 100 clears the bit, keeps the count at
    // 0 and drops blocks_free to 99.
    const Case cases[] = {
        {"track count 0", true, 0, 100, 0, 99},
        {"blocks free 0", true, 5, 0, 4, 0},
        {"both 0", true, 0, 0, 0, 0},
        {"track count 255", false, 255, 100, 255, 101},
    };
    for (const Case& c : cases) {
        DiskImage image = make_geometry(kContainerD64);
        const auto options = default_options();
        init_empty_bam(image, options);
        // Freeing needs a used block, so 3/3 is allocated before the counts are overwritten.
        if (!c.allocate) {
            ASSERT_EQ(allocate_block(image, options, 3, 3), 1);
        }
        image.bam[3 - 1][0] = c.track_count;
        image.blocks_free = c.blocks_free;
        const int done =
            c.allocate ? allocate_block(image, options, 3, 3) : free_block(image, options, 3, 3);
        EXPECT_EQ(done, 1) << c.what;
        EXPECT_EQ(is_block_free(image, 3, 3), c.allocate ? 0 : 1) << c.what;
        EXPECT_EQ(image.bam[3 - 1][0], c.expected_count) << c.what;
        EXPECT_EQ(image.blocks_free, c.expected_free) << c.what;
    }
}

// Track 5's count (index 4) is set to 3 while its map still shows all 21 sectors free. The check
// reports 1 without repair; with repair it restores 21, returns 0 and leaves blocks_free at 664.
TEST(BamCounts, MismatchFoundAndRepaired) {
    DiskImage image = make_geometry(kContainerD64);
    auto options = default_options();
    init_empty_bam(image, options);
    EXPECT_EQ(check_bam_counts(image, false, options), 0);
    image.bam[4][0] = 3;
    EXPECT_EQ(check_bam_counts(image, false, options), 1);
    EXPECT_EQ(check_bam_counts(image, true, options), 0);
    EXPECT_EQ(image.bam[4][0], 21);
    EXPECT_EQ(image.blocks_free, 664);
}

TEST(BamCounts, D80BamStaysEmpty) {
    // Even bytes that would read as a full BAM elsewhere give no counts.
    test::DiskBuilder b(kContainerD80);
    // Every byte is 0xFF, and blocks_free and the first entry hold stale values, so the test shows
    // read_bam clears them instead of keeping them.
    std::fill(b.bytes().begin(), b.bytes().end(), 0xFF);
    MemoryImage io(b.bytes());
    auto options = default_options();
    b.image().blocks_free = 123;
    b.image().bam[0].fill(7);
    // read_bam returns 0, yet leaves every entry zero and blocks_free at 0 for this kind.
    EXPECT_EQ(read_bam(io, b.image(), options), 0);
    EXPECT_EQ(b.image().blocks_free, 0);
    for (const auto& entry : b.image().bam) {
        EXPECT_TRUE(std::all_of(entry.begin(), entry.end(), [](auto v) { return v == 0; }));
    }
}

}  // namespace
}  // namespace vellum::formats
