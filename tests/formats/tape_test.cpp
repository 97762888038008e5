// T64 tape images: listing, slots, delete, directory growth and appending.
#include <gtest/gtest.h>

#include "archive_fixture.h"
#include "formats/archive_messages.h"
#include "formats/container_texts.h"

namespace vellum::formats {
namespace {

using namespace test;

// Reads the image through a read-only MemoryImage and returns the listing. The listing's message
// goes to the caller's prompter if one is given, so tests can check it; otherwise a local prompter
// takes it and it is dropped. The base argument is the name the reader falls back on for slots
// with a blank or "FILE" name.
TapeListing list(std::vector<std::uint8_t> bytes, RecordingPrompter* prompter = nullptr,
                 std::string_view base = "GAMES") {
    MemoryImage io(std::move(bytes), false);
    RecordingPrompter local;
    TapeListing listing;
    read_tape(io, base, listing);
    // The message is built from the finished listing, so it reflects flags such as too_many; an
    // empty listing of normal size leaves the prompter's messages empty.
    tell(prompter != nullptr ? *prompter : local, tape_listing_message(listing));
    return listing;
}

// Streams one listed member back out through the reader built for that row and fails the test
// unless the read ends with kOk.
std::vector<std::uint8_t> member(std::vector<std::uint8_t> bytes, const PanelEntry& row) {
    MemoryImage io(std::move(bytes), false);
    RangeReader reader = tape_member_reader(io, row);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(read_member(reader, out), ReadStatus::kOk);
    return out;
}

// Three files in slots 0, 2, 3 (slot 1 free), stored out of slot order.
std::vector<std::uint8_t> three_files() {
    // 0x40 header bytes plus 4 slots of 32 bytes puts the data at 192 (0xC0), so each offset below
    // is a position in the 300 pattern bytes.
    const std::uint32_t base = 0x40 + 4 * 32;
    std::vector<std::uint8_t> data = pattern_bytes(300, 1);
    return tape_bytes(4, 3,
                      {{1, 0x82, 0x0801, 0, base + 100, "SECOND"},
                       {0, 0, 0, 0, 0, ""},
                       {1, 0x82, 0xC000, 0, base, "FIRST"},
                       {1, 0x82, 0x1000, 0, base + 250, "THIRD"}},
                      data);
}

// Sizes come from the offsets, not from the end addresses. Sorted, FIRST runs 192..292 (100
// bytes), SECOND 292..442 (150) and THIRD 442..492, the end of the file (50). Each also gets 2 for
// the start address, giving 102, 152 and 52.
TEST(TapeListing, RowsSortedByOffsetWithSizesFromTheNextOffset) {
    const auto bytes = three_files();
    RecordingPrompter prompter;
    const TapeListing l = list(bytes, &prompter);
    ASSERT_EQ(l.rows.size(), 4u);
    EXPECT_EQ(l.rows[0].name_view(), "..");
    EXPECT_EQ(l.label, "TEST TAPE");
    EXPECT_EQ(l.free_count, 1u);
    const std::vector<std::pair<std::string, std::uint64_t>> want = {
        {"FIRST", 102}, {"SECOND", 152}, {"THIRD", 52}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(l.rows[i + 1].name_view(), want[i].first);
        EXPECT_EQ(l.rows[i + 1].size, want[i].second) << want[i].first;
        EXPECT_EQ(l.rows[i + 1].type_view(), "PRG");
    }
    // Track and sector carry the start address 0xC000 as high byte then low byte.
    EXPECT_EQ(l.rows[1].track, 0xC0);
    EXPECT_EQ(l.rows[1].sector, 0x00);
    EXPECT_TRUE(prompter.messages.empty());
    // The stream: start address low, high, then the stored bytes.
    const auto first = member(bytes, l.rows[1]);
    // 100 stored bytes plus the two address bytes in front.
    ASSERT_EQ(first.size(), 102u);
    EXPECT_EQ(first[0], 0x00);
    EXPECT_EQ(first[1], 0xC0);
    const auto data = pattern_bytes(300, 1);
    EXPECT_TRUE(std::equal(first.begin() + 2, first.end(), data.begin()));
}

// One slot that is odd in some way: the data bytes written behind it, and the name, type, size and
// directory mark the listing must show for it.
struct OddSlotCase {
    const char* what;
    TapeSlot slot;
    int data_size;
    const char* name;
    const char* type;
    std::uint64_t size;
    bool directory = false;
};

class TapeOddSlots : public ::testing::TestWithParam<OddSlotCase> {};

TEST_P(TapeOddSlots, ListAsExpected) {
    const OddSlotCase& c = GetParam();
    // Two slots with one used, so the data starts at kData2; with 10 data bytes, a well-placed
    // slot lists 12.
    const auto bytes =
        tape_bytes(2, 1, {c.slot}, pattern_bytes(static_cast<std::size_t>(c.data_size), 2));
    const TapeListing l = list(bytes);
    ASSERT_EQ(l.rows.size(), 2u) << c.what;
    EXPECT_EQ(l.rows[1].name_view(), c.name) << c.what;
    EXPECT_EQ(l.rows[1].type_view(), c.type) << c.what;
    EXPECT_EQ(l.rows[1].size, c.size) << c.what;
    EXPECT_EQ((l.rows[1].attributes & kDirectoryMark) != 0, c.directory) << c.what;
}

// Data start of a two-slot image: 0x40 + 64 = 0xA0.
constexpr std::uint32_t kData2 = 0x40 + 2 * 32;

// A first slot byte of 3 or 0x10 lists as FRZ, and 1 lists as PRG. A blank or "FILE" name takes
// the base name "GAMES". An offset past the file's end, in the header or in the directory lists
// size 0. An end address that disagrees with the data is ignored, leaving size 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, TapeOddSlots,
    ::testing::Values(
        OddSlotCase{"snapshot", {3, 0, 0, 0, kData2, "SNAP"}, 10, "SNAP", "FRZ", 12},
        OddSlotCase{"type 0x10", {0x10, 0, 0, 0, kData2, "X"}, 10, "X", "FRZ", 12},
        OddSlotCase{"FILE", {1, 0x82, 0x801, 0, kData2, "FILE"}, 10, "GAMES", "PRG", 12},
        OddSlotCase{"blank", {1, 0x82, 0x801, 0, kData2, ""}, 10, "GAMES", "PRG", 12},
        OddSlotCase{"past end", {1, 0x82, 0x801, 0, kData2 + 50, "P"}, 10, "P", "PRG", 0},
        OddSlotCase{"in header", {1, 0x82, 0x801, 0, 0x10, "H"}, 10, "H", "PRG", 0},
        OddSlotCase{"in directory", {1, 0x82, 0x801, 0, 0x50, "D"}, 10, "D", "PRG", 0},
        OddSlotCase{
            "wrong end address", {1, 0x82, 0x801, 0x1234, kData2, "E"}, 10, "E", "PRG", 12}));

TEST(TapeListing, FallbackNameIsTypedToPetsciiAndCutTo16) {
    TapeSlot s{1, 0x82, 0x801, 0, kData2, "FILE"};
    const auto bytes = tape_bytes(2, 1, {s}, pattern_bytes(4, 1));
    // Host letters of either case become plain PETSCII letters, whether names
    // show in lower case or not; cut to 16.
    MemoryImage io(bytes, false);
    TapeListing l;
    // The base name is given in lower case and runs longer than 16 characters, testing both the
    // case change and the cut.
    read_tape(io, "my long game name here", l);
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[1].name_view(), "MY LONG GAME NAM");
}

