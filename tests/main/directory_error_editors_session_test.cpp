// Shift-F2 (directory editor) and Shift-F12 (error-byte editor) through
// vellum in script mode: from a DOS panel and from an image panel, the save
// questions answered Yes, No and Cancel, a write-protected image, an X64.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "editors/directory_editor_table.h"
#include "formats/disk_image.h"
#include "formats/image_io.h"
#include "session_fixture.h"
#include "tests/formats/disk_fixture.h"

namespace {

using vellum::testing::read_file;
using Bytes = std::vector<std::uint8_t>;
namespace fm = vellum::formats;
namespace ed = vellum::editors;

// Fixture for the directory and error-byte editor sessions. Each test writes an image into work_
// with put, drives vellum with a key script, and reads the result back with file. names decodes
// the directory order from those bytes.
class DiskEditorSession : public vellum::testing::SessionTest {
  protected:
    // The stream is a temporary, so it is closed and flushed at the end of this statement. The
    // file is therefore complete before run() starts vellum.
    void put(const std::string& name, const Bytes& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // Each char goes back to uint8_t, so bytes of 0x80 and above keep their values.
    Bytes file(const std::string& name) const {
        const std::string text = read_file(work_ + "/" + name);
        return Bytes(text.begin(), text.end());
    }
    // The three files get different pattern seeds, so their contents differ. The directory starts
    // in the order ONE, TWO, THREE, which the move tests then rearrange.
    static Bytes three_files() {
        fm::test::DiskBuilder b(fm::kContainerD64);
        b.add_file("ONE", 0x82, fm::test::pattern_bytes(300, 1));
        b.add_file("TWO", 0x82, fm::test::pattern_bytes(300, 2));
        b.add_file("THREE", 0x82, fm::test::pattern_bytes(300, 3));
        return b.bytes();
    }
    // The names of the rows in use, in table order.
    static std::vector<std::string> names(const Bytes& bytes) {
        // The directory is loaded from an in-memory copy of the bytes, so checking the order never
        // touches the file on disk.
        fm::DiskImage image = fm::test::make_geometry(fm::kContainerD64);
        fm::MemoryImage io(bytes, false);
        ed::DirectoryTable table;
        EXPECT_EQ(ed::load_directory_table(io, image, table), ed::DirectoryLoad::kLoaded);
        std::vector<std::string> out;
        for (const ed::DirectoryRow& row : table.rows) {
            if (!ed::row_empty(row)) {
                std::string name;
                // A name is read from row bytes 5 onward. It stops at the first 0xA0 pad byte or
                // after 16 bytes, whichever comes first.
                for (std::size_t i = 0; i < 16 && row[5 + i] != 0xA0; ++i) {
                    name.push_back(static_cast<char>(row[5 + i]));
                }
                out.push_back(name);
            }
        }
        return out;
    }
};

using Names = std::vector<std::string>;

// Only the first row is tagged with Ins before it is moved down twice. ONE ending up last, giving
// TWO, THREE, ONE, proves the move. No Y answer follows Esc here, yet the new order must already
// be on disk.
TEST_F(DiskEditorSession, DirectoryEditorFromADosPanelMovesAndSaves) {
    put("t.d64", three_files());
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Shift-F2\nsnap editor\nkey Ins\nkey Down\nkey Down\n"
                  "key F3\nkey F4\nkey Esc\nsnap after\n"),
              0)
        << err_;
    const std::string editor = snapshot("editor");
    EXPECT_NE(editor.find("Disk Directory Customizer"), std::string::npos) << editor;
    EXPECT_NE(editor.find("Mode: Edit"), std::string::npos) << editor;
    EXPECT_NE(editor.find("Blocks Free:"), std::string::npos) << editor;
    EXPECT_EQ(names(file("t.d64")), (Names{"TWO", "THREE", "ONE"}));
    EXPECT_EQ(snapshot("after").find("Disk Directory Customizer"), std::string::npos);
}

