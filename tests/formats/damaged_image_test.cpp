/*
 * Each damage case starts from a fresh D64 image holding files A, B and C, corrupts it in one way,
 * and checks three things: listing returns the expected number of rows without writing, walking
 * every listed file's chain stops within the image's block count, and deleting a named file
 * returns the expected code while sectors 18/0 and 18/1 stay allocated. The listing and the delete
 * each run in their own Session built from the same builder. Two further tests cover a REL file
 * whose side sector is broken and a cut image read from the host through the file layer.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "disk_fixture.h"
#include "files/buffered_file.h"
#include "formats/chain_reader.h"
#include "formats/disk_allocation.h"
#include "formats/disk_directory.h"
#include "formats/disk_messages.h"
#include "formats/disk_texts.h"
#include "formats/image_file.h"

namespace vellum::formats {
namespace {

using test::DiskBuilder;
using test::pattern_bytes;

// Builds three files of 600, 300 and 10 bytes and keeps their first-block positions, so each patch
// can reach the blocks it damages; slot(n) points at the n-th 32-byte entry of directory sector
// 18/1.
struct Base {
    DiskBuilder builder{kContainerD64};
    BlockPos a, b, c;
    Base() {
        a = builder.add_file("A", 0x82, pattern_bytes(600, 1));
        b = builder.add_file("B", 0x82, pattern_bytes(300, 2));
        c = builder.add_file("C", 0x81, pattern_bytes(10, 3));
    }
    std::uint8_t* at(int t, int s) { return builder.sector_ptr(t, s); }
    std::uint8_t* slot(int n) { return at(18, 1) + 32 * n; }
};

// rows is the listing's return value, damaged_message says whether the last prompt is the
// damaged-directory text, chain_status is checked only for the row named chain_file, and a null
// delete_file skips the delete step.
struct DamageCase {
    const char* name;
    std::function<void(Base&)> patch;
    int rows;
    bool damaged_message;
    const char* chain_file;
    ChainStatus chain_status;
    const char* delete_file;
    DiskDeleteCode delete_result;
};

class DamagedImage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedImage, ListsWhatItCanSaysWhatIsWrongAndNeverHangs) {
    const DamageCase& c = GetParam();
    Base base;
    c.patch(base);
    // Snapshot taken after patching, so the read-only listing can be proved to leave the bytes
    // exactly as they were.
    const std::vector<std::uint8_t> original = base.builder.bytes();

    // Listing: read-only, nothing written, the rows that can be read.
    test::Session s(base.builder, false);
    auto session = s.get();
    std::vector<PanelEntry> rows;
    EXPECT_EQ(test::list_directory(session, rows), c.rows);
    // Zero write calls is checked alongside the byte comparison, because a write of unchanged
    // bytes would pass the comparison alone.
    EXPECT_EQ(s.io->write_calls(), 0);
    EXPECT_EQ(s.io->bytes(), original);
    const bool got_message =
        !s.prompter.messages.empty() && s.prompter.messages.back().lines == kDamagedDirectoryText;
    EXPECT_EQ(got_message, c.damaged_message);

    // Every listed file's chain ends within the block count.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ChainReader reader(*s.io, s.image, BlockPos{rows[i].track, rows[i].sector});
        int steps = 0;
        // The cap of total_blocks + 1 steps ends the loop even if the reader never reports done,
        // so a looping chain fails the EXPECT below instead of hanging the test.
        while (!reader.done() && steps <= total_blocks(s.image) + 1) {
            reader.next_block();
            ++steps;
        }
        EXPECT_TRUE(reader.done());
        EXPECT_LE(reader.blocks_read(), total_blocks(s.image));
        if (c.chain_file != nullptr && rows[i].name_view() == c.chain_file) {
            EXPECT_EQ(reader.status(), c.chain_status) << rows[i].name_view();
        }
    }

    if (c.delete_file != nullptr) {
        // Writable session (true), built from the patched builder, so the delete sees the same
        // damage as the listing.
        test::Session w(base.builder, true);
        auto ws = w.get();
        EXPECT_EQ(delete_disk_file(ws, c.delete_file, 1, false).code, c.delete_result);
        // A delete rewrites sectors in place, so the image size must not change.
        EXPECT_EQ(w.io->size(), original.size());
        // The BAM sector and the first directory sector stay allocated.
        read_bam(*w.io, w.image, w.options);
        EXPECT_EQ(is_block_free(w.image, 18, 0), 0);
        EXPECT_EQ(is_block_free(w.image, 18, 1), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedImage,
    ::testing::Values(
        DamageCase{"DirectoryLoop",
                   [](Base& b) {
                       // The first directory sector links to itself, an endless directory chain;
                       // listing still gives 4 rows and the damaged message.
                       b.at(18, 1)[0] = 18;
                       b.at(18, 1)[1] = 1;
                   },
                   4, true, nullptr, ChainStatus::kOk, "B", DiskDeleteCode::kDone},
        DamageCase{"LinkToTrack36",
                   [](Base& b) {
                       // Directory link to track 36, which the listing must not follow.
                       b.at(18, 1)[0] = 36;
                       b.at(18, 1)[1] = 0;
                   },
                   4, true, nullptr, ChainStatus::kOk, nullptr, DiskDeleteCode::kNotFound},
        DamageCase{"LinkToSector19OfTrack18",
                   [](Base& b) {
                       b.at(18, 1)[0] = 18;
                       b.at(18, 1)[1] = 19;
                   },
                   4, true, nullptr, ChainStatus::kOk, "C", DiskDeleteCode::kDone},
        DamageCase{"ChainLoop",
                   [](Base& b) {
                       // Follows A's first link to its next block and points that block back at
                       // A's first block, so A's chain loops and must end with kLoop.
                       std::uint8_t* second = b.at(b.a.track, b.a.sector);
                       std::uint8_t* next = b.at(second[0], second[1]);
                       next[0] = b.a.track;
                       next[1] = b.a.sector;
                   },
                   4, false, "A", ChainStatus::kLoop, "A", DiskDeleteCode::kDoneWithErrors},
        DamageCase{"ChainIntoBamSector",
                   [](Base& b) {
                       // A's first block links into the BAM sector 18/0; the chain status stays
                       // kOk but the delete of A reports errors.
                       b.at(b.a.track, b.a.sector)[0] = 18;
                       b.at(b.a.track, b.a.sector)[1] = 0;
                   },
                   4, false, "A", ChainStatus::kOk, "A", DiskDeleteCode::kDoneWithErrors},
        DamageCase{"CrossLinkedFiles",
                   [](Base& b) {
                       // B's entry now starts at A's first block, so the two files share blocks.
                       b.slot(1)[3] = b.a.track;
                       b.slot(1)[4] = b.a.sector;
                   },
                   4, false, "B", ChainStatus::kOk, "B", DiskDeleteCode::kDoneWithErrors},
        DamageCase{"BamCountsMismatch",
                   [](Base& b) {
                       // Overwrites two bytes of the BAM sector; listing and deleting A still
                       // succeed with no message.
                       b.at(18, 0)[4] = 0;
                       b.at(18, 0)[8] = 200;
                   },
                   4, false, nullptr, ChainStatus::kOk, "A", DiskDeleteCode::kDone},
        DamageCase{"TruncatedInsideTheBamSector",
                   [](Base& b) { b.builder.bytes().resize(0x16500 + 128); }, 1, true, nullptr,
                   ChainStatus::kOk, "A", DiskDeleteCode::kNotFound},
        DamageCase{"TruncatedInsideAFile",
                   [](Base& b) {
                       // B moves behind the directory track, its second block cut
                       // short.
                       b.at(20, 0)[0] = 20;
                       // B is relinked to 20/0 then 20/1, where 20/1 is marked last with byte 100,
                       // and the image ends 100 bytes into 20/1, so reading B stops with
                       // kTruncated.
                       b.at(20, 0)[1] = 1;
                       b.at(20, 1)[0] = 0;
                       b.at(20, 1)[1] = 100;
                       b.slot(1)[3] = 20;
                       b.slot(1)[4] = 0;
                       b.builder.bytes().resize(sector_position(b.builder.image(), 20, 1) + 100);
                   },
                   4, false, "B", ChainStatus::kTruncated, "B", DiskDeleteCode::kDoneWithErrors},
        DamageCase{"DirectorySectorFullOfFF",
                   [](Base& b) { std::fill(b.at(18, 1), b.at(18, 1) + 256, 0xFF); }, 9, true,
                   nullptr, ChainStatus::kOk, nullptr, DiskDeleteCode::kNotFound},
        DamageCase{"FirstBlockOnTrack0",
                   [](Base& b) {
                       // C's entry gets 0/0 as its first block, which the reader rejects as
                       // kBadStart.
                       b.slot(2)[3] = 0;
                       b.slot(2)[4] = 0;
                   },
                   4, false, "C", ChainStatus::kBadStart, "C", DiskDeleteCode::kDoneWithErrors},
        DamageCase{"LastBlockByteBelow2", [](Base& b) { b.at(b.c.track, b.c.sector)[1] = 1; }, 4,
                   false, "C", ChainStatus::kOk, "C", DiskDeleteCode::kDoneWithErrors}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(DamagedImage, RelFileWithBrokenSideSectorsGivesTheRelMessage) {
    // Both track values are outside the geometry; each must give the same REL outcome.
    for (const int bad_track : {36, 0xFF}) {
        DiskBuilder b(kContainerD64);
        // Two 254-byte blocks of data.
        const auto data = b.write_chain(pattern_bytes(254 * 2, 4));
        const auto side = b.take_block();
        auto ss = b.sector(side.track, side.sector);
        ss[0] = static_cast<std::uint8_t>(bad_track);  // link out of the geometry
        ss[1] = 3;
        ss[0x10] = data[0].track;
        ss[0x11] = data[0].sector;
        ss[0x12] = side.track;  // a side sector listing itself as data: a loop
        ss[0x13] = side.sector;
        std::uint8_t* e = b.add_entry("REL", 0x84, data[0], 3);
        e[0x15] = side.track;
        e[0x16] = side.sector;
        e[0x17] = 50;
        // Session with default mode, used here for a delete, so it writes into b.
        test::Session s(b);
        auto session = s.get();
        // The delete finishes with errors rather than failing outright, and disk_delete_messages
        // ends with the REL-specific text.
        const DiskDeleteResult r = delete_disk_file(session, "REL", 1, false);
        EXPECT_EQ(r.code, DiskDeleteCode::kDoneWithErrors);
        const std::vector<Message> shown = disk_delete_messages(r, "REL");
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().lines, kRelDeleteErrorText);
        // Despite the broken side sector, the first data block is freed.
        EXPECT_EQ(is_block_free(s.image, data[0].track, data[0].sector), 1);
    }
}

TEST(DamagedImage, TruncatedFileOnTheHostListsThroughTheFileLayer) {
    Base base;
    base.builder.bytes().resize(0x16500 + 256 + 64);  // BAM sector whole, directory cut
    const auto dir = std::filesystem::temp_directory_path() /
                     ("vellum_damaged_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "cut.d64";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(base.builder.bytes().data()),
                  static_cast<std::streamsize>(base.builder.bytes().size()));
    }
    files::FileTable table;
    DiskImage image = base.builder.image();
    SectorBuffer buffer;
    auto options = test::default_options();
    test::RecordingPrompter prompter;
    std::vector<PanelEntry> rows;
    const DirectoryResult listed =
        read_disk_directory(table, path.c_str(), image, buffer, options, prompter, rows);
    // Exactly one message: the damaged-directory text, shown via directory_message rather than by
    // the reader.
    tell(prompter, directory_message(listed, image.type));
    EXPECT_EQ(listed.count, 1);
    EXPECT_EQ(listed.code, DirectoryCode::kDamaged);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].lines, kDamagedDirectoryText);
    // Reading does not touch the host file's size.
    EXPECT_EQ(std::filesystem::file_size(path), 0x16500u + 256 + 64);
    // No handle stays open in the table after the listing, even on a damaged image.
    EXPECT_EQ(table.open_count(), 0);
    const DirectoryResult missing = read_disk_directory(table, (dir / "missing.d64").c_str(), image,
                                                        buffer, options, prompter, rows);
    EXPECT_EQ(missing.count, 0);
    // A missing file lists nothing and is reported as kCannotOpen, not as damage.
    EXPECT_EQ(missing.code, DirectoryCode::kCannotOpen);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vellum::formats
