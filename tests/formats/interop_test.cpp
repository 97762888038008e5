// Images written by the Debian tools read right here, and images changed here
// read right in the tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "disk_fixture.h"
#include "files/buffered_file.h"
#include "formats/chain_reader.h"
#include "formats/disk_allocation.h"
#include "formats/disk_directory.h"
#include "formats/disk_messages.h"
#include "formats/image_file.h"

namespace vellum::formats {
namespace {

namespace fs = std::filesystem;
using test::pattern_bytes;

bool have_tool(const char* name) {
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char chunk[4096];
    std::size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        out.append(chunk, n);
    }
    pclose(pipe);
    return out;
}

std::string quote(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

void write_host_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> read_host_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// cc1541 escapes for exact PETSCII name bytes.
std::string petscii_arg(const std::string& name) {
    std::string out;
    char buf[4];
    for (const char c : name) {
        std::snprintf(buf, sizeof buf, "#%02x", static_cast<unsigned char>(c));
        out += buf;
    }
    return out;
}

// PETSCII letters shown the way cc1541 lists them: unshifted as lower case.
std::string cc1541_display(std::string_view name) {
    std::string out;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x41 && c <= 0x5A) {
            out += static_cast<char>(c + 0x20);
        } else if (c >= 0xC1 && c <= 0xDA) {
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
    int blocks_free = -1;
};

ToolListing cc1541_listing(const fs::path& image) {
    ToolListing listing;
    std::istringstream lines(run("timeout 20 cc1541 " + quote(image.string())));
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

std::string row_type_as_cc1541(const PanelEntry& row) {
    std::string t(row.type_view());
    for (char& c : t) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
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
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        dir_ = fs::temp_directory_path() /
               ("vellum_interop_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) {
            fs::remove_all(dir_);
        }
    }

    struct Opened {
        DiskImage image;
        SectorBuffer buffer;
        std::array<std::uint8_t, kOptionTableSize> options = test::default_options();
        test::RecordingPrompter prompter;
        std::vector<PanelEntry> rows;
        std::unique_ptr<MemoryImage> io;
    };

    // Detects, primes and lists an image file as a panel opening it would.
    std::unique_ptr<Opened> open(const fs::path& path) {
        auto o = std::make_unique<Opened>();
        files::FileTable table;
        std::uint16_t error = 0;
        const std::uint16_t detection = detect_container(table, path.c_str(), error);
        EXPECT_EQ(error, 0);
        prime_image_descriptor(o->image, detection);
        set_image_geometry(o->image, o->image.type);
        read_disk_directory(table, path.c_str(), o->image, o->buffer, o->options, o->prompter,
                            o->rows, error);
        EXPECT_EQ(error, 0);
        o->io = std::make_unique<MemoryImage>(read_host_file(path));
        return o;
    }

    std::vector<std::uint8_t> file_bytes(Opened& o, const PanelEntry& row) {
        std::vector<std::uint8_t> out;
        EXPECT_EQ(read_file_chain(*o.io, o.image, BlockPos{row.track, row.sector}, out),
                  ChainStatus::kOk)
            << row.name_view();
        return out;
    }

    // The listing equals the tool's, row by row, with the same blocks free.
    void expect_same_listing(const Opened& o, const fs::path& path, bool compare_free = true) {
        const ToolListing tool = cc1541_listing(path);
        ASSERT_EQ(tool.rows.size() + 1, o.rows.size());
        for (std::size_t i = 0; i < tool.rows.size(); ++i) {
            const PanelEntry& row = o.rows[i + 1];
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

std::string cc1541_args(const fs::path& dir, const std::vector<Input>& inputs) {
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
        args += " -f " + quote(petscii_arg(inputs[i].name)) + " -w " + quote(host.string());
    }
    return args;
}

const std::vector<Input> kMixed = {{"ALPHA", "PRG", 600},         {"BETA 2", "SEQ", 3000},
                                   {"GAMMA", "USR", 254},         {"DELTA", "PRG", 255},
                                   {"LOCKED", "PRG", 1, true},    {"OPEN", "PRG", 700, false, true},
                                   {"\xC2\xC9\xC7", "PRG", 20000}};

struct KindCase {
    const char* file;
    const char* flags;
};

class Cc1541Kinds : public Interop, public ::testing::WithParamInterface<KindCase> {};

TEST_P(Cc1541Kinds, ListingAndBytesEqualWhatTheToolWrote) {
    const KindCase& c = GetParam();
    const fs::path image = dir_ / c.file;
    const std::string cmd = std::string("timeout 30 cc1541 -q ") + c.flags + " -n " +
                            quote(petscii_arg("MY DISK")) + " -i " + quote(petscii_arg("ZZ")) +
                            cc1541_args(dir_, kMixed) + " " + quote(image.string());
    run(cmd);
    ASSERT_TRUE(fs::exists(image)) << cmd;
    auto o = open(image);
    ASSERT_EQ(o->rows.size(), kMixed.size() + 1);
    EXPECT_TRUE(o->prompter.messages.empty());
    const bool d71 = o->image.type == kContainerD71;
    const bool forty = o->image.tracks == 40;
    // cc1541 counts the free blocks of a D71's track 53, and leaves tracks 36-40 of a
    // 40-track image out of its figure; this listing does the opposite of both.
    expect_same_listing(*o, image, !d71 && !forty);
    const int tool_free = cc1541_listing(image).blocks_free;
    if (forty) {
        EXPECT_EQ(o->image.blocks_free, tool_free + 5 * 17);
    }
    if (d71) {
        // cc1541 leaves the side-2 free counts at 0xDD.. zero: the counts do not match.
        EXPECT_EQ(check_bam_counts(o->image, false, o->options), 1);
        EXPECT_EQ(check_bam_counts(o->image, true, o->options), 0);
        EXPECT_EQ(o->image.blocks_free, tool_free - 18);
    } else {
        EXPECT_EQ(check_bam_counts(o->image, false, o->options), 0);
    }
    std::string label = "MY DISK";
    label.resize(16, '\xA0');
    EXPECT_EQ(o->image.disk_label.substr(0, 19), label + ",ZZ");
    for (std::size_t i = 0; i < kMixed.size(); ++i) {
        const PanelEntry& row = o->rows[i + 1];
        EXPECT_EQ(row.name_view(), kMixed[i].name);
        EXPECT_EQ(file_bytes(*o, row),
                  pattern_bytes(kMixed[i].size, static_cast<std::uint32_t>(i + 7)))
            << kMixed[i].name;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Cc1541Kinds,
                         ::testing::Values(KindCase{"d35.d64", ""}, KindCase{"il1.d64", "-S 1"},
                                           KindCase{"il4.d64", "-S 4"}, KindCase{"speed.d64", "-4"},
                                           KindCase{"dolphin.d64", "-5"}, KindCase{"disk.d71", ""},
                                           KindCase{"disk.d81", ""}));

TEST_F(Interop, FortyTrackLayoutsAreDetectedWithoutAsking) {
    for (const auto& [flag, kind] : {std::pair{"-4", kSpeedDos}, std::pair{"-5", kDolphinDos}}) {
        const fs::path image = dir_ / (std::string("x") + flag + ".d64");
        // A file big enough to reach tracks 36-40.
        run(std::string("timeout 30 cc1541 -q ") + flag +
            cc1541_args(dir_, {{"BIG", "PRG", 170000}}) + " " + quote(image.string()));
        auto o = open(image);
        EXPECT_EQ(o->image.tracks, 40);
        EXPECT_EQ(o->image.extended_dos_kind, kind) << flag;
        EXPECT_TRUE(o->prompter.choices.empty());
        expect_same_listing(*o, image, false);
        EXPECT_EQ(o->image.blocks_free, 749 - 670);
        EXPECT_EQ(file_bytes(*o, o->rows[1]), pattern_bytes(170000, 7));
    }
}

TEST_F(Interop, FullDirectoryAndFullDisk) {
    std::vector<Input> many;
    for (int i = 0; i < 144; ++i) {
        many.push_back({"F" + std::to_string(i), "PRG", 10});
    }
    const fs::path full_dir = dir_ / "fulldir.d64";
    run("timeout 60 cc1541 -q" + cc1541_args(dir_, many) + " " + quote(full_dir.string()));
    auto o = open(full_dir);
    EXPECT_EQ(o->rows.size(), 145u);
    EXPECT_TRUE(o->prompter.messages.empty());
    expect_same_listing(*o, full_dir);

    const fs::path full_disk = dir_ / "fulldisk.d64";
    run("timeout 30 cc1541 -q" + cc1541_args(dir_, {{"ALL", "PRG", 664 * 254}}) + " " +
        quote(full_disk.string()));
    auto f = open(full_disk);
    EXPECT_EQ(f->image.blocks_free, 0);
    ASSERT_EQ(f->rows.size(), 2u);
    EXPECT_EQ(f->rows[1].size, 664u);
    EXPECT_EQ(file_bytes(*f, f->rows[1]), pattern_bytes(664 * 254, 7));
}

TEST_F(Interop, CbmconvertImagesOfEveryKind) {
    std::vector<fs::path> inputs;
    const std::vector<std::pair<std::string, std::size_t>> files = {
        {"one.prg", 1}, {"two.seq", 508}, {"three.usr", 5000}, {"four.prg", 254}};
    for (std::size_t i = 0; i < files.size(); ++i) {
        inputs.push_back(dir_ / files[i].first);
        write_host_file(inputs.back(),
                        pattern_bytes(files[i].second, static_cast<std::uint32_t>(50 + i)));
    }
    for (const auto& [flag, name] :
         {std::pair{"-D4", "cb.d64"}, std::pair{"-D7", "cb.d71"}, std::pair{"-D8", "cb.d81"}}) {
        const fs::path image = dir_ / name;
        std::string cmd = std::string("cd ") + quote(dir_.string()) +
                          " && timeout 30 cbmconvert -n " + flag + " " + name;
        for (const auto& [file, size] : files) {
            cmd += " " + file;
        }
        run(cmd);
        ASSERT_TRUE(fs::exists(image)) << cmd;
        auto o = open(image);
        ASSERT_EQ(o->rows.size(), files.size() + 1) << name;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string stem = files[i].first.substr(0, files[i].first.find('.'));
            EXPECT_EQ(cc1541_display(o->rows[i + 1].name_view()), stem);
            EXPECT_EQ(file_bytes(*o, o->rows[i + 1]),
                      pattern_bytes(files[i].second, static_cast<std::uint32_t>(50 + i)));
        }
        expect_same_listing(*o, image, o->image.type != kContainerD71);
    }
}

// Writes one file the way the copy engine does: BAM, counts, name, slot, blocks, entry.
int write_file(DiskSession& s, const std::string& name, std::uint8_t type_byte,
               const std::vector<std::uint8_t>& data) {
    read_bam(s.io, s.image, s.options);
    // Bad counts (cc1541's D71s) only warn; the user goes on as with "Yes".
    if (check_bam_counts(s.image, false, s.options) != 0) {
        s.prompter.ask(" Warning ", kBadBlocksFreeText, true);
    }
    if (name_exists(s, name) != 0) {
        return 1;
    }
    const int offset = find_directory_slot(s);
    if (s.buffer.next_track == 0) {
        return 1;
    }
    PendingEntry entry;
    entry.slot_track = s.buffer.next_track;
    entry.slot_sector = s.buffer.next_sector;
    entry.slot_offset = static_cast<std::uint8_t>(offset);
    const std::size_t count = data.empty() ? 1 : (data.size() + 253) / 254;
    std::vector<BlockPos> blocks;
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
        const std::size_t n = std::min<std::size_t>(254, data.size() - std::min(from, data.size()));
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(from), n, block.begin() + 2);
        block[0] = i + 1 < count ? blocks[i + 1].track : 0;
        block[1] = i + 1 < count ? blocks[i + 1].sector : static_cast<std::uint8_t>(n + 1);
        write_sector(s.io, s.image, blocks[i].track, blocks[i].sector, block);
    }
    entry.type_byte = type_byte;
    entry.start_track = blocks[0].track;
    entry.start_sector = blocks[0].sector;
    entry.name = name;
    entry.size_blocks = static_cast<std::uint32_t>(count);
    return write_directory_entry(s, entry);
}

std::map<std::string, std::vector<std::uint8_t>> cbmconvert_extract(const fs::path& image,
                                                                    const fs::path& into) {
    fs::create_directories(into);
    run("cd " + quote(into.string()) + " && timeout 30 cbmconvert -N -d " + quote(image.string()));
    std::map<std::string, std::vector<std::uint8_t>> out;
    for (const auto& entry : fs::directory_iterator(into)) {
        out[entry.path().filename().string()] = read_host_file(entry.path());
    }
    return out;
}

TEST_F(Interop, ImagesChangedHereReadRightInTheTools) {
    for (const char* name : {"changed.d64", "changed.d71", "changed.d81"}) {
        const fs::path image = dir_ / name;
        run("timeout 30 cc1541 -q" +
            cc1541_args(dir_, {{"KEEP", "PRG", 1000}, {"DROP", "SEQ", 3000}, {"LAST", "PRG", 10}}) +
            " " + quote(image.string()));
        MemoryImage io(read_host_file(image));
        DiskImage disk;
        std::uint16_t error = 0;
        prime_image_descriptor(disk, detect_container_bytes(name, {}, io.size(), error));
        set_image_geometry(disk, disk.type);
        SectorBuffer buffer;
        auto options = test::default_options();
        test::RecordingPrompter prompter;
        DiskSession s{io, disk, buffer, options, prompter};
        ASSERT_EQ(delete_disk_file(s, "DROP", 1, false), 2) << name;
        // Enough new files to grow the directory past its first sector.
        for (int i = 0; i < 9; ++i) {
            ASSERT_EQ(write_file(s, "NEW" + std::to_string(i), 0x82,
                                 pattern_bytes(100 + 400 * static_cast<std::size_t>(i),
                                               static_cast<std::uint32_t>(90 + i))),
                      0)
                << name << " " << i;
        }
        write_host_file(image, io.bytes());
        for (const auto& m : prompter.messages) {
            EXPECT_EQ(m.lines, kBadBlocksFreeText) << name;
        }

        const auto extracted = cbmconvert_extract(image, dir_ / (std::string("out_") + name));
        EXPECT_EQ(extracted.size(), 11u) << name;
        EXPECT_EQ(extracted.count("drop.seq"), 0u);
        ASSERT_EQ(extracted.count("keep.prg"), 1u) << name;
        EXPECT_EQ(extracted.at("keep.prg"), pattern_bytes(1000, 7));
        for (int i = 0; i < 9; ++i) {
            const std::string file = "new" + std::to_string(i) + ".prg";
            ASSERT_EQ(extracted.count(file), 1u) << name << " " << file;
            EXPECT_EQ(extracted.at(file), pattern_bytes(100 + 400 * static_cast<std::size_t>(i),
                                                        static_cast<std::uint32_t>(90 + i)));
        }
        auto o = open(image);
        ASSERT_EQ(o->rows.size(), 12u);
        expect_same_listing(*o, image, o->image.type != kContainerD71);
    }
}

TEST_F(Interop, ZipCodeSetNamesFromDisk2zip) {
    if (!have_tool("disk2zip")) {
        GTEST_SKIP() << "disk2zip is not installed";
    }
    const fs::path image = dir_ / "src.d64";
    run("timeout 30 cc1541 -q" + cc1541_args(dir_, {{"A", "PRG", 2000}}) + " " +
        quote(image.string()));
    fs::create_directories(dir_ / "z");
    run("timeout 30 disk2zip " + quote(image.string()) + " " +
        quote((dir_ / "z" / "game").string()));
    int parts = 0;
    for (const auto& entry : fs::directory_iterator(dir_ / "z")) {
        std::uint16_t error = 0;
        const auto bytes = read_host_file(entry.path());
        EXPECT_EQ(
            detect_container_bytes(entry.path().filename().string(), bytes, bytes.size(), error),
            kContainerZipDisk)
            << entry.path();
        ++parts;
    }
    EXPECT_EQ(parts, 4);
}

}  // namespace
}  // namespace vellum::formats
