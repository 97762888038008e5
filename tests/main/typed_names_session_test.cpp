// Names typed inside containers go in as C64 names are typed everywhere:
// letters swap case into PETSCII (typed "Ab" is shifted A, plain B), whatever
// the display setting. Rename, a D81 partition, the disk label and the
// directory editor, through vellum in script mode.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "formats/container_type.h"
#include "tests/formats/disk_fixture.h"
#include "tests/main/session_fixture.h"

namespace {

namespace fm = vellum::formats;
using Bytes = std::vector<std::uint8_t>;

// Where the first directory entry's name and the disk name lie in a D64.
constexpr std::size_t kD64FirstName = 0x16600 + 5;
constexpr std::size_t kD64DiskName = 0x16500 + 0x90;
// The D81 header is 40/0; its first directory sector 40/3.
constexpr std::size_t kD81Track40 = 39 * 40 * 256;
constexpr std::size_t kD81FirstName = kD81Track40 + 3 * 256 + 5;

class TypedNamesSession : public vellum::testing::SessionTest {
  protected:
    void put(const std::string& name, const Bytes& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    std::string file(const std::string& name) const {
        return vellum::testing::read_file(work_ + "/" + name);
    }
    static Bytes disk(std::uint8_t type) {
        fm::test::DiskBuilder b(type);
        b.add_file("OLD", 0x82, fm::test::pattern_bytes(300, 1));
        return b.bytes();
    }
    // Into the only file of the work directory, cursor on its first entry.
    static std::string into_image() {
        return "key Ctrl-Y\nkey Home\nkey Down\nkey Enter\nkey Home\nkey Down\n";
    }
    static std::string padded(const std::string& petscii) {
        return petscii + std::string(16 - petscii.size(), '\xA0');
    }
};

TEST_F(TypedNamesSession, RenameInADiskImageSwapsTheTypedCase) {
    put("t.d64", disk(fm::kContainerD64));
    ASSERT_EQ(
        run(into_image() + "key Shift-F6\nsnap asked\ntype Ab\nkey Enter\nsnap after\n", "/q"), 0)
        << err_;
    // The old name is offered in its typed form.
    EXPECT_NE(snapshot("asked").find("old"), std::string::npos) << snapshot("asked");
    EXPECT_EQ(file("t.d64").substr(kD64FirstName, 16), padded("\xC1"
                                                              "B"));
}

TEST_F(TypedNamesSession, RenameTakenUnchangedKeepsTheOldBytes) {
    fm::test::DiskBuilder b(fm::kContainerD64);
    // A graphics character that has no typed form of its own.
    b.add_file("A\x61Z", 0x82, fm::test::pattern_bytes(10, 1));
    put("t.d64", b.bytes());
    const std::string before = file("t.d64");
    ASSERT_EQ(run(into_image() + "key Shift-F6\nkey Enter\nsnap after\n", "/q"), 0) << err_;
    EXPECT_EQ(file("t.d64"), before);
}

TEST_F(TypedNamesSession, LowerCaseTypedIsPlainPetscii) {
    put("t.d64", disk(fm::kContainerD64));
    ASSERT_EQ(run(into_image() + "key Shift-F6\ntype rnd2\nkey Enter\n", "/q"), 0) << err_;
    EXPECT_EQ(file("t.d64").substr(kD64FirstName, 16), padded("RND2"));
}

TEST_F(TypedNamesSession, DiskLabelSwapsTheTypedCase) {
    put("t.d64", disk(fm::kContainerD64));
    ASSERT_EQ(run(into_image() + "key Shift-F10\ntype My Disk\nkey Enter\nsnap after\n", "/q"), 0)
        << err_;
    EXPECT_EQ(file("t.d64").substr(kD64DiskName, 16), padded("\xCDY \xC4ISK"));
}

TEST_F(TypedNamesSession, D81PartitionNameSwapsTheTypedCase) {
    put("t.d81", disk(fm::kContainerD81));
    // The name field comes first; type over its offer, keep the size.
    ASSERT_EQ(run(into_image() + "key F7\nsnap asked\ntype games\nkey Enter\nsnap after\n", "/q"),
              0)
        << err_;
    const std::string asked = snapshot("asked");
    EXPECT_NE(asked.find("partition"), std::string::npos) << asked;
    const std::string image = file("t.d81");
    // The partition is the second entry, after OLD.
    EXPECT_EQ(image.substr(kD81FirstName + 32, 16), padded("GAMES")) << snapshot("after");
}

TEST_F(TypedNamesSession, DirectoryEditorSwapsTheTypedCase) {
    put("t.d64", disk(fm::kContainerD64));
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Shift-F2\ntype Ab\nkey Esc\nkey Y\n"
                  "snap after\n",
                  "/q"),
              0)
        << err_;
    EXPECT_EQ(file("t.d64").substr(kD64FirstName, 3), std::string("\xC1"
                                                                  "BD"));
}

}  // namespace
