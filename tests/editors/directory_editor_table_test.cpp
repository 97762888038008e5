/*
 * Tests the directory editor's table layer on disk images built in memory, from load through save
 * to the row helpers. load_directory_table reads the directory chain into a DirectoryTable whose
 * rows cover the chain plus the free sectors of the directory track that are not header sectors;
 * loops, off-track links and short images come back as load results, with nothing written.
 * save_directory_table is told what changed and writes just that; for entries it packs the used
 * rows in order to the front of the chain, frees the sectors dropped and, when a write fails,
 * leaves the BAM in memory and the chain as they were. The row helpers are checked on bare rows:
 * typing names and type keys, digit entry with clipping, moving, duplicating, deleting, swapping,
 * copying, pasting and built-in separators.
 */
#include "editors/directory_editor_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/bam.h"
#include "tests/formats/disk_fixture.h"

namespace vellum::editors {
namespace {

namespace fm = formats;
using fm::test::DiskBuilder;

// An image that refuses every write from the n-th on (1-based).
class FailingWrites final : public fm::ImageIo {
  public:
    FailingWrites(std::vector<std::uint8_t> bytes, int fail_at)
        : inner_(std::move(bytes)), fail_at_(fail_at) {}
    std::uint64_t size() const override { return inner_.size(); }
    bool writable() const override { return true; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return inner_.read_at(offset, out);
    }
    std::size_t write_at(std::uint64_t offset, std::span<const std::uint8_t> in) override {
        // calls_ counts every write, refused ones too: with fail_at 2 the first write lands, and
        // the second and each later one return 0 bytes written; fail_at 1 refuses them all.
        if (++calls_ >= fail_at_) {
            return 0;
        }
        return inner_.write_at(offset, in);
    }
    const std::vector<std::uint8_t>& bytes() const { return inner_.bytes(); }

