// The sector editor's rules without a screen, and the disk search.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../formats/disk_fixture.h"
#include "editors/disk_search.h"
#include "editors/sector_editor.h"
#include "formats/container_type.h"
#include "formats/image_journal.h"
#include "platform/key_codes.h"
#include "tests/support/temp_dir.h"

namespace vellum::editors {
namespace {

using formats::BlockPos;
using formats::DiskImage;
using formats::test::DiskBuilder;

TEST(SectorPositions, WrapAtTheEndsOfTheDisk) {
    const DiskImage image = formats::test::make_geometry(formats::kContainerD64);
    // The disk's last sector wraps to the first, and the reverse also holds.
    EXPECT_EQ(next_sector_position(image, BlockPos{35, 16}), (BlockPos{1, 0}));
    EXPECT_EQ(previous_sector_position(image, BlockPos{1, 0}), (BlockPos{35, 16}));
    EXPECT_EQ(next_sector_position(image, BlockPos{17, 20}), (BlockPos{18, 0}));
    EXPECT_EQ(previous_sector_position(image, BlockPos{18, 0}), (BlockPos{17, 20}));
    // A track step keeps the sector number where it can; sector 20 becomes 18 on track 18, whose
    // sector 19 check_link rejects below.
    EXPECT_EQ(next_track_position(image, BlockPos{17, 20}, 1), (BlockPos{18, 18}));
    // Stepping back from track 1 wraps to the last track and keeps sector 3.
    EXPECT_EQ(next_track_position(image, BlockPos{1, 3}, -1), (BlockPos{35, 3}));
}

TEST(SectorPositions, StartPositionRules) {
    const DiskImage d64 = formats::test::make_geometry(formats::kContainerD64);
    const DiskImage d81 = formats::test::make_geometry(formats::kContainerD81);
    EXPECT_EQ(sector_start_position(d64, 0, 5), (BlockPos{18, 1}));
    // Track 0 and the out-of-range track 36 both fall back to 18/1.
    EXPECT_EQ(sector_start_position(d64, 36, 0), (BlockPos{18, 1}));
    // An over-large sector on a valid track is cut to 18.
    EXPECT_EQ(sector_start_position(d64, 18, 20), (BlockPos{18, 18}));
    EXPECT_EQ(sector_start_position(d81, 0, 0), (BlockPos{40, 3}));
}

TEST(SectorPositions, GoToOffersTheLargestSectorCount) {
    struct Case {
        std::uint8_t type;
        int largest;
    };
    for (const Case c : {Case{formats::kContainerD64, 20}, Case{formats::kContainerD81, 40},
                         Case{formats::kContainerD80, 28}, Case{formats::kContainerD82, 28}}) {
        // The largest sector number any track of the format has, for the Go To prompt.
        EXPECT_EQ(largest_sector(formats::test::make_geometry(c.type)), c.largest) << int(c.type);
    }
}

struct SessionFixture {
    explicit SessionFixture(std::uint8_t type = formats::kContainerD64)
        : disk(type), io(disk.io()), s{disk.image(), *io} {}
    DiskBuilder disk;
    std::unique_ptr<formats::MemoryImage> io;
    SectorSession s;
};

TEST(SectorSession, TheStackKeepsTheLast200Positions) {
    SessionFixture f;
    BlockPos pos{1, 0};
    // 201 loads, starting at 1/0, one more than the stack holds.
    for (int i = 0; i < 201; ++i) {
        load_sector(f.s, pos.track, pos.sector);
        pos = next_sector_position(f.s.image, pos);
    }
    ASSERT_EQ(f.s.stack.size(), kSectorStackSize);
    // The oldest entry, 1/0, was dropped to make room, so the second load is now at the front.
    EXPECT_EQ(f.s.stack.front(), (BlockPos{1, 1}));
    EXPECT_EQ(f.s.stack.back(), (BlockPos{10, 11}));  // block 200
}

TEST(SectorSession, MissingSectorsAreUnreadableAndNeverWritten) {
    SessionFixture f;
    // Track 35 now lies past the image's end.
    f.io->bytes().resize(100000);  // a truncated image
    formats::MemoryImage& memory = *f.io;
    // 1 reports the failed load, and readable records it for the session.
    EXPECT_EQ(load_sector(f.s, 35, 0), 1);
    EXPECT_FALSE(f.s.readable);
    EXPECT_EQ(load_sector(f.s, 1, 0), 0);
    EXPECT_TRUE(f.s.readable);
    // The size is unchanged, so loading a missing sector never pads or writes the image.
    EXPECT_EQ(memory.bytes().size(), 100000u);
}

TEST(SectorSession, HexAndTextEditing) {
    SessionFixture f;
    load_sector(f.s, 1, 0);
    f.s.mode = SectorMode::kHex;
    f.s.cursor = 2;
    EXPECT_TRUE(type_key(f.s, 'a'));
    EXPECT_TRUE(type_key(f.s, '5'));
    // The two hex digits fill byte 2 high nibble first, and the cursor moves on only after the
    // second digit.
    EXPECT_EQ(f.s.buffer[2], 0xA5);
    EXPECT_EQ(f.s.cursor, 3);
    EXPECT_TRUE(type_key(f.s, ' '));  // a blank is 0
    // A non-hex key is refused in hex mode.
    EXPECT_FALSE(type_key(f.s, 'g'));
    f.s.mode = SectorMode::kText;
    f.s.cursor = 10;
    for (const char c : std::string("Ab1")) {
        EXPECT_TRUE(type_key(f.s, static_cast<std::uint8_t>(c)));
    }
    // In text mode an upper-case letter is stored as 0xC1, a lower-case one in the 0x41 range, and
    // digits as themselves.
    EXPECT_EQ(f.s.buffer[10], 0xC1);
    EXPECT_EQ(f.s.buffer[11], 0x42);
    EXPECT_EQ(f.s.buffer[12], '1');
    EXPECT_TRUE(f.s.changed());
    f.s.view_only = true;
    // view_only refuses every key, even one that was accepted before.
    EXPECT_FALSE(type_key(f.s, 'x'));
}

TEST(SectorSession, CursorMovesWrap) {
    SessionFixture f;
    struct Case {
        int from;
        int columns;
        int rows;
        int to;
    };
    for (const Case c :
         {Case{0, -1, 0, 255}, Case{16, -1, 0, 15}, Case{255, 1, 0, 0}, Case{3, 0, -1, 243},
          Case{243, 0, 1, 3}, Case{0, 4, 0, 4}, Case{20, 0, 4, 84}}) {
        f.s.cursor = c.from;
        move_cursor(f.s, c.columns, c.rows);
        EXPECT_EQ(f.s.cursor, c.to) << c.from;
    }
}

TEST(SectorSession, LinkChecks) {
    const DiskImage image = formats::test::make_geometry(formats::kContainerD64);
    // A link to track 0 marks the end of a chain, whatever the sector byte holds.
    EXPECT_EQ(check_link(image, 0, 5), LinkCheck::kEnd);
    EXPECT_EQ(check_link(image, 36, 0), LinkCheck::kIllegal);
    // Track 18 has no sector 19, though track 17 has a sector 20.
    EXPECT_EQ(check_link(image, 18, 19), LinkCheck::kIllegal);
    EXPECT_EQ(check_link(image, 17, 20), LinkCheck::kValid);
}

TEST(SectorSession, TraceOfALoopCountsThreeAndOfAChainItsLength) {
    SessionFixture f;
    auto a = f.disk.sector(1, 0);
    auto b = f.disk.sector(1, 1);
    // Sector 1/0 links to 1/1, and 1/1 links back to 1/0, which makes a two-sector loop.
    a[0] = 1;
    a[1] = 1;
    b[0] = 1;
    b[1] = 0;
    // The io and session are rebuilt after each edit of the builder's sectors, before the chain is
    // loaded again.
    f.io = f.disk.io();
    SectorSession s{f.disk.image(), *f.io};
    load_sector(s, 1, 0);
    TraceResult r = trace_chain(s);
    EXPECT_EQ(r.end, TraceEnd::kLoop);
    // Both sectors plus the revisit of 1/0 give a count of 3; afterwards the session is back on
    // the sector it started from.
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(s.track, 1);
    EXPECT_EQ(s.sector, 0);

    // Now 1/1 links to track 36, which does not exist.
    b[0] = 36;
    b[1] = 0;
    f.io = f.disk.io();
    SectorSession t{f.disk.image(), *f.io};
    load_sector(t, 1, 0);
    r = trace_chain(t);
    EXPECT_EQ(r.end, TraceEnd::kIllegal);
    EXPECT_EQ(r.illegal, (BlockPos{36, 0}));
    // Two sectors are read before the bad link is met.
    EXPECT_EQ(r.count, 2);

    // Track 0 ends the chain at 1/1, so last names the final sector.
    b[0] = 0;
    b[1] = 0xFF;
    f.io = f.disk.io();
    SectorSession u{f.disk.image(), *f.io};
    load_sector(u, 1, 0);
    // The callback returns false, so the trace is never cancelled.
    r = trace_chain(u, [] { return false; });
    EXPECT_EQ(r.end, TraceEnd::kEnd);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.last, (BlockPos{1, 1}));

