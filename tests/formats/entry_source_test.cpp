// Entries read through open_entry_source give exactly the member's bytes,
// in any order of reads; damage gives the bytes before it and a message;
// nothing is written to the container.
#include "formats/entry_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "archive_builders.h"
#include "archive_fixture.h"
#include "disk_fixture.h"
#include "formats/archive_messages.h"
#include "formats/archive_texts.h"
#include "formats/archives.h"
#include "formats/container_type.h"
#include "formats/pc64.h"
#include "formats/zipcode.h"
#include "interop_tools.h"

namespace vellum::formats::test {
namespace {

// Reads the whole image in uneven pieces, then a few pieces from the middle
// and one across the end, and compares every byte.
void expect_same_bytes(ImageIo& io, const Bytes& expected, const std::string& what) {
    // The size must match first, or the comparisons below would read past the end of expected.
    ASSERT_EQ(io.size(), expected.size()) << what;
    Bytes got;
    std::uint64_t at = 0;
    // Piece sizes follow piece * 3 % 1021 + 1: 1, 4, 13, 40, 121, 364, 72, 217. Reads therefore
    // start and end at uneven offsets and never ask for more than 1021 bytes.
    std::size_t piece = 1;
    while (at < io.size()) {
        Bytes chunk(piece);
        const std::size_t n = io.read_at(at, chunk);
        // A zero-length read before the end would loop forever, so it fails the test at once.
        ASSERT_GT(n, 0u) << what << " at " << at;
        got.insert(got.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        at += n;
        piece = piece * 3 % 1021 + 1;
    }
    EXPECT_EQ(got, expected) << what;
    // Each of these reads asks for 300 bytes and must get only what is left: from size - 1 exactly
    // one byte comes back. Offsets at or past the size are skipped. For an empty image that is
    // every one, since size - 1 wraps to the largest value.
    for (const std::uint64_t from : {std::uint64_t{253}, io.size() / 2, io.size() - 1}) {
        if (from >= io.size()) {
            continue;
        }
        Bytes chunk(300);
        const std::size_t n = io.read_at(from, chunk);
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(300, io.size() - from));
        ASSERT_EQ(n, want) << what;
        EXPECT_TRUE(std::equal(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n),
                               expected.begin() + static_cast<std::ptrdiff_t>(from)))
            << what << " from " << from;
    }
    // A read that starts exactly at the end returns nothing.
    Bytes past(10);
    EXPECT_EQ(io.read_at(io.size(), past), 0u) << what;
}

class EntrySourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets its own directory, named with the process id and the test name, so runs
        // do not share files. A '/' from a parameterised name would otherwise create a
        // subdirectory.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ =
            fs::temp_directory_path() / ("vellum_entry_" + std::to_string(::getpid()) + "_" + name);
        // Removing the directory first clears anything left by an earlier run with the same name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Names a container file in the test directory and the listing row to open. image is empty by
    // default and is given only for the disk and ZipCode cases.
    EntryLocation in_container(const std::string& file, std::uint8_t kind, const PanelEntry& row,
                               const DiskImage& image = {}) {
        EntryLocation where;
        where.directory = dir_.string();
        where.container_file = file;
        where.container_type = kind;
        where.image = image;
        where.entry = row;
        return where;
    }

    formats::EntrySource open(const EntryLocation& where) {
        // Every open shares the fixture's file table and prompter. The test directory is also
        // passed as the last argument, and the Esc test later counts the files left there.
        return open_entry_source(table_, where, prompter_, dir_.string());
    }

    // Lists an archive file written to the test directory.
    ArchiveListing list_archive(const std::string& file, std::uint8_t kind) {
        // The archive is read back from the file on disk, so the listing sees exactly the bytes
        // that were written.
        MemoryImage io(read_host_file(dir_ / file), false);
        ArchiveListing listing;
        read_archive_directory(io, kind, false, listing, prompter_);
        return listing;
    }

    fs::path dir_;
    files::FileTable table_;
    RecordingPrompter prompter_;
};

// ---- Containers built from their layouts ----

struct BuiltMember {
    std::string name;
    Bytes bytes;  // what the member stream gives
};
struct BuiltCase {
    const char* label;
    std::uint8_t kind;
    const char* file;
    // build fills the member list with the stream each member should give and returns the whole
    // container file.
    std::function<Bytes(std::vector<BuiltMember>&)> build;
};

