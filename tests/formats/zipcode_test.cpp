// ZipCode sets: record encodings, the encoder's sector order, the checks of a
// set, the read-only disk view, file sets, and the damaged inputs.
#include "formats/zipcode.h"

#include <gtest/gtest.h>

#include <numeric>

#include "disk_fixture.h"
#include "formats/chain_reader.h"
#include "zip_file_set_fixture.h"

namespace vellum::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Sector = std::array<std::uint8_t, kSectorSize>;
using test::file_set_directory;
using test::list_directory;
using test::file_set_part;

// Encodes one 256-byte sector as a single ZipCode record and returns just that record.
Bytes encode(int track, int sector, const Sector& data) {
    Bytes out;
    encode_zipcode_record(track, sector, data, out);
    return out;
}

// Decodes a record's body from kBody, taking the encoding from the track byte record[0]. On
// success the read position must end at the record's end, so no byte is left over and none is read
// past it.
Sector decode(const Bytes& record, ZipDecode expect = ZipDecode::kOk) {
    Sector out{};
    std::size_t pos = zip_record::kBody;
    EXPECT_EQ(decode_zipcode_body(record, pos, record[0], out), expect);
    if (expect == ZipDecode::kOk) {
        EXPECT_EQ(pos, record.size());
    }
    return out;
}

// One sector pattern, the encoding bits the encoder must choose for it, and the record length that
// results.
struct RecordCase {
    const char* what;
    std::function<Sector()> make;
    std::uint8_t encoding;  // bits 6-7 of the track byte
    std::size_t record_size;
};

Sector filled(std::uint8_t v) {
    Sector s;
    s.fill(v);
    return s;
}

// A coded body is kept only if it is at most 251 bytes; otherwise the record stores all 256. With
// 8 zeros the body is escape, 8, 0 (3 bytes) plus 248 literals = 251, so it is coded, giving 4 +
// 251. With 7 zeros it is 249 + 3 = 252, so it is stored, giving 258.
const RecordCase kRecordCases[] = {
    {"one value is a fill record", [] { return filled(0x5A); }, zip_record::kFillBit, 3},
    {"256 different values are stored",
     [] {
         Sector s;
         std::iota(s.begin(), s.end(), 0);
         return s;
     },
     0, 258},
    {"250 zeros and 6 different bytes code to 9 bytes",
     [] {
         Sector s{};
         for (int i = 0; i < 6; ++i) {
             s[250 + i] = static_cast<std::uint8_t>(i + 1);
         }
         return s;
     },
     zip_record::kRunLengthBit, 4 + 9},
    {"runs of three stay literal: too big, stored",
     [] {
         Sector s;
         for (int i = 0; i < 256; ++i) {
             s[i] = static_cast<std::uint8_t>(i / 3);
         }
         return s;
     },
     0, 258},
    {"a run of four becomes escape, 4, value",
     [] {
         Sector s;
         std::iota(s.begin(), s.end(), 0);
         s[10] = s[11] = s[12] = s[13] = 0x42;
         return s;
     },
     // 256 - 4 + 3 = 255 > 251: stored
     0, 258},
    {"size 251 is coded",
     [] {
         Sector s;
         std::iota(s.begin(), s.end(), 0);
         for (int i = 0; i < 8; ++i) {
             s[i] = 0;  // 248 literal + 3
         }
         return s;
     },
     zip_record::kRunLengthBit, 4 + 251},
    {"size 252 is stored",
     [] {
         Sector s;
         std::iota(s.begin(), s.end(), 0);
         for (int i = 0; i < 7; ++i) {
             s[i] = 0;  // 249 literal + 3
         }
         return s;
     },
     0, 258},
};