// With 3 slots the data starts at kData2 + 32, so both slots point at the first data byte.
TEST(TapeListing, DuplicatedOffsetsGiveTwoBytesToTheFirst) {
    const auto bytes = tape_bytes(
        3, 2, {{1, 0x82, 0x801, 0, kData2 + 32, "A"}, {1, 0x82, 0x801, 0, kData2 + 32, "B"}},
        pattern_bytes(40, 3));
    const TapeListing l = list(bytes);
    ASSERT_EQ(l.rows.size(), 3u);
    // The first of the two slots reaches the next offset, which is the same one, so it holds 0
    // stored bytes + 2 address bytes. The second runs to the end: 40 + 2 = 42.
    EXPECT_EQ(l.rows[1].size, 2u);
    EXPECT_EQ(l.rows[2].size, 42u);
}

TEST(TapeListing, FreeAndUsedCountsFromHeaderNeverBelowZero) {
    // Used count 9 of 2 slots: free 0, and the listing trusts the slots.
    const auto bytes = tape_bytes(2, 9, {{1, 0x82, 0x801, 0, kData2, "A"}}, pattern_bytes(5, 1));
    const TapeListing l = list(bytes);
    // Free is the slot count minus the used count, held at 0: 2 - 9 does not wrap.
    EXPECT_EQ(l.free_count, 0u);
    EXPECT_EQ(l.rows.size(), 2u);
    // A used count of 0 with a used slot: the slot still lists.
    const TapeListing l2 = list(tape_bytes(2, 0, {{1, 0x82, 0x801, 0, kData2, "A"}}, {}));
    // The free count follows the header (2 - 0), while the rows still come from the slot contents.
    EXPECT_EQ(l2.free_count, 2u);
    EXPECT_EQ(l2.rows.size(), 2u);
}