const Bytes kSmall = mixed_bytes(300, 1);
const Bytes kLarge = mixed_bytes(9000, 2);

const std::vector<BuiltCase> kBuiltCases = {
    {"ARK", kContainerArk, "t.ark",
     [](std::vector<BuiltMember>& m) {
         m = {{"ONE", kSmall}, {"TWO", kLarge}};
         return ark_file({{"ONE", 0x82, kSmall}, {"TWO", 0x81, kLarge}});
     }},
    {"ARC stored, packed, squeezed, crunched", kContainerArc, "t.arc",
     [](std::vector<BuiltMember>& m) {
         m = {{"A", kSmall}, {"B", kLarge}, {"C", kLarge}, {"D", kLarge}};
         // A keeps the default method while B, C and D set methods 1, 2 and 5, so each of the four
         // members uses a different method value.
         ArcMember a{"A"};
         a.data = kSmall;
         ArcMember b{"B"};
         b.method = 1;
         b.data = kLarge;
         ArcMember c{"C"};
         c.method = 2;
         c.data = kLarge;
         ArcMember d{"D"};
         d.method = 5;
         d.data = kLarge;
         return arc_file({a, b, c, d});
     }},
    {"CPK", kContainerCpk, "t.cpk",
     [](std::vector<BuiltMember>& m) {
         m = {{"ONE", kSmall}, {"TWO", kLarge}};
         // The stored names carry a suffix that the expected member names leave out. Only a row's
         // position in the listing ties it to its member.
         return cpk_file({{"ONE.P", cpk_code(kSmall)}, {"TWO.S", cpk_code(kLarge)}});
     }},
    {"LBR", kContainerLbr, "t.lbr",
     [](std::vector<BuiltMember>& m) {
         m = {{"ONE", kSmall}, {"TWO", kLarge}};
         return lbr_file({{"ONE", 'P', kSmall}, {"TWO", 'S', kLarge}});
     }},
};

TEST_F(EntrySourceTest, BuiltArchivesGiveEveryByteOfEachMember) {
    for (const BuiltCase& c : kBuiltCases) {
        std::vector<BuiltMember> members;
        const Bytes bytes = c.build(members);
        write_host_file(dir_ / c.file, bytes);
        const ArchiveListing listing = list_archive(c.file, c.kind);
        // The listing has one row more than there are members, so member i is row i + 1.
        ASSERT_EQ(listing.rows.size(), members.size() + 1) << c.label;
        for (std::size_t i = 0; i < members.size(); ++i) {
            const auto source = open(in_container(c.file, c.kind, listing.rows[i + 1]));
            ASSERT_EQ(source.result, EntryOpen::kOk) << c.label << " " << members[i].name;
            expect_same_bytes(*source.io, members[i].bytes,
                              std::string(c.label) + " " + members[i].name);
        }
        // The container file must be byte for byte unchanged after all the reads.
        EXPECT_EQ(read_host_file(dir_ / c.file), bytes) << c.label;
    }
}

TEST_F(EntrySourceTest, TapeFilesStartWithTheirLoadAddress) {
    const Bytes first = mixed_bytes(1000, 3);
    const Bytes second = mixed_bytes(40, 4);
    Bytes data = first;
    data.insert(data.end(), second.begin(), second.end());
    // Entry data starts after the tape header and two 32-byte directory slots. The second entry's
    // data follows the first directly, and each end address is the start plus the size.
    const std::uint32_t base = t64::kHeaderSize + 2 * 32;
    const Bytes tape = tape_bytes(
        2, 2,
        {{1, 0x82, 0x0801, static_cast<std::uint16_t>(0x0801 + first.size()), base, "FIRST"},
         {1, 0x82, 0xC000, static_cast<std::uint16_t>(0xC000 + second.size()),
          static_cast<std::uint32_t>(base + first.size()), "SECOND"}},
        data);
    write_host_file(dir_ / "t.t64", tape);
    MemoryImage io(tape, false);
    TapeListing listing;
    read_tape(io, "t", listing);
    ASSERT_EQ(listing.rows.size(), 3u);
    // Each stream begins with its load address, low byte first: 0x0801 gives 01 08 and 0xC000
    // gives 00 C0.
    Bytes want_first = {0x01, 0x08};
    want_first.insert(want_first.end(), first.begin(), first.end());
    Bytes want_second = {0x00, 0xC0};
    want_second.insert(want_second.end(), second.begin(), second.end());
    for (std::size_t i = 1; i < 3; ++i) {
        const auto source = open(in_container("t.t64", kContainerT64, listing.rows[i]));
        ASSERT_EQ(source.result, EntryOpen::kOk);
        // Rows are matched to their expected bytes by name, not by position.
        const Bytes& want = listing.rows[i].name_view() == "FIRST" ? want_first : want_second;
        expect_same_bytes(*source.io, want, std::string(listing.rows[i].name_view()));
    }
}

