// Writing ARK archives: layout, REL side sectors, short runs, refusals, and
// cbmconvert reading what was written.
#include <gtest/gtest.h>

#include "archive_builders.h"
#include "formats/ark_writer.h"
#include "formats/container_type.h"
#include "interop_tools.h"

namespace vellum::formats {
namespace {

using namespace test;

// One member to write: its directory info and its whole contents, which `write_ark` feeds to the
// writer.
struct Written {
    ArkFileInfo info;
    Bytes data;
};

// One run of `files` (the archive laid out for `planned` of them).
Bytes write_ark(const std::vector<Written>& files, int planned = -1) {
    // The second argument makes the image writable, so `io.bytes()` returns what the writer
    // produced.
    MemoryImage io({}, true);
    ArkWriter w(io);
    // `planned` defaults to -1, meaning lay the archive out for exactly the files given;
    // `ShortRunKeepsOnlyTheWrittenEntries` passes a larger count.
    EXPECT_EQ(w.create(planned >= 0 ? planned : static_cast<int>(files.size())), ArkStatus::kOk);
    int entry = 1;
    for (const Written& f : files) {
        EXPECT_EQ(w.begin_file(f.info), ArkStatus::kOk);
        // In pieces, as the copy engine hands them over.
        for (std::size_t at = 0; at < f.data.size(); at += 100) {
            // The last piece is shorter, e.g. 253 bytes go as 100, 100, 53, and an empty member
            // makes no `write` call at all.
            const std::size_t n = std::min<std::size_t>(100, f.data.size() - at);
            EXPECT_EQ(w.write(std::span(f.data.data() + at, n)), ArkStatus::kOk);
        }
        // Entries are numbered from 1 in write order; false leaves every member in the one
        // archive.
        EXPECT_EQ(w.finish_ark_entry(entry++, false), ArkStatus::kOk);
    }
    EXPECT_EQ(w.close(), ArkStatus::kOk);
    return io.bytes();
}

// Row 0 of the listing is not a member; the tests look for member `i` at `rows[i + 1]`.
ArchiveListing list_ark(const Bytes& file) {
    MemoryImage io(file, false);
    ArchiveListing listing;
    read_ark_directory(io, listing);
    return listing;
}

// Opens the member named by a listing row and reads it back whole, so the test compares bytes
// rather than sizes alone.
Bytes member(const Bytes& file, const PanelEntry& row) {
    MemoryImage io(file, false);
    Bytes out;
    auto reader = open_archive_member(io, kContainerArk, row);
    EXPECT_EQ(read_member(*reader, out), ReadStatus::kOk);
    return out;
}

// Each data block holds 254 bytes, so `data_blocks * 254` gives exactly that many blocks. In the
// cases a partly filled last side sector gives `side_last` = 15 + 2 × its blocks: 121 is 120 + 1,
// so 2 side blocks and 17; 300 is 120 + 120 + 60, so 3 and 135. A last side sector with exactly
// 120 (at 120 or 240) gives 15.
TEST(ArkLayout, RelSideSectors) {
    struct Case {
        std::uint64_t data_blocks;
        std::uint32_t side;
        std::uint8_t side_last;
    };
    for (const Case c : {Case{1, 1, 17}, Case{119, 1, 253}, Case{120, 1, 15}, Case{121, 2, 17},
                         Case{122, 2, 19}, Case{240, 2, 15}, Case{300, 3, 135}}) {
        const ArkEntryLayout l = ark_entry_layout(c.data_blocks * 254, true);
        EXPECT_EQ(l.data_blocks, c.data_blocks);
        EXPECT_EQ(l.side_blocks, c.side) << c.data_blocks;
        EXPECT_EQ(l.side_last, c.side_last) << c.data_blocks;
    }
    // An empty REL file has no side sectors, and a non-REL file never has any, whatever its size.
    EXPECT_EQ(ark_entry_layout(0, true).side_blocks, 0u);
    EXPECT_EQ(ark_entry_layout(600, false).side_blocks, 0u);
}

TEST(ArkWriter, WritesWhatTheReaderReads) {
    std::vector<Written> files;
    std::uint32_t seed = 1;
    // Sizes sit around the 254-byte block edge, and 0 gives an empty member; each size is written
    // as types 0x81 to 0x83.
    for (const std::size_t size : {0, 1, 253, 254, 255, 1000}) {
        for (const std::uint8_t type : {0x81, 0x82, 0x83}) {
            files.push_back({{"F" + std::to_string(size) + "T" + std::to_string(type), type, 0},
                             mixed_bytes(size, seed++)});
        }
    }
    for (const std::uint64_t blocks : {1, 120, 122, 300}) {
        files.push_back(
            {{"REL" + std::to_string(blocks), 0x84, 50}, mixed_bytes(blocks * 254 - 7, seed++)});
    }
    const Bytes file = write_ark(files);
    // Byte 0 of the archive holds the member count.
    EXPECT_EQ(file[0], files.size());
    EXPECT_EQ(file.size() % 254, 0u);
    const ArchiveListing l = list_ark(file);
    ASSERT_EQ(l.rows.size(), files.size() + 1);
    EXPECT_EQ(l.rows[1].offset, ark::data_start(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        const PanelEntry& row = l.rows[i + 1];
        EXPECT_EQ(row.name_view(), files[i].info.name);
        EXPECT_EQ(row.attributes, files[i].info.type);
        EXPECT_EQ(row.size, files[i].data.size());
        EXPECT_EQ(member(file, row), files[i].data) << files[i].info.name;
    }
    // The last member is REL300: 300 × 254 − 7 bytes still fill 300 blocks, so the row's `sector`
    // carries the 135 found in `RelSideSectors`.
    const PanelEntry& rel = l.rows[l.rows.size() - 1];
    EXPECT_EQ(rel.record_length, 50);
    EXPECT_EQ(rel.sector, 135);
}

TEST(ArkWriter, ShortRunKeepsOnlyTheWrittenEntries) {
    const std::vector<Written> two = {{{"ONE", 0x82, 0}, mixed_bytes(300, 1)},
                                      {{"TWO", 0x81, 0}, mixed_bytes(10, 2)}};
    // Laid out for 20 files (three directory blocks), two written: one block.
    const Bytes file = write_ark(two, 20);
    EXPECT_EQ(file[0], 2);
    // One directory block, then ONE (300 bytes, two blocks) and TWO (10 bytes, one block).
    EXPECT_EQ(file.size(), 254u + 2 * 254 + 254);
    const ArchiveListing l = list_ark(file);
    ASSERT_EQ(l.rows.size(), 3u);
    EXPECT_EQ(member(file, l.rows[1]), two[0].data);
    EXPECT_EQ(member(file, l.rows[2]), two[1].data);
    // Unused directory blocks are dropped entirely: the result is byte for byte the archive
    // planned for exactly two files.
    EXPECT_EQ(file, write_ark(two));
}

TEST(ArkWriter, RefusalsCancelAndAbandon) {
    MemoryImage io({}, true);
    ArkWriter w(io);
    // More than 255 files are refused before anything reaches the image.
    EXPECT_EQ(w.create(256), ArkStatus::kTooManyFiles);
    EXPECT_EQ(io.size(), 0u);
    // With no successful `create`, `begin_file` has nothing to add to.
    EXPECT_EQ(w.begin_file({"X", 0x82, 0}), ArkStatus::kNoFile);
    ASSERT_EQ(w.create(3), ArkStatus::kOk);
    ASSERT_EQ(w.begin_file({"A", 0x82, 0}), ArkStatus::kOk);
    w.write(text_bytes("DATA"));
    ASSERT_EQ(w.finish_ark_entry(1, false), ArkStatus::kOk);
    const Bytes after_one = io.bytes();
    ASSERT_EQ(w.begin_file({"B", 0x82, 0}), ArkStatus::kOk);
    w.write(text_bytes("LOST"));
    w.abandon_file();
    // Abandoning rolls the image back to the end of the last finished entry.
    EXPECT_EQ(io.bytes(), after_one);
    // The abandoned file is gone, so there is nothing left to finish.
    EXPECT_EQ(w.finish_ark_entry(2, false), ArkStatus::kNoFile);
    w.cancel();
    EXPECT_EQ(io.size(), 0u);
    // A run with nothing written empties the archive.
    ASSERT_EQ(w.create(2), ArkStatus::kOk);
    EXPECT_EQ(w.close(), ArkStatus::kOk);
    EXPECT_EQ(io.size(), 0u);
}

// `finish_ark_entry(1, true)` asks for a separate file per member; with one member the listing
// still shows just that entry.
TEST(ArkWriter, SeparateFilesEachStartAtTheFirstEntry) {
    MemoryImage io({}, true);
    ArkWriter w(io);
    ASSERT_EQ(w.create(1), ArkStatus::kOk);
    ASSERT_EQ(w.begin_file({"SOLO", 0x81, 0}), ArkStatus::kOk);
    w.write(text_bytes("ABC"));
    ASSERT_EQ(w.finish_ark_entry(1, true), ArkStatus::kOk);
    ASSERT_EQ(w.close(), ArkStatus::kOk);
    const ArchiveListing l = list_ark(io.bytes());
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[1].name_view(), "SOLO");
}

TEST(ArkWriter, CbmconvertExtractsEveryMember) {
    if (!have_tool("cbmconvert")) {
        GTEST_SKIP() << "cbmconvert not installed";
    }
    // cbmconvert fails on 0-byte members; the reader test above covers them.
    std::vector<Written> files;
    std::uint32_t seed = 7;
    // Sixteen letters: 12 plain members plus 4 REL ones use each letter once, giving distinct
    // names.
    const char* letters = "abcdefghijklmnop";
    int n = 0;
    for (const std::size_t size : {1, 253, 254, 255}) {
        for (const std::uint8_t type : {0x81, 0x82, 0x83}) {
            files.push_back(
                {{std::string("FILE") + letters[n++], type, 0}, mixed_bytes(size, seed++)});
        }
    }
    for (const std::uint64_t blocks : {1, 120, 122, 300}) {
        files.push_back(
            {{std::string("REL") + letters[n++], 0x84, 64}, mixed_bytes(blocks * 254, seed++)});
    }
    // The process id keeps concurrent runs apart; the directory is cleared before use and removed
    // at the end.
    const fs::path dir =
        fs::temp_directory_path() / ("vellum_ark_interop_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    write_host_file(dir / "out.ark", write_ark(files));
    const std::string out =
        run("cd " + quote(dir.string()) + " && timeout 20 cbmconvert -N -k out.ark");
    EXPECT_EQ(out.find("improper side sector length"), std::string::npos) << out;
    for (const Written& f : files) {
        // Output file names are expected in lower case, so the member name is lowered before the
        // lookup.
        std::string host = f.info.name;
        for (char& c : host) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // USR members come out typed DEL; REL ones carry the record length.
        const std::string ext = f.info.type == 0x81   ? ".seq"
                                : f.info.type == 0x82 ? ".prg"
                                : f.info.type == 0x83 ? ".del"
                                                      : ".l40";
        EXPECT_EQ(read_host_file(dir / (host + ext)), f.data) << host << ext << "\n" << out;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vellum::formats
