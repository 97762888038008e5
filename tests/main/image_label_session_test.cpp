// The image commands on the screen: change label (Shift-F10) on a D64, a D81
// partition and a T64, insert separator (Shift-F7) and GEOS information
// (Ctrl-V); the images checked with cc1541's listing and cbmconvert, and the
// refusals for the places the commands do not work.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "formats/t64.h"
#include "image_session.h"
#include "tests/formats/disk_fixture.h"

namespace {

using vellum::formats::test::have_tool;
using vellum::testing::has;
using vellum::testing::shell;

constexpr std::size_t kSectorSize = 256;
constexpr std::size_t kD64Header = 91392;      // track 18 sector 0
constexpr std::size_t kD64Directory = 91648;   // track 18 sector 1
constexpr std::size_t kD64LastTrack = 170496;  // track 35 sector 0

class ImageLabelSession : public vellum::testing::ImageSessionTest {
  protected:
    std::string listing() const {
        return shell("cd '" + work_ + "' && timeout 20 cc1541 game.d64");
    }
    // cbmconvert extracts both files with their bytes.
    void expect_files_intact() {
        shell("rm -rf '" + work_ + "/x' && mkdir '" + work_ + "/x' && cd '" + work_ +
              "/x' && timeout 20 cbmconvert -v2 -N -d ../game.d64");
        EXPECT_EQ(file("x/alpha.prg"), std::string("\x01\x08"
                                                   "AAAA"));
        EXPECT_EQ(file("x/beta.prg"), std::string("\x01\x08"
                                                  "BBBBBBBB"));
        shell("rm -rf '" + work_ + "/x'");
    }
};

TEST_F(ImageLabelSession, ChangeLabelOfADiskImage) {
    if (!have_tool("cc1541") || !have_tool("cbmconvert")) {
        GTEST_SKIP() << "cc1541 or cbmconvert is missing";
    }
    ASSERT_TRUE(make_disk(false));
    ASSERT_EQ(run(into_disk() + "key Shift-F10\nsnap dialog\ntype newname\nkey Tab\n"
                                "type xy 2b\nkey Enter\nsnap after\n",
                  "/q"),
              0)
        << err_;
    const std::string dialog = snapshot("dialog");
    EXPECT_TRUE(has(dialog, " Change Disk Label ")) << dialog;
    // Offered and typed as every C64 name: plain letters in lower case.
    EXPECT_TRUE(has(dialog, "Name:  disk ")) << dialog;
    // cc1541 fills the identifier with shifted spaces: they show as blanks.
    EXPECT_TRUE(has(dialog, "ID:    id ")) << dialog;
    // The panel was read again: the label line shows the new one.
    const std::string after = snapshot("after");
    EXPECT_TRUE(has(after, "Label: \"NEWNAME         ,XY 2B\"")) << after;
    const std::string list = listing();
    EXPECT_TRUE(has(list, "\"newname         \" xy 2b")) << list;
    const std::string image = file("game.d64");
    ASSERT_EQ(image.size(), 174848u);
    // Between the name and the identifier the two fill bytes stay.
    EXPECT_EQ(image.substr(kD64Header + 0x90, 23), std::string("NEWNAME") +
                                                       std::string(11, '\xA0') +
                                                       "XY\xA0"
                                                       "2B");
    expect_files_intact();
}

// Only the identifier changed: the name keeps its bytes, also those whose
// typed form would come back as other bytes (a lower-case letter $61).
TEST_F(ImageLabelSession, APartTakenUnchangedKeepsItsBytes) {
    if (!have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is missing";
    }
    ASSERT_EQ(shell("cd '" + work_ +
                    "' && timeout 20 cc1541 -q -n 'x#61#d8' -i ab game.d64 >/dev/null && echo ok"),
              "ok\n");
    ASSERT_EQ(run(into_disk() + "key Shift-F10\nkey Tab\nkey Ctrl-Y\ntype zz\nkey Enter\n", "/q"),
              0)
        << err_;
    const std::string image = file("game.d64");
    ASSERT_EQ(image.size(), 174848u);
    EXPECT_EQ(image.substr(kD64Header + 0x90, 3), "X\x61\xD8");
    EXPECT_EQ(image.substr(kD64Header + 0xA2, 2), "ZZ");
}

TEST_F(ImageLabelSession, EscLeavesTheLabelAlone) {
    if (!have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is missing";
    }
    ASSERT_TRUE(make_disk(false));
    const std::string before = file("game.d64");
    ASSERT_EQ(run(into_disk() + "key Shift-F10\ntype OTHER\nkey Esc\nsnap after\n", "/q"), 0)
        << err_;
    EXPECT_EQ(file("game.d64"), before);
}

// A D81 partition keeps its own label in its first sector; the disk's stays.
TEST_F(ImageLabelSession, ChangeLabelInsideAD81Partition) {
    const auto bytes = vellum::formats::test::d81_with_partition();
    const std::string before(bytes.begin(), bytes.end());
    put("disk.d81", before);
    ASSERT_EQ(run("key Ctrl-Y\nkey End\nkey Enter\nkey End\nkey Enter\nkey Shift-F10\n"
                  "snap dialog\ntype part name\nkey Enter\nsnap after\n",
                  "/q"),
              0)
        << err_;
    EXPECT_TRUE(has(snapshot("dialog"), "Name:  inner disk ")) << snapshot("dialog");
    EXPECT_TRUE(has(snapshot("after"), "Label: \"PART NAME       ,IN")) << snapshot("after");
    const std::string image = file("disk.d81");
    ASSERT_EQ(image.size(), before.size());
    const std::size_t partition = static_cast<std::size_t>(49 * 40) * kSectorSize;
    const std::size_t disk = static_cast<std::size_t>(39 * 40) * kSectorSize;
    EXPECT_EQ(image.substr(partition + 4, 16), "PART NAME" + std::string(7, '\xA0'));
    EXPECT_EQ(image.substr(disk, kSectorSize), before.substr(disk, kSectorSize));
    // Nothing but the name bytes changed.
    std::size_t changed = 0;
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (image[i] != before[i]) {
            ++changed;
            EXPECT_TRUE(i >= partition + 4 && i < partition + 20) << i;
        }
    }
    EXPECT_GT(changed, 0u);
}