TEST(TapeListing, BadInputs) {
    // Under 64 bytes: ".." only.
    std::vector<std::uint8_t> tiny(63, 1);
    // 63 bytes cannot hold the 64-byte header, so only the parent row comes back.
    EXPECT_EQ(list(tiny).rows.size(), 1u);
    // 0xFFFF slots in 300 bytes: only the slots inside the file are read.
    auto wide = tape_bytes(7, 7, {{1, 0x82, 0x801, 0, 0x100, "IN"}}, {});
    // Bytes 0x22..0x23 hold the slot count little-endian, so this sets it to 0xFFFF, far more than
    // 300 bytes can hold.
    wide[0x22] = 0xFF;
    wide[0x23] = 0xFF;
    // 300 bytes cover the header, the 7 written slots and 12 zero bytes; the zero slots list as
    // free, leaving ".." and IN.
    wide.resize(300, 0);
    const TapeListing l = list(wide);
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[1].size, 0u);  // its offset lies inside the declared directory
}

// Every slot is used and points into one 800-byte data area, each one byte after the last.
TEST(TapeListing, EightHundredSlotsListAtMost799) {
    std::vector<TapeSlot> slots;
    for (int i = 0; i < 800; ++i) {
        slots.push_back({1, 0x82, 0x801, 0, static_cast<std::uint32_t>(0x40 + 800 * 32 + i),
                         "F" + std::to_string(i)});
    }
    RecordingPrompter prompter;
    const TapeListing l = list(tape_bytes(800, 800, slots, pattern_bytes(800, 1)), &prompter);
    // The parent row plus 799 files: the 800th slot is not listed, too_many is set and the
    // prompter gets exactly one warning.
    EXPECT_EQ(l.rows.size(), 800u);
    EXPECT_TRUE(l.too_many);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].lines, kTooManyFilesText);
}

TEST(TapeSlots, FindFreeAndByOffset) {
    MemoryImage io(three_files(), false);
    // Slot 1 is the one all-zero slot in three_files, and the search returns the byte position of
    // that slot.
    EXPECT_EQ(find_free_slot(io), t64_slot_position(1));
    const std::uint32_t base = 0x40 + 4 * 32;
    // find_slot_by_offset matches the slot's stored data offset, whatever the slot order: FIRST
    // sits in slot 2.
    EXPECT_EQ(find_slot_by_offset(io, base), t64_slot_position(2));
    EXPECT_EQ(find_slot_by_offset(io, base + 250), t64_slot_position(3));
    // No slot has offset 5, and 0 is the "not found" result, since no slot can sit at position 0
    // of the header.
    EXPECT_EQ(find_slot_by_offset(io, 5), 0u);
    // A slot with one non-zero byte is used.
    auto bytes = tape_bytes(1, 0, {}, {});
    // Only the last byte of the one slot is set, so find_free_slot finds no free slot and returns
    // 0.
    bytes[0x40 + 31] = 1;
    MemoryImage one(bytes, false);
    EXPECT_EQ(find_free_slot(one), 0u);
}

TEST(TapeNew, HeaderOfAnEmptyImage) {
    const auto bytes = new_tape_image(30, "");
    ASSERT_EQ(bytes.size(), 0x40u + 30 * 32);
    // The first 32 bytes take the fixed description text from t64::kNewDescription.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 32), std::string(t64::kNewDescription));
    EXPECT_EQ(bytes[0x20], 0x00);
    EXPECT_EQ(bytes[0x21], 0x01);
    // Byte 0x22 is the slot count and 0x24 the used count; a new image has all 30 slots free.
    EXPECT_EQ(bytes[0x22], 30);
    EXPECT_EQ(bytes[0x24], 0);
    // With no label given, the 24 label bytes from 0x28 are the default text padded with spaces.
    EXPECT_EQ(std::string(bytes.begin() + 0x28, bytes.begin() + 0x40), "DEMO TAPE               ");
    const TapeListing l = list(new_tape_image(5, "MINE"));
    EXPECT_EQ(l.label, "MINE");
    EXPECT_EQ(l.free_count, 5u);
}