TEST(ZipRecord, EncodingChoiceAndRoundTrip) {
    for (const RecordCase& c : kRecordCases) {
        const Sector data = c.make();
        const Bytes record = encode(5, 3, data);
        ASSERT_GE(record.size(), 3u) << c.what;
        // Bits 6..7 of the track byte select fill, run-length or stored, and the low bits keep
        // track 5.
        EXPECT_EQ(record[0] & 0xC0, c.encoding) << c.what;
        EXPECT_EQ(record[0] & zip_record::kTrackMask, 5) << c.what;
        EXPECT_EQ(record[1], 3) << c.what;
        EXPECT_EQ(record.size(), c.record_size) << c.what;
        EXPECT_EQ(decode(record), data) << c.what;
    }
}

// Values 1..7 fill the sector, so 0 is the smallest value that never occurs and becomes the
// escape.
TEST(ZipRecord, RunOfFourIsEscapeCountValueWithSmallestMissingEscape) {
    Sector s{};
    for (int i = 0; i < 256; ++i) {
        s[i] = static_cast<std::uint8_t>(i % 7 + 1);  // 0 never occurs
    }
    for (int i = 100; i < 104; ++i) {
        s[i] = 9;
    }
    // 252 - ... too big; make the rest a long run instead.
    for (int i = 110; i < 256; ++i) {
        s[i] = 3;
    }
    const Bytes r = encode(1, 0, s);
    // Track 1 with the run-length bit set.
    ASSERT_EQ(r[0], 0x81);
    EXPECT_EQ(r[3], 0);  // the escape: the smallest value missing
    // 100 literals, then escape 4 9, 6 literals, escape 146 3.
    EXPECT_EQ(r[2], 100 + 3 + 6 + 3);
    // Byte 2 is the coded length, 112. Byte 3 is the escape, and the coded bytes start at 4, so
    // the first run sits after the 100 literals.
    EXPECT_EQ(r[4 + 100], 0);
    EXPECT_EQ(r[4 + 101], 4);
    EXPECT_EQ(r[4 + 102], 9);
    EXPECT_EQ(decode(r), s);
}

// With both bits set, the track byte 0xC5 still decodes as a fill of the third byte.
TEST(ZipRecord, BothEncodingBitsSetIsAFillRecord) {
    const Bytes r = {0xC5, 2, 0x77};
    EXPECT_EQ(decode(r), filled(0x77));
}

// A record that cannot decode and the ZipDecode result it must give.
struct BadBody {
    const char* what;
    Bytes record;
    ZipDecode expect;
};

// Running out of bytes gives kEndOfFile. Runs that pass the sector's end, or a coded length that
// ends in the middle of an escape triple, give kOverflow: in the last case a length of 2 covers
// only the escape and the count 200.
TEST(ZipRecord, DamagedBodiesStopAtTheSectorAndThePart) {
    const BadBody cases[] = {
        {"stored body cut", Bytes{0x01, 0, 1, 2, 3}, ZipDecode::kEndOfFile},
        {"fill body missing", Bytes{0x41, 0}, ZipDecode::kEndOfFile},
        {"run-length header cut", Bytes{0x81, 0, 5}, ZipDecode::kEndOfFile},
        {"coded length past the part", Bytes{0x81, 0, 10, 0, 1, 2}, ZipDecode::kEndOfFile},
        {"runs past 256 bytes", Bytes{0x81, 0, 6, 0, 0, 200, 1, 0, 100, 2}, ZipDecode::kOverflow},
        {"escape cut by the coded length", Bytes{0x81, 0, 2, 0, 0, 200, 1}, ZipDecode::kOverflow},
    };
    for (const BadBody& c : cases) {
        SCOPED_TRACE(c.what);
        decode(c.record, c.expect);
    }
    // A file-set block holds 254 bytes: a run of 255 overflows it.
    const Bytes r = {0x81, 0, 3, 0, 0, 255, 1};
    // The body decoder fills whatever array it is given, so a 254-byte block limits runs to 254
    // bytes.
    std::array<std::uint8_t, 254> out{};
    std::size_t pos = 2;
    EXPECT_EQ(decode_zipcode_body(r, pos, r[0], out), ZipDecode::kOverflow);
}