TEST_F(EntrySourceTest, DiskChainsAndZipCodeSetsGiveEveryByte) {
    DiskBuilder b(kContainerD64);
    // 1 byte fills part of one block, 254 fills exactly one block's data, 255 spills one byte into
    // a second block, and 12000 needs a long chain.
    const std::vector<Bytes> files = {mixed_bytes(1, 5), mixed_bytes(254, 6), mixed_bytes(255, 7),
                                      mixed_bytes(12000, 8)};
    std::vector<BlockPos> starts;
    for (std::size_t i = 0; i < files.size(); ++i) {
        starts.push_back(b.add_file("F" + std::to_string(i), 0x82, files[i]));
    }
    write_host_file(dir_ / "d.d64", b.bytes());
    std::vector<std::vector<std::uint8_t>> parts;
    // The same image is split into ZipCode parts, written as 1!game, 2!game and so on, and the set
    // is opened through its first part.
    ASSERT_EQ(image_to_zipcode_parts(b.bytes(), 0, 35, parts), 0);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        write_host_file(dir_ / (std::to_string(p + 1) + "!game"), parts[p]);
    }
    for (const auto& [file, kind] : {std::pair<std::string, std::uint8_t>{"d.d64", kContainerD64},
                                     {"1!game", kContainerZipDisk}}) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            // Only the start block is set in the row. The source follows the chain from there, in
            // the D64 and through the part set alike, using the builder's image.
            PanelEntry row;
            row.track = starts[i].track;
            row.sector = starts[i].sector;
            const auto source = open(in_container(file, kind, row, b.image()));
            ASSERT_EQ(source.result, EntryOpen::kOk) << file << " " << i;
            expect_same_bytes(*source.io, files[i], file + " file " + std::to_string(i));
        }
    }
    EXPECT_EQ(read_host_file(dir_ / "d.d64"), b.bytes());
}

TEST_F(EntrySourceTest, HostFilesAndTheirRefusals) {
    // An empty host file still opens and gives zero bytes.
    write_host_file(dir_ / "empty", {});
    write_host_file(dir_ / "some", kLarge);
    EntryLocation where;
    where.directory = dir_.string();
    where.host_name = "empty";
    auto source = open(where);
    ASSERT_EQ(source.result, EntryOpen::kOk);
    EXPECT_EQ(source.io->size(), 0u);
    where.host_name = "some";
    source = open(where);
    ASSERT_EQ(source.result, EntryOpen::kOk);
    expect_same_bytes(*source.io, kLarge, "host file");
    where.host_name = "missing";
    // A missing host file cannot be opened. An existing file marked as a directory is refused.
    EXPECT_EQ(open(where).result, EntryOpen::kCannotOpen);
    where.host_name = "some";
    where.is_directory = true;
    EXPECT_EQ(open(where).result, EntryOpen::kRefused);
    // These three container kinds are refused without a source: io is null and the message is
    // kCantExtractText alone. The same file is written for every kind.
    for (const std::uint8_t kind : {kContainerLha, kContainerWra, kContainerSrk}) {
        write_host_file(dir_ / "x.lha", kSmall);
        const auto refused = open(in_container("x.lha", kind, PanelEntry{}));
        EXPECT_EQ(refused.result, EntryOpen::kRefused);
        EXPECT_EQ(refused.message, std::vector<std::string>{kCantExtractText});
        EXPECT_EQ(refused.io, nullptr);
    }
}