TEST_F(ImageLabelSession, ChangeTapeName) {
    const auto tape = vellum::formats::new_tape_image(4, "OLD TAPE");
    const std::string before(tape.begin(), tape.end());
    put("tape.t64", before);
    ASSERT_EQ(run(into_disk() + "key Shift-F10\nsnap dialog\ntype new tape name\nkey Enter\n"
                                "snap after\n",
                  "/q"),
              0)
        << err_;
    const std::string dialog = snapshot("dialog");
    EXPECT_TRUE(has(dialog, "Name:  old tape ")) << dialog;
    // A tape has no identifier.
    EXPECT_FALSE(has(dialog, "ID:")) << dialog;
    EXPECT_TRUE(has(snapshot("after"), "Label: \"NEW TAPE NAME\"")) << snapshot("after");
    const std::string image = file("tape.t64");
    EXPECT_EQ(image.substr(0x28, 24), "NEW TAPE NAME" + std::string(11, ' '));
    EXPECT_EQ(image.substr(0, 0x28), before.substr(0, 0x28));
    EXPECT_EQ(image.substr(0x40), before.substr(0x40));
}

TEST_F(ImageLabelSession, ALnxLabelIsRefused) {
    if (!have_tool("cbmconvert")) {
        GTEST_SKIP() << "cbmconvert is missing";
    }
    put("a.prg", std::string("\x01\x08"
                             "AAAA"));
    ASSERT_EQ(shell("cd '" + work_ +
                    "' && timeout 20 cbmconvert -L arc.lnx -n a.prg >/dev/null 2>&1; rm a.prg; "
                    "test -s arc.lnx && echo ok"),
              "ok\n");
    const std::string before = file("arc.lnx");
    ASSERT_EQ(run(into_disk() + "key Shift-F10\nsnap refused\nkey Enter\n", "/q"), 0) << err_;
    EXPECT_TRUE(has(snapshot("refused"), "LNX volume labels can't be changed."))
        << snapshot("refused");
    EXPECT_EQ(file("arc.lnx"), before);
}

