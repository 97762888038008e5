// The BAM and sector editors through vellum in script mode: from an image
// panel and from a DOS panel, the save questions' Yes, No and Cancel, a
// read-only image, and the oracles' view of what was saved.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "formats/bam.h"
#include "formats/container_type.h"
#include "formats/disk_image.h"
#include "formats/image_io.h"
#include "session_fixture.h"
#include "tests/formats/interop_tools.h"

namespace {

using vellum::testing::read_file;
namespace ft = vellum::formats::test;
namespace vf = vellum::formats;

// Fixture for the BAM and sector editor sessions. It builds img.d64 with cc1541, checks it with
// cc1541's validator, and parses the saved BAM back with vellum's own reader.
class DiskEditorsSession : public vellum::testing::SessionTest {
  protected:
    std::string image() const { return work_ + "/img.d64"; }
    std::string bytes() const { return read_file(image()); }
    // A cc1541 D64 with two files of known bytes.
    bool make_cc1541_image() {
        // Returning false lets each test skip, rather than fail, when the tool is absent.
        if (!ft::have_tool("cc1541")) {
            return false;
        }
        // The contents wrap modulo 256: for example, a[100] is 300 − 256 = 44.
        std::vector<std::uint8_t> a(700), b(3000);
        for (std::size_t i = 0; i < a.size(); ++i)
            a[i] = static_cast<std::uint8_t>(i * 3);
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<std::uint8_t>(i * 5 + 1);
        ft::write_host_file(dir_ + "/a.prg", a);
        ft::write_host_file(dir_ + "/b.prg", b);
        ft::run("cc1541 -q -n check -i ab -f one -w " + ft::quote(dir_ + "/a.prg") + " -f two -w " +
                ft::quote(dir_ + "/b.prg") + " " + ft::quote(image()));
        // Success is judged only by the image file being non-empty after cc1541 runs.
        return !bytes().empty();
    }
    std::string validate() const {
        // The timeout bounds the validator run so a hang cannot stall the suite.
        return ft::run("timeout 10 cc1541 -q -m -V " + ft::quote(image()));
    }
    // Reads the bytes currently on disk and parses the BAM with default options into a D64
    // geometry.
    vf::DiskImage bam_of_file() const {
        vf::DiskImage d;
        vf::set_image_geometry(d, vf::kContainerD64);
        const std::string b = bytes();
        vf::MemoryImage io(std::vector<std::uint8_t>(b.begin(), b.end()), false);
        vf::read_bam(io, d, vf::DiskOptions{});
        return d;
    }
    // The keys that take the BAM editor's cursor from 18/0 to 35/16.
    static std::string to_35_16() {
        // From 18/0, 17 Rights reach track 35 and 16 Downs reach sector 16.
        std::string keys;
        for (int i = 0; i < 17; ++i)
            keys += "key Right\n";
        for (int i = 0; i < 16; ++i)
            keys += "key Down\n";
        return keys;
    }
    // Ctrl-Y, Down to img.d64, then Enter opens it as an image panel.
    static constexpr const char* kOpenImage = "key Ctrl-Y\nkey Down\nkey Enter\n";
};

TEST_F(DiskEditorsSession, BamFlipOn35_16IsWhatTheOracleSeesAndFlippingBackPasses) {
    if (!make_cc1541_image()) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    // The fresh image must start consistent. Otherwise the later complaint would prove nothing.
    ASSERT_EQ(validate().find("not consistent"), std::string::npos) << validate();
    const std::string flip = std::string(kOpenImage) + "key Shift-F11\n" + to_35_16() +
                             "key Space\nsnap grid\nkey Esc\nsnap ask\nkey Enter\nsnap after\n";
    ASSERT_EQ(run(flip, "/q"), 0) << err_;
    const std::string grid = snapshot("grid");
    EXPECT_NE(grid.find("Disk BAM Editor"), std::string::npos) << grid;
    EXPECT_NE(grid.find("Trk: 35"), std::string::npos) << grid;
    EXPECT_NE(grid.find("Sec: 16"), std::string::npos) << grid;
    EXPECT_NE(snapshot("ask").find("Save changes made to the BAM?"), std::string::npos);
    // The validator naming exactly 35/16 shows that Enter at the question saved the single flipped
    // bit.
    EXPECT_NE(
        validate().find("BAM (used) is not consistent with files (free) for track 35 sector 16"),
        std::string::npos)
        << validate();
    // The same keys flip the bit back, so the validator's complaint must disappear.
    ASSERT_EQ(run(std::string(kOpenImage) + "key Shift-F11\n" + to_35_16() +
                      "key Space\nkey Esc\nkey Enter\n",
                  "/q"),
              0);
    EXPECT_EQ(validate().find("not consistent"), std::string::npos) << validate();
}

TEST_F(DiskEditorsSession, NoAndCancelLeaveTheFileUnchanged) {
    if (!make_cc1541_image()) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    const std::string before = bytes();
    // Space and Grey+ make changes. Then Esc asks, Esc cancels back into the editor, and Esc asks
    // again before N discards.
    ASSERT_EQ(run(std::string(kOpenImage) +
                      "key Shift-F11\nkey Space\nkey Grey+\nkey Esc\nkey Esc\nsnap cancelled\n"
                      "key Esc\nkey N\nsnap after\n",
                  "/q"),
              0);
    EXPECT_NE(snapshot("cancelled").find("Disk BAM Editor"), std::string::npos);
    EXPECT_EQ(snapshot("after").find("Disk BAM Editor"), std::string::npos);
    EXPECT_EQ(bytes(), before);
    // The sector editor: an edit, No at the question when leaving.
    ASSERT_EQ(run(std::string(kOpenImage) +
                      "key Alt-F4\nkey F3\ntype 99\nkey Esc\nkey Esc\nsnap ask\nkey Esc\n"
                      "snap cancelled\nkey Esc\nkey N\nsnap after\n",
                  "/q"),
              0);
    // The sector editor follows the same Esc, Esc, Esc, N path after typing 99 over a byte.
    EXPECT_NE(snapshot("ask").find("Save changes made to this sector?"), std::string::npos);
    EXPECT_NE(snapshot("cancelled").find("Disk Hex Edit"), std::string::npos);
    EXPECT_EQ(snapshot("after").find("Disk Hex Edit"), std::string::npos);
    EXPECT_EQ(bytes(), before);
}

TEST_F(DiskEditorsSession, FromADosPanelTheDescriptorComesBackAndThePanelsAreRead) {
    if (!make_cc1541_image()) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    // No Enter is pressed, so the editor runs on the image file from the DOS panel, and F10 with
    // Enter saves.
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Shift-F11\nsnap grid\nkey Grey-\nkey F10\nkey Enter\n"
                  "snap after\n",
                  "/q"),
              0)
        << err_;
    EXPECT_NE(snapshot("grid").find("Disk BAM Editor"), std::string::npos);
    const std::string after = snapshot("after");
    EXPECT_NE(after.find("img"), std::string::npos) << after;
    // Leaving the editor must keep the DOS panel rather than enter the image.
    EXPECT_EQ(after.find("blocks free"), std::string::npos) << after;  // still a DOS panel
    // The parsed BAM of the saved file marks 18/0 free, so the edit reached the disk.
    EXPECT_EQ(vf::is_block_free(bam_of_file(), 18, 0), 1);
}

