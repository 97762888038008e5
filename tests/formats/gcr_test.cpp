// The recording level: group code, blocks, tracks, G64, F64 and Sixpack,
// and the error codes carried between them.
#include "formats/gcr.h"

#include <gtest/gtest.h>

#include "disk_fixture.h"

namespace vellum::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(GcrCode, EveryByteRoundTripsAndInvalidGroupsAreReported) {
    for (int b = 0; b < 256; b += 1) {
        const std::array<std::uint8_t, 4> in = {static_cast<std::uint8_t>(b),
                                                static_cast<std::uint8_t>(255 - b), 0x0F, 0xF0};
        std::array<std::uint8_t, 5> gcr{};
        gcr_encode_group(in, gcr);
        std::array<std::uint8_t, 4> out{};
        EXPECT_EQ(gcr_decode_group(gcr, out), -1);
        EXPECT_EQ(out, in);
    }
    // The header mark 08 encodes as 0x52 first: a known anchor of the table.
    std::array<std::uint8_t, 5> gcr{};
    gcr_encode_group(std::array<std::uint8_t, 4>{0x08, 0x00, 0x00, 0x00}, gcr);
    EXPECT_EQ(gcr[0], 0x52);
    // All zero bits: every group invalid, the first reported.
    std::array<std::uint8_t, 4> out{};
    EXPECT_EQ(gcr_decode_group(std::array<std::uint8_t, 5>{}, out), 0);
    // Group 3 broken (00000) in an otherwise valid encoding.
    gcr_encode_group(std::array<std::uint8_t, 4>{0x12, 0x34, 0x56, 0x78}, gcr);
    // Group 3 holds bits 15-19: byte 1 bit 0 and byte 2 bits 7-4.
    gcr[1] &= 0xFE;
    gcr[2] &= 0x0F;
    EXPECT_EQ(gcr_decode_group(gcr, out), 3);
    Bytes many(10, 0);
    gcr_encode(Bytes(8, 0x11), many);
    many[7] = 0;  // second group of five, its groups 3-4
    Bytes decoded(8);
    EXPECT_EQ(gcr_decode(many, decoded), 8 + 3);
}

TEST(GcrTrack, ZoneLengthsGapsAndSizes) {
    EXPECT_EQ(gcr_track_length(1), 7692);
    EXPECT_EQ(gcr_track_length(18), 7142);
    EXPECT_EQ(gcr_track_length(25), 6666);
    EXPECT_EQ(gcr_track_length(31), 6250);
    EXPECT_EQ(gcr_odd_sector_gap(17), 9);
    EXPECT_EQ(gcr_odd_sector_gap(24), 19);
    EXPECT_EQ(gcr_odd_sector_gap(30), 13);
    EXPECT_EQ(gcr_odd_sector_gap(40), 10);
}

// A D64 level from the test builder, every code 1.
GcrDisk plain_disk(bool forty = false) {
    test::DiskBuilder builder(kContainerD64, forty);
    builder.add_file("FILE", 0x82, test::pattern_bytes(9000, 5));
    GcrDisk disk;
    EXPECT_EQ(read_d64_level(builder.bytes(), forty ? 40 : 35, disk), GcrStatus::kOk);
    return disk;
}

TEST(G64, WrittenLayoutAndPlainRoundTrip) {
    for (const bool forty : {false, true}) {
        const GcrDisk disk = plain_disk(forty);
        EXPECT_EQ(disk.id1, 'A');
        EXPECT_EQ(disk.id2, 'B');
        const Bytes g64 = write_g64(disk);
        const int tracks = forty ? 40 : 35;
        ASSERT_EQ(g64.size(), 684u + static_cast<std::size_t>(tracks) * 7930);
        EXPECT_EQ(std::string(g64.begin(), g64.begin() + 8), "GCR-1541");
        EXPECT_EQ(g64[9], 84);
        EXPECT_EQ(le16(g64, 10), 7928);
        EXPECT_EQ(le16(g64, 684), 7692);  // track 1's length
        EXPECT_EQ(g64[12], 684 & 0xFF);
        EXPECT_EQ(g64[12 + 4], 0);        // half track 1.5
        EXPECT_EQ(g64[348], 3);           // speed of track 1
        EXPECT_EQ(g64[348 + 8 * 20], 2);  // track 21: index 40
        EXPECT_EQ(g64[348 + 8 * 24], 1);  // track 25
        const std::size_t t18 = 684 + 17 * 7930;
        EXPECT_EQ(le16(g64, t18), 7142);

        GcrDisk back;
        ASSERT_EQ(read_g64_level(g64, 10, back), GcrStatus::kOk);
        EXPECT_EQ(back.tracks, tracks);
        EXPECT_EQ(back.sectors, disk.sectors);
        EXPECT_EQ(back.codes, disk.codes);
        EXPECT_FALSE(back.header_gcr_errors || back.data_gcr_errors);
        const Bytes d64 = write_d64_with_errors(back);
        EXPECT_EQ(d64.size(), forty ? kD64FortySize : kD64Size);  // no error block
    }
}

