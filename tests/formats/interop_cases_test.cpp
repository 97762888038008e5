// Edge cases of the Debian tools' output: unusual names and type bytes, REL files,
// PC64-named files, large directories, loop entries, restoring deleted files, and
// tool images damaged by byte patches.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "interop_tools.h"

namespace vellum::formats {
namespace {

using namespace test;

// A test name from an image file name.
template <class Param>
std::string file_label(const ::testing::TestParamInfo<Param>& info) {
    // gtest parameter names allow only letters, digits and underscores, so every other character
    // becomes '_' (e40.d64 becomes e40_d64).
    std::string name = info.param.file;
    for (char& c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            c = '_';
        }
    }
    return name;
}

// One directory entry as `cc1541 -a` gives it back.
struct ArtEntry {
    int type_byte;
    int blocks;
};

// Each regex match is one entry of the cc1541 -a output. -T and -B are optional there, so a
// missing type reads as 0x82 and a missing block count as 0.
std::vector<ArtEntry> cc1541_art(const fs::path& image) {
    std::vector<ArtEntry> out;
    const std::string text = run("timeout 20 cc1541 -a " + quote(image.string()));
    const std::regex entry(R"re((?:-T (\d+) )?(?:-B (\d+) )?-N -f "[^"]*" -L)re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        out.push_back({m[1].matched ? std::stoi(m[1]) : 0x82, m[2].matched ? std::stoi(m[2]) : 0});
    }
    return out;
}

// The name a panel row holds for the 16 name bytes given: cut at a zero byte,
// without the 0xA0 padding.
std::string row_name(std::string bytes) {
    // Cuts at the first zero byte, then strips only trailing 0xA0. "PAD\xA0\xA0" gives "PAD",
    // "A\xA0B" is unchanged, and a name of one zero byte gives the empty string.
    bytes = bytes.substr(0, bytes.find('\0'));
    while (!bytes.empty() && static_cast<std::uint8_t>(bytes.back()) == 0xA0) {
        bytes.pop_back();
    }
    return bytes;
}

// Appends -P for locked and -O for open after the -T type, all in one string with a leading space.
std::string type_arg(const std::string& type, bool locked, bool open) {
    std::string out = " -T " + type;
    if (locked) {
        out += " -P";
    }
    if (open) {
        out += " -O";
    }
    return out;
}

// Every block outside the system tracks that the BAM marks used.
std::vector<BlockPos> used_file_blocks(const DiskImage& image) {
    // Skips the directory track and, for D71 images, track 53, so only blocks that files can hold
    // are listed.
    std::vector<BlockPos> out;
    for (int t = 1; t <= image.tracks; ++t) {
        if (t == image.directory_track || (image.type == kContainerD71 && t == 53)) {
            continue;
        }
        for (int s = 0; s < image.sectors_per_track[t]; ++s) {
            if (is_block_free(image, t, s) == 0) {
                out.push_back(BlockPos{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)});
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Names and type bytes written with cc1541's escapes.

struct EntryCase {
    std::string name;  // PETSCII bytes as given to the tool
    const char* type;
    bool locked;
    bool open;
    // Size of the host file in bytes. Pairs such as 254/255 and 508/509 sit on both sides of a
    // block boundary: by the (size + 253) / 254 rule used below, they take 1/2 and 2/3 blocks.
    std::size_t size;
};

// Names that differ only after a zero byte ("Z\0Y" and "Z"), and the empty name and the single
// zero byte, each reduce to the same row_name, so a name alone does not pick out one entry.
const std::vector<EntryCase> kEntries = {
    {"", "PRG", false, false, 300},
    {"\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0", "PRG", false, false, 1},
    {"A\xA0"
     "B",
     "SEQ", true, false, 700},
    {"PAD\xA0\xA0", "USR", false, true, 254},
    {"Q\"X,:*?", "PRG", false, false, 255},
    {"\x0D\xFF\x7E\x5C", "DEL", false, false, 508},
    {std::string("Z\0Y", 3), "PRG", false, false, 509},
    {"Z", "PRG", false, false, 20},
    {std::string("\0", 1), "SEQ", false, false, 3000},
    {"REL", "REL", false, false, 900},
    {"TYPE200", "200", false, false, 40},
    {"OPENSEQ", "1", false, false, 40},
};

// Image file name plus the extra cc1541 flags for that kind.
struct ImageKind {
    const char* file;
    const char* flags;
};

class Cc1541Entries : public Interop, public ::testing::WithParamInterface<ImageKind> {};

TEST_P(Cc1541Entries, NamesAndTypeBytesListAndEachRowDeletesItsOwnEntry) {
    const fs::path image = dir_ / GetParam().file;
    // All entries go into one cc1541 call. Each adds its -T options, its name and a host file of
    // pattern bytes seeded by its index.
    std::string cmd = std::string("timeout 30 cc1541 -q -m ") + GetParam().flags;
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        const EntryCase& e = kEntries[i];
        const fs::path host = dir_ / ("in" + std::to_string(i));
        write_host_file(host, pattern_bytes(e.size, static_cast<std::uint32_t>(i)));
        cmd += type_arg(e.type, e.locked, e.open) + " -f " + quote(petscii_arg(e.name)) + " -w " +
               quote(host.string());
    }
    run(cmd + " " + quote(image.string()));
    // cc1541's own listing must show one entry per case before this code's listing is compared
    // with it.
    const auto art = cc1541_art(image);
    ASSERT_EQ(art.size(), kEntries.size()) << cmd;

    auto o = open(image);
    // The panel has one row more than the entries, and entry i is row i + 1.
    ASSERT_EQ(o->rows.size(), kEntries.size() + 1);
    EXPECT_TRUE(o->prompter.messages.empty());
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        const PanelEntry& row = o->rows[i + 1];
        SCOPED_TRACE(i);
        EXPECT_EQ(row.name_view(), row_name(kEntries[i].name));
        // The attribute byte keeps bits 0xC7 of the type byte, and the low three bits index
        // kFileTypeNames; numeric types such as 200 are checked the same way.
        EXPECT_EQ(row.attributes, art[i].type_byte & 0xC7);
        EXPECT_EQ(row.type_view(), kFileTypeNames[static_cast<std::size_t>(art[i].type_byte & 7)]);
        EXPECT_EQ(static_cast<int>(row.size), art[i].blocks);
        EXPECT_EQ(file_bytes(*o, row),
                  pattern_bytes(kEntries[i].size, static_cast<std::uint32_t>(i)));
    }

    // Each row, deleted by its name and place as a panel would, takes only its entry.
    for (std::size_t i = 1; i < o->rows.size(); ++i) {
        SCOPED_TRACE(i);
        auto d = open(image);
        DiskSession s{*d->io, d->image, d->buffer, d->options, d->prompter};
        const auto before = used_file_blocks(d->image);
        // The row index goes with the name, so where names repeat, such as the two rows shown as
        // "Z", only the chosen entry is deleted.
        ASSERT_EQ(delete_disk_file(s, d->rows[i].name_view(), static_cast<int>(i), false).code,
                  DiskDeleteCode::kDone);
        const fs::path changed = dir_ / ("del" + std::to_string(i) + image.extension().string());
        // The changed bytes go to a new file, so the source image stays whole for the next pass.
        write_host_file(changed, d->io->bytes());
        auto after = open(changed);
        ASSERT_EQ(after->rows.size(), o->rows.size() - 1);
        for (std::size_t k = 1; k < after->rows.size(); ++k) {
            // Rows before the deleted one keep their place and later rows move up by one, so row k
            // is compared with original row k + 1.
            const PanelEntry& was = o->rows[k < i ? k : k + 1];
            EXPECT_EQ(after->rows[k].name_view(), was.name_view());
            EXPECT_EQ(after->rows[k].track, was.track);
            EXPECT_EQ(after->rows[k].sector, was.sector);
        }
        // The number of blocks in use must drop by exactly the deleted row's size.
        EXPECT_EQ(used_file_blocks(after->image).size(), before.size() - o->rows[i].size);
        EXPECT_EQ(cc1541_art(changed).size(), kEntries.size() - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Cc1541Entries,
                         ::testing::Values(ImageKind{"e.d64", ""}, ImageKind{"e40.d64", "-4"},
                                           ImageKind{"e.d71", ""}, ImageKind{"e.d81", ""}),
                         file_label<ImageKind>);

// ---------------------------------------------------------------------------
// REL files and PC64-named files (cbmconvert keeps the zero padding of PC64 names).

std::vector<std::uint8_t> pc64_file(const std::string& name, int record_length,
                                    const std::vector<std::uint8_t>& data) {
    // A PC64 header of 26 bytes before the data: 8 signature bytes, 16 name bytes padded with
    // zeros, a zero byte and the record length.
    std::vector<std::uint8_t> out = {'C', '6', '4', 'F', 'i', 'l', 'e', 0};
    for (std::size_t i = 0; i < 16; ++i) {
        out.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
    }
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(record_length));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

struct RelCase {
    const char* file;
    const char* cbmconvert_flag;  // nullptr: the image is made by cc1541
};

class RelFiles : public Interop, public ::testing::WithParamInterface<RelCase> {};

TEST_P(RelFiles, ListReadAndDeleteToAnEmptyBam) {
    const RelCase& c = GetParam();
    const fs::path image = dir_ / c.file;
    struct Made {
        std::string name;
        int record_length;
        std::size_t size;
    };
    std::vector<Made> made;
    if (c.cbmconvert_flag != nullptr) {
        // 64-byte records; 254-byte records over 130 blocks need two side sectors.
        made = {{"RELONE", 64, 64 * 100},
                {"RELTWO", 254, 254 * 130},
                {"SEQONE", 0, 5000},
                {"PRGONE", 0, 300}};
        // Each host file is named by its index, so the names stay distinct, and its extension
        // follows the kind of file it holds.
        const char* ext[] = {"r00", "r00", "s00", "p00"};
        std::string cmd = "cd " + quote(dir_.string()) + " && timeout 30 cbmconvert -p " +
                          c.cbmconvert_flag + " " + quote(image.string());
        for (std::size_t i = 0; i < made.size(); ++i) {
            const std::string host = "in" + std::to_string(i) + "." + ext[i];
            write_host_file(dir_ / host, pc64_file(made[i].name, made[i].record_length,
                                                   pattern_bytes(made[i].size, 30u + i)));
            cmd += " " + host;
        }
        run(cmd);
    } else {
        // cc1541 gets two files, the first as REL; their pattern seeds are 7 and 8, as the check
        // below expects.
        made = {{"\xD2\xC5\xCC", 0, 2000}, {"\xD0\xD2\xC7", 0, 600}};
        run("timeout 30 cc1541 -q" +
            cc1541_args(dir_, {{made[0].name, "REL", 2000}, {made[1].name, "PRG", 600}}) + " " +
            quote(image.string()));
    }
    auto o = open(image);
    ASSERT_EQ(o->rows.size(), made.size() + 1);
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i);
        const PanelEntry& row = o->rows[i + 1];
        EXPECT_EQ(row.name_view(), made[i].name);
        // The SEQ and PRG files must list a record length of 0.
        EXPECT_EQ(row.record_length, made[i].record_length);
        const std::uint32_t seed = c.cbmconvert_flag != nullptr ? 30u + i : 7u + i;
        EXPECT_EQ(file_bytes(*o, row), pattern_bytes(made[i].size, seed));
    }

    DiskSession s{*o->io, o->image, o->buffer, o->options, o->prompter};
    for (std::size_t i = 0; i < made.size(); ++i) {
        // Every row is the first entry in use once the ones before it are gone.
        EXPECT_EQ(delete_disk_file(s, o->rows[i + 1].name_view(), 1, false).code,
                  DiskDeleteCode::kDone)
            << i;
    }
    EXPECT_TRUE(o->prompter.messages.empty());
    // After all deletions, no block outside the system tracks may be marked used.
    EXPECT_TRUE(used_file_blocks(o->image).empty());
    const fs::path changed = dir_ / (std::string("empty_") + c.file);
    write_host_file(changed, o->io->bytes());
    EXPECT_EQ(open(changed)->rows.size(), 1u);
    // For D64, the emptied image must report 664 blocks free and pass cc1541's own validation.
    if (o->image.type == kContainerD64) {
        EXPECT_EQ(o->image.blocks_free, 664);
        EXPECT_NE(run("timeout 20 cc1541 -V " + quote(changed.string())).find("validation passed"),
                  std::string::npos);
    }
    // cbmconvert_extract of the emptied image must return an empty result.
    EXPECT_TRUE(cbmconvert_extract(changed, dir_ / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(Tools, RelFiles,
                         ::testing::Values(RelCase{"cc.d64", nullptr}, RelCase{"cc.d81", nullptr},
                                           RelCase{"cb.d64", "-D4"}, RelCase{"cb.d71", "-D7"}),
                         file_label<RelCase>);

// ---------------------------------------------------------------------------
// cbmconvert images with a long D81 directory and a D71 filled onto its second side.

TEST_F(Interop, CbmconvertLongDirectoryAndSecondSide) {
    struct Set {
        const char* flag;
        const char* image;
        int small_files;
        std::size_t big_size;
    };
    for (const Set& set :
         {Set{"-D8", "long.d81", 60, 254 * 300}, Set{"-D7", "side2.d71", 5, 254 * 500}}) {
        SCOPED_TRACE(set.image);
        const fs::path in = dir_ / (std::string("in_") + set.image);
        fs::create_directories(in);
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
        for (int i = 0; i < set.small_files; ++i) {
            // Small file i holds 1 + 97 * i bytes, so the sizes step across block boundaries.
            files.push_back({"f" + std::to_string(100 + i),
                             pattern_bytes(1 + static_cast<std::size_t>(i) * 97, 200u + i)});
        }
        files.push_back({"big1", pattern_bytes(set.big_size, 1)});
        files.push_back({"big2", pattern_bytes(set.big_size, 2)});
        std::string cmd = "cd " + quote(in.string()) + " && timeout 60 cbmconvert -n " + set.flag +
                          " " + quote((dir_ / set.image).string());
        for (const auto& [name, data] : files) {
            write_host_file(in / (name + ".prg"), data);
            cmd += " " + name + ".prg";
        }
        run(cmd);
        auto o = open(dir_ / set.image);
        ASSERT_EQ(o->rows.size(), files.size() + 1);
        EXPECT_TRUE(o->prompter.messages.empty());
        bool second_side = false;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const PanelEntry& row = o->rows[i + 1];
            EXPECT_EQ(cc1541_display(row.name_view()), files[i].first);
            EXPECT_EQ(file_bytes(*o, row), files[i].second) << files[i].first;
            // 254 data bytes per block, rounded up: 1 byte takes 1 block and 1 + 97*4 = 389 bytes
            // take 2.
            EXPECT_EQ(row.size, (files[i].second.size() + 253) / 254);
        }
        if (o->image.type == kContainerD71) {
            for (int t = 36; t <= 70; ++t) {
                // A track whose free count is below its sector count has at least one used block.
                second_side = second_side || o->image.bam[t - 1][0] < o->image.sectors_per_track[t];
            }
            EXPECT_TRUE(second_side);
        }
        // cc1541 counts D71 track 53 as free; this listing leaves it out.
        expect_same_listing(*o, dir_ / set.image, o->image.type != kContainerD71);
    }
}

// ---------------------------------------------------------------------------
// Loop entries: a second entry on another file's chain, and an entry with no chain.

TEST_F(Interop, Cc1541LoopEntries) {
    const fs::path image = dir_ / "loop.d64";
    write_host_file(dir_ / "a.bin", pattern_bytes(1500, 3));
    // MAIN is written from a.bin, LOOP is added with -l naming MAIN, and NONE with -L. The checks
    // below expect LOOP to share MAIN's chain and NONE to have no chain.
    run("timeout 30 cc1541 -q -m -f " + quote(petscii_arg("MAIN")) + " -w " +
        quote((dir_ / "a.bin").string()) + " -f " + quote(petscii_arg("LOOP")) + " -l " +
        quote(petscii_arg("MAIN")) + " -f " + quote(petscii_arg("NONE")) + " -L " +
        quote(image.string()));
    auto o = open(image);
    ASSERT_EQ(o->rows.size(), 4u);
    const PanelEntry& main_row = o->rows[1];
    const PanelEntry& loop_row = o->rows[2];
    const PanelEntry& none_row = o->rows[3];
    EXPECT_EQ(loop_row.name_view(), "LOOP");
    EXPECT_EQ(loop_row.track, main_row.track);
    EXPECT_EQ(loop_row.sector, main_row.sector);
    EXPECT_EQ(loop_row.size, main_row.size);
    EXPECT_EQ(file_bytes(*o, loop_row), pattern_bytes(1500, 3));
    EXPECT_EQ(none_row.size, 0u);
    EXPECT_EQ(none_row.track, 0);
    std::vector<std::uint8_t> bytes;
    // A chain that starts at track 0 is refused before anything is read, and the output stays
    // empty.
    EXPECT_EQ(read_file_chain(*o->io, o->image, BlockPos{0, 0}, bytes), ChainStatus::kBadStart);
    EXPECT_TRUE(bytes.empty());

    DiskSession s{*o->io, o->image, o->buffer, o->options, o->prompter};
    const int free_before = o->image.blocks_free;
    // No chain to free: the entry goes and the error is noted.
    EXPECT_EQ(delete_disk_file(s, "NONE", 3, false).code, DiskDeleteCode::kDoneWithErrors);
    EXPECT_EQ(o->image.blocks_free, free_before);
    // The loop entry frees the shared chain; the main entry then finds it free already.
    EXPECT_EQ(delete_disk_file(s, "LOOP", 2, false).code, DiskDeleteCode::kDone);
    EXPECT_EQ(o->image.blocks_free, free_before + static_cast<int>(main_row.size));
    EXPECT_EQ(delete_disk_file(s, "MAIN", 1, false).code, DiskDeleteCode::kDone);
    // With both entries gone, the image is back to 664 blocks free.
    EXPECT_EQ(o->image.blocks_free, 664);
}

// ---------------------------------------------------------------------------
// Files written here onto tracks 36-40 of a 40-track image, or onto the second
// side of a D71, are respected by cc1541 when it adds a file afterwards.

struct HighTrackCase {
    const char* file;
    const char* flags;
    std::uint8_t dos_kind;
};

class HighTracks : public Interop, public ::testing::WithParamInterface<HighTrackCase> {};

TEST_P(HighTracks, WrittenHereThenAddedByCc1541) {
    const HighTrackCase& c = GetParam();
    const fs::path image = dir_ / c.file;
    // 658 blocks leave only a few free blocks below track 36.
    run(std::string("timeout 30 cc1541 -q ") + c.flags +
        cc1541_args(dir_, {{"\xC6\xC9\xCC\xCC", "PRG", 167000}}) + " " + quote(image.string()));
    auto o = open(image, auto_detect_options());
    ASSERT_EQ(o->rows.size(), 2u);
    DiskSession s{*o->io, o->image, o->buffer, o->options, o->prompter};
    std::vector<std::vector<std::uint8_t>> written;
    for (int i = 0; i < 9; ++i) {
        // File i holds 100 + 397 * i bytes, 1 to 13 blocks each and 64 blocks for all nine. The
        // 167000-byte file takes (167000 + 253) / 254 = 658 blocks and leaves 664 - 658 = 6 free
        // below track 36, so some of the nine must land on track 36 or above.
        written.push_back(pattern_bytes(100 + 397 * static_cast<std::size_t>(i), 60u + i));
        ASSERT_EQ(write_file(s, "NEW" + std::to_string(i), 0x82, written.back()), 0) << i;
    }
    // The image is rewritten on the host, so cc1541 adds EXTRA to the changed bytes.
    write_host_file(image, o->io->bytes());
    write_host_file(dir_ / "extra.bin", pattern_bytes(6000, 99));
    run(std::string("timeout 30 cc1541 -q ") + c.flags + " -f " + quote(petscii_arg("EXTRA")) +
        " -w " + quote((dir_ / "extra.bin").string()) + " " + quote(image.string()));

    auto r = open(image, auto_detect_options());
    ASSERT_EQ(r->rows.size(), 12u);
    EXPECT_TRUE(r->prompter.choices.empty());
    // auto_detect_options must find the same extended kind the image was created with.
    EXPECT_EQ(r->image.extended_dos_kind, c.dos_kind);
    bool high = false;
    for (int i = 0; i < 9; ++i) {
        const PanelEntry& row = r->rows[static_cast<std::size_t>(i) + 2];
        EXPECT_EQ(file_bytes(*r, row), written[static_cast<std::size_t>(i)]) << i;
        // Shows that at least one of the nine files starts on track 36 or above.
        high = high || row.track >= 36;
    }
    EXPECT_TRUE(high);
    EXPECT_EQ(r->rows[11].name_view(), "EXTRA");
    EXPECT_EQ(file_bytes(*r, r->rows[11]), pattern_bytes(6000, 99));
    // The first file, written by cc1541 with seed 7, must also be intact.
    EXPECT_EQ(file_bytes(*r, r->rows[1]), pattern_bytes(167000, 7));
}

INSTANTIATE_TEST_SUITE_P(Kinds, HighTracks,
                         ::testing::Values(HighTrackCase{"speed.d64", "-4", kSpeedDos},
                                           HighTrackCase{"dolphin.d64", "-5", kDolphinDos},
                                           HighTrackCase{"two.d71", "", kSpeedDos}),
                         file_label<HighTrackCase>);

// ---------------------------------------------------------------------------
// A file deleted with "Wipe deleted files" off is restored whole by cc1541 -R;
// one deleted with it on leaves nothing to restore.

TEST_F(Interop, DeletedFilesRestoreInCc1541OnlyWithoutWipe) {
    for (const bool wipe : {false, true}) {
        SCOPED_TRACE(wipe);
        const fs::path image = dir_ / (wipe ? "wiped.d64" : "kept.d64");
        run("timeout 30 cc1541 -q" +
            cc1541_args(dir_, {{"\xCF\xCE\xC5", "PRG", 3000}, {"\xD4\xD7\xCF", "SEQ", 700}}) + " " +
            quote(image.string()));
        auto o = open(image);
        o->options.wipe_deleted_files = wipe;
        DiskSession s{*o->io, o->image, o->buffer, o->options, o->prompter};
        ASSERT_EQ(delete_disk_file(s, "\xCF\xCE\xC5", 1, false).code, DiskDeleteCode::kDone);
        write_host_file(image, o->io->bytes());
        // cc1541 -R 1 runs on the changed image. With wipe, the first file must stay gone; without
        // it, the file is back with its 3000 bytes.
        run("timeout 30 cc1541 -q -R 1 " + quote(image.string()));
        auto r = open(image);
        if (wipe) {
            ASSERT_EQ(r->rows.size(), 2u);
            EXPECT_EQ(r->rows[1].name_view(), "\xD4\xD7\xCF");
        } else {
            ASSERT_EQ(r->rows.size(), 3u);
            EXPECT_EQ(r->rows[1].name_view(), "\xCF\xCE\xC5");
            EXPECT_EQ(file_bytes(*r, r->rows[1]), pattern_bytes(3000, 7));
        }
        // The untouched SEQ file is the last row in both cases.
        EXPECT_EQ(file_bytes(*r, r->rows.back()), pattern_bytes(700, 8));
    }
}

// ---------------------------------------------------------------------------
// Tool images damaged by byte patches: list what can be listed, say what is wrong,
// never write while listing, and keep the BAM and directory sectors when deleting.

struct ToolDamage {
    const char* name;
    bool rel_source;  // cbmconvert image with REL files, else cc1541 with three files
    // Changes the good image's bytes, given its geometry and its rows.
    std::function<void(std::vector<std::uint8_t>&, const DiskImage&,
                       const std::vector<PanelEntry>&)>
        patch;
    // Expected panel row count of the damaged image.
    int rows;
    // Whether the last prompter message must be the damaged-directory text.
    bool damaged_message;
    int delete_row;  // 0: no deletion
    DiskDeleteCode delete_result;
};

// Points to sector t/s inside the raw image bytes; there is no range check, so patches must name
// sectors inside the image.
std::uint8_t* at(std::vector<std::uint8_t>& bytes, const DiskImage& image, int t, int s) {
    return bytes.data() + sector_position(image, t, s);
}

class ToolImageDamage : public Interop, public ::testing::WithParamInterface<ToolDamage> {};

TEST_P(ToolImageDamage, ListsSafely) {
    const ToolDamage& c = GetParam();
    const fs::path image = dir_ / "d.d64";
    if (c.rel_source) {
        write_host_file(dir_ / "r.r00", pc64_file("RELFILE", 64, pattern_bytes(64 * 200, 4)));
        write_host_file(dir_ / "p.p00", pc64_file("PRGFILE", 0, pattern_bytes(2000, 5)));
        run("cd " + quote(dir_.string()) + " && timeout 30 cbmconvert -p -D4 d.d64 r.r00 p.p00");
    } else {
        run("timeout 30 cc1541 -q" +
            cc1541_args(dir_, {{"A", "PRG", 3000}, {"B", "SEQ", 600}, {"C", "PRG", 10}}) + " " +
            quote(image.string()));
    }
    auto good = open(image);
    ASSERT_GT(good->rows.size(), 2u);
    std::vector<std::uint8_t> bytes = good->io->bytes();
    // The patch takes positions from the good listing, such as a file's first block, before the
    // damaged image is opened.
    c.patch(bytes, good->image, good->rows);
    write_host_file(image, bytes);

    auto o = open(image);
    EXPECT_EQ(static_cast<int>(o->rows.size()), c.rows);
    const bool damaged =
        !o->prompter.messages.empty() && o->prompter.messages.back().lines == kDamagedDirectoryText;
    EXPECT_EQ(damaged, c.damaged_message);
    // Listing must leave the file byte for byte as written.
    EXPECT_EQ(read_host_file(image), bytes);
    for (std::size_t i = 1; i < o->rows.size(); ++i) {
        // Each chain is walked to its end, and blocks_read staying within total_blocks shows that
        // a loop in the damage is cut off.
        ChainReader reader(*o->io, o->image, BlockPos{o->rows[i].track, o->rows[i].sector});
        while (!reader.done()) {
            reader.next_block();
        }
        EXPECT_LE(reader.blocks_read(), total_blocks(o->image));
    }
    if (c.delete_row > 0) {
        DiskSession s{*o->io, o->image, o->buffer, o->options, o->prompter};
        // The name comes from the good listing, since the damaged one may list fewer or different
        // rows.
        EXPECT_EQ(
            delete_disk_file(s, good->rows[static_cast<std::size_t>(c.delete_row)].name_view(),
                             c.delete_row, false)
                .code,
            c.delete_result);
        EXPECT_EQ(o->io->size(), bytes.size());
        // The BAM is read back after the delete, and 18/0 and 18/1 must still be used, even where
        // a damaged chain pointed at them.
        read_bam(*o->io, o->image, o->options);
        EXPECT_EQ(is_block_free(o->image, 18, 0), 0);
        EXPECT_EQ(is_block_free(o->image, 18, 1), 0);
    }
}

using Bytes = std::vector<std::uint8_t>;
using Rows = std::vector<PanelEntry>;

INSTANTIATE_TEST_SUITE_P(
    Patches, ToolImageDamage,
    ::testing::Values(
        ToolDamage{"DirectoryLoop", false,
                   [](Bytes& b, const DiskImage& d, const Rows&) {
                       // 18/1 links to itself, so the directory chain loops.
                       at(b, d, 18, 1)[0] = 18;
                       at(b, d, 18, 1)[1] = 1;
                   },
                   4, true, 2, DiskDeleteCode::kDone},
        ToolDamage{"LinkToTrack36", false,
                   [](Bytes& b, const DiskImage& d, const Rows&) { at(b, d, 18, 1)[0] = 36; }, 4,
                   true, 0, DiskDeleteCode::kNotFound},
        ToolDamage{"LinkToSector19", false,
                   [](Bytes& b, const DiskImage& d, const Rows&) {
                       // Track 18 has sectors 0-18, so a link to sector 19 leaves the geometry.
                       at(b, d, 18, 1)[0] = 18;
                       at(b, d, 18, 1)[1] = 19;
                   },
                   4, true, 3, DiskDeleteCode::kDone},
        ToolDamage{"DirectorySectorOfFF", false,
                   [](Bytes& b, const DiskImage& d, const Rows&) {
                       // With every byte 0xFF, the link leaves the geometry, and each of the
                       // sector's eight 32-byte slots lists as a row, giving 9 rows.
                       std::fill_n(at(b, d, 18, 1), kSectorSize, 0xFF);
                   },
                   9, true, 0, DiskDeleteCode::kNotFound},
        ToolDamage{"FirstBlockOnTrack0", false,
                   [](Bytes& b, const DiskImage& d, const Rows&) { at(b, d, 18, 1)[3] = 0; }, 4,
                   false, 1, DiskDeleteCode::kDoneWithErrors},
        ToolDamage{"ChainLoop", false,
                   [](Bytes& b, const DiskImage& d, const Rows& r) {
                       // Row 1's second block is made to link back to its first, which closes a
                       // loop in the file's chain.
                       std::uint8_t* first = at(b, d, r[1].track, r[1].sector);
                       std::uint8_t* second = at(b, d, first[0], first[1]);
                       second[0] = r[1].track;
                       second[1] = r[1].sector;
                   },
                   4, false, 1, DiskDeleteCode::kDoneWithErrors},
        ToolDamage{"ChainIntoBamSector", false,
                   [](Bytes& b, const DiskImage& d, const Rows& r) {
                       // Row 1's first block links straight to 18/0.
                       std::uint8_t* first = at(b, d, r[1].track, r[1].sector);
                       first[0] = 18;
                       first[1] = 0;
                   },
                   4, false, 1, DiskDeleteCode::kDoneWithErrors},
        ToolDamage{"CrossLinkedFiles", false,
                   [](Bytes& b, const DiskImage& d, const Rows& r) {
                       // Row 3's first block links to row 2's start, so the two files share blocks
                       // from there on.
                       std::uint8_t* c = at(b, d, r[3].track, r[3].sector);
                       c[0] = r[2].track;
                       c[1] = r[2].sector;
                   },
                   4, false, 3, DiskDeleteCode::kDoneWithErrors},
        ToolDamage{"BamCountsOff", false,
                   [](Bytes& b, const DiskImage& d, const Rows&) {
                       // Track 1's count becomes 0 and track 2's becomes 21, at the 4-byte steps
                       // from offset 4 seen in the BAM layout test; the listing is not flagged as
                       // damaged.
                       at(b, d, 18, 0)[4] = 0;
                       at(b, d, 18, 0)[8] = 21;
                   },
                   4, false, 2, DiskDeleteCode::kDone},
        ToolDamage{"RelSideSectorLinkOutside", true,
                   [](Bytes& b, const DiskImage& d, const Rows&) { at(b, d, 18, 1)[0x15] = 99; }, 3,
                   false, 1, DiskDeleteCode::kDoneWithErrors},
        ToolDamage{"RelSideSectorListsBamSector", true,
                   [](Bytes& b, const DiskImage& d, const Rows& r) {
                       // Entry 1's bytes 0x15 and 0x16 name the side sector patched here, and that
                       // sector's bytes 0x12 and 0x13 are set to 18/0.
                       const std::uint8_t* e = at(b, d, 18, 1);
                       std::uint8_t* side = at(b, d, e[0x15], e[0x16]);
                       side[0x12] = 18;
                       side[0x13] = 0;
                       (void)r;
                   },
                   3, false, 1, DiskDeleteCode::kDoneWithErrors}),
    [](const ::testing::TestParamInfo<ToolDamage>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// An image changed here survives a ZipCode round trip through disk2zip and zip2disk.

TEST_F(Interop, ChangedImageSurvivesZipCodeRoundTrip) {
    // The test is skipped, not failed, when either ZipCode tool is missing.
    if (!have_tool("disk2zip") || !have_tool("zip2disk")) {
        GTEST_SKIP() << "disk2zip/zip2disk are not installed";
    }
    const fs::path image = dir_ / "z.d64";
    run("timeout 30 cc1541 -q" + cc1541_args(dir_, {{"A", "PRG", 4000}, {"B", "PRG", 100}}) + " " +
        quote(image.string()));
    auto o = open(image);
    DiskSession s{*o->io, o->image, o->buffer, o->options, o->prompter};
    // A file is deleted and a new 9000-byte one is written, so the round trip carries this code's
    // changes.
    ASSERT_EQ(delete_disk_file(s, "A", 1, false).code, DiskDeleteCode::kDone);
    ASSERT_EQ(write_file(s, "NEW", 0x82, pattern_bytes(9000, 11)), 0);
    write_host_file(image, o->io->bytes());
    fs::create_directories(dir_ / "z");
    run("timeout 30 disk2zip " + quote(image.string()) + " " +
        quote((dir_ / "z" / "game").string()));
    // disk2zip splits the image into four parts, and each part alone must be detected as a ZipCode
    // disk.
    for (const char* part : {"1!game", "2!game", "3!game", "4!game"}) {
        const auto bytes = read_host_file(dir_ / "z" / part);
        EXPECT_EQ(detect_container_bytes(part, bytes, bytes.size()).value, kContainerZipDisk);
    }
    run("timeout 30 zip2disk " + quote((dir_ / "z" / "game").string()) + " " +
        quote((dir_ / "back.d64").string()));
    // zip2disk must rebuild the changed image byte for byte.
    EXPECT_EQ(read_host_file(dir_ / "back.d64"), o->io->bytes());
    auto back = open(dir_ / "back.d64");
    ASSERT_EQ(back->rows.size(), 3u);
    EXPECT_EQ(file_bytes(*back, back->rows[1]), pattern_bytes(9000, 11));
}

}  // namespace
}  // namespace vellum::formats
