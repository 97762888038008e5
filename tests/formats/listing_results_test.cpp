// Listings name what they met with a code; the callers' text tables turn the
// code into the box the program shows.
#include <gtest/gtest.h>

#include "archive_builders.h"
#include "archive_fixture.h"
#include "disk_fixture.h"
#include "formats/archive_messages.h"
#include "formats/archive_texts.h"
#include "formats/container_texts.h"
#include "formats/disk_messages.h"
#include "formats/disk_texts.h"

namespace vellum::formats {
namespace {

using namespace test;
using Lines = std::vector<std::string>;

// Flattens each message to its lines and checks that every title is empty, so the cases below
// compare only the box text and the order of the boxes.
std::vector<Lines> lines_of(const std::vector<Message>& messages) {
    std::vector<Lines> out;
    for (const Message& m : messages) {
        EXPECT_TRUE(m.title.empty());
        out.push_back(m.lines);
    }
    return out;
}

// 805 entries in a one-block-per-file LNX: the listing keeps 799 of them.
Bytes crowded_lnx(bool cut_short) {
    // Each of the 805 entries claims one block, so the data area has to hold 805 blocks of 254
    // bytes for the listing to end without a fault.
    constexpr int kEntries = 805;
    std::string text;
    for (int i = 0; i < kEntries; ++i) {
        text += lnx_entry("F" + std::to_string(i), 1, 'P', 2);
    }
    // Sizes the directory area in 254-byte blocks: the entry text plus a 400-byte margin, divided
    // by 254, plus one more block.
    const int blocks = static_cast<int>((text.size() + 400) / 254 + 1);
    Bytes bytes = lnx_bytes(lnx_header(blocks, kEntries) + text);
    // With cut_short only one data block follows instead of 805. The same crowded directory then
    // ends in kTooShort while still reporting too_many.
    lnx_finish(bytes, blocks, Bytes(cut_short ? 254 : kEntries * 254, 0));
    return bytes;
}

TEST(LnxListingResult, CodeAndBoxesInTheOrderShown) {
    struct Case {
        const char* what;
        Bytes bytes;
        LnxCode code;
        bool too_many;
        std::vector<Lines> boxes;
    };
    // A 19-character name in the first entry makes the header faulty. The count of 2 promises a
    // second entry that the text does not hold.
    Bytes header_error = lnx_bytes(lnx_header(1, 2) + "ABCDEFGHIJKLMNOPQRS\r 1 \rP\r 5 \r");
    lnx_finish(header_error, 1, Bytes(508, 0));
    // The entry claims 2 blocks with last 100, which is 254 + 99 = 353 bytes. Only 300 data bytes
    // follow, so the file is cut.
    Bytes too_short = lnx_bytes(lnx_header(1, 1) + lnx_entry("A", 2, 'P', 100));
    lnx_finish(too_short, 1, Bytes(300, 0));
    // When the listing is cut, its box comes first and the fault's box follows it. A plain fault
    // shows its text as a one-line box.
    const Case cases[] = {
        {"not an LNX", Bytes(600, 0x41), LnxCode::kNotLnx, false, {{kLnxNotLnxText}}},
        {"long name", header_error, LnxCode::kHeaderError, false, {{kLnxHeaderErrorText}}},
        {"cut data", too_short, LnxCode::kTooShort, false, {{kLnxTooShortText}}},
        {"805 entries", crowded_lnx(false), LnxCode::kDone, true, {kTooManyFilesText}},
        {"805 entries, data cut",
         crowded_lnx(true),
         LnxCode::kTooShort,
         true,
         {kTooManyFilesText, {kLnxTooShortText}}},
    };
    for (const Case& c : cases) {
        MemoryImage io(c.bytes, false);
        LnxListing listing;
        const LnxListResult r = read_lnx_directory(io, listing);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.too_many, c.too_many) << c.what;
        // count must match the rows actually placed in the listing, including when reading stopped
        // at a fault or at the row limit.
        EXPECT_EQ(r.count, static_cast<std::int64_t>(listing.rows.size())) << c.what;
        bool fault_told = false;
        // fault_told starts false, so the first call may show the fault box. The call sets the
        // flag only when the code is not kDone.
        EXPECT_EQ(lines_of(lnx_listing_messages(r, fault_told)), c.boxes) << c.what;
        EXPECT_EQ(fault_told, c.code != LnxCode::kDone) << c.what;
        // A fault told already for this archive is not told again; the cut is.
        EXPECT_EQ(lines_of(lnx_listing_messages(r, fault_told)),
                  c.too_many ? std::vector<Lines>{kTooManyFilesText} : std::vector<Lines>{})
            << c.what;
    }
}

// Two readings carry the same kTooShort fault, yet its box appears once. The add's own
// Past99Blocks box follows it.
TEST(LnxAddResult, TheReadingsFaultOnceThenTheAddsOwnBox) {
    LnxAddResult added;
    added.code = ContainerCode::kPast99Blocks;
    LnxListResult cut;
    cut.code = LnxCode::kTooShort;
    added.readings = {cut, cut};
    EXPECT_EQ(lines_of(lnx_add_messages(added, "/x/A.LNX")),
              (std::vector<Lines>{{kLnxTooShortText}, kLnxPast99BlocksText}));
    added.readings.clear();
    added.code = ContainerCode::kDone;
    // With no readings and a kDone code, no box at all is produced.
    EXPECT_TRUE(lnx_add_messages(added, "/x/A.LNX").empty());
}

TEST(ArchiveListingResult, CodeAndBoxesInTheOrderShown) {
    struct Case {
        const char* what;
        std::uint8_t kind;
        Bytes bytes;
        ArchiveCode code;
        std::vector<Lines> boxes;
    };
    const ArcMember good{.name = "OK", .data = text_bytes("DATA")};
    // This member's version and method together form a combination the ARC reader counts as
    // undefined, which the test expects as one undefined method.
    const ArcMember undefined{.name = "V1", .version = 1, .method = 3, .data = text_bytes("X")};
    // 800 good members come before the undefined one, so the limit is reached before it is read,
    // and only the cut box is expected.
    std::vector<ArcMember> crowded(800, good);
    crowded.push_back(undefined);
    const Case cases[] = {
        {"ARC, fine", kContainerArc, arc_file({good}), ArchiveCode::kDone, {}},
        {"ARC, undefined method",
         kContainerArc,
         arc_file({good, undefined}),
         ArchiveCode::kUndefinedMethods,
         {arc_undefined_methods_text(1)}},
        // The listing stops at its limit before the last member is met.
        {"ARC, 800 members",
         kContainerArc,
         arc_file(crowded),
         ArchiveCode::kTooManyFiles,
         {kArcTooManyFilesText}},
        {"LBR, 805 members",
         kContainerLbr,
         lbr_file(std::vector<NamedData>(805, {"X", 'P', {}})),
         ArchiveCode::kTooManyFiles,
         {kTooManyFilesText}},
        {"CPK, 800 members",
         kContainerCpk,
         cpk_file(std::vector<std::pair<std::string, Bytes>>(800, {"F", cpk_code({})})),
         ArchiveCode::kTooManyFiles,
         {kCpkTooManyFilesText}},
        {"not an archive kind", kContainerD64, arc_file({good}), ArchiveCode::kNotArchive, {}},
    };
    for (const Case& c : cases) {
        MemoryImage io(c.bytes, false);
        ArchiveListing listing;
        RecordingPrompter prompter;
        // Nothing is asked or shown during reading: every outcome travels back in the result,
        // which the check on prompter.messages confirms.
        const ArchiveListResult r = read_archive_directory(io, c.kind, false, listing, prompter);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.count, static_cast<std::int64_t>(listing.rows.size())) << c.what;
        EXPECT_TRUE(prompter.messages.empty()) << c.what;
        bool methods_told = false;
        EXPECT_EQ(lines_of(archive_listing_messages(r, methods_told)), c.boxes) << c.what;
    }
}