// Decoding a packed member shows progress, closes it at the end and stops
// on Esc.
class CancelPrompter final : public Prompter {
  public:
    void message(std::string_view, const std::vector<std::string>&) override {}
    bool ask(std::string_view, const std::vector<std::string>&, bool d) override { return d; }
    // Counts progress calls and keeps the last total. The test takes a final total of 0 to mean
    // the box was closed.
    void progress(std::string_view, std::string_view, int, int total) override {
        ++calls;
        last_total = total;
    }
    ExtendedDosAnswer ask_extended_dos(const ExtendedDosQuestion&) override { return {}; }
    // Each poll counts up, and Esc is reported only on poll number cancel_at. With the default -1
    // this never happens, because the count starts at 0 and only rises.
    bool cancel_requested() override { return ++polls == cancel_at; }
    int calls = 0;
    int last_total = -1;
    int polls = 0;
    int cancel_at = -1;
};

TEST_F(EntrySourceTest, PackedMembersShowProgressAndStopOnEsc) {
    // A 100000-byte member with method 2 is large enough to report progress more than once.
    ArcMember big{"BIG"};
    big.method = 2;
    big.data = mixed_bytes(100000, 12);
    write_host_file(dir_ / "b.arc", arc_file({big}));
    const ArchiveListing listing = list_archive("b.arc", kContainerArc);
    ASSERT_EQ(listing.rows.size(), 2u);
    CancelPrompter whole;
    auto source = open_entry_source(table_, in_container("b.arc", kContainerArc, listing.rows[1]),
                                    whole, dir_.string());
    ASSERT_EQ(source.result, EntryOpen::kOk);
    expect_same_bytes(*source.io, big.data, "packed member");
    EXPECT_GT(whole.calls, 1);
    EXPECT_EQ(whole.last_total, 0);  // the box closed
    CancelPrompter esc;
    // Esc arrives on the tenth poll, while the member is still being decoded. The source must then
    // be dropped and the progress box closed.
    esc.cancel_at = 10;
    source = open_entry_source(table_, in_container("b.arc", kContainerArc, listing.rows[1]), esc,
                               dir_.string());
    EXPECT_EQ(source.result, EntryOpen::kCancelled);
    EXPECT_EQ(source.io, nullptr);
    EXPECT_EQ(esc.last_total, 0);
    // Nothing is left in the temporary directory but the archive.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    // Counting regular files shows that the cancelled decode left nothing beside the archive.
    EXPECT_EQ(files, 1);
}

// ---- Damage: the bytes before it, and what went wrong ----

struct DamageCase {
    const char* label;
    ReadStatus status;
    std::size_t bytes_before;  // size of what is given
    const char* message_part;  // found in the message
};

TEST_F(EntrySourceTest, DamagedChainsStopWhereTheDamageIs) {
    // 752 bytes fill three blocks of 254, 254 and 244 bytes.
    const Bytes data = mixed_bytes(254 * 3 - 10, 9);
    // For a loop or a bad link, the third block is read whole, giving 3 * 254 = 762 bytes, which
    // is 10 more than the data. A bad start gives nothing.
    const std::vector<DamageCase> cases = {
        {"loop", ReadStatus::kLoop, 3 * 254, "Crosslinked"},
        {"link outside", ReadStatus::kBadLink, 3 * 254, "Illegal track/sector (99/0)"},
        {"start outside", ReadStatus::kBadStart, 0, "Illegal track/sector (0/1)"},
    };
    for (const DamageCase& c : cases) {
        DiskBuilder b(kContainerD64);
        const auto blocks = b.write_chain(data);
        PanelEntry row;
        row.track = blocks[0].track;
        row.sector = blocks[0].sector;
        set_field(row.name, "BROKEN");
        // Rewrites the third block's link bytes: back to the first block for a loop, or to track
        // 99 for a bad link. For a bad start, the row itself points at track 0.
        auto last = b.sector(blocks[2].track, blocks[2].sector);
        if (c.status == ReadStatus::kLoop) {
            last[0] = blocks[0].track;
            last[1] = blocks[0].sector;
        } else if (c.status == ReadStatus::kBadLink) {
            last[0] = 99;
            last[1] = 0;
        } else {
            row.track = 0;
            row.sector = 1;
        }
        write_host_file(dir_ / "d.d64", b.bytes());
        const auto source = open(in_container("d.d64", kContainerD64, row, b.image()));
        ASSERT_EQ(source.result, EntryOpen::kDamaged) << c.label;
        EXPECT_EQ(source.status, c.status) << c.label;
        ASSERT_EQ(source.io->size(), c.bytes_before) << c.label;
        Bytes got(c.bytes_before);
        EXPECT_EQ(source.io->read_at(0, got), c.bytes_before);
        // Only min(762, 752) = 752 bytes are compared, because the rest of the third block is not
        // part of the data.
        const std::size_t same = std::min(c.bytes_before, data.size());
        EXPECT_TRUE(
            std::equal(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(same), got.begin()))
            << c.label;
        // The message has two lines, and the second one names the fault.
        ASSERT_EQ(source.message.size(), 2u) << c.label;
        EXPECT_NE(source.message[1].find(c.message_part), std::string::npos) << source.message[1];
        EXPECT_EQ(read_host_file(dir_ / "d.d64"), b.bytes()) << c.label;
    }
}

