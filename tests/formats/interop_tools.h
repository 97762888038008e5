/*
 * Helpers for tests that run cc1541, cbmconvert and disk2zip through the shell and compare their
 * results with this code's. Shell commands go through run, with quote and petscii_arg building the
 * arguments, and cc1541_listing parses the tool's directory output into ToolRow values. The
 * Interop fixture gives each test its own temporary directory, opens images the way a panel does,
 * and expect_same_listing compares that listing with the tool's row by row. cc1541_args writes the
 * host input files with seeds that depend on their position in the list, which the tests reuse
 * when they check the bytes. write_file and cbmconvert_extract are used for the reverse direction:
 * writing into an image here, then unpacking it with cbmconvert.
 */
#pragma once
// Running the Debian disk tools from tests, and reading their listings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "disk_fixture.h"
#include "files/buffered_file.h"
#include "formats/chain_reader.h"
#include "formats/disk_allocation.h"
#include "formats/disk_directory.h"
#include "formats/disk_messages.h"
#include "formats/image_file.h"
#include "tests/support/tools.h"

namespace vellum::formats::test {

namespace fs = std::filesystem;

using vellum::testing::have_tool;

inline std::string run(const std::string& command) {
    std::string out;
    // Stderr is merged into the captured text; the exit status is not checked, so callers test for
    // the output file instead.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char chunk[4096];
    std::size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        out.append(chunk, n);
    }
    // Output is collected until EOF; if popen fails, the result is an empty string.
    pclose(pipe);
    return out;
}

inline std::string quote(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            // Each quote closes the quoted run, adds an escaped quote and reopens it, so "it's"
            // becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

inline void write_host_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> read_host_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The byte vector is empty if the file cannot be opened.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// cc1541 escapes for exact PETSCII name bytes.
inline std::string petscii_arg(const std::string& name) {
    std::string out;
    char buf[4];
    for (const char c : name) {
        // Each byte becomes three characters, for example "ZZ" becomes "#5a#5a"; buf has room for
        // those three plus the terminator.
        std::snprintf(buf, sizeof buf, "#%02x", static_cast<unsigned char>(c));
        out += buf;
    }
    return out;
}

// PETSCII letters shown the way cc1541 lists them: unshifted as lower case.
inline std::string cc1541_display(std::string_view name) {
    std::string out;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x41 && c <= 0x5A) {
            out += static_cast<char>(c + 0x20);
        } else if (c >= 0xC1 && c <= 0xDA) {
            // Shifted letters map down to ASCII capitals, for example 0xC1 becomes 'A'; all other
            // bytes pass through unchanged.
            out += static_cast<char>(c - 0x80);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

struct ToolRow {
    int blocks;
    std::string name;
    std::string type;  // e.g. "prg", "*prg", "prg<"
};

struct ToolListing {
    std::vector<ToolRow> rows;
    // This stays -1 if no "blocks free" line is found.
    int blocks_free = -1;
};

inline ToolListing cc1541_listing(const fs::path& image) {
    ToolListing listing;
    std::istringstream lines(run("timeout 20 cc1541 " + quote(image.string())));
    // The line must be a block count, a quoted name and a type, with an optional leading '*' and
    // trailing '<'; any other line is ignored.
    const std::regex row(R"re(^(\d+)\s+"([^"]*)"\s*(\*?[a-z]{3}<?)\s*$)re");
    const std::regex free_line(R"(^(\d+) blocks free\.)");
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, m, row)) {
            listing.rows.push_back({std::stoi(m[1]), m[2], m[3]});
        } else if (std::regex_search(line, m, free_line)) {
            listing.blocks_free = std::stoi(m[1]);
        }
    }
    return listing;
}

inline std::string row_type_as_cc1541(const PanelEntry& row) {
    std::string t(row.type_view());
    for (char& c : t) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // A clear 0x80 bit is shown with a leading '*' and a set 0x40 bit with a trailing '<', in the
    // same form as ToolRow::type.
    if ((row.attributes & 0x80) == 0) {
        t = "*" + t;
    }
    if ((row.attributes & 0x40) != 0) {
        t += "<";
    }
    return t;
}

class Interop : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"cc1541", "cbmconvert"}) {
            if (!have_tool(tool)) {
                // Skipping here leaves dir_ empty, so TearDown removes nothing.
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        // Parameterised test names hold a '/': one flat directory per test.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        // The process id keeps parallel test runs apart; any directory left from an earlier run is
        // removed first.
        dir_ = fs::temp_directory_path() /
               ("vellum_interop_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) {
            fs::remove_all(dir_);
        }
    }