TEST(ZipSectorOrder, AlternatesByZone) {
    // Each track alternates between its first half and its second half: 21 sectors pair sector n
    // with n + 11, while 19 sectors use n + 10 and 18 or 17 use n + 9. An odd count ends on the
    // last sector of the first half.
    EXPECT_EQ(zipcode_sector_order(1),
              (std::vector<std::uint8_t>{0,  11, 1,  12, 2,  13, 3,  14, 4,  15, 5,
                                         16, 6,  17, 7,  18, 8,  19, 9,  20, 10}));
    EXPECT_EQ(zipcode_sector_order(17).size(), 21u);
    EXPECT_EQ(zipcode_sector_order(18),
              (std::vector<std::uint8_t>{0, 10, 1, 11, 2, 12, 3, 13, 4, 14, 5, 15, 6, 16, 7, 17, 8,
                                         18, 9}));
    EXPECT_EQ(zipcode_sector_order(25), (std::vector<std::uint8_t>{0, 9, 1, 10, 2, 11, 3, 12, 4, 13,
                                                                   5, 14, 6, 15, 7, 16, 8, 17}));
    EXPECT_EQ(zipcode_sector_order(35), (std::vector<std::uint8_t>{0, 9, 1, 10, 2, 11, 3, 12, 4, 13,
                                                                   5, 14, 6, 15, 7, 16, 8}));
    // Every track up to 40 must list each sector of its zone exactly once.
    for (int t = 1; t <= 40; ++t) {
        std::vector<std::uint8_t> order = zipcode_sector_order(t);
        std::sort(order.begin(), order.end());
        std::vector<std::uint8_t> all(static_cast<std::size_t>(d64_zone_sectors(t)));
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(order, all) << t;
    }
}

TEST(ZipPaths, PartOfTrackAndSiblingNames) {
    // Tracks 1..8 belong to part 0, 9..25 to part 1, 26 onward to part 3 and 36 onward to part 4.
    EXPECT_EQ(zipcode_part_of_track(8), 0);
    EXPECT_EQ(zipcode_part_of_track(9), 1);
    EXPECT_EQ(zipcode_part_of_track(25), 2);
    EXPECT_EQ(zipcode_part_of_track(26), 3);
    EXPECT_EQ(zipcode_part_of_track(36), 4);
    // Only the digit before the "!" of the last path part is changed; earlier directories that
    // look alike are left as they are.
    EXPECT_EQ(zipcode_sibling_path("/a/1!x/7!game", '3'), "/a/1!x/3!game");
    EXPECT_EQ(zipcode_sibling_path("4!game", '1'), "1!game");
}

// A disk built with the test builder and encoded into parts.
struct SetFixture {
    // A D64 with two files of 3000 and 600 pattern bytes. It is encoded over 35 or 40 tracks into
    // parts named "1!set", "2!set" and so on, each marked as present.
    test::DiskBuilder builder;
    ZipParts parts;
    explicit SetFixture(bool forty = false) : builder(kContainerD64, forty) {
        builder.add_file("FIRST", 0x82, test::pattern_bytes(3000, 3));
        builder.add_file("SECOND", 0x81, test::pattern_bytes(600, 9));
        std::vector<Bytes> encoded;
        EXPECT_EQ(image_to_zipcode_parts(builder.bytes(), 0, forty ? 40 : 35, encoded), 0);
        parts.tracks = forty ? 40 : 35;
        for (std::size_t i = 0; i < encoded.size(); ++i) {
            parts.bytes[i] = encoded[i];
            parts.present[i] = true;
            parts.paths[i] = std::string(1, static_cast<char>('1' + i)) + "!set";
        }
    }
};

