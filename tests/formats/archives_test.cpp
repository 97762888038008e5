// The read-only archive kinds: listings, member streams and bad input.
#include <gtest/gtest.h>

#include "archive_builders.h"
#include "disk_fixture.h"
#include "formats/archive_messages.h"
#include "formats/archive_texts.h"
#include "formats/container_type.h"

namespace vellum::formats {
namespace {

using namespace test;

// Result of one listing. rows holds the count the reader returned. warned goes into
// archive_listing_messages, which sets it once the undefined-method warning is given; when it is
// already true, that warning is left out.
struct Listed {
    ArchiveListing listing;
    RecordingPrompter prompter;
    int rows = 0;
    bool warned = false;
};

// Lists bytes as an archive of the given kind and checks rules that every kind must keep: the
// result's too_many and undefined_methods flags match the listing, the image is never written, and
// the returned count equals the number of rows.
std::unique_ptr<Listed> list(std::uint8_t kind, const Bytes& bytes, bool sfx = false,
                             bool warned = false) {
    auto r = std::make_unique<Listed>();
    MemoryImage io(bytes, false);
    r->warned = warned;
    const ArchiveListResult result = read_archive_directory(io, kind, sfx, r->listing, r->prompter);
    r->rows = static_cast<int>(result.count);
    EXPECT_EQ(result.too_many, r->listing.too_many);
    EXPECT_EQ(result.undefined_methods, r->listing.undefined_methods);
    tell(r->prompter, archive_listing_messages(result, r->warned));
    EXPECT_EQ(io.write_calls(), 0);
    EXPECT_EQ(r->rows, static_cast<int>(r->listing.rows.size()));
    return r;
}

struct Read {
    Bytes bytes;
    ReadStatus status = ReadStatus::kOk;
    ArcError error = ArcError::kNone;
};

// Reads one listed row. A kind that yields no reader gives kBadStart and no bytes; ArcError is
// filled only when the reader is an ARC reader, and otherwise stays kNone.
Read read_row(std::uint8_t kind, const Bytes& file, const PanelEntry& row) {
    MemoryImage io(file, false);
    Read r;
    auto reader = open_archive_member(io, kind, row);
    if (!reader) {
        r.status = ReadStatus::kBadStart;
        return r;
    }
    r.status = read_member(*reader, r.bytes);
    if (auto* arc = dynamic_cast<ArcMemberReader*>(reader.get())) {
        r.error = arc->error();
    }
    return r;
}

// ---- ARC ----

TEST(ArcArchive, EveryMethodAndVersionListsAndDecodes) {
    // Nine members: methods 0 to 2 of version 1 and 0 to 5 of version 2, each a different size
    // (3000 + 77 per method step) and seed.
    std::vector<ArcMember> members;
    for (int version : {1, 2}) {
        for (int method = 0; method <= (version == 1 ? 2 : 5); ++method) {
            ArcMember m;
            m.name = "M" + std::to_string(version) + std::to_string(method);
            m.version = version;
            m.method = method;
            // The type letter cycles P, S, U, R with the method, which fixes the types checked
            // after the loop.
            m.letter = "PSUR"[method % 4];
            m.data = mixed_bytes(3000 + static_cast<std::size_t>(method) * 77,
                                 static_cast<std::uint32_t>(version * 10 + method));
            m.marker = 0xDB;
            members.push_back(m);
        }
    }
    const Bytes file = arc_file(members);
    auto l = list(kContainerArc, file);
    // One row more than members: row 0 comes first.
    ASSERT_EQ(l->rows, 1 + static_cast<int>(members.size()));
    EXPECT_TRUE(l->prompter.messages.empty());
    // The first member starts at offset 0 and each next one at the sum of the encoded sizes before
    // it, since arc_file joins the members with nothing between them.
    std::uint64_t pos = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const ArcMember& m = members[i];
        const PanelEntry& row = l->listing.rows[i + 1];
        const Bytes one = arc_member(m);
        EXPECT_EQ(row.name_view(), m.name);
        // ARC rows carry the version in track and the method in sector.
        EXPECT_EQ(row.track, m.version);
        EXPECT_EQ(row.sector, m.method);
        EXPECT_EQ(row.offset, pos);
        EXPECT_EQ(row.size, one.size());
        pos += one.size();
        const Read r = read_row(kContainerArc, file, row);
        EXPECT_EQ(r.status, ReadStatus::kOk) << m.name;
        EXPECT_EQ(r.bytes, m.data) << m.name;
    }
    // Rows 1 to 3 are version 1 methods 0, 1 and 2, with letters P, S and U. So row 2 is SEQ with
    // attributes 0x81, and row 3's method 2 is named "squeezd".
    const std::string_view types[] = {"PRG", "SEQ", "USR", "REL"};
    EXPECT_EQ(l->listing.rows[1].type_view(), types[0]);
    EXPECT_EQ(l->listing.rows[2].type_view(), types[1]);
    EXPECT_EQ(l->listing.rows[2].attributes, 0x81);
    EXPECT_EQ(archive_method_name(kContainerArc, l->listing.rows[3]), "squeezd");
}

TEST(ArcArchive, RowFieldsLettersAndRecordLength) {
    struct Case {
        char letter;
        std::string_view type;
        std::uint8_t attributes;
    };
    // A lower-case p is still PRG, and a letter outside P, S, U and R is listed as REL.
    for (const Case c : {Case{'P', "PRG", 0x82}, Case{'p', "PRG", 0x82}, Case{'S', "SEQ", 0x81},
                         Case{'U', "USR", 0x83}, Case{'R', "REL", 0x84}, Case{'X', "REL", 0x84}}) {
        ArcMember m{.name = "F", .letter = c.letter, .data = text_bytes("HELLO")};
        m.record_length = 40;
        auto l = list(kContainerArc, arc_file({m}));
        ASSERT_EQ(l->rows, 2) << c.letter;
        EXPECT_EQ(l->listing.rows[1].type_view(), c.type);
        EXPECT_EQ(l->listing.rows[1].attributes, c.attributes);
        // The record length is kept only for REL rows (0x84); every other type lists it as 0.
        EXPECT_EQ(l->listing.rows[1].record_length, c.attributes == 0x84 ? 40 : 0);
    }
}

TEST(ArcArchive, RunLengthCountZero) {
    // 256 copies in version 2, 255 in version 1.
    for (int version : {1, 2}) {
        ArcMember m{.name = "Z", .version = version, .method = 1};
        m.marker = 0x90;
        const std::size_t n = version == 1 ? 255 : 256;
        m.data = Bytes(n, 0x41);
        Bytes file = arc_file({m});
        // The run is one triple after the marker byte of the header.
        const std::size_t at = 11 + 1 + (version == 2 ? 3 : 0) + 1;
        ASSERT_EQ(file[at], 0x90);
        // Version 1 writes 255 as the count, version 2 writes 0. After the count is forced to 0 in
        // both, the member must still decode to n bytes: 255 in version 1 and 256 in version 2.
        ASSERT_EQ(file[at + 1], version == 1 ? 255 : 0);
        file[at + 1] = 0;
        auto l = list(kContainerArc, file);
        const Read r = read_row(kContainerArc, file, l->listing.rows[1]);
        EXPECT_EQ(r.status, ReadStatus::kOk);
        EXPECT_EQ(r.bytes.size(), n) << version;
    }
}

TEST(ArcArchive, MethodFiveTakesTheLengthAfterItsData) {
    // Method 5 with 5000 bytes of mixed data; the header and checksum fields are set so the length
    // read after the data is the one that counts.
    ArcMember m{.name = "ONE", .method = 5, .data = mixed_bytes(5000, 3)};
    m.header_length = 1;  // the trailer's length counts
    m.checksum = 0;
    const Bytes file = arc_file({m});
    auto l = list(kContainerArc, file);
    const Read r = read_row(kContainerArc, file, l->listing.rows[1]);
    EXPECT_EQ(r.status, ReadStatus::kOk);
    EXPECT_EQ(r.bytes, m.data);
}

TEST(ArcArchive, SelfDissolvingStarts) {
    ArcMember m{.name = "GAME", .method = 2, .data = mixed_bytes(700, 9)};
    for (const bool seven : {false, true}) {
        // Nine stub blocks in both forms; the archive is then expected at block 3 (offset 762) or,
        // for the second form, at block 9 (offset 2286), in 254-byte blocks.
        Bytes file = sda_stub(9, seven);
        const Bytes body = arc_file({m});
        file.insert(file.end(), body.begin(), body.end());
        auto l = list(kContainerArc, file);
        ASSERT_EQ(l->rows, 2) << seven;
        EXPECT_EQ(l->listing.rows[1].offset, (seven ? 9u : 3u) * 254);
        EXPECT_EQ(read_row(kContainerArc, file, l->listing.rows[1]).bytes, m.data);
    }
    // A line number that puts the start before the file or past it lists nothing.
    for (const int line : {3, 400}) {
        Bytes file = sda_stub(9);
        // Bytes 4 and 5 hold the line number low byte first; 3 and 400 place the start before the
        // file or past its end.
        file[4] = static_cast<std::uint8_t>(line & 0xFF);
        file[5] = static_cast<std::uint8_t>(line >> 8);
        EXPECT_EQ(list(kContainerArc, file)->rows, 1) << line;
    }
}

TEST(ArcArchive, UndefinedMethodsWarnOncePerArchive) {
    // Three members with undefined methods: v1 (method 3 in version 1), and bad, whose method byte
    // is set to 6 below.
    ArcMember good{.name = "OK", .data = text_bytes("DATA")};
    ArcMember v1{.name = "V1", .version = 1, .method = 3, .data = text_bytes("X")};
    ArcMember bad{.name = "B6", .method = 2, .data = text_bytes("X")};
    Bytes file = arc_file({good, v1, bad, good});
    file[arc_member(good).size() * 2 + arc::kMethod] = 6;
    auto l = list(kContainerArc, file);
    // Listing stops at the member with method 6: the first row, OK and V1. Both undefined methods
    // are still counted.
    EXPECT_EQ(l->rows, 3);
    EXPECT_EQ(l->listing.undefined_methods, 2);
    // Two undefined methods still produce one message, and the flag is set.
    ASSERT_EQ(l->prompter.messages.size(), 1u);
    EXPECT_EQ(l->prompter.messages[0].lines, arc_undefined_methods_text(2));
    EXPECT_TRUE(l->warned);
    // With warned already true, a second listing of the same file gives no message.
    EXPECT_TRUE(list(kContainerArc, file, false, true)->prompter.messages.empty());
}

// Each case sets the expected row count. When a member is listed, the last listed row is read and
// its status and ArcError are compared.
TEST(ArcArchive, BadInput) {
    ArcMember base{.name = "GOOD", .method = 2, .data = mixed_bytes(600, 4)};
    const Bytes good = arc_member(base);
    struct Case {
        std::string what;
        Bytes file;
        int rows;
        ReadStatus status;  // of the first member, when listed
        ArcError error;
    };
    std::vector<Case> cases;
    {
        Bytes f = good;
        // A first byte of 3 lists no member.
        f[0] = 3;
        cases.push_back({"first byte 3", f, 1, ReadStatus::kOk, ArcError::kNone});
    }
    {
        Bytes f = arc_member({.name = std::string(17, 'N'), .data = text_bytes("X")});
        f.insert(f.end(), good.begin(), good.end());
        // A 17-character name, ahead of a good member, still leaves only one member row.
        cases.push_back({"name length 17", f, 2, ReadStatus::kOk, ArcError::kNone});
    }
    {
        Bytes f = good;
        // A block count of 0 lists no member.
        f[arc::kBlocks] = 0;
        f[arc::kBlocks + 1] = 0;
        cases.push_back({"block count 0", f, 1, ReadStatus::kOk, ArcError::kNone});
    }
    // Only 13 bytes of the header: no member.
    cases.push_back({"header cut off", Bytes(good.begin(), good.begin() + 13), 1, ReadStatus::kOk,
                     ArcError::kNone});
    {
        ArcMember m = base;
        // A code length of 25 in the table is listed but fails on reading with kBadHeader.
        m.lengths[0] = 25;
        cases.push_back(
            {"code length 25", arc_member(m), 2, ReadStatus::kDamaged, ArcError::kBadHeader});
    }
    {
        // Only the value 'A' has a code (0); a 1 bit matches nothing.
        ArcMember m{.name = "H", .method = 2, .data = text_bytes("AAAA")};
        m.lengths.fill(0);
        m.lengths['A'] = 1;
        Bytes f = arc_member(m);
        // The code table is 256 lengths of 5 bits plus one bit, 1281 bits. The data therefore
        // starts 160 whole bytes after the 15-byte header, at byte 175.
        const std::size_t table_bits = 256 * 5 + 1;
        const std::size_t data_at = 11 + 1 + 3 + table_bits / 8;
        // Setting seven bits to 1 puts 1 bits into the data, where only the code 0 exists.
        f[data_at] = static_cast<std::uint8_t>(f[data_at] | 0xFE);
        cases.push_back({"no Huffman match", f, 2, ReadStatus::kDamaged, ArcError::kHuffman});
    }
    {
        // A run of one string grows the dictionary chain past the stack.
        ArcMember m{.name = "S", .method = 3};
        for (int i = 0; i < 600; ++i) {
            for (int k = 0; k <= i; ++k) {
                m.data.push_back(static_cast<std::uint8_t>('A' + (k % 2)));
            }
            m.data.push_back('#');
        }
        Bytes a;
        for (int i = 0; i < 700; ++i) {
            a.push_back('A' + (i % 2));
        }
        m.data.clear();
        // The member is 400 copies of 700 alternating 'A' and 'B', 280000 bytes, which the
        // existing comment says overflows the stack.
        for (int i = 0; i < 400; ++i) {
            m.data.insert(m.data.end(), a.begin(), a.end());
        }
        cases.push_back({"LZW stack overflow", arc_member(m), 2, ReadStatus::kDamaged,
                         ArcError::kStackOverflow});
    }
    {
        ArcMember m{.name = "E", .method = 5, .data = mixed_bytes(300, 1)};
        Bytes f = arc_member(m);
        // End of the encoded data: the 15-byte header plus the payload.
        const std::size_t payload = 11 + 1 + 3 + arc_payload(m).size();
        // Cut the member before its end code.
        Bytes cut(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(payload - 8));
        cases.push_back(
            {"method 5 without end code", cut, 2, ReadStatus::kDamaged, ArcError::kDamaged});
    }
    {
        ArcMember m{.name = "R", .method = 1, .data = Bytes(50, 7)};
        Bytes f = arc_member(m);
        // Make the run longer than the stated length: the member stops at its length.
        ASSERT_EQ(f[11 + 1 + 3 + 1 + 1], 50);
        f[11 + 1 + 3 + 1 + 1] = 200;
        cases.push_back({"run past the length", f, 2, ReadStatus::kOk, ArcError::kNone});
    }
    {
        ArcMember m = base;
        // A wrong checksum reads as kChecksum, not as damage.
        m.checksum = 0x1234;
        cases.push_back(
            {"bad checksum", arc_member(m), 2, ReadStatus::kChecksum, ArcError::kChecksum});
    }
    {
        ArcMember m = base;
        // A member whose block count runs past the file is still listed and reads as kOk.
        m.blocks = 40;  // claims more than the file holds
        cases.push_back(
            {"member past the end", arc_member(m), 2, ReadStatus::kOk, ArcError::kNone});
    }
    for (const Case& c : cases) {
        auto l = list(kContainerArc, c.file);
        ASSERT_EQ(l->rows, c.rows) << c.what;
        if (c.rows > 1) {
            const Read r = read_row(kContainerArc, c.file, l->listing.rows[c.rows - 1]);
            EXPECT_EQ(r.status, c.status) << c.what;
            EXPECT_EQ(r.error, c.error) << c.what;
            // Only this case checks the length: decoding stops at the stated 50 bytes although the
            // run says 200.
            if (c.what == "run past the length") {
                EXPECT_EQ(r.bytes.size(), 50u);
            }
        }
    }
}

TEST(ArcArchive, ErrorTexts) {
    // Each ArcError maps to its text; kNone maps to an empty list, so nothing is shown.
    EXPECT_EQ(arc_error_text(ArcError::kChecksum, "GAME"), arc_checksum_error_text("GAME"));
    EXPECT_EQ(arc_error_text(ArcError::kBadHeader, "X"),
              std::vector<std::string>{kArcBadHeaderText});
    EXPECT_EQ(arc_error_text(ArcError::kStackOverflow, "X"), kArcStackOverflowText);
    EXPECT_TRUE(arc_error_text(ArcError::kNone, "X").empty());
}

// ---- ARK and SRK ----

TEST(ArkArchive, ListsEntriesAndReadsMembers) {
    // Nine files cycling through types 0x81 to 0x83 with sizes 1, 132, 263 and so on, then a
    // 121-block REL file with 64-byte records, and one file after it.
    std::vector<ArkFile> files;
    for (int i = 0; i < 9; ++i) {
        files.push_back(
            {"FILE" + std::to_string(i), static_cast<std::uint8_t>(0x81 + i % 3),
             mixed_bytes(static_cast<std::size_t>(i) * 131 + 1, static_cast<std::uint32_t>(i))});
    }
    files.push_back({"RECORDS", 0x84, mixed_bytes(254 * 121, 7), 64});
    files.push_back({"AFTER", 0x82, text_bytes("END")});
    const Bytes file = ark_file(files);
    // ARK and SRK share one layout, so the same bytes list the same way under both kinds.
    for (const std::uint8_t kind : {kContainerArk, kContainerSrk}) {
        auto l = list(kind, file);
        ASSERT_EQ(l->rows, 1 + static_cast<int>(files.size()));
        EXPECT_EQ(l->listing.kind, kind);
        EXPECT_EQ(l->listing.rows[1].offset, 508u);  // 11 entries: two directory blocks
        for (std::size_t i = 0; i < files.size(); ++i) {
            const PanelEntry& row = l->listing.rows[i + 1];
            EXPECT_EQ(row.name_view(), files[i].name);
            EXPECT_EQ(row.size, files[i].data.size());
            EXPECT_EQ(row.attributes, files[i].type);
            // track holds the last-block value that lnx_blocks_for_size computes from the data
            // size.
            EXPECT_EQ(row.track, lnx_blocks_for_size(files[i].data.size()).last);
            // Only ARK members are read back; SRK cannot be extracted, as checked after the loop.
            if (kind == kContainerArk) {
                EXPECT_EQ(read_row(kind, file, row).bytes, files[i].data) << files[i].name;
            }
        }
        const PanelEntry& rel = l->listing.rows[10];
        EXPECT_EQ(rel.type_view(), "REL");
        EXPECT_EQ(rel.record_length, 64);
        EXPECT_EQ(rel.sector, 15 + 2 * 1);  // 121 data blocks: one pair in the last
        EXPECT_EQ(archive_method_name(kind, rel), "no comp");
    }
    EXPECT_FALSE(archive_can_extract(kContainerSrk));
    EXPECT_EQ(read_row(kContainerSrk, file, list(kContainerSrk, file)->listing.rows[1]).status,
              ReadStatus::kBadStart);
}

TEST(ArkArchive, DataStartAndBadInput) {
    // With one count byte and 29-byte entries, eight entries take 233 bytes and fit one 254-byte
    // block, while nine take 262 and need two.
    EXPECT_EQ(ark::data_start(9), 508u);
    EXPECT_EQ(ark::data_start(8), 254u);
    // Count 255 in a short file: the entries present.
    const Bytes two = ark_file({{"A", 0x82, text_bytes("1")}, {"B", 0x82, text_bytes("2")}});
    // Keeps only the count byte and the two entries, with no member data.
    Bytes short_file(two.begin(), two.begin() + 1 + 2 * 29);
    short_file[0] = 255;
    auto l = list(kContainerArk, short_file);
    EXPECT_EQ(l->rows, 3);
    // Its members lie past the end: read with what is there, as damaged.
    EXPECT_EQ(read_row(kContainerArk, short_file, l->listing.rows[1]).status,
              ReadStatus::kTruncated);
    // Blocks 0 give size 0.
    Bytes zero = two;
    // The block field of the first entry is zeroed.
    zero[1 + ark::kBlocks] = 0;
    EXPECT_EQ(list(kContainerArk, zero)->listing.rows[1].size, 0u);
    // An empty file lists only row 0.
    EXPECT_EQ(list(kContainerArk, Bytes{})->rows, 1);
}

// ---- LBR ----

TEST(LbrArchive, ListsAndReads) {
    // P, S, U and R map to PRG, SEQ, USR and REL; any other letter, such as Q, lists with an empty
    // type. THIRD has no data.
    const std::vector<NamedData> files = {{"FIRST", 'P', mixed_bytes(300, 1)},
                                          {"SECOND", 'S', text_bytes("HELLO")},
                                          {"THIRD", 'U', {}},
                                          {"FOURTH", 'R', text_bytes("REC")},
                                          {"ODD", 'Q', text_bytes("Q")}};
    const Bytes file = lbr_file(files);
    auto l = list(kContainerLbr, file);
    ASSERT_EQ(l->rows, 6);
    const std::string_view types[] = {"PRG", "SEQ", "USR", "REL", ""};
    for (std::size_t i = 0; i < files.size(); ++i) {
        const PanelEntry& row = l->listing.rows[i + 1];
        EXPECT_EQ(row.name_view(), files[i].name);
        EXPECT_EQ(row.type_view(), types[i]);
        EXPECT_EQ(row.size, files[i].data.size());
        EXPECT_EQ(read_row(kContainerLbr, file, row).bytes, files[i].data);
    }
    // Count 99999 with two entries: the two.
    const Bytes big = lbr_file({files[0], files[1]}, 99999);
    // At least three rows: a count of 99999 must not stop the two real entries from being listed.
    EXPECT_GE(list(kContainerLbr, big)->rows, 3);
    EXPECT_EQ(list(kContainerLbr, big)->listing.rows[1].name_view(), "FIRST");
    // More than 799 entries: the box, 800 rows.
    std::vector<NamedData> many(805, {"X", 'P', {}});
    // The 805 entries stop at 800 rows, with too_many set and one message.
    auto m = list(kContainerLbr, lbr_file(many));
    EXPECT_EQ(m->rows, 800);
    EXPECT_TRUE(m->listing.too_many);
    ASSERT_EQ(m->prompter.messages.size(), 1u);
    EXPECT_EQ(m->prompter.messages[0].lines, kTooManyFilesText);
}

// ---- LHA ----

TEST(LhaArchive, ListsNamesTypesMethodsAndStubs) {
    // The names hold a 0x00 and then a type letter, or no letter at all. The members include a
    // level 1 header with the extended flag, an unknown method, a directory letter D and a name
    // over 16 characters.
    std::vector<LhaMember> members = {
        {.name = std::string("GAME\0S", 6), .method = "-lh0-", .data = text_bytes("ABCDEF")},
        {.name = std::string("tool\0u", 6),
         .method = "-lh5-",
         .data = text_bytes("xyz"),
         .original = 1000,
         .level = 1,
         .extended = true},
        {.name = "PLAIN", .method = "-lz5-", .data = text_bytes("12"), .level = 1},
        {.name = std::string("DIR\0D", 5), .method = "-xyz-", .data = {}},
        {.name = "A_VERY_LONG_NAME_INDEED", .method = "-lh1-", .data = text_bytes("1")},
    };
    // The sfx flag is passed only when there is a stub; the first member's offset then equals the
    // stub size.
    for (const auto& [stub, alt, sfx] : {std::tuple<std::size_t, bool, bool>{0, false, false},
                                         {3711, false, true},
                                         {3721, true, true}}) {
        const Bytes file = lha_file(members, stub, alt);
        auto l = list(kContainerLha, file, sfx);
        ASSERT_EQ(l->rows, 6) << stub;
        EXPECT_EQ(l->listing.rows[1].name_view(), "GAME");
        EXPECT_EQ(l->listing.rows[1].type_view(), "SEQ");
        EXPECT_EQ(l->listing.rows[1].offset, stub);
        EXPECT_EQ(l->listing.rows[2].attributes, 0x83);
        // The listed size of the -lh5- member is its original size, 1000, not the 3 stored bytes.
        EXPECT_EQ(l->listing.rows[2].size, 1000u);
        // sector carries a number for the method: 6 for -lh5-, 8 for -lz5- and 0 for the unknown
        // -xyz-.
        EXPECT_EQ(l->listing.rows[2].sector, 6);
        EXPECT_EQ(archive_method_name(kContainerLha, l->listing.rows[2]), " -lh5- ");
        EXPECT_EQ(l->listing.rows[3].type_view(), "PRG");
        EXPECT_EQ(l->listing.rows[3].sector, 8);
        EXPECT_EQ(l->listing.rows[4].attributes, 0x80);
        EXPECT_EQ(l->listing.rows[4].sector, 0);
        // Names are cut to 16 characters.
        EXPECT_EQ(l->listing.rows[5].name_view(), "A_VERY_LONG_NAME");
        // LHA members are listed but have no reader, so reading gives kBadStart.
        EXPECT_EQ(read_row(kContainerLha, file, l->listing.rows[1]).status, ReadStatus::kBadStart);
    }
}

TEST(LhaArchive, BadHeadersEndTheListing) {
    const LhaMember ok{.name = "OK", .data = text_bytes("1")};
    struct Case {
        std::string what;
        LhaMember second;
        Bytes tweak_header_size;
    };
    LhaMember bad_sum = ok;
    bad_sum.bad_sum = 1;
    LhaMember level2 = ok;
    level2.level = 2;
    // A bad header checksum or a level 2 header ends the listing after the first member, so the
    // third is not listed.
    for (const auto& [what, second] :
         {std::pair<std::string, LhaMember>{"bad checksum", bad_sum}, {"level 2", level2}}) {
        EXPECT_EQ(list(kContainerLha, lha_file({ok, second, ok}))->rows, 2) << what;
    }
    Bytes zero = lha_file({ok, ok});
    // A 0x00 at the start of the second header also ends the listing.
    zero[lha_member(ok).size()] = 0;
    EXPECT_EQ(list(kContainerLha, zero)->rows, 2);
    std::vector<LhaMember> many(801, ok);
    // 801 members stop at 800 rows with one message.
    auto m = list(kContainerLha, lha_file(many));
    EXPECT_EQ(m->rows, 800);
    EXPECT_EQ(m->prompter.messages.size(), 1u);
}

// ---- SPY ----

TEST(SpyArchive, NineFilesAndTheirOffsets) {
    std::vector<SpyFile> files;
    for (int i = 0; i < 9; ++i) {
        // The first file is 300 bytes and the rest 11 to 18; types alternate between 0xC1 and
        // 0xC2.
        files.push_back({"S" + std::to_string(i), static_cast<std::uint8_t>(0xC1 + i % 2),
                         mixed_bytes(i == 0 ? 300 : 10 + static_cast<std::size_t>(i),
                                     static_cast<std::uint32_t>(i))});
    }
    const Bytes file = spy_file(files);
    auto l = list(kContainerSpy, file);
    ASSERT_EQ(l->rows, 10);
    // The first member's 300 bytes take two 254-byte blocks, so the second begins 508 bytes later,
    // at 4826.
    EXPECT_EQ(l->listing.rows[1].offset, 4318u);
    EXPECT_EQ(l->listing.rows[2].offset, 4826u);
    EXPECT_EQ(l->listing.rows[1].attributes, 0xC1);
    EXPECT_EQ(l->listing.rows[1].type_view(), "SEQ");
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(l->listing.rows[i + 1].name_view(), files[i].name);
        EXPECT_EQ(read_row(kContainerSpy, file, l->listing.rows[i + 1]).bytes, files[i].data);
    }
}