// On the host the three commands say where they work.
TEST_F(ImageLabelSession, HostPanelsAreRefused) {
    put("plain.txt", "text");
    for (const char* key : {"Shift-F10", "Shift-F7", "Ctrl-V"}) {
        ASSERT_EQ(run(std::string("key Ctrl-Y\nkey Home\nkey Down\nkey ") + key +
                          "\nsnap refused\nkey Enter\n",
                      "/q"),
                  0)
            << err_;
        EXPECT_TRUE(has(snapshot("refused"), "This works only inside disk images."))
            << key << "\n"
            << snapshot("refused");
    }
    EXPECT_EQ(file("plain.txt"), "text");
}

// A write-protected image file is left alone by both writing commands.
TEST_F(ImageLabelSession, WriteProtectedImagesAreRefused) {
    if (!have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is missing";
    }
    ASSERT_TRUE(make_disk(false));
    const std::string before = file("game.d64");
    ASSERT_EQ(chmod((work_ + "/game.d64").c_str(), 0444), 0);
    for (const char* key : {"Shift-F10", "Shift-F7"}) {
        ASSERT_EQ(run(into_disk() + "key " + key + "\nsnap refused\nkey Enter\nkey Enter\n", "/q"),
                  0)
            << err_;
        EXPECT_TRUE(has(snapshot("refused"), "This image is write protected."))
            << key << "\n"
            << snapshot("refused");
    }
    EXPECT_EQ(file("game.d64"), before);
}

TEST_F(ImageLabelSession, InsertSeparatorBeforeTheCursorEntry) {
    if (!have_tool("cc1541") || !have_tool("cbmconvert")) {
        GTEST_SKIP() << "cc1541 or cbmconvert is missing";
    }
    ASSERT_TRUE(make_disk(false));
    // The cursor on beta: the first separator kind, then the "=" one on "..".
    ASSERT_EQ(run(into_disk() + "key Down\nkey Shift-F7\nsnap dialog\nkey Enter\nsnap after\n"
                                "key Home\nkey Shift-F7\nkey Down\nkey Down\nkey Space\nkey Enter\n"
                                "snap first\n",
                  "/q"),
              0)
        << err_;
    EXPECT_TRUE(has(snapshot("dialog"), " Insert Separator ")) << snapshot("dialog");
    EXPECT_TRUE(has(snapshot("dialog"), "Select separator type...")) << snapshot("dialog");
    const std::string after = snapshot("after");
    ASSERT_TRUE(has(after, "\"----------------\"  DEL   18,0")) << after;
    EXPECT_LT(after.find("\"ALPHA\""), after.find("\"----------------\"")) << after;
    EXPECT_LT(after.find("\"----------------\""), after.find("\"BETA\"")) << after;
    const std::string first = snapshot("first");
    ASSERT_TRUE(has(first, "\"================\"")) << first;
    EXPECT_LT(first.find("\"================\""), first.find("\"ALPHA\"")) << first;
    // cc1541 lists the separators as closed DEL entries of 0 blocks, in place.
    const std::string list = listing();
    const std::size_t equals = list.find("\"================\" del");
    const std::size_t alpha = list.find("\"alpha\"");
    const std::size_t dashes = list.find("\"----------------\" del");
    const std::size_t beta = list.find("\"beta\"");
    ASSERT_NE(equals, std::string::npos) << list;
    ASSERT_NE(dashes, std::string::npos) << list;
    ASSERT_NE(alpha, std::string::npos) << list;
    ASSERT_NE(beta, std::string::npos) << list;
    EXPECT_LT(equals, alpha) << list;
    EXPECT_LT(alpha, dashes) << list;
    EXPECT_LT(dashes, beta) << list;
    EXPECT_TRUE(has(list, "662 blocks free")) << list;
    expect_files_intact();
}