// Deletes the file at offset from a read-only copy into a fresh MemoryImage and returns the result
// bytes. The edit status must match want, which is kDone unless the caller says otherwise.
std::vector<std::uint8_t> deleted(const std::vector<std::uint8_t>& bytes, std::uint32_t offset,
                                  std::string_view name, TapeEdit want = TapeEdit::kDone) {
    MemoryImage in(bytes, false);
    MemoryImage out({});
    RecordingPrompter prompter;
    EXPECT_EQ(delete_tape_file(in, out, offset, name, prompter), want);
    return out.bytes();
}

TEST(TapeDelete, MiddleFileLeavesTheOthersIntact) {
    const auto bytes = three_files();
    const TapeListing before = list(bytes);
    const auto after_bytes = deleted(bytes, before.rows[2].offset, "SECOND");
    // Only SECOND's 150 stored bytes leave the data area; the directory stays 4 slots long.
    EXPECT_EQ(after_bytes.size(), bytes.size() - 150);
    const TapeListing after = list(after_bytes);
    ASSERT_EQ(after.rows.size(), 3u);
    // The used count in byte 0x24 drops from 3 to 2, and the free count rises to match.
    EXPECT_EQ(after_bytes[0x24], 2);
    EXPECT_EQ(after.free_count, 2u);
    // FIRST and THIRD read back byte for byte, so THIRD's offset must have moved down by the 150
    // bytes removed.
    EXPECT_EQ(member(after_bytes, after.rows[1]), member(bytes, before.rows[1]));
    EXPECT_EQ(member(after_bytes, after.rows[2]), member(bytes, before.rows[3]));
    // The slots moved up: slot 3 is free now.
    MemoryImage io(after_bytes, false);
    // The slots after the deleted slot 0 move up one place, so the old free slot 1 is now slot 0
    // and is found first; the last slot is cleared to zeros.
    EXPECT_EQ(find_free_slot(io), t64_slot_position(0));
    EXPECT_TRUE(std::all_of(after_bytes.begin() + 0x40 + 3 * 32,
                            after_bytes.begin() + 0x40 + 4 * 32,
                            [](std::uint8_t b) { return b == 0; }));
}

TEST(TapeDelete, LastFileShortensToItsOffset) {
    const auto bytes = three_files();
    const TapeListing before = list(bytes);
    const auto after = deleted(bytes, before.rows[3].offset, "THIRD");
    // With no data behind THIRD, the image is cut right at its offset rather than just losing 50
    // bytes in the middle.
    EXPECT_EQ(after.size(), before.rows[3].offset);
}

TEST(TapeDelete, SharedOrOutsideOffsetsCutNoOtherFile) {
    const auto dup = tape_bytes(
        3, 2, {{1, 0x82, 0x801, 0, kData2 + 32, "A"}, {1, 0x82, 0x801, 0, kData2 + 32, "B"}},
        pattern_bytes(40, 3));
    // B shares A's offset, so removing B's bytes would cut A; the size stays the same and A keeps
    // its 40 + 2 bytes.
    const auto a = deleted(dup, kData2 + 32, "B");
    EXPECT_EQ(a.size(), dup.size());
    const TapeListing l = list(a);
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[1].name_view(), "A");
    EXPECT_EQ(l.rows[1].size, 42u);
    // Inside the directory, and past the end: only the slot goes.
    for (const std::uint32_t offset : {0x50u, 5000u}) {
        // ODD's offset is 0x50, inside the directory, or 5000, past the end; neither owns data, so
        // the delete removes only its slot.
        const auto odd = tape_bytes(
            2, 2, {{1, 0x82, 0x801, 0, offset, "ODD"}, {1, 0x82, 0x801, 0, kData2, "OK"}},
            pattern_bytes(30, 4));
        const auto out = deleted(odd, offset, "ODD");
        EXPECT_EQ(out.size(), odd.size());
        const TapeListing ol = list(out);
        ASSERT_EQ(ol.rows.size(), 2u);
        EXPECT_EQ(ol.rows[1].name_view(), "OK");
        // At 0x50 ODD sorts before OK and OK is row 2; at 5000 ODD sorts after, so OK is row 1.
        EXPECT_EQ(member(out, ol.rows[1]), member(odd, list(odd).rows[offset < kData2 ? 2 : 1]));
    }
    // Used count 0 stays 0; an unknown offset is not found.
    const auto zero = tape_bytes(2, 0, {{1, 0x82, 0x801, 0, kData2, "Z"}}, pattern_bytes(3, 1));
    // Deleting from a header whose used count is already 0 leaves it at 0 rather than wrapping.
    EXPECT_EQ(deleted(zero, kData2, "Z")[0x24], 0);
    // No slot has offset 12345, so the delete reports kNotFound.
    deleted(zero, 12345, "", TapeEdit::kNotFound);
}