    // Holds everything an opened image needs for the rest of a test. open returns it on the heap,
    // so the references the listing code was given stay valid.
    struct Opened {
        DiskImage image;
        SectorBuffer buffer;
        DiskOptions options = test::default_options();
        test::RecordingPrompter prompter;
        std::vector<PanelEntry> rows;
        std::unique_ptr<MemoryImage> io;
    };

    // With the 40-track DOS types detected rather than asked for.
    static DiskOptions auto_detect_options() {
        DiskOptions options = test::default_options();
        options.auto_detect_dos = true;
        return options;
    }

    // Detects, primes and lists an image file as a panel opening it would.
    std::unique_ptr<Opened> open(const fs::path& path,
                                 const DiskOptions& options = test::default_options()) {
        auto o = std::make_unique<Opened>();
        o->options = options;
        files::FileTable table;
        const Detection detection = detect_container(table, path.c_str());
        // Failed expectations are only recorded and the listing still goes ahead, so one bad image
        // does not hide the other checks.
        EXPECT_EQ(detection.error, DetectError::kNone);
        prime_image_descriptor(o->image, detection.value);
        set_image_geometry(o->image, o->image.type);
        const DirectoryResult listed = read_disk_directory(table, path.c_str(), o->image, o->buffer,
                                                           o->options, o->prompter, o->rows);
        // The listing's status message goes to the prompter, where tests check that no messages
        // were produced.
        tell(o->prompter, directory_message(listed, o->image.type));
        EXPECT_NE(listed.code, DirectoryCode::kCannotOpen);
        // Chains are read from a separate copy of the file's bytes, taken after listing.
        o->io = std::make_unique<MemoryImage>(read_host_file(path));
        return o;
    }

    std::vector<std::uint8_t> file_bytes(Opened& o, const PanelEntry& row) {
        std::vector<std::uint8_t> out;
        // Follows the block chain from the row's start block; any status other than kOk fails with
        // the row's name.
        EXPECT_EQ(read_file_chain(*o.io, o.image, BlockPos{row.track, row.sector}, out),
                  ChainStatus::kOk)
            << row.name_view();
        return out;
    }

    // The listing equals the tool's, row by row, with the same blocks free.
    void expect_same_listing(const Opened& o, const fs::path& path, bool compare_free = true) {
        const ToolListing tool = cc1541_listing(path);
        // ASSERT ends this helper early on a count mismatch, so the loop never indexes past either
        // listing.
        ASSERT_EQ(tool.rows.size() + 1, o.rows.size());
        for (std::size_t i = 0; i < tool.rows.size(); ++i) {
            const PanelEntry& row = o.rows[i + 1];
            // Names are compared through cc1541_display, since the tool prints unshifted letters
            // in lower case.
            EXPECT_EQ(tool.rows[i].blocks, static_cast<int>(row.size));
            EXPECT_EQ(tool.rows[i].name, cc1541_display(row.name_view()));
            EXPECT_EQ(tool.rows[i].type, row_type_as_cc1541(row));
        }
        if (compare_free) {
            EXPECT_EQ(tool.blocks_free, o.image.blocks_free);
        }
    }

    fs::path dir_;
};

struct Input {
    std::string name;  // PETSCII bytes
    const char* type;
    std::size_t size;
    bool locked = false;
    bool open = false;
};