// Part 0 starts 0xFE 0x03 and the two disk ID bytes. Its first record's track byte holds track 1
// in its low six bits.
TEST(ZipSet, PartsHoldTheirTracksBehindTheirHeaders) {
    SetFixture f;
    EXPECT_EQ(f.parts.bytes[0][0], 0xFE);
    EXPECT_EQ(f.parts.bytes[0][1], 0x03);
    EXPECT_EQ(f.parts.bytes[0][2], 'A');  // the disk ID
    EXPECT_EQ(f.parts.bytes[0][3], 'B');
    EXPECT_EQ(f.parts.bytes[0][4] & 0x3F, 1);
    for (int p = 1; p < 4; ++p) {
        EXPECT_EQ(f.parts.bytes[p][0], 0x00);
        EXPECT_EQ(f.parts.bytes[p][1], 0x04);
        // The later parts start 0x00 0x04, and each first record's track is the first track given
        // for that part in kFirstTrack.
        EXPECT_EQ(f.parts.bytes[p][2] & 0x3F, zip_part::kFirstTrack[p]);
    }
    // A 35-track disk ends in part 3, so part 4 stays empty.
    EXPECT_TRUE(f.parts.bytes[4].empty());
}

// For both 35 and 40 tracks, converting the set gives exactly the built image. The check fills a
// sector table, and ZipDiskImage reads the same bytes through it without converting.
TEST(ZipSet, RoundTripsThroughImageBytesAndTheDiskView) {
    for (const bool forty : {false, true}) {
        SetFixture f(forty);
        std::vector<std::uint8_t> image;
        const ZipToImageResult r = zipcode_set_to_image(f.parts, false, image);
        EXPECT_EQ(r.error, 0);
        EXPECT_FALSE(r.missing_sectors);
        EXPECT_EQ(image, f.builder.bytes()) << forty;

        ZipSectorTable table{};
        EXPECT_EQ(check_zipcode_set(f.parts, table).error, 0);
        ZipDiskImage io(f.parts, table);
        EXPECT_EQ(io.size(), f.builder.bytes().size());
        std::vector<std::uint8_t> all(io.size());
        EXPECT_EQ(io.read_at(0, all), all.size());
        EXPECT_EQ(all, f.builder.bytes());
        // The disk view refuses writes: nothing is written.
        EXPECT_EQ(io.write_at(0, all), 0u);

        // The directory and a file chain read through the view as on the D64.
        DiskImage image_desc;
        image_desc.forty_tracks = forty;
        set_image_geometry(image_desc, kContainerZipDisk);
        SectorBuffer buffer;
        test::RecordingPrompter prompter;
        DiskOptions options;
        options.auto_detect_dos = true;
        DiskSession session{io, image_desc, buffer, options, prompter};
        std::vector<PanelEntry> rows;
        // The parent row plus FIRST and SECOND.
        ASSERT_EQ(list_directory(session, rows), 3);
        EXPECT_EQ(rows[1].name_view(), "FIRST");
        std::vector<std::uint8_t> data;
        EXPECT_EQ(read_file_chain(io, image_desc, BlockPos{rows[1].track, rows[1].sector}, data),
                  ChainStatus::kOk);
        EXPECT_EQ(data, test::pattern_bytes(3000, 3));
    }
}

TEST(ZipSet, X64DestinationCarriesTheHeader) {
    SetFixture f;
    std::vector<std::uint8_t> image;
    EXPECT_EQ(zipcode_set_to_image(f.parts, true, image).error, 0);
    // An X64 destination is a 64-byte header followed by the plain D64 bytes.
    ASSERT_EQ(image.size(), 64 + kD64Size);
    EXPECT_EQ(image[0], 0x43);
    EXPECT_EQ(image[1], 0x15);
    EXPECT_EQ(image[2], 0x41);
    EXPECT_EQ(image[3], 0x64);
    EXPECT_LE(image[6], 3);
    EXPECT_TRUE(std::equal(image.begin() + 64, image.end(), f.builder.bytes().begin()));
}

// Damage to part 2 (track 9 onward) and what the listing and the
// conversion say about it.
struct Damage {
    const char* what;
    std::function<void(ZipParts&)> apply;
    int list_error;
    int convert_error;
};