// Five slots are asked for with one free, a shortfall of 4. The directory grows by directory_size
// (10) plus the shortfall: 14 slots, giving 18.
TEST(TapeExpand, GrowsBySettingPlusShortfallAndKeepsData) {
    const auto bytes = three_files();  // 4 slots, 1 free
    MemoryImage in(bytes, false);
    MemoryImage out({});
    RecordingPrompter prompter;
    TapeOptions options;
    options.directory_size = 10;
    ASSERT_EQ(expand_tape_directory(in, out, 5, options, prompter), TapeEdit::kDone);
    const TapeListing before = list(bytes);
    const TapeListing after = list(out.bytes());
    // Header slot count: the old 4, the 10 from the option and the 4 missing.
    EXPECT_EQ(after.slots, 4 + 10 + 4);
    EXPECT_EQ(out.bytes().size(), bytes.size() + 14 * 32);
    ASSERT_EQ(after.rows.size(), before.rows.size());
    for (std::size_t i = 1; i < after.rows.size(); ++i) {
        // Each data offset shifts by the 14 added slots of 32 bytes (448) while the member streams
        // stay the same.
        EXPECT_EQ(after.rows[i].offset, before.rows[i].offset + 14 * 32);
        EXPECT_EQ(member(out.bytes(), after.rows[i]), member(bytes, before.rows[i]));
    }
    MemoryImage enough(bytes, false);
    MemoryImage none({});
    // One slot is wanted and one is free, so the directory is not grown.
    EXPECT_EQ(expand_tape_directory(enough, none, 1, options, prompter), TapeEdit::kNothingToDo);
}

TEST(TapeExpand, LimitsAt799Slots) {
    RecordingPrompter prompter;
    TapeOptions options;
    MemoryImage full790(tape_bytes(790, 790, {}, {}), false);
    // 790 + 10 is not below 799.
    for (int i = 0; i < 790; ++i) {
        // Setting the first byte of every slot makes all 790 used, so any request needs growth.
        full790.bytes()[0x40 + static_cast<std::size_t>(i) * 32] = 1;
    }
    MemoryImage out({});
    // A shortfall of 10 would take 790 slots to 800; that is not below the 799 limit, so nothing
    // is grown.
    EXPECT_EQ(expand_tape_directory(full790, out, 10, options, prompter), TapeEdit::kTooMany);
    // 790 + 5 fits; the growth stops at 799 slots.
    ASSERT_EQ(expand_tape_directory(full790, out, 5, options, prompter), TapeEdit::kDone);
    EXPECT_EQ(read_tape_header(out).slots, 799);
}

// The file's first two bytes are its start address, little-endian 0x0801. The 500 bytes behind
// them are stored, and the end address in the slot is the start plus 500.
TEST(TapeAppend, WritesSlotAfterDataAndCountsIt) {
    MemoryImage io(new_tape_image(2, "T"));
    TapeAppender add(io);
    // A fresh two-slot image has a free slot, so begin starts the file.
    ASSERT_EQ(add.begin("HELLO", 0x82), TapeAppender::Begin::kStarted);
    std::vector<std::uint8_t> file = {0x01, 0x08};
    const auto body = pattern_bytes(500, 9);
    file.insert(file.end(), body.begin(), body.end());
    // The file goes in as two writes of 100 and 402 bytes; the member must still match it whole.
    ASSERT_TRUE(add.write(std::span(file).first(100)));
    ASSERT_TRUE(add.write(std::span(file).subspan(100)));
    ASSERT_EQ(add.finish(), TapeAppender::Finish::kDone);
    const TapeListing l = list(io.bytes());
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[1].name_view(), "HELLO");
    EXPECT_EQ(l.rows[1].size, file.size());
    EXPECT_EQ(member(io.bytes(), l.rows[1]), file);
    const auto& b = io.bytes();
    // finish writes the first slot and raises the used count to 1.
    EXPECT_EQ(b[0x24], 1);
    // In slot 0 at 0x40, byte 1 holds the type given to begin, and bytes 2..5 the start and end
    // addresses little-endian.
    EXPECT_EQ(le16(b, 0x40 + 2), 0x0801);
    EXPECT_EQ(le16(b, 0x40 + 4), 0x0801 + 500);
    EXPECT_EQ(b[0x40 + 1], 0x82);
}

