// Tape, PC64 and LNX files written by cbmconvert read right here, and ours
// read right in cbmconvert.
#include <gtest/gtest.h>

#include "archive_fixture.h"
#include "formats/container_files.h"
#include "formats/container_texts.h"
#include "interop_tools.h"

namespace vellum::formats {
namespace {

using namespace test;

// Each test runs in its own temporary directory named from the process id and the test name, and
// is skipped when have_tool reports no cbmconvert.
class ArchiveInterop : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!have_tool("cbmconvert")) {
            GTEST_SKIP() << "cbmconvert is not installed";
        }
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Slashes would make nested paths, so they become underscores.
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = fs::temp_directory_path() /
               ("vellum_archive_interop_" + std::to_string(::getpid()) + "_" + name);
        // Removes leftovers from an earlier run with the same name before the directory is
        // created.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // dir_ stays empty when SetUp skipped, so there is nothing to remove.
        if (!dir_.empty()) {
            fs::remove_all(dir_);
        }
    }

    // cbmconvert's native extraction of an archive: file name -> bytes.
    std::map<std::string, std::vector<std::uint8_t>> extract(const char* flag,
                                                             const fs::path& file) {
        // A new numbered directory per call keeps one extraction's files from mixing with the
        // next.
        const fs::path into = dir_ / ("out" + std::to_string(++runs_));
        fs::create_directories(into);
        // The tool runs inside that directory and is limited to 30 seconds.
        run("cd " + quote(into.string()) + " && timeout 30 cbmconvert -N " + flag + " " +
            quote(file.string()));
        std::map<std::string, std::vector<std::uint8_t>> out;
        // Every file the tool wrote is returned under its host name.
        for (const auto& entry : fs::directory_iterator(into)) {
            out[entry.path().filename().string()] = read_host_file(entry.path());
        }
        return out;
    }

    LnxListing lnx(const fs::path& path) {
        LnxListing listing;
        bool flag = false;
        // Any message from reading goes to prompter_, which several tests require to stay empty.
        tell(prompter_, lnx_listing_messages(read_lnx_file(table_, path.c_str(), listing), flag));
        return listing;
    }

    std::vector<std::uint8_t> lnx_member(const fs::path& path, const LnxEntry& e) {
        MemoryImage io(read_host_file(path), false);
        RangeReader reader = lnx_member_reader(io, e);
        std::vector<std::uint8_t> out;
        // A bad status is recorded as a failure, but the bytes read are still returned for
        // comparison.
        EXPECT_EQ(read_member(reader, out), ReadStatus::kOk);
        return out;
    }

    fs::path dir_;
    int runs_ = 0;
    files::FileTable table_;
    RecordingPrompter prompter_;
};

struct Native {
    const char* host;  // cbmconvert's name for it
    const char* name;  // PETSCII
    const char* type;
    std::size_t size;
};

// The sizes straddle the 254-byte block: empty, exactly one block, one byte over and several
// blocks (770 is 3 × 254 + 8).
const std::vector<Native> kNatives = {{"zero.prg", "ZERO", "PRG", 0},
                                      {"full.seq", "FULL", "SEQ", 254},
                                      {"over.usr", "OVER", "USR", 255},
                                      {"long.prg", "LONG", "PRG", 770}};