TEST(SpyArchive, BadInput) {
    // A file of 3809 zero bytes lists no member.
    EXPECT_EQ(list(kContainerSpy, Bytes(3809, 0))->rows, 1);
    // Every entry says another follows: the file's end or the row limit stops it.
    std::vector<SpyFile> files(20, {"X", 0x82, {}});
    // The slot after the last is read as an entry too (empty, ending the list).
    EXPECT_EQ(list(kContainerSpy, spy_file(files, true))->rows, 22);
    // All bytes are 0xFF, so each entry says another follows and only the 800-row limit ends the
    // listing, with too_many set.
    Bytes endless(3810 + 110 * 254, 0xFF);
    auto l = list(kContainerSpy, endless);
    EXPECT_EQ(l->rows, 800);
    EXPECT_TRUE(l->listing.too_many);
}

// ---- CPK ----

TEST(CpkArchive, ListsAndDecodes) {
    // In GAME's data, F7 05 42 expands to five 0x42 after the literal 0x41, so the listed size is
    // the decoded length, 6.
    const Bytes file = cpk_file({{"GAME,S", {0x41, 0xF7, 0x05, 0x42, 0xF7, 0x00}},
                                 {"NOSUFFIX", cpk_code(mixed_bytes(1000, 5))},
                                 {"ODD,Q", cpk_code(text_bytes("Q"))},
                                 {",", cpk_code({})}});
    auto l = list(kContainerCpk, file);
    ASSERT_EQ(l->rows, 5);
    const PanelEntry& game = l->listing.rows[1];
    EXPECT_EQ(game.name_view(), "GAME");
    EXPECT_EQ(game.type_view(), "SEQ");
    EXPECT_EQ(game.size, 6u);
    EXPECT_EQ(read_row(kContainerCpk, file, game).bytes,
              (Bytes{0x41, 0x42, 0x42, 0x42, 0x42, 0x42}));
    EXPECT_EQ(l->listing.rows[2].type_view(), "PRG");
    EXPECT_EQ(l->listing.rows[2].size, 1000u);
    EXPECT_EQ(read_row(kContainerCpk, file, l->listing.rows[2]).bytes, mixed_bytes(1000, 5));
    EXPECT_EQ(l->listing.rows[3].type_view(), "???");
    // A bare "," keeps "," as its name and lists as PRG.
    EXPECT_EQ(l->listing.rows[4].name_view(), ",");
    EXPECT_EQ(l->listing.rows[4].type_view(), "PRG");
}

