/*
 * Tests the disk error block helpers: the cycle of error values that keypad plus and minus walk,
 * the mapping from keys to values and from values to shown characters, and the block's size for
 * each geometry. It also tests appending, writing and removing the block through an image io.
 * Append grows the io by one byte per block, fills the new bytes with 1 and sets
 * image.error_bytes. Remove cuts the io back to the data part and clears the flag. A failed append
 * must leave the size, the flag and the error map as they were.
 */
#include "editors/error_editor_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/formats/disk_fixture.h"

namespace vellum::editors {
namespace {

namespace fm = formats;

// Going up from 1, the cycle is 1 to 11, then 15, then back to 1. Going down from 1, it runs 15,
// 11, 10, 9.
TEST(ErrorBlock, KeypadPlusAndMinusWalkTheCycle) {
    std::vector<int> up;
    std::uint8_t v = 1;
    for (int i = 0; i < 13; ++i) {
        up.push_back(v);
        v = next_error_value(v);
    }
    EXPECT_EQ(up, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 1}));
    std::vector<int> down;
    v = 1;
    for (int i = 0; i < 5; ++i) {
        down.push_back(v);
        v = previous_error_value(v);
    }
    EXPECT_EQ(down, (std::vector<int>{1, 15, 11, 10, 9}));
    // Values found on disk join the cycle.
    EXPECT_EQ(next_error_value(12), 15);
    EXPECT_EQ(next_error_value(200), 1);
    EXPECT_EQ(previous_error_value(0), 11);
    EXPECT_EQ(previous_error_value(13), 12);
    EXPECT_EQ(previous_error_value(16), 11);
}

TEST(ErrorBlock, KeysAndCharacters) {
    struct Case {
        char key;
        std::uint8_t value;
        char shown;
    };
    // Digits give their value plus 2 ('0' gives 2, '9' gives 11), and F in either case gives 15.
    // error_character turns these back into the key, shown in upper case.
    for (const Case& c : {Case{'5', 7, '5'}, Case{'0', 2, '0'}, Case{'9', 11, '9'},
                          Case{'F', 15, 'F'}, Case{'f', 15, 'F'}}) {
        std::uint8_t value = 0;
        ASSERT_TRUE(error_value_for_key(static_cast<std::uint8_t>(c.key), value));
        EXPECT_EQ(value, c.value) << c.key;
        EXPECT_EQ(error_character(value), static_cast<std::uint8_t>(c.shown)) << c.key;
    }
    std::uint8_t value = 0;
    // Space gives value 1, which is shown as the byte 0xFA rather than a digit. A key outside the
    // set, such as G, returns false.
    ASSERT_TRUE(error_value_for_key(' ', value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(error_character(1), 0xFA);
    EXPECT_FALSE(error_value_for_key('G', value));
    // Values that no digit key produces still have a character: 0 shows '0', 12 shows 'C' and 14
    // shows 'E'.
    EXPECT_EQ(error_character(0), '0');
    EXPECT_EQ(error_character(12), 'C');
    EXPECT_EQ(error_character(14), 'E');
}

// One geometry: container type, 40-track flag, expected data-part bytes and expected error-block
// bytes.
struct SizeCase {
    std::uint8_t type;
    bool forty;
    std::uint64_t data;
    std::uint64_t errors;
};

TEST(ErrorBlock, AppendGrowsByTheBlockOfOnesAndRemoveCutsItAgain) {
    // The error block has one byte per 256-byte block. For example, 174848 / 256 = 683 for a
    // 35-track D64 and 196608 / 256 = 768 for 40 tracks.
    for (const SizeCase& c : {SizeCase{fm::kContainerD64, false, 174848, 683},
                              SizeCase{fm::kContainerD64, true, 196608, 768},
                              SizeCase{fm::kContainerD71, false, 349696, 1366},
                              SizeCase{fm::kContainerD81, false, 819200, 3200}}) {
        fm::DiskImage image = fm::test::make_geometry(c.type, c.forty);
        const ErrorBlockSizes sizes = error_block_sizes(image);
        EXPECT_EQ(sizes.data_part, c.data);
        EXPECT_EQ(sizes.error_block, c.errors);
        // The data is filled with 0x33 so that the check on the last data byte shows append did
        // not touch the data part.
        fm::MemoryImage io(std::vector<std::uint8_t>(c.data, 0x33));
        ASSERT_EQ(append_error_block(io, image), 0);
        EXPECT_TRUE(image.error_bytes);
        ASSERT_EQ(io.size(), c.data + c.errors);
        EXPECT_TRUE(std::all_of(io.bytes().begin() + static_cast<std::ptrdiff_t>(c.data),
                                io.bytes().end(), [](std::uint8_t b) { return b == 1; }));
        EXPECT_EQ(io.bytes()[c.data - 1], 0x33);
        ASSERT_EQ(remove_error_block(io, image), 0);
        EXPECT_EQ(io.size(), c.data);
        EXPECT_FALSE(image.error_bytes);
    }
}

TEST(ErrorBlock, DigitFiveOnTheHeaderBlockLandsAfterTheDataPart) {
    fm::DiskImage image = fm::test::make_geometry(fm::kContainerD64);
    fm::MemoryImage io(std::vector<std::uint8_t>(174848, 0));
    ASSERT_EQ(append_error_block(io, image), 0);
    std::uint8_t value = 0;
    ASSERT_TRUE(error_value_for_key('5', value));
    image.error_map[static_cast<std::size_t>(fm::block_index(image, 18, 0))] = value;
    ASSERT_EQ(write_error_block(io, image), 0);
    // Track 18 sector 0 is block 357 (17 tracks of 21 sectors), so its byte sits at 174848 + 357.
    // The digit 5 stored 7 there, and the other 682 bytes keep the 1 that append wrote.
    EXPECT_EQ(io.bytes()[174848 + 357], 7);
    EXPECT_EQ(std::count(io.bytes().begin() + 174848, io.bytes().end(), 1), 682);
}

// Grows as asked, but refuses every write.
class NoWrites final : public fm::ImageIo {
  public:
    explicit NoWrites(std::size_t size) : inner_(std::vector<std::uint8_t>(size, 0)) {}
    std::uint64_t size() const override { return inner_.size(); }
    bool writable() const override { return true; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return inner_.read_at(offset, out);
    }
    // Reports zero bytes written, so every write through this io fails, while resize still
    // succeeds.
    std::size_t write_at(std::uint64_t, std::span<const std::uint8_t>) override { return 0; }
    int resize(std::uint64_t size) override { return inner_.resize(size); }

  private:
    fm::MemoryImage inner_;
};

TEST(ErrorBlock, AFailedAppendKeepsTheOldSize) {
    fm::DiskImage image = fm::test::make_geometry(fm::kContainerD64);
    // The map is filled with 7 so the test can show that a failed append leaves the map untouched.
    image.error_map.fill(7);
    NoWrites io(174848);
    // Append returns 1 and does not keep the grown size, even though resize worked.
    EXPECT_EQ(append_error_block(io, image), 1);
    EXPECT_EQ(io.size(), 174848u);
    EXPECT_FALSE(image.error_bytes);
    EXPECT_EQ(image.error_map[0], 7);
    // An image built with false as its second argument is refused in the same way, and its size
    // does not change.
    fm::MemoryImage read_only(std::vector<std::uint8_t>(174848, 0), false);
    EXPECT_EQ(append_error_block(read_only, image), 1);
    EXPECT_EQ(read_only.size(), 174848u);
}

}  // namespace
}  // namespace vellum::editors
