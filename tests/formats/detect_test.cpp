/*
 * Detection of container types by name, head bytes and size returns a 16-bit value, whose bits
 * under kDetectTypeMask give the type while bits 0x20, 0x40 and 0x80 come from the size. A size or
 * signature check that fails marks the result kInvalid and sets last_image_error to the type code,
 * for example a D64 of 174847 bytes gives value 1 and error 1. Parameterised tables drive
 * detect_container_bytes with no file, then container_name is checked for table and extension ids,
 * and detect_container is run on a real and on a missing file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "formats/container_type.h"
#include "formats/image_file.h"
#include "tests/support/temp_dir.h"

namespace vellum::formats {
namespace {

struct SizeCase {
    const char* name;
    std::uint64_t size;
    std::uint16_t result;
    std::uint16_t error;
};

class DetectBySize : public ::testing::TestWithParam<SizeCase> {};

// A failed size or signature is an invalid file whose `last image error` is
// its type code; a sound one has none.
void expect_detection(const Detection& d, const char* name, std::uint16_t result,
                      std::uint16_t error) {
    EXPECT_EQ(d.value, result) << name;
    // Masking strips the size flags, so a D64 with 0x20|0x80 still has type 1.
    EXPECT_EQ(d.type(), result & kDetectTypeMask) << name;
    EXPECT_EQ(d.error, error != 0 ? DetectError::kInvalid : DetectError::kNone) << name;
    EXPECT_EQ(d.last_image_error(), error) << name;
}

TEST_P(DetectBySize, GivesTypeFlagsAndError) {
    const SizeCase& c = GetParam();
    expect_detection(detect_container_bytes(c.name, {}, c.size), c.name, c.result, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DetectBySize,
    ::testing::Values(
        SizeCase{"GAME.D64", 174847, 1, 1}, SizeCase{"GAME.D64", 174848, 1, 0},
        SizeCase{"GAME.D64", 174849, 1 | 0x20, 0}, SizeCase{"GAME.D64", 175531, 1 | 0x40, 0},
        SizeCase{"GAME.D64", 180000, 1 | 0x20 | 0x40, 0}, SizeCase{"GAME.D64", 196608, 1 | 0x80, 0},
        SizeCase{"GAME.D64", 197000, 1 | 0x20 | 0x80, 0},
        SizeCase{"GAME.D64", 197376, 1 | 0x40 | 0x80, 0},
        SizeCase{"GAME.D64", 200000, 1 | 0x20 | 0x40 | 0x80, 0}, SizeCase{"game.d64", 174848, 1, 0},
        SizeCase{"a/b/Game.D64", 174848, 1, 0}, SizeCase{"X.D71", 349695, 9, 9},
        SizeCase{"X.D71", 349696, 9, 0}, SizeCase{"X.D71", 351062, 9 | 0x40, 0},
        SizeCase{"X.D71", 350000, 9 | 0x20, 0}, SizeCase{"X.D81", 819199, 10, 10},
        SizeCase{"X.D81", 819200, 10, 0}, SizeCase{"X.D81", 822400, 10 | 0x40, 0},
        SizeCase{"X.D80", 533248, 24, 0}, SizeCase{"X.D80", 533249, 24, 24},
        SizeCase{"X.D82", 1066496, 25, 0}, SizeCase{"X.F64", 2051, 23, 0},
        SizeCase{"X.F64", 2050, 23, 23}, SizeCase{"X.LNX", 10, 4, 0}, SizeCase{"X.ARK", 10, 5, 0},
        SizeCase{"X.SRK", 10, 18, 0}, SizeCase{"X.SPY", 10, 14, 0}, SizeCase{"X.CPK", 10, 16, 0},
        SizeCase{"X.LZH", 10, 12, 0}, SizeCase{"X.SFX", 10, 12, 0}, SizeCase{"X.TXT", 10, 0, 0},
        SizeCase{".d64", 174848, 0, 0}));

struct NameCase {
    const char* name;
    std::vector<std::uint8_t> head;
    std::uint16_t result;
    std::uint16_t error;
};

class DetectByContent : public ::testing::TestWithParam<NameCase> {};

TEST_P(DetectByContent, GivesTypeAndError) {
    const NameCase& c = GetParam();
    expect_detection(detect_container_bytes(c.name, c.head, 5000), c.name, c.result, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Content, DetectByContent,
    ::testing::Values(
        NameCase{"1!DEMO", {}, 8, 0}, NameCase{"5!DEMO", {}, 8, 0}, NameCase{"6!DEMO", {}, 0, 0},
        NameCase{"1!!DEMO", {0xFF, 0x03, 0x24}, 13, 0},
        NameCase{"6!!DEMO", {0xFF, 0x03, 0x29}, 13, 0},
        NameCase{"1!!DEMO", {0xFF, 0x03, 0x25}, 13, 13}, NameCase{"7!!DEMO", {}, 0, 0},
        NameCase{"A!DEMO", {}, 11, 0}, NameCase{"X!DEMO", {}, 11, 0}, NameCase{"Y!DEMO", {}, 0, 0},
        NameCase{"a!demo", {}, 11, 0}, NameCase{"x!demo", {}, 11, 0}, NameCase{"y!demo", {}, 0, 0},
        NameCase{"G.X64", {0x43, 0x15, 0x41, 0x64, 1, 2, 3}, 19, 0},
        NameCase{"G.X64", {0x43, 0x15, 0x41, 0x64, 1, 2, 4}, 19, 19},
        NameCase{"G.X64", {0x43, 0x15, 0x41, 0x65, 1, 2, 0}, 19, 19},
        NameCase{"G.T64", {'C', '6', '4', ' '}, 2, 0}, NameCase{"G.T64", {'C', '6'}, 2, 2},
        NameCase{"G.LBR", {'D', 'W', 'B', ' '}, 6, 0}, NameCase{"G.LBR", {'D', 'W', 'B'}, 6, 6},
        NameCase{"G.ARC", {2}, 7, 0}, NameCase{"G.SDA", {3}, 7, 7},
        NameCase{"G.WRA", {0xFF, 0x42, 0x4C, 0xFF}, 17, 0}, NameCase{"G.WRA", {0xFF}, 17, 17},
        NameCase{"G.P00", {'C', '6', '4', 'F', 'i', 'l', 'e', 0}, 3, 0},
        NameCase{"G.R17", {'C', '6', '4'}, 3, 3}, NameCase{"G.PRG", {}, 0, 0},
        NameCase{"G.D00", {'C', '6', '4', 'F', 'i', 'l', 'e', 0}, 3, 0},
        NameCase{"g.d99", {'C', '6', '4', 'F', 'i', 'l', 'e', 0}, 3, 0},
        NameCase{"G.D42", {'C', '6', '4'}, 3, 3}, NameCase{"G.D0X", {}, 0, 0},
        NameCase{"G.CRT", {'C', '6', '4', ' ', 'C', 'A', 'R', 'T', 'R', 'I', 'D', 'G', 'E'}, 21, 0},
        NameCase{"G.G64", {'G', 'C', 'R', '-', '1', '5', '4', '1', 0}, 22, 0},
        NameCase{"G.G64", {'G', 'C', 'R', '-', '1', '5', '4', '1', 1}, 22, 22}));

TEST(ContainerNames, TableAndExtensionsPastIt) {
    // container_name maps ids to display names, with 7 covering two formats and 8 having no name.
    EXPECT_EQ(container_name(1), "D64");
    EXPECT_EQ(container_name(7), "ARC/SDA");
    EXPECT_EQ(container_name(19), "X64");
    EXPECT_EQ(container_name(20), "D2M");
    EXPECT_EQ(container_name(8), "");
    EXPECT_EQ(container_name(24), "D80");
    EXPECT_EQ(container_name(21), "CRT");
}

TEST(DetectContainerFile, UnopenableFileIsNeverADiskImage) {
    files::FileTable table;
    const Detection d = detect_container(table, "/nonexistent/dir/GAME.D64");
    // A file that cannot be opened is never typed and reports kImageErrorCannotOpen as its last
    // image error.
    EXPECT_EQ(d.value, kContainerNone);
    EXPECT_EQ(d.error, DetectError::kCannotOpen);
    EXPECT_EQ(d.last_image_error(), kImageErrorCannotOpen);
}

TEST(DetectContainerFile, ReadsHeadAndSizeFromTheFile) {
    const vellum::testing::TempDir dir;
    ASSERT_TRUE(dir.valid());
    const std::string path = dir / "disk.d64";
    {
        std::ofstream out(path, std::ios::binary);
        // 196608 zero bytes match the size case above, so detection from a file gives 1|0x80.
        std::vector<char> bytes(196608, 0);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    files::FileTable table;
    const Detection d = detect_container(table, path.c_str());
    EXPECT_EQ(d.value, 1 | 0x80);
    EXPECT_EQ(d.error, DetectError::kNone);
    EXPECT_EQ(d.last_image_error(), 0);
    // The detector closes its handle after reading head and size.
    EXPECT_EQ(table.open_count(), 0);
}

}  // namespace
}  // namespace vellum::formats