// Position of the n-th record of part 2.
std::size_t record_at(const Bytes& part, int n) {
    // Walks part 2 record by record, decoding each body only to learn where the record ends, and
    // returns the byte position of record n.
    std::size_t pos = zip_part::kHeaderSize;
    for (int i = 0; i < n; ++i) {
        std::array<std::uint8_t, kSectorSize> out{};
        std::size_t body = pos + 2;
        // The body starts after the two bytes of track and sector.
        decode_zipcode_body(part, body, part[pos], out);
        pos = body;
    }
    return pos;
}

// Each case damages part index 1. The check and the conversion must both name that part, but each
// gives its own error code.
TEST(ZipSet, DamagedPartsGiveTheirErrors) {
    const Damage cases[] = {
        {"part cut mid-record",
         [](ZipParts& p) { p.bytes[1].resize(record_at(p.bytes[1], 5) + 3); }, 3,
         zip_convert_error::kEndOfFile},
        {"part of only its header", [](ZipParts& p) { p.bytes[1].resize(2); }, 3,
         zip_convert_error::kEndOfFile},
        {"wrong track byte", [](ZipParts& p) { p.bytes[1][record_at(p.bytes[1], 3)] ^= 0x01; }, 4,
         zip_convert_error::kTrack},
        {"sector not below the count",
         [](ZipParts& p) { p.bytes[1][record_at(p.bytes[1], 3) + 1] = 21; }, 5,
         zip_convert_error::kSector},
        {"sector 3 twice on track 9",
         [](ZipParts& p) {
             // Records 0, 11, 1, 12, 2, 13, 3: make the fifth (sector 2) say 3
             // and the seventh (sector 3) stays 3.
             p.bytes[1][record_at(p.bytes[1], 4) + 1] = 3;
         },
         5, zip_convert_error::kSectorTwice},
        {"run-length overflow",
         [](ZipParts& p) {
             // Replaces record 0 with a run-length record for track 9 (0x89) whose runs total 300
             // bytes, so the sector overflows.
             const std::size_t at = record_at(p.bytes[1], 0);
             const Bytes bad = {0x89, 0, 6, 0, 0, 200, 1, 0, 100, 2};
             p.bytes[1].erase(
                 p.bytes[1].begin() + static_cast<std::ptrdiff_t>(at),
                 p.bytes[1].begin() + static_cast<std::ptrdiff_t>(record_at(p.bytes[1], 1)));
             p.bytes[1].insert(p.bytes[1].begin() + static_cast<std::ptrdiff_t>(at), bad.begin(),
                               bad.end());
         },
         1, zip_convert_error::kNotZipCode},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        SetFixture f;
        c.apply(f.parts);
        ZipSectorTable table{};
        const ZipCheck check = check_zipcode_set(f.parts, table);
        EXPECT_EQ(check.error, c.list_error);
        EXPECT_EQ(check.part, 1);
        std::vector<std::uint8_t> image;
        const ZipToImageResult r = zipcode_set_to_image(f.parts, false, image);
        EXPECT_EQ(r.error, c.convert_error);
        EXPECT_EQ(r.part, 1);
    }
}

TEST(ZipSet, ConversionCancelsBeforeARecord) {
    SetFixture f;
    int polls = 0;
    std::vector<std::uint8_t> image;
    const ZipToImageResult r =
        zipcode_set_to_image(f.parts, false, image, [&] { return ++polls > 30; });
    // The conversion polls the callback before each record; the 31st poll returns true, and the
    // conversion stops with 0xFF.
    EXPECT_EQ(r.error, 0xFF);
    EXPECT_EQ(polls, 31);
}

// The conversion and listing texts come from separate tables, and the same number gives different
// texts in each.
TEST(ZipSet, ErrorTexts) {
    EXPECT_EQ(zipcode_convert_error_text(9), "Sector already allocated.");
    EXPECT_EQ(zipcode_convert_error_text(1), "File not in ZipCode format.");
    EXPECT_EQ(zipcode_list_error_text(5),
              "\xF7"
              "CSector value out of range");
    EXPECT_EQ(zipcode_list_error_text(2),
              "\xF7"
              "CNot all ZipCode parts exist");
}

