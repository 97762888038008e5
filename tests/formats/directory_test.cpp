/*
 * Tests reading a disk image's directory into panel rows, the label and free-count fields the read
 * fills in, and entering and leaving D81 partitions. Most tests shape an image with DiskBuilder,
 * open it read-only through Session, then call list_directory, which returns the row count and
 * passes the listing's message to the recording prompter so the test can check it. Row counts
 * include a leading ".." row, so a disk with one file lists 2. The subdirectory tests call
 * enter_subdirectory and leave_subdirectory directly on the DiskImage, where 0 means done and 1
 * refused.
 */
#include <gtest/gtest.h>

#include "disk_fixture.h"
#include "formats/chain_reader.h"
#include "formats/d81_subdirectory.h"
#include "formats/disk_directory.h"
#include "formats/disk_messages.h"

namespace vellum::formats {
namespace {

using test::DiskBuilder;
using test::list_directory;
using test::pattern_bytes;
using test::Session;

// Builds the label disk_label_from_header should return for a header written by
// DiskBuilder::put_name: the name padded to 16 with 0xA0, a comma for byte 17 (byte 16 is
// dropped), the two-character id, 0xA0 and "2A". "TEST DISK" gives 9 letters, 7 pad bytes, ",AB",
// 0xA0 and "2A", 22 characters in all.
std::string label_of(const std::string& name, const std::string& id) {
    std::string label = name;
    label.resize(16, '\xA0');
    return label + "," + id +
           "\xA0"
           "2A";
}

TEST(ReadDirectory, D64RowsCarryEveryField) {
    DiskBuilder b(kContainerD64);
    // 600 bytes take (600 + 253) / 254 = 3 blocks in write_chain, which is the size expected for
    // HELLO.
    const auto data = pattern_bytes(600, 1);
    const BlockPos prg = b.add_file("HELLO", 0x82, data);
    b.add_file("LOCKED SEQ", 0xC1, pattern_bytes(10, 2));
    b.add_file("OPEN", 0x02, pattern_bytes(10, 3));
    // add_entry writes only the entry, so the REL file costs no blocks in the free count checked
    // below.
    std::uint8_t* rel = b.add_entry("RECORDS", 0x84, BlockPos{20, 0}, 3);
    // Bytes 0x15-0x17 are set to 20, 1 and 64; the row takes its record length from 0x17, and
    // geos_flag 0 shows the same bytes were not read as GEOS fields.
    rel[0x15] = 20;
    rel[0x16] = 1;
    rel[0x17] = 64;
    // false opens the image read-only, and write_calls below expects the listing to write nothing.
    Session s(b, false);
    auto session = s.get();
    std::vector<PanelEntry> rows;
    // Five rows: ".." and the four entries.
    ASSERT_EQ(list_directory(session, rows), 5);
    EXPECT_EQ(rows[0].name_view(), "..");
    EXPECT_EQ(rows[0].attributes, 0x10);
    EXPECT_EQ(rows[1].name_view(), "HELLO");
    EXPECT_EQ(rows[1].type_view(), "PRG");
    EXPECT_EQ(rows[1].size, 3u);
    EXPECT_EQ(rows[1].attributes, 0x82);
    EXPECT_EQ(rows[1].track, prg.track);
    EXPECT_EQ(rows[1].sector, prg.sector);
    EXPECT_EQ(rows[1].record_length, 0);
    EXPECT_EQ(rows[2].name_view(), "LOCKED SEQ");
    EXPECT_EQ(rows[2].type_view(), "SEQ");
    EXPECT_EQ(rows[2].attributes, 0xC1);
    EXPECT_EQ(rows[3].attributes, 0x02);
    EXPECT_EQ(rows[4].type_view(), "REL");
    EXPECT_EQ(rows[4].record_length, 64);
    EXPECT_EQ(rows[4].geos_flag, 0);
    EXPECT_EQ(s.image.disk_label, label_of("TEST DISK", "AB"));
    // 664 free on the empty 35-track disk, less the 3 + 1 + 1 blocks the three chains took; the
    // REL entry took none.
    EXPECT_EQ(s.image.blocks_free, 664 - 3 - 1 - 1);
    EXPECT_TRUE(s.prompter.messages.empty());
    EXPECT_EQ(s.io->write_calls(), 0);
    // Listing a 35-track D64 leaves the DOS kind decided for this session.
    EXPECT_TRUE(s.image.dos_kind_decided);
}

// A 40-track ProLogic disk (tracks 36-40 at 0x90, the name at 0xA4) read with
// the DOS type asked for: the answer decides where the free counts and the
// label are read, and the check box comes back in the report.
TEST(ReadDirectory, FortyTrackDosAnswerDecidesLayoutAndLabel) {
    std::string speed_label;  // what a Speed DOS reading finds at 0x90: the BAM
    // Four 4-byte groups fill the 16 name bytes; the tail gives the comma for byte 17 and bytes
    // 18-22, as the label rule reads them.
    for (int i = 0; i < 4; ++i) {
        speed_label += "\x11\xFF\xFF\x01";
    }
    speed_label += ",\xFF\x01TES";
    struct Case {
        int answer;
        int check;
        std::uint8_t kind;
        std::string label;
        int blocks_free;
    };
    // With check -1 the prompter echoes the question's own default, which the expectations show is
    // off. ProLogic counts tracks 36-40 at 17 free each, 664 + 85 = 749; read as Speed DOS the
    // count stays at 664.
    const Case cases[] = {
        {kPrologicDos, -1, kPrologicDos, label_of("TEST DISK", "AB"), 664 + 5 * 17},
        {kSpeedDos, 1, kSpeedDos, speed_label, 664},
    };
    for (const Case& c : cases) {
        DiskBuilder b(kContainerD64, true, kPrologicDos);
        Session s(b, false);
        s.prompter.choice_answer = c.answer;
        s.prompter.set_check = c.check;
        auto session = s.get();
        std::vector<PanelEntry> rows;
        DirectoryResult report = read_disk_directory(session, rows);
        ASSERT_EQ(report.count, 1);
        // Exactly one question on the first read.
        ASSERT_EQ(s.prompter.choices.size(), 1u);
        EXPECT_EQ(s.image.extended_dos_kind, c.kind);
        EXPECT_EQ(s.image.disk_label, c.label);
        EXPECT_EQ(s.image.blocks_free, c.blocks_free);
        ASSERT_TRUE(report.auto_detect_dos.has_value());
        // The report carries the check box as answered, and the session's options take it on.
        EXPECT_EQ(*report.auto_detect_dos, c.check == 1);
        EXPECT_EQ(session.options.auto_detect_dos, c.check == 1);
        // Settled for this opening: reading again does not ask.
        report = read_disk_directory(session, rows);
        ASSERT_EQ(report.count, 1);
        EXPECT_EQ(s.prompter.choices.size(), 1u);
        // No question was asked, so there is no check box to report.
        EXPECT_FALSE(report.auto_detect_dos.has_value());
    }
}

// Only a 40-track D64 of ProLogic DOS reads its label at 0xA4.
TEST(DiskLabel, ReadFromEachKindsPlace) {
    // Each header byte holds its own offset, so the label read shows where it was taken from.
    std::array<std::uint8_t, kSectorSize> header{};
    for (std::size_t i = 0; i < header.size(); ++i) {
        header[i] = static_cast<std::uint8_t>(i);
    }
    // The label rule: 23 bytes from the place, byte 16 dropped, byte 17 ",".
    const auto label_at = [&](std::size_t at) {
        std::string label;
        for (std::size_t i = 0; i < 23; ++i) {
            if (i == 16) {
                continue;
            }
            label.push_back(i == 17 ? ',' : static_cast<char>(header[at + i]));
        }
        return label;
    };
    struct Case {
        const char* what;
        std::uint8_t type;
        bool forty;
        std::uint8_t kind;
        std::size_t place;
    };
    // A 35-track D64 or a D71 keeps 0x90 even with a ProLogic kind, and a 40-track ZipCode set
    // follows the 40-track D64 rule; D81 reads at 4, D80 and D82 at 6.
    const Case cases[] = {
        {"35-track D64", kContainerD64, false, kSpeedDos, 0x90},
        {"40-track Speed DOS", kContainerD64, true, kSpeedDos, 0x90},
        {"40-track Dolphin DOS", kContainerD64, true, kDolphinDos, 0x90},
        {"40-track ProLogic DOS", kContainerD64, true, kPrologicDos, 0xA4},
        {"ZipCode set, 40 tracks, ProLogic", kContainerZipDisk, true, kPrologicDos, 0xA4},
        {"35-track D64 with a ProLogic kind", kContainerD64, false, kPrologicDos, 0x90},
        {"D71 with a ProLogic kind", kContainerD71, false, kPrologicDos, 0x90},
        {"D81", kContainerD81, false, kSpeedDos, 4},
        {"D80", kContainerD80, false, kSpeedDos, 6},
        {"D82", kContainerD82, false, kSpeedDos, 6},
    };
    for (const Case& c : cases) {
        DiskImage image = test::make_geometry(c.type, c.forty);
        image.extended_dos_kind = c.kind;
        EXPECT_EQ(disk_label_from_header(header, image), label_at(c.place)) << c.what;
    }
    // A zero byte shows as a space.
    DiskImage image = test::make_geometry(kContainerD64);
    // 0x91 is the second byte of a 35-track D64's label, so index 1 of the result.
    header[0x91] = 0;
    EXPECT_EQ(disk_label_from_header(header, image)[1], ' ');
}

// An X64 is a D64 behind a 64-byte header; the listing and the chain read both find the sectors
// after it.
TEST(ReadDirectory, X64ListsBehindItsHeader) {
    DiskBuilder b(kContainerD64);
    // 400 bytes take 2 blocks, so 664 - 2 = 662 free.
    const auto data = pattern_bytes(400, 9);
    const BlockPos start = b.add_file("X", 0x82, data);
    // Seven header bytes, zeros up to 64 bytes, then the whole D64.
    std::vector<std::uint8_t> x64 = {0x43, 0x15, 0x41, 0x64, 1, 2, 1};
    x64.resize(64, 0);
    x64.insert(x64.end(), b.bytes().begin(), b.bytes().end());
    const Detection detection = detect_container_bytes("G.X64", x64, x64.size());
    EXPECT_EQ(detection.error, DetectError::kNone);
    DiskImage image;
    // Detection fills the descriptor; the geometry is then set for the type it found.
    prime_image_descriptor(image, detection.value);
    set_image_geometry(image, image.type);
    MemoryImage io(x64, false);
    SectorBuffer buffer;
    auto options = test::default_options();
    test::RecordingPrompter prompter;
    DiskSession session{io, image, buffer, options, prompter};
    std::vector<PanelEntry> rows;
    ASSERT_EQ(list_directory(session, rows), 2);
    EXPECT_EQ(rows[1].name_view(), "X");
    EXPECT_EQ(image.blocks_free, 662);
    std::vector<std::uint8_t> back;
    EXPECT_EQ(read_file_chain(io, image, start, back), ChainStatus::kOk);
    EXPECT_EQ(back, data);
}

// error_bytes decides where the error map comes from: the bytes after the sector data, or all
// ones.
TEST(ReadDirectory, ErrorMapFromErrorBytesOrOnes) {
    DiskBuilder b(kContainerD64);
    // 174848 bytes are 683 sectors of 256; growing to 175531 adds one error byte per sector, each
    // 1 from resize, and the sixth is then set to 5.
    b.bytes().resize(175531, 1);
    b.bytes()[174848 + 5] = 0x05;
    {
        Session s(b, false);
        // Session copies the builder's descriptor, so the flag is set on that copy.
        s.image.error_bytes = true;
        auto session = s.get();
        std::vector<PanelEntry> rows;
        list_directory(session, rows);
        EXPECT_EQ(s.image.error_map[5], 0x05);
        EXPECT_EQ(s.image.error_map[4], 1);
    }
    {
        Session s(b, false);
        // Without error bytes the stale 9s are replaced by ones, and the trailing bytes are not
        // used: index 5 reads 1, not 5.
        s.image.error_map.fill(9);
        auto session = s.get();
        std::vector<PanelEntry> rows;
        list_directory(session, rows);
        EXPECT_EQ(s.image.error_map[5], 1);
    }
}

// One row-limit case: the kind, how many entries are written, the rows expected and whether the
// too-many-files message is expected.
struct LimitCase {
    std::uint8_t type;
    int files;
    int rows;
    bool message;
};

class RowLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(RowLimit, TooManyFilesStopsAtTheLimitWithItsMessage) {
    const LimitCase& c = GetParam();
    DiskBuilder b(c.type);
    // Entries only: a directory needs no data blocks to be listed.
    for (int i = 0; i < c.files; ++i) {
        // All entries share block 1,0 and size 1; nothing here reads their data.
        b.add_entry("F" + std::to_string(i), 0x82, BlockPos{1, 0}, 1);
    }
    Session s(b, false);
    auto session = s.get();
    std::vector<PanelEntry> rows;
    EXPECT_EQ(list_directory(session, rows), c.rows);
    ASSERT_EQ(s.prompter.messages.size(), c.message ? 1u : 0u);
    if (c.message) {
        // The D80 text is expected for any kind other than D64, D71 and D81; the instantiation
        // uses it only for D80.
        const auto& expected = c.type == kContainerD64   ? kTooManyFilesD64Text
                               : c.type == kContainerD71 ? kTooManyFilesD71Text
                               : c.type == kContainerD81 ? kTooManyFilesD81Text
                                                         : kTooManyFilesD80Text;
        EXPECT_EQ(s.prompter.messages[0].lines, expected);
    }
}

// 144 files on a D64 or D71 and 296 on a D81 list in full after "..". 297 files on a D81 list 297
// rows, ".." and 296 files, so one is cut and the message shows; 225 files on a D80 likewise give
// 225 rows and the message.
INSTANTIATE_TEST_SUITE_P(Kinds, RowLimit,
                         ::testing::Values(LimitCase{kContainerD64, 144, 145, false},
                                           LimitCase{kContainerD71, 144, 145, false},
                                           LimitCase{kContainerD81, 296, 297, false},
                                           LimitCase{kContainerD81, 297, 297, true},
                                           LimitCase{kContainerD80, 225, 225, true}));

TEST(ReadDirectory, The145thFileOnAD64IsCutWithTheMessage) {
    DiskBuilder b(kContainerD64);
    // add_entry fills directory sectors 1-18 of track 18 at 8 slots each, so 144 entries end
    // exactly at sector 18 with no link yet.
    for (int i = 0; i < 144; ++i) {
        b.add_entry("F" + std::to_string(i), 0x82, BlockPos{1, 0}, 1);
    }
    // A 145th entry in a directory sector beyond the track's 18.
    auto last = b.sector(18, 18);
    // Sector 18 is linked to 19,0 by hand and one PRG entry named X goes there; the listing
    // follows the link, meets it as the 145th file, cuts it and shows the message.
    last[0] = 19;
    last[1] = 0;
    auto extra = b.sector(19, 0);
    extra[0] = 0;
    // Track byte 0 with 0xFF in byte 1 ends the chain here.
    extra[1] = 0xFF;
    extra[2] = 0x82;
    extra[5] = 'X';
    Session s(b, false);
    auto session = s.get();
    std::vector<PanelEntry> rows;
    EXPECT_EQ(list_directory(session, rows), 145);
    ASSERT_EQ(s.prompter.messages.size(), 1u);
    EXPECT_EQ(s.prompter.messages[0].lines, kTooManyFilesD64Text);
}

// One 100-byte file, one block, on each other kind. The free counts are the empty disk's (1328 for
// D71, 3160 for D81) less that block, and 0 for the D80, which take_block treats as having no BAM.
TEST(ReadDirectory, OtherKindsListWithTheirLabelsAndFreeCounts) {
    struct Case {
        std::uint8_t type;
        std::string label;
        int blocks_free;
    };
    for (const Case& c : {Case{kContainerD71, label_of("TEST DISK", "AB"), 1328 - 1},
                          Case{kContainerD81, label_of("D81 DISK", "81"), 3160 - 1},
                          Case{kContainerD80, label_of("D80 DISK", "80"), 0}}) {
        DiskBuilder b(c.type);
        const auto data = pattern_bytes(100, c.type);
        const BlockPos start = b.add_file("ONE", 0x81, data);
        Session s(b, false);
        auto session = s.get();
        std::vector<PanelEntry> rows;
        ASSERT_EQ(list_directory(session, rows), 2) << int(c.type);
        EXPECT_EQ(rows[1].name_view(), "ONE");
        EXPECT_EQ(rows[1].type_view(), "SEQ");
        EXPECT_EQ(rows[1].track, start.track);
        EXPECT_EQ(s.image.disk_label, c.label);
        EXPECT_EQ(s.image.blocks_free, c.blocks_free) << int(c.type);
        std::vector<std::uint8_t> back;
        // The chain reads back through the session's image I/O, which checks the builder's sector
        // layout for each kind.
        EXPECT_EQ(read_file_chain(*s.io, s.image, start, back), ChainStatus::kOk);
        EXPECT_EQ(back, data);
    }
}

// PART, 120 blocks from 41,0, is three whole 40-sector tracks and gets the directory attribute
// 0x10; SMALL's 100 blocks are not whole tracks and ODD starts at sector 1, so both stay files of
// type CBM.
TEST(ReadDirectory, D81SubdirectoryNeedsWholeTracksOfAtLeastThree) {
    DiskBuilder b(kContainerD81);
    b.add_entry("PART", 0x85, BlockPos{41, 0}, 120);
    b.add_entry("SMALL", 0x85, BlockPos{50, 0}, 100);
    b.add_entry("ODD", 0x85, BlockPos{60, 1}, 120);
    Session s(b, false);
    auto session = s.get();
    std::vector<PanelEntry> rows;
    ASSERT_EQ(list_directory(session, rows), 4);
    EXPECT_EQ(rows[1].attributes, 0x85 | 0x10);
    EXPECT_EQ(rows[2].attributes, 0x85);
    EXPECT_EQ(rows[2].type_view(), "CBM");
    EXPECT_EQ(rows[3].type_view(), "CBM");
}

// A GEOS entry's extra fields and a GEOS disk's border directory, both read while listing.
TEST(ReadDirectory, GeosBorderDirectoryAndGeosRows) {
    DiskBuilder b(kContainerD64);
    std::uint8_t* vlir = b.add_entry("GEOS APP", 0x83, BlockPos{1, 0}, 1);
    // 0x15-0x16 give info block 2,3, 0x17 structure 1, 0x18 GEOS type 6, and 0x19-0x1D the date
    // and time bytes 88, 4, 17, 9 and 30.
    vlir[0x15] = 2;
    vlir[0x16] = 3;
    vlir[0x17] = 1;
    vlir[0x18] = 6;
    vlir[0x19] = 88;
    vlir[0x1A] = 4;
    vlir[0x1B] = 17;
    vlir[0x1C] = 9;
    vlir[0x1D] = 30;
    auto h = b.sector(18, 0);
    // The signature at 0xAD marks the disk as GEOS; 0xAB-0xAC point at the border sector 19,8,
    // whose one entry B is listed as a third row.
    const char* sig = "GEOS format";
    for (int i = 0; i < 11; ++i) {
        h[0xAD + i] = static_cast<std::uint8_t>(sig[i]);
    }
    h[0xAB] = 19;
    h[0xAC] = 8;
    auto border = b.sector(19, 8);
    border[0] = 0;
    border[1] = 0xFF;
    border[2] = 0x82;
    border[5] = 'B';
    for (int i = 6; i < 21; ++i) {
        border[i] = 0xA0;
    }
    Session s(b, false);
    auto session = s.get();
    std::vector<PanelEntry> rows;
    ASSERT_EQ(list_directory(session, rows), 3);
    EXPECT_EQ(rows[1].geos_flag, 1);
    EXPECT_EQ(rows[1].geos_structure, 1);
    EXPECT_EQ(rows[1].info_track, 2);
    EXPECT_EQ(rows[1].info_sector, 3);
    // The row's date packs 0x19 over 0x1A, 88 * 256 + 4 = 22532; time packs 0x1B over 0x1C the
    // same way.
    EXPECT_EQ(rows[1].date, (88 << 8) | 4);
    EXPECT_EQ(rows[1].time, (17 << 8) | 9);
    EXPECT_EQ(rows[1].minute, 30);
    EXPECT_EQ(rows[2].name_view(), "B");
    EXPECT_TRUE(s.image.geos_disk);
}

// Fields of a 32-byte entry fed to classify_geos_entry, and the flag byte expected back.
struct GeosClassCase {
    std::uint8_t type_byte, info_track, info_sector, structure, geos_type, expected;
};

class ClassifyGeos : public ::testing::TestWithParam<GeosClassCase> {};

TEST_P(ClassifyGeos, FlagByte) {
    const GeosClassCase& c = GetParam();
    const DiskImage image = test::make_geometry(kContainerD64);
    // Only the type byte and 0x15-0x18 are set; the rest stays zero.
    std::array<std::uint8_t, 32> e{};
    e[2] = c.type_byte;
    e[0x15] = c.info_track;
    e[0x16] = c.info_sector;
    e[0x17] = c.structure;
    e[0x18] = c.geos_type;
    EXPECT_EQ(classify_geos_entry(e, image), c.expected);
}

// An info block at track 1 sector 21 or on track 36 gives 0, while sector 20 still gives a flag;
// the row with structure 1 and sector 20 gets 0xC0, the 0x80 and 0x40 of its neighbours together.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyGeos,
    ::testing::Values(GeosClassCase{0x84, 1, 0, 1, 1, 1}, GeosClassCase{0x82, 1, 0, 0, 0, 2},
                      GeosClassCase{0x82, 1, 0, 2, 1, 4}, GeosClassCase{0x82, 1, 0, 1, 0, 0x80},
                      GeosClassCase{0x82, 1, 20, 0, 5, 0x40},
                      GeosClassCase{0x82, 1, 20, 1, 5, 0xC0}, GeosClassCase{0x82, 1, 21, 0, 5, 0},
                      GeosClassCase{0x82, 36, 0, 0, 5, 0}, GeosClassCase{0x82, 0, 0, 1, 5, 0x80}));

// Enters a D81 partition on tracks 41-43, lists its own header, BAM and directory, then leaves
// back to the root.
TEST(Subdirectory, EnterListsThePartitionAndLeaveRestores) {
    DiskBuilder b(kContainerD81);
    b.add_entry("PART", 0x85, BlockPos{41, 0}, 120);
    for (int t = 41; t <= 43; ++t) {
        for (int sct = 0; sct < 40; ++sct) {
            allocate_block(b.image(), b.options(), t, sct);
        }
    }
    b.commit_bam();
    // The partition's header, BAM and directory, as on track 40 of a whole disk.
    auto header = b.sector(41, 0);
    // The header at 41,0 links to the partition's first directory sector 41,3, as the root header
    // 40,0 links to 40,3.
    header[0] = 41;
    header[1] = 3;
    header[2] = 0x44;
    b.put_name(41, 0, 4, "INNER", "IN");
    auto bam1 = b.sector(41, 1);
    auto bam2 = b.sector(41, 2);
    // Inner BAM 41,1 links to 41,2, which ends the chain.
    bam1[0] = 41;
    bam1[1] = 2;
    bam2[1] = 0xFF;
    // Each BAM sector covers 40 tracks at 6 bytes per track from 0x10: a free count and five
    // bitmap bytes. Track 42 lands in bam2 at 0x10 + 6 * 1 = 0x16. Only 42 and 43 are marked free,
    // 40 each, so the partition shows 80 free.
    for (int t = 1; t <= 80; ++t) {
        auto& bam = t <= 40 ? bam1 : bam2;
        const int at = 0x10 + 6 * ((t - 1) % 40);
        if (t == 42 || t == 43) {
            bam[at] = 40;
            for (int i = 1; i <= 5; ++i) {
                bam[at + i] = 0xFF;
            }
        }
    }
    // One PRG entry, I, starting at 42,0 with size 1.
    auto dir = b.sector(41, 3);
    dir[0] = 0;
    dir[1] = 0xFF;
    dir[2] = 0x82;
    dir[3] = 42;
    dir[4] = 0;
    dir[5] = 'I';
    for (int i = 6; i < 21; ++i) {
        dir[i] = 0xA0;
    }
    dir[0x1E] = 1;
    Session s(b, false);
    auto session = s.get();
    std::vector<PanelEntry> rows;
    ASSERT_EQ(list_directory(session, rows), 2);
    ASSERT_EQ(rows[1].attributes & 0x10, 0x10);
    // The row's track and its size of 120 blocks give the partition's extent.
    ASSERT_EQ(enter_subdirectory(s.image, rows[1].track, static_cast<int>(rows[1].size)), 0);
    EXPECT_EQ(s.image.partition_depth, 1);
    EXPECT_EQ(s.image.directory_track, 41);
    EXPECT_EQ(s.image.partition_first_track, 41);
    EXPECT_EQ(s.image.partition_last_track, 43);
    EXPECT_EQ(s.image.first_directory_sector, 3);
    ASSERT_EQ(list_directory(session, rows), 2);
    EXPECT_EQ(rows[1].name_view(), "I");
    EXPECT_EQ(s.image.disk_label, label_of("INNER", "IN"));
    EXPECT_EQ(s.image.blocks_free, 80);
    // Leaving restores the root's directory track and last track; a second leave at depth 0
    // returns 1.
    ASSERT_EQ(leave_subdirectory(s.image), 0);
    EXPECT_EQ(s.image.partition_depth, 0);
    EXPECT_EQ(s.image.directory_track, 40);
    EXPECT_EQ(s.image.partition_last_track, 80);
    EXPECT_EQ(leave_subdirectory(s.image), 1);
}

// Works on geometry only: enters nested partitions down to the full depth kSubdirStackPlaces and
// unwinds them, checking refusals along the way.
TEST(Subdirectory, StackHoldsFortyOneLevelsAndRestoresEachOne) {
    DiskImage image = test::make_geometry(kContainerD81);
    image.partition_last_track = 255;  // room for deep nesting in this geometry-only test
    image.tracks = 80;
    image.partition_last_track = 80;
    // Level 1 spans all 80 tracks from track 1: 80 * 40 = 3200 blocks.
    EXPECT_EQ(enter_subdirectory(image, 1, 80 * 40), 0);
    EXPECT_EQ(enter_subdirectory(image, 2, 100), 1);   // not whole tracks
    EXPECT_EQ(enter_subdirectory(image, 2, 80), 1);    // fewer than three
    EXPECT_EQ(enter_subdirectory(image, 79, 120), 1);  // past the level's last track
    // Level n starts at track n and runs to 80, (80 - n + 1) * 40 blocks, for example 79 * 40 =
    // 3160 at level 2, so each level fits inside the one before.
    for (int level = 2; level <= kSubdirStackPlaces; ++level) {
        ASSERT_EQ(enter_subdirectory(image, level, (80 - level + 1) * 40), 0) << level;
    }
    EXPECT_EQ(image.partition_depth, kSubdirStackPlaces);
    // With every place used, a further enter is refused.
    EXPECT_EQ(enter_subdirectory(image, 42, 120), 1);
    // Each leave pops one level and restores the track range that level had.
    for (int level = kSubdirStackPlaces - 1; level >= 1; --level) {
        ASSERT_EQ(leave_subdirectory(image), 0);
        EXPECT_EQ(image.directory_track, level);
        EXPECT_EQ(image.partition_first_track, level);
        EXPECT_EQ(image.partition_last_track, 80);
    }
    // The last leave returns to the root: track 40 with its directory from sector 3.
    ASSERT_EQ(leave_subdirectory(image), 0);
    EXPECT_EQ(image.directory_track, 40);
    EXPECT_EQ(image.first_directory_sector, 3);
}

}  // namespace
}  // namespace vellum::formats
