/*
 * These tests check 1541 GCR decoding and encoding of header and data blocks against a hand
 * encoder built from the nibble table kept in this file. Each test encodes a plain block by hand,
 * decodes it with decode_gcr_block and compares the bytes. It then changes a field, re-encodes
 * with encode_gcr_block and compares the result with a hand encoding of the expected block,
 * checksum included. Invalid 5-bit groups and the block sizes are checked too.
 */
#include "editors/hex_gcr.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vellum::editors {
namespace {

// The 1541's nibble codes, written out here so that the test does not lean
// on the code under test.
constexpr std::array<std::uint8_t, 16> kCode = {0x0A, 0x0B, 0x12, 0x13, 0x0E, 0x0F, 0x16, 0x17,
                                                0x09, 0x19, 0x1A, 0x1B, 0x0D, 0x1D, 0x1E, 0x15};

// Each byte adds two 5-bit codes (10 bits), and whole bytes are taken from the top while 8 or more
// bits are pending. So 8 bytes (80 bits) give 10, and 260 give 325. Bits already emitted shift out
// of the 64-bit value harmlessly, since fewer than 18 are ever pending.
std::vector<std::uint8_t> encode_by_hand(const std::vector<std::uint8_t>& in) {
    std::vector<std::uint8_t> out;
    std::uint64_t bits = 0;
    int count = 0;
    for (const std::uint8_t byte : in) {
        bits = bits << 10 | static_cast<std::uint64_t>(kCode[byte >> 4]) << 5 | kCode[byte & 15];
        count += 10;
        while (count >= 8) {
            out.push_back(static_cast<std::uint8_t>(bits >> (count - 8)));
            count -= 8;
        }
    }
    return out;
}

// The fields run in the order they take in the header.
struct HeaderCase {
    std::uint8_t sector, track, id2, id1;
};

class GcrHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(GcrHeader, DecodesEditsAndEncodesBack) {
    const HeaderCase& c = GetParam();
    // For the case {0, 1, 'A', 'B'}: 0 ^ 1 ^ 0x41 ^ 0x42 = 0x02.
    const std::uint8_t sum = static_cast<std::uint8_t>(c.sector ^ c.track ^ c.id2 ^ c.id1);
    const std::vector<std::uint8_t> plain = {0x08,  sum,   c.sector, c.track,
                                             c.id2, c.id1, 0x0F,     0x0F};
    const std::vector<std::uint8_t> gcr = encode_by_hand(plain);
    ASSERT_EQ(gcr.size(), 10u);
    GcrFields fields = decode_gcr_block(GcrBlock::kHeader, gcr);
    EXPECT_EQ(fields.first_invalid, -1);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(fields.bytes[i], plain[i]) << i;
    }
    // A new track: the checksum follows it.
    fields.bytes[formats::gcr_header::kTrack] = static_cast<std::uint8_t>(c.track + 1);
    // Zeroing the checksum shows that the encoder computes it instead of copying the stored byte.
    fields.bytes[formats::gcr_header::kChecksum] = 0;
    std::vector<std::uint8_t> out(10);
    encode_gcr_block(fields, out);
    std::vector<std::uint8_t> want = plain;
    // Index 3 holds the track and index 1 the checksum, rebuilt over the new track.
    want[3] = static_cast<std::uint8_t>(c.track + 1);
    want[1] = static_cast<std::uint8_t>(c.sector ^ want[3] ^ c.id2 ^ c.id1);
    EXPECT_EQ(out, encode_by_hand(want));
}

INSTANTIATE_TEST_SUITE_P(Table, GcrHeader,
                         ::testing::Values(HeaderCase{0, 1, 'A', 'B'}, HeaderCase{20, 35, 0, 0},
                                           HeaderCase{7, 18, 0xFF, 0x10},
                                           HeaderCase{16, 40, '6', '4'}));

// The 260 bytes are a lead byte, 256 data bytes, the checksum at 257 and two zero bytes. The wrong
// checksum decodes as stored with no invalid group, and re-encoding writes the true XOR.
TEST(GcrData, ChecksumIsTheXorOfTheData) {
    std::vector<std::uint8_t> plain(260);
    plain[0] = 0x07;
    std::uint8_t sum = 0;
    for (int i = 0; i < 256; ++i) {
        plain[1 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 13 + 5);
        sum ^= static_cast<std::uint8_t>(i * 13 + 5);
    }
    plain[257] = static_cast<std::uint8_t>(sum + 1);  // wrong on purpose
    const std::vector<std::uint8_t> gcr = encode_by_hand(plain);
    ASSERT_EQ(gcr.size(), 325u);
    GcrFields fields = decode_gcr_block(GcrBlock::kData, gcr);
    EXPECT_EQ(fields.first_invalid, -1);
    EXPECT_EQ(fields.bytes[257], static_cast<std::uint8_t>(sum + 1));
    std::vector<std::uint8_t> out(325);
    encode_gcr_block(fields, out);
    plain[257] = sum;
    EXPECT_EQ(out, encode_by_hand(plain));
}

TEST(GcrHeader, InvalidGroupsDecodeAsZeroAndTheFirstIsNamed) {
    std::vector<std::uint8_t> gcr = encode_by_hand({0x08, 0x01, 0x30, 0x01, 'A', 'B', 0x0F, 0x0F});
    // Group 4 (the high nibble of the third byte, bits 20-24) becomes 00000.
    gcr[2] = static_cast<std::uint8_t>(gcr[2] & 0xF0);
    gcr[3] = static_cast<std::uint8_t>(gcr[3] & 0x7F);
    const GcrFields fields = decode_gcr_block(GcrBlock::kHeader, gcr);
    EXPECT_EQ(fields.first_invalid, 4);
    EXPECT_EQ(fields.bytes[2] >> 4, 0);
    EXPECT_EQ(fields.bytes[3], 0x01);
}

// Every 4 plain bytes take 5 GCR bytes: 8 to 10 and 260 to 325.
TEST(GcrSizes, HeaderAndData) {
    EXPECT_EQ(gcr_encoded_size(GcrBlock::kHeader), 10u);
    EXPECT_EQ(gcr_decoded_size(GcrBlock::kHeader), 8u);
    EXPECT_EQ(gcr_encoded_size(GcrBlock::kData), 325u);
    EXPECT_EQ(gcr_decoded_size(GcrBlock::kData), 260u);
}

}  // namespace
}  // namespace vellum::editors
