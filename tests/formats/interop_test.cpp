// Images written by the Debian tools read right here, and images changed here
// read right in the tools.
#include <gtest/gtest.h>

#include "interop_tools.h"

namespace vellum::formats {
namespace {

using namespace test;

// Seven files passed to cc1541 in this order, so file i gets pattern seed i + 7. The sizes fall on
// both sides of one-block and two-block limits, and there is one locked file, one open file and
// one name of raw high bytes.
const std::vector<Input> kMixed = {{"ALPHA", "PRG", 600},         {"BETA 2", "SEQ", 3000},
                                   {"GAMMA", "USR", 254},         {"DELTA", "PRG", 255},
                                   {"LOCKED", "PRG", 1, true},    {"OPEN", "PRG", 700, false, true},
                                   {"\xC2\xC9\xC7", "PRG", 20000}};

// One parameter set: the image file name under the fixture directory and the extra cc1541 flags
// that pick its layout.
struct KindCase {
    const char* file;
    const char* flags;
};

class Cc1541Kinds : public Interop, public ::testing::WithParamInterface<KindCase> {};

// Builds each image kind with cc1541 from the same files, then checks that the listing, blocks
// free, BAM counts, disk label and every file's bytes match what went in.
TEST_P(Cc1541Kinds, ListingAndBytesEqualWhatTheToolWrote) {
    const KindCase& c = GetParam();
    const fs::path image = dir_ / c.file;
    // The disk name and id go through petscii_arg so cc1541 stores those exact bytes; the files'
    // own -T/-f/-w flags come from cc1541_args.
    const std::string cmd = std::string("timeout 30 cc1541 -q ") + c.flags + " -n " +
                            quote(petscii_arg("MY DISK")) + " -i " + quote(petscii_arg("ZZ")) +
                            cc1541_args(dir_, kMixed) + " " + quote(image.string());
    run(cmd);
    ASSERT_TRUE(fs::exists(image)) << cmd;
    auto o = open(image, auto_detect_options());
    // Row 0 is not a file, so there is one more row than inputs; rows[i + 1] pairs with kMixed[i]
    // below.
    ASSERT_EQ(o->rows.size(), kMixed.size() + 1);
    EXPECT_TRUE(o->prompter.messages.empty());
    const bool d71 = o->image.type == kContainerD71;
    const bool forty = o->image.tracks == 40;
    // cc1541 counts the free blocks of a D71's track 53, and leaves tracks 36-40 of a
    // 40-track image out of its figure; this listing does the opposite of both.
    expect_same_listing(*o, image, !d71 && !forty);
    // The tool's own figure, read again so the two known differences can be checked as exact
    // numbers.
    const int tool_free = cc1541_listing(image).blocks_free;
    if (forty) {
        // On a 40-track image this figure is the tool's plus 5 * 17 = 85 blocks, the part of
        // tracks 36-40 the tool leaves out.
        EXPECT_EQ(o->image.blocks_free, tool_free + 5 * 17);
    }
    if (d71) {
        // cc1541 leaves the side-2 free counts at 0xDD.. zero: the counts do not match.
        EXPECT_EQ(check_bam_counts(o->image, false, o->options), 1);
        EXPECT_EQ(check_bam_counts(o->image, true, o->options), 0);
        // Here the tool's figure is 18 above this one, from the track 53 blocks it counts.
        EXPECT_EQ(o->image.blocks_free, tool_free - 18);
    } else {
        EXPECT_EQ(check_bam_counts(o->image, false, o->options), 0);
    }
    std::string label = "MY DISK";
    // The name is padded to 16 bytes with 0xA0, so the first 19 bytes are those 16 plus ",ZZ".
    label.resize(16, '\xA0');
    EXPECT_EQ(o->image.disk_label.substr(0, 19), label + ",ZZ");
    for (std::size_t i = 0; i < kMixed.size(); ++i) {
        const PanelEntry& row = o->rows[i + 1];
        EXPECT_EQ(row.name_view(), kMixed[i].name);
        // The expected bytes use seed i + 7, the same one cc1541_args wrote into in<i>.bin.
        EXPECT_EQ(file_bytes(*o, row),
                  pattern_bytes(kMixed[i].size, static_cast<std::uint32_t>(i + 7)))
            << kMixed[i].name;
    }
}

// Seven layouts: plain D64, two sector-interleave settings, the two 40-track DOS types, D71 and
// D81.
INSTANTIATE_TEST_SUITE_P(Kinds, Cc1541Kinds,
                         ::testing::Values(KindCase{"d35.d64", ""}, KindCase{"il1.d64", "-S 1"},
                                           KindCase{"il4.d64", "-S 4"}, KindCase{"speed.d64", "-4"},
                                           KindCase{"dolphin.d64", "-5"}, KindCase{"disk.d71", ""},
                                           KindCase{"disk.d81", ""}));

// For each 40-track flag, the DOS type must be found from the image alone, with no choice put to
// the prompter.
TEST_F(Interop, FortyTrackLayoutsAreDetectedWithoutAsking) {
    for (const auto& [flag, kind] : {std::pair{"-4", kSpeedDos}, std::pair{"-5", kDolphinDos}}) {
        const fs::path image = dir_ / (std::string("x") + flag + ".d64");
        // A file big enough to reach tracks 36-40.
        run(std::string("timeout 30 cc1541 -q ") + flag +
            cc1541_args(dir_, {{"BIG", "PRG", 170000}}) + " " + quote(image.string()));
        auto o = open(image, auto_detect_options());
        // The 170000-byte file needs more than 35 tracks, so only a 40-track reading can list and
        // read it.
        EXPECT_EQ(o->image.tracks, 40);
        EXPECT_EQ(o->image.extended_dos_kind, kind) << flag;
        EXPECT_TRUE(o->prompter.choices.empty());
        // Blocks free is left out here and checked on its own below.
        expect_same_listing(*o, image, false);
        // The file takes (170000 + 253) / 254 = 670 blocks, counted the same way write_file counts
        // them.
        EXPECT_EQ(o->image.blocks_free, 749 - 670);
        EXPECT_EQ(file_bytes(*o, o->rows[1]), pattern_bytes(170000, 7));
    }
}

// Checks a directory filled with 144 entries and a data area filled to zero blocks free, both read
// with default options.
TEST_F(Interop, FullDirectoryAndFullDisk) {
    std::vector<Input> many;
    for (int i = 0; i < 144; ++i) {
        many.push_back({"F" + std::to_string(i), "PRG", 10});
    }
    const fs::path full_dir = dir_ / "fulldir.d64";
    run("timeout 60 cc1541 -q" + cc1541_args(dir_, many) + " " + quote(full_dir.string()));
    auto o = open(full_dir);
    // 144 files plus row 0 give 145 rows.
    EXPECT_EQ(o->rows.size(), 145u);
    EXPECT_TRUE(o->prompter.messages.empty());
    expect_same_listing(*o, full_dir);

    const fs::path full_disk = dir_ / "fulldisk.d64";
    // 664 * 254 bytes is exactly 664 full blocks, so the file ends on a block boundary and leaves
    // no free block.
    run("timeout 30 cc1541 -q" + cc1541_args(dir_, {{"ALL", "PRG", 664 * 254}}) + " " +
        quote(full_disk.string()));
    auto f = open(full_disk);
    EXPECT_EQ(f->image.blocks_free, 0);
    ASSERT_EQ(f->rows.size(), 2u);
    EXPECT_EQ(f->rows[1].size, 664u);
    EXPECT_EQ(file_bytes(*f, f->rows[1]), pattern_bytes(664 * 254, 7));
}

// Images from a second tool: four host files go into a D64, a D71 and a D81 made by cbmconvert,
// then each is listed and read back.
TEST_F(Interop, CbmconvertImagesOfEveryKind) {
    std::vector<fs::path> inputs;
    const std::vector<std::pair<std::string, std::size_t>> files = {
        {"one.prg", 1}, {"two.seq", 508}, {"three.usr", 5000}, {"four.prg", 254}};
    for (std::size_t i = 0; i < files.size(); ++i) {
        inputs.push_back(dir_ / files[i].first);
        // Seeds 50 + i keep these contents apart from the i + 7 seeds cc1541_args uses.
        write_host_file(inputs.back(),
                        pattern_bytes(files[i].second, static_cast<std::uint32_t>(50 + i)));
    }
    for (const auto& [flag, name] :
         {std::pair{"-D4", "cb.d64"}, std::pair{"-D7", "cb.d71"}, std::pair{"-D8", "cb.d81"}}) {
        const fs::path image = dir_ / name;
        // cbmconvert runs inside dir_, so the image and the input files are given as bare names.
        std::string cmd = std::string("cd ") + quote(dir_.string()) +
                          " && timeout 30 cbmconvert -n " + flag + " " + name;
        for (const auto& [file, size] : files) {
            cmd += " " + file;
        }
        run(cmd);
        ASSERT_TRUE(fs::exists(image)) << cmd;
        auto o = open(image);
        ASSERT_EQ(o->rows.size(), files.size() + 1) << name;
        for (std::size_t i = 0; i < files.size(); ++i) {
            // cbmconvert stores each name without its extension, so "two.seq" must show as "two".
            const std::string stem = files[i].first.substr(0, files[i].first.find('.'));
            EXPECT_EQ(cc1541_display(o->rows[i + 1].name_view()), stem);
            EXPECT_EQ(file_bytes(*o, o->rows[i + 1]),
                      pattern_bytes(files[i].second, static_cast<std::uint32_t>(50 + i)));
        }
        // As with cc1541's D71s, blocks free is only compared for D64 and D81.
        expect_same_listing(*o, image, o->image.type != kContainerD71);
    }
}

// Round trip: cc1541 makes an image, this code deletes one file and adds nine through a hand-built
// session, and then cbmconvert and cc1541 must both read the result.
TEST_F(Interop, ImagesChangedHereReadRightInTheTools) {
    for (const char* name : {"changed.d64", "changed.d71", "changed.d81"}) {
        const fs::path image = dir_ / name;
        run("timeout 30 cc1541 -q" +
            cc1541_args(dir_, {{"KEEP", "PRG", 1000}, {"DROP", "SEQ", 3000}, {"LAST", "PRG", 10}}) +
            " " + quote(image.string()));
        // The session works on an in-memory copy of the bytes; nothing reaches the host file until
        // write_host_file below.
        MemoryImage io(read_host_file(image));
        DiskImage disk;
        // Detection here uses only the name and size, with no content bytes.
        prime_image_descriptor(disk, detect_container_bytes(name, {}, io.size()).value);
        set_image_geometry(disk, disk.type);
        SectorBuffer buffer;
        auto options = test::default_options();
        test::RecordingPrompter prompter;
        DiskSession s{io, disk, buffer, options, prompter};
        ASSERT_EQ(delete_disk_file(s, "DROP", 1, false).code, DiskDeleteCode::kDone) << name;
        // Enough new files to grow the directory past its first sector.
        for (int i = 0; i < 9; ++i) {
            // Sizes run from 100 to 3300 bytes in steps of 400, with seeds 90 + i; a nonzero
            // return means a duplicate name, no directory slot or a full disk.
            ASSERT_EQ(write_file(s, "NEW" + std::to_string(i), 0x82,
                                 pattern_bytes(100 + 400 * static_cast<std::size_t>(i),
                                               static_cast<std::uint32_t>(90 + i))),
                      0)
                << name << " " << i;
        }
        write_host_file(image, io.bytes());
        // The only message allowed is the blocks-free warning that write_file raises on bad BAM
        // counts.
        for (const auto& m : prompter.messages) {
            EXPECT_EQ(m.lines, kBadBlocksFreeText) << name;
        }

        const auto extracted = cbmconvert_extract(image, dir_ / (std::string("out_") + name));
        // KEEP, LAST and the nine new files give 11; DROP must be gone.
        EXPECT_EQ(extracted.size(), 11u) << name;
        EXPECT_EQ(extracted.count("drop.seq"), 0u);
        ASSERT_EQ(extracted.count("keep.prg"), 1u) << name;
        // KEEP was the first cc1541 input, so its seed is 7.
        EXPECT_EQ(extracted.at("keep.prg"), pattern_bytes(1000, 7));
        for (int i = 0; i < 9; ++i) {
            const std::string file = "new" + std::to_string(i) + ".prg";
            ASSERT_EQ(extracted.count(file), 1u) << name << " " << file;
            EXPECT_EQ(extracted.at(file), pattern_bytes(100 + 400 * static_cast<std::size_t>(i),
                                                        static_cast<std::uint32_t>(90 + i)));
        }
        auto o = open(image);
        // The same 11 files plus row 0.
        ASSERT_EQ(o->rows.size(), 12u);
        expect_same_listing(*o, image, o->image.type != kContainerD71);
    }
}

// Splits a cc1541 D64 with disk2zip and checks that every part it writes, judged by both name and
// content, is taken as a zip-code disk set.
TEST_F(Interop, ZipCodeSetNamesFromDisk2zip) {
    if (!have_tool("disk2zip")) {
        GTEST_SKIP() << "disk2zip is not installed";
    }
    const fs::path image = dir_ / "src.d64";
    run("timeout 30 cc1541 -q" + cc1541_args(dir_, {{"A", "PRG", 2000}}) + " " +
        quote(image.string()));
    fs::create_directories(dir_ / "z");
    run("timeout 30 disk2zip " + quote(image.string()) + " " +
        quote((dir_ / "z" / "game").string()));
    int parts = 0;
    for (const auto& entry : fs::directory_iterator(dir_ / "z")) {
        const auto bytes = read_host_file(entry.path());
        EXPECT_EQ(
            detect_container_bytes(entry.path().filename().string(), bytes, bytes.size()).value,
            kContainerZipDisk)
            << entry.path();
        ++parts;
    }
    // The disk image must come out as four parts.
    EXPECT_EQ(parts, 4);
}

}  // namespace
}  // namespace vellum::formats