    load_sector(u, 1, 0);
    // A callback that returns true stops the trace as cancelled.
    EXPECT_EQ(trace_chain(u, [] { return true; }).end, TraceEnd::kCancelled);
}

TEST(SectorSession, PasteOfAWholeSectorAtOffset16IsCut) {
    SessionFixture f;
    load_sector(f.s, 1, 0);
    Clipboard clipboard;
    clipboard.bytes.assign(256, 0x77);
    f.s.cursor = 16;
    bool truncated = false;
    // Only 256 - 16 = 240 bytes fit from offset 16, so the rest is cut and truncated is set.
    EXPECT_EQ(paste_clipboard(f.s, clipboard, truncated), 240);
    EXPECT_TRUE(truncated);
    // The byte before the cursor is untouched.
    EXPECT_EQ(f.s.buffer[15], 0);
    EXPECT_EQ(f.s.buffer[16], 0x77);
    EXPECT_EQ(f.s.buffer[255], 0x77);
    EXPECT_EQ(f.s.undo[16], 0);  // the undo copy was taken first
}

TEST(SectorSession, CopyTagAndZero) {
    SessionFixture f;
    load_sector(f.s, 18, 0);
    Clipboard clipboard;
    // With no tag, the whole 256-byte sector is copied.
    copy_to_clipboard(f.s, clipboard);
    EXPECT_EQ(clipboard.bytes.size(), 256u);
    EXPECT_EQ(clipboard.format, kClipboardBytes);
    f.s.tag_start = 9;
    // A reversed tag still means bytes 4 to 9 inclusive, six bytes.
    f.s.tag_end = 4;
    copy_to_clipboard(f.s, clipboard);
    ASSERT_EQ(clipboard.bytes.size(), 6u);
    EXPECT_EQ(clipboard.bytes[0], f.s.buffer[4]);
    // The source offset is the sector's place in the image plus the tag's first byte.
    EXPECT_EQ(clipboard.source_offset, formats::sector_position(f.s.image, 18, 0) + 4);
    zero_sector(f.s);
    // Byte 0 of sector 18/0 holds 18 and lies outside the tag, so it survives.
    EXPECT_EQ(f.s.buffer[0], 18);  // outside the tag
    for (int i = 4; i <= 9; ++i) {
        EXPECT_EQ(f.s.buffer[static_cast<std::size_t>(i)], 0) << i;
    }
    EXPECT_TRUE(f.s.changed());
    // Zeroing first saves an undo copy, which still matches the sector as read.
    EXPECT_EQ(f.s.undo, f.s.as_read);
    f.s.tag_start = f.s.tag_end = -1;
    zero_sector(f.s);
    // With the tag cleared, the whole buffer becomes zero.
    EXPECT_EQ(f.s.buffer, SectorBytes{});
}

TEST(SectorSession, SaveGoesThroughTheJournalAndAFailureLeavesTheImage) {
    // The failure is forced on the first write and then on the second.
    for (int fail_at = 1; fail_at <= 2; ++fail_at) {
        DiskBuilder disk(formats::kContainerD64);
        formats::FailingImage failing(disk.bytes(), fail_at);
        files::FileTable table;
        DiskImage image = disk.image();
        EditorTarget target(table, image);
        target.attach(failing, "x.d64", false);
        SectorSession s{image, target.io()};
        load_sector(s, 1, 0);
        s.buffer[5] = 0x42;
        EXPECT_EQ(save_sector(s, target), 1) << fail_at;
        // Whichever write fails, the image bytes equal the builder's, so nothing of the edit
        // reached the image.
        EXPECT_EQ(failing.bytes(), disk.bytes()) << fail_at;
        EXPECT_TRUE(s.changed());
        // The next try works: the edit is still pending.
        EXPECT_EQ(save_sector(s, target), 0) << fail_at;
        // The byte at the sector's image offset plus 5 now holds the edit.
        EXPECT_EQ(failing.bytes()[formats::sector_position(image, 1, 0) + 5], 0x42);
        EXPECT_FALSE(s.changed());
    }
}

TEST(DiskPattern, ParsingRules) {
    struct Case {
        DiskPatternKind kind;
        const char* text;
        bool case_sensitive;
        DiskPatternError error;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {DiskPatternKind::kHex, "A0 1", false, DiskPatternError::kOddDigits, {}},
        {DiskPatternKind::kHex, "A0G1", false, DiskPatternError::kIllegal, {}},
        {DiskPatternKind::kHex, "a0 B1", false, DiskPatternError::kNone, {0xA0, 0xB1}},
        {DiskPatternKind::kHex, " a 0b1 ", false, DiskPatternError::kNone, {0xA0, 0xB1}},
        {DiskPatternKind::kHex, "   ", false, DiskPatternError::kEmpty, {}},
        {DiskPatternKind::kAscii, "", false, DiskPatternError::kEmpty, {}},
        {DiskPatternKind::kAscii, "abc", false, DiskPatternError::kNone, {0x41, 0x42, 0x43}},
        {DiskPatternKind::kAscii, "Abc", true, DiskPatternError::kNone, {0xC1, 0x42, 0x43}},
    };
    for (const Case& c : cases) {
        DiskPattern pattern;
        EXPECT_EQ(parse_disk_pattern(c.kind, c.text, c.case_sensitive, pattern), c.error) << c.text;
        if (c.error == DiskPatternError::kNone) {
            EXPECT_EQ(pattern.bytes, c.bytes) << c.text;
        }
    }
}

TEST(DiskPattern, CaseFoldingOfTheSector) {
    SectorBytes sector{};
    const std::uint8_t plain[] = {0x41, 0x42, 0x43};
    const std::uint8_t shifted[] = {0xC1, 0xC2, 0xC3};
    std::copy(std::begin(shifted), std::end(shifted), sector.begin() + 10);
    std::copy(std::begin(plain), std::end(plain), sector.begin() + 100);
    DiskPattern insensitive;
    parse_disk_pattern(DiskPatternKind::kAscii, "abc", false, insensitive);
    // The match is at 100; the 0xC1 to 0xC3 run at 10 is not matched by this pattern.
    EXPECT_EQ(find_in_sector(insensitive, sector, 0), 100);
    DiskPattern sensitive;
    parse_disk_pattern(DiskPatternKind::kAscii, "Abc", true, sensitive);
    // The sector has no C1 42 43 run yet.
    EXPECT_EQ(find_in_sector(sensitive, sector, 0), -1);
    sector[101] = 0x42;
    sector[10] = 0xC1;
    sector[11] = 0x42;
    sector[12] = 0x43;
    EXPECT_EQ(find_in_sector(sensitive, sector, 0), 10);
    // A search starting at 11 passes the match at 10 and finds no later one.
    EXPECT_EQ(find_in_sector(sensitive, sector, 11), -1);
}

TEST(DiskSearch, FindsAtTheLastOffsetAndGoesOnAfterAMatch) {
    DiskBuilder disk(formats::kContainerD64);
    disk.sector(20, 3)[255] = 0xEE;
    disk.sector(30, 0)[0] = 0xEE;
    auto io = disk.io();
    DiskPattern pattern;
    parse_disk_pattern(DiskPatternKind::kHex, "EE", false, pattern);
    // The default position searches from the start of the disk; the match sits on the last byte of
    // 20/3.
    DiskSearchResult r = search_disk(*io, disk.image(), pattern, DiskSearchPosition{});
    ASSERT_EQ(r.end, DiskSearchEnd::kFound);
    EXPECT_EQ(r.at.track, 20);
    EXPECT_EQ(r.at.sector, 3);
    EXPECT_EQ(r.at.offset, 255);
    // Offset 256 is past the end of sector 20/3, so the search goes on from the next sector and
    // finds 30/0.
    r = search_disk(*io, disk.image(), pattern, DiskSearchPosition{20, 3, 256});
    ASSERT_EQ(r.end, DiskSearchEnd::kFound);
    EXPECT_EQ(r.at.track, 30);
    // Starting one byte past the match on 30/0, nothing else is found.
    r = search_disk(*io, disk.image(), pattern, DiskSearchPosition{30, 0, 1});
    EXPECT_EQ(r.end, DiskSearchEnd::kNotFound);
}

TEST(DiskSearch, APatternAcrossASectorBoundaryIsNotFound) {
    DiskBuilder disk(formats::kContainerD64);
    disk.sector(2, 0)[255] = 0x12;
    disk.sector(2, 1)[0] = 0x34;
    auto io = disk.io();
    DiskPattern pattern;
    parse_disk_pattern(DiskPatternKind::kHex, "1234", false, pattern);
    // Each sector is searched on its own, so bytes split over two sectors never match.
    EXPECT_EQ(search_disk(*io, disk.image(), pattern, DiskSearchPosition{}).end,
              DiskSearchEnd::kNotFound);
    int polls = 0;
    const auto cancelled = search_disk(*io, disk.image(), pattern, DiskSearchPosition{},
                                       [&polls] { return ++polls == 3; });
    EXPECT_EQ(cancelled.end, DiskSearchEnd::kCancelled);
}

}  // namespace
}  // namespace vellum::editors