// A result that has both ARC faults shows the cut first, then the methods box. After that,
// methods_told holds the methods box back while the cut is repeated.
TEST(ArchiveListingResult, BothArcFaultsCutFirstAndTheMethodsOnce) {
    ArchiveListResult r;
    r.code = ArchiveCode::kTooManyFiles;
    r.kind = kContainerArc;
    r.too_many = true;
    r.undefined_methods = 2;
    bool methods_told = false;
    EXPECT_EQ(lines_of(archive_listing_messages(r, methods_told)),
              (std::vector<Lines>{kArcTooManyFilesText, arc_undefined_methods_text(2)}));
    EXPECT_TRUE(methods_told);
    EXPECT_EQ(lines_of(archive_listing_messages(r, methods_told)),
              std::vector<Lines>{kArcTooManyFilesText});
}

TEST(DirectoryListingResult, TheRowLimitIsNamedAndEachKindHasItsWords) {
    struct Listed {
        std::uint8_t type;
        int files;
        int rows;
    };
    // At 297 entries for D81 and 225 for D80, the reader reports kTooManyFiles while still
    // returning every entry as a row, and it does not prompt.
    for (const Listed c : {Listed{kContainerD81, 297, 297}, Listed{kContainerD80, 225, 225}}) {
        DiskBuilder b(c.type);
        for (int i = 0; i < c.files; ++i) {
            b.add_entry("F" + std::to_string(i), 0x82, BlockPos{1, 0}, 1);
        }
        Session s(b, false);
        auto session = s.get();
        std::vector<PanelEntry> rows;
        const DirectoryResult r = read_disk_directory(session, rows);
        EXPECT_EQ(r.code, DirectoryCode::kTooManyFiles) << int(c.type);
        EXPECT_EQ(r.count, c.rows) << int(c.type);
        EXPECT_TRUE(s.prompter.messages.empty()) << int(c.type);
    }
    struct Text {
        DirectoryCode code;
        std::uint8_t type;
        Lines box;
    };
    // X64 shares the D64 wording and D82 shares the D80 wording. kDone and kCannotOpen give a
    // message with no lines.
    const Text texts[] = {
        {DirectoryCode::kTooManyFiles, kContainerD64, kTooManyFilesD64Text},
        {DirectoryCode::kTooManyFiles, kContainerX64, kTooManyFilesD64Text},
        {DirectoryCode::kTooManyFiles, kContainerD71, kTooManyFilesD71Text},
        {DirectoryCode::kTooManyFiles, kContainerD81, kTooManyFilesD81Text},
        {DirectoryCode::kTooManyFiles, kContainerD82, kTooManyFilesD80Text},
        {DirectoryCode::kDamaged, kContainerD81, kDamagedDirectoryText},
        {DirectoryCode::kDone, kContainerD64, {}},
        {DirectoryCode::kCannotOpen, kContainerD64, {}},
    };
    for (const Text& t : texts) {
        DirectoryResult r;
        r.code = t.code;
        EXPECT_EQ(directory_message(r, t.type).lines, t.box) << int(t.code) << " " << int(t.type);
    }
}

}  // namespace
}  // namespace vellum::formats