TEST_F(DiskEditorsSession, AReadOnlyImageOpensInViewModeAndStaysAsItWas) {
    if (!make_cc1541_image()) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    const std::string before = bytes();
    // With no write bits set, both editors open in view mode and have nothing to save.
    ASSERT_EQ(::chmod(image().c_str(), 0444), 0);
    ASSERT_EQ(run(std::string(kOpenImage) +
                      "key Shift-F11\nkey Space\nsnap bam\nkey Esc\nkey Alt-F4\nkey F3\ntype 12\n"
                      "key Alt-0\nsnap sector\nkey F10\nsnap after\n",
                  "/q"),
              0)
        << err_;
    EXPECT_NE(snapshot("bam").find("Mode: View"), std::string::npos) << snapshot("bam");
    EXPECT_NE(snapshot("sector").find("View Only"), std::string::npos) << snapshot("sector");
    EXPECT_EQ(snapshot("after").find("Save changes"), std::string::npos);
    EXPECT_EQ(bytes(), before);
    ::chmod(image().c_str(), 0644);
}

TEST_F(DiskEditorsSession, AHexEditOfAFilesFirstBlockChangesOnlyItsFirstByte) {
    if (!ft::have_tool("cbmconvert")) {
        GTEST_SKIP() << "cbmconvert is not installed";
    }
    std::vector<std::uint8_t> data(600);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    ft::write_host_file(dir_ + "/p.prg", data);
    // cbmconvert builds the D64 from p.prg in dir_. The edit in the sector editor must land on the
    // file's first data byte.
    ft::run("cd " + ft::quote(dir_) + " && cbmconvert -n -D4 " + ft::quote(image()) + " p.prg");
    ASSERT_FALSE(bytes().empty());
    ASSERT_EQ(
        run(std::string("key Ctrl-Y\nkey Down\nkey Enter\nkey Down\nkey Alt-F4\nsnap shown\n") +
                "key F3\nkey Right\nkey Right\nkey Right\nkey Right\ntype 5A\nkey F4\nkey Enter\n"
                "key Esc\nkey Esc\n",
            "/q"),
        0)
        << err_;
    EXPECT_NE(snapshot("shown").find("Disk Hex Edit"), std::string::npos);
    const std::string out = dir_ + "/extracted";
    // The image is extracted again with the same tool, which serves as the oracle for the saved
    // edit.
    ft::run("mkdir -p " + ft::quote(out) + " && cd " + ft::quote(out) + " && cbmconvert -N -d " +
            ft::quote(image()));
    std::vector<std::uint8_t> got;
    // The loop keeps the last file it sees. The image holds one file, so that is the extracted
    // program.
    for (const auto& e : std::filesystem::directory_iterator(out)) {
        got = ft::read_host_file(e.path());
    }
    std::vector<std::uint8_t> want = data;
    // Only the first byte may differ from the original data.
    want[0] = 0x5A;
    EXPECT_EQ(got, want);
}

