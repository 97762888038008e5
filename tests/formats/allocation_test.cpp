/*
 * Tests the disk-image block allocator, the directory slot search and growth, entry writing, file
 * deletion and the chain reader, on D64, D71 and D81 images that DiskBuilder builds in memory.
 * Most tests open a Session over a built image and load the BAM or directory into its DiskImage
 * and SectorBuffer with read_bam or list_directory. They then act and check the raw image bytes.
 * FailingImage makes writes fail from a chosen count. The failure tests then reread the surviving
 * bytes through a fresh read-only session, to check that no listed file or linked directory sector
 * sits on blocks the on-disk BAM calls free.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>

#include "disk_fixture.h"
#include "formats/chain_reader.h"
#include "formats/d81_subdirectory.h"
#include "formats/disk_allocation.h"
#include "formats/disk_directory.h"
#include "formats/disk_messages.h"
#include "formats/disk_texts.h"
#include "formats/image_file.h"
#include "tests/support/temp_dir.h"

namespace vellum::formats {
namespace {

using test::DiskBuilder;
using test::list_directory;
using test::pattern_bytes;
using test::Session;

// Allocates blocks as a writer does until the disk is full; returns them in order.
std::vector<BlockPos> fill_disk(DiskImage& image, const DiskOptions& options) {
    // Each block found is allocated before the next search starts from it, so the search moves on.
    // A returned track of 0 means nothing is free, and allocate_block is expected to report 1 for
    // a block that was still free.
    std::vector<BlockPos> order;
    BlockPos pos = next_free_block(image, options, BlockPos{});
    while (pos.track != 0) {
        EXPECT_EQ(allocate_block(image, options, pos.track, pos.sector), 1);
        order.push_back(pos);
        pos = next_free_block(image, options, pos);
    }
    return order;
}

TEST(NextFreeBlock, InterleaveTenOnAnEmptyD64) {
    DiskImage image = test::make_geometry(kContainerD64);
    const auto options = test::default_options();
    init_empty_bam(image, options);
    const auto order = fill_disk(image, options);
    // 664 is every D64 block outside directory track 18: 683 blocks less track 18's 19 sectors.
    ASSERT_EQ(order.size(), 664u);
    // Steps of ten sectors inside track 17, wrapping past sector 20 back to a low sector.
    const std::vector<BlockPos> first = {{17, 0}, {17, 10}, {17, 20}, {17, 8}, {17, 18}};
    EXPECT_EQ(std::vector<BlockPos>(order.begin(), order.begin() + 5), first);
    // The set shows that all 21 sectors of track 17 are used, none twice, before the search leaves
    // the track.
    std::set<int> track17;
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)].track, 17);
        track17.insert(order[static_cast<std::size_t>(i)].sector);
    }
    EXPECT_EQ(track17.size(), 21u);
    // After track 17 the search moves one track further from the directory track, downward first.
    EXPECT_EQ(order[21].track, 16);
    // Tracks 17 down to 1 fill first (357 blocks), then the search turns upward at 19.
    EXPECT_EQ(order[356].track, 1);
    EXPECT_EQ(order[357].track, 19);
    EXPECT_EQ(order.back().track, 35);
    for (const BlockPos& p : order) {
        // With default options the directory track is never handed out, even at the very end.
        EXPECT_NE(p.track, 18);
    }
    // allocate_block keeps the free-block counter in step, so a full disk ends at zero.
    EXPECT_EQ(image.blocks_free, 0);
}

TEST(NextFreeBlock, FirstBlockTakesTheNearerTrackAndTheLowerOnATie) {
    DiskImage image = test::make_geometry(kContainerD64);
    const auto options = test::default_options();
    init_empty_bam(image, options);
    // On an empty disk tracks 17 and 19 are equally near track 18, and the lower one wins.
    EXPECT_EQ(next_free_block(image, options, {}), (BlockPos{17, 0}));
    for (int s = 0; s < 21; ++s) {
        allocate_block(image, options, 17, s);
    }
    // With track 17 full, 19 is nearer to track 18 than 16, so the search crosses upward.
    EXPECT_EQ(next_free_block(image, options, {}), (BlockPos{19, 0}));
    allocate_block(image, options, 19, 0);
    // An empty start position searches from scratch again, so it finds the next free sector on 19.
    EXPECT_EQ(next_free_block(image, options, {}), (BlockPos{19, 1}));
}

TEST(NextFreeBlock, DirectoryTrackOnlyWithTheSettingWhenAllElseIsFull) {
    for (const bool on : {false, true}) {
        DiskImage image = test::make_geometry(kContainerD64);
        auto options = test::default_options();
        options.put_files_on_dir_track = on;
        init_empty_bam(image, options);
        const auto order = fill_disk(image, options);
        // With the setting on, 17 more blocks come from track 18 once everything else is full (664
        // + 17 = 681). The first of them is sector 2, so sectors 0 and 1 are never taken.
        EXPECT_EQ(order.size(), on ? 681u : 664u);
        if (on) {
            EXPECT_EQ(order[664], (BlockPos{18, 2}));
        }
    }
}

TEST(NextFreeBlock, D71NeverUsesTrack53UnlessAllowedAndThenFromSector1) {
    DiskImage image = test::make_geometry(kContainerD71);
    auto options = test::default_options();
    init_empty_bam(image, options);
    free_block(image, options, 53, 0);  // even a free sector 0 is not taken
    free_block(image, options, 53, 1);
    // 1328 blocks are filled without ever touching track 53, even though two of its sectors were
    // made free.
    auto order = fill_disk(image, options);
    EXPECT_EQ(order.size(), 1328u);
    for (const BlockPos& p : order) {
        ASSERT_NE(p.track, 53);
    }
    // This second fill continues on the already full image, so only the blocks the setting opens
    // up remain.
    options.put_files_on_dir_track = true;
    order = fill_disk(image, options);
    // 17 directory-track blocks plus sector 1 of track 53. Freed sector 0 is still not among them.
    ASSERT_EQ(order.size(), 17u + 1u);
    EXPECT_EQ(order.back(), (BlockPos{53, 1}));
}

TEST(NextFreeBlock, D81UsesInterleaveOne) {
    DiskImage image = test::make_geometry(kContainerD81);
    const auto options = test::default_options();
    init_empty_bam(image, options);
    BlockPos p = next_free_block(image, options, {});
    // The D81 search starts on track 39, next to its directory track 40 (seen in the D81 directory
    // case below). The following block is the very next sector, not ten on.
    EXPECT_EQ(p, (BlockPos{39, 0}));
    allocate_block(image, options, p.track, p.sector);
    EXPECT_EQ(next_free_block(image, options, p), (BlockPos{39, 1}));
}

TEST(DirectorySlot, FirstFreeSlotThenGrowthByThree) {
    DiskBuilder b(kContainerD64);
    Session s(b);
    auto session = s.get();
    read_bam(*s.io, s.image, s.options);
    // On an empty D64 directory the first slot is offset 0 of sector 18/1. The session buffer is
    // left pointing at that sector, where a writer will put the entry.
    const DirectorySlot first = find_directory_slot(session);
    EXPECT_EQ(first.status, SlotStatus::kFound);
    EXPECT_EQ(first.sector, (BlockPos{18, 1}));
    EXPECT_EQ(first.offset, 0);
    EXPECT_EQ(s.buffer.next_track, 18);
    EXPECT_EQ(s.buffer.next_sector, 1);
    // Eight entries fill sector 18/1, so the next search has to grow the directory.
    for (int i = 0; i < 8; ++i) {
        b.add_entry("F" + std::to_string(i), 0x82, BlockPos{1, 0}, 1);
    }
    Session grown(b);
    auto gs = grown.get();
    read_bam(*grown.io, grown.image, grown.options);
    const DirectorySlot added = find_directory_slot(gs);
    EXPECT_EQ(added.status, SlotStatus::kGrown);
    // The new directory sector is three sectors on from 18/1, at 18/4.
    EXPECT_EQ(added.sector, (BlockPos{18, 4}));
    EXPECT_EQ(added.offset, 0);
    EXPECT_EQ(grown.buffer.next_track, 18);
    EXPECT_EQ(grown.buffer.next_sector, 4);
    const auto& bytes = grown.io->bytes();
    const auto at = [&](int t, int sct, int off) {
        return bytes[sector_position(grown.image, t, sct) + static_cast<std::size_t>(off)];
    };
    // 18/1 now links to 18/4, and 18/4 is written with track byte 0, so the chain ends there.
    EXPECT_EQ(at(18, 1, 0), 18);
    EXPECT_EQ(at(18, 1, 1), 4);
    EXPECT_EQ(at(18, 4, 0), 0);
    EXPECT_EQ(at(18, 4, 1), 0xFF);
    // The directory track's BAM entry on disk shows sector 4 in use.
    EXPECT_EQ(at(18, 0, 4 + 17 * 4), 19 - 3);
    // Track 18's entry sits at 4 + 17*4 in sector 18/0. Its count of 16 is 19 sectors less 0, 1
    // and 4, and bit 0x10 of the first bitmap byte, for sector 4, is clear.
    EXPECT_EQ(at(18, 0, 4 + 17 * 4 + 1) & 0x10, 0);
}

TEST(DirectorySlot, FullDirectoriesGrowOrRefuse) {
    struct Case {
        std::uint8_t type;
        int files;
        SlotStatus status;
        int next_track;  // the directory sector handed out; 0, 0: none left
        int next_sector;
    };
    // A D64 holds 144 files; a D81 grows its directory one sector at a time.
    for (const Case& c : {Case{kContainerD64, 144, SlotStatus::kFull, 0, 0},
                          Case{kContainerD81, 8, SlotStatus::kGrown, 40, 4}}) {
        DiskBuilder b(c.type);
        for (int i = 0; i < c.files; ++i) {
            b.add_entry("F" + std::to_string(i), 0x82, BlockPos{1, 0}, 1);
        }
        Session s(b);
        auto session = s.get();
        read_bam(*s.io, s.image, s.options);
        const DirectorySlot slot = find_directory_slot(session);
        EXPECT_EQ(slot.status, c.status) << int(c.type);
        // found() holds only when a directory sector was handed out. 144 D64 entries fill all 18
        // sectors of eight, so none is left. Eight D81 entries fill 40/3, and growth takes 40/4.
        EXPECT_EQ(slot.found(), c.next_track != 0) << int(c.type);
        EXPECT_EQ(slot.offset, 0) << int(c.type);
        EXPECT_EQ(slot.sector.track, c.next_track) << int(c.type);
        EXPECT_EQ(slot.sector.sector, c.next_sector) << int(c.type);
        EXPECT_EQ(s.buffer.next_track, c.next_track) << int(c.type);
        EXPECT_EQ(s.buffer.next_sector, c.next_sector) << int(c.type);
    }
}

TEST(WriteEntry, WritesTheSlotFieldByFieldAndCommitsTheBam) {
    DiskBuilder b(kContainerD64);
    Session s(b);
    auto session = s.get();
    read_bam(*s.io, s.image, s.options);
    const DirectorySlot slot = find_directory_slot(session);
    ASSERT_TRUE(slot.found());
    const int offset = slot.offset;
    // The start block is allocated in memory only, as a writer does before writing the entry. The
    // written BAM must then show it.
    allocate_block(s.image, s.options, 5, 5);
    PendingEntry e;
    e.type_byte = 0x84;
    e.start_track = 5;
    e.start_sector = 5;
    e.name = "NEW";
    e.side_track = 6;
    e.side_sector = 1;
    e.record_length = 40;
    // A size above 16 bits, so the written bytes show which part of it is kept.
    e.size_blocks = 0x10203;
    e.slot_track = s.buffer.next_track;
    e.slot_sector = s.buffer.next_sector;
    e.slot_offset = static_cast<std::uint8_t>(offset);
    ASSERT_EQ(write_directory_entry(session, e), 0);
    const std::size_t at = sector_position(s.image, 18, 1) + static_cast<std::size_t>(offset);
    const std::vector<std::uint8_t> expected = {
        0x84, 5,    5,    'N',  'E', 'W', 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0,
        0xA0, 0xA0, 0xA0, 0xA0, 6,   1,   40,   0,    0,    0,    0,    0,    0,    0x03, 0x02};
    const auto& bytes = s.io->bytes();
    // The 30 bytes from slot offset 2 are compared; the first two bytes of the slot are left out
    // of the check.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at + 2),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(at + 32)),
              expected);
    // Track 5's BAM count sits at 4 + 4*4 in 18/0: 21 sectors less the allocated 5/5 gives 20.
    EXPECT_EQ(bytes[sector_position(s.image, 18, 0) + 4 + 4 * 4], 20);
    // find_entry matches the whole name and returns the slot offset, so a longer name is not
    // found.
    EXPECT_EQ(find_entry(session, "NEW"), offset);
    EXPECT_EQ(find_entry(session, "NEWER"), kNoEntry);
    // The buffer is dirtied so the next checks show that name_exists does its lookup without
    // disturbing the session's buffer contents or link.
    s.buffer.data[7] = 0x77;
    s.buffer.next_track = 3;
    EXPECT_EQ(name_exists(session, "NEW"), 1);
    EXPECT_EQ(name_exists(session, "OLD"), 0);
    EXPECT_EQ(s.buffer.data[7], 0x77);
    EXPECT_EQ(s.buffer.next_track, 3);
}

class Wipe : public ::testing::TestWithParam<bool> {};

TEST_P(Wipe, DeleteFreesTheChainAndClearsTheEntry) {
    const bool wipe = GetParam();
    DiskBuilder b(kContainerD64);
    // KEEP is added first, so GONE sits in the second slot of 18/1, at offset 32.
    b.add_file("KEEP", 0x82, pattern_bytes(300, 5));
    const auto data = pattern_bytes(700, 6);
    const BlockPos start = b.add_file("GONE", 0x82, data);
    b.options().wipe_deleted_files = wipe;
    Session s(b);
    auto session = s.get();
    std::vector<PanelEntry> rows;
    // Listing loads the session's BAM state, so blocks_free is meaningful before the delete.
    list_directory(session, rows);
    const int free_before = s.image.blocks_free;
    // Ordinal 1 picks the first match. false asks for the blocks to be freed too
    // (EntryOnlyKeepsTheBlocks passes true).
    ASSERT_EQ(delete_disk_file(session, "GONE", 1, false).code, DiskDeleteCode::kDone);
    const auto& bytes = s.io->bytes();
    const std::size_t slot = sector_position(s.image, 18, 1) + 32;
    // Wiping zeroes the 30 entry bytes and the file's first data block. Without it only the type
    // byte is cleared, and the name, start link and data stay.
    if (wipe) {
        for (int i = 2; i < 32; ++i) {
            EXPECT_EQ(bytes[slot + static_cast<std::size_t>(i)], 0) << i;
        }
        for (std::size_t i = 0; i < 256; ++i) {
            EXPECT_EQ(bytes[sector_position(s.image, start.track, start.sector) + i], 0);
        }
    } else {
        EXPECT_EQ(bytes[slot + 2], 0);
        EXPECT_EQ(bytes[slot + 5], 'G');
        EXPECT_EQ(bytes[slot + 3], start.track);
        EXPECT_NE(bytes[sector_position(s.image, start.track, start.sector) + 2], 0);
    }
    // Two rows: file rows start at index 1, and only KEEP remains.
    ASSERT_EQ(list_directory(session, rows), 2);
    EXPECT_EQ(rows[1].name_view(), "KEEP");
    // 700 bytes at 254 data bytes a block take 3 blocks, and all 3 come back.
    EXPECT_EQ(s.image.blocks_free, free_before + 3);
    EXPECT_EQ(check_bam_counts(s.image, false, s.options), 0);
}

INSTANTIATE_TEST_SUITE_P(OnOff, Wipe, ::testing::Bool());

TEST(Delete, OrdinalPicksTheLaterOfTwoEqualNames) {
    DiskBuilder b(kContainerD64);
    b.add_file("SAME", 0x82, pattern_bytes(10, 1));
    const BlockPos second = b.add_file("SAME", 0x81, pattern_bytes(10, 2));
    Session s(b);
    auto session = s.get();
    // Ordinal 2 takes the later SAME, so the remaining row is the first one, with type 0x82.
    EXPECT_EQ(delete_disk_file(session, "SAME", 2, false).code, DiskDeleteCode::kDone);
    std::vector<PanelEntry> rows;
    ASSERT_EQ(list_directory(session, rows), 2);
    EXPECT_EQ(rows[1].type_view(), "PRG");
    EXPECT_EQ(is_block_free(s.image, second.track, second.sector), 1);
    // Only one SAME is left, so ordinal 3 finds nothing. An unknown name is also reported as not
    // found.
    EXPECT_EQ(delete_disk_file(session, "SAME", 3, false).code, DiskDeleteCode::kNotFound);
    EXPECT_EQ(delete_disk_file(session, "NONE", 1, false).code, DiskDeleteCode::kNotFound);
}

TEST(Delete, EntryOnlyKeepsTheBlocks) {
    DiskBuilder b(kContainerD64);
    const BlockPos start = b.add_file("A", 0x82, pattern_bytes(10, 1));
    Session s(b);
    auto session = s.get();
    EXPECT_EQ(delete_disk_file(session, "A", 1, true).code, DiskDeleteCode::kDone);
    // With entry-only set the entry goes, but the file's start block stays allocated.
    EXPECT_EQ(is_block_free(s.image, start.track, start.sector), 0);
}

TEST(Delete, WriteProtectedImageIsLeftAlone) {
    DiskBuilder b(kContainerD64);
    b.add_file("A", 0x82, pattern_bytes(10, 1));
    // A session that may not write: the delete is refused before anything is shown or written.
    Session s(b, false);
    auto session = s.get();
    const DiskDeleteResult r = delete_disk_file(session, "A", 1, false);
    EXPECT_EQ(r.code, DiskDeleteCode::kWriteProtected);
    EXPECT_TRUE(s.prompter.messages.empty());
    // Messages are built separately from the result, so the caller decides when to show them.
    const std::vector<Message> shown = disk_delete_messages(r, "A");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, " Warning ");
    EXPECT_EQ(shown[0].lines, kCantDeleteWriteProtectedText);
    EXPECT_EQ(s.io->bytes(), b.bytes());
}

// Through a file on the host: a read-only image is write-protected and stays
// as it was; an image that cannot be opened names the file and is not created.
TEST(DeleteImageFile, ReadOnlyImageIsWriteProtectedAndAMissingImageIsReported) {
    const vellum::testing::TempDir dir;
    ASSERT_TRUE(dir.valid());
    DiskBuilder b(kContainerD64);
    b.add_file("KEEP", 0x82, pattern_bytes(10, 1));
    const BlockPos gone = b.add_file("GONE", 0x82, pattern_bytes(600, 2));
    const std::string path = dir / "disk.d64";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.bytes().data()),
                  static_cast<std::streamsize>(b.bytes().size()));
    }
    // A read-only host file: the image cannot be opened for writing, so the delete reports
    // write-protected.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    files::FileTable table;
    DiskImage image = b.image();
    SectorBuffer buffer;
    auto options = b.options();
    test::RecordingPrompter prompter;
    const DiskDeleteResult read_only =
        delete_disk_file(table, path.c_str(), image, buffer, options, prompter, "GONE", 1, false);
    EXPECT_EQ(read_only.code, DiskDeleteCode::kWriteProtected);
    EXPECT_TRUE(prompter.messages.empty());
    tell(prompter, disk_delete_messages(read_only, "GONE"));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].lines, kCantDeleteWriteProtectedText);
    prompter.messages.clear();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The refused delete leaves the file mode as it was.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    // Every handle the delete opened has been closed again.
    EXPECT_EQ(table.open_count(), 0);
    std::vector<PanelEntry> rows;
    DiskImage again = b.image();
    // Rereading from the host file still lists GONE with its blocks allocated: nothing was
    // written.
    ASSERT_EQ(
        read_disk_directory(table, path.c_str(), again, buffer, options, prompter, rows).count, 3);
    EXPECT_EQ(rows[2].name_view(), "GONE");
    EXPECT_EQ(is_block_free(again, gone.track, gone.sector), 0);

    const std::string missing = dir / "missing.d64";
    const DiskDeleteResult missing_result = delete_disk_file(table, missing.c_str(), image, buffer,
                                                             options, prompter, "GONE", 1, false);
    EXPECT_EQ(missing_result.code, DiskDeleteCode::kCannotOpen);
    // An image that cannot be opened carries the host errno, and its message names the file asked
    // for.
    EXPECT_EQ(missing_result.error, ENOENT);
    tell(prompter, disk_delete_messages(missing_result, "GONE"));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].lines,
              (std::vector<std::string>{kCantDeleteThisFileText, "GONE"}));
    // The attempt does not create the missing image.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(Delete, RelFileFreesSideSectorsAndTheirDataBlocks) {
    DiskBuilder b(kContainerD64);
    // 762 bytes fill exactly 3 blocks, whose positions are kept for the side sector.
    const auto data = b.write_chain(pattern_bytes(254 * 3, 4));
    const auto side = b.take_block();
    auto ss = b.sector(side.track, side.sector);
    ss[0] = 0;
    ss[1] = 0x15;
    // The side sector lists each data block as a track/sector pair, starting at offset 0x10.
    for (std::size_t i = 0; i < data.size(); ++i) {
        ss[0x10 + 2 * i] = data[i].track;
        ss[0x11 + 2 * i] = data[i].sector;
    }
    std::uint8_t* e = b.add_entry("REL", 0x84, data[0], 4);
    // The entry points at the side sector from bytes 0x15 and 0x16 and records a record length of
    // 100 at 0x17.
    e[0x15] = side.track;
    e[0x16] = side.sector;
    e[0x17] = 100;
    // The BAM is committed so the image itself shows the side sector and data blocks in use before
    // the delete.
    b.commit_bam();
    Session s(b);
    auto session = s.get();
    EXPECT_EQ(delete_disk_file(session, "REL", 1, false).code, DiskDeleteCode::kDone);
    EXPECT_EQ(is_block_free(s.image, side.track, side.sector), 1);
    for (const BlockPos& p : data) {
        EXPECT_EQ(is_block_free(s.image, p.track, p.sector), 1);
    }
    EXPECT_TRUE(s.prompter.messages.empty());
    // Side sector and data blocks all freed: the count is back to 664, the whole D64 outside track
    // 18.
    EXPECT_EQ(s.image.blocks_free, 664);
}

TEST(Delete, D81SubdirectoryFreesItsTracksInOrder) {
    DiskBuilder b(kContainerD81);
    // Three tracks of 40 sectors, the 120 blocks the partition entry claims.
    for (int t = 41; t <= 43; ++t) {
        for (int sct = 0; sct < 40; ++sct) {
            allocate_block(b.image(), b.options(), t, sct);
        }
    }
    b.add_entry("PART", 0x85, BlockPos{41, 0}, 120);
    Session s(b);
    auto session = s.get();
    EXPECT_EQ(delete_disk_file(session, "PART", 1, false).code, DiskDeleteCode::kDone);
    // Freeing the partition's 120 blocks brings the free count back to 3160.
    EXPECT_EQ(s.image.blocks_free, 3160);
}

// Reads as the image it wraps; writes succeed until `fail_from` writes went
// through, then every write fails (a full disk, an I/O error).
class FailingImage final : public ImageIo {
  public:
    FailingImage(std::vector<std::uint8_t> bytes, int fail_from)
        : inner_(std::move(bytes)), fail_from_(fail_from) {}
    std::uint64_t size() const override { return inner_.size(); }
    bool writable() const override { return true; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return inner_.read_at(offset, out);
    }
    std::size_t write_at(std::uint64_t offset, std::span<const std::uint8_t> in) override {
        // writes_ also counts failed calls, so once writes fail they keep failing, and a fail_from
        // of 0 fails the very first write. A failure returns 0 bytes written.
        if (writes_++ >= fail_from_) {
            return 0;
        }
        return inner_.write_at(offset, in);
    }
    const std::vector<std::uint8_t>& bytes() const { return inner_.bytes(); }

  private:
    MemoryImage inner_;
    int fail_from_;
    int writes_ = 0;
};

// A deletion whose writes fail never leaves the entry pointing at blocks the
// BAM calls free, and is not reported as done.
TEST(Delete, FailedWritesLeaveNoEntryOnFreeBlocks) {
    for (const bool wipe : {false, true}) {
        // A failure is placed at each of the first 12 writes, with and without wiping.
        for (int fail_from = 0; fail_from < 12; ++fail_from) {
            DiskBuilder b(kContainerD64);
            b.add_file("KEEP", 0x82, pattern_bytes(300, 5));
            b.add_file("GONE", 0x82, pattern_bytes(700, 6));
            b.options().wipe_deleted_files = wipe;
            FailingImage io(b.bytes(), fail_from);
            DiskImage image = b.image();
            SectorBuffer buffer;
            test::RecordingPrompter prompter;
            DiskSession session{io, image, buffer, b.options(), prompter};
            const DiskDeleteResult result = delete_disk_file(session, "GONE", 1, false);
            // The messages go to the prompter, so a delete that was not completed can be checked
            // to have said so.
            tell(prompter, disk_delete_messages(result, "GONE"));

            // What the bytes on the image say now.
            MemoryImage after(io.bytes(), false);
            // A fresh geometry with its BAM reread from the bytes, not the in-memory state the
            // delete changed.
            DiskImage check = b.image();
            SectorBuffer check_buffer;
            test::RecordingPrompter check_prompter;
            DiskSession again{after, check, check_buffer, b.options(), check_prompter};
            std::vector<PanelEntry> rows;
            list_directory(again, rows);
            read_bam(after, check, b.options());
            // Three rows means GONE is still listed. Then its chain must read back whole on
            // allocated blocks, and the result must not claim a delete.
            const bool listed = rows.size() == 3;
            const std::string what = (wipe ? "wipe, " : "") + std::string("writes failing from ") +
                                     std::to_string(fail_from);
            if (listed) {
                EXPECT_EQ(rows[2].name_view(), "GONE") << what;
                EXPECT_EQ(is_block_free(check, rows[2].track, rows[2].sector), 0) << what;
                std::vector<std::uint8_t> data;
                EXPECT_EQ(
                    read_file_chain(after, check, BlockPos{rows[2].track, rows[2].sector}, data),
                    ChainStatus::kOk)
                    << what;
                EXPECT_EQ(data, pattern_bytes(700, 6)) << what;
                EXPECT_FALSE(result.deleted()) << what;
                EXPECT_FALSE(prompter.messages.empty()) << what;
            } else {
                // Otherwise GONE is gone, and the result must say it was deleted.
                ASSERT_EQ(rows.size(), 2u) << what;
                EXPECT_TRUE(result.deleted()) << what;
            }
        }
    }
}

// A new entry never lands on the disk while the BAM that holds its blocks
// failed to: whatever write fails, a listed file's blocks are allocated.
TEST(WriteEntry, FailedWritesNeverListAFileOnFreeBlocks) {
    for (int fail_from = 0; fail_from <= 72; ++fail_from) {
        DiskBuilder b(kContainerD64);
        FailingImage io(b.bytes(), fail_from);
        DiskImage image = b.image();
        SectorBuffer buffer;
        test::RecordingPrompter prompter;
        DiskSession session{io, image, buffer, b.options(), prompter};
        read_bam(io, image, b.options());
        const DirectorySlot slot = find_directory_slot(session);
        // The empty directory sector is there: finding its slot writes nothing.
        ASSERT_EQ(slot.status, SlotStatus::kFound) << fail_from;
        const int offset = slot.offset;
        // Allocated only in memory; writing it to disk is left to write_directory_entry.
        allocate_block(image, b.options(), 5, 5);
        PendingEntry e;
        e.type_byte = 0x82;
        e.start_track = 5;
        e.start_sector = 5;
        e.name = "NEW";
        e.size_blocks = 1;
        e.slot_track = buffer.next_track;
        e.slot_sector = buffer.next_sector;
        e.slot_offset = static_cast<std::uint8_t>(offset);
        const int result = write_directory_entry(session, e);

        MemoryImage after(io.bytes(), false);
        DiskImage check = b.image();
        SectorBuffer check_buffer;
        test::RecordingPrompter check_prompter;
        DiskSession again{after, check, check_buffer, b.options(), check_prompter};
        std::vector<PanelEntry> rows;
        list_directory(again, rows);
        read_bam(after, check, b.options());
        // Two rows means NEW is listed, so its start block must be allocated in the BAM read from
        // disk.
        if (rows.size() == 2) {
            EXPECT_EQ(is_block_free(check, 5, 5), 0) << "writes failing from " << fail_from;
        }
        // Success exactly when writes fail from 71 or later: at 70 it fails and at 71 it succeeds,
        // so writing the entry takes exactly 71 writes.
        EXPECT_EQ(result == 0, rows.size() == 2 && fail_from > 70)
            << "writes failing from " << fail_from;
    }
}

// Growing a full directory: when a write fails the slot is refused, and a
// new directory sector that made it into the chain is allocated on the disk.
TEST(DirectorySlot, FailedWritesWhileGrowingNeverLinkAFreeSector) {
    for (int fail_from = 0; fail_from <= 4; ++fail_from) {
        DiskBuilder b(kContainerD64);
        // Eight entries fill 18/1, so finding a slot must grow the directory and write to the
        // image.
        for (int i = 0; i < 8; ++i) {
            b.add_entry("F" + std::to_string(i), 0x82, BlockPos{1, static_cast<std::uint8_t>(i)},
                        1);
        }
        FailingImage io(b.bytes(), fail_from);
        DiskImage image = b.image();
        SectorBuffer buffer;
        test::RecordingPrompter prompter;
        DiskSession session{io, image, buffer, b.options(), prompter};
        read_bam(io, image, b.options());
        const DirectorySlot slot = find_directory_slot(session);
        // A growth that went through leaves the buffer on the new sector, so a non-zero track
        // marks it.
        const bool grown = buffer.next_track != 0;
        const std::string what = "writes failing from " + std::to_string(fail_from);
        EXPECT_EQ(slot.found(), grown) << what;
        EXPECT_EQ(slot.status, grown ? SlotStatus::kGrown : SlotStatus::kWriteFailed) << what;

        MemoryImage after(io.bytes(), false);
        DiskImage check = b.image();
        read_bam(after, check, b.options());
        const auto first =
            after.bytes().begin() + static_cast<std::ptrdiff_t>(sector_position(check, 18, 1));
        // The link bytes of 18/1 as they ended up on disk.
        const int link_track = first[0];
        const int link_sector = first[1];
        // Whatever 18/1 links to must be allocated in the on-disk BAM.
        if (link_track != 0) {
            EXPECT_EQ(is_block_free(check, link_track, link_sector), 0) << what;
        }
        // The slot is found only if 4 writes go through, so growing takes exactly 4 writes.
        EXPECT_EQ(grown, fail_from >= 4) << what;
        if (grown) {
            EXPECT_EQ(slot.offset, 0) << what;
            EXPECT_EQ(slot.sector, (BlockPos{18, static_cast<std::uint8_t>(link_sector)})) << what;
            EXPECT_EQ(link_track, 18) << what;
            EXPECT_EQ(buffer.next_sector, link_sector) << what;
        }
    }
}

// Inside a partition only the partition's own tracks belong to its files: a
// damaged link or size reaching outside frees and wipes nothing there.
TEST(Delete, InsideAPartitionNothingOutsideItIsFreedOrWiped) {
    struct Case {
        const char* what;
        int link_track;  // where INSIDE's block links to
        int link_sector;
        int size;  // of the nested partition, 0 = none
    };
    const Case cases[] = {
        {"link to the disk's header", 40, 0, 0},
        {"link to the disk's directory", 40, 3, 0},
        {"link past the partition", 60, 5, 0},
        {"nested partition larger than its parent", 0, 0, 160},
    };
    for (const Case& c : cases) {
        // A D81 holding a partition on tracks 50 to 52 (120 blocks of 40 per track, as entered
        // below).
        auto bytes = test::d81_with_partition();
        DiskImage image = test::make_geometry(kContainerD81);
        const auto at = [&](int t, int s) { return bytes.data() + sector_position(image, t, s); };
        const char* victim = "INSIDE";
        if (c.size == 0) {
            // Re-links INSIDE's block at 51/0 to the case's target outside the partition.
            at(51, 0)[0] = static_cast<std::uint8_t>(c.link_track);
            at(51, 0)[1] = static_cast<std::uint8_t>(c.link_sector);
        } else {
            // The partition's only entry becomes a partition on tracks 51-54.
            std::uint8_t* e = at(50, 3);
            e[2] = 0x85;
            e[3] = 51;
            e[4] = 0;
            // A size of 160 blocks is four tracks, reaching past the parent's last track 52.
            e[0x1E] = static_cast<std::uint8_t>(c.size);
            e[0x1F] = 0;
        }
        auto options = test::default_options();
        // Wiping is on, so any block outside wrongly freed would also be zeroed and show up in the
        // byte comparison.
        options.wipe_deleted_files = true;
        MemoryImage io(bytes);
        test::RecordingPrompter prompter;
        SectorBuffer buffer;
        DiskSession session{io, image, buffer, options, prompter};
        ASSERT_EQ(enter_subdirectory(image, 50, 120), 0);
        // The delete completes but reports the damage as errors.
        EXPECT_EQ(delete_disk_file(session, victim, 1, false).code, DiskDeleteCode::kDoneWithErrors)
            << c.what;
        // Outside tracks 50 to 52 every sector is byte for byte unchanged, and each track's sector
        // 0 is still allocated.
        for (int t = 1; t <= 80; ++t) {
            if (t >= 50 && t <= 52) {
                continue;
            }
            for (int sct = 0; sct < 40; ++sct) {
                const auto pos = sector_position(image, t, sct);
                ASSERT_TRUE(std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(pos) + 256,
                                       io.bytes().begin() + static_cast<std::ptrdiff_t>(pos)))
                    << c.what << " changed " << t << "/" << sct;
            }
            EXPECT_EQ(is_block_free(image, t, 0), 0) << c.what << " track " << t;
        }
        // The entry itself is gone.
        std::vector<PanelEntry> rows;
        // One row left, so the entry is removed despite the errors.
        EXPECT_EQ(list_directory(session, rows), 1) << c.what;
    }
}

TEST(ChainReader, YieldsBlocksAndTheLastBlockLength) {
    DiskBuilder b(kContainerD64);
    // Sizes around the 254-byte block boundary, and a 1-byte file.
    for (const std::size_t n : {1u, 253u, 254u, 255u, 508u, 1000u}) {
        const auto data = pattern_bytes(n, static_cast<std::uint32_t>(n));
        const BlockPos start = b.add_file("F" + std::to_string(n), 0x82, data);
        MemoryImage io(b.bytes(), false);
        ChainReader reader(io, b.image(), start);
        std::vector<std::uint8_t> back;
        int blocks = 0;
        while (!reader.done()) {
            const auto block = reader.next_block();
            back.insert(back.end(), block.begin(), block.end());
            ++blocks;
        }
        EXPECT_EQ(reader.status(), ChainStatus::kOk);
        EXPECT_EQ(back, data) << n;
        // 254 data bytes per block: 1 and 254 bytes take 1 block, 255 take 2, 508 take 2, and 1000
        // take 4.
        EXPECT_EQ(reader.blocks_read(), static_cast<int>((n + 253) / 254));
    }
}

// Damaged chains: what is read before the fault is kept, the fault is named,
// and nothing is read past it.
TEST(ChainReader, DamagedChainsStopAtTheFault) {
    struct Case {
        const char* what;
        int block;       // which of the three blocks is changed
        int link_track;  // -1 keeps the link
        int link_sector;
        std::size_t keep;  // image bytes kept (0 = all)
        ChainStatus status;
        int blocks_read;
        std::size_t bytes;
    };
    // A block of -1 changes no link, a link track of -2 points back to the first block, and -3
    // points a block at itself. The last-block cases show the length rule: a last block yields
    // byte 1 minus 1 bytes, 0 gives nothing and 255 gives a full 254.
    const std::vector<Case> cases = {
        {"link past track 35", 0, 36, 0, 0, ChainStatus::kBadLink, 1, 254},
        {"link past the track's sectors", 1, 1, 21, 0, ChainStatus::kBadLink, 2, 508},
        {"link back to the first block", 1, -2, 0, 0, ChainStatus::kLoop, 2, 508},
        {"link to itself", 0, -3, 0, 0, ChainStatus::kLoop, 1, 254},
        {"last block byte 1 of 0", 2, 0, 0, 0, ChainStatus::kOk, 3, 508},
        {"last block byte 1 of 1", 2, 0, 1, 0, ChainStatus::kOk, 3, 508},
        {"last block byte 1 of 255", 2, 0, 255, 0, ChainStatus::kOk, 3, 762},
        {"image ends inside the second block", -1, -1, 0, 1, ChainStatus::kTruncated, 1, 254},
    };
    for (const auto& c : cases) {
        DiskBuilder b(kContainerD64);
        const auto blocks = b.write_chain(pattern_bytes(600, 3));
        ASSERT_EQ(blocks.size(), 3u);
        if (c.block >= 0) {
            auto sec = b.sector(blocks[static_cast<std::size_t>(c.block)].track,
                                blocks[static_cast<std::size_t>(c.block)].sector);
            if (c.link_track == -2) {
                sec[0] = blocks[0].track;
                sec[1] = blocks[0].sector;
            } else if (c.link_track == -3) {
                sec[0] = blocks[static_cast<std::size_t>(c.block)].track;
                sec[1] = blocks[static_cast<std::size_t>(c.block)].sector;
            } else if (c.link_track >= 0) {
                sec[0] = static_cast<std::uint8_t>(c.link_track);
                sec[1] = static_cast<std::uint8_t>(c.link_sector);
            }
        }
        // keep is only tested for non-zero; the image is always cut 100 bytes into the second
        // block, so only the first block reads.
        if (c.keep != 0) {
            b.bytes().resize(sector_position(b.image(), blocks[1].track, blocks[1].sector) + 100);
        }
        MemoryImage io(b.bytes(), false);
        ChainReader reader(io, b.image(), blocks[0]);
        std::size_t bytes = 0;
        int calls = 0;
        // The cap of 10 calls stops the test if the reader never reports done.
        while (!reader.done() && calls < 10) {
            bytes += reader.next_block().size();
            ++calls;
        }
        EXPECT_TRUE(reader.done()) << c.what;
        EXPECT_EQ(reader.status(), c.status) << c.what;
        EXPECT_EQ(reader.blocks_read(), c.blocks_read) << c.what;
        EXPECT_EQ(bytes, c.bytes) << c.what;
        // After done, further calls yield nothing.
        EXPECT_TRUE(reader.next_block().empty()) << c.what;
        // Reading never writes to the image.
        EXPECT_EQ(io.bytes(), b.bytes()) << c.what;
    }
    DiskBuilder b(kContainerD64);
    MemoryImage io(b.bytes(), false);
    // Bad starts: track 0, track 36 past the D64's 35 tracks, and sector 19 past track 18's
    // sectors 0 to 18. Each is refused before any block is read.
    for (const BlockPos start : {BlockPos{0, 0}, BlockPos{36, 0}, BlockPos{18, 19}}) {
        ChainReader reader(io, b.image(), start);
        EXPECT_TRUE(reader.done());
        EXPECT_EQ(reader.status(), ChainStatus::kBadStart);
        EXPECT_TRUE(reader.next_block().empty());
        EXPECT_EQ(reader.blocks_read(), 0);
    }
}

}  // namespace
}  // namespace vellum::formats