TEST_F(ArchiveInterop, TheirLnxListsAndStreamsTheInputs) {
    std::string args;
    for (std::size_t i = 0; i < kNatives.size(); ++i) {
        // Each input's content comes from its index, which the checks below regenerate.
        write_host_file(dir_ / kNatives[i].host,
                        pattern_bytes(kNatives[i].size, static_cast<std::uint32_t>(i)));
        args += " " + quote((dir_ / kNatives[i].host).string());
    }
    // A REL through a P00-style input.
    const auto rel_header = pc64_header("RELF", 64);
    std::vector<std::uint8_t> rel(rel_header.begin(), rel_header.end());
    const auto rel_data = pattern_bytes(640, 9);
    rel.insert(rel.end(), rel_data.begin(), rel_data.end());
    write_host_file(dir_ / "relf.r00", rel);
    const fs::path archive = dir_ / "theirs.lnx";
    run("timeout 30 cbmconvert -n -L " + quote(archive.string()) + args);
    run("timeout 30 cbmconvert -L " + quote((dir_ / "rel.lnx").string()) + " -p " +
        quote((dir_ / "relf.r00").string()));
    const LnxListing l = lnx(archive);
    EXPECT_EQ(l.code, LnxCode::kDone);
    // The listing has one row more than there are members, so member i is row i + 1 and entry i.
    ASSERT_EQ(l.rows.size(), kNatives.size() + 1);
    EXPECT_EQ(l.label, "LYNX BY CBMCONVERT 2.0*");
    for (std::size_t i = 0; i < kNatives.size(); ++i) {
        EXPECT_EQ(l.rows[i + 1].name_view(), kNatives[i].name);
        EXPECT_EQ(l.rows[i + 1].type_view(), kNatives[i].type);
        EXPECT_EQ(l.rows[i + 1].size, kNatives[i].size);
        EXPECT_EQ(lnx_member(archive, l.entries[i]),
                  pattern_bytes(kNatives[i].size, static_cast<std::uint32_t>(i)));
    }
    const LnxListing r = lnx(dir_ / "rel.lnx");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[1].type_view(), "REL");
    EXPECT_EQ(r.rows[1].record_length, 64);
    EXPECT_EQ(r.rows[1].size, 640u);
    EXPECT_EQ(lnx_member(dir_ / "rel.lnx", r.entries[0]), rel_data);
    // Reading either archive must raise no message.
    EXPECT_TRUE(prompter_.messages.empty());
}

TEST_F(ArchiveInterop, TheirPc64FilesListAndStream) {
    for (std::size_t i = 0; i < kNatives.size(); ++i) {
        write_host_file(dir_ / kNatives[i].host,
                        pattern_bytes(kNatives[i].size, static_cast<std::uint32_t>(i)));
    }
    // Only three inputs are converted; the empty one is left out.
    run("cd " + quote(dir_.string()) + " && timeout 30 cbmconvert -P long.prg full.seq over.usr");
    struct Out {
        const char* file;
        const char* name;
        const char* type;
        std::size_t input;
    };
    // input is both the index into kNatives and the pattern seed.
    for (const Out o : {Out{"long.p00", "LONG", "PRG", 3}, Out{"full.s00", "FULL", "SEQ", 1},
                        Out{"over.u00", "OVER", "USR", 2}}) {
        std::vector<PanelEntry> rows;
        ASSERT_TRUE(read_pc64_file(table_, (dir_ / o.file).c_str(), rows).ok()) << o.file;
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].name_view(), o.name);
        EXPECT_EQ(rows[1].type_view(), o.type);
        EXPECT_EQ(rows[1].size, kNatives[o.input].size);
        MemoryImage io(read_host_file(dir_ / o.file), false);
        RangeReader reader = pc64_member_reader(io);
        std::vector<std::uint8_t> out;
        read_member(reader, out);
        EXPECT_EQ(out, pattern_bytes(kNatives[o.input].size, static_cast<std::uint32_t>(o.input)));
    }
}

// Adds files to an archive through an update handle, growing it as needed.
void add_to_lnx(files::FileTable& table, const fs::path& path, const LnxNewFile& file,
                const std::vector<std::uint8_t>& data) {
    RecordingPrompter prompter;
    // Makes at most two passes: the first may find the directory full, grow it and retry, and a
    // second shortfall fails the test.
    for (int attempt = 0; attempt < 2; ++attempt) {
        LnxListing listing;
        // The listing is reread on each pass so the appender sees the directory as it stands after
        // any growth.
        read_lnx_file(table, path.c_str(), listing);
        UpdateFile update(table, path.c_str());
        ASSERT_TRUE(update.ok());
        LnxAppender add(update.io(), listing);
        LnxNewFile sized = file;
        // The appender is told the exact size before any data is written.
        sized.max_size = data.size();
        const auto begun = add.begin(sized);
        if (begun == LnxAppender::Begin::kNeedsRoom) {
            // Grows by the difference between the blocks the new entry needs and the current
            // directory blocks.
            const int more = add.needed_blocks() - listing.archive.directory_blocks;
            // The update handle is closed before the expansion runs.
            update.close();
            ASSERT_EQ(expand_lnx_file(table, path.c_str(), listing, more, prompter).code,
                      ContainerCode::kDone);
            continue;
        }
        ASSERT_EQ(begun, LnxAppender::Begin::kStarted);
        ASSERT_TRUE(add.write(data));
        ASSERT_EQ(add.finish(), LnxAppender::Finish::kDone);
        return;
    }
    FAIL() << "no room after growing";
}