// A start of 0xFF00 plus 600 bytes passes 0xFFFF, so the end address is held at 0xFFFF. A file
// begun with slot byte 3 gets end address 0 instead.
TEST(TapeAppend, EndAddressLimitedAndSnapshotsEndAtZero) {
    MemoryImage io(new_tape_image(2, "T"));
    TapeAppender add(io);
    std::vector<std::uint8_t> file = {0x00, 0xFF};
    file.resize(2 + 600, 7);
    ASSERT_EQ(add.begin("HIGH", 0x82), TapeAppender::Begin::kStarted);
    add.write(file);
    ASSERT_EQ(add.finish(), TapeAppender::Finish::kDone);
    ASSERT_EQ(add.begin("SNAP", 0x00, 3), TapeAppender::Begin::kStarted);
    add.write(file);
    ASSERT_EQ(add.finish(), TapeAppender::Finish::kDone);
    // Slot 0 at 0x40 holds HIGH, and slot 1 at 0x60 holds SNAP.
    EXPECT_EQ(le16(io.bytes(), 0x40 + 4), 0xFFFF);
    EXPECT_EQ(le16(io.bytes(), 0x60 + 4), 0);
    EXPECT_EQ(io.bytes()[0x60], 3);
    // Both slots are now used, and begin refuses before any data is written.
    EXPECT_EQ(add.begin("MORE", 0x82), TapeAppender::Begin::kNoFreeSlot);
}

TEST(TapeAppend, AbandonedShortOrFailedFilesLeaveTheImageAsItWas) {
    const auto empty = new_tape_image(3, "T");
    {
        MemoryImage io(empty);
        TapeAppender add(io);
        // One byte cannot hold the two-byte start address, so finish reports kTooShort and leaves
        // no trace.
        add.begin("ONE", 0x82);
        add.write(pattern_bytes(1, 1));
        EXPECT_EQ(add.finish(), TapeAppender::Finish::kTooShort);
        EXPECT_EQ(io.bytes(), empty);
        add.begin("TWO", 0x82);
        add.write(pattern_bytes(900, 1));
        // abandon drops the 900 bytes written so far and restores the image bytes.
        add.abandon();
        EXPECT_EQ(io.bytes(), empty);
        add.begin("THREE", 0x82);
        add.write(pattern_bytes(900, 1));
    }  // dropped unfinished
    // A write that fails: the image refuses to grow.
    class NoGrow final : public ImageIo {
      public:
        // An ImageIo over a MemoryImage whose resize fails above limit, so a write that would grow
        // the image that far fails.
        explicit NoGrow(std::vector<std::uint8_t> b) : m(std::move(b)) {}
        std::uint64_t size() const override { return m.size(); }
        bool writable() const override { return true; }
        std::size_t read_at(std::uint64_t o, std::span<std::uint8_t> out) override {
            return m.read_at(o, out);
        }
        std::size_t write_at(std::uint64_t o, std::span<const std::uint8_t> in) override {
            return m.write_at(o, in);
        }
        // A non-zero return means the resize failed.
        int resize(std::uint64_t n) override { return n > limit ? 1 : m.resize(n); }
        MemoryImage m;
        std::uint64_t limit = 0;
    };
    NoGrow io(empty);
    // Room for 300 bytes of growth: the first 200 bytes fit, and the next 200 would go past the
    // limit.
    io.limit = empty.size() + 300;
    TapeAppender add(io);
    ASSERT_EQ(add.begin("BIG", 0x82), TapeAppender::Begin::kStarted);
    EXPECT_TRUE(add.write(pattern_bytes(200, 2)));
    EXPECT_FALSE(add.write(pattern_bytes(200, 2)));
    // After the failed write the image holds the bytes it started with.
    EXPECT_EQ(io.m.bytes(), empty);
}

}  // namespace
}  // namespace vellum::formats