// A set that cannot be listed names why and which part, and shows nothing
// itself; the caller's box reads as the listing's always did.
TEST(ZipSet, ListingAMissingSetNamesTheFailure) {
    files::FileTable table;
    DiskImage image;
    SectorBuffer buffer;
    test::RecordingPrompter prompter;
    std::vector<PanelEntry> rows;
    std::uint16_t error = 0;
    // Part 1's path does not exist, so the set cannot be read. The result names the part's path
    // and leaves rows empty, and nothing is shown through the prompter.
    const ZipListResult r = list_zipcode_set(table, "/nonexistent/1!game", image, buffer,
                                             test::default_options(), prompter, rows, error);
    EXPECT_EQ(r.code, ZipListCode::kCannotDecode);
    EXPECT_EQ(r.error, 2);  // not all parts exist
    EXPECT_EQ(r.problem_file, "/nonexistent/1!game");
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(error, kImageErrorCannotOpen);
    EXPECT_TRUE(prompter.messages.empty());
    // The message shows the problem file by its last path part only, between quotes.
    EXPECT_EQ(zipcode_list_message(r).lines,
              (std::vector<std::string>{"\xF7"
                                        "CUnable to decode ZipCode!",
                                        "Not all ZipCode parts exist.",
                                        "Problem file: \xF7"
                                        "B\"1!game\"\xF7"
                                        "B"}));
}

// --- file sets ---

TEST(ZipFileSet, ListsFilesWithWhereEachStarts) {
    // Blocks run in order across the parts: ONE takes (17,1), (17,2) and (0,40), TWO takes (0,9),
    // and THREE takes (17,4) and (0,30). A link track of 0 ends a file.
    const Bytes dir = file_set_directory({{"ONE", 'P', 3}, {"TWO", 'u', 1}, {"THREE", 'S', 2}});
    // ONE: 3 blocks (2 in part A, 1 in part B), TWO: 1, THREE: 2.
    const std::vector<Bytes> parts = {file_set_part({{17, 1}, {17, 2}}),
                                      file_set_part({{0, 40}, {0, 9}, {17, 4}, {0, 30}})};
    std::vector<PanelEntry> rows;
    const ZipFileSetResult r = list_zipcode_file_set_bytes(dir, parts, rows);
    EXPECT_EQ(r.error, 0);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].name_view(), "ONE");
    EXPECT_EQ(rows[1].type_view(), "PRG");
    EXPECT_EQ(rows[1].attributes, 0x82);
    EXPECT_EQ(rows[1].size, 3u);
    // Here track is the part the file starts in, and offset is the byte position of its first
    // record after the 3-byte part header (3, 6, 9). Sector equals the records left in that part
    // from there: 2, 3 and 2.
    EXPECT_EQ(rows[1].track, 0);
    EXPECT_EQ(rows[1].sector, 2);
    EXPECT_EQ(rows[1].offset, 3u);
    EXPECT_EQ(rows[2].type_view(), "USR");
    EXPECT_EQ(rows[2].track, 1);
    EXPECT_EQ(rows[2].sector, 3);
    EXPECT_EQ(rows[2].offset, 6u);
    EXPECT_EQ(rows[3].type_view(), "SEQ");
    EXPECT_EQ(rows[3].offset, 9u);
    EXPECT_EQ(rows[3].sector, 2);
}

TEST(ZipFileSet, MembersStreamTheirBlocksAcrossParts) {
    const Bytes dir = file_set_directory({{"ONE", 'P', 3}, {"TWO", 'u', 1}, {"THREE", 'S', 2}});
    const std::vector<Bytes> parts = {file_set_part({{17, 1}, {17, 2}}),
                                      file_set_part({{0, 40}, {0, 9}, {17, 4}, {0, 30}})};
    std::vector<PanelEntry> rows;
    ASSERT_EQ(list_zipcode_file_set_bytes(dir, parts, rows).error, 0);
    // Full blocks carry 254 bytes; a last block ends at its link sector's index.
    const std::size_t sizes[] = {254 + 254 + 39, 8, 254 + 29};
    // Link sector 40 leaves 39 bytes in ONE's last block, 9 leaves 8 and 30 leaves 29; the other
    // blocks carry 254 bytes each.
    for (std::size_t f = 0; f < 3; ++f) {
        ZipFileMemberReader reader(parts, rows[f + 1]);
        Bytes bytes;
        EXPECT_EQ(read_member(reader, bytes), ReadStatus::kOk) << f;
        EXPECT_EQ(bytes, Bytes(sizes[f], 0x11)) << f;
    }
}