// Codes 2, 4, 5, 9, 11 on some sectors and a track without sync.
GcrDisk damaged_disk() {
    GcrDisk disk = plain_disk();
    auto set = [&](int track, int sector, std::uint8_t code) {
        disk.codes[static_cast<std::size_t>(gcr_block_of(track) + sector)] = code;
    };
    set(1, 0, sector_code::kNoHeader);
    set(1, 5, sector_code::kNoData);
    set(2, 20, sector_code::kDataChecksum);
    set(18, 3, sector_code::kHeaderChecksum);
    set(31, 16, sector_code::kIdMismatch);
    disk.track_kind[20] = TrackKind::kNoSync;
    for (int s = 0; s < 19; ++s) {
        set(20, s, sector_code::kNoSync);
    }
    return disk;
}

// The expected D64: sectors with their data where a data block was found,
// zeros where none was, and the codes.
Bytes expected_d64(const GcrDisk& disk) {
    GcrDisk copy = disk;
    for (std::size_t b = 0; b < copy.codes.size(); ++b) {
        const std::uint8_t c = copy.codes[b];
        if (c == sector_code::kNoHeader || c == sector_code::kNoSync || c == sector_code::kNoData ||
            c == sector_code::kHeaderChecksum || c == sector_code::kIdMismatch) {
            // A header that fails its checksum or ID still has its data read.
            if (c == sector_code::kNoHeader || c == sector_code::kNoSync ||
                c == sector_code::kNoData) {
                copy.sectors[b].fill(0);
            }
        }
    }
    return write_d64_with_errors(copy);
}

TEST(G64, ErrorCodesAreReproducedAndReadBack) {
    const GcrDisk disk = damaged_disk();
    const Bytes g64 = write_g64(disk);
    // No sync on track 20: 0x55 throughout.
    const std::size_t t20 = 684 + 19 * 7930 + 2;
    EXPECT_TRUE(std::all_of(g64.begin() + static_cast<std::ptrdiff_t>(t20),
                            g64.begin() + static_cast<std::ptrdiff_t>(t20 + 7928),
                            [](std::uint8_t b) { return b == 0x55; }));
    GcrDisk back;
    ASSERT_EQ(read_g64_level(g64, 10, back), GcrStatus::kOk);
    EXPECT_EQ(back.codes, disk.codes);
    const Bytes d64 = write_d64_with_errors(back);
    ASSERT_EQ(d64.size(), kD64ErrorsSize);
    EXPECT_EQ(d64, expected_d64(disk));

    // Through a Sixpack and back to a G64, the same codes again.
    const auto six = write_sixpack(back);
    EXPECT_EQ(six[0][0], 0xFF);
    EXPECT_EQ(six[0][1], 0x03);
    EXPECT_EQ(six[0][2], 36);
    GcrDisk from_six;
    ASSERT_EQ(read_sixpack_level(six, from_six), GcrStatus::kOk);
    EXPECT_EQ(from_six.codes, disk.codes);
    GcrDisk again;
    ASSERT_EQ(read_g64_level(write_g64(from_six), 10, again), GcrStatus::kOk);
    EXPECT_EQ(write_d64_with_errors(again), d64);
}

