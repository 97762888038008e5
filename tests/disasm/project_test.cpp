// The entry table, pools, bitmaps, regions and label operations.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "disasm/project.h"
#include "tests/disasm/disasm_fixture.h"

namespace {

using namespace vellum::disasm;
using vellum::disasm::testing::add_label;
using vellum::disasm::testing::make_prg;
using vellum::disasm::testing::make_project;

struct Recorder {
    std::vector<std::string> messages;
    MessageSink sink() {
        return [this](const std::string& text) { messages.push_back(text); };
    }
};

// add_label takes the addresses out of order, yet entry_address read from index 1 up to count
// gives them in ascending order, so the table stays sorted after each add. The names are decimal:
// 0x1800 is 6144, which gives "l6144". find_entry_at sets result to 1 only on an exact address
// hit, and $1801 gives 0. The lookup by "L4096" finds the entry stored as "l4096", so
// find_entry_named ignores case.
TEST(EntryTable, StoresSortsAndFindsByAddress) {
    Project p;
    for (std::uint16_t a : {0x2000, 0x1000, 0x3000, 0x1800}) {
        ASSERT_TRUE(add_label(p, a, "l" + std::to_string(a)));
    }
    EXPECT_EQ(p.count, 4);
    std::vector<std::uint16_t> order;
    for (int i = 1; i <= p.count; ++i) {
        order.push_back(entry_address(p, i));
    }
    EXPECT_EQ(order, (std::vector<std::uint16_t>{0x1000, 0x1800, 0x2000, 0x3000}));
    EntryRecord r;
    find_entry_at(p, 0x1800, r);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.name, "l6144");
    find_entry_at(p, 0x1801, r);
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(bit_set(p.label_map, 0x2000));
    EXPECT_FALSE(bit_set(p.label_map, 0x2001));
    // The record is cleared before the name lookup so that the result and address left by the last
    // find_entry_at cannot decide the outcome.
    r = clear_entry_record();
    r.name = "L4096";
    find_entry_named(p, r);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.address, 0x1000);
}

// record_a and record_b hold the two halves of one entry. Addresses are stored high byte first:
// 0x1234 becomes 0x12, 0x34. The table shape byte packs the width above bit 3 and the base below
// it: 6 << 3 is 0x30, ORed with kBaseBinary. kMarkKept is set along with the two flags that were
// asked for. The comment reference is itself a big-endian pair. The note_map bit is set for the
// entry's address.
TEST(EntryTable, RecordsAreBigEndianAndFlagsLaidOut) {
    Project p;
    EntryRecord r;
    r.address = 0x1234;
    r.name = "abc";
    r.table_type = kTableWords;
    r.end_address = 0x1240;
    r.width = 6;
    r.base = kBaseBinary;
    r.allow_labels = true;
    r.separator = true;
    r.region_number = 3;
    r.comment = "note";
    store_entry(p, r);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(p.record_a[kAAddress], 0x12);
    EXPECT_EQ(p.record_a[kAAddress + 1], 0x34);
    EXPECT_EQ(p.record_a[kASecond], 0x12);
    EXPECT_EQ(p.record_a[kASecond + 1], 0x40);
    EXPECT_EQ(p.record_a[kAName + 1], 2);  // first run starts at 1, a zero before the name
    EXPECT_EQ(p.record_b[kBFlags], kTableWords);
    EXPECT_EQ(p.record_b[kBTableShape], (6 << 3) | kBaseBinary);
    EXPECT_EQ(p.record_b[kBMarks], kMarkKept | kMarkSeparator | kMarkAllowLabels);
    EXPECT_EQ(p.record_b[kBRegion], 3);
    EXPECT_EQ((p.record_b[kBComment] << 8) | p.record_b[kBComment + 1], 2);
    EXPECT_EQ(pool_text(p.comments, 1), "note");
    EXPECT_TRUE(bit_set(p.note_map, 0x1234));
}

// Storing a name longer than eight characters keeps only its first eight, so "abcdefghij" is read
// back as "abcdefgh".
TEST(EntryTable, LongNamesAreCutToEight) {
    Project p;
    ASSERT_TRUE(add_label(p, 0xC000, "abcdefghij"));
    EntryRecord r;
    find_entry_at(p, 0xC000, r);
    EXPECT_EQ(r.name, "abcdefgh");
}

