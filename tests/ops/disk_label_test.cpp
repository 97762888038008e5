// Change label without the screen: the identifier as the user edits it, the
// label written into a D81 partition's own header, and a write that does not
// land put back by the journal.
#include <gtest/gtest.h>

#include <string>

#include "formats/d81_subdirectory.h"
#include "formats/image_journal.h"
#include "ops/disk_label.h"
#include "tests/formats/disk_fixture.h"

namespace vellum::ops {
namespace {

namespace fm = formats;

TEST(DiskLabel, IdentifierBlanksAreShiftedSpaces) {
    const struct {
        std::string petscii;
        std::string edited;
    } cases[] = {
        {"ID\xA0"
         "2A",
         "ID 2A"},
        {"ID\xA0\xA0\xA0", "ID   "},
        {"", ""},
        {"AB", "AB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(identifier_for_editing(c.petscii), c.edited);
        EXPECT_EQ(identifier_from_editing(c.edited), c.petscii);
    }
}

TEST(DiskLabel, PartitionLabelIsItsOwn) {
    fm::MemoryImage io(fm::test::d81_with_partition());
    const std::vector<std::uint8_t> before = io.bytes();
    fm::DiskImage image = fm::test::make_geometry(fm::kContainerD81);
    ASSERT_EQ(fm::enter_subdirectory(image, 50, 120), 0);
    fm::DiskLabelFields fields;
    ASSERT_TRUE(read_disk_label(io, image, fields));
    EXPECT_EQ(fields.name, "INNER DISK");
    ASSERT_EQ(write_disk_label(io, image,
                               {"RENAMED",
                                "NE\xA0"
                                "3D"}),
              0);
    ASSERT_TRUE(read_disk_label(io, image, fields));
    EXPECT_EQ(fields.name, "RENAMED");
    EXPECT_EQ(fields.id,
              "NE\xA0"
              "3D");
    // The whole disk's header (track 40 sector 0) is untouched.
    fm::DiskImage whole = fm::test::make_geometry(fm::kContainerD81);
    fm::MemoryImage old(before);
    fm::DiskLabelFields disk;
    fm::DiskLabelFields disk_before;
    ASSERT_TRUE(read_disk_label(io, whole, disk));
    ASSERT_TRUE(read_disk_label(old, whole, disk_before));
    EXPECT_EQ(disk.name, disk_before.name);
    EXPECT_EQ(disk.id, disk_before.id);
}

// The write lands with every bit flipped: the journal's read-back finds it
// and the old label comes back.
TEST(DiskLabel, AFailedWriteIsPutBack) {
    fm::test::DiskBuilder b(fm::kContainerD64);
    fm::FailingImage file(b.bytes(), 1, fm::FailMode::kSilent);
    fm::ImageJournal journal(file);
    ASSERT_EQ(write_disk_label(journal, b.image(), {"NEW", "XY"}), 0);
    EXPECT_NE(journal.commit(), 0);
    EXPECT_EQ(file.bytes(), b.bytes());
    // Outside the file's end nothing is written.
    fm::MemoryImage short_file(std::vector<std::uint8_t>(1000, 0));
    EXPECT_EQ(write_disk_label(short_file, b.image(), {"NEW", "XY"}), 1);
    EXPECT_EQ(short_file.write_calls(), 0);
}

}  // namespace
}  // namespace vellum::ops