// A D64 whose first entry is a sequential GEOS application with its info
// block on track 35 sector 0, laid out byte by byte.
class GeosInfoSession : public ImageLabelSession {
  protected:
    bool make_geos_disk(int info_track, int structure) {
        put("a.prg", std::string("\x01\x10", 2) + std::string(100, 'x'));
        if (shell("cd '" + work_ +
                  "' && timeout 20 cc1541 -q -m -f app -w a.prg -f plain -w a.prg game.d64 "
                  ">/dev/null && rm a.prg && echo ok") != "ok\n") {
            return false;
        }
        std::string image = file("game.d64");
        if (image.size() != 174848u) {
            return false;
        }
        const auto set = [&](std::size_t at, std::initializer_list<int> bytes) {
            for (const int b : bytes) {
                image[at++] = static_cast<char>(b);
            }
        };
        // Info block, structure, GEOS type 6, date 1988-07-14 09:30.
        set(kD64Directory + 0x15, {info_track, 0, structure, 6, 88, 7, 14, 9, 30});
        const std::size_t info = kD64LastTrack;
        set(info, {0, 0xFF, 3, 21, 0xBF});
        // The icon: a frame row on top, the left column below it.
        set(info + 5, {0xFF, 0xFF, 0xFF});
        for (int row = 1; row < 21; ++row) {
            image[info + 5 + static_cast<std::size_t>(row) * 3] = '\x80';
        }
        set(info + 0x44, {0x83, 6, structure});
        set(info + 0x47, {0x00, 0x04, 0xFF, 0x5F, 0x34, 0x12});
        const auto text = [&](std::size_t at, const std::string& s) {
            std::copy(s.begin(), s.end(), image.begin() + static_cast<std::ptrdiff_t>(info + at));
        };
        text(0x4D, "Test App    V1.0");
        image[info + 0x60] = '\x40';
        text(0x61, "A. Author");
        text(0x75, "geoWrite");
        text(0xA0, "Writes letters.\rSecond line.");
        put("game.d64", image);
        return true;
    }
};

TEST_F(GeosInfoSession, ShowsTheInfoBlock) {
    if (!have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is missing";
    }
    ASSERT_TRUE(make_geos_disk(35, 0));
    const std::string before = file("game.d64");
    ASSERT_EQ(run(into_disk() + "key Ctrl-V\nsnap info\nkey Enter\nkey Down\nkey Ctrl-V\n"
                                "snap plain\nkey Enter\n",
                  "/q"),
              0)
        << err_;
    const std::string info = snapshot("info");
    for (const char* line :
         {" GEOS Information ", "File:      \"APP\"", "Type:      Application",
          "Structure: Sequential", "Class:     Test App    V1.0", "Author:    A. Author",
          "Parent:    geoWrite", "Load:      $0400", "End:       $5FFF", "Start:     $1234",
          "40/80:     40 and 80 columns", "Date:      07-14-88 09:30",
          "Description:", "Writes letters.", "Second line."}) {
        EXPECT_TRUE(has(info, line)) << line << "\n" << info;
    }
    // The icon: its top row is full upper halves, the rows below the left
    // column's full blocks.
    EXPECT_TRUE(has(info,
                    "\u2588\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580"
                    "\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580"
                    "\u2580\u2580"))
        << info;
    EXPECT_TRUE(has(snapshot("plain"), "This is not a GEOS file.")) << snapshot("plain");
    EXPECT_EQ(file("game.d64"), before);
}

// A VLIR file whose info block names a track the image lacks.
TEST_F(GeosInfoSession, InfoBlockOutsideTheGeometry) {
    if (!have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is missing";
    }
    ASSERT_TRUE(make_geos_disk(40, 1));
    ASSERT_EQ(run(into_disk() + "key Ctrl-V\nsnap outside\nkey Enter\n", "/q"), 0) << err_;
    EXPECT_TRUE(has(snapshot("outside"), "The GEOS info block of this file lies outside"))
        << snapshot("outside");
}

}  // namespace