// An entry with no content is not kept, but the store still reports success (result 1), and count
// stays 0. Clearing the name of an existing label removes the entry and clears its label_map bit.
TEST(EntryTable, EmptyEntriesAreNotKept) {
    Project p;
    EntryRecord r;
    r.address = 0x1000;
    store_entry(p, r);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(p.count, 0);
    ASSERT_TRUE(add_label(p, 0x1000, "one"));
    ASSERT_TRUE(add_label(p, 0x2000, "two"));
    find_entry_at(p, 0x1000, r);
    r.name.clear();
    store_entry(p, r);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(p.count, 1);
    EXPECT_FALSE(bit_set(p.label_map, 0x1000));
    // The tests sort after a change before they look up by address again.
    sort_entries(p);
    find_entry_at(p, 0x2000, r);
    EXPECT_EQ(r.name, "two");
    // The freed name space is used again first.
    ASSERT_TRUE(add_label(p, 0x3000, "six"));
    find_entry_at(p, 0x3000, r);
    // "one" sat at offset 2, the first name after the leading zero of the pool, and "six" lands in
    // that freed space.
    EXPECT_EQ(r.name_offset, 2);
}

// The table is filled to kMaxEntries. The next store gets result 0 and posts exactly one message.
// Removing one entry then frees a place, and the same store succeeds.
TEST(EntryTable, TheEntryAfterSixThousandIsRefusedOnce) {
    Project p;
    Recorder rec;
    p.message = rec.sink();
    // Each of these addresses is distinct, and setting only the separator flag is enough to make
    // the entry count as kept.
    for (int i = 0; i < kMaxEntries; ++i) {
        EntryRecord r;
        r.address = static_cast<std::uint16_t>(i);
        r.separator = true;
        store_entry(p, r);
        ASSERT_EQ(r.result, 1);
    }
    EntryRecord r;
    r.address = 0xF000;
    r.separator = true;
    store_entry(p, r);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(p.count, kMaxEntries);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_NE(rec.messages[0].find("Array full, cannot add any more labels."), std::string::npos);
    sort_entries(p);
    // Turning off the separator of the entry at address 5 leaves it empty, so the store removes it
    // and count drops by one.
    find_entry_at(p, 5, r);
    r.separator = false;
    store_entry(p, r);
    ASSERT_EQ(p.count, kMaxEntries - 1);
    r = clear_entry_record();
    r.address = 0xF000;
    r.separator = true;
    store_entry(p, r);
    EXPECT_EQ(r.result, 1);
}

// When the name cannot be placed, the whole entry is refused: result 0 and count 0, even though
// the comment alone would make it non-empty. One message is posted.
TEST(EntryTable, NoRoomForANameKeepsTheEntry) {
    Project p;
    Recorder rec;
    p.message = rec.sink();
    // Fill the name pool so that no run of 4 zero bytes is left.
    for (std::size_t i = 0; i < p.names.size(); ++i) {
        p.names[i] = i % 3 == 0 ? 0 : 'x';
    }
    EntryRecord r;
    r.address = 0x1000;
    r.name = "ab";
    r.comment = "kept";
    store_entry(p, r);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(p.count, 0);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_NE(rec.messages[0].find("There is no more room in the name array."), std::string::npos);
}

// A full comment pool behaves differently from a full name pool. The entry is still stored with
// result 1, comment_index is 0 to show there is no comment, and a single message is posted.
TEST(EntryTable, NoRoomForACommentStoresWithout) {
    Project p;
    Recorder rec;
    p.message = rec.sink();
    for (std::size_t i = 0; i < p.comments.size(); ++i) {
        p.comments[i] = i % 3 == 0 ? 0 : 'x';
    }
    EntryRecord r;
    r.address = 0x1000;
    r.name = "ab";
    r.comment = "lost";
    store_entry(p, r);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.comment_index, 0);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_NE(rec.messages[0].find("No room left for more comments."), std::string::npos);
}