// Enter opens the image as a panel first, and Y answers the save question on Esc. The panel must
// then show the new order, which means it read the image again after the save.
TEST_F(DiskEditorSession, DirectoryEditorFromAnImagePanelRereadsIt) {
    put("t.d64", three_files());
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Enter\nsnap panel\nkey Shift-F2\nkey Ins\nkey Down\n"
                  "key Down\nkey F3\nkey Esc\nkey Y\nsnap after\n"),
              0)
        << err_;
    EXPECT_EQ(names(file("t.d64")), (Names{"TWO", "THREE", "ONE"}));
    // The panel lists the new order.
    const std::string after = snapshot("after");
    // Matching the quoted names keeps the search from hitting either word elsewhere on the screen.
    const std::size_t two = after.find("\"TWO\"");
    const std::size_t one = after.find("\"ONE\"");
    ASSERT_NE(two, std::string::npos) << after;
    ASSERT_NE(one, std::string::npos) << after;
    EXPECT_LT(two, one) << after;
}

TEST_F(DiskEditorSession, DirectoryEditorNoAndCancelLeaveTheImage) {
    put("t.d64", three_files());
    const Bytes before = file("t.d64");
    // The first Esc after an edit asks the question, and the second Esc cancels it back into the
    // editor. A third Esc asks again, and N leaves the image untouched.
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Shift-F2\nkey F8\nkey Y\nkey Esc\nsnap question\n"
                  "key Esc\nsnap cancelled\nkey Esc\nkey N\nsnap after\n"),
              0)
        << err_;
    EXPECT_NE(snapshot("question").find("Save the changes made?"), std::string::npos);
    EXPECT_NE(snapshot("cancelled").find("Disk Directory Customizer"), std::string::npos);
    EXPECT_EQ(file("t.d64"), before);
}

TEST_F(DiskEditorSession, AWriteProtectedImageOpensInViewMode) {
    put("t.d64", three_files());
    const Bytes before = file("t.d64");
    // Clearing every write bit is what makes the editor open in view mode and the error editor
    // refuse.
    chmod((work_ + "/t.d64").c_str(), 0444);
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Shift-F2\ntype XYZ\nkey F8\nsnap editor\nkey Esc\n"
                  "key Shift-F12\nsnap errors\nkey Enter\n"),
              0)
        << err_;
    const std::string editor = snapshot("editor");
    EXPECT_NE(editor.find("View Only"), std::string::npos) << editor;
    // View mode hides the delete command, so the F8 and typed XYZ before the snapshot change
    // nothing.
    EXPECT_EQ(editor.find("Delete Entries"), std::string::npos) << editor;
    EXPECT_NE(snapshot("errors").find("Can't add error bytes. This file is write-protected."),
              std::string::npos)
        << snapshot("errors");
    EXPECT_EQ(file("t.d64"), before);
}

TEST_F(DiskEditorSession, ErrorEditorAppendsSetsAndSaves) {
    put("t.d64", three_files());
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Shift-F12\nsnap ask\nkey Y\nsnap grid\ntype 5\n"
                  "key Grey+\nkey Grey+\nkey Right\ntype +\nkey F10\nsnap save\nkey Y\n"
                  "snap after\n"),
              0)
        << err_;
    EXPECT_NE(snapshot("ask").find("File has no error bytes appended."), std::string::npos)
        << snapshot("ask");
    const std::string grid = snapshot("grid");
    EXPECT_NE(grid.find("Disk Error Byte Editor"), std::string::npos) << grid;
    EXPECT_NE(grid.find(") OK (0-9,F) Bad"), std::string::npos) << grid;
    EXPECT_NE(snapshot("save").find("Save changes made to the Error Block?"), std::string::npos);
    const Bytes bytes = file("t.d64");
    // The expected size is 174848 + 683 bytes. One error byte is appended for each of the 683
    // blocks after the block data.
    ASSERT_EQ(bytes.size(), 175531u);
    // 5 stores 7; two Keypad + go 7, 8, 9; plain "+" on 19/0 turns 1 into 2.
    EXPECT_EQ(bytes[174848 + 357], 9);
    // Track 18 has 19 sectors, so 357 + 19 is block 376, the first sector of track 19 that the
    // cursor reaches with Right.
    EXPECT_EQ(bytes[174848 + 357 + 19], 2);
    // Of the 683 new bytes, two were edited, so 681 keep the value 1 they were created with.
    EXPECT_EQ(std::count(bytes.begin() + 174848, bytes.end(), 1), 681);
    // The panel was read again: the new size shows.
    EXPECT_NE(snapshot("after").find("175531"), std::string::npos) << snapshot("after");
}