TEST_F(DiskEditorsSession, D81BlocksFreeDropsByOneInTheOraclesListing) {
    if (!ft::have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    const std::string d81 = work_ + "/x.d81";
    // cc1541 creates an empty D81, and its plain listing reports the free count before and after
    // the edit.
    ft::run("cc1541 -q -n test -i '12#a03d' " + ft::quote(d81));
    ASSERT_NE(ft::run("cc1541 " + ft::quote(d81)).find("3160 blocks free."), std::string::npos);
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Enter\nkey Shift-F11\nkey Right\nkey Space\nkey Esc\n"
                  "key Enter\n",
                  "/q"),
              0)
        << err_;
    // One bit flipped to used and saved must lower cc1541's count by exactly one.
    EXPECT_NE(ft::run("cc1541 " + ft::quote(d81)).find("3159 blocks free."), std::string::npos)
        << ft::run("cc1541 " + ft::quote(d81));
}

}  // namespace

namespace {

// A saved BAM edit is kept: Alt-Backspace names it and puts the image back
// to the byte; then nothing is left to undo (the message points to redo),
// and the Emulator menu's redo brings the edit back.
TEST_F(DiskEditorsSession, ABamEditIsUndoneToTheByteAndRedone) {
    // The first run saves a BAM flip at 35/16. The second undoes it with Alt-Backspace, and the
    // third redoes it from the Emulator menu.
    if (!make_cc1541_image()) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    const std::string before = bytes();
    ASSERT_EQ(run(std::string(kOpenImage) + "key Shift-F11\n" + to_35_16() +
                      "key Space\nkey Esc\nkey Enter\n",
                  "/q"),
              0);
    const std::string edited = bytes();
    ASSERT_NE(edited, before);
    // The second Alt-Backspace finds nothing left to undo, and its message points to redo.
    ASSERT_EQ(run(std::string(kOpenImage) +
                      "key Alt-Backspace\nsnap ask\nkey Enter\nkey Alt-Backspace\nsnap nothing\n"
                      "key Esc\n",
                  "/q"),
              0)
        << err_;
    EXPECT_NE(snapshot("ask").find("Undo \"BAM edited\" of 10:30?"), std::string::npos)
        << snapshot("ask");
    EXPECT_NE(snapshot("nothing").find("Every kept change of img.d64 is undone."),
              std::string::npos)
        << snapshot("nothing");
    EXPECT_NE(snapshot("nothing").find("Emulator / \"rEdo undone change\" puts one back."),
              std::string::npos)
        << snapshot("nothing");
    EXPECT_EQ(bytes(), before);
    // F9 opens the menu, two Rights reach Emulator, and e picks rEdo.
    ASSERT_EQ(run(std::string(kOpenImage) + "key F9\nkey Right\nkey Right\ntype e\nsnap redo\n"
                                            "key Enter\n",
                  "/q"),
              0);
    EXPECT_NE(snapshot("redo").find("Redo \"BAM edited\" of 10:30?"), std::string::npos)
        << snapshot("redo");
    // Redo must restore the saved bytes exactly.
    EXPECT_EQ(bytes(), edited);
}

// On a host panel, the container file under the cursor is the one undone:
// here an add made by vellum-cli with the same settings home.
TEST_F(DiskEditorsSession, OnAHostPanelTheContainerUnderTheCursorIsUndone) {
    // vellum-cli runs with VELLUM set to home_, the same settings home as the session, so its add
    // is one the session can undo. It adds the a.prg that make_cc1541_image left in dir_.
    if (!make_cc1541_image()) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    const std::string before = bytes();
    const std::string add = "cd '" + work_ + "' && VELLUM='" + home_ +
                            "' '" VELLUM_BIN_DIR "/vellum-cli' img.d64 add '" + dir_ +
                            "/a.prg' >/dev/null 2>&1";
    ASSERT_EQ(std::system(add.c_str()), 0);
    ASSERT_NE(bytes(), before);
    // On the host panel, the cursor is on img.d64 and Alt-Backspace undoes that container's last
    // kept change.
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Alt-Backspace\nsnap ask\nkey Enter\n", "/q"), 0);
    EXPECT_NE(snapshot("ask").find("Undo \"copied 1 file in\""), std::string::npos)
        << snapshot("ask");
    EXPECT_EQ(bytes(), before);
}

}  // namespace