// A linear congruential generator seeded with 99 makes 3000 mixed stores and removals on addresses
// 0 to 899. A std::map mirrors what the table should hold. Because the map iterates in address
// order, its i-th element must match the table's entry at index i, counting from 1.
TEST(EntryTable, ManyStoresAndRemovalsStaySortedAndFindable) {
    Project p;
    std::map<std::uint16_t, std::string> expected;
    std::uint32_t x = 99;
    for (int step = 0; step < 3000; ++step) {
        x = x * 1103515245u + 12345u;
        const std::uint16_t address = static_cast<std::uint16_t>((x >> 8) % 900);
        EntryRecord r;
        find_entry_at(p, address, r);
        // Only an entry that exists and has bit 16 of x set is removed; every other step stores or
        // overwrites.
        if (r.result == 1 && (x & 0x10000) != 0) {
            r.name.clear();  // with the comment gone too it is removed
            r.comment.clear();
            store_entry(p, r);
            expected.erase(address);
        } else {
            if (r.result != 1) {
                r = clear_entry_record();
                r.address = address;
            }
            r.name = "n" + std::to_string((x >> 4) % 100000) + "_" + std::to_string(step % 7);
            // The comment is 1 to 30 'c' characters long, so the comment pool is exercised
            // alongside the name pool.
            r.comment = std::string(1 + (x >> 20) % 30, 'c');
            store_entry(p, r);
            ASSERT_EQ(r.result, 1);
            // The mirror keeps the first eight characters, matching the cut made on store.
            expected[address] = r.name.substr(0, 8);
        }
        sort_entries(p);
        // The count must match after every single step, not just at the end.
        ASSERT_EQ(p.count, static_cast<int>(expected.size()));
    }
    int i = 1;
    for (const auto& [address, name] : expected) {
        ASSERT_EQ(entry_address(p, i), address);
        EntryRecord r;
        find_entry_at(p, address, r);
        EXPECT_EQ(r.name, name);
        ++i;
    }
}

// The same stores and removals with and without the address index of a
// pass: every lookup during the pass finds what was stored, a table stored
// meanwhile is found at once, and at the end of the pass the records and
// the name pool are those of the run that sorted after every store.
TEST(EntryTable, AnAddressIndexPassEndsWithTheSameTable) {
    // indexed opens an address index and keeps it open for the whole run, while plain never uses
    // one.
    Project plain;
    Project indexed;
    open_address_index(indexed);
    std::uint32_t x = 4711;
    std::map<std::uint16_t, std::string> expected;
    for (int step = 0; step < 2000; ++step) {
        x = x * 1103515245u + 12345u;
        // This limits the addresses to 0 to 699, so many steps land on an address that is already
        // used.
        const std::uint16_t address = static_cast<std::uint16_t>((x >> 8) % 700);
        // Removal of an entry that is there; otherwise a store.
        const bool remove = (x & 0x30000) == 0x30000 && expected.count(address) != 0;
        const bool table = step == 1000;
        for (Project* p : {&plain, &indexed}) {
            EntryRecord r;
            find_entry_at(*p, address, r);
            if (r.result == 1 && remove) {
                r.name.clear();
                r.comment.clear();
                // The table type is cleared as well, so that the step-1000 table entry does not
                // stay behind as a non-empty entry.
                r.table_type = 0;
            } else {
                if (r.result != 1) {
                    r = clear_entry_record();
                    r.address = address;
                }
                r.name = "n" + std::to_string((x >> 4) % 100000);
                // At step 1000 only, the entry becomes a byte table covering address to address+3.
                if (table) {
                    r.table_type = kTableBytes;
                    r.end_address = static_cast<std::uint16_t>(address + 3);
                }
            }
            store_entry(*p, r);
            ASSERT_EQ(r.result, 1);
            sort_entries(*p);
        }
        if (remove) {
            expected.erase(address);
        } else {
            expected[address] = "n" + std::to_string((x >> 4) % 100000);
        }
        EntryRecord found;
        find_entry_at(indexed, address, found);
        // The step number is streamed so that a failure shows which step it happened at.
        EXPECT_EQ(found.result == 1, !remove) << step;
        if (table) {
            // A table stored during the pass is found straight away through its last address, and
            // what is found is the index of the entry just stored.
            EXPECT_EQ(find_table_at(indexed, static_cast<std::uint16_t>(address + 3)), found.index);
        }
    }
    for (const auto& [address, name] : expected) {
        EntryRecord r;
        find_entry_at(indexed, address, r);
        EXPECT_EQ(r.name, name.substr(0, 8)) << address;
    }
    // After close_address_index, index_of is empty, and the raw record arrays, name pool, table
    // map and tables summary must match byte for byte those of the run that sorted after each
    // store.
    close_address_index(indexed);
    EXPECT_TRUE(indexed.index_of.empty());
    ASSERT_EQ(indexed.count, plain.count);
    ASSERT_EQ(indexed.count, static_cast<int>(expected.size()));
    EXPECT_TRUE(indexed.record_a == plain.record_a);
    EXPECT_TRUE(indexed.record_b == plain.record_b);
    EXPECT_TRUE(indexed.names == plain.names);
    EXPECT_TRUE(indexed.table_map == plain.table_map);
    EXPECT_EQ(indexed.tables.first_index, plain.tables.first_index);
}

