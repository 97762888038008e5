// Names and type bytes written into disk images, tape slots and PC64
// headers; the texts and starting values of the boxes; the visit order.
#include "ops/image_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/cbm_layout.h"
#include "formats/pc64.h"
#include "formats/t64.h"
#include "ops/attribute_text.h"
#include "ops/command_util.h"
#include "ops/size_text.h"
#include "tests/formats/disk_fixture.h"

namespace {

using namespace vellum::formats;
using namespace vellum::formats::test;
using vellum::ops::SlotEdit;

// A D64 with three files; the entries' slots are 0x00, 0x20, 0x40 of 18/1.
struct ThreeFiles {
    // Exercises the edits vellum::ops makes inside images: renaming disk directory entries,
    // setting their type byte, renaming T64 tape slots and renaming the PC64 header name. It also
    // covers the type box's starting values, the number, size, date and time texts, the size base
    // for each container kind and the order a selection is visited in. Disk tests build a D64
    // through DiskBuilder, open a Session on it and read the raw directory bytes back through
    // slot_name and slot_type. Each rename names its entry by listed position and old name, so
    // tests can check what happens when the listing no longer matches the image.
    ThreeFiles() : builder(kContainerD64) {
        builder.add_file("FIRST", 0x82, pattern_bytes(300, 1));
        builder.add_file("SECOND", 0x81, pattern_bytes(100, 2));
        builder.add_file("THIRD", 0x82, pattern_bytes(600, 3));
    }
    // Reads the 16 name bytes at offset 5 of a 32-byte slot in sector 18/1; for slot 1 they start
    // at byte 37 of that sector.
    std::string slot_name(const Session& s, int slot) const {
        const auto& bytes = s.io->bytes();
        const std::size_t at = sector_position(s.image, 18, 1) + slot * 32 + 5;
        return std::string(bytes.begin() + static_cast<long>(at),
                           bytes.begin() + static_cast<long>(at) + 16);
    }
    std::uint8_t slot_type(const Session& s, int slot) const {
        // The type byte is at offset 2 of the slot, for example byte 34 for slot 1.
        return s.io->bytes()[sector_position(s.image, 18, 1) + slot * 32 + 2];
    }
    DiskBuilder builder;
};

TEST(DiskRename, PaddingFullLengthAndTheHeaderBlockException) {
    struct Case {
        std::string new_name;
        std::string written;
    };
    const std::string pad(1, '\xA0');
    // Shorter names are padded with 0xA0 to the full 16 bytes; a 16-character name fills the field
    // without padding.
    const std::vector<Case> cases = {
        {"A", "A" + std::string(15, '\xA0')},
        {"SIXTEEN CHARS XX", "SIXTEEN CHARS XX"},
        {"NEW", "NEW" + std::string(13, '\xA0')},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh disk, so every rename starts from the original names.
        ThreeFiles disk;
        Session s(disk.builder);
        DiskSession session = s.get();
        // Position 2 with old name SECOND is slot 1; the last argument is the entry's start track
        // and sector, {1, 0} here.
        EXPECT_EQ(vellum::ops::rename_disk_entry(session, 2, "SECOND", c.new_name, {1, 0}),
                  SlotEdit::kDone);
        EXPECT_EQ(disk.slot_name(s, 1), c.written) << c.new_name;
        // The neighbouring slots keep their names.
        EXPECT_EQ(disk.slot_name(s, 0).substr(0, 5), "FIRST");
        EXPECT_EQ(disk.slot_name(s, 2).substr(0, 5), "THIRD");
    }
    // A taken name sends the user back, unless the entry starts on the
    // directory track's sector 0 or 1.
    ThreeFiles disk;
    Session s(disk.builder);
    DiskSession session = s.get();
    // With start {1, 0}, the taken name THIRD returns kExists and nothing is written.
    EXPECT_EQ(vellum::ops::rename_disk_entry(session, 2, "SECOND", "THIRD", {1, 0}),
              SlotEdit::kExists);
    EXPECT_EQ(disk.slot_name(s, 1).substr(0, 6), "SECOND");
    // The same request with start {18, 1} is carried out, leaving two entries named THIRD.
    EXPECT_EQ(vellum::ops::rename_disk_entry(session, 2, "SECOND", "THIRD", {18, 1}),
              SlotEdit::kDone);
    EXPECT_EQ(disk.slot_name(s, 1).substr(0, 5), "THIRD");
}

TEST(DiskRename, D80AndD81DirectoriesTakeTheNameToo) {
    // Four further container kinds, each with its own directory layout.
    for (const std::uint8_t type : {kContainerD80, kContainerD82, kContainerD81, kContainerD71}) {
        DiskBuilder builder(type);
        builder.add_file("ONE", 0x82, pattern_bytes(300, 1));
        builder.add_file("TWO", 0x82, pattern_bytes(300, 2));
        Session s(builder);
        DiskSession session = s.get();
        EXPECT_EQ(vellum::ops::rename_disk_entry(session, 2, "TWO", "RENAMED", {1, 0}),
                  SlotEdit::kDone)
            << int(type);
        // After the rename, the entry is found as RENAMED at position 2 and TWO is gone, while ONE
        // is untouched.
        const vellum::ops::FoundSlot slot = vellum::ops::find_listed_slot(session, 2, "RENAMED");
        EXPECT_TRUE(slot.found) << int(type);
        EXPECT_FALSE(vellum::ops::find_listed_slot(session, 1, "TWO").found) << int(type);
        EXPECT_TRUE(vellum::ops::find_listed_slot(session, 1, "ONE").found) << int(type);
    }
}

TEST(DiskRename, EntryMovedSinceListingAndADirectoryLoop) {
    ThreeFiles disk;
    Session s(disk.builder);
    DiskSession session = s.get();
    // Position 3 holds THIRD: SECOND lies before it and is not found.
    EXPECT_EQ(vellum::ops::rename_disk_entry(session, 3, "SECOND", "X", {1, 0}),
              SlotEdit::kNotFound);
    // A name that no slot holds also gives kNotFound.
    EXPECT_EQ(vellum::ops::rename_disk_entry(session, 1, "GONE", "X", {1, 0}), SlotEdit::kNotFound);
    // A directory sector linking to itself ends the walk.
    auto bytes = s.io->bytes();
    // The directory sector's link is set to 18 and 1, its own position, and the search must still
    // end with kNotFound.
    s.io->bytes()[sector_position(s.image, 18, 1)] = 18;
    s.io->bytes()[sector_position(s.image, 18, 1) + 1] = 1;
    EXPECT_EQ(vellum::ops::rename_disk_entry(session, 1, "NOT THERE", "X", {1, 0}),
              SlotEdit::kNotFound);
    // A link outside the geometry as well.
    s.io->bytes()[sector_position(s.image, 18, 1)] = 99;
    EXPECT_EQ(vellum::ops::rename_disk_entry(session, 1, "NOT THERE", "X", {1, 0}),
              SlotEdit::kNotFound);
    // A read-only image is not written.
    MemoryImage read_only(bytes, false);
    // Reuses the disk's descriptor, buffer, options and prompter, but goes through the read-only
    // copy.
    DiskSession ro{read_only, s.image, s.buffer, s.options, s.prompter};
    EXPECT_EQ(vellum::ops::rename_disk_entry(ro, 1, "FIRST", "X", {1, 0}), SlotEdit::kWriteFailed);
    // The refused write leaves every byte of the read-only copy unchanged.
    EXPECT_EQ(read_only.bytes(), bytes);
}

TEST(DiskType, BytesForEachChoice) {
    struct Case {
        int choice;
        std::uint8_t old_byte;
        bool locked;
        bool closed;
        std::uint8_t byte;
        bool defaulted;
    };
    // Each byte traces as the choice in the low bits, plus 0x80 when closed and 0x40 when locked:
    // choice 2, closed and locked, gives 0xC2, and choice 1, locked and open, gives 0x41. Choice 0
    // when not closed is the one case forced to 0x80 with defaulted set.
    const std::vector<Case> cases = {
        {0, 0x82, false, false, 0x80, true},  // $00 becomes $80 with a warning
        {0, 0x82, false, true, 0x80, false},
        {6, 0x82, false, true, 0x86, false},  // "!!!" is 6
        {2, 0x81, true, true, 0xC2, false},
        {1, 0x82, true, false, 0x41, false},
        {vellum::ops::kKeepType, 0x84, false, true, 0x84, false},
        {vellum::ops::kKeepType, 0xC3, true, false, 0x43, false},
    };
    for (const Case& c : cases) {
        bool defaulted = false;
        // With kKeepType, the old byte's low bits stay and the flags are applied afresh: 0xC3 with
        // locked set and closed clear gives 0x43.
        EXPECT_EQ(vellum::ops::c64_type_byte(c.choice, c.old_byte, c.locked, c.closed, defaulted),
                  c.byte)
            << c.choice;
        EXPECT_EQ(defaulted, c.defaulted) << c.choice;
    }
    ThreeFiles disk;
    Session s(disk.builder);
    DiskSession session = s.get();
    bool defaulted = false;
    // Position 3 with THIRD is slot 2; choice 6, not locked, closed, writes 0x86, and slot 1 keeps
    // 0x81.
    EXPECT_EQ(vellum::ops::set_disk_entry_type(session, 3, "THIRD", 6, false, true, defaulted),
              SlotEdit::kDone);
    EXPECT_EQ(disk.slot_type(s, 2), 0x86);
    EXPECT_EQ(disk.slot_type(s, 1), 0x81);
    // FIRST sits at slot 0, before position 3, so it is not found there.
    EXPECT_EQ(vellum::ops::set_disk_entry_type(session, 3, "FIRST", 1, false, true, defaulted),
              SlotEdit::kNotFound);
}

TEST(C64Box, StartingValues) {
    struct Case {
        bool tagged;
        std::uint8_t byte;
        int row;
        bool locked;
        bool closed;
    };
    // 0x82 starts on row 2, closed; 0x41 starts on row 1, locked and open; a tagged selection
    // starts on row 0, closed, whatever its byte.
    const std::vector<Case> cases = {
        {false, 0x00, 0, false, true},  // a $00 slot starts on Del, Closed
        {false, 0x82, 2, false, true}, {false, 0x41, 1, true, false},
        {false, 0x86, 0, false, true},  // past Rel: Del
        {true, 0x82, 0, false, true},   // tagged: No change, Closed
    };
    for (const Case& c : cases) {
        const vellum::ops::C64Start start = vellum::ops::c64_start_values(c.tagged, c.byte);
        EXPECT_EQ(start.type_row, c.row) << int(c.byte);
        EXPECT_EQ(start.locked, c.locked) << int(c.byte);
        EXPECT_EQ(start.closed, c.closed) << int(c.byte);
    }
}

TEST(TapeAndPc64Rename, PaddingOfEachKind) {
    std::vector<std::uint8_t> tape = new_tape_image(2, "TAPE");
    // One used slot: data at 0x80, named "OLD".
    const std::size_t slot = static_cast<std::size_t>(t64_slot_position(0));
    // Slot 0 is filled in by hand: entry type 1, file type 0x82, data offset 0x80, and the name
    // OLD padded with spaces.
    tape[slot + t64_slot::kEntryType] = 1;
    tape[slot + t64_slot::kFileType] = 0x82;
    tape[slot + t64_slot::kDataOffset] = 0x80;
    for (std::size_t i = 0; i < 16; ++i) {
        tape[slot + t64_slot::kName + i] = i < 3 ? "OLD"[i] : ' ';
    }
    // Grows the image to 0x90 bytes filled with 0x11, so the data offset 0x80 lies inside it.
    tape.resize(0x90, 0x11);
    MemoryImage io(tape);
    // The slot is found by its data offset together with the old name, and the new name is padded
    // with spaces to 16 bytes.
    EXPECT_EQ(vellum::ops::rename_tape_entry(io, 0x80, "OLD", "NEW NAME"), SlotEdit::kDone);
    EXPECT_EQ(std::string(io.bytes().begin() + static_cast<long>(slot + t64_slot::kName),
                          io.bytes().begin() + static_cast<long>(slot + t64_slot::kName + 16)),
              "NEW NAME        ");
    // The same name at another data offset is not found.
    EXPECT_EQ(vellum::ops::rename_tape_entry(io, 0x88, "NEW NAME", "X"), SlotEdit::kNotFound);

    const auto header = pc64_header("LONGER OLD NAME");
    std::vector<std::uint8_t> pc64(header.begin(), header.end());
    // Two bytes follow the header; the rename must leave them as they are, since the whole image
    // is compared.
    pc64.push_back(0x01);
    pc64.push_back(0x08);
    MemoryImage p(pc64);
    // The PC64 name is padded with zero bytes instead: AB followed by 14 zeros.
    EXPECT_EQ(vellum::ops::rename_pc64_header(p, "AB"), SlotEdit::kDone);
    std::vector<std::uint8_t> want = pc64;
    for (std::size_t i = 0; i < 16; ++i) {
        want[pc64::kName + i] = i == 0 ? 'A' : i == 1 ? 'B' : 0;
    }
    EXPECT_EQ(p.bytes(), want);
}

TEST(Texts, NumbersPercentagesDatesAndTimes) {
    using namespace vellum::ops;
    // A comma goes in every three digits from the right, and none below 1000.
    EXPECT_EQ(with_thousands(0), "0");
    EXPECT_EQ(with_thousands(99), "99");
    EXPECT_EQ(with_thousands(999), "999");
    EXPECT_EQ(with_thousands(1000), "1,000");
    EXPECT_EQ(with_thousands(1234567), "1,234,567");
    EXPECT_EQ(count_text(false, 7), "???  ");
    EXPECT_EQ(count_text(true, 7), "7    ");
    EXPECT_EQ(size_text(false, 7), "Unknown      ");
    EXPECT_EQ(size_text(true, 12345), "12,345       ");
    // The first argument is shown as a share of the second, to two decimals: 100 of 664 is
    // 15.0602, shown as 15.06%.
    EXPECT_EQ(percent_text(100, 664), "15.06%");
    // A zero total gives 0.00%, and the largest unsigned value over itself still gives 100.00%.
    EXPECT_EQ(percent_text(1, 0), "0.00%");
    EXPECT_EQ(percent_text(664, 664), "100.00%");
    EXPECT_EQ(percent_text(~0ull, ~0ull), "100.00%");
    // m is the single byte 0xF7; the date and time values are wrapped in m followed by B on both
    // sides.
    const std::string m(1, '\xF7');
    EXPECT_EQ(date_line(3, 5, 1999), "      Date: " + m + "B 3-05-1999" + m + "B\n");
    // A 12-hour clock with am or pm: 12 is 12 pm, 18 is 6 pm, and hour 0 shows as 0 am;
    // single-digit hours get a leading space.
    EXPECT_EQ(time_line(12, 30, 8), "      Time: " + m + "B12:30:08 pm" + m + "B");
    EXPECT_EQ(time_line(0, 15, 0), "      Time: " + m + "B 0:15:00 am" + m + "B");
    EXPECT_EQ(time_line(18, 0, 0), "      Time: " + m + "B 6:00:00 pm" + m + "B");
}

TEST(SizeBase, KindsAndTheDirectoryTrack) {
    using vellum::ops::size_base;
    // A plain D64 gives 664; the first and third flags each give a different base, and the second
    // only changes the name to X64 file.
    EXPECT_EQ(size_base(kContainerD64, false, false, false, 174848).value, 664u);
    EXPECT_EQ(size_base(kContainerD64, true, false, false, 0).value, 749u);
    EXPECT_EQ(size_base(kContainerD64, false, false, true, 0).value, 683u);
    EXPECT_EQ(size_base(kContainerD64, false, true, false, 0).name, "X64 file");
    // D71 gives twice the D64 base, and D81 gives 3160.
    EXPECT_EQ(size_base(kContainerD71, false, false, false, 0).value, 1328u);
    EXPECT_EQ(size_base(kContainerD81, false, false, false, 0).value, 3160u);
    // For T64 the base is the last argument itself, 5000, with blocks false.
    const auto t64 = size_base(kContainerT64, false, false, false, 5000);
    EXPECT_EQ(t64.value, 5000u);
    EXPECT_EQ(t64.name, "T64 file");
    EXPECT_FALSE(t64.blocks);
    vellum::ops::SelectionCount count;
    count.files = 2;
    count.bytes = 100;
    // Two files with count.bytes of 100 are reported as 100 blocks against 664, which is 15.06%,
    // in a report 11 lines high.
    const auto report = vellum::ops::size_report(
        false, count, size_base(kContainerD64, false, false, false, 0), 4096);
    EXPECT_NE(report.text.find("100 blocks (15.06% of D64 file)"), std::string::npos)
        << report.text;
    EXPECT_NE(report.text.find("2 files"), std::string::npos);
    EXPECT_EQ(report.height, 11);
}

TEST(VisitOrder, BackwardsWhereDeletesShiftPositions) {
    using vellum::ops::visit_order;
    const std::vector<int> set = {2, 5, 7};
    // Kinds whose positions shift when an entry is deleted are visited from the highest position
    // down, so deleting 7 first leaves 5 and 2 where they were listed.
    EXPECT_EQ(visit_order(kContainerD64, set), (std::vector<int>{7, 5, 2}));
    EXPECT_EQ(visit_order(kContainerD81, set), (std::vector<int>{7, 5, 2}));
    EXPECT_EQ(visit_order(kContainerT64, set), (std::vector<int>{7, 5, 2}));
    EXPECT_EQ(visit_order(kContainerLnx, set), (std::vector<int>{7, 5, 2}));
    // No container and PC64 keep the given order.
    EXPECT_EQ(visit_order(kContainerNone, set), set);
    EXPECT_EQ(visit_order(kContainerPc64, set), set);
}

}  // namespace
