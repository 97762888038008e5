// The label fields a user edits: written where each kind reads its label
// from, read back the same, the fill bytes between them left alone; and the
// tape name of a T64.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "disk_fixture.h"
#include "formats/disk_directory.h"
#include "formats/t64.h"

namespace vellum::formats {
namespace {

// For each kind, the offset disk_label_offset reports, where set_disk_label_fields writes and
// where disk_label_from_header reads are one place.
TEST(DiskLabelFields, WrittenWhereEachKindReadsItsLabel) {
    const struct {
        const char* what;
        std::uint8_t type;
        bool forty;
        std::uint8_t dos;
        std::size_t place;
    } cases[] = {
        {"35-track D64", kContainerD64, false, kSpeedDos, 0x90},
        {"40-track ProLogic DOS", kContainerD64, true, kPrologicDos, 0xA4},
        {"40-track Dolphin DOS", kContainerD64, true, kDolphinDos, 0x90},
        {"D71", kContainerD71, false, kSpeedDos, 0x90},
        {"D81", kContainerD81, false, kSpeedDos, 4},
        {"D80", kContainerD80, false, kSpeedDos, 6},
        {"D82", kContainerD82, false, kSpeedDos, 6},
    };
    for (const auto& c : cases) {
        DiskImage image = test::make_geometry(c.type, c.forty);
        image.extended_dos_kind = c.dos;
        EXPECT_EQ(disk_label_offset(image), c.place) << c.what;
        std::array<std::uint8_t, kSectorSize> header{};
        // Every byte starts at 0x55 so stray writes show; bytes 16 and 17 keep it, which the label
        // never shows, since byte 16 is dropped and byte 17 shown as a comma.
        header.fill(0x55);
        set_disk_label_fields(header, image,
                              {"NEW NAME",
                               "ZZ\xA0"
                               "3A"});
        EXPECT_EQ(disk_label_from_header(header, image),
                  "NEW NAME\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0,ZZ\xA0"
                  "3A")
            << c.what;
        const DiskLabelFields back = disk_label_fields(header, image);
        EXPECT_EQ(back.name, "NEW NAME") << c.what;
        EXPECT_EQ(back.id,
                  "ZZ\xA0"
                  "3A")
            << c.what;
        // Only the name and identifier bytes changed.
        for (std::size_t i = 0; i < header.size(); ++i) {
            // For a D81 at 4: name bytes 4-19, identifier bytes 22-26.
            const bool name = i >= c.place && i < c.place + 16;
            const bool id = i >= c.place + 18 && i < c.place + 23;
            if (!name && !id) {
                EXPECT_EQ(header[i], 0x55) << c.what << " byte " << i;
            }
        }
    }
}

// Too long: cut; short: padded with shifted spaces, the identifier too.
TEST(DiskLabelFields, CutAndPadded) {
    DiskImage image = test::make_geometry(kContainerD64);
    std::array<std::uint8_t, kSectorSize> header{};
    // 20 name characters are cut to 16, and a 7-character identifier to its 5 bytes.
    set_disk_label_fields(header, image, {std::string(20, 'N'), "ABCDEFG"});
    DiskLabelFields back = disk_label_fields(header, image);
    EXPECT_EQ(back.name, std::string(16, 'N'));
    EXPECT_EQ(back.id, "ABCDE");
    // An empty name and a one-character id read back unpadded, while the first name byte and the
    // last id byte hold 0xA0.
    set_disk_label_fields(header, image, {"", "I"});
    back = disk_label_fields(header, image);
    EXPECT_EQ(back.name, "");
    EXPECT_EQ(back.id, "I");
    EXPECT_EQ(header[0x90], 0xA0);
    EXPECT_EQ(header[0x90 + 22], 0xA0);
}

TEST(TapeName, FieldIsPaddedWithSpacesAndWritten) {
    // The tape name field is 24 bytes: 7 characters and 17 spaces, or the first 24 of a longer
    // name.
    auto field = tape_name_field("MY TAPE");
    EXPECT_EQ(std::string(field.begin(), field.end()), "MY TAPE" + std::string(17, ' '));
    field = tape_name_field(std::string(30, 'x'));
    EXPECT_EQ(std::string(field.begin(), field.end()), std::string(24, 'x'));

    MemoryImage io(new_tape_image(4, "OLD"));
    // Rewriting the name keeps the slot count the image was made with.
    ASSERT_TRUE(write_tape_name(io, "NEW NAME"));
    EXPECT_EQ(read_tape_header(io).name, "NEW NAME");
    EXPECT_EQ(read_tape_header(io).slots, 4);
    // A file without a whole header gets nothing written.
    MemoryImage short_file(std::vector<std::uint8_t>(20, 0));
    EXPECT_FALSE(write_tape_name(short_file, "X"));
    EXPECT_EQ(short_file.write_calls(), 0);
}

}  // namespace
}  // namespace vellum::formats
