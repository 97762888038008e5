// Formatting images in place and carving D81 sub-directories, checked
// against cc1541's and cbmconvert's view of the results.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstring>

#include "formats/bam.h"
#include "formats/d81_subdirectory.h"
#include "formats/disk_allocation.h"
#include "formats/format_disk.h"
#include "formats/lnx.h"
#include "formats/t64.h"
#include "ops/format_image.h"
#include "ops/make_directory.h"
#include "ops_fixture.h"

namespace vellum::ops {
namespace {

using namespace test;
using formats::NewImageKind;

// Builds the target that format_image takes from a path and an opened image. The container type is
// copied from the image, so the two cannot disagree.
FormatTarget target_of(const std::string& file, const formats::DiskImage& image) {
    FormatTarget t;
    t.file = file;
    t.container_type = image.type;
    t.image = image;
    return t;
}

// Writes count host files f<i>.bin, each of size pattern bytes seeded with i. It returns cc1541
// arguments that put each one on the disk as file<i>; for count 2 that is two -f/-w pairs, file0
// and file1.
std::string files_args(const fs::path& dir, int count, std::size_t size) {
    std::string args;
    for (int i = 0; i < count; ++i) {
        const fs::path host = dir / ("f" + std::to_string(i) + ".bin");
        write_host_file(host, formats::test::pattern_bytes(size, static_cast<std::uint32_t>(i)));
        args += " -f " + quote("file" + std::to_string(i)) + " -w " + quote(host.string());
    }
    return args;
}

// One cc1541 disk kind. label names the case in failures; flags go to both the full build and the
// blank build; id is the disk id; ext is the image extension; files is how many 9000-byte files go
// on the disk; validate says whether cc1541 -V is run on the result.
struct FullCase {
    const char* label;
    const char* flags;
    const char* id;
    const char* ext;
    int files;
    bool validate;
};

class FormatFullImage : public OpsTest, public ::testing::WithParamInterface<FullCase> {};

// A disk full of files, formatted, equals the tool's blank disk of its label.
TEST_P(FormatFullImage, EqualsTheToolsBlankImage) {
    // Skipped rather than failed when cc1541 is absent, since both the full disk and the expected
    // blank come from it.
    if (!have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    const FullCase& c = GetParam();
    const std::string file = path(std::string("full.") + c.ext);
    // timeout stops a hung tool after 30 seconds. The ten 9000-byte files are added with the disk
    // name test and the case's id.
    run("timeout 30 cc1541 -q " + std::string(c.flags) + " -n test -i " + quote(c.id) +
        files_args(dir_, c.files, 9000) + " " + quote(file));
    const formats::DiskImage image = open_image(file);
    ASSERT_GT(image.tracks, 0);
    EXPECT_EQ(format_image(target_of(file, image), formats::DiskOptions{}, false, prompter_),
              FormatResult::kDone);
    // Exactly one format question is asked, with the image title.
    ASSERT_EQ(prompter_.formats_asked.size(), 1u);
    EXPECT_EQ(prompter_.formats_asked[0].title, " Format Image ");
    // The same flags and id on a new cc1541 disk give the expected bytes, so every byte the format
    // writes, name and id included, must equal the tool's blank.
    const std::vector<std::uint8_t> blank =
        cc1541_blank(c.flags, c.id, std::string("blank.") + c.ext);
    EXPECT_TRUE(read_host_file(file) == blank) << c.label;
    formats::DiskImage after = open_image(file);
    EXPECT_EQ(rows_of(file, after).size(), 1u);
    if (c.validate) {
        // echo rc=$? appends cc1541's exit status to the captured output, so the check reads the
        // status and prints the whole output when it is not 0.
        const std::string check = run("timeout 10 cc1541 -V " + quote(file) + "; echo rc=$?");
        EXPECT_NE(check.find("rc=0"), std::string::npos) << check;
    }
    // Only the ten host files and the image are in the directory, so the format leaves no other
    // file behind.
    EXPECT_EQ(listing(), (std::vector<std::string>{"f0.bin", "f1.bin", "f2.bin", "f3.bin", "f4.bin",
                                                   "f5.bin", "f6.bin", "f7.bin", "f8.bin", "f9.bin",
                                                   std::string("full.") + c.ext}));
}

// The D81 case skips validation. The three D64 cases differ only in the flags passed to cc1541.
INSTANTIATE_TEST_SUITE_P(Kinds, FormatFullImage,
                         ::testing::Values(FullCase{"d64", "", "ab#a02a", "d64", 10, true},
                                           FullCase{"speed", "-4", "ab#a02a", "d64", 10, true},
                                           FullCase{"dolphin", "-5", "ab#a02a", "d64", 10, true},
                                           FullCase{"d81", "", "12#a03d", "d81", 10, false}));

// With error_bytes, a D64 holds 174848 data bytes plus 683 error bytes, one per 256-byte sector,
// which makes 175531 in all.
TEST_F(OpsTest, FormattedD64KeepsItsLabelAnd664Free) {
    const std::string file = path("disk.d64");
    ASSERT_EQ(
        create_image(file, NewImageKind::kD64, {.error_bytes = true}, prompter_, id_source("XY"))
            .last_image_error,
        kCreateOk);
    // Scribble over the disk, error bytes included.
    std::vector<std::uint8_t> bytes = read_host_file(file);
    // Every 97th byte becomes 0x33, error bytes included, except in the 256 bytes at 0x16500. That
    // is the first sector of track 18, after 17 tracks of 21 sectors (357 * 256), and it holds the
    // label and id the format must keep.
    for (std::size_t i = 0; i < bytes.size(); i += 97) {
        if (i < 0x16500 || i >= 0x16500 + 256) {
            bytes[i] = 0x33;
        }
    }
    write_host_file(file, bytes);
    formats::DiskImage image = open_image(file);
    prompter_.format_check = true;  // with the "4B 01" pattern
    ASSERT_EQ(format_image(target_of(file, image), formats::DiskOptions{}, false, prompter_),
              FormatResult::kDone);
    EXPECT_EQ(prompter_.formats_asked[0].check_label, "Use \"4B 01\" sectors");
    const auto b = read_host_file(file);
    ASSERT_EQ(b.size(), 175531u);
    // The label DISK at 0x16590 and the id XY at 0x165A2 are read back from the untouched sector.
    EXPECT_EQ(std::string(b.begin() + 0x16590, b.begin() + 0x16594), "DISK");
    EXPECT_EQ(b[0x165A2], 'X');
    EXPECT_EQ(b[0x165A3], 'Y');
    // The checked option fills sectors with the 4B 01 pattern, seen here at the very start of
    // track 1.
    EXPECT_EQ(b[0], 0x4B);
    EXPECT_EQ(b[1], 0x01);
    // 0x16700 is the third sector of track 18.
    EXPECT_EQ(b[0x16500 + 512], 0);  // the directory track holds zeros
    // Every error byte after the 174848 data bytes is 1.
    EXPECT_TRUE(std::all_of(b.begin() + 174848, b.end(), [](auto x) { return x == 1; }));
    formats::DiskImage after = open_image(file);
    EXPECT_EQ(rows_of(file, after).size(), 1u);
    // 664 blocks free: 683 sectors less the 19 sectors of track 18.
    EXPECT_EQ(after.blocks_free, 664);
    EXPECT_EQ(prompter_.work.back().title, " Formatting ");
}

// An x64 image carries a 64-byte header before the disk. Formatted while holding a 9000-byte file,
// it must equal the new image, header included.
TEST_F(OpsTest, FormattedX64KeepsItsHeader) {
    const std::string file = path("disk.x64");
    ASSERT_EQ(
        create_image(file, NewImageKind::kX64, {}, prompter_, id_source("AB")).last_image_error,
        kCreateOk);
    const std::vector<std::uint8_t> fresh = read_host_file(file);
    formats::DiskImage image = open_image(file);
    ASSERT_EQ(image.header_size, 64);
    {
        formats::MemoryImage io(fresh);
        formats::SectorBuffer buffer;
        formats::test::RecordingPrompter quiet;
        // The session writes into a memory copy, and only io.bytes() goes back to the file.
        formats::DiskSession s{io, image, buffer, formats::DiskOptions{}, quiet};
        ASSERT_EQ(formats::test::write_file(s, "GONE", 0x82, std::vector<std::uint8_t>(9000, 3)),
                  0);
        write_host_file(file, io.bytes());
    }
    image = open_image(file);
    ASSERT_EQ(format_image(target_of(file, image), formats::DiskOptions{}, false, prompter_),
              FormatResult::kDone);
    EXPECT_TRUE(read_host_file(file) == fresh);
    if (have_tool("cc1541")) {
        const std::string body = path("body.d64");
        // tail -c +65 starts at byte 65, which strips the 64-byte header, so cc1541 validates the
        // plain D64 body.
        run("tail -c +65 " + quote(file) + " > " + quote(body));
        EXPECT_NE(run("timeout 10 cc1541 -V " + quote(body) + "; echo rc=$?").find("rc=0"),
                  std::string::npos);
    }
}

TEST_F(OpsTest, FormattedD71IsDoubleSidedAndTakesFilesBack) {
    const std::string file = path("two.d71");
    ASSERT_EQ(
        create_image(file, NewImageKind::kD71, {}, prompter_, id_source("QR")).last_image_error,
        kCreateOk);
    const std::vector<std::uint8_t> fresh = read_host_file(file);
    formats::DiskImage image = open_image(file);
    {
        // A file through the panel's writer, then formatted away.
        formats::MemoryImage io(read_host_file(file));
        formats::SectorBuffer buffer;
        formats::test::RecordingPrompter quiet;
        formats::DiskSession s{io, image, buffer, formats::DiskOptions{}, quiet};
        ASSERT_EQ(formats::test::write_file(s, "GONE", 0x82, std::vector<std::uint8_t>(5000, 7)),
                  0);
        write_host_file(file, io.bytes());
    }
    image = open_image(file);
    ASSERT_EQ(format_image(target_of(file, image), formats::DiskOptions{}, false, prompter_),
              FormatResult::kDone);
    EXPECT_TRUE(read_host_file(file) == fresh);
    // 0x16503 is byte 3 of track 18 sector 0, which holds 0x80 on this double-sided D71. The
    // formatted disk keeps it and equals the new one.
    EXPECT_EQ(read_host_file(file)[0x16503], 0x80);
    if (!have_tool("cbmconvert")) {
        GTEST_SKIP() << "cbmconvert is not installed";
    }
    // cbmconvert adds a file to the new and to the formatted disk and returns it whole.
    const std::vector<std::uint8_t> data = formats::test::pattern_bytes(3000, 5);
    write_host_file(dir_ / "a.prg", data);
    // -D7 adds a.prg to the D71 image. The extract must then give back exactly one file, equal to
    // the 3000 pattern bytes.
    run("cd " + quote(dir_.string()) + " && timeout 20 cbmconvert -n -D7 " + quote(file) +
        " a.prg");
    const auto out = formats::test::cbmconvert_extract(file, dir_ / "out");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out.begin()->second == data);
}

TEST_F(OpsTest, NewD81TakesFilesFromTheToolsAndGivesThemBack) {
    if (!have_tool("cbmconvert") || !have_tool("cc1541")) {
        GTEST_SKIP() << "cbmconvert and cc1541 are needed";
    }
    const std::vector<std::uint8_t> data = formats::test::pattern_bytes(7000, 3);
    write_host_file(dir_ / "a.prg", data);
    write_host_file(dir_ / "b.prg", data);
    // The same steps run on a D81 with and without error bytes. cbmconvert adds b.prg only to the
    // plain one, so the plain disk lists one more row.
    for (const bool errors : {false, true}) {
        SCOPED_TRACE(errors ? "error bytes" : "plain");
        const std::string file = path(errors ? "e.d81" : "n.d81");
        ASSERT_EQ(create_image(file, NewImageKind::kD81, {.error_bytes = errors}, prompter_,
                               id_source("AB"))
                      .last_image_error,
                  kCreateOk);
        run("cd " + quote(dir_.string()) + " && timeout 20 cc1541 -q -m -f a -w a.prg " +
            quote(file));
        if (!errors) {
            run("cd " + quote(dir_.string()) + " && timeout 20 cbmconvert -n -D8 " + quote(file) +
                " b.prg");
        }
        formats::DiskImage image = open_image(file);
        const auto rows = rows_of(file, image);
        // A blank disk gives one row, so 2 rows mean one file and 3 rows mean two.
        ASSERT_EQ(rows.size(), errors ? 2u : 3u);
        if (!errors) {
            const auto out = formats::test::cbmconvert_extract(file, dir_ / "out");
            ASSERT_EQ(out.size(), 2u);
            for (const auto& [name, bytes] : out) {
                EXPECT_TRUE(bytes == data) << name;
            }
        }
    }
}

TEST_F(OpsTest, TapeAndArchiveTakeAFileTheToolsReturn) {
    if (!have_tool("cbmconvert")) {
        GTEST_SKIP() << "cbmconvert is not installed";
    }
    // A program file: load address 0x0801, low byte first, then 1000 pattern bytes. The tools must
    // return all 1002 bytes whole.
    std::vector<std::uint8_t> prg = {0x01, 0x08};
    const auto body = formats::test::pattern_bytes(1000, 9);
    prg.insert(prg.end(), body.begin(), body.end());
    {
        const std::string file = path("t.t64");
        ASSERT_EQ(
            create_image(file, NewImageKind::kT64, {.t64_slots = 5}, prompter_, id_source("AB"))
                .last_image_error,
            kCreateOk);
        formats::MemoryImage io(read_host_file(file));
        // begin, write and finish, in that order, add one tape entry in memory. The file is
        // written back only after finish.
        formats::TapeAppender add(io);
        ASSERT_EQ(add.begin("HELLO", 0x82), formats::TapeAppender::Begin::kStarted);
        ASSERT_TRUE(add.write(prg));
        ASSERT_EQ(add.finish(), formats::TapeAppender::Finish::kDone);
        write_host_file(file, io.bytes());
        fs::create_directories(dir_ / "t");
        run("cd " + quote((dir_ / "t").string()) + " && timeout 20 cbmconvert -N -t " +
            quote(file));
        // cbmconvert -N -t must write exactly one file into the empty t directory.
        ASSERT_EQ(std::distance(fs::directory_iterator(dir_ / "t"), fs::directory_iterator()), 1);
        EXPECT_TRUE(read_host_file(fs::directory_iterator(dir_ / "t")->path()) == prg);
        // Formatted: slots and count zero, the directory kept, the data gone.
        formats::DiskImage none;
        // A T64 target needs no disk geometry, so an empty DiskImage is passed. The formatted file
        // must equal a freshly built 5-slot T64 named T, byte for byte.
        FormatTarget t{file, formats::kContainerT64, none};
        ASSERT_EQ(format_image(t, formats::DiskOptions{}, false, prompter_), FormatResult::kDone);
        EXPECT_TRUE(read_host_file(file) ==
                    formats::build_new_image(
                        {.kind = NewImageKind::kT64, .disk_name = "T", .t64_slots = 5}));
    }
    {
        const std::string file = path("a.lnx");
        ASSERT_EQ(
            create_image(file, NewImageKind::kLnx, {.lnx_blocks = 2}, prompter_, id_source("AB"))
                .last_image_error,
            kCreateOk);
        formats::MemoryImage io(read_host_file(file));
        formats::LnxListing listing;
        // The new archive reads back with a count of 1 before anything is added.
        ASSERT_EQ(formats::read_lnx_directory(io, listing).count, 1);
        formats::LnxAppender add(io, listing);
        ASSERT_EQ(add.begin({.name = "HELLO", .type = 'P'}), formats::LnxAppender::Begin::kStarted);
        ASSERT_TRUE(add.write(prg));
        ASSERT_EQ(add.finish(), formats::LnxAppender::Finish::kDone);
        write_host_file(file, io.bytes());
        fs::create_directories(dir_ / "l");
        run("cd " + quote((dir_ / "l").string()) + " && timeout 20 cbmconvert -N -l " +
            quote(file));
        ASSERT_EQ(std::distance(fs::directory_iterator(dir_ / "l"), fs::directory_iterator()), 1);
        EXPECT_TRUE(read_host_file(fs::directory_iterator(dir_ / "l")->path()) == prg);
        // Formatted, the archive shrinks to 254 bytes and still reads with count 1 and a one-block
        // directory.
        FormatTarget t{file, formats::kContainerLnx, {}};
        ASSERT_EQ(format_image(t, formats::DiskOptions{}, false, prompter_), FormatResult::kDone);
        formats::MemoryImage again(read_host_file(file));
        EXPECT_EQ(again.size(), 254u);
        formats::LnxListing emptied;
        ASSERT_EQ(formats::read_lnx_directory(again, emptied).count, 1);
        EXPECT_EQ(emptied.archive.directory_blocks, 1);
    }
}

// A 3-track sub-directory on a new D81: the tools see a 120-block "cbm" entry.
TEST_F(OpsTest, SubdirectoryOnANewD81) {
    const std::string file = path("p.d81");
    ASSERT_EQ(
        create_image(file, NewImageKind::kD81, {}, prompter_, id_source("AB")).last_image_error,
        kCreateOk);
    formats::DiskImage image = open_image(file);
    prompter_.subdir_answers.push_back({"sub", 3, 0});  // typed: plain SUB
    const SubdirOutcome made =
        make_subdirectory(file, image, formats::DiskOptions{}, prompter_, id_source("CD"));
    ASSERT_EQ(made.result, SubdirResult::kDone);
    ASSERT_EQ(prompter_.subdirs_asked.size(), 1u);
    // On a new D81 every track but 40 is free, so 41 to 80 is the longest free run. That makes 40
    // tracks the offer and 41 the partition's first track.
    EXPECT_EQ(prompter_.subdirs_asked[0].max_tracks, 40);
    EXPECT_EQ(made.first_track, 41);
    image = open_image(file);
    auto rows = rows_of(file, image);
    ASSERT_EQ(rows.size(), 2u);
    // 3040 blocks free: the new D81's 3160 less the partition's 3 tracks of 40 sectors, which is
    // 120 blocks.
    EXPECT_EQ(image.blocks_free, 3040);
    // Inside: an empty directory of its own; its first (directory) track is
    // left out of blocks free like any directory track.
    ASSERT_EQ(formats::enter_subdirectory(image, 41, 120), 0);
    rows = rows_of(file, image);
    EXPECT_EQ(rows.size(), 1u);
    // 120 blocks less the 40 of the partition's first track gives 80.
    EXPECT_EQ(image.blocks_free, 80);
    // The typed lower-case name is stored upper-case as the partition's own label.
    EXPECT_EQ(image.disk_label.substr(0, 3), "SUB");
    if (have_tool("cc1541")) {
        const std::string list = run("timeout 10 cc1541 " + quote(file));
        EXPECT_NE(list.find("120  \"sub\"              cbm"), std::string::npos) << list;
        EXPECT_NE(list.find("3040 blocks free"), std::string::npos) << list;
    }
    if (have_tool("cbmconvert")) {
        fs::create_directories(dir_ / "x");
        const std::string out = run("cd " + quote((dir_ / "x").string()) +
                                    " && timeout 20 cbmconvert -N -d " + quote(file));
        // cbmconvert reports the partition and skips it instead of extracting it.
        EXPECT_NE(out.find("skipping partition"), std::string::npos) << out;
    }
    // Formatting the sub-directory leaves every byte outside its tracks alone.
    const std::vector<std::uint8_t> before = read_host_file(file);
    {
        formats::MemoryImage io(before);
        formats::SectorBuffer buffer;
        formats::test::RecordingPrompter quiet;
        formats::DiskSession s{io, image, buffer, formats::DiskOptions{}, quiet};
        ASSERT_EQ(formats::test::write_file(s, "INSIDE", 0x82, std::vector<std::uint8_t>(3000, 1)),
                  0);
        write_host_file(file, io.bytes());
    }
    image = open_image(file);
    ASSERT_EQ(formats::enter_subdirectory(image, 41, 120), 0);
    ASSERT_EQ(format_image(target_of(file, image), formats::DiskOptions{}, false, prompter_),
              FormatResult::kDone);
    // Inside a partition, the question's title names a partition.
    EXPECT_EQ(prompter_.formats_asked.back().title, " Format Partition ");
    const std::vector<std::uint8_t> after = read_host_file(file);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before);
}

// Free tracks 1-2 and 50-53: the run at 50 of 4 tracks is offered.
TEST_F(OpsTest, TheLongestFreeRunIsOffered) {
    const std::string file = path("r.d81");
    ASSERT_EQ(
        create_image(file, NewImageKind::kD81, {}, prompter_, id_source("AB")).last_image_error,
        kCreateOk);
    formats::DiskImage image = open_image(file);
    formats::DiskOptions options;
    // Marks every sector used on all tracks except 40, 1-2 and 50-53, which leaves free runs of 2
    // and 4 tracks.
    for (int t = 1; t <= 80; ++t) {
        if (t == 40 || t <= 2 || (t >= 50 && t <= 53)) {
            continue;
        }
        for (int s = 0; s < 40; ++s) {
            formats::allocate_block(image, options, t, s);
        }
    }
    formats::MemoryImage io(read_host_file(file));
    // The BAM is written to the file so that the file and the in-memory image agree before
    // make_subdirectory gets both.
    ASSERT_EQ(formats::write_bam(io, image, options), 0);
    write_host_file(file, io.bytes());
    const formats::TrackRun run = formats::find_partition_run(image);
    EXPECT_EQ(run.first, 50);
    EXPECT_EQ(run.length, 4);
    prompter_.subdir_answers.push_back({"BIG", 9, 0});  // more than offered: cut to 4
    const SubdirOutcome made = make_subdirectory(file, image, options, prompter_, id_source("AB"));
    ASSERT_EQ(made.result, SubdirResult::kDone);
    // The offer is the run's 4 tracks, and the requested 9 is cut to 4, starting at track 50.
    EXPECT_EQ(prompter_.subdirs_asked[0].max_tracks, 4);
    EXPECT_EQ(made.first_track, 50);
    EXPECT_EQ(made.tracks, 4);
}

// What cannot be formatted or carved: the message, and the file unchanged.
TEST_F(OpsTest, BadInputForFormatAndSubdirectories) {
    // A D64 of a non-standard size formats to its own size.
    {
        const std::string file = path("odd.d64");
        // 174849 bytes, one more than a plain D64, all 0x11.
        std::vector<std::uint8_t> bytes(174849, 0x11);
        write_host_file(file, bytes);
        formats::DiskImage image = open_image(file);
        ASSERT_EQ(format_image(target_of(file, image), formats::DiskOptions{}, false, prompter_),
                  FormatResult::kDone);
        const auto b = read_host_file(file);
        // The size is kept, the label bytes are still 0x11, 0x16502 is written as 0x41, and track
        // 1 is cleared to 0.
        EXPECT_EQ(b.size(), 174849u);
        EXPECT_EQ(b[0x16590], 0x11);  // the label kept, garbage and all
        EXPECT_EQ(b[0x16502], 0x41);
        EXPECT_EQ(b[0], 0);
    }
    // A damaged LNX: refused with the reader's message, unchanged.
    {
        const std::string file = path("bad.lnx");
        // 300 spaces are no valid LNX. The result is kFailed, with a message and the bytes
        // unchanged.
        const std::vector<std::uint8_t> junk(300, 0x20);
        write_host_file(file, junk);
        prompter_.messages.clear();
        FormatTarget t{file, formats::kContainerLnx, {}};
        EXPECT_EQ(format_image(t, formats::DiskOptions{}, false, prompter_), FormatResult::kFailed);
        EXPECT_FALSE(prompter_.messages.empty());
        EXPECT_TRUE(read_host_file(file) == junk);
    }
    // Kinds that do not format, and a read-only file.
    {
        prompter_.messages.clear();
        FormatTarget d2m{path("x.d2m"), formats::kContainerD2m, {}};
        EXPECT_EQ(format_image(d2m, formats::DiskOptions{}, false, prompter_),
                  FormatResult::kRefused);
        FormatTarget arc{path("x.ark"), formats::kContainerArk, {}};
        EXPECT_EQ(format_image(arc, formats::DiskOptions{}, false, prompter_),
                  FormatResult::kRefused);
        const std::string file = path("ro.d64");
        ASSERT_EQ(
            create_image(file, NewImageKind::kD64, {}, prompter_, id_source("AB")).last_image_error,
            kCreateOk);
        fs::permissions(file, fs::perms::owner_read);
        EXPECT_EQ(format_image(target_of(file, open_image(file)), formats::DiskOptions{}, false,
                               prompter_),
                  FormatResult::kRefused);
        // Three refusals give three messages, in call order.
        ASSERT_EQ(prompter_.messages.size(), 3u);
        EXPECT_EQ(prompter_.messages[0].lines[0],
                  "\xF7"
                  "CFormat not supported for D2M images yet.");
        EXPECT_EQ(prompter_.messages[1].lines[0],
                  "\xF7"
                  "CFORMAT doesn't work on this type of image file.");
        EXPECT_EQ(prompter_.messages[2].lines[0],
                  "\xF7"
                  "CFile can't be formatted. It is read-only.");
        // Declined: nothing happens.
        fs::permissions(file, fs::perms::owner_all);
        // A 174848-byte file of 5s. With format_answer false the question is declined and the file
        // stays as it was.
        write_host_file(file, std::vector<std::uint8_t>(174848, 5));
        prompter_.format_answer = false;
        EXPECT_EQ(format_image(target_of(file, open_image(file)), formats::DiskOptions{}, false,
                               prompter_),
                  FormatResult::kDeclined);
        EXPECT_EQ(read_host_file(file), std::vector<std::uint8_t>(174848, 5));
        // Set back so the later blocks get Yes again.
        prompter_.format_answer = true;
    }
    // A nested D81 partition formats only itself.
    {
        const std::string file = path("nest.d81");
        ASSERT_EQ(
            create_image(file, NewImageKind::kD81, {}, prompter_, id_source("AB")).last_image_error,
            kCreateOk);
        formats::DiskImage image = open_image(file);
        prompter_.subdir_answers = {{"OUTER", 10, 0}};
        ASSERT_EQ(make_subdirectory(file, image, {}, prompter_, id_source("AB")).result,
                  SubdirResult::kDone);
        image = open_image(file);
        // The 10-track OUTER partition from track 41 spans 400 blocks, 10 times 40.
        ASSERT_EQ(formats::enter_subdirectory(image, 41, 400), 0);
        rows_of(file, image);
        prompter_.subdir_answers = {{"INNER", 3, 0}};
        const SubdirOutcome inner = make_subdirectory(file, image, {}, prompter_, id_source("AB"));
        ASSERT_EQ(inner.result, SubdirResult::kDone);
        // Inside OUTER, track 41 holds OUTER's directory, so INNER's first track is 42.
        EXPECT_EQ(inner.first_track, 42);
        const std::vector<std::uint8_t> before = read_host_file(file);
        ASSERT_EQ(formats::enter_subdirectory(image, 42, 120), 0);
        EXPECT_EQ(image.partition_depth, 2);
        ASSERT_EQ(format_image(target_of(file, image), {}, false, prompter_), FormatResult::kDone);
        const std::vector<std::uint8_t> after = read_host_file(file);
        // A D81 track t starts at (t-1)*40*256. So from = 419840 is the start of track 42 and to =
        // 450560 is the start of track 45, and every byte outside INNER's tracks 42-44 must match.
        const std::size_t from = 41u * 40 * 256;
        const std::size_t to = 44u * 40 * 256;
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + from, before.begin()));
        EXPECT_TRUE(std::equal(after.begin() + to, after.end(), before.begin() + to));
    }
    // No run of 3 free tracks; a taken name asked again; a full directory.
    {
        const std::string file = path("full.d81");
        ASSERT_EQ(
            create_image(file, NewImageKind::kD81, {}, prompter_, id_source("AB")).last_image_error,
            kCreateOk);
        formats::DiskImage image = open_image(file);
        prompter_.subdir_answers = {{"ONE", 3, 0}};
        ASSERT_EQ(make_subdirectory(file, image, {}, prompter_, id_source("AB")).result,
                  SubdirResult::kDone);
        image = open_image(file);
        prompter_.messages.clear();
        prompter_.subdir_answers = {{"ONE", 3, 0}};  // taken, then cancelled
        const std::vector<std::uint8_t> before = read_host_file(file);
        EXPECT_EQ(make_subdirectory(file, image, {}, prompter_, id_source("AB")).result,
                  SubdirResult::kCancelled);
        ASSERT_EQ(prompter_.messages.size(), 1u);
        EXPECT_EQ(prompter_.messages[0].lines[0],
                  "\xF7"
                  "CThat filename already exists!");
        EXPECT_TRUE(read_host_file(file) == before);
        // Every track used: no room.
        formats::DiskImage used = image;
        for (int t = 1; t <= 80; ++t) {
            // Every track's BAM entry is zeroed, then written to the file so the file and used
            // agree.
            used.bam[static_cast<std::size_t>(t - 1)].fill(0);
        }
        formats::MemoryImage io(before);
        ASSERT_EQ(formats::write_bam(io, used, {}), 0);
        write_host_file(file, io.bytes());
        prompter_.messages.clear();
        EXPECT_EQ(make_subdirectory(file, used, {}, prompter_, id_source("AB")).result,
                  SubdirResult::kFailed);
        ASSERT_EQ(prompter_.messages.size(), 1u);
        EXPECT_EQ(prompter_.messages[0].lines[0],
                  "\xF7"
                  "CNo room left in D81 image for a new sub-directory.");
    }
    {
        // A directory whose track is full: no slot for the entry.
        const std::string file = path("slots.d81");
        ASSERT_EQ(
            create_image(file, NewImageKind::kD81, {}, prompter_, id_source("AB")).last_image_error,
            kCreateOk);
        formats::DiskImage image = open_image(file);
        formats::MemoryImage io(read_host_file(file));
        formats::SectorBuffer buffer;
        formats::test::RecordingPrompter quiet;
        formats::DiskSession s{io, image, buffer, formats::DiskOptions{}, quiet};
        // 296 one-byte files fill the D81 directory: track 40 sectors 3 to 39 give 37 sectors of 8
        // entries each.
        for (int i = 0; i < 296; ++i) {
            ASSERT_EQ(formats::test::write_file(s, "F" + std::to_string(i), 0x82, {1}), 0) << i;
        }
        write_host_file(file, io.bytes());
        image = open_image(file);
        prompter_.messages.clear();
        prompter_.subdir_answers = {{"NEW", 3, 0}};
        const std::vector<std::uint8_t> before = read_host_file(file);
        EXPECT_EQ(make_subdirectory(file, image, {}, prompter_, id_source("AB")).result,
                  SubdirResult::kFailed);
        ASSERT_EQ(prompter_.messages.size(), 1u);
        // The reason is the message's second line, and the file is unchanged.
        EXPECT_EQ(prompter_.messages[0].lines[1], "Target disk directory is totally full!");
        EXPECT_TRUE(read_host_file(file) == before);
    }
}