TEST_F(ArchiveInterop, OurLnxReadsInCbmconvertAfterEveryChange) {
    const fs::path path = dir_ / "ours.lnx";
    // Starts with a one-block directory, so the adds force growth through add_to_lnx.
    ASSERT_EQ(create_lnx_file(path.c_str(), 1).code, ContainerCode::kDone);
    struct Add {
        LnxNewFile file;
        std::size_t size;
        const char* host;
    };
    const std::vector<Add> adds = {{{"ALPHA", 'P', 0}, 300, "alpha.prg"},
                                   {{"BETA", 'S', 0}, 254, "beta.seq"},
                                   {{"GAMMA", 'U', 0}, 770, "gamma.usr"},
                                   {{"DELTA", 'R', 100}, 1000, "delta.l64"},
                                   {{"EPSILON", 'P', 0}, 255, "epsilon.prg"}};
    for (std::size_t i = 0; i < adds.size(); ++i) {
        add_to_lnx(table_, path, adds[i].file,
                   pattern_bytes(adds[i].size, static_cast<std::uint32_t>(i)));
    }
    // Requires the extracted set to match exactly: the same count, and each expected file holding
    // its generated bytes.
    const auto expect_extracted = [&](const std::vector<std::size_t>& present, const char* when) {
        const auto files = extract("-l", path);
        EXPECT_EQ(files.size(), present.size()) << when;
        for (const std::size_t i : present) {
            const auto it = files.find(adds[i].host);
            ASSERT_NE(it, files.end()) << adds[i].host << " " << when;
            EXPECT_EQ(it->second, pattern_bytes(adds[i].size, static_cast<std::uint32_t>(i)))
                << adds[i].host << " " << when;
        }
    };
    expect_extracted({0, 1, 2, 3, 4}, "after adding");
    const int blocks = lnx(path).archive.directory_blocks;
    ASSERT_EQ(expand_lnx_file(table_, path.c_str(), lnx(path), 2, prompter_).code,
              ContainerCode::kDone);
    EXPECT_EQ(lnx(path).archive.directory_blocks, blocks + 2);
    expect_extracted({0, 1, 2, 3, 4}, "after expanding");
    // Deleting entry 1 removes BETA, as the expected set that follows shows.
    ASSERT_EQ(delete_lnx_file(table_, path.c_str(), lnx(path), 1, prompter_).code,
              ContainerCode::kDone);
    expect_extracted({0, 2, 3, 4}, "after deleting");
    ASSERT_EQ(format_lnx_file(table_, path.c_str(), lnx(path)).code, ContainerCode::kDone);
    expect_extracted({}, "after formatting");
    // After formatting, only a single 254-byte directory block remains.
    EXPECT_EQ(fs::file_size(path), 254u);
    EXPECT_TRUE(prompter_.messages.empty());
}

TEST_F(ArchiveInterop, OurPc64FilesReadInCbmconvert) {
    struct Case {
        const char* name;
        char letter;
        std::uint8_t record_length;
        std::size_t size;
        const char* extracted;
    };
    // The expected names keep each name padded to 16 characters.
    for (const Case c : {Case{"PROGRAM", 'P', 0, 500, "program---------.prg"},
                         Case{"TEXT", 'S', 0, 254, "text------------.seq"},
                         Case{"RECORDS", 'R', 50, 500, "records---------.l32"}}) {
        Pc64Writer writer(table_);
        ASSERT_EQ(writer.begin(dir_.string(), c.name, c.letter, C64NameOptions{}).code,
                  ContainerCode::kDone);
        writer.write(pattern_bytes(c.size, 4));
        ASSERT_EQ(writer.finish(c.record_length).code, ContainerCode::kDone);
        // cbmconvert takes lower-case suffixes only.
        std::string lower = writer.host_name();
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        // The x prefix keeps the copy's path different from the original even when the host name
        // is already lower case.
        fs::copy_file(dir_ / writer.host_name(), dir_ / ("x" + lower));
        const auto files = extract("-p", dir_ / ("x" + lower));
        ASSERT_EQ(files.size(), 1u) << c.name;
        // It keeps the 0x00 padding as part of the name, shown as "-".
        EXPECT_EQ(files.begin()->first, c.extracted);
        EXPECT_EQ(files.begin()->second, pattern_bytes(c.size, 4));
    }
}