// Writes in<i>.bin for each input and returns flags to append to a cc1541 command. Earlier files
// with the same names are overwritten, so the contents depend only on list position.
inline std::string cc1541_args(const fs::path& dir, const std::vector<Input>& inputs) {
    std::string args;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const fs::path host = dir / ("in" + std::to_string(i) + ".bin");
        write_host_file(host, pattern_bytes(inputs[i].size, static_cast<std::uint32_t>(i + 7)));
        args += std::string(" -T ") + inputs[i].type;
        if (inputs[i].locked) {
            args += " -P";
        }
        if (inputs[i].open) {
            args += " -O";
        }
        // The name goes through petscii_arg so the tool stores its bytes unchanged.
        args += " -f " + quote(petscii_arg(inputs[i].name)) + " -w " + quote(host.string());
    }
    return args;
}

// Writes one file the way the copy engine does: BAM, counts, name, slot, blocks, entry.
inline int write_file(DiskSession& s, const std::string& name, std::uint8_t type_byte,
                      const std::vector<std::uint8_t>& data) {
    // The BAM is read first so that allocation starts from the image's current state.
    read_bam(s.io, s.image, s.options);
    // Bad counts (cc1541's D71s) only warn; the user goes on as with "Yes".
    if (check_bam_counts(s.image, false, s.options) != 0) {
        s.prompter.ask(" Warning ", kBadBlocksFreeText, true);
    }
    if (name_exists(s, name) != 0) {
        return 1;
    }
    const DirectorySlot slot = find_directory_slot(s);
    if (!slot.found()) {
        return 1;
    }
    PendingEntry entry;
    entry.slot_track = slot.sector.track;
    entry.slot_sector = slot.sector.sector;
    entry.slot_offset = static_cast<std::uint8_t>(slot.offset);
    // Each block holds 254 data bytes, and an empty file still takes one block; for example, 1000
    // bytes take 1253 / 254 = 4 blocks.
    const std::size_t count = data.empty() ? 1 : (data.size() + 253) / 254;
    std::vector<BlockPos> blocks;
    // All blocks are allocated before any data is written, and a track of 0 from next_free_block
    // means the disk is full.
    BlockPos pos = next_free_block(s.image, s.options, BlockPos{});
    for (std::size_t i = 0; i < count; ++i) {
        if (pos.track == 0) {
            return 1;
        }
        allocate_block(s.image, s.options, pos.track, pos.sector);
        blocks.push_back(pos);
        if (i + 1 < count) {
            pos = next_free_block(s.image, s.options, pos);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::array<std::uint8_t, kSectorSize> block{};
        const std::size_t from = i * 254;
        // The inner min keeps n at 0 when the data is empty, rather than wrapping the subtraction.
        const std::size_t n = std::min<std::size_t>(254, data.size() - std::min(from, data.size()));
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(from), n, block.begin() + 2);
        // The first two bytes link to the next block. In the last block a zero track marks the end
        // and byte 1 holds n + 1; for 1000 bytes that last block holds 238 bytes, so byte 1 is
        // 239.
        block[0] = i + 1 < count ? blocks[i + 1].track : 0;
        block[1] = i + 1 < count ? blocks[i + 1].sector : static_cast<std::uint8_t>(n + 1);
        write_sector(s.io, s.image, blocks[i].track, blocks[i].sector, block);
    }
    entry.type_byte = type_byte;
    entry.start_track = blocks[0].track;
    entry.start_sector = blocks[0].sector;
    entry.name = name;
    entry.size_blocks = static_cast<std::uint32_t>(count);
    // Returns the result of write_directory_entry; the earlier failure paths return 1.
    return write_directory_entry(s, entry);
}

// Unpacks an image with cbmconvert into the given directory and maps each file name there to its
// bytes, including any files already present.
inline std::map<std::string, std::vector<std::uint8_t>> cbmconvert_extract(const fs::path& image,
                                                                           const fs::path& into) {
    fs::create_directories(into);
    run("cd " + quote(into.string()) + " && timeout 30 cbmconvert -N -d " + quote(image.string()));
    std::map<std::string, std::vector<std::uint8_t>> out;
    for (const auto& entry : fs::directory_iterator(into)) {
        out[entry.path().filename().string()] = read_host_file(entry.path());
    }
    return out;
}

}  // namespace vellum::formats::test