TEST(CpkArchive, BadInput) {
    // A name without its 0x00 ends the listing.
    Bytes no_zero = cpk_file({{"A", cpk_code(text_bytes("1"))}});
    // Extra bytes after the last member start a name that has no 0x00, so only the first member is
    // listed.
    no_zero.insert(no_zero.end(), {'B', 'C'});
    EXPECT_EQ(list(kContainerCpk, no_zero)->rows, 2);
    // A lone 0xF7 at the end: the member ends there, cut.
    const Bytes lone = cpk_file({{"A", {0x41, 0xF7}}});
    auto l = list(kContainerCpk, lone);
    ASSERT_EQ(l->rows, 2);
    EXPECT_EQ(l->listing.rows[1].size, 1u);
    const Read r = read_row(kContainerCpk, lone, l->listing.rows[1]);
    EXPECT_EQ(r.bytes, Bytes{0x41});
    EXPECT_EQ(r.status, ReadStatus::kTruncated);
    // 800 members: the CPK box.
    std::vector<std::pair<std::string, Bytes>> many(800, {"F", cpk_code({})});
    // CPK reaches its limit at 800 members and gives its own message, kCpkTooManyFilesText.
    auto m = list(kContainerCpk, cpk_file(many));
    EXPECT_EQ(m->rows, 800);
    ASSERT_EQ(m->prompter.messages.size(), 1u);
    EXPECT_EQ(m->prompter.messages[0].lines, kCpkTooManyFilesText);
}