TEST_F(ArchiveInterop, HandBuiltTapesReadTheSameInCbmconvert) {
    for (const char* description : {"C64S tape file", "C64 tape image file"}) {
        // Offsets out of slot order; correct end addresses.
        const std::uint32_t base = 0x40 + 3 * 32;
        const auto t = tape_bytes(3, 3,
                                  {{1, 0x82, 0x1000, 0x1000 + 100, base + 50, "SECOND"},
                                   {1, 0x82, 0x0801, 0x0801 + 50, base, "FIRST"},
                                   {1, 0x81, 0x2000, 0x2000 + 30, base + 150, "THIRD"}},
                                  pattern_bytes(180, 8), description);
        const fs::path path = dir_ / "hand.t64";
        write_host_file(path, t);
        TapeListing l;
        ASSERT_EQ(read_tape_file(table_, path.c_str(), l).code, ContainerCode::kDone);
        const auto files = extract("-t", path);
        ASSERT_EQ(files.size(), 3u) << description;
        MemoryImage io(t, false);
        // Row 0 is skipped; each member's bytes as read here must equal cbmconvert's file, named
        // in lower case with .seq for the 0x81 entry and .prg otherwise.
        for (std::size_t i = 1; i < l.rows.size(); ++i) {
            std::string host(l.rows[i].name_view());
            std::transform(host.begin(), host.end(), host.begin(), ::tolower);
            host += l.rows[i].name_view() == "THIRD" ? ".seq" : ".prg";
            RangeReader reader = tape_member_reader(io, l.rows[i]);
            std::vector<std::uint8_t> ours;
            read_member(reader, ours);
            ASSERT_TRUE(files.count(host)) << host;
            EXPECT_EQ(files.at(host), ours) << host;
        }
    }
}

TEST_F(ArchiveInterop, OurTapesReadInCbmconvertAfterAddExpandAndDelete) {
    const fs::path path = dir_ / "ours.t64";
    ASSERT_EQ(create_tape_file(path.c_str(), 2, "MY TAPE").code, ContainerCode::kDone);
    struct Add {
        const char* name;
        std::uint8_t type;
        std::size_t size;
        const char* host;
    };
    const std::vector<Add> adds = {{"ONE", 0x82, 300, "one.prg"},
                                   {"TWO", 0x81, 1000, "two.seq"},
                                   {"THREE", 0x82, 5000, "three.prg"}};
    TapeOptions options;
    options.directory_size = 1;
    for (std::size_t i = 0; i < adds.size(); ++i) {
        // Before each add, an expansion with directory_size 1 runs, then the file is appended
        // through a fresh update handle.
        ASSERT_EQ(expand_tape_file(table_, path.c_str(), 1, options, prompter_).code,
                  ContainerCode::kDone);
        UpdateFile update(table_, path.c_str());
        TapeAppender add(update.io());
        ASSERT_EQ(add.begin(adds[i].name, adds[i].type), TapeAppender::Begin::kStarted);
        add.write(pattern_bytes(adds[i].size, static_cast<std::uint32_t>(i)));
        ASSERT_EQ(add.finish(), TapeAppender::Finish::kDone);
    }
    const auto check = [&](const std::vector<std::size_t>& present) {
        const auto files = extract("-t", path);
        EXPECT_EQ(files.size(), present.size());
        for (const std::size_t i : present) {
            ASSERT_TRUE(files.count(adds[i].host)) << adds[i].host;
            EXPECT_EQ(files.at(adds[i].host),
                      pattern_bytes(adds[i].size, static_cast<std::uint32_t>(i)));
        }
    };
    check({0, 1, 2});
    TapeListing l;
    read_tape_file(table_, path.c_str(), l);
    // 2 slots; the third file found none: grown by the setting plus one.
    EXPECT_EQ(l.slots, 4);
    EXPECT_EQ(l.label, "MY TAPE");
    // Deletes by the first member row's offset together with its name.
    ASSERT_EQ(delete_tape_file(table_, path.c_str(), l.rows[1].offset, "ONE", prompter_).code,
              ContainerCode::kDone);
    check({1, 2});
    EXPECT_TRUE(prompter_.messages.empty());
}

}  // namespace
}  // namespace vellum::formats
