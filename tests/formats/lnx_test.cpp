// LNX archives: the number rule, listing with its codes, rewrites and appending.
#include <gtest/gtest.h>

#include "archive_fixture.h"
#include "formats/archive_messages.h"
#include "formats/container_texts.h"

namespace vellum::formats {
namespace {

using namespace test;

// Keeps a listing together with the boxes recorded while it was read and the row count the reader
// reported.
struct Read {
    LnxListing listing;
    RecordingPrompter prompter;
    int rows = 0;
};

// flag is the panel's "fault already shown" state: passing true suppresses the fault box, so only
// a cut box could still reach the prompter.
std::unique_ptr<Read> read(const std::vector<std::uint8_t>& bytes, bool flag = false) {
    auto r = std::make_unique<Read>();
    MemoryImage io(bytes, false);
    bool shown = flag;
    const LnxListResult result = read_lnx_directory(io, r->listing);
    r->rows = static_cast<int>(result.count);
    // The result's code and the code stored in the listing must agree.
    EXPECT_EQ(result.code, r->listing.code);
    tell(r->prompter, lnx_listing_messages(result, shown));
    return r;
}

std::vector<std::uint8_t> member(const std::vector<std::uint8_t>& bytes, const LnxEntry& e) {
    MemoryImage io(bytes, false);
    // Reads back one listed member through the archive's own range reader, so its bytes can be
    // compared with what was written.
    RangeReader reader = lnx_member_reader(io, e);
    std::vector<std::uint8_t> out;
    read_member(reader, out);
    return out;
}

// Files of the given sizes laid out in whole blocks behind a 1-block directory.
std::vector<std::uint8_t> archive(const std::vector<std::pair<std::string, std::size_t>>& files,
                                  bool basic = true, int blocks = 1) {
    // Entry i uses pattern seed i + 1, and each file's data is padded with zeros to whole 254-byte
    // blocks. For example, 300 bytes becomes 2 blocks with last 47, and 508 bytes are written.
    std::string text = lnx_header(blocks, static_cast<int>(files.size()));
    std::vector<std::uint8_t> data;
    std::uint32_t seed = 1;
    for (const auto& [name, size] : files) {
        const LnxBlocks b = lnx_blocks_for_size(size);
        text += lnx_entry(name, static_cast<int>(b.blocks), 'P', static_cast<int>(b.last));
        auto bytes = pattern_bytes(size, seed++);
        bytes.resize((size + 253) / 254 * 254, 0);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    auto out = lnx_bytes(text, basic);
    lnx_finish(out, blocks, data);
    return out;
}

// For a non-empty file, size = (blocks - 1) * 254 + last - 1. For example, 770 = 3 * 254 + 8 gives
// 4 blocks with last 9, and size 0 gives 0 and 0. Side-sector blocks step every 120 data blocks:
// 120 needs 1 and 121 needs 2.
TEST(LnxNumbers, BlocksAndLastBothWays) {
    struct Case {
        std::uint64_t size;
        std::uint32_t blocks, last;
    };
    for (const Case c : {Case{0, 0, 0}, Case{1, 1, 2}, Case{253, 1, 254}, Case{254, 1, 255},
                         Case{255, 2, 2}, Case{508, 2, 255}, Case{770, 4, 9}}) {
        const LnxBlocks b = lnx_blocks_for_size(c.size);
        EXPECT_EQ(b.blocks, c.blocks) << c.size;
        EXPECT_EQ(b.last, c.last) << c.size;
        EXPECT_EQ(lnx_size_for_blocks(b.blocks, b.last), c.size);
    }
    EXPECT_EQ(lnx_side_sector_blocks(0), 0u);
    EXPECT_EQ(lnx_side_sector_blocks(1), 1u);
    EXPECT_EQ(lnx_side_sector_blocks(120), 1u);
    EXPECT_EQ(lnx_side_sector_blocks(121), 2u);
}

TEST(LnxRead, ListsRowsLabelAndState) {
    // Four files give five rows, with rows[0] ahead of the entries. The header sits at 94, after
    // the BASIC program.
    const auto bytes = archive({{"ONE", 300}, {"TWO", 254}, {"EMPTY", 0}, {"LAST", 10}});
    auto r = read(bytes);
    ASSERT_EQ(r->rows, 5);
    EXPECT_TRUE(r->prompter.messages.empty());
    EXPECT_EQ(r->listing.label, "LYNX-VELLUM VERSION 3.0");
    EXPECT_EQ(r->listing.archive.header_position, 94u);
    EXPECT_EQ(r->listing.archive.directory_blocks, 1);
    EXPECT_EQ(r->listing.archive.file_count, 4u);
    const std::vector<std::pair<std::string, std::uint64_t>> want = {
        {"ONE", 300}, {"TWO", 254}, {"EMPTY", 0}, {"LAST", 10}};
    // Data starts after the 1-block directory. ONE pads to 508, so TWO is at 762. EMPTY and LAST
    // then share offset 1016, because an empty file takes no blocks.
    std::uint64_t offset = 254;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const PanelEntry& row = r->listing.rows[i + 1];
        EXPECT_EQ(row.name_view(), want[i].first);
        EXPECT_EQ(row.size, want[i].second);
        EXPECT_EQ(row.offset, offset);
        EXPECT_EQ(row.type_view(), "PRG");
        offset += (want[i].second + 253) / 254 * 254;
        EXPECT_EQ(member(bytes, r->listing.entries[i]),
                  pattern_bytes(want[i].second, static_cast<std::uint32_t>(i + 1)));
    }
}

TEST(LnxRead, HeaderWithoutBasicStartsWithItsCrOrTheSize) {
    for (const bool cr : {true, false}) {
        // Without the BASIC program the header starts at 0. Erasing the first byte drops its CR,
        // so the text starts with the size field. An 'S' entry with last 11 lists as a SEQ file of
        // 10 bytes.
        std::string text = lnx_header(1, 1) + lnx_entry("A", 1, 'S', 11);
        if (!cr) {
            text.erase(0, 1);
        }
        auto bytes = lnx_bytes(text, false);
        lnx_finish(bytes, 1, pattern_bytes(10, 1));
        auto r = read(bytes);
        ASSERT_EQ(r->rows, 2) << cr;
        EXPECT_EQ(r->listing.archive.header_position, 0u);
        EXPECT_EQ(r->listing.rows[1].type_view(), "SEQ");
        EXPECT_EQ(r->listing.rows[1].size, 10u);
        // A rewrite starts at 0 and keeps the file readable.
        MemoryImage in(bytes, false);
        MemoryImage out({});
        RecordingPrompter p;
        // Growing the directory by one block rewrites the whole image. The test expects 2
        // directory blocks and an unchanged member.
        ASSERT_EQ(expand_lnx_directory(in, r->listing, 1, out, p), LnxEdit::kDone);
        auto again = read(out.bytes());
        ASSERT_EQ(again->rows, 2);
        EXPECT_EQ(again->listing.archive.directory_blocks, 2);
        EXPECT_EQ(member(out.bytes(), again->listing.entries[0]), pattern_bytes(10, 1));
    }
}

struct SignatureCase {
    std::string signature;
    bool ok;
};

class LnxSignatures : public ::testing::TestWithParam<SignatureCase> {};

// The signature field lies between the size and a CR. Exactly 24 characters holding LYNX are
// accepted, wherever LYNX sits; 23 or 25 characters, or no LYNX, give kNotLnx.
TEST_P(LnxSignatures, TwentyFourCharactersWithLynxThenCr) {
    const auto& c = GetParam();
    auto bytes = lnx_bytes("\r 1  " + c.signature + "\r 0 \r");
    lnx_finish(bytes, 1, {});
    auto r = read(bytes);
    // A valid header with a count of 0 lists only rows[0].
    EXPECT_EQ(r->rows, c.ok ? 1 : 0);
    EXPECT_EQ(r->listing.code, c.ok ? LnxCode::kDone : LnxCode::kNotLnx);
    if (!c.ok) {
        ASSERT_EQ(r->prompter.messages.size(), 1u);
        EXPECT_EQ(r->prompter.messages[0].lines[0], kLnxNotLnxText);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LnxSignatures,
                         ::testing::Values(SignatureCase{"*LYNX BY CBMCONVERT 2.0*", true},
                                           SignatureCase{"OTHER WRITER LYNX XV 1.0", true},
                                           SignatureCase{"*LYNX BY CBMCONVERT 2.0", false},
                                           SignatureCase{"*LYNX BY CBMCONVERT 2.0**", false},
                                           SignatureCase{"*ABCD BY CBMCONVERT 2.0*", false}));

struct DamageCase {
    const char* what;
    std::string text;
    std::size_t data;
    LnxCode code;
    int rows;
};

class LnxDamage : public ::testing::TestWithParam<DamageCase> {};

// Each damage shows exactly one box. rows counts what the reader still returned before or around
// the fault.
TEST_P(LnxDamage, OneMessageAndTheRestListed) {
    const auto& c = GetParam();
    auto bytes = lnx_bytes(c.text);
    lnx_finish(bytes, 1, pattern_bytes(c.data, 5));
    auto r = read(bytes);
    EXPECT_EQ(r->listing.code, c.code) << c.what;
    EXPECT_EQ(r->rows, c.rows) << c.what;
    EXPECT_EQ(r->prompter.messages.size(), 1u) << c.what;
    // With the panel's flag already set nothing is shown.
    EXPECT_TRUE(read(bytes, true)->prompter.messages.empty()) << c.what;
}

// 4294967295 is the largest 32-bit count, and a twelve-digit number placed in B's entry fails the
// same way. In "last 1", 3 + 1 blocks need 1016 bytes but 900 are present. In "cut last file", B
// needs 254 + 99 bytes after A's block, but only 46 follow it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LnxDamage,
    ::testing::Values(
        DamageCase{"huge count",
                   "\r 1  *LYNX-VELLUM VERSION 3.0\r 4294967295 \r" + lnx_entry("A", 1, 'P', 5), 4,
                   LnxCode::kHeaderError, 2},
        DamageCase{"12 digits",
                   "\r 1  *LYNX-VELLUM VERSION 3.0\r 2 \r" + lnx_entry("A", 1, 'P', 5) +
                       lnx_entry("B", 1, 'P', 5).replace(17, 3, " 999999999999 "),
                   4, LnxCode::kHeaderError, 2},
        DamageCase{
            "long name",
            lnx_header(1, 2) + "ABCDEFGHIJKLMNOPQRS\r 1 \rP\r 5 \r" + lnx_entry("B", 1, 'P', 5),
            508, LnxCode::kHeaderError, 3},
        DamageCase{"last 1",
                   lnx_header(1, 2) + lnx_entry("A", 3, 'P', 1) + lnx_entry("B", 1, 'P', 5), 900,
                   LnxCode::kTooShort, 3},
        DamageCase{"cut last file",
                   lnx_header(1, 2) + lnx_entry("A", 1, 'P', 5) + lnx_entry("B", 2, 'P', 100), 300,
                   LnxCode::kTooShort, 3}));

TEST(LnxRead, CutFileListsTheBytesPresentAndRelShowsRecordLength) {
    auto bytes =
        lnx_bytes(lnx_header(1, 2) + lnx_entry("A", 1, 'P', 5) + lnx_entry("B", 2, 'P', 100));
    lnx_finish(bytes, 1, pattern_bytes(300, 5));
    auto r = read(bytes);
    // The cut entry lists only the bytes present: 300 minus A's 254.
    EXPECT_EQ(r->listing.rows[2].size, 300u - 254u);
    // A REL entry: one side-sector block before its data.
    auto rel = lnx_bytes(lnx_header(1, 1) + lnx_entry("R", 3, 'R', 11, 64));
    std::vector<std::uint8_t> data(254, 0);
    const auto payload = pattern_bytes(264, 6);
    data.insert(data.end(), payload.begin(), payload.end());
    data.resize(3 * 254, 0);
    lnx_finish(rel, 1, data);
    auto rr = read(rel);
    ASSERT_EQ(rr->rows, 2);
    EXPECT_EQ(rr->listing.rows[1].type_view(), "REL");
    EXPECT_EQ(rr->listing.rows[1].record_length, 64);
    EXPECT_EQ(rr->listing.rows[1].size, 264u);
    EXPECT_EQ(member(rel, rr->listing.entries[0]), payload);
}

TEST(LnxRead, DirectoryAreaEndStopsTheReading) {
    // The count says 3 but only one entry fits before the area ends.
    std::string text = lnx_header(1, 3) + lnx_entry("A", 1, 'P', 5);
    auto bytes = lnx_bytes(text);
    // The spaces fill the directory area to its 254-byte end, so the reader meets the data before
    // it has seen three entries.
    bytes.resize(254, ' ');  // spaces up to the area's end, then data
    const auto data = pattern_bytes(300, 1);
    bytes.insert(bytes.end(), data.begin(), data.end());
    auto r = read(bytes);
    EXPECT_EQ(r->listing.code, LnxCode::kHeaderError);
    EXPECT_EQ(r->listing.entries.size(), 1u);
}

TEST(LnxNew, EmptyArchiveLayout) {
    // The image is 3 blocks. It begins with the BASIC program and has the 34-byte header at 94:
    // CR, the block count, the 24-character signature, CR, the file count and CR.
    const auto bytes = new_lnx_image(3);
    ASSERT_EQ(bytes.size(), 3u * 254);
    EXPECT_TRUE(std::equal(lnx::kBasicProgram.begin(), lnx::kBasicProgram.end(), bytes.begin()));
    const std::string head(bytes.begin() + 94, bytes.begin() + 94 + 34);
    EXPECT_EQ(head, "\r 3  *LYNX-VELLUM VERSION 3.0\r 0 \r");
    auto r = read(bytes);
    EXPECT_EQ(r->rows, 1);
    EXPECT_EQ(r->listing.archive.signature_end, r->listing.archive.signature_start + 24);
}

// Rereads the listing before each file, because an appender works from a listing that matches the
// current bytes. max_size is set to the exact data size.
LnxListing add_files(MemoryImage& io,
                     const std::vector<std::pair<LnxNewFile, std::vector<std::uint8_t>>>& files) {
    for (const auto& [given, data] : files) {
        LnxNewFile file = given;
        file.max_size = data.size();
        auto r = read(io.bytes());
        LnxAppender add(io, r->listing);
        EXPECT_EQ(add.begin(file), LnxAppender::Begin::kStarted) << file.name;
        add.write(data);
        EXPECT_EQ(add.finish(), LnxAppender::Finish::kDone);
    }
    return read(io.bytes())->listing;
}

// 254 bytes is 1 block with last 255, and 255 bytes is 2 blocks with last 2. The REL file's 121
// data blocks need 2 side-sector blocks, which gives 123 blocks.
TEST(LnxAppend, FilesAndRelSideSectorsReadBack) {
    MemoryImage io(new_lnx_image(1));
    const auto a = pattern_bytes(254, 1);
    const auto b = pattern_bytes(255, 2);
    const auto rel = pattern_bytes(121 * 254, 3);
    const LnxListing l = add_files(io, {{{"A", 'P', 0}, a},
                                        {{"EMPTY", 'S', 0}, {}},
                                        {{"B", 'U', 0}, b},
                                        {{"REL", 'R', 254}, rel}});
    ASSERT_EQ(l.entries.size(), 4u);
    EXPECT_EQ(l.code, LnxCode::kDone);
    EXPECT_EQ(l.entries[0].blocks, 1u);
    EXPECT_EQ(l.entries[0].last, 255u);
    EXPECT_EQ(l.entries[1].blocks, 0u);
    EXPECT_EQ(l.entries[2].blocks, 2u);
    EXPECT_EQ(l.entries[2].last, 2u);
    EXPECT_EQ(l.entries[3].blocks, 121u + 2u);
    EXPECT_EQ(l.rows[4].record_length, 254);
    EXPECT_EQ(member(io.bytes(), l.entries[0]), a);
    EXPECT_TRUE(member(io.bytes(), l.entries[1]).empty());
    EXPECT_EQ(member(io.bytes(), l.entries[2]), b);
    EXPECT_EQ(member(io.bytes(), l.entries[3]), rel);
    // Appends keep the image a whole number of 254-byte blocks.
    EXPECT_EQ(io.bytes().size() % 254, 0u);
}

// A return in a C64 name would end the directory's name field: it is
// stored as a dot, and the files after it still list.
TEST(LnxAppend, AReturnInANameIsStoredAsADot) {
    MemoryImage io(new_lnx_image(1));
    const auto a = pattern_bytes(10, 1);
    const LnxListing l =
        add_files(io, {{{"A\rB", 'P', 0}, a}, {{"SECOND", 'P', 0}, a}, {{"THIRD", 'S', 0}, a}});
    EXPECT_EQ(l.code, LnxCode::kDone);
    ASSERT_EQ(l.entries.size(), 3u);
    EXPECT_EQ(l.rows[1].name_view(), "A.B");
    EXPECT_EQ(l.rows[3].name_view(), "THIRD");
    EXPECT_EQ(member(io.bytes(), l.entries[2]), a);
}

TEST(LnxAppend, FullDirectoryAsksForRoomAndGrowingKeepsTheData) {
    MemoryImage io(new_lnx_image(1));
    // 94 + 34 header bytes leave room for four entries of 28 bytes.
    for (int i = 0; i < 4; ++i) {
        add_files(io, {{{"F" + std::to_string(i), 'P', 0},
                        pattern_bytes(300, static_cast<std::uint32_t>(i))}});
    }
    LnxListing l = read(io.bytes())->listing;
    ASSERT_EQ(l.entries.size(), 4u);
    LnxAppender add(io, l);
    const auto before = io.bytes();
    // Of unknown size its entry could take the widest block count.
    ASSERT_EQ(add.begin({"F4", 'P', 0}), LnxAppender::Begin::kNeedsRoom);
    EXPECT_EQ(add.needed_blocks(), 2);
    EXPECT_EQ(io.bytes(), before);
    MemoryImage grown({});
    RecordingPrompter p;
    ASSERT_EQ(expand_lnx_directory(io, l, add.needed_blocks() - 1, grown, p), LnxEdit::kDone);
    const LnxListing g = add_files(grown, {{{"F4", 'P', 0}, pattern_bytes(7, 3)}});
    ASSERT_EQ(g.entries.size(), 5u);
    EXPECT_EQ(g.archive.directory_blocks, 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(member(grown.bytes(), g.entries[static_cast<std::size_t>(i)]),
                  pattern_bytes(300, static_cast<std::uint32_t>(i)));
    }
    // 2000 new entries need more than 99 directory blocks.
    EXPECT_EQ(lnx_blocks_needed(g, std::vector<LnxNewFile>(2000, LnxNewFile{"X", 'P', 0})) > 99,
              true);
}

TEST(LnxAppend, AbandonedAndFailedFilesLeaveNoEntry) {
    MemoryImage io(new_lnx_image(1));
    add_files(io, {{{"KEEP", 'P', 0}, pattern_bytes(100, 1)}});
    const auto before = io.bytes();
    {
        auto r = read(io.bytes());
        LnxAppender add(io, r->listing);
        ASSERT_EQ(add.begin({"GONE", 'P', 0}), LnxAppender::Begin::kStarted);
        add.write(pattern_bytes(1000, 2));
    }
    EXPECT_EQ(io.bytes(), before);
}

TEST(LnxDelete, RebuildsFromTheArchivesOwnDirectory) {
    const auto bytes = archive({{"ONE", 300}, {"TWO", 254}, {"EMPTY", 0}, {"LAST", 10}});
    auto r = read(bytes);
    MemoryImage in(bytes, false);
    MemoryImage out({});
    RecordingPrompter p;
    // Deleting index 1 removes TWO, a single block, so the image shrinks by exactly 254 bytes. ONE
    // and LAST keep their original data, seeds 1 and 4.
    ASSERT_EQ(delete_lnx_file(in, r->listing, 1, out, p), LnxEdit::kDone);
    EXPECT_EQ(out.bytes().size(), bytes.size() - 254);
    auto after = read(out.bytes());
    ASSERT_EQ(after->rows, 4);
    EXPECT_EQ(after->listing.archive.file_count, 3u);
    EXPECT_EQ(member(out.bytes(), after->listing.entries[0]), pattern_bytes(300, 1));
    EXPECT_EQ(member(out.bytes(), after->listing.entries[2]), pattern_bytes(10, 4));
    // Deleting the only file: header, 0 files, an empty area of the same blocks.
    const auto one = archive({{"ONLY", 600}}, true, 2);
    auto ro = read(one);
    MemoryImage in1(one, false);
    MemoryImage out1({});
    ASSERT_EQ(delete_lnx_file(in1, ro->listing, 0, out1, p), LnxEdit::kDone);
    EXPECT_EQ(out1.bytes().size(), 2u * 254);
    auto empty = read(out1.bytes());
    EXPECT_EQ(empty->rows, 1);
    EXPECT_EQ(empty->listing.archive.directory_blocks, 2);
    EXPECT_TRUE(std::all_of(out1.bytes().begin() + 94 + 35, out1.bytes().end(),
                            [](std::uint8_t b) { return b == 0; }));
}

TEST(LnxFormat, EmptiesToOneBlockKeepingTheProgramAndSignature) {
    auto bytes = archive({{"ONE", 300}}, true, 3);
    // Another writer's signature survives.
    const std::string other = "*LYNX BY CBMCONVERT 2.0*";
    // Overwrites the 24 signature characters, which start 5 bytes after the header position.
    std::copy(other.begin(), other.end(), bytes.begin() + 94 + 5);
    auto r = read(bytes);
    ASSERT_EQ(r->rows, 2);
    MemoryImage in(bytes, false);
    MemoryImage out({});
    // Formatting shrinks the directory to 1 block and keeps the BASIC program and this foreign
    // signature, writing a count of 0 files.
    ASSERT_EQ(format_lnx(in, r->listing, out), LnxEdit::kDone);
    EXPECT_EQ(out.bytes().size(), 254u);
    const std::string head(out.bytes().begin() + 94, out.bytes().begin() + 94 + 34);
    EXPECT_EQ(head, "\r 1  " + other + "\r 0 \r");
}

TEST(LnxExpand, PastNinetyNineBlocksIsRefused) {
    const auto bytes = archive({{"ONE", 300}}, true, 98);
    auto r = read(bytes);
    MemoryImage in(bytes, false);
    MemoryImage out({});
    RecordingPrompter p;
    // 98 blocks plus 2 would pass 99 and is refused. Plus 1 reaches exactly 99 and keeps the
    // member readable.
    EXPECT_EQ(expand_lnx_directory(in, r->listing, 2, out, p), LnxEdit::kTooManyBlocks);
    ASSERT_EQ(expand_lnx_directory(in, r->listing, 1, out, p), LnxEdit::kDone);
    auto g = read(out.bytes());
    EXPECT_EQ(g->listing.archive.directory_blocks, 99);
    EXPECT_EQ(member(out.bytes(), g->listing.entries[0]), pattern_bytes(300, 1));
}

}  // namespace
}  // namespace vellum::formats