// A write that fails (a file size limit in a child): the message with the
// file and the reason, and the image byte-identical.
TEST_F(OpsTest, AFailedFormatWriteIsReportedAndChangesNothing) {
    const std::string file = path("big.d81");
    ASSERT_EQ(
        create_image(file, NewImageKind::kD81, {}, prompter_, id_source("AB")).last_image_error,
        kCreateOk);
    std::vector<std::uint8_t> bytes = read_host_file(file);
    bytes[1000] = 0x77;  // a data byte the format would clear
    write_host_file(file, bytes);
    const formats::DiskImage image = open_image(file);
    // The limit is set in a child so only that process gets it, and the child reports back by exit
    // code. _exit ends it without running the copied test teardown.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // 100000 bytes is far below the D81's 819200, so the format's writes hit the limit.
        const rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        OpsPrompter p;
        const FormatResult r = format_image(target_of(file, image), {}, false, p);
        // The message must have three lines: the second is the file and the third is the text for
        // EFBIG.
        const bool told = p.messages.size() == 1 && p.messages[0].lines.size() == 3 &&
                          p.messages[0].lines[1] == file &&
                          p.messages[0].lines[2] == std::strerror(EFBIG);
        ::_exit(r == FormatResult::kFailed && told ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The file still holds the 0x77 at byte 1000 that a format would clear, so the failed write
    // left the image as it was. The listing shows no other file left behind.
    EXPECT_TRUE(read_host_file(file) == bytes);
    EXPECT_EQ(listing(), std::vector<std::string>{"big.d81"});
}

}  // namespace
}  // namespace vellum::ops