// A name stored again in its old place (a label turned into a link keeps
// its name) stays there, and the next new name still goes behind the last
// one, the scan starting where it did.
TEST(EntryTable, ANameStoredAgainKeepsItsPlace) {
    // Three labels are stored one after another, so their names sit one behind the other in the
    // pool.
    Project p;
    std::vector<std::uint16_t> offsets;
    for (std::uint16_t a : {0x1000, 0x1001, 0x1002}) {
        ASSERT_TRUE(add_label(p, a, "name" + std::to_string(a - 0x1000)));
    }
    auto name_offset = [&p](std::uint16_t address) {
        EntryRecord r;
        find_entry_at(p, address, r);
        return r.name_offset;
    };
    const std::uint16_t first = name_offset(0x1000);
    const std::uint16_t last = name_offset(0x1002);
    // The scan start is taken before the re-store so the test can show that storing the same name
    // again does not move it.
    const std::size_t scan_from = p.name_scan_from;
    EntryRecord r;
    find_entry_at(p, 0x1001, r);
    const std::uint16_t middle = r.name_offset;
    // Only the link fields change, and the name stays the same as the one already in the pool.
    r.link = true;
    r.link_offset = 1;
    store_entry(p, r);
    sort_entries(p);
    EXPECT_EQ(name_offset(0x1000), first);
    EXPECT_EQ(name_offset(0x1001), middle);
    EXPECT_EQ(name_offset(0x1002), last);
    EXPECT_EQ(p.name_scan_from, scan_from);
    ASSERT_TRUE(add_label(p, 0x1003, "name3"));
    EXPECT_EQ(name_offset(0x1003), last + 6);  // "name2", a zero, then the new name
}

// The tables are added in descending order. The summary still reports the lowest start, 0x1000,
// and the highest end, 0x200F, over both tables. find_table_at returns a nonzero index for any
// address from a table's start through its end inclusive, and 0 outside, so 0x1004 is just past
// the text table. table_map marks each covered address up to and including the end.
TEST(Tables, MapAndSummaryFollowTheEntries) {
    Project p;
    vellum::disasm::testing::add_table(p, 0x2000, 0x200F, kTableBytes, kBaseHex, 8);
    vellum::disasm::testing::add_table(p, 0x1000, 0x1003, kTableText, kBaseHex, 0);
    EXPECT_EQ(p.tables.count, 2);
    EXPECT_EQ(p.tables.lowest_start, 0x1000);
    EXPECT_EQ(p.tables.highest_end, 0x200F);
    EXPECT_NE(find_table_at(p, 0x1003), 0);
    EXPECT_EQ(find_table_at(p, 0x1004), 0);
    EXPECT_NE(find_table_at(p, 0x2008), 0);
    EXPECT_TRUE(bit_set(p.table_map, 0x200F));
    EXPECT_FALSE(bit_set(p.table_map, 0x2010));
}

// make_prg puts two load-address bytes in front of the code, so the only region starts at file
// offset 2, which maps to 0x0801. The 16 code bytes cover 0x0801 to 0x0810, which are offsets 2 to
// 17. One address past either end gives -1. Offset 5 is 3 bytes in, which is 0x0804. region_start
// is true only at the region's first offset.
TEST(Regions, DefaultRegionAndAddressMapping) {
    Project p;
    make_prg(p, 0x0801, std::vector<std::uint8_t>(16, 0xEA));
    ASSERT_EQ(p.regions.size(), 1u);
    EXPECT_EQ(p.regions[0].file_offset, 2u);
    EXPECT_EQ(p.regions[0].code_address, 0x0801);
    EXPECT_EQ(p.regions[0].number, 1);
    EXPECT_EQ(address_to_offset(p, 0x0801), 2);
    EXPECT_EQ(address_to_offset(p, 0x0810), 17);
    EXPECT_EQ(address_to_offset(p, 0x0811), -1);
    EXPECT_EQ(address_to_offset(p, 0x0800), -1);
    const Placement at = offset_to_address(p, 5);
    EXPECT_TRUE(at.found);
    EXPECT_FALSE(at.region_start);
    EXPECT_EQ(at.address, 0x0804);
    EXPECT_TRUE(offset_to_address(p, 2).region_start);
}

