/*
 * Exercises HexWindow, which keeps a window of an ImageIo's bytes starting at the offset given to
 * load. It tells whether showing a byte range needs a new start, and which start, and it writes
 * edited bytes back to the image. Each test calls load first, then asks forward_target,
 * back_target or target_for, and passes any target it gets back to load. The RecordingImage fake
 * serves reads from a fixed byte pattern and logs every write_at call. That log lets the
 * write-back tests check exactly which offsets and counts were sent, including after a forced
 * failure.
 */
#include "editors/hex_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellum::editors {
namespace {

// Records every write; can be told to fail them.
class RecordingImage final : public formats::ImageIo {
  public:
    explicit RecordingImage(std::size_t size) : bytes(size) {
        for (std::size_t i = 0; i < size; ++i) {
            // The pattern keeps the low eight bits of i * 7, so neighbouring bytes differ; byte
            // 20005 holds 140035 mod 256 = 3, which differs from the 0xAB the write-back test
            // stores there.
            bytes[i] = static_cast<std::uint8_t>(i * 7);
        }
    }
    std::uint64_t size() const override { return bytes.size(); }
    bool writable() const override { return true; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        ++reads;
        std::size_t n = 0;
        // Stops at the image end, so a read near the end returns fewer bytes than out can hold,
        // and a read starting at or past the end returns 0.
        for (; n < out.size() && offset + n < bytes.size(); ++n) {
            out[n] = bytes[offset + n];
        }
        return n;
    }
    std::size_t write_at(std::uint64_t offset, std::span<const std::uint8_t> in) override {
        // Logged before the failure check, so refused attempts also appear in writes.
        writes.push_back({offset, in.size()});
        // A write reaching past the end is refused rather than growing the vector; this keeps the
        // size check in WritesRunsAndNeverPastTheEnd meaningful.
        if (fail || offset + in.size() > bytes.size()) {
            return 0;
        }
        std::copy(in.begin(), in.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        return in.size();
    }
    struct Write {
        std::uint64_t offset;
        std::size_t count;
    };
    std::vector<std::uint8_t> bytes;
    std::vector<Write> writes;
    int reads = 0;
    bool fail = false;
};

TEST(HexWindow, FileOfOneWindowIsHeldWholeAndNeverMoves) {
    RecordingImage image(kBlockSize);
    HexWindow window(image);
    window.load(0);
    std::uint64_t to = 0;
    EXPECT_FALSE(window.forward_target(to));
    EXPECT_FALSE(window.back_target(to));
    // Even a range ending on the last byte needs no move when one window covers the whole file.
    EXPECT_FALSE(window.target_for(kBlockSize - 16, kBlockSize - 1, to));
    EXPECT_EQ(window.end(), kBlockSize);
}

struct MoveCase {
    std::uint64_t length;
    std::uint64_t start;  // window before
    std::uint64_t first;  // range to show
    std::uint64_t last;
    bool moves;
    std::uint64_t to;
};

class HexWindowMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(HexWindowMoves, GoesWhereTheRangeIsHeld) {
    const MoveCase& c = GetParam();
    RecordingImage image(c.length);
    HexWindow window(image);
    window.load(c.start);
    std::uint64_t to = 0;
    ASSERT_EQ(window.target_for(c.first, c.last, to), c.moves);
    if (c.moves) {
        EXPECT_EQ(to, c.to);
        window.load(to);
        EXPECT_TRUE(window.holds(c.first));
        // Caps the checked end at the last byte that exists, since a range may reach past the
        // file's end.
        EXPECT_TRUE(window.holds(std::min(c.last, c.length - 1)));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HexWindowMoves,
                         ::testing::Values(
                             // Paging down to the last row of a 16385-byte file: a step to 11384.
                             MoveCase{16385, 0, 16384 - 18 * 16, 16384, true, 11384},
                             // Back from there above the window: to 0.
                             MoveCase{16385, 11384, 11000, 11300, true, 0},
                             // Far ahead: from the range, cut so that the window is full.
                             MoveCase{100000, 0, 99000, 99300, true, 100000 - kBlockSize},
                             MoveCase{100000, 0, 50000, 50300, true, 50000},
                             // Held already.
                             MoveCase{100000, 50000, 50000, 50300, false, 0},
                             // A step back keeps 5000 bytes of the old window.
                             MoveCase{100000, 50000, 40000, 40100, true, 50000 - kWindowStep}));

TEST(HexWindow, StepsOf11384) {
    RecordingImage image(16385);
    HexWindow window(image);
    window.load(0);
    std::uint64_t to = 0;
    ASSERT_TRUE(window.forward_target(to));
    EXPECT_EQ(to, 11384u);
    window.load(to);
    EXPECT_EQ(window.start(), 11384u);
    EXPECT_EQ(window.end(), 16385u);
    // From 11384 the window already reaches the end of the 16385-byte file, so there is nowhere
    // further to go.
    EXPECT_FALSE(window.forward_target(to));
    ASSERT_TRUE(window.back_target(to));
    EXPECT_EQ(to, 0u);
}

TEST(HexWindow, WritesBackOnlyTheChangedByte) {
    RecordingImage image(40000);
    const std::vector<std::uint8_t> before = image.bytes;
    HexWindow window(image);
    window.load(20000);
    window.set(20005, 0xAB);
    ASSERT_TRUE(window.modified());
    EXPECT_EQ(window.write_back(), WriteBack::kWritten);
    ASSERT_EQ(image.writes.size(), 1u);
    EXPECT_EQ(image.writes[0].offset, 20005u);
    EXPECT_EQ(image.writes[0].count, 1u);
    // Counts every byte that changed, which proves the write touched 20005 and nothing else.
    int differing = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        differing += before[i] != image.bytes[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 1);
    EXPECT_EQ(image.bytes[20005], 0xAB);
    EXPECT_FALSE(window.modified());
    // A second write_back after success finds nothing pending.
    EXPECT_EQ(window.write_back(), WriteBack::kNothing);
}

TEST(HexWindow, WritesRunsAndNeverPastTheEnd) {
    RecordingImage image(16390);
    HexWindow window(image);
    // Puts the window flush against the image end, so it covers the final bytes 16385 to 16389.
    window.load(image.size() - kBlockSize);
    window.set(16385, 1);
    window.set(16386, 2);
    window.set(16389, 3);
    EXPECT_EQ(window.write_back(), WriteBack::kWritten);
    // Bytes 16385 and 16386 are adjacent and go out as one write of 2; 16389 is cut off from them
    // by the unchanged 16387 and 16388, so it gets its own write of 1.
    ASSERT_EQ(image.writes.size(), 2u);
    EXPECT_EQ(image.writes[0].offset, 16385u);
    EXPECT_EQ(image.writes[0].count, 2u);
    EXPECT_EQ(image.writes[1].offset, 16389u);
    EXPECT_EQ(image.writes[1].count, 1u);
    EXPECT_EQ(image.bytes.size(), 16390u);
}

TEST(HexWindow, AFailedWriteKeepsTheChanges) {
    RecordingImage image(100);
    HexWindow window(image);
    window.load(0);
    window.set(10, 0x55);
    image.fail = true;
    // The failed attempt is still logged by the fake, but the window keeps its edit as pending.
    EXPECT_EQ(window.write_back(), WriteBack::kFailed);
    EXPECT_TRUE(window.modified());
    EXPECT_EQ(window.at(10), 0x55);
    image.fail = false;
    EXPECT_EQ(window.write_back(), WriteBack::kWritten);
    EXPECT_EQ(image.bytes[10], 0x55);
}

TEST(HexWindow, DroppedChangesAreNotWritten) {
    RecordingImage image(100);
    HexWindow window(image);
    window.load(0);
    window.set(10, 0x55);
    window.drop_changes();
    EXPECT_FALSE(window.modified());
    EXPECT_EQ(window.write_back(), WriteBack::kNothing);
    // No write_at call at all, so the fake's log stays empty.
    EXPECT_TRUE(image.writes.empty());
}

}  // namespace
}  // namespace vellum::editors