  private:
    fm::MemoryImage inner_;
    int fail_at_;
    int calls_ = 0;
};

// Points at entry index within the builder's sector, index * kDirectoryEntrySize bytes from the
// sector's start.
std::uint8_t* slot(DiskBuilder& b, int track, int sector, int index) {
    return b.sector_ptr(track, sector) + index * fm::kDirectoryEntrySize;
}

// Writes only the type byte, a first block of 1/0 and the name, cut or padded with kNamePad to
// kNameLength bytes; link or size bytes already in the slot are left as they are.
void put_entry(std::uint8_t* e, const std::string& name, std::uint8_t type) {
    e[fm::dir_entry::kType] = type;
    e[fm::dir_entry::kFirstTrack] = 1;
    e[fm::dir_entry::kFirstSector] = 0;
    for (std::size_t i = 0; i < fm::dir_entry::kNameLength; ++i) {
        e[fm::dir_entry::kName + i] =
            i < name.size() ? static_cast<std::uint8_t>(name[i]) : fm::dir_entry::kNamePad;
    }
}

// A D64 whose directory is 18/1 -> 18/4 -> 18/7 with three entries in each.
DiskBuilder nine_over_three() {
    DiskBuilder b(fm::kContainerD64);
    // The first two bytes of each sector link to the next one, giving 18/1 to 18/4 to 18/7; track
    // 0 with 0xFF ends the chain at 18/7.
    b.sector(18, 1)[0] = 18;
    b.sector(18, 1)[1] = 4;
    b.sector(18, 4)[0] = 18;
    b.sector(18, 4)[1] = 7;
    b.sector(18, 7)[0] = 0;
    b.sector(18, 7)[1] = 0xFF;
    // The two sectors added to the chain are marked used, so the BAM agrees with the chain before
    // any table is loaded.
    fm::allocate_block(b.image(), b.options(), 18, 4);
    fm::allocate_block(b.image(), b.options(), 18, 7);
    // n runs from 0 to 8, so FILE0 to FILE8 follow chain order.
    int n = 0;
    for (int s : {1, 4, 7}) {
        for (int i = 0; i < 3; ++i) {
            // Entries in slots 0, 3 and 6 leave holes the save closes.
            put_entry(slot(b, 18, s, i * 3), "FILE" + std::to_string(n++), 0x82);
        }
    }
    // Writes the in-memory BAM into the builder's bytes, so images made from b.bytes() see 18/4
    // and 18/7 as used.
    b.commit_bam();
    return b;
}

// Stops at the first kNamePad; a name with no padding gives all kNameLength characters.
std::string row_name(const DirectoryRow& row) {
    std::string out;
    for (std::size_t i = 0; i < fm::dir_entry::kNameLength; ++i) {
        const std::uint8_t c = row[fm::dir_entry::kName + i];
        if (c == fm::dir_entry::kNamePad) {
            break;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

TEST(DirectoryTable, RowsCoverTheChainAndTheFreeSectorsOfTheTrack) {
    DiskBuilder b = nine_over_three();
    fm::MemoryImage io(b.bytes());
    DirectoryTable table;
    ASSERT_EQ(load_directory_table(io, b.image(), table), DirectoryLoad::kLoaded);
    ASSERT_EQ(table.chain.size(), 3u);
    // Track 18 has 19 sectors: the header and the three of the chain are used.
    EXPECT_EQ(table.rows.size(), 8u * (3 + 15));
    // Empty slots and free sectors add rows, but only the nine entries are in use; row 3 is slot 3
    // of 18/1, which holds the second entry.
    EXPECT_EQ(rows_in_use(table.rows), 9);
    EXPECT_EQ(row_name(table.rows[3]), "FILE1");
    EXPECT_FALSE(table.soft_protected);
}

TEST(DirectoryTable, AHeaderSectorTheBamCallsFreeIsNoRow) {
    DiskBuilder b(fm::kContainerD81);
    // The header and both BAM sectors are freed in the BAM and written out, and read_bam brings
    // that state into the image the table loads with.
    fm::free_block(b.image(), b.options(), 40, 0);
    fm::free_block(b.image(), b.options(), 40, 1);
    fm::free_block(b.image(), b.options(), 40, 2);
    b.commit_bam();
    fm::MemoryImage io(b.bytes());
    fm::read_bam(io, b.image(), b.options());
    DirectoryTable table;
    ASSERT_EQ(load_directory_table(io, b.image(), table), DirectoryLoad::kLoaded);
    // 40 sectors less the header, two BAM sectors and the one directory sector.
    EXPECT_EQ(free_directory_sectors(b.image(), table.chain), 36);
    // Rows cover the one chain sector plus the 36 free ones: 37 sectors of 8 rows.
    EXPECT_EQ(table.rows.size(), 8u * 37);
}

// Each case breaks only the second link: 18/1 always links to 18/4, and 18/4 points at the case's
// track and sector.
struct BadLinkCase {
    const char* what;
    std::uint8_t track;
    std::uint8_t sector;
    DirectoryLoad expected;
};

class DirectoryBadLinks : public ::testing::TestWithParam<BadLinkCase> {};

TEST_P(DirectoryBadLinks, AreRefusedWithoutWriting) {
    const BadLinkCase& c = GetParam();
    DiskBuilder b(fm::kContainerD64);
    b.sector(18, 1)[0] = 18;
    b.sector(18, 1)[1] = 4;
    b.sector(18, 4)[0] = c.track;
    b.sector(18, 4)[1] = c.sector;
    fm::MemoryImage io(b.bytes());
    DirectoryTable table;
    EXPECT_EQ(load_directory_table(io, b.image(), table), c.expected) << c.what;
    // Every refusal happens while reading, so no write call reaches the image, whatever the
    // status.
    EXPECT_EQ(io.write_calls(), 0);
}

// Going back to 18/1 or 18/4 and landing on the header at 18/0 all count as circular; a track
// other than 18 is off track; sector 19 lies past sectors 0 to 18 of track 18 and counts as
// damaged.
INSTANTIATE_TEST_SUITE_P(
    Links, DirectoryBadLinks,
    ::testing::Values(BadLinkCase{"loop", 18, 1, DirectoryLoad::kCircular},
                      BadLinkCase{"self", 18, 4, DirectoryLoad::kCircular},
                      BadLinkCase{"into the header", 18, 0, DirectoryLoad::kCircular},
                      BadLinkCase{"off the track", 17, 3, DirectoryLoad::kOffTrack},
                      BadLinkCase{"past the sector count", 18, 19, DirectoryLoad::kDamaged}));

TEST(DirectoryTable, D71BamSectorAndD81BamSectorsAreHeaderSectors) {
    // On a D71 the header at 18/0 and the BAM sector at 53/0 are both header sectors; on a D81 the
    // header and both BAM sectors, 40/0 to 40/2, are, and 40/3 is not.
    const fm::DiskImage d71 = fm::test::make_geometry(fm::kContainerD71);
    EXPECT_TRUE(is_header_sector(d71, 18, 0));
    EXPECT_TRUE(is_header_sector(d71, 53, 0));
    EXPECT_FALSE(is_header_sector(d71, 18, 1));
    const fm::DiskImage d81 = fm::test::make_geometry(fm::kContainerD81);
    for (int s : {0, 1, 2}) {
        EXPECT_TRUE(is_header_sector(d81, 40, s));
    }
    EXPECT_FALSE(is_header_sector(d81, 40, 3));
}

TEST(DirectoryTable, ATruncatedImageIsDamaged) {
    DiskBuilder b(fm::kContainerD64);
    std::vector<std::uint8_t> bytes = b.bytes();
    // Cuts the image 100 bytes into 18/1, so the first directory sector cannot be read whole.
    bytes.resize(fm::sector_position(b.image(), 18, 1) + 100);
    fm::MemoryImage io(bytes);
    DirectoryTable table;
    EXPECT_EQ(load_directory_table(io, b.image(), table), DirectoryLoad::kDamaged);
    // The size is unchanged: a damaged load neither writes to the image nor extends it.
    EXPECT_EQ(io.size(), bytes.size());
}

TEST(DirectoryTable, NineEntriesOverThreeSectorsSaveIntoTwo) {
    DiskBuilder b = nine_over_three();
    fm::MemoryImage io(b.bytes());
    fm::DiskImage image = b.image();
    // read_bam fills image.bam from the bytes, so the save starts from a BAM that marks 18/4 and
    // 18/7 used.
    fm::read_bam(io, image, b.options());
    DirectoryTable table;
    ASSERT_EQ(load_directory_table(io, image, table), DirectoryLoad::kLoaded);
    // kChangedEntries asks for the entries to be written and 0 means success; the nine used rows
    // are packed in order, eight into 18/1 and the ninth into 18/4, so 18/7 drops out of the
    // chain.
    ASSERT_EQ(save_directory_table(io, image, b.options(), table, kChangedEntries), 0);
    ASSERT_EQ(table.chain.size(), 2u);
    EXPECT_EQ(table.chain[0], (fm::BlockPos{18, 1}));
    EXPECT_EQ(table.chain[1], (fm::BlockPos{18, 4}));
    fm::SectorBuffer buffer;
    fm::read_sector(io, image, buffer, 18, 1);
    EXPECT_EQ(buffer.next_track, 18);
    EXPECT_EQ(buffer.next_sector, 4);
    // FILE0 to FILE7 fill slots 0 to 7 of 18/1, 32 bytes apart, with no holes left between them.
    for (int i = 0; i < 8; ++i) {
        DirectoryRow row;
        std::copy_n(buffer.data.begin() + i * 32, 32, row.begin());
        EXPECT_EQ(row_name(row), "FILE" + std::to_string(i));
    }
    fm::read_sector(io, image, buffer, 18, 4);
    EXPECT_EQ(buffer.next_track, 0);
    EXPECT_EQ(buffer.next_sector, 0xFF);
    // FILE8 sits in slot 0 of 18/4 and slot 1 is empty, with type 0.
    EXPECT_EQ(buffer.data[fm::dir_entry::kType], 0x82);
    EXPECT_EQ(buffer.data[32 + fm::dir_entry::kType], 0);
    fm::read_sector(io, image, buffer, 18, 7);
    // The dropped sector is cleared in full, its link bytes included.
    EXPECT_TRUE(std::all_of(buffer.data.begin(), buffer.data.end(), [](auto v) { return v == 0; }));
    // On disk too: the third sector is free, the two kept ones are not.
    fm::DiskImage reread = b.image();
    fm::read_bam(io, reread, b.options());
    EXPECT_EQ(fm::is_block_free(reread, 18, 7), 1);
    EXPECT_EQ(fm::is_block_free(reread, 18, 1), 0);
    EXPECT_EQ(fm::is_block_free(reread, 18, 4), 0);
    EXPECT_EQ(fm::check_bam_counts(reread, false, b.options()), 0);
}

TEST(DirectoryTable, AnEmptyTableStillKeepsOneDirectorySector) {
    DiskBuilder b = nine_over_three();
    fm::MemoryImage io(b.bytes());
    fm::DiskImage image = b.image();
    DirectoryTable table;
    ASSERT_EQ(load_directory_table(io, image, table), DirectoryLoad::kLoaded);
    // With every row selected for deletion, the table holds no entry at all.
    delete_rows(table.rows, std::vector<bool>(table.rows.size(), true));
    ASSERT_EQ(save_directory_table(io, image, b.options(), table, kChangedEntries), 0);
    // Even with no entries, 18/1 stays on as the whole chain and ends with track 0 and sector
    // 0xFF.
    ASSERT_EQ(table.chain.size(), 1u);
    fm::SectorBuffer buffer;
    fm::read_sector(io, image, buffer, 18, 1);
    EXPECT_EQ(buffer.next_track, 0);
    EXPECT_EQ(buffer.next_sector, 0xFF);
}

TEST(DirectoryTable, ASaveNeverPicksAHeaderSectorTheBamCallsFree) {
    DiskBuilder b(fm::kContainerD64);
    fm::MemoryImage io(b.bytes());
    fm::DiskImage image = b.image();
    // 18/0 is freed only in the in-memory BAM, not in io's bytes.
    fm::free_block(image, b.options(), 18, 0);
    DirectoryTable table;
    ASSERT_EQ(load_directory_table(io, image, table), DirectoryLoad::kLoaded);
    // Fills 72 rows, nine sectors of eight; a blank D64 gives 18/1 plus 17 free sectors, 144 rows,
    // so the bound never cuts in here.
    for (int i = 0; i < 9 * 8 && i < static_cast<int>(table.rows.size()); ++i) {
        make_entry(table.rows[static_cast<std::size_t>(i)], image);
    }
    // Keeps the header sector's bytes from before the save for the comparison at the end.
    const std::vector<std::uint8_t> header_before(
        io.bytes().begin() + static_cast<std::ptrdiff_t>(fm::sector_position(image, 18, 0)),
        io.bytes().begin() + static_cast<std::ptrdiff_t>(fm::sector_position(image, 18, 0)) + 256);
    ASSERT_EQ(save_directory_table(io, image, b.options(), table, kChangedEntries), 0);
    EXPECT_EQ(table.chain.size(), 9u);
    // 18/1, then every third sector, wrapping past the end of the track.
    // 18/1, then every third sector; past the end of the track the header
    // sector is skipped although the BAM calls it free.
    const std::vector<int> expected = {1, 4, 7, 10, 13, 16, 2, 5, 8};
    std::vector<int> got;
    for (const fm::BlockPos& p : table.chain) {
        got.push_back(p.sector);
    }
    EXPECT_EQ(got, expected);
    fm::SectorBuffer buffer;
    fm::read_sector(io, image, buffer, 18, 0);
    // Only bytes 0xB0 to the end of 18/0 are compared; the bytes before them hold the BAM, which
    // the save changes as it allocates eight more sectors.
    EXPECT_TRUE(
        std::equal(header_before.begin() + 0xB0, header_before.end(), buffer.data.begin() + 0xB0));
}

TEST(DirectoryTable, SoftWriteProtectionOnAD81WritesAllThreeSectors) {
    DiskBuilder b(fm::kContainerD81);
    fm::MemoryImage io(b.bytes());
    fm::DiskImage image = b.image();
    DirectoryTable table;
    ASSERT_EQ(load_directory_table(io, image, table), DirectoryLoad::kLoaded);
    EXPECT_FALSE(table.soft_protected);
    table.soft_protected = true;
    // kChangedSoftProtection makes the save write the flag into the header and into both BAM
    // sectors.
    ASSERT_EQ(save_directory_table(io, image, b.options(), table, kChangedSoftProtection), 0);
    fm::SectorBuffer buffer;
    // When protected, byte 2 is 0x01 in all three sectors, and each BAM sector also holds its
    // complement 0xFE, 0xFF - 0x01, in byte 3.
    fm::read_sector(io, image, buffer, 40, 0);
    EXPECT_EQ(buffer.data[2], 0x01);
    for (int s : {1, 2}) {
        fm::read_sector(io, image, buffer, 40, s);
        EXPECT_EQ(buffer.data[2], 0x01);
        EXPECT_EQ(buffer.data[3], 0xFE);
    }
    DirectoryTable again;
    // A fresh load reads the flag back from the sectors just written.
    ASSERT_EQ(load_directory_table(io, image, again), DirectoryLoad::kLoaded);
    EXPECT_TRUE(again.soft_protected);
    again.soft_protected = false;
    ASSERT_EQ(save_directory_table(io, image, b.options(), again, kChangedSoftProtection), 0);
    // Clearing the flag puts 'D' back in byte 2 of the BAM sector, with its complement 0xFF - 'D'
    // in byte 3.
    fm::read_sector(io, image, buffer, 40, 1);
    EXPECT_EQ(buffer.data[2], 'D');
    EXPECT_EQ(buffer.data[3], 0xFF - 'D');
}

TEST(DirectoryTable, TheMessageGoesToTheHeaderOnly) {
    DiskBuilder b(fm::kContainerD64);
    fm::MemoryImage io(b.bytes());
    fm::DiskImage image = b.image();
    DirectoryTable table;
    ASSERT_EQ(load_directory_table(io, image, table), DirectoryLoad::kLoaded);
    // Every message byte is set, so the check below can find each byte that was written.
    table.message.fill('M');
    const std::vector<std::uint8_t> before = io.bytes();
    ASSERT_EQ(save_directory_table(io, image, b.options(), table, kChangedMessage), 0);
    const std::uint64_t header = fm::sector_position(image, 18, 0);
    // Walks the whole image: only the kBamMessageSize bytes from kBamMessageOffset in 18/0 may
    // change and all must be 'M', so neither the BAM nor any entry is written.
    for (std::size_t i = 0; i < before.size(); ++i) {
        const bool in_message =
            i >= header + kBamMessageOffset && i < header + kBamMessageOffset + kBamMessageSize;
        ASSERT_EQ(io.bytes()[i], in_message ? 'M' : before[i]) << i;
    }
}

TEST(DirectoryTable, AFailedWriteLeavesTheBamInMemoryAsItWas) {
    DiskBuilder b = nine_over_three();
    // Each pass fails from a later write on, the first, second, third or fourth write of the save,
    // and refuses every write after it.
    for (int fail_at = 1; fail_at <= 4; ++fail_at) {
        FailingWrites io(b.bytes(), fail_at);
        fm::DiskImage image = b.image();
        fm::read_bam(io, image, b.options());
        // Copies the in-memory BAM before the save so it can be compared afterwards.
        const auto bam = image.bam;
        DirectoryTable table;
        ASSERT_EQ(load_directory_table(io, image, table), DirectoryLoad::kLoaded);
        // 1 reports the failure; a successful save would free 18/7 in the BAM and cut the chain to
        // two, and neither change may remain in memory.
        EXPECT_EQ(save_directory_table(io, image, b.options(), table, kChangedEntries), 1);
        EXPECT_EQ(image.bam, bam) << fail_at;
        EXPECT_EQ(table.chain.size(), 3u);
    }
}

TEST(DirectoryRows, TypingIntoAnEmptyRowMakesAnEntry) {
    const fm::DiskImage image = fm::test::make_geometry(fm::kContainerD64);
    DirectoryRow row{};
    // make_entry prepares the empty row for the D64's geometry; typing the first character then
    // gives type 0x80, first track 18, the typed byte in the name and 0xA0 in the other fifteen
    // name bytes.
    make_entry(row, image);
    EXPECT_TRUE(type_name_character(row, 0, typed_to_petscii('A')));
    EXPECT_EQ(row[fm::dir_entry::kType], 0x80);
    EXPECT_EQ(row[fm::dir_entry::kFirstTrack], 18);
    EXPECT_EQ(row[fm::dir_entry::kName], 0xC1);
    for (std::size_t i = 1; i < 16; ++i) {
        EXPECT_EQ(row[fm::dir_entry::kName + i], 0xA0) << i;
    }
}

TEST(DirectoryRows, TypingPastTheNameBlanksThePaddingBefore) {
    DirectoryRow row{};
    put_entry(row.data(), "AB", 0x82);
    // Typing at position 5 after a two-letter name turns the pad bytes at 2 to 4 into spaces, so
    // the name stays one run: "AB   X".
    type_name_character(row, 5, 'X');
    EXPECT_EQ(row_name(row), std::string("AB   X"));
    // Deleting at position 0 shifts the rest left by one and pads the freed last byte with 0xA0.
    delete_name_character(row, 0);
    EXPECT_EQ(row_name(row), std::string("B   X"));
    EXPECT_EQ(row[fm::dir_entry::kName + 15], 0xA0);
}

TEST(DirectoryRows, TypeKeys) {
    struct Case {
        std::uint8_t before;
        char key;
        std::uint8_t after;
        bool defaulted;
    };
    // Type keys set the low type bits and keep the others, as 0xC2 with R gives 0xC4; L and < set
    // 0x40, C and * clear 0x80, and case does not matter; any result of 0x00 becomes 0x80 with
    // defaulted set, as 0x80 with C or 0x02 with d shows.
    const Case cases[] = {
        {0x82, 'S', 0x81, false}, {0x82, 'u', 0x83, false}, {0xC2, 'R', 0xC4, false},
        {0x82, '!', 0x85, false}, {0x82, 'L', 0xC2, false}, {0x82, '<', 0xC2, false},
        {0x82, 'C', 0x02, false}, {0x82, '*', 0x02, false}, {0x80, 'C', 0x80, true},
        {0x00, 'D', 0x80, true},  {0x02, 'd', 0x80, true},
    };
    for (const Case& c : cases) {
        DirectoryRow row{};
        row[fm::dir_entry::kType] = c.before;
        bool defaulted = false;
        EXPECT_TRUE(type_type_key(row, static_cast<std::uint8_t>(c.key), defaulted));
        EXPECT_EQ(row[fm::dir_entry::kType], c.after) << c.key;
        EXPECT_EQ(defaulted, c.defaulted) << c.key;
    }
    DirectoryRow row{};
    bool defaulted = false;
    // A key with no meaning as a type returns false.
    EXPECT_FALSE(type_type_key(row, 'Q', defaulted));
}

TEST(DirectoryRows, DigitsOverTheLimitClip) {
    bool clipped = false;
    // "00000" typed 9, 9, 9, 9, 9.
    std::uint32_t v = 0;
    for (int p = 0; p < 5; ++p) {
        v = replace_digit(v, 5, p, 9, 65535, clipped);
    }
    EXPECT_EQ(v, 65535u);
    EXPECT_TRUE(clipped);
    // Position 0 is the leftmost of the three digits: 12, read as 012, becomes 212, within 255,
    // and the flag is cleared, so each call sets it afresh; 312 is over 255 and clips.
    EXPECT_EQ(replace_digit(12, 3, 0, 2, 255, clipped), 212u);
    EXPECT_FALSE(clipped);
    EXPECT_EQ(replace_digit(12, 3, 0, 3, 255, clipped), 255u);
    EXPECT_TRUE(clipped);
    DirectoryRow row{};
    // The size column takes two bytes, low byte first: 700 is stored as 188 and 2.
    set_column_value(row, kSizeColumn, 700);
    EXPECT_EQ(row[fm::dir_entry::kSize], 700 & 0xFF);
    EXPECT_EQ(row[fm::dir_entry::kSize + 1], 700 >> 8);
    EXPECT_EQ(column_value(row, kSizeColumn), 700u);
    // Column 7 writes the single kRecordLength byte.
    set_column_value(row, 7, 254);
    EXPECT_EQ(row[fm::dir_entry::kRecordLength], 254);
}

// Makes size rows: the first names.size() hold entries of type 0x82 and the rest are all zero.
std::vector<DirectoryRow> named_rows(const std::vector<std::string>& names, std::size_t size) {
    std::vector<DirectoryRow> rows(size, DirectoryRow{});
    for (std::size_t i = 0; i < names.size(); ++i) {
        put_entry(rows[i].data(), names[i], 0x82);
    }
    return rows;
}

// Empty rows show as "", so two lists compare position by position.
std::vector<std::string> names_of(const std::vector<DirectoryRow>& rows) {
    std::vector<std::string> out;
    for (const DirectoryRow& r : rows) {
        out.push_back(row_empty(r) ? "" : row_name(r));
    }
    return out;
}

TEST(DirectoryRows, MoveDuplicateDeleteSwap) {
    using V = std::vector<std::string>;
    std::vector<DirectoryRow> rows = named_rows({"A", "B", "C", "D"}, 6);
    std::vector<bool> selected = {false, true, false, true, false, false};
    // With B and D selected, the selected rows keep their order and go before the given row of the
    // list: before 0 gives B D A C, and before 4 gives A C B D.
    ASSERT_TRUE(move_rows(rows, selected, 0));
    EXPECT_EQ(names_of(rows), (V{"B", "D", "A", "C", "", ""}));

    rows = named_rows({"A", "B", "C", "D"}, 6);
    ASSERT_TRUE(move_rows(rows, selected, 4));
    EXPECT_EQ(names_of(rows), (V{"A", "C", "B", "D", "", ""}));

    rows = named_rows({"A", "B", "C", "D"}, 6);
    // Copies of B and D go in at row 1 and push the rest down, using up the two empty rows at the
    // end.
    ASSERT_TRUE(duplicate_rows(rows, selected, 1));
    EXPECT_EQ(names_of(rows), (V{"A", "B", "D", "B", "C", "D"}));
    // No empty rows left at the end: nothing changes.
    EXPECT_FALSE(duplicate_rows(rows, selected, 0));
    EXPECT_EQ(names_of(rows), (V{"A", "B", "D", "B", "C", "D"}));

    rows = named_rows({"A", "B", "C", "D"}, 6);
    // Deleted rows close up and empty rows fill the end.
    delete_rows(rows, selected);
    EXPECT_EQ(names_of(rows), (V{"A", "C", "", "", "", ""}));

    rows = named_rows({"A", "B", "C", "D"}, 6);
    // Exactly two selected rows swap places; a selection of three is refused.
    ASSERT_TRUE(swap_rows(rows, selected));
    EXPECT_EQ(names_of(rows), (V{"A", "D", "C", "B", "", ""}));
    EXPECT_FALSE(swap_rows(rows, {true, true, true, false, false, false}));
}

TEST(DirectoryRows, PasteTakesWholeRecordsOnlyAndKeepsTheSlotLinks) {
    std::vector<DirectoryRow> rows = named_rows({"A", "B"}, 8);
    // Bytes 0 and 1 of the first row hold a link, as the first slot of a sector does.
    rows[0][0] = 18;
    rows[0][1] = 4;
    const std::vector<std::uint8_t> copied =
        copy_rows(rows, {true, true, false, false, false, false, false, false});
    ASSERT_EQ(copied.size(), 64u);
    // A clip of two 32-byte records plus 0, 1 or 31 spare bytes still gives two rows: the spare
    // tail is dropped, and the link bytes of a pasted row come back as 0.
    for (std::size_t extra : {0u, 1u, 31u}) {
        std::vector<std::uint8_t> clip = copied;
        clip.insert(clip.end(), extra, 0x55);
        const std::vector<DirectoryRow> pasted = rows_from_records(clip);
        ASSERT_EQ(pasted.size(), 2u) << extra;
        EXPECT_EQ(pasted[0][0], 0);
        EXPECT_EQ(pasted[0][1], 0);
        EXPECT_EQ(row_name(pasted[1]), "B");
    }
    // Fewer bytes than one record give no rows.
    EXPECT_TRUE(rows_from_records(std::vector<std::uint8_t>(31, 1)).empty());
}

TEST(DirectoryRows, SeparatorKinds) {
    EXPECT_EQ(builtin_separator(0)[7], 0x2D);
    EXPECT_EQ(builtin_separator(4)[8], 0xC4);
    EXPECT_EQ(builtin_separator(4)[15], 0xC5);
    const auto five = builtin_separator(5);
    EXPECT_EQ(five.front(), 0xB0);
    EXPECT_EQ(five[7], 0xC0);
    EXPECT_EQ(five.back(), 0xAE);
    EXPECT_EQ(builtin_separator(6)[3], 0x20);
    const fm::DiskImage image = fm::test::make_geometry(fm::kContainerD81);
    const auto name = builtin_separator(8);
    // separator_row builds an entry of type 0x80 whose first block is 40/0 on a D81, the image's
    // header sector, and whose name is the separator.
    const DirectoryRow row = separator_row(image, name);
    EXPECT_EQ(row[fm::dir_entry::kType], 0x80);
    EXPECT_EQ(row[fm::dir_entry::kFirstTrack], 40);
    EXPECT_EQ(row[fm::dir_entry::kFirstSector], 0);
    EXPECT_EQ(row[fm::dir_entry::kName], 0xAD);
}

}  // namespace
}  // namespace vellum::editors