TEST(G64, BlocksCarryTheCodesAsTheWriterBuildsThem) {
    std::array<std::uint8_t, kSectorSize> data{};
    data[0] = 0x12;
    data[1] = 0x34;
    const auto h = build_header_block(18, 3, 'A', 'B', sector_code::kOk);
    EXPECT_EQ(h,
              (std::array<std::uint8_t, 8>{0x08, 3 ^ 18 ^ 'B' ^ 'A', 3, 18, 'B', 'A', 0x0F, 0x0F}));
    EXPECT_EQ(build_header_block(18, 3, 'A', 'B', sector_code::kNoHeader)[0], 0x09);
    EXPECT_EQ(build_header_block(18, 3, 'A', 'B', sector_code::kHeaderChecksum)[1], h[1] + 1);
    const auto id = build_header_block(18, 3, 'A', 'B', sector_code::kIdMismatch);
    EXPECT_EQ(id[4], 'B' - 1);
    EXPECT_EQ(id[5], 'A' + 1);
    EXPECT_EQ(id[1], 3 ^ 18 ^ ('B' - 1) ^ ('A' + 1));
    const auto d = build_data_block(data, sector_code::kOk, false, 0, 0);
    EXPECT_EQ(d[0], 0x07);
    EXPECT_EQ(d[257], 0x12 ^ 0x34);
    EXPECT_EQ(d[258], 0);
    EXPECT_EQ(build_data_block(data, sector_code::kNoData, false, 0, 0)[0], 4);
    EXPECT_EQ(build_data_block(data, sector_code::kNoData, true, 0x33, 0)[0], 0x33);
    EXPECT_EQ(build_data_block(data, sector_code::kDataChecksum, false, 0, 0)[257],
              (0x12 ^ 0x34) + 1);
    EXPECT_EQ(build_data_block(data, sector_code::kDataChecksum, true, 0, 0x99)[257], 0x99);
}

// A G64 file of one 35-track disk with each track's bytes given.
Bytes g64_with(const std::function<void(Bytes&)>& change) {
    Bytes g64 = write_g64(plain_disk());
    change(g64);
    return g64;
}

std::size_t track_at(int track) {
    return 684 + static_cast<std::size_t>(track - 1) * 7930;
}

TEST(G64, DamagedFilesStayInsideTheFile) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        GcrStatus status;
        int track;          // the track whose codes are checked (0: none)
        std::uint8_t code;  // of its sector 0
        bool header_errors = false;
    };
    const Case cases[] = {
        {"entry count 0", [](Bytes& g) { g[9] = 0; }, GcrStatus::kInvalid, 0, 0},
        {"entry count 255 past the file",
         [](Bytes& g) {
             g.resize(800);
             g[9] = 255;
         },
         GcrStatus::kInvalid, 0, 0},
        {"entry count 255 inside the file", [](Bytes& g) { g[9] = 255; }, GcrStatus::kOk, 1,
         sector_code::kOk},
        {"version 1", [](Bytes& g) { g[8] = 1; }, GcrStatus::kInvalid, 0, 0},
        {"offset past the file", [](Bytes& g) { g[12 + 8 * 4 + 3] = 0x40; }, GcrStatus::kOk, 5,
         sector_code::kNoSync},
        {"length past the file", [](Bytes& g) { put_le16(g, track_at(35), 0xFFFF); },
         GcrStatus::kOk, 35, sector_code::kNoSync},
        {"all-0xFF track",
         [](Bytes& g) {
             std::fill_n(g.begin() + static_cast<std::ptrdiff_t>(track_at(3) + 2), 7928, 0xFF);
         },
         GcrStatus::kOk, 3, sector_code::kNoSync},
        {"all-0x55 track",
         [](Bytes& g) {
             std::fill_n(g.begin() + static_cast<std::ptrdiff_t>(track_at(3) + 2), 7928, 0x55);
         },
         GcrStatus::kOk, 3, sector_code::kNoSync},
        {"header sector not below the count",
         [](Bytes& g) {
             // Track 2 sector 0's header says sector 30 (checksum kept right).
             auto h = build_header_block(2, 30, 'A', 'B', sector_code::kOk);
             std::array<std::uint8_t, 10> gcr{};
             gcr_encode(h, gcr);
             std::copy(gcr.begin(), gcr.end(),
                       g.begin() + static_cast<std::ptrdiff_t>(track_at(2) + 2 + 5));
         },
         GcrStatus::kOk, 2, sector_code::kNoHeader},
        {"invalid groups in a header's ID", [](Bytes& g) { g[track_at(4) + 2 + 5 + 6] = 0x00; },
         GcrStatus::kOk, 4, sector_code::kHeaderChecksum, true},
        {"invalid groups in a header's padding: flagged, the sector good",
         [](Bytes& g) { g[track_at(4) + 2 + 5 + 8] = 0x00; }, GcrStatus::kOk, 4, sector_code::kOk,
         true},
        {"data block cut by the track end",
         [](Bytes& g) {
             // Track 1 ends inside sector 20's data block.
             put_le16(g, track_at(1), 7623 - 9 - 100);
         },
         GcrStatus::kOk, 1, sector_code::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes g64 = g64_with(c.change);
        GcrDisk disk;
        ASSERT_EQ(read_g64_level(g64, 10, disk), c.status);
        if (c.track != 0) {
            EXPECT_EQ(disk.codes[static_cast<std::size_t>(gcr_block_of(c.track))], c.code);
            EXPECT_EQ(disk.header_gcr_errors, c.header_errors);
        }
    }
    // The cut data block: sector 20 of track 1 has its header but no data.
    const Bytes cut = g64_with([](Bytes& g) { put_le16(g, track_at(1), 7623 - 9 - 100); });
    GcrDisk disk;
    ASSERT_EQ(read_g64_level(cut, 10, disk), GcrStatus::kOk);
    EXPECT_EQ(disk.codes[20], sector_code::kNoData);
    EXPECT_EQ(disk.codes[19], sector_code::kOk);
}

