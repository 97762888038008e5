// The overview file: CRC, writing, reading every version, and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disasm/overview.h"
#include "disasm/source_output.h"
#include "tests/disasm/disasm_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vellum::disasm;
using vellum::disasm::testing::add_label;
using vellum::disasm::testing::add_table;
using vellum::disasm::testing::make_prg;
using Bytes = std::vector<std::uint8_t>;

// Collects every text the project reports through its message callback, so a test can look for a
// substring.
struct Recorder {
    std::vector<std::string> messages;
    // The callback captures this, so the Recorder must outlive any parse that reports through the
    // project.
    void attach(Project& p) {
        p.message = [this](const std::string& text) { messages.push_back(text); };
    }
    bool saw(const char* text) const {
        for (const std::string& m : messages) {
            if (m.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

// A project with every kind of entry and two regions.
void sample_project(Project& p) {
    // A prg of 200 nops loaded at $0801; the round trip later checks skip_load_address and the
    // start address $0801.
    make_prg(p, 0x0801, Bytes(200, 0xEA));
    p.illegal = true;
    add_label(p, 0x0810, "start");
    // A words table with labels; after reading, table_map must have the bit at its end address
    // set.
    add_table(p, 0x0820, 0x082F, kTableWords, kBaseDecimal, 4, "words", true);
    EntryRecord r;
    r.address = 0x0830;
    r.comment = "a note";
    // A comment plus separator; after reading, note_map must have the bit for $0830 set.
    r.separator = true;
    store_entry(p, r);
    r = clear_entry_record();
    r.address = 0x0840;
    // A partial entry for the high half of the address of start.
    r.partial = true;
    r.high_half = true;
    r.reference_address = 0x0810;
    store_entry(p, r);
    r = clear_entry_record();
    // A zero-page link entry one above its base, with a kept_nibble of 5 that must survive the
    // file.
    r.address = 0x00FC;
    r.name = "ptr_hi";
    r.link = true;
    r.link_offset = 1;
    r.zero_page = true;
    r.kept_nibble = 5;
    store_entry(p, r);
    sort_entries(p);
    // A second region with drive and isolate flags and kept bytes. After sort_regions it is
    // regions[1], and its kept[3] of 4 is checked after reading.
    p.regions.push_back(Region{100, 0xC000, kRegionDrive | kRegionIsolate, 2, {1, 2, 3, 4}});
    sort_regions(p);
}

// Writes a 16-bit value high byte first, the order the hand-built files use.
void put_be(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// Writes a string with a zero terminator, the form paths and names take.
void put_text(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// A version 2 header and `entries` plain labels.
Bytes version2(const std::vector<std::pair<std::uint16_t, std::string>>& entries, int regions = 1) {
    // Two $FF marker bytes, the version 2 and a zero start the file. With the path P.PRG and its
    // terminator, the fixed header comes to 20 bytes before the first entry.
    Bytes b = {0xFF, 0xFF, 2, 0};
    put_text(b, "P.PRG");
    b.push_back(1);
    put_be(b, 0xC000);
    b.push_back(0);
    b.push_back(0);
    b.insert(b.end(), {0, 0, 0});
    // The entry count is a big-endian word. Each entry then takes 12 bytes plus its name and
    // terminator, so an entry named a takes 14.
    put_be(b, static_cast<std::uint16_t>(entries.size()));
    for (const auto& [address, name] : entries) {
        put_be(b, address);
        put_be(b, 0);
        put_be(b, name.empty() ? 0 : 1);
        b.insert(b.end(), {0, 0, 0, 0, kMarkKept, 1});
        // Unnamed entries write no name bytes, matching the zero written for them above.
        if (!name.empty()) {
            put_text(b, name);
        }
    }
    // The region count is one byte, then 12 bytes per region, with the index in two of them so the
    // regions differ.
    b.push_back(static_cast<std::uint8_t>(regions));
    for (int i = 0; i < regions; ++i) {
        b.insert(b.end(), {0, 0, 0, static_cast<std::uint8_t>(i), 0xC0,
                           static_cast<std::uint8_t>(i), 0x20, 1, 0, 0, 0, 0});
    }
    return b;
}

Bytes with_crc(Bytes body) {
    // Byte 2 is the version. It is set to 3 before the CRC is taken, so the CRC covers the raised
    // version.
    body[2] = 3;
    const std::uint32_t crc = crc32(body.data(), body.size());
    // The CRC-32 goes in front, lowest byte first. The marker then starts at offset 4, which puts
    // the version byte of the whole file at offset 6.
    Bytes out = {static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8),
                 static_cast<std::uint8_t>(crc >> 16), static_cast<std::uint8_t>(crc >> 24)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TEST(Crc32, StandardCheckValue) {
    const char* text = "123456789";
    // 0xCBF43926 is the standard CRC-32 check value of the ASCII digits 1 to 9.
    EXPECT_EQ(crc32(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)), 0xCBF43926u);
}

TEST(Overview, ReadWriteReadWriteGivesTheSameFile) {
    Project p;
    sample_project(p);
    // A fresh write is version 2 without a CRC, so the file starts with the $FF marker.
    const Bytes first = overview_bytes(p, "PROG.PRG");
    EXPECT_EQ(first[0], 0xFF);
    EXPECT_EQ(first[2], 2);
    Project q;
    std::string path;
    int version = -1;
    ASSERT_EQ(parse_overview(q, first, path, version), OverviewRead::kLoaded);
    EXPECT_EQ(path, "PROG.PRG");
    EXPECT_EQ(version, 2);
    EXPECT_TRUE(q.configured);
    EXPECT_TRUE(q.illegal);
    EXPECT_TRUE(q.skip_load_address);
    EXPECT_EQ(q.start_address, 0x0801);
    EXPECT_EQ(q.count, p.count);
    ASSERT_EQ(q.regions.size(), 2u);
    EXPECT_EQ(q.regions[1].kept[3], 4);
    // The first and second writings may differ, but the second and third must be equal byte for
    // byte.
    const Bytes second = overview_bytes(q, path);
    Project r;
    ASSERT_EQ(parse_overview(r, second, path, version), OverviewRead::kLoaded);
    EXPECT_EQ(overview_bytes(r, path), second);
    EntryRecord e;
    find_entry_at(r, 0x0830, e);
    EXPECT_EQ(e.comment, "a note");
    EXPECT_TRUE(e.separator);
    // Reading rebuilds the note and table bitmaps as well as the entries.
    EXPECT_TRUE(bit_set(r.note_map, 0x0830));
    find_entry_at(r, 0x00FC, e);
    EXPECT_TRUE(e.link);
    EXPECT_EQ(e.kept_nibble, 5);
    find_entry_at(r, 0x0820, e);
    EXPECT_EQ(e.table_type, kTableWords);
    EXPECT_EQ(e.end_address, 0x082F);
    EXPECT_TRUE(bit_set(r.table_map, 0x082F));
}

TEST(Overview, WrittenFileReplacesTheOldOne) {
    vellum::testing::TempDir dir;
    Project p;
    sample_project(p);
    p.modified = true;
    // A file holding old is made first, so the write has to replace it completely rather than add
    // to it.
    std::FILE* f = std::fopen((dir / "P.OVV").c_str(), "wb");
    std::fputs("old", f);
    std::fclose(f);
    // Zero means success, and writing also clears the modified flag.
    ASSERT_EQ(write_overview(p, dir / "P.OVV", "P.PRG"), 0);
    EXPECT_FALSE(p.modified);
    const std::string written = vellum::testing::read_file(dir / "P.OVV");
    const Bytes expected = overview_bytes(p, "P.PRG");
    EXPECT_EQ(written, std::string(expected.begin(), expected.end()));
    // peek_overview reads only the header: whether the file exists, its version and the stored
    // path.
    const OverviewHeader header = peek_overview(dir / "P.OVV");
    EXPECT_TRUE(header.exists);
    EXPECT_EQ(header.version, 2);
    EXPECT_EQ(header.stored_path, "P.PRG");
}

TEST(Overview, Version3ChecksItsCrc) {
    const Bytes good = with_crc(version2({{0xC000, "go"}}));
    Project p;
    std::string path;
    int version = 0;
    ASSERT_EQ(parse_overview(p, good, path, version), OverviewRead::kLoaded);
    EXPECT_EQ(version, 3);
    EXPECT_EQ(p.count, 1);
    Bytes bad = good;
    // Flipping one bit of the last byte makes the stored CRC wrong.
    bad.back() ^= 1;
    Project q;
    Recorder rec;
    rec.attach(q);
    EXPECT_EQ(parse_overview(q, bad, path, version), OverviewRead::kBadFile);
    // A CRC failure loads nothing: no entries, and the project stays unconfigured.
    EXPECT_EQ(q.count, 0);
    EXPECT_FALSE(q.configured);
    EXPECT_TRUE(rec.saw("The OVV file is corrupted (bad CRC) and will not be used!"));
}

TEST(Overview, CrcLayoutWithVersion2IsNotVerified) {
    Bytes body = version2({{0xC000, "go"}});
    Bytes file = {1, 2, 3, 4};
    // Four arbitrary bytes sit where a CRC would, but the version byte after the marker says 2, so
    // they are not checked and the body loads.
    file.insert(file.end(), body.begin(), body.end());
    Project p;
    std::string path;
    int version = 0;
    EXPECT_EQ(parse_overview(p, file, path, version), OverviewRead::kLoaded);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(p.count, 1);
}

// Whatever path the project came with, the written file reads back with it
// and the same entries: a path starting with the marker bytes gets the CRC
// layout, which the reader tells apart.
TEST(Overview, EveryProgramPathReadsBack) {
    struct PathCase {
        std::string path;
        int version;
    };
    // A single $FF is not the marker, so that path keeps version 2; two or more leading $FF bytes
    // give version 3.
    const PathCase cases[] = {{"PROG.PRG", 2},      {"", 2},
                              {"\xFF", 2},          {"\xFF\xFF", 3},
                              {"\xFF\xFFX.PRG", 3}, {"\xFF\xFF\xFF\xFF", 3}};
    for (const PathCase& c : cases) {
        // The trace uses the length because the paths hold raw $FF bytes.
        SCOPED_TRACE(c.path.size());
        Project p;
        sample_project(p);
        const Bytes written = overview_bytes(p, c.path);
        Project q;
        std::string path;
        int version = -1;
        ASSERT_EQ(parse_overview(q, written, path, version), OverviewRead::kLoaded);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(q.count, p.count);
        EXPECT_EQ(q.regions.size(), p.regions.size());
        // Read names are packed anew: from the second writing on, the bytes stay.
        const Bytes second = overview_bytes(q, path);
        Project r;
        ASSERT_EQ(parse_overview(r, second, path, version), OverviewRead::kLoaded);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(overview_bytes(r, path), second);
    }
}

// A file of only the two marker bytes is too short for a header: its bytes
// are the path, and the project saved from it opens again.
TEST(Overview, MarkerOnlyFileSavesAndOpensAgain) {
    Project p;
    std::string path;
    int version = -1;
    // The two bytes are read back as the path, and the result is still kLoaded.
    ASSERT_EQ(parse_overview(p, Bytes{0xFF, 0xFF}, path, version), OverviewRead::kLoaded);
    EXPECT_EQ(path, "\xFF\xFF");
    // These fields are set by hand before saving, and the start address is checked after the
    // second read.
    p.configured = true;
    p.start_address = 0x1000;
    add_label(p, 0x1000, "go");
    Project again;
    std::string again_path;
    ASSERT_EQ(parse_overview(again, overview_bytes(p, path), again_path, version),
              OverviewRead::kLoaded);
    EXPECT_EQ(again_path, path);
    EXPECT_EQ(again.count, 1);
    EXPECT_EQ(again.start_address, 0x1000);
}

TEST(Overview, OldVersionsAreConverted) {
    for (int v = 0; v <= 1; ++v) {
        Bytes b;
        if (v == 1) {
            // Version 1 starts with the marker, the version 1 and a zero; version 0 has no marker
            // and begins with the path.
            b = {0xFF, 0xFF, 1, 0};
        }
        put_text(b, "OLD.PRG");
        if (v == 1) {
            // Only version 1 has this byte after the path.
            b.push_back(1);
        }
        put_be(b, 0x1000);
        b.push_back(0);
        put_be(b, 1);
        b.insert(b.end(), {0, 0x00, 0x10, 0x00, 0x13});  // table $1010..$1013
        b.insert(b.end(), {0x05, 0x01});                 // bitmap byte 0: $1000
        b.insert(b.end(), {0x00, 0x01});                 // one zero byte
        // Bitmap byte 2 covers addresses from $1000 + 2 * 8 = $1010, so its top bit is $1017.
        b.insert(b.end(), {0x07, 0x80});                 // bitmap byte 2: $1017
        Project p;
        std::string path;
        int version = -1;
        ASSERT_EQ(parse_overview(p, b, path, version), OverviewRead::kLoaded);
        EXPECT_EQ(version, v);
        EXPECT_EQ(path, "OLD.PRG");
        EXPECT_TRUE(p.configured);
        EntryRecord e;
        find_entry_at(p, 0x1000, e);
        // Bitmap labels get generated names made of lbl_ plus the lower-case address.
        EXPECT_EQ(e.name, "lbl_1000");
        find_entry_at(p, 0x1017, e);
        EXPECT_EQ(e.name, "lbl_1017");
        find_entry_at(p, 0x1010, e);
        EXPECT_EQ(e.table_type, kTableBytes);
        EXPECT_EQ(e.end_address, 0x1013);
        // Two labels and the table make three entries.
        EXPECT_EQ(p.count, 3);
    }
}

// Bitmap labels past $FFFF wrap to the bottom and still end in address order.
TEST(Overview, OldLabelsPastTheTopAreSorted) {
    Bytes b;
    put_text(b, "OLD.PRG");
    put_be(b, 0xFFFF);
    b.push_back(0);
    put_be(b, 0);
    b.insert(b.end(), {0x05, 0x15});  // bits 0, 2, 4: $FFFF, $0001, $0003
    Project p;
    std::string path;
    int version = -1;
    ASSERT_EQ(parse_overview(p, b, path, version), OverviewRead::kLoaded);
    ASSERT_EQ(p.count, 3);
    // $FFFF is read first and the wrapped $0001 and $0003 after it. Yet entry_address, counted
    // from 1, returns them in ascending order.
    EXPECT_EQ(entry_address(p, 1), 0x0001);
    EXPECT_EQ(entry_address(p, 2), 0x0003);
    EXPECT_EQ(entry_address(p, 3), 0xFFFF);
    EntryRecord e;
    find_entry_at(p, 0x0003, e);
    EXPECT_EQ(e.result, 1);
}

// One damaged file: what it is, its bytes, the expected outcome, how many entries and regions
// survive, and a message substring, or nullptr when no message is checked.
struct BadCase {
    const char* what;
    Bytes bytes;
    OverviewRead outcome;
    int entries;
    int regions;
    const char* message;
};

TEST(Overview, DamagedFilesLoadWhatIsComplete) {
    const Bytes good = version2({{0xC000, "a"}, {0xC010, "b"}});
    // Fourteen regions are written, but only 12 are kept.
    Bytes many_regions = version2({{0xC000, "a"}}, 14);
    // The entries are out of order and repeat an address. Each address loads once, and at $C010
    // the name read first wins.
    Bytes unsorted = version2({{0xC010, "b"}, {0xC000, "a"}, {0xC010, "dup"}});
    // twin and TWIN differ only in case, and bad name holds a space. All three entries load, but
    // the later two get generated names.
    Bytes same_names = version2({{0xC000, "twin"}, {0xC010, "TWIN"}, {0xC020, "bad name"}});
    Bytes version4 = with_crc(good);
    // Offset 6 is the version byte behind the CRC; raising it after the CRC was taken makes the
    // check fail.
    version4[6] = 4;
    // The path AB has no terminator before the data ends.
    Bytes no_path = {0xFF, 0xFF, 2, 0, 'A', 'B'};
    // With the 20-byte header and 14-byte entries, 12 bytes end inside the header, and 36 bytes
    // hold one full entry (20 + 14 = 34). Dropping 3 bytes cuts into the region after both
    // entries.
    const BadCase cases[] = {
        {"truncated header", Bytes(good.begin(), good.begin() + 12), OverviewRead::kLoaded, 0, 0,
         "ends too early"},
        {"truncated entry", Bytes(good.begin(), good.begin() + 36), OverviewRead::kLoaded, 1, 0,
         "ends too early"},
        {"truncated region", Bytes(good.begin(), good.end() - 3), OverviewRead::kLoaded, 2, 0,
         "ends too early"},
        {"path without terminator", no_path, OverviewRead::kLoaded, 0, 0, "ends too early"},
        {"fourteen regions", many_regions, OverviewRead::kLoaded, 1, 12, nullptr},
        {"unsorted and duplicate", unsorted, OverviewRead::kLoaded, 2, 1, nullptr},
        {"refused names", same_names, OverviewRead::kLoaded, 3, 1, nullptr},
        {"version above 3", version4, OverviewRead::kBadFile, 0, 0, "bad CRC"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        Project p;
        Recorder rec;
        rec.attach(p);
        std::string path;
        int version = 0;
        EXPECT_EQ(parse_overview(p, c.bytes, path, version), c.outcome);
        EXPECT_EQ(p.count, c.entries);
        EXPECT_EQ(static_cast<int>(p.regions.size()), c.regions);
        if (c.message != nullptr) {
            EXPECT_TRUE(rec.saw(c.message));
        }
        // In each case the loaded entries are strictly ascending by address, counted from 1.
        for (int i = 2; i <= p.count; ++i) {
            EXPECT_LT(entry_address(p, i - 1), entry_address(p, i));
        }
    }
    Project p;
    std::string path;
    int version = 0;
    parse_overview(p, unsorted, path, version);
    EntryRecord e;
    find_entry_at(p, 0xC010, e);
    EXPECT_EQ(e.name, "b");  // the first of the two is kept
    Project q;
    parse_overview(q, same_names, path, version);
    find_entry_at(q, 0xC010, e);
    EXPECT_EQ(e.name, "lbl_c010");
    find_entry_at(q, 0xC020, e);
    EXPECT_EQ(e.name, "lbl_c020");
}

TEST(Overview, MoreThanSixThousandEntriesStopAtTheTable) {
    std::vector<std::pair<std::uint16_t, std::string>> entries;
    // kMaxEntries + 5 unnamed entries, at addresses 0 upward.
    for (int i = 0; i < kMaxEntries + 5; ++i) {
        entries.emplace_back(static_cast<std::uint16_t>(i), "");
    }
    Bytes b = version2(entries);
    // Unnamed entries with the separator flag are kept.
    Project p;
    std::string path;
    int version = 0;
    EXPECT_EQ(parse_overview(p, b, path, version), OverviewRead::kLoaded);
    // Only kMaxEntries are kept, yet the region after the extra entries is still read.
    EXPECT_EQ(p.count, kMaxEntries);
    EXPECT_EQ(p.regions.size(), 1u);
}

TEST(Overview, RegionsPastTheFileAreDropped) {
    Project p;
    make_prg(p, 0x0801, Bytes(10, 0xEA));
    // Two regions are added; after dropping, the only region left has file offset 2.
    p.regions.push_back(Region{50, 0x2000, 0, 2, {}});
    p.regions.push_back(Region{8, 0xFFFE, 0, 3, {}});
    sort_regions(p);
    drop_bad_regions(p);
    ASSERT_EQ(p.regions.size(), 1u);
    EXPECT_EQ(p.regions[0].file_offset, 2u);
}

}  // namespace