// The first region covers offsets 0 to 15, which map to 0xC000 to 0xC00F. The added region starts
// at offset 16, which maps to 0x1000. Offset 20 is 4 bytes into it, which is 0x1004. 0x100F is
// offset 31, the last of the 32 bytes, so it is inside a region.
TEST(Regions, EachRegionRunsForItsOwnByteCount) {
    Project p;
    make_project(p, 0xC000, std::vector<std::uint8_t>(32, 0xEA));
    // The fields, in order, are file_offset, code_address, flags, number and the kept bytes.
    p.regions.push_back(Region{16, 0x1000, 0, 2, {}});
    sort_regions(p);
    EXPECT_EQ(address_to_offset(p, 0xC00F), 15);
    EXPECT_EQ(address_to_offset(p, 0xC010), -1);  // past the first region's 16 bytes
    EXPECT_EQ(address_to_offset(p, 0x1000), 16);
    EXPECT_EQ(offset_to_address(p, 20).address, 0x1004);
    EXPECT_TRUE(outside_regions(p, 0xC010));
    EXPECT_FALSE(outside_regions(p, 0x100F));
}

// make_label_name prefixes the name by kind and writes the address in lowercase hex. The zero-page
// kind uses two digits only while the address fits in a byte. An unlisted kind such as 9 gets the
// same "lbl_" prefix as kKindLabel.
TEST(Labels, GeneratedNamesAndCollisions) {
    Project p;
    EntryRecord r;
    r.address = 0xC000;
    r.label_kind = kKindSub;
    make_label_name(p, r);
    EXPECT_EQ(r.name, "sub_c000");
    r.label_kind = kKindZeroPage;
    r.address = 0x00FB;
    make_label_name(p, r);
    EXPECT_EQ(r.name, "zp_fb");
    r.address = 0x0123;  // a zero-page kind above $ff keeps every digit
    make_label_name(p, r);
    EXPECT_EQ(r.name, "zp_123");
    r.label_kind = 9;
    r.address = 0x1234;
    make_label_name(p, r);
    EXPECT_EQ(r.name, "lbl_1234");
    // Once "lbl_1234" is taken, asking for a label for 0x1234 gives a different eight-character
    // name: "lbl_" followed by four decimal digits.
    ASSERT_TRUE(add_label(p, 0x2000, "lbl_1234"));
    r.label_kind = kKindLabel;
    make_label_name(p, r);
    ASSERT_EQ(r.name.size(), 8u);
    EXPECT_EQ(r.name.substr(0, 4), "lbl_");
    EXPECT_NE(r.name, "lbl_1234");
    for (char c : r.name.substr(4)) {
        EXPECT_TRUE(c >= '0' && c <= '9');
    }
}

// The first assign_rom_labels call returns 1 and adds one entry for each of the 157 memory-map
// names, each with region number 0. A second call returns 0 and adds nothing. With short_rom set,
// a label the user already has at 0xD012 is kept, and the others are named "_" plus the lowercase
// hex address.
TEST(Labels, RomLabelsBothStylesAndASecondRun) {
    Project p;
    EXPECT_EQ(memory_map_names().size(), 157u);
    EXPECT_EQ(assign_rom_labels(p), 1);
    EXPECT_EQ(p.count, 157);
    EntryRecord r;
    find_entry_at(p, 0xD012, r);
    EXPECT_EQ(r.name, "raster");
    EXPECT_EQ(r.region_number, 0);
    find_entry_at(p, 0x0001, r);
    EXPECT_TRUE(r.zero_page);
    EXPECT_EQ(assign_rom_labels(p), 0);

    Project q;
    q.options.short_rom = 1;
    ASSERT_TRUE(add_label(q, 0xD012, "mine"));
    EXPECT_EQ(assign_rom_labels(q), 1);
    find_entry_at(q, 0xD012, r);
    EXPECT_EQ(r.name, "mine");
    find_entry_at(q, 0xFFD2, r);
    EXPECT_EQ(r.name, "_ffd2");
}

// relocate_entries moves labels inside the program's region by the given delta, so 0x0810 with -2
// becomes 0x080E, and the label_map bits move with them. The label at 0xD012 lies outside the
// program and stays where it is.
TEST(Relocation, ProgramLabelsMoveRomLabelsStay) {
    Project p;
    make_prg(p, 0x0801, std::vector<std::uint8_t>(64, 0xEA));
    ASSERT_TRUE(add_label(p, 0x0810, "inside"));
    ASSERT_TRUE(add_label(p, 0xD012, "raster"));
    relocate_entries(p, 0x0801, -2);  // the skip flag turned on
    EntryRecord r;
    find_entry_at(p, 0x080E, r);
    EXPECT_EQ(r.name, "inside");
    find_entry_at(p, 0xD012, r);
    EXPECT_EQ(r.name, "raster");
    EXPECT_TRUE(bit_set(p.label_map, 0x080E));
    EXPECT_FALSE(bit_set(p.label_map, 0x0810));
}

}  // namespace