// Alt-E in the sector editor opens the error-byte editor on the same image,
// its cursor on the block the sector editor shows (the first file's start).
TEST_F(DiskEditorSession, AltEInTheSectorEditorEditsTheErrorBytesOfItsBlock) {
    // Down moves to the first file, and Alt-F4 opens the sector editor on that file's first block
    // before Alt-E.
    const Bytes d64 = three_files();
    put("t.d64", d64);
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Enter\nkey Down\nkey Alt-F4\nkey Alt-E\n"
                  "snap ask\nkey Y\nsnap grid\ntype 5\nkey F10\nkey Y\nsnap back\nkey Esc\n"),
              0)
        << err_;
    EXPECT_NE(snapshot("ask").find(" Edit Error Bytes "), std::string::npos) << snapshot("ask");
    EXPECT_NE(snapshot("grid").find("Disk Error Byte Editor"), std::string::npos)
        << snapshot("grid");
    EXPECT_NE(snapshot("back").find("Disk Hex Edit"), std::string::npos) << snapshot("back");
    const Bytes bytes = file("t.d64");
    ASSERT_EQ(bytes.size(), 175531u);
    fm::DiskImage image = fm::test::make_geometry(fm::kContainerD64);
    // The first directory entry's start block, from 18/1.
    const std::size_t entry = static_cast<std::size_t>(fm::sector_position(image, 18, 1)) + 2;
    const int track = d64[entry + 1];
    const int sector = d64[entry + 2];
    // A block index is the sector number plus the sector counts of all earlier tracks. For
    // example, track 17 sector 0 gives 16 × 21 = 336.
    std::size_t block = static_cast<std::size_t>(sector);
    for (int t = 1; t < track; ++t) {
        block += image.sectors_per_track[static_cast<std::size_t>(t)];
    }
    EXPECT_EQ(bytes[174848 + block], 7) << track << "/" << sector;
    // 683 error bytes minus the single one set to 7 leaves 682 still at 1.
    EXPECT_EQ(std::count(bytes.begin() + 174848, bytes.end(), 1), 682);
}

TEST_F(DiskEditorSession, ErrorEditorNoAppendsNothingAndCancelStays) {
    put("t.d64", three_files());
    const Bytes before = file("t.d64");
    // N at the "no error bytes" question appends nothing, so the file stays byte-identical.
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Shift-F12\nkey N\nsnap no\n"), 0) << err_;
    EXPECT_EQ(file("t.d64"), before);
    Bytes with_errors = before;
    // The appended block is filled with 1, the value the editor itself writes for new error bytes.
    with_errors.resize(175531, 1);
    put("t.d64", with_errors);
    // F marks a byte as bad. The first Esc asks to save and the second cancels back into the grid.
    // The final Esc and N then discard the change.
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Shift-F12\ntype F\nkey Esc\nkey Esc\nsnap stays\n"
                  "key Esc\nkey N\n"),
              0)
        << err_;
    EXPECT_NE(snapshot("stays").find("Disk Error Byte Editor"), std::string::npos);
    EXPECT_EQ(file("t.d64"), with_errors);
}

TEST_F(DiskEditorSession, ErrorEditorRemovesTheBlock) {
    fm::test::DiskBuilder b(fm::kContainerD64, true);
    Bytes bytes = b.bytes();
    // 196608 is 768 blocks of 256 bytes. The extra 768 bytes are one error byte per block.
    bytes.resize(197376, 1);
    put("f.d64", bytes);
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Shift-F12\nkey F3\nsnap ask\nkey Y\nsnap after\n"), 0)
        << err_;
    EXPECT_NE(snapshot("ask").find("Remove error info from this file?"), std::string::npos)
        << snapshot("ask");
    // Removing the error info cuts the file back to exactly its block data.
    EXPECT_EQ(file("f.d64").size(), 196608u);
}

TEST_F(DiskEditorSession, ErrorEditorRefusesAnX64) {
    // The first bytes are set and the rest of the 64-byte header is zero-filled. The D64 bytes
    // follow the header.
    Bytes x64 = {0x43, 0x15, 0x41, 0x64, 1, 2, 1};
    x64.resize(64, 0);
    const Bytes d64 = three_files();
    x64.insert(x64.end(), d64.begin(), d64.end());
    put("g.x64", x64);
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Shift-F12\nsnap refused\nkey Enter\n"), 0) << err_;
    EXPECT_NE(snapshot("refused").find("X64's have no error bytes to edit."), std::string::npos)
        << snapshot("refused");
    // After the refusal, the file must be byte-for-byte what was written.
    EXPECT_EQ(file("g.x64"), x64);
}

}  // namespace
