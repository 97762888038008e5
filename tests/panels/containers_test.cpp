/*
 * Tests how a panel enters and leaves disk, tape and archive images. Each test writes image files
 * into a scratch directory and lists it with read_panel. It puts the cursor on an entry with
 * find_entry_by_name or go_to_entry and calls open_entry. It then checks the panel's container
 * type, entries, cursor and the messages gathered by the fixture's prompter. The D64 helpers parse
 * image bytes directly, so the panel's listing is compared with a reading that does not go through
 * the formats library. Opening ".." (entry 1) goes back one level and puts the cursor on the item
 * that was entered.
 */
#include "panels/containers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "formats/archive_messages.h"
#include "formats/container_type.h"
#include "formats/disk_messages.h"
#include "loader/option_index.h"
#include "panel_fixture.h"
#include "panels/cursor.h"
#include "panels/format_options.h"
#include "panels/geometry.h"
#include "panels/panel_draw.h"
#include "panels/panel_read.h"
#include "panels/status_lines.h"
#include "tests/formats/archive_fixture.h"
#include "tests/formats/disk_fixture.h"
#include "tests/support/tools.h"

namespace vellum::panels {
namespace {

using test::EnvFixture;
using test::ScratchDir;

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// What the D64's own bytes say, read here without the formats library.
struct D64Row {
    std::string name;
    // Raw directory type byte, before any masking; track and sector give the file's first block,
    // and size is the block count stored in the entry.
    int type = 0;
    int track = 0;
    int sector = 0;
    int size = 0;
};

// Turns a track and sector into a byte offset in the image. It adds up the sector counts of every
// earlier track, adds the sector and multiplies by 256. Example: track 18 sector 0 gives 17 tracks
// of 21 = 357 blocks, so 91392.
std::size_t d64_offset(int track, int sector) {
    // Index 0 is zero so that track numbers index the table directly; tracks 1 to 35 are covered.
    static const int kSectors[] = {0,  21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21,
                                   21, 21, 21, 21, 21, 21, 19, 19, 19, 19, 19, 19,
                                   19, 18, 18, 18, 18, 18, 18, 17, 17, 17, 17, 17};
    std::size_t blocks = 0;
    for (int t = 1; t < track; ++t) {
        blocks += static_cast<std::size_t>(kSectors[t]);
    }
    return (blocks + static_cast<std::size_t>(sector)) * 256;
}

// Returns the used directory slots in chain order and sets blocks_free from the block at track 18
// sector 0. The directory chain starts at 18/1 and each sector holds eight 32-byte slots. The
// panel's rows are expected to come out in the same order.
std::vector<D64Row> d64_directory(const std::vector<std::uint8_t>& img, int& blocks_free) {
    std::vector<D64Row> rows;
    blocks_free = 0;
    const std::size_t bam = d64_offset(18, 0);
    for (int t = 1; t <= 35; ++t) {
        if (t != 18) {
            // Takes byte 4*t of that block, for example byte 4 for track 1; track 18 is left out
            // of the sum that the panel's free count is compared against.
            blocks_free += img[bam + 4 * static_cast<std::size_t>(t)];
        }
    }
    int t = 18;
    int s = 1;
    // The guard stops the walk after 19 sectors, so a chain whose links loop still ends.
    for (int guard = 0; t != 0 && guard < 19; ++guard) {
        const std::size_t base = d64_offset(t, s);
        for (int slot = 0; slot < 8; ++slot) {
            const std::size_t e = base + static_cast<std::size_t>(slot) * 32;
            // A zero type byte marks an unused slot, which gives no row.
            if (img[e + 2] == 0) {
                continue;
            }
            D64Row r;
            // The name runs for up to 16 bytes and stops at the first 0xA0 byte.
            for (int i = 0; i < 16 && img[e + 5 + i] != 0xA0; ++i) {
                r.name += static_cast<char>(img[e + 5 + i]);
            }
            r.type = img[e + 2];
            r.track = img[e + 3];
            r.sector = img[e + 4];
            // Little-endian 16-bit count: << binds tighter than |, so bytes 0x0C, 0x01 give 12 +
            // 256 = 268.
            r.size = img[e + 0x1E] | img[e + 0x1F] << 8;
            rows.push_back(r);
        }
        // The first two bytes of each directory sector link to the next one; a zero track ends the
        // loop.
        t = img[base];
        s = img[base + 1];
    }
    return rows;
}

// Makes a D64 with cc1541 in `dir`.
std::string make_d64(const ScratchDir& dir, const std::string& name) {
    // Two source files of 3000 and 300 pattern bytes, removed again once the image is built.
    dir.write_bytes("a.prg", formats::test::pattern_bytes(3000, 1));
    dir.write_bytes("b.prg", formats::test::pattern_bytes(300, 2));
    // Builds the named image inside `dir` with disk name and id. a.prg is stored as "hello" and
    // b.prg as "small" with type SEQ. Output is discarded and the run is limited to 20 seconds.
    const std::string cmd =
        "cd '" + dir.path() +
        "' && timeout 20 cc1541 -q -n 'my disk' -i 'id' -f hello -w a.prg -T SEQ "
        "-f small -w b.prg '" +
        name + "' > /dev/null 2>&1";
    // EXPECT rather than ASSERT, so the path is still returned; a failed build then shows up in
    // the caller's later assertions.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    ::unlink((dir.path() + "/a.prg").c_str());
    ::unlink((dir.path() + "/b.prg").c_str());
    return dir.path() + "/" + name;
}

TEST(Containers, EnterD64FromCc1541AndLeaveWithCursorOnTheImage) {
    if (!vellum::testing::have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    ScratchDir dir;
    // These names sort around the image: ".." is entry 1, aaa.txt 2, game.d64 3 and zzz.txt 4.
    dir.file("aaa.txt");
    dir.file("zzz.txt");
    const std::string path = make_d64(dir, "game.d64");
    EnvFixture fx;
    Panel& p = fx.left();
    p.directory = dir.path();
    p.geometry.list_height = 16;
    PanelEnv env = fx.env();
    // read_panel gives 0 when the host listing is read without trouble.
    ASSERT_EQ(read_panel(env, 0), 0);
    ASSERT_EQ(find_entry_by_name(p, "game.d64"), 3);
    ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
    EXPECT_TRUE(fx.prompter.messages.empty()) << fx.prompter.all_text();
    ASSERT_EQ(p.container_type, formats::kContainerD64);
    EXPECT_EQ(p.container_file, "game.d64");
    // Entering a D64 switches to layout 2, the disk layout; leaving it goes back to layout 0.
    EXPECT_EQ(p.layout, 2);
    EXPECT_EQ(cursor_entry(p), 1);

    int blocks_free = 0;
    // The expected rows come from the image bytes themselves and are independent of the panel
    // code.
    const std::vector<D64Row> expected = d64_directory(read_file(path), blocks_free);
    ASSERT_EQ(expected.size(), 2u);
    ASSERT_EQ(entry_count(p), 3);
    EXPECT_TRUE(is_parent_entry(p.entries[0]));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const PanelEntry& e = p.entries[i + 1];
        EXPECT_EQ(e.name_view(), expected[i].name);
        // The mask keeps bits 0-2 and 6-7 of the raw type byte and clears bits 3-5. For example,
        // 0x82 stays 0x82.
        EXPECT_EQ(e.attributes, expected[i].type & 0xC7);
        EXPECT_EQ(e.track, expected[i].track);
        EXPECT_EQ(e.sector, expected[i].sector);
        EXPECT_EQ(static_cast<int>(e.size), expected[i].size);
    }
    EXPECT_EQ(p.entries[1].type_view(), "PRG");
    EXPECT_EQ(p.entries[2].type_view(), "SEQ");
    EXPECT_EQ(static_cast<int>(p.free_count), blocks_free);
    ColumnStyle style;
    // With the disk layout, the file info line shows the BAM's free count with a leading space.
    EXPECT_EQ(file_info_text(p, env.set.layouts[2], true, style),
              " " + std::to_string(blocks_free) + " blocks free");
    // rfind from position 0 checks for a prefix: the label is upper case even though the disk name
    // was given in lower case.
    EXPECT_EQ(disk_free_text(p, 0, style).rfind("Label: \"MY DISK", 0), 0u);
    EXPECT_EQ(p.entries[1].name_view(), "HELLO");

    // ".." leads back with the cursor on the image file.
    go_to_entry(p, 1);
    // Entry 1 is "..": opening it leaves the image, and container type 0 means a host directory
    // again.
    ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
    EXPECT_EQ(p.container_type, 0);
    EXPECT_TRUE(p.container_file.empty());
    EXPECT_EQ(full_entry_name(p, cursor_entry(p)), "game.d64");
    EXPECT_EQ(p.layout, 0);
}

TEST(Containers, ImagesThatFailDetectionLeaveThePanelAsItWas) {
    ScratchDir dir;
    // short.d64 is too small to be accepted. odd.d64 is one byte longer than the 174848-byte image
    // used below, so it opens with a warning.
    dir.file("short.d64", 1000);
    dir.file("odd.d64", 174849);
    dir.file("plain.txt", 10);
    EnvFixture fx;
    Panel& p = fx.left();
    p.directory = dir.path();
    PanelEnv env = fx.env();
    read_panel(env, 0);
    const int count = entry_count(p);

    find_entry_by_name(p, "short.d64");
    EXPECT_EQ(open_entry(env, 0), OpenResult::kDone);
    ASSERT_EQ(fx.prompter.messages.size(), 1u);
    // messages[0][0] is the first line of the first message shown.
    EXPECT_EQ(fx.prompter.messages[0][0],
              "\xF7"
              "CThis is not a valid .D64 file!");
    EXPECT_EQ(p.container_type, 0);
    EXPECT_EQ(entry_count(p), count);
    EXPECT_EQ(full_entry_name(p, cursor_entry(p)), "short.d64");

    // A plain file is handed back to the caller.
    find_entry_by_name(p, "plain.txt");
    // kNotContainer leaves a file that is not an image for the caller to handle.
    EXPECT_EQ(open_entry(env, 0), OpenResult::kNotContainer);

    // An unusual size warns and still opens.
    fx.prompter.messages.clear();
    find_entry_by_name(p, "odd.d64");
    EXPECT_EQ(open_entry(env, 0), OpenResult::kDone);
    // Its bytes are all 'x': the first directory sector gives eight rows,
    // and its link to track 120 is reported as damage.
    ASSERT_EQ(fx.prompter.messages.size(), 2u) << fx.prompter.all_text();
    EXPECT_EQ(fx.prompter.messages[0], formats::kNonStandardImageText);
    EXPECT_EQ(fx.prompter.messages[1], formats::kDamagedDirectoryText);
    EXPECT_EQ(p.container_type, formats::kContainerD64);
    // Nine entries are ".." plus the eight rows read from that single directory sector.
    ASSERT_EQ(entry_count(p), 9);
    EXPECT_TRUE(is_parent_entry(p.entries[0]));
}

TEST(Containers, UnopenableImageIsReported) {
    ScratchDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string path = dir.file("locked.d64", 174848);
    ::chmod(path.c_str(), 0);
    // The lambda reports with return codes instead of gtest macros: 1 means a wrong result, 2 a
    // wrong message and 3 a changed panel. Zero means every check held.
    const int result = test::run_unprivileged([&] {
        EnvFixture fx;
        Panel& p = fx.left();
        p.directory = dir.path();
        PanelEnv env = fx.env();
        read_panel(env, 0);
        find_entry_by_name(p, "locked.d64");
        if (open_entry(env, 0) != OpenResult::kDone) {
            return 1;
        }
        if (fx.prompter.messages.size() != 1 || fx.prompter.messages[0][0] !=
                                                    "\xF7"
                                                    "CUnable to open source image file.") {
            return 2;
        }
        return p.container_type == 0 && full_entry_name(p, cursor_entry(p)) == "locked.d64" ? 0 : 3;
    });
    ASSERT_NE(result, -1);
    EXPECT_EQ(result, 0);
}

TEST(Containers, VanishedImageFallsBackToTheDirectory) {
    if (!vellum::testing::have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    ScratchDir dir;
    const std::string path = make_d64(dir, "gone.d64");
    EnvFixture fx;
    Panel& p = fx.left();
    p.directory = dir.path();
    PanelEnv env = fx.env();
    read_panel(env, 0);
    find_entry_by_name(p, "gone.d64");
    ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
    ASSERT_EQ(p.container_type, formats::kContainerD64);
    ::unlink(path.c_str());
    // With the image gone, read_panel returns 1, drops back to the host directory and reports that
    // the image could not be opened.
    EXPECT_EQ(read_panel(env, 0), 1);
    EXPECT_EQ(p.container_type, 0);
    EXPECT_NE(fx.prompter.all_text().find("Cannot open image file..."), std::string::npos);
    EXPECT_EQ(entry_count(p), 1);  // "..": the directory is empty now
}

TEST(Containers, D81PartitionEnteredAndLeft) {
    ScratchDir dir;
    dir.write_bytes("disk.d81", formats::test::d81_with_partition());
    EnvFixture fx;
    Panel& p = fx.left();
    p.directory = dir.path();
    PanelEnv env = fx.env();
    read_panel(env, 0);
    find_entry_by_name(p, "disk.d81");
    ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
    ASSERT_EQ(p.container_type, formats::kContainerD81) << fx.prompter.all_text();
    // Three entries: "..", TOP and PART.
    ASSERT_EQ(entry_count(p), 3);
    EXPECT_EQ(p.entries[1].name_view(), "TOP");
    EXPECT_EQ(p.entries[2].name_view(), "PART");
    EXPECT_TRUE(is_directory_entry(p.entries[2]));
    ColumnStyle style;
    // Only the ".." row (attributes exactly 0x10) shows " DIR"; a partition
    // keeps its type name and size.
    EXPECT_EQ(column_text(p, 3, kColumnExt, style), " !!!");
    EXPECT_EQ(column_text(p, 3, kColumnSize, style), "  120");

    // Entry 3 is PART; opening it enters the partition one level deep.
    go_to_entry(p, 3);
    ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
    EXPECT_EQ(p.image.partition_depth, 1);
    ASSERT_EQ(entry_count(p), 2);
    EXPECT_EQ(p.entries[1].name_view(), "INSIDE");
    // After entering, the cursor sits on "..", so the next open_entry goes back up without a
    // cursor move.
    EXPECT_EQ(cursor_entry(p), 1);
    EXPECT_EQ(disk_free_text(p, 0, style).rfind("Label: \"INNER DISK", 0), 0u);

    // ".." goes up one partition level with the cursor on the partition.
    ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
    // Leaving the partition returns to depth 0 of the same D81 image, with the cursor back on the
    // partition's row.
    EXPECT_EQ(p.image.partition_depth, 0);
    EXPECT_EQ(p.container_type, formats::kContainerD81);
    EXPECT_EQ(cursor_entry(p), 3);
    // And once more out of the image, onto the image file.
    go_to_entry(p, 1);
    ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
    EXPECT_EQ(p.container_type, 0);
    EXPECT_EQ(full_entry_name(p, cursor_entry(p)), "disk.d81");
    EXPECT_TRUE(fx.prompter.messages.empty()) << fx.prompter.all_text();
}

// A 40-track D64 opened with "always ask" asks for its DOS type with the
// table's settings; the check box as the user leaves it becomes the setting,
// and a cancelled question takes the table's default DOS type.
TEST(Containers, DosTypeQuestionUsesAndUpdatesTheOptionTable) {
    // answer is what the prompter returns to the DOS question, where -1 cancels it. check is the
    // state of the check box. default_kind is written to the table before opening, and
    // expected_kind is the kind the image should end up with.
    struct Case {
        int answer;
        bool check;
        std::uint8_t default_kind;
        std::uint8_t expected_kind;
    };
    for (const Case& c :
         {Case{formats::kDolphinDos, true, formats::kSpeedDos, formats::kDolphinDos},
          Case{-1, false, formats::kPrologicDos, formats::kPrologicDos}}) {
        ScratchDir dir;
        // The second argument builds the 40-track image that the heading describes.
        formats::test::DiskBuilder b(formats::kContainerD64, true);
        dir.write_bytes("forty.d64", b.bytes());
        EnvFixture fx;
        // A view over the fixture's option bytes, so writes made while opening are visible through
        // it.
        loader::OptionTable options(fx.options);
        ASSERT_EQ(options[loader::Option::AutoDetectDos], 0);  // the default: always ask
        options[loader::Option::DefaultExtendedDos] = c.default_kind;
        fx.prompter.dos_answer = c.answer;
        fx.prompter.dos_check_answer = c.check;
        Panel& p = fx.left();
        p.directory = dir.path();
        PanelEnv env = fx.env();
        read_panel(env, 0);
        find_entry_by_name(p, "forty.d64");
        ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
        ASSERT_EQ(p.container_type, formats::kContainerD64) << fx.prompter.all_text();
        ASSERT_EQ(fx.prompter.dos_questions.size(), 1u);
        EXPECT_EQ(fx.prompter.dos_questions[0].reason, formats::DosQuestionReason::kAutoDetectOff);
        EXPECT_FALSE(fx.prompter.dos_questions[0].auto_detect);
        // A chosen answer wins; a cancelled one (-1) falls back to DefaultExtendedDos, here
        // Prologic.
        EXPECT_EQ(p.image.extended_dos_kind, c.expected_kind);
        // A ticked check box stores 1 in AutoDetectDos and an unticked one stores 0.
        EXPECT_EQ(options[loader::Option::AutoDetectDos], c.check ? 1 : 0);
        // Asked once per opening: reading the panel again does not ask.
        read_panel(env, 0);
        EXPECT_EQ(fx.prompter.dos_questions.size(), 1u);
    }
}

// Entries that look openable but cannot be opened leave the panel as it was:
// a directory gone since the listing, a tape image (recognised, not opened
// here) and a D81 partition reaching past the last track.
TEST(Containers, EntriesThatCannotBeOpenedLeaveThePanel) {
    ScratchDir dir;
    // The directory is listed and then removed before it is opened, so its entry stays but cannot
    // be entered.
    const std::string gone = dir.dir("gone");
    // A kind recognised but not opened yet.
    // A cartridge is checked, never entered.
    std::vector<std::uint8_t> cartridge(64, 0);
    const std::string signature = "C64 CARTRIDGE   ";
    std::copy(signature.begin(), signature.end(), cartridge.begin());
    dir.write_bytes("cart.crt", cartridge);
    auto d81 = formats::test::d81_with_partition();
    {
        // Geometry only, used to find where directory sector 40/3 sits in the byte vector.
        formats::DiskImage image = formats::test::make_geometry(formats::kContainerD81);
        // PART's entry is the second slot of the first directory sector.
        std::uint8_t* e = d81.data() + formats::sector_position(image, 40, 3) + 32;
        ASSERT_EQ(e[5], 'P');
        // Byte 3 is the partition's start track; starting at 79 makes it reach past the last
        // track, so entering it is refused.
        e[3] = 79;  // 79-81: past track 80
    }
    dir.write_bytes("disk.d81", d81);
    EnvFixture fx;
    Panel& p = fx.left();
    p.directory = dir.path();
    PanelEnv env = fx.env();
    read_panel(env, 0);
    ::rmdir(gone.c_str());

    find_entry_by_name(p, "gone");
    // The failure still returns kDone: the directory is unchanged and one message names the entry.
    EXPECT_EQ(open_entry(env, 0), OpenResult::kDone);
    EXPECT_EQ(p.directory, dir.path());
    ASSERT_EQ(fx.prompter.messages.size(), 1u);
    EXPECT_EQ(fx.prompter.messages[0], (std::vector<std::string>{"\xF7"
                                                                 "CCan't enter directory...",
                                                                 "gone"}));
    EXPECT_EQ(full_entry_name(p, cursor_entry(p)), "gone");

    fx.prompter.messages.clear();
    find_entry_by_name(p, "cart.crt");
    // A cartridge returns kNothing and leaves the panel and cursor as they were.
    EXPECT_EQ(open_entry(env, 0), OpenResult::kNothing);
    EXPECT_EQ(p.container_type, 0);
    EXPECT_EQ(full_entry_name(p, cursor_entry(p)), "cart.crt");

    find_entry_by_name(p, "disk.d81");
    ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
    ASSERT_EQ(p.container_type, formats::kContainerD81) << fx.prompter.all_text();
    ASSERT_EQ(entry_count(p), 3);
    ASSERT_TRUE(is_directory_entry(p.entries[2]));
    go_to_entry(p, 3);
    // The refused partition gives no message; the panel stays at depth 0 on directory track 40
    // with the cursor on PART.
    EXPECT_EQ(open_entry(env, 0), OpenResult::kDone);
    EXPECT_EQ(p.image.partition_depth, 0);
    EXPECT_EQ(p.image.directory_track, 40);
    EXPECT_EQ(entry_count(p), 3);
    EXPECT_EQ(cursor_entry(p), 3);
    EXPECT_TRUE(fx.prompter.messages.empty()) << fx.prompter.all_text();
}

TEST(Containers, GoToRootLeavesContainerAndDirectories) {
    ScratchDir dir;
    const std::string sub = dir.dir("sub");
    {
        // Written by full path because the image belongs in the subdirectory, not in the scratch
        // root.
        std::ofstream out(sub + "/disk.d81", std::ios::binary);
        const auto bytes = formats::test::d81_with_partition();
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    EnvFixture fx;
    Panel& p = fx.left();
    p.directory = sub;
    PanelEnv env = fx.env();
    read_panel(env, 0);
    find_entry_by_name(p, "disk.d81");
    ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
    ASSERT_EQ(p.container_type, formats::kContainerD81);
    // The first step up leaves the image but stays in `sub`; the second step goes to the parent
    // with the cursor on "sub".
    EXPECT_EQ(go_up_one_level(env, 0), 0);
    EXPECT_EQ(p.container_type, 0);
    EXPECT_EQ(go_up_one_level(env, 0), 0);
    EXPECT_EQ(p.directory, dir.path());
    EXPECT_EQ(full_entry_name(p, cursor_entry(p)), "sub");
    find_entry_by_name(p, "sub");
    ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
    EXPECT_EQ(p.directory, sub);
    // go_to_root jumps straight to "/", where a further step up has nowhere to go and returns 1.
    EXPECT_EQ(go_to_root(env, 0), 0);
    EXPECT_EQ(p.directory, "/");
    EXPECT_EQ(go_up_one_level(env, 0), 1);
}

TEST(Containers, LargeD81ListsAndScrolls) {
    formats::test::DiskBuilder b(formats::kContainerD81);
    for (int i = 0; i < 296; ++i) {
        char name[17];
        // Three-digit numbers keep the names in order: i = 5 gives FILE005.
        std::snprintf(name, sizeof name, "FILE%03d", i);
        b.add_file(name, 0x82, formats::test::pattern_bytes(10, static_cast<std::uint32_t>(i)));
    }
    ScratchDir dir;
    dir.write_bytes("big.d81", b.bytes());
    EnvFixture fx;
    Panel& p = fx.left();
    p.directory = dir.path();
    PanelEnv env = fx.env();
    lay_out_panels(fx.set, 80, 25, fx.options);
    read_panel(env, 0);
    find_entry_by_name(p, "big.d81");
    // The time for opening and for 296 redraws is recorded as a property only; no limit is
    // asserted.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
    ASSERT_EQ(entry_count(p), 297) << fx.prompter.all_text();
    platform::CellScreen screen(80, 25);
    const DrawStyle style = draw_style(fx.set, 0, fx.options, false);
    for (int i = 0; i < 296; ++i) {
        move_cursor(p, kMoveDown);
        draw_panel(screen, ui::kDefaultColourSet, p, fx.set.layouts[2], style);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    RecordProperty("open_and_walk_ms", static_cast<int>(ms));
    // Starting on entry 1, 296 moves down reach entry 297, the last one, which is also the last
    // visible row.
    EXPECT_EQ(cursor_entry(p), 297);
    EXPECT_EQ(p.last_visible, 297);
    EXPECT_EQ(p.entries[296].name_view(), "FILE295");
}

// A tape of two files and an LNX of two files, as the panels open them.
struct ArchiveDir {
    ArchiveDir() {
        using formats::test::TapeSlot;
        // Data begins after a 0x40-byte header and three 32-byte slots: 64 + 96 = 160. Two slots
        // are used, so one stays free.
        const std::uint32_t data = 0x40 + 3 * 32;
        dir.write_bytes("games.t64",
                        formats::test::tape_bytes(3, 2,
                                                  {{1, 0x82, 0x0801, 0, data + 300, "SECOND"},
                                                   {1, 0x82, 0xC000, 0, data, "FILE"}},
                                                  formats::test::pattern_bytes(400, 1)));
        // Two entries, a PRG named ONE and a REL file with record length 64, followed by 5 * 254
        // data bytes.
        auto lnx = formats::test::lnx_bytes(formats::test::lnx_header(1, 2) +
                                            formats::test::lnx_entry("ONE", 2, 'P', 47) +
                                            formats::test::lnx_entry("REL", 3, 'R', 11, 64));
        formats::test::lnx_finish(lnx, 1, formats::test::pattern_bytes(5 * 254, 2));
        dir.write_bytes("good.lnx", lnx);
        // The second entry's numbers disagree: one message.
        auto damaged = formats::test::lnx_bytes(formats::test::lnx_header(1, 2) +
                                                formats::test::lnx_entry("ONE", 2, 'P', 47) +
                                                formats::test::lnx_entry("BAD", 3, 'P', 1));
        // Same layout as good.lnx, but BAD's numbers disagree, which gives the too-short warning.
        formats::test::lnx_finish(damaged, 1, formats::test::pattern_bytes(5 * 254, 2));
        dir.write_bytes("damaged.lnx", damaged);
        // 600 pattern bytes carrying an .lnx name, which detection rejects.
        dir.write_bytes("notlnx.lnx", formats::test::pattern_bytes(600, 3));
        // The header text and name "HI" are zero-padded to 26 bytes, and two file bytes follow, so
        // the single entry has size 2.
        auto p00 = std::vector<std::uint8_t>{'C', '6', '4', 'F', 'i', 'l', 'e', 0, 'H', 'I'};
        p00.resize(26, 0);
        p00.push_back(1);
        p00.push_back(8);
        dir.write_bytes("hi.p00", p00);
    }
    ScratchDir dir;
};

TEST(Containers, TapeOpensWithRowsFreeCountAndLabelAndDotDotReturns) {
    ArchiveDir a;
    EnvFixture fx;
    Panel& p = fx.left();
    p.directory = a.dir.path();
    PanelEnv env = fx.env();
    read_panel(env, 0);
    find_entry_by_name(p, "games.t64");
    ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
    ASSERT_EQ(p.container_type, formats::kContainerT64) << fx.prompter.all_text();
    ASSERT_EQ(entry_count(p), 3);
    // "FILE" takes the file's own name in plain PETSCII letters (lower-case
    // host letters would list as graphics).
    EXPECT_EQ(entry_at(p, 2).name_view(), "GAMES");
    EXPECT_EQ(entry_at(p, 2).size, 302u);
    // The entry's track field holds the high byte of its load address, 0xC000.
    EXPECT_EQ(entry_at(p, 2).track, 0xC0);
    EXPECT_EQ(entry_at(p, 3).name_view(), "SECOND");
    EXPECT_EQ(entry_at(p, 3).size, 102u);
    // Three slots with two in use leave one free.
    EXPECT_EQ(p.free_count, 1u);
    EXPECT_EQ(p.label, "TEST TAPE");
    EXPECT_TRUE(fx.prompter.messages.empty());
    go_to_entry(p, 1);
    ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
    EXPECT_EQ(p.container_type, 0);
    EXPECT_EQ(full_entry_name(p, cursor_entry(p)), "games.t64");
}

TEST(Containers, LnxAndPc64Open) {
    ArchiveDir a;
    EnvFixture fx;
    Panel& p = fx.left();
    p.directory = a.dir.path();
    PanelEnv env = fx.env();
    read_panel(env, 0);
    find_entry_by_name(p, "good.lnx");
    ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
    ASSERT_EQ(p.container_type, formats::kContainerLnx) << fx.prompter.all_text();
    ASSERT_EQ(entry_count(p), 3);
    EXPECT_EQ(entry_at(p, 2).size, 300u);
    EXPECT_EQ(entry_at(p, 3).type_view(), "REL");
    EXPECT_EQ(entry_at(p, 3).record_length, 64);
    // One directory block holds both LNX entries.
    EXPECT_EQ(p.lnx_directory_blocks, 1);
    EXPECT_GT(p.lnx_directory_bytes, 94u);
    EXPECT_EQ(p.label, "LYNX-VELLUM VERSION 3.0");
    EXPECT_TRUE(fx.prompter.messages.empty());
    // Leaving the LNX is needed before the P00 file in the host directory can be found.
    go_up_one_level(env, 0);
    find_entry_by_name(p, "hi.p00");
    ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
    ASSERT_EQ(p.container_type, formats::kContainerPc64);
    ASSERT_EQ(entry_count(p), 2);
    EXPECT_EQ(entry_at(p, 2).name_view(), "HI");
    EXPECT_EQ(entry_at(p, 2).size, 2u);
}

TEST(Containers, DamagedLnxWarnsOnceAndNotLnxShowsOnlyItsOwnMessage) {
    ArchiveDir a;
    EnvFixture fx;
    Panel& p = fx.left();
    p.directory = a.dir.path();
    PanelEnv env = fx.env();
    read_panel(env, 0);
    find_entry_by_name(p, "damaged.lnx");
    ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
    ASSERT_EQ(p.container_type, formats::kContainerLnx);
    EXPECT_EQ(entry_count(p), 3);
    ASSERT_EQ(fx.prompter.messages.size(), 1u);
    // The damaged entry still lists, but opening warns once with the too-short text.
    EXPECT_EQ(fx.prompter.messages[0], std::vector<std::string>{formats::kLnxTooShortText});
    // Read again (after an operation): the flag keeps it quiet.
    read_panel(env, 0);
    // archive_warning_shown stops the warning from repeating when the same archive is read again.
    EXPECT_EQ(fx.prompter.messages.size(), 1u);
    // Out and in again: the host listing cleared the flag.
    go_up_one_level(env, 0);
    find_entry_by_name(p, "damaged.lnx");
    open_entry(env, 0);
    // Reading the host listing cleared the flag, so entering again warns a second time.
    EXPECT_EQ(fx.prompter.messages.size(), 2u);
    go_up_one_level(env, 0);

    fx.prompter.messages.clear();
    find_entry_by_name(p, "notlnx.lnx");
    ASSERT_EQ(open_entry(env, 0), OpenResult::kDone);
    EXPECT_EQ(p.container_type, 0);
    EXPECT_EQ(full_entry_name(p, cursor_entry(p)), "notlnx.lnx");
    ASSERT_EQ(fx.prompter.messages.size(), 1u);
    EXPECT_EQ(fx.prompter.messages[0], std::vector<std::string>{formats::kLnxNotLnxText});
    // A rejected file shows only its own message and does not set the warning flag.
    EXPECT_FALSE(p.archive_warning_shown);
}

TEST(Containers, TapeOptionsResetOutOfRangeSizes) {
    EnvFixture fx;
    // The directory size is two option bytes, low then high, read as low + 256 * high.
    const std::size_t at = loader::option_index(loader::Option::T64DirectorySize);
    struct Case {
        std::uint8_t low, high;
        int want;
    };
    // The cases show the range kept: 20 stays 20 and 0x031F = 799 stays 799. Zero, 0x0320 = 800
    // and 0xFFFF all fall back to 30.
    for (const Case c : {Case{0, 0, 30}, Case{20, 0, 20}, Case{0x1F, 0x03, 799},
                         Case{0x20, 0x03, 30}, Case{0xFF, 0xFF, 30}}) {
        fx.option_bytes[at] = c.low;
        fx.option_bytes[at + 1] = c.high;
        EXPECT_EQ(tape_options(fx.options).directory_size, c.want)
            << int(c.low) << " " << int(c.high);
    }
    // AutoExpandT64 maps straight to the auto_expand flag.
    fx.options[loader::Option::AutoExpandT64] = 1;
    EXPECT_TRUE(tape_options(fx.options).auto_expand);
}

}  // namespace
}  // namespace vellum::panels