TEST_F(EntrySourceTest, DamagedMembersGiveWhatCameBefore) {
    // A tape entry whose data lies past the end of the file gives its load
    // address alone; the entry before it ends at the file's end.
    const Bytes data = mixed_bytes(100, 10);
    // CUT claims 500 bytes but only 100 follow its offset. GONE's offset 0x10000 lies past the end
    // of the file.
    const Bytes tape = tape_bytes(2, 2,
                                  {{1, 0x82, 0x0801, 0x0801 + 500, t64::kHeaderSize + 64, "CUT"},
                                   {1, 0x82, 0x1000, 0x1010, 0x10000, "GONE"}},
                                  data);
    write_host_file(dir_ / "t.t64", tape);
    MemoryImage io(tape, false);
    TapeListing listing;
    read_tape(io, "t", listing);
    ASSERT_EQ(listing.rows.size(), 3u);
    auto source = open(in_container("t.t64", kContainerT64, listing.rows[1]));
    // An entry cut short by the end of the file still opens as kOk and gives what is there.
    ASSERT_EQ(source.result, EntryOpen::kOk);
    Bytes want = {0x01, 0x08};
    want.insert(want.end(), data.begin(), data.end());
    expect_same_bytes(*source.io, want, "tape entry cut at the end");
    source = open(in_container("t.t64", kContainerT64, listing.rows[2]));
    ASSERT_EQ(source.result, EntryOpen::kOk);
    expect_same_bytes(*source.io, {0x00, 0x10}, "tape entry past the end");

    // ARC: a checksum that does not match, and a header made unreadable
    // after listing.
    ArcMember bad{"SUM"};
    bad.data = kLarge;
    // The stored checksum of 1 does not match the data.
    bad.checksum = 1;
    ArcMember good{"HEAD"};
    good.data = kSmall;
    const Bytes arc = arc_file({bad, good});
    write_host_file(dir_ / "a.arc", arc);
    const ArchiveListing arcs = list_archive("a.arc", kContainerArc);
    ASSERT_EQ(arcs.rows.size(), 3u);
    source = open(in_container("a.arc", kContainerArc, arcs.rows[1]));
    ASSERT_EQ(source.result, EntryOpen::kDamaged);
    EXPECT_EQ(source.status, ReadStatus::kChecksum);
    EXPECT_EQ(source.message, arc_error_text(ArcError::kChecksum, "SUM"));
    Bytes broken = arc;
    // The second member's method byte is set to 9 after listing, at the offset the listing
    // recorded. The open then finds a header it cannot read and gives no bytes.
    broken[arcs.rows[2].offset + arc::kMethod] = 9;
    write_host_file(dir_ / "a.arc", broken);
    source = open(in_container("a.arc", kContainerArc, arcs.rows[2]));
    EXPECT_EQ(source.result, EntryOpen::kDamaged);
    EXPECT_EQ(source.io->size(), 0u);
    EXPECT_EQ(source.message, arc_error_text(ArcError::kBadHeader, "HEAD"));

    // CPK: the code runs to the end of the file without its end code.
    Bytes code = cpk_code(kSmall);
    // Dropping the last two bytes removes the end code. The member is reported damaged, yet every
    // byte of it still decodes.
    code.resize(code.size() - 2);
    write_host_file(dir_ / "c.cpk", cpk_file({{"ONE.P", code}}));
    const ArchiveListing cpks = list_archive("c.cpk", kContainerCpk);
    ASSERT_EQ(cpks.rows.size(), 2u);
    source = open(in_container("c.cpk", kContainerCpk, cpks.rows[1]));
    ASSERT_EQ(source.result, EntryOpen::kDamaged);
    expect_same_bytes(*source.io, kSmall, "CPK without end code");

    // A ZipCode disk set with a part missing cannot be opened.
    DiskBuilder d(kContainerD64);
    const BlockPos start = d.add_file("F", 0x82, kSmall);
    std::vector<std::vector<std::uint8_t>> parts;
    ASSERT_EQ(image_to_zipcode_parts(d.bytes(), 0, 35, parts), 0);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        // Part 3 (index 2) is never written, so the set is incomplete.
        if (p != 2) {
            write_host_file(dir_ / (std::to_string(p + 1) + "!set"), parts[p]);
        }
    }
    PanelEntry row;
    row.track = start.track;
    row.sector = start.sector;
    source = open(in_container("1!set", kContainerZipDisk, row, d.image()));
    EXPECT_EQ(source.result, EntryOpen::kCannotOpen);
    EXPECT_EQ(source.io, nullptr);
}

