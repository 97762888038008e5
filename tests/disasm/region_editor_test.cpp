// The region editor's rules: the list rows, Add, Edit and Remove with
// every refusal, the region numbers and the order after each change.
#include "disasm/region_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disasm_fixture.h"
#include "editor_fixture.h"

namespace vellum::disasm {
namespace {

using testing::make_prg;
using testing::make_project;

// kRom is the flag that a ticked "Use C64 ROM labels" box adds to a region.
constexpr std::uint8_t kRom = kRegionGlobals;

// A program of $40 bytes behind its load address ($42 bytes in the file):
// region 1 at offset 2 ($0801), region 2 at offset $20 ($C000, number 2).
class RegionEditing : public testing::EditorTest {
  protected:
    // Region 2 is pushed straight after region 1, so the vector is already in offset order. The
    // messages posted through p are read from `messages`.
    void SetUp() override {
        make_prg(p, 0x0801, std::vector<std::uint8_t>(0x40, 0xEA));
        p.regions.push_back(Region{0x20, 0xC000, kRom, 2, {}});
        keep_messages(p);
    }
    // The file offsets are returned in vector order, so one comparison checks both the set of
    // regions and their sort order.
    std::vector<std::uint32_t> offsets() const {
        std::vector<std::uint32_t> out;
        for (const Region& r : p.regions) {
            out.push_back(r.file_offset);
        }
        return out;
    }
    // Exactly one message, holding `text`; none when `text` is empty.
    void expect_message(const std::string& text, const std::string& what) {
        if (text.empty()) {
            EXPECT_TRUE(messages.empty()) << what << ": " << (messages.empty() ? "" : messages[0]);
        } else {
            ASSERT_EQ(messages.size(), 1u) << what;
            EXPECT_NE(messages[0].find(text), std::string::npos) << what << ": " << messages[0];
        }
        // Clearing the messages after each check lets the next case start with none.
        messages.clear();
    }
};

// $0002 is the smallest offset because the two load-address bytes come first. $0042 is the file
// length, the $40 code bytes plus those 2.
const char* const kSmallest = "The smallest OFFSET value allowed is $0002.";
const char* const kTaken =
    "This offset already had an address assigned.\nPlease re-enter the values.";
const char* const kPastEnd = "The OFFSET value must lie below $0042, the end of the file.";
const char* const kPastFfff = "A region would then run past address $FFFF.";
const char* const kOffsetNotHex = "File offset is not a HEX value. Please re-enter.";
const char* const kAddressNotHex = "Address is not a HEX value. Please re-enter.";

// Every case is refused with kAgain and exactly one message, and neither the region table nor the
// row is changed. The row starts at 7 so that any write to it would show.
TEST_F(RegionEditing, AddRefusesBadInputAndKeepsTheTable) {
    struct Case {
        const char* offset;
        const char* address;
        FormResult result;
        const char* message;
    };
    const Case cases[] = {
        {"0001", "0900", FormResult::kAgain, kSmallest},  // offset 1 with the skip flag
        {"0", "0900", FormResult::kAgain, kSmallest},
        {"0002", "0900", FormResult::kAgain, kTaken},  // the first region's
        {"20", "0900", FormResult::kAgain, kTaken},
        {"0042", "0900", FormResult::kAgain, kPastEnd},  // the file's length
        {"0100", "0900", FormResult::kAgain, kPastEnd},
        {"0030", "fff0", FormResult::kAgain, kPastFfff},  // $12 bytes from $FFF0
        {"", "0900", FormResult::kAgain, kOffsetNotHex},
        {"g1", "0900", FormResult::kAgain, kOffsetNotHex},
        {"12345", "0900", FormResult::kAgain, kOffsetNotHex},
        {"0010", "", FormResult::kAgain, kAddressNotHex},
        {"0010", "g1", FormResult::kAgain, kAddressNotHex},
        {"0010", "12345", FormResult::kAgain, kAddressNotHex},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.offset) + " / " + c.address;
        RegionForm form = new_region_form(0, 0);
        form.offset = c.offset;
        form.address = c.address;
        int row = 7;
        EXPECT_EQ(add_region(p, form, row), c.result) << what;
        expect_message(c.message, what);
        EXPECT_EQ(offsets(), (std::vector<std::uint32_t>{2, 0x20})) << what;
        EXPECT_EQ(row, 7) << what;
    }
}

// new_region_form writes the offset and address as four hex digits. Adding at $10 sorts the new
// region between the two existing ones, and row is set to its 1-based place, 2. Its flags combine
// the type, isolate and the ticked ROM-labels flag. It takes number 3, the lowest number not in
// use, and its kept bytes are zero.
TEST_F(RegionEditing, AddSortsTakesTheLowestFreeNumberAndTheFlags) {
    RegionForm form = new_region_form(0x10, 0x9000);
    EXPECT_EQ(form.offset, "0010");
    EXPECT_EQ(form.address, "9000");
    EXPECT_TRUE(form.rom_labels);  // "Use C64 ROM labels" starts ticked
    EXPECT_FALSE(form.isolate);
    form.isolate = true;
    form.type = kRegionDrive;
    int row = 0;
    ASSERT_EQ(add_region(p, form, row), FormResult::kStored);
    expect_message("", "add at $10");
    EXPECT_EQ(row, 2);
    EXPECT_EQ(offsets(), (std::vector<std::uint32_t>{2, 0x10, 0x20}));
    const Region& added = p.regions[1];
    EXPECT_EQ(added.code_address, 0x9000);
    EXPECT_EQ(added.flags, kRegionDrive | kRegionIsolate | kRegionGlobals);
    EXPECT_EQ(added.number, 3);  // 1 and 2 are taken
    EXPECT_EQ(added.kept, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    // A number given up is taken again; the exact fit below $FFFF is accepted.
    p.regions[0].number = 4;
    form = new_region_form(0x30, 0xFFEE);  // $12 bytes: $FFEE-$FFFF
    form.rom_labels = false;
    ASSERT_EQ(add_region(p, form, row), FormResult::kStored);
    expect_message("", "add at $30");
    // With regions at offsets 2, $10, $20 and $30, the new region is in row 4.
    EXPECT_EQ(row, 4);
    EXPECT_EQ(p.regions[3].number, 1);
    EXPECT_EQ(p.regions[3].flags, kRegionC64);
}

// make_project has no load-address bytes, so its first region starts at offset 0. Offset 1 is then
// allowed, and offset 0 is refused as taken.
TEST_F(RegionEditing, OffsetOneIsAllowedWithoutTheSkipFlag) {
    Project q;
    make_project(q, 0x1000, std::vector<std::uint8_t>(0x20, 0xEA));
    keep_messages(q);
    RegionForm form = new_region_form(1, 0x2000);
    int row = 0;
    EXPECT_EQ(add_region(q, form, row), FormResult::kStored);
    expect_message("", "offset 1");
    form.offset = "0";
    EXPECT_EQ(add_region(q, form, row), FormResult::kAgain);
    expect_message(kTaken, "offset 0");
}

TEST_F(RegionEditing, AThirteenthRegionIsRefused) {
    // Offsets step by 2 from $22, which keeps each region start distinct and below the file end at
    // $42, until kMaxRegions regions exist. Their numbers run up to 12.
    for (std::uint32_t offset = 0x22; p.regions.size() < kMaxRegions; offset += 2) {
        RegionForm form = new_region_form(offset, static_cast<std::uint16_t>(0xC000 + offset));
        int row = 0;
        ASSERT_EQ(add_region(p, form, row), FormResult::kStored) << offset;
    }
    expect_message("", "twelve regions");
    EXPECT_EQ(p.regions.back().number, 12);
    // The slot check itself posts the "no free Region slots" message.
    EXPECT_FALSE(region_slot_free(p));
    expect_message("There are no more free Region slots to add a new entry", "slot check");
    RegionForm form = new_region_form(0x10, 0x9000);
    int row = 0;
    EXPECT_EQ(add_region(p, form, row), FormResult::kNotStored);
    expect_message("There are no more free Region slots to add a new entry", "thirteenth");
    EXPECT_EQ(p.regions.size(), 12u);
    // With every number in use, free_region_number(p, 0) gives 0. Given row 5, it gives the number
    // that row already holds.
    EXPECT_EQ(free_region_number(p, 0), 0);
    EXPECT_EQ(free_region_number(p, 5), p.regions[4].number);
}

// Region 3 at $30 ($D000, number 5) beside the two of the fixture.
TEST_F(RegionEditing, EditRefusesBadChangesAndKeepsTheTable) {
    p.regions.push_back(Region{0x30, 0xD000, kRom, 5, {}});
    struct Case {
        int row;
        const char* offset;
        const char* address;
        const char* message;
    };
    const Case cases[] = {
        {1, "0004", "0801", "This offset cannot be changed."},  // the first region
        {1, "0000", "0801", "This offset cannot be changed."},
        {2, "0001", "c000", kSmallest},  // checked as Add checks it
        {2, "0030", "c000", kTaken},
        {2, "0002", "c000", kTaken},
        {2, "0042", "c000", kPastEnd},
        {2, "0020", "fff1", kPastFfff},  // $10 bytes from $FFF1
        {3, "0030", "fff0", kPastFfff},
        {2, "g1", "c000", kOffsetNotHex},
        {2, "0020", "", kAddressNotHex},
        {2, "0020", "12345", kAddressNotHex},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.row) + ": " + c.offset + " / " + c.address;
        // region_form fills the form from the 1-based row, with the offset and address in hex.
        RegionForm form = region_form(p, c.row);
        form.offset = c.offset;
        form.address = c.address;
        int row = c.row;
        EXPECT_EQ(edit_region(p, form, row), FormResult::kAgain) << what;
        expect_message(c.message, what);
        EXPECT_EQ(row, c.row) << what;
        EXPECT_EQ(offsets(), (std::vector<std::uint32_t>{2, 0x20, 0x30})) << what;
        EXPECT_EQ(p.regions[1].code_address, 0xC000) << what;
    }
}

// Editing row 1 keeps its offset and replaces the address and flags. Row 2 moved to $38 sorts
// after the region at $30, and row follows it to 3, while its address and number 2 stay the same.
// Its flags become kRegionDrive alone because ROM labels are unticked.
TEST_F(RegionEditing, EditReplacesFieldsKeepsTheNumberAndSorts) {
    p.regions.push_back(Region{0x30, 0xD000, kRom, 5, {}});
    // The first region: same offset, new address and flags.
    RegionForm form = region_form(p, 1);
    EXPECT_EQ(form.offset, "0002");
    form.address = "0900";
    form.isolate = true;
    int row = 1;
    ASSERT_EQ(edit_region(p, form, row), FormResult::kStored);
    EXPECT_EQ(p.regions[0].file_offset, 2u);
    EXPECT_EQ(p.regions[0].code_address, 0x0900);
    EXPECT_EQ(p.regions[0].flags, kRegionIsolate | kRegionGlobals);
    // Region 2 moves past region 3: its row follows it.
    form = region_form(p, 2);
    form.offset = "38";
    form.type = kRegionDrive;
    form.rom_labels = false;
    row = 2;
    ASSERT_EQ(edit_region(p, form, row), FormResult::kStored);
    expect_message("", "edits");
    EXPECT_EQ(row, 3);
    EXPECT_EQ(offsets(), (std::vector<std::uint32_t>{2, 0x30, 0x38}));
    EXPECT_EQ(p.regions[2].code_address, 0xC000);
    EXPECT_EQ(p.regions[2].number, 2);
    EXPECT_EQ(p.regions[2].flags, kRegionDrive);
    // A type of no name stays as it is.
    p.regions[2].flags = 3;
    form = region_form(p, 3);
    EXPECT_EQ(form.type, -1);
    ASSERT_EQ(edit_region(p, form, row), FormResult::kStored);
    EXPECT_EQ(p.regions[2].flags & kRegionTypeMask, 3);
    // Edit on an empty row adds.
    form = new_region_form(0x10, 0x5000);
    // Row 4 has no region, so edit_region adds one, and row ends up at its sorted place, 2.
    row = 4;
    ASSERT_EQ(edit_region(p, form, row), FormResult::kStored);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(p.regions.size(), 4u);
}

// Moving a region's offset up lengthens the region before it.
TEST_F(RegionEditing, EditRefusesToRunTheRegionBeforePastFfff) {
    p.regions[1].code_address = 0xFFE0;  // $20-$2F: $FFE0-$FFEF
    p.regions.push_back(Region{0x30, 0xD000, kRom, 3, {}});
    RegionForm form = region_form(p, 3);
    form.offset = "0041";  // $20-$40 would be $FFE0-$10000
    // Moving region 3's start also changes where region 2 ends, since each region runs up to the
    // next region's offset.
    int row = 3;
    EXPECT_EQ(edit_region(p, form, row), FormResult::kAgain);
    expect_message(kPastFfff, "offset $41");
    form.offset = "0040";  // $FFE0-$FFFF
    EXPECT_EQ(edit_region(p, form, row), FormResult::kStored);
    expect_message("", "offset $40");
}

// Row 1 can never be removed, and that refusal is reported. An empty row is refused without a
// message. Removing row 3 would let region 2 run from $20 to the file end at $42, which is $22
// bytes, and from $FFE0 that passes $FFFF.
TEST_F(RegionEditing, RemoveRefusals) {
    // The first row.
    EXPECT_FALSE(region_removable(p, 1));
    expect_message(
        "The first Region entry cannot be removed.\nThere must always be at least one Region "
        "entry.",
        "row 1");
    // An empty row: nothing, no message.
    EXPECT_FALSE(region_removable(p, 5));
    expect_message("", "row 5");
    // Removing region 3 would run region 2 past $FFFF.
    p.regions[1].code_address = 0xFFE0;
    p.regions.push_back(Region{0x30, 0xD000, kRom, 3, {}});
    EXPECT_FALSE(region_removable(p, 3));
    expect_message("the region before it\nwould then run past address $FFFF.", "row 3");
    EXPECT_EQ(p.regions.size(), 3u);
}

// A region at offset 0 is put in front. The region at offset 2 in row 2 still cannot be deleted,
// while the region at $20 in row 3 can.
TEST_F(RegionEditing, TheRegionAtTheFirstOffsetCannotBeDeleted) {
    // A region in front of the load address bytes' region.
    p.regions.insert(p.regions.begin(), Region{0, 0x07FF, 0, 3, {}});
    EXPECT_FALSE(region_removable(p, 2));
    expect_message("This entry cannot be deleted.", "offset 2");
    EXPECT_TRUE(region_removable(p, 3));
    expect_message("", "offset $20");
}

// Removing row 2 puts the last region into its slot and then sorts, so the offsets become 2, $30,
// $38. The numbers and kept bytes move with their regions. A row number past the end changes
// nothing and posts no message.
TEST_F(RegionEditing, RemoveMovesTheLastIntoTheSlotAndSorts) {
    p.regions.push_back(Region{0x30, 0xD000, kRom, 5, {}});
    p.regions.push_back(Region{0x38, 0xE000, kRegionDrive, 7, {1, 2, 3, 4}});
    ASSERT_TRUE(region_removable(p, 2));
    remove_region(p, 2);
    EXPECT_EQ(offsets(), (std::vector<std::uint32_t>{2, 0x30, 0x38}));
    EXPECT_EQ(p.regions[1].number, 5);
    EXPECT_EQ(p.regions[2].number, 7);
    EXPECT_EQ(p.regions[2].kept, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    remove_region(p, 9);  // no such row
    EXPECT_EQ(p.regions.size(), 3u);
    expect_message("", "removes");
}

TEST_F(RegionEditing, ListRowsAndHeader) {
    p.regions.push_back(Region{0x30, 0xD000, kRegionDrive | kRegionIsolate, 0, {}});
    // `bar` is the column separator byte that the header and row text use.
    const std::string bar = "\xB3";
    EXPECT_EQ(region_header_text(),
              "\xF7"
              "B##   Offset     AddrRange " +
                  bar + " Type " + bar + "Isolate" + bar + "Globals" + bar +
                  "Region#\xF7"
                  "B");
    // The address range ends just before the next region: offsets 2 to $1F are $1E bytes, which
    // gives $0801 to $081E. The last region runs to the file end: $30 to $41 is $12 bytes, which
    // gives $D000 to $D011.
    EXPECT_EQ(region_row_text(p, 1), " 1- $00000002 - $0801-081E" + bar + " C64  " + bar +
                                         "       " + bar + "  yes  " + bar + "    1  ");
    // The last region runs to the end of the file; number 0 shows "---".
    EXPECT_EQ(region_row_text(p, 3), " 3- $00000030 - $D000-D011" + bar + " 1541 " + bar +
                                         "  yes  " + bar + "       " + bar + "  ---  ");
    // A row with no region shows only its number and a dash, padded with spaces. Every row,
    // whether filled or not, is exactly kRegionRowWidth characters wide.
    EXPECT_EQ(region_row_text(p, 12), "12-" + std::string(kRegionRowWidth - 3, ' '));
    for (int row = 1; row <= kMaxRegions; ++row) {
        EXPECT_EQ(region_row_text(p, row).size(), static_cast<std::size_t>(kRegionRowWidth));
    }
}

// Offsets before the first region, here 0 and 1, give row 1. An offset is placed in the last
// region that starts at or below it, so $41 gives row 2.
TEST_F(RegionEditing, TheCursorStartsOnTheRegionHoldingTheOffset) {
    EXPECT_EQ(region_row_at(p, 0), 1);
    EXPECT_EQ(region_row_at(p, 2), 1);
    EXPECT_EQ(region_row_at(p, 0x1F), 1);
    EXPECT_EQ(region_row_at(p, 0x20), 2);
    EXPECT_EQ(region_row_at(p, 0x41), 2);
}

}  // namespace
}  // namespace vellum::disasm