TEST(ZipFileSet, DamagedMembersStopWithWhatWasRead) {
    struct Case {
        const char* what;
        std::vector<Bytes> parts;
        ReadStatus status;
        std::size_t bytes;
    };
    // A start at the first record of part 0, with 3 records counted in that part.
    PanelEntry first;
    first.track = 0;
    first.sector = 3;
    first.offset = zip_file_set::kFirstBlockAt;
    // The reader stops at the first bad block and keeps what it read. A link track of 41 comes
    // after one 254-byte block. A set of three full blocks that never ends gives 762 bytes. A
    // record cut after its track byte comes after one block. An empty set cannot start at all.
    const Case cases[] = {
        {"track byte above 40",
         {file_set_part({{17, 1}, {41, 0}, {0, 2}})},
         ReadStatus::kBadLink,
         254},
        {"parts run out",
         {file_set_part({{17, 1}, {17, 2}, {17, 3}})},
         ReadStatus::kTruncated,
         3 * 254},
        {"record cut by the part's end",
         {Bytes{0x00, 0x04, 3, 0x51, 1, 0x11, 0x51}},
         ReadStatus::kTruncated,
         254},
        {"start past the parts", {}, ReadStatus::kBadStart, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipFileMemberReader reader(c.parts, first);
        Bytes bytes;
        EXPECT_EQ(read_member(reader, bytes), c.status);
        EXPECT_EQ(bytes.size(), c.bytes);
    }
}

TEST(ZipFileSet, DamagedSetsGiveTheirErrors) {
    struct Case {
        const char* what;
        Bytes dir;
        std::vector<Bytes> parts;
        int error;
        int value;
    };
    // A and B need 3 blocks between them, so every part below holds 3 records or fewer.
    const Bytes two = file_set_directory({{"A", 'P', 2}, {"B", 'P', 1}});
    // A bad track or sector reports the byte's value. A count larger than the records actually
    // present, or a directory too short for its count, gives 3. A set whose member chain never
    // reaches track 0, or one with no data part, gives 1.
    const Case cases[] = {
        {"track byte above 40", two, {file_set_part({{41, 0}, {0, 2}, {0, 2}})}, 4, 41},
        {"link sector above the count", two, {file_set_part({{18, 20}, {0, 2}, {0, 2}})}, 5, 20},
        {"count past its records", two, {Bytes{0x00, 0x04, 5, 0x51, 1}}, 3, 0},
        {"member never reaching track 0", two, {file_set_part({{17, 1}, {17, 2}})}, 1, 0},
        {"no data part", two, {}, 1, 0},
        {"directory cut before its count", Bytes(100, 0), {file_set_part({{0, 2}})}, 3, 0},
        {"directory cut in its records", Bytes(514, 2), {file_set_part({{0, 2}})}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PanelEntry> rows;
        const ZipFileSetResult r = list_zipcode_file_set_bytes(c.dir, c.parts, rows);
        EXPECT_EQ(r.error, c.error);
        if (c.error == 4 || c.error == 5) {
            EXPECT_EQ(r.value, c.value);
            const auto lines = zipcode_file_set_error_lines(r);
            // The error line names the bad byte's position in the part as four digits: 3 for the
            // first record's track byte, 4 for its sector byte.
            const std::string at = c.error == 4 ? "0003" : "0004";
            EXPECT_NE(lines[1].find("(" + std::to_string(c.value) + " @ " + at + ")."),
                      std::string::npos)
                << lines[1];
        }
    }
}

}  // namespace
}  // namespace vellum::formats
