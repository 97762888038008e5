// New images: their bytes against cc1541's blank images, the edge cases of
// each kind, and never a clobbered or half-written file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstring>

#include "formats/bam.h"
#include "formats/disk_directory.h"
#include "formats/gcr.h"
#include "formats/lnx.h"
#include "formats/t64.h"
#include "ops_fixture.h"

namespace vellum::ops {
namespace {

using namespace test;
using formats::NewImageKind;

// Passes the given characters through id_source instead of a random source, so every created image
// gets a known identifier. "AB" is the default, used by most cases below.
CreateResult make(const std::string& file, NewImageKind kind, CreateOptions options,
                  formats::Prompter& prompter, const std::string& id = "AB") {
    return create_image(file, kind, options, prompter, id_source(id));
}

// One comparison row. kind, forty, dos and errors set up our side. flags and cc_id set up cc1541's
// side. error_count is how many error bytes, each 1, our image carries after its sectors; they are
// appended to the reference before comparing.
struct Cc1541Case {
    const char* label;
    NewImageKind kind;
    bool forty;
    std::uint8_t dos;
    bool errors;
    const char* flags;
    const char* cc_id;
    const char* id;
    const char* ext;
    std::size_t error_count;
};

// Parameterised over Cc1541Case so each kind and option mix runs as its own test.
class CreateVsCc1541 : public OpsTest, public ::testing::WithParamInterface<Cc1541Case> {};

// Each row builds an image with the project's code and checks it byte for byte against cc1541's
// blank image made with that row's flags.
TEST_P(CreateVsCc1541, BytesEqualTheToolsBlankImage) {
    if (!have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    const Cc1541Case& c = GetParam();
    CreateOptions options;
    options.forty_tracks = c.forty;
    options.extended_dos = c.dos;
    options.error_bytes = c.errors;
    // Our image is named test.<ext>, and the disk name is taken from this base name, so the
    // header's name bytes depend on it.
    const std::string file = path(std::string("test.") + c.ext);
    const CreateResult r = make(file, c.kind, options, prompter_, c.id);
    ASSERT_EQ(r.last_image_error, kCreateOk);
    std::vector<std::uint8_t> expected = cc1541_blank(c.flags, c.cc_id, std::string("cc.") + c.ext);
    // An empty result means the reference image could not be made, so the size check below would
    // mean nothing.
    ASSERT_FALSE(expected.empty());
    // There is one error byte per block: 683 for 35 tracks, 768 for 40 and 3200 for a D81. For
    // example, 35 tracks give 683 × 256 = 174848 sector bytes, and with the 683 error bytes the
    // file is 175531 bytes.
    expected.insert(expected.end(), c.error_count, 1);
    const std::vector<std::uint8_t> got = read_host_file(file);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << c.label;
    // Only D64 images go through cc1541's validator; the D81 rows are checked by bytes alone.
    if (c.ext == std::string("d64")) {
        // cc1541's own check of the new image (40 tracks: without -4/-5, which reject its own).
        const std::string check = run("timeout 10 cc1541 -V " + quote(file) + "; echo rc=$?");
        // run returns text, so the echoed rc= line is how the validator's exit status is read.
        EXPECT_NE(check.find("rc=0"), std::string::npos) << check;
    }
    // Creation shows exactly one work window, whatever the kind and options.
    ASSERT_EQ(prompter_.work.size(), 1u);
    EXPECT_EQ(prompter_.work[0].title, " Creating Image File ");
}

// speed uses cc1541's -4 with no extended DOS, while dolphin pairs -5 with extended DOS 1. The D81
// rows use the identifier "12".
INSTANTIATE_TEST_SUITE_P(
    Kinds, CreateVsCc1541,
    ::testing::Values(
        Cc1541Case{"d64", NewImageKind::kD64, false, 0, false, "", "ab#a02a", "AB", "d64", 0},
        Cc1541Case{"d64 errors", NewImageKind::kD64, false, 0, true, "", "ab#a02a", "AB", "d64",
                   683},
        Cc1541Case{"speed", NewImageKind::kD64, true, 0, false, "-4", "ab#a02a", "AB", "d64", 0},
        Cc1541Case{"speed errors", NewImageKind::kD64, true, 0, true, "-4", "ab#a02a", "AB", "d64",
                   768},
        Cc1541Case{"dolphin", NewImageKind::kD64, true, 1, false, "-5", "ab#a02a", "AB", "d64", 0},
        Cc1541Case{"d81", NewImageKind::kD81, false, 0, false, "", "12#a03d", "12", "d81", 0},
        Cc1541Case{"d81 errors", NewImageKind::kD81, false, 0, true, "", "12#a03d", "12", "d81",
                   3200}));

// The stated byte facts of each kind, checked one by one.
TEST_F(OpsTest, EdgeCasesOfTheNewImages) {
    {
        SCOPED_TRACE("35 tracks with error bytes");
        ASSERT_EQ(make(path("e.d64"), NewImageKind::kD64, {.error_bytes = true}, prompter_)
                      .last_image_error,
                  kCreateOk);
        const auto b = read_host_file(path("e.d64"));
        // 683 blocks of 256 bytes make 174848, and the 683 error bytes follow them.
        ASSERT_EQ(b.size(), 175531u);
        EXPECT_TRUE(std::all_of(b.begin() + 174848, b.end(), [](auto x) { return x == 1; }));
        // The literal is split so the hex escape ends after F7; written as "\xF7C", the C would be
        // read as a further hex digit.
        EXPECT_EQ(prompter_.work.back().lines[0],
                  "\xF7"
                  "CCreating D64 file... (35/E)");
        // Zero everywhere but track 18 sectors 0 and 1.
        const std::size_t dir = 0x16500;
        // 0x16500 is 91392 = 357 × 256, the start of track 18, because tracks 1 to 17 hold 21
        // sectors each. The 512 bytes skipped are track 18's sectors 0 and 1.
        for (std::size_t i = 0; i < 174848; ++i) {
            if ((i < dir || i >= dir + 512) && b[i] != 0) {
                FAIL() << "byte " << i;
            }
        }
        // Sector 1 is the only directory sector: its link is track 0, with 0xFF as the second
        // byte.
        EXPECT_EQ(b[dir + 256], 0x00);
        EXPECT_EQ(b[dir + 257], 0xFF);
    }
    {
        SCOPED_TRACE("40-track ProLogic");
        // Extended DOS 2 on 40 tracks is the ProLogic case, as the read-back below confirms.
        CreateOptions o{.forty_tracks = true, .extended_dos = 2};
        ASSERT_EQ(make(path("p.d64"), NewImageKind::kD64, o, prompter_).last_image_error,
                  kCreateOk);
        const auto b = read_host_file(path("p.d64"));
        // 768 blocks × 256 = 196608 bytes, with no error bytes.
        ASSERT_EQ(b.size(), 196608u);
        const std::size_t h = 0x16500;
        EXPECT_EQ(b[h + 2], 0x50);
        // The BAM entries for tracks 36 to 40 follow the 35 standard ones, which end at 0x04 + 35
        // × 4 = 0x90. Each of these tracks has 17 free sectors, so its entry holds the count 17, a
        // full first bitmap byte, and 0x01 in the third byte for the 17th sector.
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(b[h + 0x90 + 4 * k], 17);
            EXPECT_EQ(b[h + 0x91 + 4 * k], 0xFF);
            EXPECT_EQ(b[h + 0x93 + 4 * k], 0x01);
        }
        EXPECT_EQ(std::string(b.begin() + h + 0xA4, b.begin() + h + 0xA5), "P");
        EXPECT_EQ(b[h + 0xA4 + 0x16], 0x50);
        EXPECT_EQ(b[h + 0xA4 + 0x12], 'A');
        // Read back: ProLogic without asking, 749 free.
        formats::DiskImage image;
        image.forty_tracks = true;
        image.type = formats::kContainerD64;
        formats::set_image_geometry(image, formats::kContainerD64);
        formats::MemoryImage io(b);
        formats::SectorBuffer buffer;
        formats::DiskOptions options;
        // Detection is left to the reader. The empty choices list below shows it settled on
        // ProLogic without prompting.
        options.auto_detect_dos = true;
        formats::test::RecordingPrompter quiet;
        formats::DiskSession session{io, image, buffer, options, quiet};
        std::vector<formats::PanelEntry> rows;
        EXPECT_EQ(formats::read_disk_directory(session, rows).count, 1);
        EXPECT_EQ(image.extended_dos_kind, formats::kPrologicDos);
        EXPECT_TRUE(quiet.choices.empty());
        // 749 is the 664 free blocks of a blank 35-track disk plus 5 × 17 for tracks 36 to 40.
        EXPECT_EQ(image.blocks_free, 749);
    }
    {
        SCOPED_TRACE("D81 empty, 3160 free");
        ASSERT_EQ(make(path("n.d81"), NewImageKind::kD81, {}, prompter_).last_image_error,
                  kCreateOk);
        formats::DiskImage image;
        image.type = formats::kContainerD81;
        formats::set_image_geometry(image, formats::kContainerD81);
        formats::MemoryImage io(read_host_file(path("n.d81")));
        formats::SectorBuffer buffer;
        formats::test::RecordingPrompter quiet;
        formats::DiskSession session{io, image, buffer, formats::DiskOptions{}, quiet};
        std::vector<formats::PanelEntry> rows;
        EXPECT_EQ(formats::read_disk_directory(session, rows).count, 1);
        // 3160 is 80 tracks × 40 sectors, less the 40 sectors of track 40.
        EXPECT_EQ(image.blocks_free, 3160);
    }
    {
        SCOPED_TRACE("D71: double-sided flag and side-2 BAM");
        ASSERT_EQ(make(path("n.d71"), NewImageKind::kD71, {.error_bytes = true}, prompter_)
                      .last_image_error,
                  kCreateOk);
        const auto b = read_host_file(path("n.d71"));
        // Two sides of 683 blocks give 1366 × 256 = 349696 bytes, plus 1366 error bytes.
        ASSERT_EQ(b.size(), 351062u);
        const std::size_t h = 0x16500;
        EXPECT_EQ(b[h + 3], 0x80);
        // The free counts for tracks 36 to 70 start at 0xDD in the first header sector. Track 36
        // has all 21 sectors free, track 53 (offset 17) has none, and track 70 (offset 34) has all
        // 17.
        EXPECT_EQ(b[h + 0xDD], 21);
        EXPECT_EQ(b[h + 0xDD + 17], 0);
        EXPECT_EQ(b[h + 0xDD + 34], 17);
        const std::size_t t53 = 0x16500 + 0x2AB00;  // side 2 starts at 174848
        // Side 2's bitmaps take three bytes per track from track 36. Track 36's 21 sectors fill 8
        // + 8 + 5 bits, so its third byte is 0x1F. Track 53 at index 17 is fully used. Track 54 at
        // index 18 has 19 sectors, so its third byte is 0x07.
        EXPECT_EQ(b[t53 + 0], 0xFF);
        EXPECT_EQ(b[t53 + 2], 0x1F);
        EXPECT_EQ(b[t53 + 3 * 17], 0x00);
        EXPECT_EQ(b[t53 + 3 * 18 + 2], 0x07);
        formats::DiskImage image;
        image.type = formats::kContainerD71;
        image.error_bytes = true;
        formats::set_image_geometry(image, formats::kContainerD71);
        formats::MemoryImage io(b);
        ASSERT_EQ(formats::read_bam(io, image, formats::DiskOptions{}), 0);
        // 1328 free is twice one side's 664, and the zero from check_bam_counts shows the counts
        // agree with the bitmaps.
        EXPECT_EQ(image.blocks_free, 1328);
        EXPECT_EQ(formats::check_bam_counts(image, false, formats::DiskOptions{}), 0);
    }
    {
        SCOPED_TRACE("X64");
        ASSERT_EQ(make(path("n.x64"), NewImageKind::kX64, {.fill_pattern = true}, prompter_)
                      .last_image_error,
                  kCreateOk);
        const auto b = read_host_file(path("n.x64"));
        // A 64-byte header is followed by 683 × 256 sector bytes.
        ASSERT_EQ(b.size(), 174912u);
        EXPECT_EQ(b[0], 0x43);
        EXPECT_EQ(b[7], 0x23);
        // The fill pattern puts 0x4B, 0x01 at the start of each free sector. This is checked in
        // track 1 sector 0 and, 512 bytes past track 18's start, in its sector 2. Track 18 sector
        // 0 itself begins with 18, its link to the directory track.
        EXPECT_EQ(b[64], 0x4B);
        EXPECT_EQ(b[65], 0x01);
        EXPECT_EQ(b[64 + 0x16500], 18);
        EXPECT_EQ(b[64 + 0x16500 + 512], 0x4B);
        if (have_tool("cc1541")) {
            const std::string body = path("body.d64");
            // tail -c +65 starts output at the 65th byte. This drops the 64-byte header, so cc1541
            // validates a plain D64.
            run("tail -c +65 " + quote(path("n.x64")) + " > " + quote(body));
            const std::string check = run("timeout 10 cc1541 -V " + quote(body) + "; echo rc=$?");
            EXPECT_NE(check.find("rc=0"), std::string::npos) << check;
        }
    }
}

TEST_F(OpsTest, TapeAndArchiveKinds) {
    ASSERT_EQ(make(path("my_tape.t64"), NewImageKind::kT64, {.t64_slots = 12}, prompter_)
                  .last_image_error,
              kCreateOk);
    const auto t = read_host_file(path("my_tape.t64"));
    // A 0x40-byte header is followed by one 32-byte directory entry per slot: 64 + 12 × 32 bytes.
    ASSERT_EQ(t.size(), 0x40u + 12 * 32);
    EXPECT_EQ(formats::le16(t, formats::t64::kSlotCount), 12);
    // The tape name is the base name with the underscore made a space, uppercased, and padded with
    // spaces to 24 bytes at 0x28.
    EXPECT_EQ(std::string(t.begin() + 0x28, t.begin() + 0x40), "MY TAPE                 ");
    ASSERT_EQ(
        make(path("a.lnx"), NewImageKind::kLnx, {.lnx_blocks = 3}, prompter_).last_image_error,
        kCreateOk);
    formats::MemoryImage io(read_host_file(path("a.lnx")));
    // An empty archive is just its three directory blocks of 254 bytes each.
    EXPECT_EQ(io.size(), 3u * 254);
    formats::LnxListing listing;
    EXPECT_EQ(formats::read_lnx_directory(io, listing).count, 1);
    EXPECT_EQ(listing.archive.directory_blocks, 3);
    EXPECT_EQ(listing.code, formats::LnxCode::kDone);
}

TEST_F(OpsTest, D2mHoldsItsSystemArea) {
    ASSERT_EQ(
        make(path("fd.d2m"), NewImageKind::kD2m, {.error_bytes = true}, prompter_).last_image_error,
        kCreateOk);
    const auto b = read_host_file(path("fd.d2m"));
    // 81 tracks of 80 sectors of 256 bytes make 1658880 bytes, plus one error byte per sector,
    // 6480.
    ASSERT_EQ(b.size(), 1658880u + 6480);
    // Track 81 starts past 80 tracks of 80 sectors.
    const std::size_t t81 = 80u * 80 * 256;
    EXPECT_EQ(std::string(b.begin() + t81 + 5 * 256 + 0xF0, b.begin() + t81 + 5 * 256 + 0x100),
              "CMD FD SERIES   ");
    // Sector 8 of track 81 holds a directory whose entry is named "SYSTEM", padded with 0xA0 from
    // byte 11.
    const std::size_t dir = t81 + 8 * 256;
    EXPECT_EQ(b[dir + 2], 0xFF);
    EXPECT_EQ(std::string(b.begin() + dir + 5, b.begin() + dir + 11), "SYSTEM");
    EXPECT_EQ(b[dir + 11], 0xA0);
}

// The 1541's 4-to-5 group code, decoded here on its own: 5 bits per nibble.
bool plain_gcr_decode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
    static constexpr std::uint8_t kCode[16] = {0x0A, 0x0B, 0x12, 0x13, 0x0E, 0x0F, 0x16, 0x17,
                                               0x09, 0x19, 0x1A, 0x1B, 0x0D, 0x1D, 0x1E, 0x15};
    out.clear();
    std::uint64_t bits = 0;
    int have = 0;
    std::vector<int> nibbles;
    for (const std::uint8_t b : in) {
        bits = (bits << 8) | b;
        have += 8;
        while (have >= 5) {
            const auto group = static_cast<std::uint8_t>((bits >> (have - 5)) & 0x1F);
            have -= 5;
            const auto* found = std::find(std::begin(kCode), std::end(kCode), group);
            if (found == std::end(kCode)) {
                return false;
            }
            nibbles.push_back(static_cast<int>(found - std::begin(kCode)));
        }
    }
    for (std::size_t i = 0; i + 1 < nibbles.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
    }
    return true;
}

// Every header and data block of the new G64 decodes, and the sectors equal
// those of cc1541's G64 made from its own blank D64.
TEST_F(OpsTest, G64DecodesToTheSectorsOfANewDisk) {
    for (const bool dolphin : {false, true}) {
        SCOPED_TRACE(dolphin ? "40-track Dolphin" : "35 tracks");
        CreateOptions o{.forty_tracks = dolphin, .extended_dos = 1};
        const std::string file = path(dolphin ? "d.g64" : "n.g64");
        ASSERT_EQ(make(file, NewImageKind::kG64, o, prompter_).last_image_error, kCreateOk);
        const auto g = read_host_file(file);
        const int tracks = dolphin ? 40 : 35;
        // The 684 header bytes are 12 plus 84 track offsets and 84 speed entries of 4 bytes each.
        // Every track then takes a 7930-byte slot: a 2-byte length and 7928 bytes.
        ASSERT_EQ(g.size(), 684u + static_cast<std::size_t>(tracks) * 7930);
        // Track 1 stores a length of 7692 of its 7928 bytes.
        EXPECT_EQ(formats::le16(g, 684), 7692);
        // Track 36's offset entry lies 12 + 8 × 35 bytes in. Its offset is 684 + 35 × 7930 =
        // 278234 = 0x43EDA, hence a low byte of 0xDA; a 35-track image leaves it 0.
        EXPECT_EQ(g[12 + 8 * 35 + 0], dolphin ? 0xDA : 0);  // track 36's offset, low byte
        // The reference sectors come from the same D64 builder, with the disk name matching the
        // base names d and n.
        const auto sectors_expected = formats::build_new_image({.kind = NewImageKind::kD64,
                                                                .disk_name = dolphin ? "D" : "N",
                                                                .id = {'A', 'B'},
                                                                .forty_tracks = dolphin,
                                                                .extended_dos = 1});
        int block = 0;
        for (int t = 1; t <= tracks; ++t) {
            SCOPED_TRACE("track " + std::to_string(t));
            const std::size_t at = 684 + static_cast<std::size_t>(t - 1) * 7930;
            const std::span<const std::uint8_t> track(g.data() + at + 2, formats::le16(g, at));
            // The gap after odd sectors depends on the track's speed zone: 9 for tracks 1 to 17,
            // 19 for tracks 18 to 24, 13 for tracks 25 to 30, and 10 above.
            const int zone_gap = t <= 17 ? 9 : t <= 24 ? 19 : t <= 30 ? 13 : 10;
            std::size_t p = 0;
            // skip checks count bytes of one value and advances p. An ASSERT inside the lambda
            // returns only from the lambda.
            const auto skip = [&](std::uint8_t byte, int count) {
                for (int i = 0; i < count; ++i, ++p) {
                    ASSERT_LT(p, track.size());
                    ASSERT_EQ(track[p], byte) << "at " << p;
                }
            };
            for (int s = 0; s < formats::d64_zone_sectors(t); ++s, ++block) {
                SCOPED_TRACE("sector " + std::to_string(s));
                skip(0xFF, 5);
                // Each sector needs 349 more bytes: 10 of GCR header, a 9-byte gap, 5 sync bytes
                // and 325 of GCR data.
                ASSERT_LE(p + 10 + 9 + 5 + 325, track.size());
                std::vector<std::uint8_t> header;
                ASSERT_TRUE(plain_gcr_decode(track.subspan(p, 10), header));
                p += 10;
                EXPECT_EQ(header[0], 0x08);
                // A header is the 0x08 marker, then the XOR of sector, track and both identifier
                // bytes; the identifier appears second character first.
                EXPECT_EQ(header[1], header[2] ^ header[3] ^ header[4] ^ header[5]);
                EXPECT_EQ(header[2], s);
                EXPECT_EQ(header[3], t);
                EXPECT_EQ(header[4], 'B');
                EXPECT_EQ(header[5], 'A');
                EXPECT_EQ(header[6], dolphin ? 0x0D : 0x0F);
                EXPECT_EQ(header[7], 0x0F);
                skip(0x55, 9);
                skip(0xFF, 5);
                std::vector<std::uint8_t> data;
                ASSERT_TRUE(plain_gcr_decode(track.subspan(p, 325), data));
                p += 325;
                // A data block is the 0x07 marker, 256 data bytes, their XOR at index 257, and two
                // zero bytes.
                EXPECT_EQ(data[0], 0x07);
                std::uint8_t sum = 0;
                for (int i = 1; i <= 256; ++i) {
                    sum ^= data[static_cast<std::size_t>(i)];
                }
                EXPECT_EQ(data[257], sum);
                EXPECT_EQ(data[258], 0);
                EXPECT_EQ(data[259], 0);
                ASSERT_TRUE(std::equal(data.begin() + 1, data.begin() + 257,
                                       sectors_expected.begin() + block * 256));
                // Even sectors get 9 gap bytes; odd ones get the zone's gap.
                skip(0x55, s % 2 == 0 ? 9 : zone_gap);
            }
            // The rest of the track and of its 7928-byte slot is gap.
            EXPECT_TRUE(std::all_of(g.begin() + static_cast<std::ptrdiff_t>(at + 2 + p),
                                    g.begin() + static_cast<std::ptrdiff_t>(at + 7930),
                                    [](std::uint8_t b) { return b == 0x55; }));
        }
        // That is 683 blocks for 35 tracks and 768 for 40.
        EXPECT_EQ(block, dolphin ? 768 : 683);
        formats::GcrDisk disk;
        // The project's own G64 reader must give the same sectors as the plain decode above.
        ASSERT_EQ(formats::read_g64_level(g, 10, disk), formats::GcrStatus::kOk);
        for (std::size_t i = 0; i < disk.sectors.size(); ++i) {
            ASSERT_TRUE(std::equal(disk.sectors[i].begin(), disk.sectors[i].end(),
                                   sectors_expected.begin() + static_cast<std::ptrdiff_t>(i * 256)))
                << "block " << i;
        }
    }
    // The skip comes after both passes, so without cc1541 only the comparison with its G64 is
    // lost.
    if (!have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    // cc1541 writes a blank D64 named test and its G64 form; ours is also named test so the disk
    // names match.
    run("cd " + quote(dir_.string()) +
        " && timeout 20 cc1541 -q -n test -i 'ab#a02a' -g cc.g64 cc.d64");
    ASSERT_EQ(make(path("test.g64"), NewImageKind::kG64, {}, prompter_).last_image_error,
              kCreateOk);
    formats::GcrDisk ours;
    formats::GcrDisk theirs;
    ASSERT_EQ(formats::read_g64_level(read_host_file(path("test.g64")), 10, ours),
              formats::GcrStatus::kOk);
    ASSERT_EQ(formats::read_g64_level(read_host_file(path("cc.g64")), 10, theirs),
              formats::GcrStatus::kOk);
    ASSERT_EQ(ours.sectors.size(), theirs.sectors.size());
    // Only the decoded sectors of the two G64 files are compared, not their bytes.
    EXPECT_TRUE(ours.sectors == theirs.sectors);
}

TEST_F(OpsTest, AnExistingFileIsKeptReplacedOrGivenAUniqueName) {
    const std::string file = path("old.d64");
    write_host_file(file, {1, 2, 3});
    prompter_.exists_answer = formats::OverwriteAnswer::kNo;
    // Answering no leaves the old file untouched.
    EXPECT_EQ(make(file, NewImageKind::kD64, {}, prompter_).last_image_error, kCreateDeclined);
    EXPECT_EQ(read_host_file(file), (std::vector<std::uint8_t>{1, 2, 3}));
    prompter_.exists_answer = formats::OverwriteAnswer::kCancel;
    EXPECT_EQ(make(file, NewImageKind::kD64, {}, prompter_).last_image_error, kCreateCancelled);
    EXPECT_EQ(read_host_file(file).size(), 3u);
    // Both the no and the cancel runs asked the prompter about the existing file.
    EXPECT_EQ(prompter_.exists_asked.size(), 2u);

    ScriptedRandom r;
    for (std::uint32_t v : {0u, 0u, 0u, 1u, 23u, 24u, 35u}) {  // identifier "AB", then "XY9"
        r.values->push_back(v);
    }
    // unique_names places the new image under a new name beside the old file.
    const CreateResult unique =
        create_image(file, NewImageKind::kD64, {.unique_names = true}, prompter_, r.source());
    EXPECT_EQ(unique.last_image_error, kCreateOk);
    EXPECT_TRUE(unique.unique_name);
    EXPECT_EQ(unique.path, path("oldXY9.d64"));
    EXPECT_EQ(read_host_file(unique.path).size(), 174848u);
    // 0x16590 is offset 0x90 in track 18 sector 0, where the disk name begins; the 'O' comes from
    // the base name oldXY9.
    EXPECT_EQ(read_host_file(unique.path)[0x16590], 'O');  // disk name from the new name
    EXPECT_EQ(read_host_file(file).size(), 3u);

    prompter_.exists_answer = formats::OverwriteAnswer::kYes;
    EXPECT_EQ(make(file, NewImageKind::kD64, {}, prompter_).last_image_error, kCreateOk);
    EXPECT_EQ(read_host_file(file).size(), 174848u);
    // Only the two images remain, so replacing left no temporary file behind.
    EXPECT_EQ(listing(), (std::vector<std::string>{"old.d64", "oldXY9.d64"}));
}

TEST_F(OpsTest, NamesAndIdentifiers) {
    // Underscore and tilde become spaces, letters are uppercased, and the result is cut to 16
    // characters.
    EXPECT_EQ(formats::disk_name_from_base("my_game~disk two and more"), "MY GAME DISK TWO");
    EXPECT_EQ(with_image_extension("x", NewImageKind::kD81), "x.d81");
    // A dot in a directory name does not count as an extension, while x.img keeps its own.
    EXPECT_EQ(with_image_extension("dir.v/x", NewImageKind::kT64), "dir.v/x.t64");
    EXPECT_EQ(with_image_extension("x.img", NewImageKind::kD81), "x.img");
    const auto id = random_disk_id(id_source("Z7"));
    EXPECT_EQ(id[0], 'Z');
    EXPECT_EQ(id[1], '7');
    // The base is cut to five characters, so with the three-character suffix the name has eight.
    EXPECT_EQ(make_unique_name("longname", id_source("")), "longnAAA");
}

// Bad targets: the message or error, no file left behind, an old file unchanged.
struct BadTarget {
    const char* label;
    int expected_errno;
};

TEST_F(OpsTest, BadTargetsLeaveNothingBehind) {
    // A directory, a symlink to a real file and a read-only file already use image names. before
    // records the directory, so each failure can be shown to leave it as it was.
    fs::create_directories(dir_ / "sub.d64");
    write_host_file(dir_ / "real.d64", {9, 9});
    fs::create_symlink(dir_ / "real.d64", dir_ / "link.d64");
    write_host_file(dir_ / "ro.d64", {7});
    fs::permissions(dir_ / "ro.d64", fs::perms::owner_read);
    const std::vector<std::string> before = listing();
    struct Case {
        const char* name;
        int error;  // 0: created
    };
    // The file's mode bits do not deny root, so the EACCES errno is checked only for other users.
    const bool root = ::geteuid() == 0;
    for (const Case& c :
         {Case{"sub.d64", EISDIR}, Case{"ro.d64", EACCES}, Case{"missing/x.d64", ENOENT}}) {
        SCOPED_TRACE(c.name);
        prompter_.exists_answer = formats::OverwriteAnswer::kYes;
        const CreateResult r = make(path(c.name), NewImageKind::kD64, {}, prompter_);
        EXPECT_EQ(r.last_image_error, kCreateFailed);
        if (!(root && c.error == EACCES)) {
            EXPECT_EQ(r.error_number, c.error);
        }
        EXPECT_EQ(listing(), before);
    }
    EXPECT_TRUE(fs::is_directory(dir_ / "sub.d64"));
    EXPECT_EQ(read_host_file(dir_ / "ro.d64"), (std::vector<std::uint8_t>{7}));
    // A link is replaced by the new file; what it pointed to stays.
    prompter_.exists_answer = formats::OverwriteAnswer::kYes;
    EXPECT_EQ(make(path("link.d64"), NewImageKind::kD64, {}, prompter_).last_image_error,
              kCreateOk);
    // The link itself becomes a regular file of full D64 size.
    EXPECT_FALSE(fs::is_symlink(dir_ / "link.d64"));
    EXPECT_EQ(fs::file_size(dir_ / "link.d64"), 174848u);
    EXPECT_EQ(read_host_file(dir_ / "real.d64"), (std::vector<std::uint8_t>{9, 9}));
    // A write-protected directory.
    if (!root) {
        fs::create_directories(dir_ / "locked");
        // The directory can be read and searched but not written, so no file can be made in it.
        fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        prompter_.messages.clear();
        EXPECT_EQ(make(path("locked/x.d64"), NewImageKind::kD64, {}, prompter_).last_image_error,
                  kCreateFailed);
        ASSERT_EQ(prompter_.messages.size(), 1u);
        EXPECT_EQ(prompter_.messages[0].lines[1], " Disk is write protected.");
        // Full permissions are restored so the directory can be removed afterwards.
        fs::permissions(dir_ / "locked", fs::perms::owner_all);
    }
}

// A full disk, as a file size limit in a child: the message at once, no
// temporary left, an existing file byte-identical.
TEST_F(OpsTest, AFullDiskIsReportedAndLeavesNothing) {
    write_host_file(dir_ / "keep.d81", std::vector<std::uint8_t>(100, 0x42));
    for (const char* name : {"new.d81", "keep.d81"}) {
        SCOPED_TRACE(name);
        // The file size limit and the ignored signal apply only to the forked child, so the test
        // process is unchanged.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
            // process.
            std::signal(SIGXFSZ, SIG_IGN);
            // 100000 bytes is far below a D81's 3200 × 256 = 819200, so the write fails part-way.
            const rlimit limit{100000, 100000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            OpsPrompter p;
            p.exists_answer = formats::OverwriteAnswer::kYes;
            const CreateResult r = make(path(name), NewImageKind::kD81, {}, p);
            // told needs exactly one message whose second line is EFBIG's strerror text. The child
            // reports only through its exit status, and _exit skips the test framework's exit
            // handling there.
            const bool told = p.messages.size() == 1 &&
                              p.messages[0].lines[0] ==
                                  "\xF7"
                                  "CCan't create complete .D81 file!" &&
                              p.messages[0].lines[1] == std::strerror(EFBIG);
            ::_exit(r.last_image_error == kCreateFailed && r.error_number == EFBIG && told ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Neither a new file nor a temporary is left. keep.d81 keeps its 100 bytes even when it
        // was the target.
        EXPECT_EQ(listing(), (std::vector<std::string>{"keep.d81"}));
        EXPECT_EQ(read_host_file(dir_ / "keep.d81"), std::vector<std::uint8_t>(100, 0x42));
    }
}

}  // namespace
}  // namespace vellum::ops