// ---- WRAptor ----

TEST(WraArchive, ListsUpToEachMarker) {
    // Data for the third member that starts like a marker, so its full six bytes must still be
    // listed.
    const Bytes second = {0xFF, 0xFF, 0x42, 0x4C, 0x00, 0x11};
    const Bytes file = wra_file(
        {{"ONE", 2, text_bytes("ABCDEFG")}, {"TWO", 1, Bytes{0x01, 0xFF}}, {"THREE", 9, second}});
    auto l = list(kContainerWra, file);
    ASSERT_EQ(l->rows, 4);
    EXPECT_EQ(l->listing.rows[1].type_view(), "PRG");
    EXPECT_EQ(l->listing.rows[1].size, 7u);
    EXPECT_EQ(l->listing.rows[2].type_view(), "SEQ");
    // FF FF 42 4C FF: the marker found from the second FF.
    EXPECT_EQ(l->listing.rows[2].size, 2u);
    EXPECT_EQ(l->listing.rows[3].type_view(), "???");
    EXPECT_EQ(l->listing.rows[3].size, second.size());
    EXPECT_EQ(archive_method_name(kContainerWra, l->listing.rows[1]), "LempZiv");
    EXPECT_FALSE(archive_can_extract(kContainerWra));
    // Without any marker the one file runs to the end less two bytes.
    auto one = list(kContainerWra, wra_file({{"SOLE", 3, text_bytes("12345")}}, 0));
    ASSERT_EQ(one->rows, 2);
    EXPECT_EQ(one->listing.rows[1].size, 3u);
}

TEST(ArchiveFiles, UnopenableFileSetsTheImageError) {
    files::FileTable table;
    ArchiveListing listing;
    RecordingPrompter prompter;
    // A path that cannot be opened gives count 0 and kCannotOpen, with no rows expected.
    const ArchiveListResult read =
        read_archive_file(table, "/nonexistent/dir/x.ark", kContainerArk, listing, prompter);
    EXPECT_EQ(read.count, 0);
    EXPECT_EQ(read.code, ArchiveCode::kCannotOpen);
}

}  // namespace
}  // namespace vellum::formats