// ---- Files made by the disk tools ----

class EntrySourceInterop : public Interop {
  protected:
    RecordingPrompter prompter_;
    void expect_entries(const fs::path& image, std::uint8_t kind,
                        const std::vector<Input>& inputs) {
        auto o = open(image);
        // The listing's first row is not an entry, so input i is row i + 1.
        ASSERT_EQ(o->rows.size(), inputs.size() + 1) << image;
        files::FileTable table;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            EntryLocation where;
            where.directory = image.parent_path().string();
            where.container_file = image.filename().string();
            where.container_type = kind;
            where.image = o->image;
            where.entry = o->rows[i + 1];
            const auto source = open_entry_source(table, where, o->prompter, dir_.string());
            ASSERT_EQ(source.result, EntryOpen::kOk) << image << " " << i;
            // The i-th input holds pattern_bytes seeded with i + 7.
            expect_same_bytes(*source.io,
                              pattern_bytes(inputs[i].size, static_cast<std::uint32_t>(i + 7)),
                              image.string() + " " + inputs[i].name);
        }
    }
};

const std::vector<Input> kToolInputs = {
    {"ONE", "PRG", 1}, {"TWO", "PRG", 254}, {"THREE", "SEQ", 255}, {"FOUR", "PRG", 20000}};

TEST_F(EntrySourceInterop, DiskImagesMadeByCc1541) {
    for (const auto& [file, kind] : {std::pair<const char*, std::uint8_t>{"d.d64", kContainerD64},
                                     {"d.d71", kContainerD71},
                                     {"d.d81", kContainerD81}}) {
        const fs::path image = dir_ / file;
        // cc1541 writes the inputs into a new image of each kind. timeout 30 keeps a hung tool
        // from stalling the test.
        run("timeout 30 cc1541 -q" + cc1541_args(dir_, kToolInputs) + " " + quote(image.string()));
        expect_entries(image, kind, kToolInputs);
    }
}