namespace vellum::editors {
namespace {

TEST(F64File, FoundBesideTheImageInAnyCaseAndOnlyAt2051Bytes) {
    testing::TempDir dir;
    const std::string image = dir.path() + "/game.d64";
    std::ofstream(image) << "x";
    // With only the image present there is no companion.
    EXPECT_FALSE(read_f64_companion(image).has_value());
    std::vector<char> bytes(formats::kF64Size, '+');
    // A file shorter than kF64Size is not accepted.
    std::ofstream(dir.path() + "/game.F64", std::ios::binary).write(bytes.data(), 2050);
    EXPECT_FALSE(read_f64_companion(image).has_value());
    // The upper-case .F64 beside the lower-case .d64 is still found once it has the full kF64Size
    // bytes.
    std::ofstream(dir.path() + "/game.F64", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const auto f64 = read_f64_companion(image);
    ASSERT_TRUE(f64.has_value());
    EXPECT_EQ(f64->id[0], '+');
}

TEST(F64File, ReportLines) {
    DiskBuilder disk(formats::kContainerD64);
    disk.sector(1, 0)[0] = 0x11;
    formats::F64Data f64;
    for (auto& r : f64.records) {
        r = {'+', 7, 0};
    }
    // Only record 0 differs from the rest, with '-' and the values 9 and 0x44.
    f64.records[0] = {'-', 9, 0x44};
    auto io = disk.io();
    const std::vector<std::string> lines = f64_mismatch_lines(*io, disk.image(), f64);
    ASSERT_FALSE(lines.empty());
    // The first line names track 1, sector 0, with the disk's byte $11 beside the record's $44,
    // then the record's 9 and its '-' shown as $2D, followed by both findings.
    EXPECT_EQ(lines[0], "  1, 0   $11 ($44)    $09     $2D (-) | checksum mismatch | data ID bad");
}

}  // namespace
}  // namespace vellum::editors