TEST(G64, SyncLengthBelowTenActsAsTen) {
    // A track whose syncs are 9 one-bits long (0xFF then 0x80 0x..): not a
    // sync at 10, so track 1 reads as no sync whatever the option says.
    Bytes g64 = write_g64(plain_disk());
    const std::size_t t = track_at(1) + 2;
    for (std::size_t i = 0; i + 5 < 7623; ++i) {
        if (g64[t + i] == 0xFF && g64[t + i + 1] == 0xFF) {
            g64[t + i] = 0x00;
            g64[t + i + 1] = 0x00;
            g64[t + i + 2] = 0x00;
            g64[t + i + 3] = 0x7F;  // 7 ones, then 0xFF: 15 ones
            g64[t + i + 4] = 0xFF;
            i += 4;
        }
    }
    for (const int option : {0, 5, 10}) {
        GcrDisk disk;
        ASSERT_EQ(read_g64_level(g64, option, disk), GcrStatus::kOk);
        EXPECT_EQ(disk.codes[0], sector_code::kOk) << option;
    }
    GcrDisk strict;
    ASSERT_EQ(read_g64_level(g64, 16, strict), GcrStatus::kOk);
    EXPECT_EQ(strict.codes[0], sector_code::kNoSync);
}

TEST(Sixpack, DamagedPartsAreInvalid) {
    const auto good = write_sixpack(plain_disk());
    struct Case {
        const char* what;
        std::function<void(std::array<Bytes, 6>&)> change;
    };
    const Case cases[] = {
        {"count above the zone", [](auto& p) { p[0][3] = 22; }},
        {"part cut", [](auto& p) { p[2].resize(p[2].size() - 1); }},
        {"part empty", [](auto& p) { p[5].clear(); }},
        {"wrong signature", [](auto& p) { p[1][1] = 0x04; }},
        {"tracks byte not 36 or 41",
         [](auto& p) {
             for (auto& part : p) {
                 part[2] = 0x25;
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parts = good;
        c.change(parts);
        GcrDisk disk;
        EXPECT_EQ(read_sixpack_level(parts, disk), GcrStatus::kInvalid);
    }
    // A count below the zone: the sectors not given are missing (code 2).
    auto parts = good;
    Bytes& p = parts[0];
    p[3] = 20;
    p.erase(p.begin() + 4 + 200, p.begin() + 4 + 210);  // sector 20's header
    const std::size_t data20 = 4 + 200 + 20 * 325;
    p.erase(p.begin() + static_cast<std::ptrdiff_t>(data20),
            p.begin() + static_cast<std::ptrdiff_t>(data20 + 325));
    GcrDisk disk;
    ASSERT_EQ(read_sixpack_level(parts, disk), GcrStatus::kOk);
    EXPECT_EQ(disk.codes[19], sector_code::kOk);
    EXPECT_EQ(disk.codes[20], sector_code::kNoHeader);
    EXPECT_EQ(disk.codes[21], sector_code::kOk);
}

// An F64 for the 35-track D64 with every record good, then markers set.
Bytes f64_file() {
    Bytes f(f64::kSize, 0);
    f[0] = 'A';
    f[1] = 'B';
    for (int b = 0; b < 683; ++b) {
        f[2 + static_cast<std::size_t>(b) * 3] = '+';
        f[3 + static_cast<std::size_t>(b) * 3] = 0x07;
    }
    return f;
}

void mark(Bytes& f, int track, int sector, char marker, std::uint8_t id = 7, std::uint8_t sum = 0) {
    const std::size_t at = 2 + static_cast<std::size_t>(gcr_block_of(track) + sector) * 3;
    f[at] = static_cast<std::uint8_t>(marker);
    f[at + 1] = id;
    f[at + 2] = sum;
}

TEST(F64, MarkersMapInTheirOrder) {
    Bytes f = f64_file();
    mark(f, 1, 2, 'H');
    mark(f, 1, 3, '?');
    mark(f, 1, 4, 'I', 0x2B);
    mark(f, 1, 5, 'C', 7, 0x99);
    mark(f, 1, 6, '-');
    mark(f, 2, 0, 'L');  // L wins over everything on its track
    mark(f, 2, 1, 'F');
    mark(f, 3, 7, 'F');
    for (int s = 0; s < 21; ++s) {
        mark(f, 4, s, '?');
    }
    mark(f, 4, 6, 'H');  // one H not at sector 0, every other "?": 10
    for (int s = 0; s < 21; ++s) {
        mark(f, 5, s, '?');
    }
    mark(f, 5, 0, 'H');  // the H at sector 0: per sector
    std::array<std::uint8_t, 21> codes{};
    EXPECT_EQ(f64_track_codes(f, 1, false, codes), TrackKind::kSectors);
    EXPECT_EQ(codes[0], 1);
    EXPECT_EQ(codes[2], 2);
    EXPECT_EQ(codes[3], 2);
    EXPECT_EQ(codes[4], 4);
    EXPECT_EQ(codes[5], 5);
    EXPECT_EQ(codes[6], 1);
    EXPECT_EQ(f64_track_codes(f, 2, true, codes), TrackKind::kNoSync);
    EXPECT_EQ(codes[20], 3);
    EXPECT_EQ(f64_track_codes(f, 3, true, codes), TrackKind::kUnformatted);
    EXPECT_EQ(f64_track_codes(f, 3, false, codes), TrackKind::kNoSync);
    EXPECT_EQ(codes[0], 3);
    EXPECT_EQ(f64_track_codes(f, 4, false, codes), TrackKind::kSectors);
    EXPECT_EQ(codes[0], 10);
    EXPECT_EQ(codes[20], 10);
    EXPECT_EQ(f64_track_codes(f, 5, false, codes), TrackKind::kSectors);
    EXPECT_EQ(codes[0], 2);

    // Through a G64: the recorded ID and checksum are written, and reading
    // back gives 2, 3, 4, 5 again.
    test::DiskBuilder builder(kContainerD64);
    GcrDisk disk;
    ASSERT_EQ(read_f64_level(builder.bytes(), f, true, disk), GcrStatus::kOk);
    const Bytes g64 = write_g64(disk);
    // Track 3 unformatted: 0xFF throughout.
    EXPECT_EQ(g64[track_at(3) + 2 + 100], 0xFF);
    GcrDisk back;
    ASSERT_EQ(read_g64_level(g64, 10, back), GcrStatus::kOk);
    const auto code = [&](int t, int s) {
        return back.codes[static_cast<std::size_t>(gcr_block_of(t) + s)];
    };
    EXPECT_EQ(code(1, 2), 2);
    EXPECT_EQ(code(1, 4), 4);
    EXPECT_EQ(code(1, 5), 5);
    EXPECT_EQ(code(1, 6), 1);
    EXPECT_EQ(code(2, 9), 3);
    EXPECT_EQ(code(3, 9), 3);
    // The D64 destination keeps the mapped block as it is.
    GcrDisk direct;
    ASSERT_EQ(read_f64_level(builder.bytes(), f, false, direct), GcrStatus::kOk);
    const Bytes d64 = write_d64_with_errors(direct);
    ASSERT_EQ(d64.size(), kD64ErrorsSize);
    EXPECT_EQ(d64[kD64Size + static_cast<std::size_t>(gcr_block_of(4))], 10);
    EXPECT_EQ(d64[kD64Size + static_cast<std::size_t>(gcr_block_of(1) + 5)], 5);
}

TEST(F64, CRecordReproducesTheRecordedChecksumInTheDataBlock) {
    Bytes f = f64_file();
    mark(f, 1, 0, 'C', 7, 0x5D);
    test::DiskBuilder builder(kContainerD64);
    GcrDisk disk;
    ASSERT_EQ(read_f64_level(builder.bytes(), f, true, disk), GcrStatus::kOk);
    const Bytes g64 = write_g64(disk);
    // Sector 0's data block: after sync 5, header 10, gap 9, sync 5.
    std::array<std::uint8_t, 260> block{};
    gcr_decode(std::span<const std::uint8_t>(g64.data() + track_at(1) + 2 + 29, 325), block);
    EXPECT_EQ(block[0], 0x07);
    EXPECT_EQ(block[257], 0x5D);
}

TEST(GcrId, UnknownIdComesFromTheGenerator) {
    GcrDisk disk = plain_disk();
    disk.id_known = false;
    std::uint8_t next = 3;
    settle_disk_id(disk, [&] { return next++; });
    EXPECT_EQ(disk.id1, 0x23);
    EXPECT_EQ(disk.id2, 0x24);
}

}  // namespace
}  // namespace vellum::formats