TEST_F(EntrySourceInterop, LnxAndPc64MadeByCbmconvert) {
    const fs::path image = dir_ / "d.d64";
    run("timeout 30 cc1541 -q" + cc1541_args(dir_, kToolInputs) + " " + quote(image.string()));
    const fs::path lnx = dir_ / "a.lnx";
    // cbmconvert turns the D64 into an LNX archive of the same entries.
    run("timeout 30 cbmconvert -L " + quote(lnx.string()) + " -d " + quote(image.string()));
    MemoryImage io(read_host_file(lnx), false);
    LnxListing listing;
    read_lnx_directory(io, listing);
    ASSERT_EQ(listing.rows.size(), kToolInputs.size() + 1);
    files::FileTable table;
    for (std::size_t i = 0; i < kToolInputs.size(); ++i) {
        EntryLocation where;
        where.directory = dir_.string();
        where.container_file = "a.lnx";
        where.container_type = kContainerLnx;
        where.entry = listing.rows[i + 1];
        const auto source = open_entry_source(table, where, prompter_, dir_.string());
        ASSERT_EQ(source.result, EntryOpen::kOk) << i;
        expect_same_bytes(*source.io,
                          pattern_bytes(kToolInputs[i].size, static_cast<std::uint32_t>(i + 7)),
                          "LNX " + kToolInputs[i].name);
    }
    // Cut short: the last entry runs past the end of the file.
    Bytes cut = read_host_file(lnx);
    // Dropping 300 bytes cuts into the last entry, FOUR, which is 20000 bytes long.
    cut.resize(cut.size() - 300);
    write_host_file(lnx, cut);
    {
        EntryLocation where;
        where.directory = dir_.string();
        where.container_file = "a.lnx";
        where.container_type = kContainerLnx;
        where.entry = listing.rows.back();
        const auto source = open_entry_source(table, where, prompter_, dir_.string());
        ASSERT_EQ(source.result, EntryOpen::kDamaged);
        EXPECT_EQ(source.status, ReadStatus::kTruncated);
        // The seed size() + 6 is 10, which equals 3 + 7, the seed of the last input.
        const Bytes whole = pattern_bytes(kToolInputs.back().size,
                                          static_cast<std::uint32_t>(kToolInputs.size() + 6));
        // A truncated entry gives less than its whole size, but what it gives must be a correct
        // prefix.
        ASSERT_LT(source.io->size(), whole.size());
        Bytes got(static_cast<std::size_t>(source.io->size()));
        EXPECT_EQ(source.io->read_at(0, got), got.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin()));
    }
    const fs::path p00 = dir_ / "p00";
    fs::create_directories(p00);
    // -P writes one PC64 file per entry into p00 under names chosen by the tool. The directory is
    // therefore listed and each file matched by the name inside it.
    run("cd " + quote(p00.string()) + " && timeout 30 cbmconvert -P -d " + quote(image.string()));
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(p00)) {
        const Bytes bytes = read_host_file(entry.path());
        MemoryImage file(bytes, false);
        std::vector<PanelEntry> rows;
        // The extension is passed without its dot.
        read_pc64(file, entry.path().extension().string().substr(1), rows);
        ASSERT_EQ(rows.size(), 2u);
        const std::string name(rows[1].name_view());
        for (std::size_t i = 0; i < kToolInputs.size(); ++i) {
            if (kToolInputs[i].name != name) {
                continue;
            }
            EntryLocation where;
            where.directory = p00.string();
            where.container_file = entry.path().filename().string();
            where.container_type = kContainerPc64;
            where.entry = rows[1];
            const auto source = open_entry_source(table, where, prompter_, dir_.string());
            ASSERT_EQ(source.result, EntryOpen::kOk);
            expect_same_bytes(*source.io,
                              pattern_bytes(kToolInputs[i].size, static_cast<std::uint32_t>(i + 7)),
                              "P00 " + name);
            ++seen;
        }
    }
    // Four matches show that every input came out as a PC64 file.
    EXPECT_EQ(seen, static_cast<int>(kToolInputs.size()));
}

TEST_F(EntrySourceInterop, ZipCodeSetsMadeByDisk2zip) {
    if (!have_tool("disk2zip")) {
        GTEST_SKIP() << "disk2zip is not installed";
    }
    const fs::path image = dir_ / "d.d64";
    run("timeout 30 cc1541 -q" + cc1541_args(dir_, kToolInputs) + " " + quote(image.string()));
    fs::create_directories(dir_ / "z");
    // disk2zip writes its parts into z with the base name game, and the set is opened as 1!game.
    run("timeout 30 disk2zip " + quote(image.string()) + " " +
        quote((dir_ / "z" / "game").string()));
    // The rows and block positions come from listing the D64, not from the parts.
    auto o = open(image);
    ASSERT_EQ(o->rows.size(), kToolInputs.size() + 1);
    files::FileTable table;
    for (std::size_t i = 0; i < kToolInputs.size(); ++i) {
        EntryLocation where;
        where.directory = (dir_ / "z").string();
        where.container_file = "1!game";
        where.container_type = kContainerZipDisk;
        where.image = o->image;
        where.entry = o->rows[i + 1];
        const auto source = open_entry_source(table, where, o->prompter, dir_.string());
        ASSERT_EQ(source.result, EntryOpen::kOk) << i;
        expect_same_bytes(*source.io,
                          pattern_bytes(kToolInputs[i].size, static_cast<std::uint32_t>(i + 7)),
                          "ZipCode " + kToolInputs[i].name);
    }
}

}  // namespace
}  // namespace vellum::formats::test
