// The file information box's facts: kind names and lines, sizes, attribute
// names, the MP3 header and ID3 tag, bad inputs, and entries of containers
// made by cc1541 and cbmconvert.
#include "editors/file_information.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/container_files.h"
#include "formats/container_type.h"
#include "formats/disk_directory.h"
#include "formats/image_file.h"
#include "formats/lnx.h"
#include "platform/host_files.h"
#include "tests/formats/disk_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace vellum::editors {
namespace {

using testing::TempDir;

// The two-byte marker the layout puts before and after each value, as in "Size: " + kB + "Unknown"
// + kB.
const std::string kB =
    "\xF7"
    "B";

// Answers every prompt without a user: ask returns its default and everything else is dropped.
class NoPrompter final : public formats::Prompter {
  public:
    void message(std::string_view, const std::vector<std::string>&) override {}
    bool ask(std::string_view, const std::vector<std::string>&, bool d) override { return d; }
    void progress(std::string_view, std::string_view, int, int) override {}
    formats::ExtendedDosAnswer ask_extended_dos(const formats::ExtendedDosQuestion&) override {
        return {};
    }
};

// Runs line in a subshell inside dir with all output discarded. It returns system()'s raw status,
// which tests compare with 0. dir goes inside single quotes as it is, so it must hold no quote.
int sh(const std::string& dir, const std::string& line) {
    return std::system(("cd '" + dir + "' && ( " + line + " ) >/dev/null 2>&1").c_str());
}

// Truncates the file and writes bytes exactly, including any NULs.
void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The line of the normal layout that starts with `label`, or "".
std::string line_of(const std::string& text, const std::string& label) {
    // Walks line by line. A last line with no newline ends at text.size(), and the loop stops once
    // at passes the end. Matching is by prefix, using rfind(label, 0) == 0.
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(at, end - at);
        if (line.rfind(label, 0) == 0) {
            return line;
        }
        at = end + 1;
    }
    return "";
}

// ---- tables ----

TEST(FileInfoTables, KindNamesAndAttributes) {
    // Type 0 is a host file or directory, chosen by the third flag. The second flag turns type 1
    // into the X64 name. Types 15, 19 and 26 give an empty name.
    EXPECT_EQ(kind_name(0, false, false), "DOS binary file");
    EXPECT_EQ(kind_name(0, false, true), "DOS directory");
    EXPECT_EQ(kind_name(1, true, false), "X64 (X64/Vice) disk image");
    EXPECT_EQ(kind_name(8, false, false), "4/5-pack ZipCode file");
    EXPECT_EQ(kind_name(15, false, false), "");
    EXPECT_EQ(kind_name(19, false, false), "");
    EXPECT_EQ(kind_name(25, false, false), "D82 (8250) disk image");
    EXPECT_EQ(kind_name(26, false, false), "");
    // Bit 0x10 alone gives "None", and 0x37 names only four attributes, so 0x10 is not among the
    // named bits. The names are joined with slashes.
    EXPECT_EQ(attribute_names(0), "None");
    EXPECT_EQ(attribute_names(0x10), "None");
    EXPECT_EQ(attribute_names(0x03), "Readonly/Hidden");
    EXPECT_EQ(attribute_names(0x37), "Readonly/Hidden/System/Archive");
}

TEST(FileInfoTables, BlocksAndSizeLine) {
    // Blocks hold 254 data bytes, and the count rounds up: 254 gives 1, 255 gives 2, and 0 gives
    // 0.
    EXPECT_EQ(disk_blocks(0), 0u);
    EXPECT_EQ(disk_blocks(254), 1u);
    EXPECT_EQ(disk_blocks(255), 2u);
    FileFacts f;
    f.size_known = true;
    f.size = 254;
    // One block is written in the singular. Zero blocks takes the plural.
    EXPECT_EQ(line_of(file_info_text(f), "Size: "),
              "Size: " + kB + "254 bytes (1 disk block)" + kB);
    f.size = 0;
    EXPECT_EQ(line_of(file_info_text(f), "Size: "), "Size: " + kB + "0 bytes (0 disk blocks)" + kB);
    // An unknown size replaces both the byte count and the block count with "Unknown".
    f.size_known = false;
    EXPECT_EQ(line_of(file_info_text(f), "Size: "), "Size: " + kB + "Unknown" + kB);
}

TEST(FileInfoTables, DiskImageLines) {
    struct Case {
        std::uint8_t type;
        bool x64;
        bool forty;
        std::uint8_t dos;
        bool errors;
        const char* line;
    };
    // Each case is type, X64 flag, 40-track flag, extended DOS, error bytes and the expected disk
    // line. The D64 lines say "normal" in lower case, the others "Normal".
    const Case cases[] = {
        {1, false, false, 0, false,
         " D64: \xF7"
         "Bnormal/35 tracks\xF7"
         "B"},
        {1, false, false, 0, true,
         " D64: \xF7"
         "Bnormal/35 tracks/error info\xF7"
         "B"},
        {1, false, true, 1, false,
         " D64: \xF7"
         "BDolphin DOS/40 tracks\xF7"
         "B"},
        {1, true, true, 2, false,
         " X64: \xF7"
         "BProLogic DOS/40 tracks\xF7"
         "B"},
        {9, false, false, 0, false,
         " D71: \xF7"
         "BNormal/70 tracks\xF7"
         "B"},
        {10, false, false, 0, true,
         " D81: \xF7"
         "BNormal/80 tracks/error info\xF7"
         "B"},
        {20, false, false, 0, false,
         " D2M: \xF7"
         "BNormal/80 tracks\xF7"
         "B"},
        {24, false, false, 0, false,
         " D80: \xF7"
         "BNormal/77 tracks\xF7"
         "B"},
        {25, false, false, 0, false,
         " D82: \xF7"
         "BNormal/154 tracks\xF7"
         "B"},
    };
    for (const Case& c : cases) {
        FileFacts f;
        f.type = c.type;
        f.x64 = c.x64;
        f.forty_tracks = c.forty;
        f.extended_dos = c.dos;
        f.error_bytes = c.errors;
        const std::string text = file_info_text(f);
        EXPECT_NE(text.find(std::string("\n") + c.line), std::string::npos) << c.line;
        // The extra disk-image line makes 11 rows.
        EXPECT_EQ(file_info_rows(f), 11);
    }
    // Type 2 is not a disk image: no " D" line appears and the box has 10 rows.
    FileFacts plain;
    plain.type = 2;
    EXPECT_EQ(file_info_rows(plain), 10);
    EXPECT_EQ(file_info_text(plain).find(" D"), std::string::npos);
}

TEST(FileInfoMp3, HeaderFieldsAndBitrates) {
    const std::array<std::uint8_t, 4> example = {0xFF, 0xFB, 0x90, 0x64};
    // These four header bytes parse to MPEG version 1, Layer III, 128 kbit/s, 44100 Hz and joint
    // stereo, as asserted below.
    const Mp3Header h = parse_mp3_header(example);
    EXPECT_EQ(h.version, 1);
    EXPECT_EQ(h.layer, 3);
    EXPECT_EQ(mp3_bitrate(h), 128);
    EXPECT_EQ(mp3_frequency(h), 44100);
    EXPECT_EQ(mp3_mode_name(h.mode), "Joint Stereo");
    EXPECT_TRUE(h.protection_bit);  // Checksum "No"
    EXPECT_TRUE(h.original);
    EXPECT_FALSE(h.copyright);
    struct Case {
        int version;
        int layer;
        int index;
        int kbps;
    };
    // Each case is version, layer, bitrate index and the expected kbit/s. Index 0, index 15 and
    // layer 0 all give 0.
    const Case cases[] = {{1, 1, 14, 448}, {1, 2, 14, 384}, {1, 3, 1, 32}, {2, 1, 9, 144},
                          {2, 2, 1, 8},    {2, 3, 14, 160}, {1, 3, 0, 0},  {1, 3, 15, 0},
                          {1, 0, 5, 0},    {2, 3, 8, 64}};
    for (const Case& c : cases) {
        Mp3Header x;
        x.version = c.version;
        x.layer = c.layer;
        x.bitrate_index = c.index;
        EXPECT_EQ(mp3_bitrate(x), c.kbps) << c.version << " " << c.layer << " " << c.index;
    }
    Mp3Header two;
    two.version = 2;
    two.sampling_index = 2;
    // For version 2, sampling index 2 gives 16000 Hz, and index 3 has no rate, so it gives 0.
    EXPECT_EQ(mp3_frequency(two), 16000);
    two.sampling_index = 3;
    EXPECT_EQ(mp3_frequency(two), 0);
    EXPECT_EQ(mp3_mode_name(3), "Mono");
}

// Builds a 128-byte ID3v1 tag: "TAG", then 30 bytes each of title, artist and album, a 4-byte
// year, and the comment padded to byte 125. Bytes 125, 126 and 127 come from c28, c29 and genre.
// The artist fills its 30 bytes with no NUL, so the parser must stop at the field's end.
std::string id3(const std::string& title, std::uint8_t c28, std::uint8_t c29, std::uint8_t genre) {
    std::string tag = "TAG";
    tag += title;
    tag.resize(33, '\0');
    tag += std::string(30, 'A');  // artist without a NUL
    tag += "Album";
    tag.resize(93, '\0');
    tag += "1999";
    tag += "comment";
    tag.resize(125, '\0');
    tag += static_cast<char>(c28);
    tag += static_cast<char>(c29);
    tag += static_cast<char>(genre);
    return tag;
}

TEST(FileInfoMp3, TagFieldsTrackAndGenres) {
    // A zero at comment byte 28 makes byte 29 (7) the track number, in the ID3v1.1 form. Genre 17
    // reads as "Rock".
    const std::string bytes = id3("Title", 0, 7, 17);
    const Id3Tag t =
        parse_id3_tag(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(t.present);
    EXPECT_EQ(t.title, "Title");
    EXPECT_EQ(t.artist, std::string(30, 'A'));
    EXPECT_EQ(t.year, "1999");
    EXPECT_EQ(t.comment, "comment");
    EXPECT_EQ(t.track, 7);
    EXPECT_EQ(genre_name(t.genre), "Rock");
    // A non-zero byte 28 ('x') means there is no track, so track reads 0. Genre 255 has no name.
    const std::string no_track = id3("T", 'x', 7, 255);
    const Id3Tag u = parse_id3_tag(
        std::span(reinterpret_cast<const std::uint8_t*>(no_track.data()), no_track.size()));
    EXPECT_EQ(u.track, 0);
    EXPECT_EQ(genre_name(0), "Blues");
    // The name table runs from index 0 to 147, and 148 gives an empty string.
    EXPECT_EQ(genre_name(46), "Intrumental Pop");
    EXPECT_EQ(genre_name(147), "Synth Pop");
    EXPECT_EQ(genre_name(148), "");
    Mp3Facts facts;
    facts.readable = true;
    facts.tag = u;
    const std::vector<std::string> lines = mp3_info_lines(facts);
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[12],
              "   Genre: \xF7"
              "Iunknown\xF7"
              "I");
    facts.tag.genre = 148;
    EXPECT_EQ(mp3_info_lines(facts)[12],
              "   Genre: \xF7"
              "Iunknown\xF7"
              "I");
    facts.tag = {};
    EXPECT_EQ(mp3_info_lines(facts)[8].find("No ID3 tag present"), 12u);
    // Dropping the first byte leaves 127 bytes that don't start with "TAG", so no tag is found.
    const std::string shorter = bytes.substr(1);
    EXPECT_FALSE(parse_id3_tag(std::span(reinterpret_cast<const std::uint8_t*>(shorter.data()),
                                         shorter.size()))
                     .present);
}

// ---- files on the disk ----

TEST(FileInfoFiles, BadInputsNeverHangOrFail) {
    TempDir dir;
    files::FileTable table;
    write(dir / "empty.bin", "");
    // An empty file still has a known size of 0.
    FileFacts f = describe_host_file(table, dir / "empty.bin", "empty.bin", 0x20, false, 0);
    EXPECT_TRUE(f.size_known);
    EXPECT_EQ(f.size, 0u);
    // Three bytes is less than a whole frame header, yet the file counts as readable with size 3
    // and no tag.
    write(dir / "three.mp3", "\xFF\xFB\x90");
    Mp3Facts m = describe_mp3_file(dir / "three.mp3", "three.mp3");
    EXPECT_TRUE(m.readable);
    EXPECT_EQ(m.size, 3u);
    EXPECT_FALSE(m.tag.present);
    // 127 bytes is one byte short of a tag, so no tag is read.
    write(dir / "short.mp3", std::string(127, 'T'));
    EXPECT_FALSE(describe_mp3_file(dir / "short.mp3", "short.mp3").tag.present);
    // The FIFO must come back unreadable and with an unknown size; reading it would wait for a
    // writer.
    ASSERT_EQ(::mkfifo((dir / "fifo.mp3").c_str(), 0644), 0);
    EXPECT_FALSE(describe_mp3_file(dir / "fifo.mp3", "fifo.mp3").readable);
    f = describe_host_file(table, dir / "fifo.mp3", "fifo", 0x04, false, 0);
    EXPECT_FALSE(f.size_known);
    // A symlink to nothing gives an unknown size and type 0 instead of an error.
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    f = describe_host_file(table, dir / "dangling", "dangling", 0, false, 0);
    EXPECT_FALSE(f.size_known);
    EXPECT_EQ(f.type, 0);
    // For a directory, the size line reads "Unknown" and the kind is "DOS directory".
    f = describe_host_file(table, dir.path(), "dir", 0x10, true, 0);
    EXPECT_EQ(line_of(file_info_text(f), "Size: "), "Size: " + kB + "Unknown" + kB);
    EXPECT_NE(file_info_text(f).find("DOS directory"), std::string::npos);
}

TEST(FileInfoFiles, SparseTwoGigabyteMp3ReadsItsEnds) {
    TempDir dir;
    const std::string path = dir / "big.mp3";
    {
        std::ofstream out(path, std::ios::binary);
        out << "\xFF\xFB\x90\x64";
    }
    // 2 << 30 = 2147483648 bytes, one more than a signed 32-bit int can hold.
    const std::uint64_t size = 2ull << 30;
    // Truncating grows the file as a hole, leaving exactly room for the tag appended next. Only
    // the two ends hold data, so 2 GiB is never written.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size - kId3TagSize)), 0);
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << id3("Far", 0, 3, 0);
    }
    const Mp3Facts m = describe_mp3_file(path, "big.mp3");
    EXPECT_EQ(m.size, size);
    EXPECT_EQ(mp3_bitrate(m.header), 128);
    EXPECT_TRUE(m.tag.present);
    EXPECT_EQ(m.tag.title, "Far");
    // 2147483648 / 254 rounded up is 8454661 blocks.
    EXPECT_EQ(mp3_info_lines(m)[2],
              "    Size: \xF7"
              "I2147483648 bytes (8454661 blocks)\xF7"
              "I");
}

// A file that exists but cannot be opened: its size reads "Unknown" and no
// MP3 field is read. Root opens anything, so the reads run as nobody then.
TEST(FileInfoFiles, UnreadableFileShowsSizeUnknown) {
    TempDir dir;
    // The directory is opened up to others so that the child, running as another user, can still
    // reach the files.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    write(dir / "locked.bin", std::string(600, 'x'));
    write(dir / "locked.mp3", "\xFF\xFB\x90\x64" + std::string(300, 'x'));
    // Mode 0 lets nobody but root open the files.
    ASSERT_EQ(::chmod((dir / "locked.bin").c_str(), 0), 0);
    ASSERT_EQ(::chmod((dir / "locked.mp3").c_str(), 0), 0);
    // The child runs in a fork so that dropping privileges doesn't change the test process. Its
    // result comes back only as an exit code.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As root, the child switches to group and user 65534, the nobody account named in the
        // message. If that fails, it exits with 9.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            _exit(9);
        }
        files::FileTable table;
        const FileFacts f =
            describe_host_file(table, dir / "locked.bin", "locked.bin", 0x20, false, 0);
        const bool unknown =
            !f.size_known && line_of(file_info_text(f), "Size: ") == "Size: " + kB + "Unknown" + kB;
        const Mp3Facts m = describe_mp3_file(dir / "locked.mp3", "locked.mp3");
        const bool no_mp3 = !m.readable && !m.tag.present && mp3_bitrate(m.header) == 0;
        // Exit code 0 only when both checks pass. _exit skips gtest's teardown in the child.
        _exit(unknown ? (no_mp3 ? 0 : 2) : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: size not Unknown, 2: MP3 read, 9: no user nobody";
}

// ---- interoperability ----

TEST(FileInfoInterop, ImagesMadeByTheTools) {
    // Images come from the external tools when they are installed. For each one, the test checks
    // the Type line and, where given, the disk-image line.
    if (!vellum::testing::have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 missing";
    }
    TempDir dir;
    files::FileTable table;
    write(dir / "a.prg", std::string("\x01\x08", 2) + std::string(300, 'x'));
    ASSERT_EQ(sh(dir.path(), "cc1541 -q -m -f A -w a.prg d35.d64"), 0);
    ASSERT_EQ(sh(dir.path(), "cc1541 -q -m -4 -f A -w a.prg speed.d64"), 0);
    ASSERT_EQ(sh(dir.path(), "cc1541 -q -m -5 -f A -w a.prg dolphin.d64"), 0);
    ASSERT_EQ(sh(dir.path(), "cc1541 -q -m -f A -w a.prg -g g.g64 forg.d64"), 0);
    // Adding 683 zero bytes to the 35-track D64 gives it an error block, so the line gains "/error
    // info".
    ASSERT_EQ(sh(dir.path(), "cp d35.d64 err.d64 && head -c 683 /dev/zero >> err.d64"), 0);
    struct Case {
        const char* file;
        const char* kind;
        const char* line;
    };
    // A nullptr line means only the Type line is checked.
    std::vector<Case> cases = {
        {"d35.d64", "D64 (1541) disk image",
         " D64: \xF7"
         "Bnormal/35 tracks\xF7"
         "B"},
        {"speed.d64", "D64 (1541) disk image",
         " D64: \xF7"
         "BSpeed DOS/40 tracks\xF7"
         "B"},
        {"dolphin.d64", "D64 (1541) disk image",
         " D64: \xF7"
         "BDolphin DOS/40 tracks\xF7"
         "B"},
        {"err.d64", "D64 (1541) disk image",
         " D64: \xF7"
         "Bnormal/35 tracks/error info\xF7"
         "B"},
        {"g.g64", "GCR image of 1541 disk", nullptr},
    };
    if (vellum::testing::have_tool("cbmconvert")) {
        ASSERT_EQ(sh(dir.path(), "cbmconvert -n -D7 d.d71 a.prg"), 0);
        ASSERT_EQ(sh(dir.path(), "cbmconvert -n -D8 d.d81 a.prg"), 0);
        ASSERT_EQ(sh(dir.path(), "cbmconvert -L out.lnx -d d35.d64"), 0);
        ASSERT_EQ(sh(dir.path(), "mkdir p && cd p && cbmconvert -P -d ../d35.d64"), 0);
        cases.push_back({"d.d71", "D71 (1571) disk image",
                         " D71: \xF7"
                         "BNormal/70 tracks\xF7"
                         "B"});
        cases.push_back({"d.d81", "D81 (1581) disk image",
                         " D81: \xF7"
                         "BNormal/80 tracks\xF7"
                         "B"});
        cases.push_back({"out.lnx", "LyNX file", nullptr});
        cases.push_back({"p/a.p00", "PC64 P/S/R/Uxx file", nullptr});
    }
    // ZipCode output goes into z, and the test checks the file the tool names "1!disk".
    if (vellum::testing::have_tool("disk2zip")) {
        ASSERT_EQ(sh(dir.path(), "mkdir z && disk2zip d35.d64 z/disk"), 0);
        cases.push_back({"z/1!disk", "4/5-pack ZipCode file", nullptr});
    }
    for (const Case& c : cases) {
        const FileFacts f = describe_host_file(table, dir / c.file, c.file, 0x20, false, 0);
        const std::string text = file_info_text(f);
        EXPECT_EQ(line_of(text,
                          "\xF7"
                          "LType: "),
                  "\xF7"
                  "LType: " +
                      kB + c.kind + kB)
            << c.file;
        if (c.line != nullptr) {
            EXPECT_NE(text.find(std::string("\n") + c.line), std::string::npos) << c.file << text;
        }
    }
}

std::vector<formats::PanelEntry> disk_rows(files::FileTable& table, const std::string& path,
                                           formats::DiskImage& image) {
    // Reads a D64 directory as a panel does: detection fills the image descriptor, the D64
    // geometry is set, and then the rows are read into rows.
    formats::SectorBuffer buffer;
    formats::DiskOptions options;
    NoPrompter prompter;
    std::vector<formats::PanelEntry> rows;
    image.type = formats::kContainerD64;
    const formats::Detection d = formats::detect_container(table, path.c_str());
    formats::prime_image_descriptor(image, d.value);
    formats::set_image_geometry(image, formats::kContainerD64);
    formats::read_disk_directory(table, path.c_str(), image, buffer, options, prompter, rows);
    return rows;
}

// The first file of the D64 `file` in `dir`, with the image read as a panel has it.
formats::EntryLocation first_d64_entry(files::FileTable& table, const TempDir& dir,
                                       const std::string& file) {
    // EXPECT_GE reports a short listing but doesn't stop the test. In that case the entry keeps
    // its default value.
    formats::EntryLocation where;
    where.directory = dir.path();
    where.container_file = file;
    where.container_type = formats::kContainerD64;
    const std::vector<formats::PanelEntry> rows = disk_rows(table, dir / file, where.image);
    EXPECT_GE(rows.size(), 2u);
    if (rows.size() >= 2) {
        where.entry = rows[1];
    }
    return where;
}

TEST(FileInfoInterop, EntryBoxOfACc1541File) {
    if (!vellum::testing::have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 missing";
    }
    TempDir dir;
    files::FileTable table;
    NoPrompter prompter;
    write(dir / "a.prg", std::string("\x01\x10", 2) + std::string(600, 'x'));
    ASSERT_EQ(sh(dir.path(), "cc1541 -q -m -f PROG -w a.prg d.d64"), 0);
    const formats::EntryLocation where = first_d64_entry(table, dir, "d.d64");
    const std::vector<std::string> lines = entry_info_lines(table, where, prompter, {});
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1], "Type: " + kB + "PRG" + kB);
    // 600 bytes plus the two load-address bytes make 602, which needs 3 blocks of 254. The bytes
    // 01 10, read low byte first, give $1001.
    EXPECT_EQ(lines[2], "Size: " + kB + "602 bytes (3 disk blocks)" + kB);
    EXPECT_EQ(lines[3], "  In: " + kB + "D64 (1541) disk image" + kB);
    EXPECT_EQ(lines[4], "      d.d64");
    EXPECT_EQ(lines[5], "Load: $1001");
}

TEST(FileInfoInterop, EntryBoxesOfCbmconvertContainers) {
    if (!vellum::testing::have_tool("cbmconvert")) {
        GTEST_SKIP() << "cbmconvert missing";
    }
    TempDir dir;
    files::FileTable table;
    NoPrompter prompter;
    write(dir / "prog.prg", std::string("\x01\x08", 2) + std::string(300, 'x'));
    // Both containers hold a 302-byte file: 2 blocks, load address $0801.
    ASSERT_EQ(sh(dir.path(), "cbmconvert -n -L out.lnx prog.prg"), 0);
    ASSERT_EQ(sh(dir.path(), "cbmconvert -n -P prog.prg"), 0);
    formats::EntryLocation lnx;
    lnx.directory = dir.path();
    lnx.container_file = "out.lnx";
    lnx.container_type = formats::kContainerLnx;
    formats::LnxListing listing;
    ASSERT_EQ(formats::read_lnx_file(table, (dir / "out.lnx").c_str(), listing).count,
              2);  // ".." and the file
    ASSERT_GE(listing.rows.size(), 2u);
    lnx.entry = listing.rows[1];
    std::vector<std::string> lines = entry_info_lines(table, lnx, prompter, {});
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1], "Type: " + kB + "PRG" + kB);
    EXPECT_EQ(lines[2], "Size: " + kB + "302 bytes (2 disk blocks)" + kB);
    EXPECT_EQ(lines[3], "  In: " + kB + "LyNX file" + kB);
    EXPECT_EQ(lines[5], "Load: $0801");
    formats::EntryLocation pc64;
    pc64.directory = dir.path();
    std::string p00;
    // cbmconvert picks the P00 file's name, so the directory is scanned for that extension in
    // either case.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        if (e.path().extension() == ".p00" || e.path().extension() == ".P00") {
            p00 = e.path().filename().string();
        }
    }
    ASSERT_FALSE(p00.empty());
    pc64.container_file = p00;
    pc64.container_type = formats::kContainerPc64;
    std::vector<formats::PanelEntry> rows;
    ASSERT_TRUE(formats::read_pc64_file(table, (dir / p00).c_str(), rows).ok());
    ASSERT_GE(rows.size(), 2u);
    pc64.entry = rows[1];
    lines = entry_info_lines(table, pc64, prompter, {});
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[2], "Size: " + kB + "302 bytes (2 disk blocks)" + kB);
    EXPECT_EQ(lines[3], "  In: " + kB + "PC64 P/S/R/Uxx file" + kB);
    EXPECT_EQ(lines[5], "Load: $0801");
}

TEST(FileInfoInterop, GeosEntryReadsItsInfoBlock) {
    if (!vellum::testing::have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 missing";
    }
    TempDir dir;
    files::FileTable table;
    NoPrompter prompter;
    write(dir / "a.prg", std::string("\x01\x10", 2) + std::string(100, 'x'));
    ASSERT_EQ(sh(dir.path(), "cc1541 -q -m -f APP -w a.prg d.d64"), 0);
    // The first directory entry becomes a sequential GEOS application whose
    // info block sits on track 35 sector 0.
    constexpr std::size_t kDirectorySector = 91648;  // track 18 sector 1
    constexpr std::size_t kInfoBlock = 170496;       // track 35 sector 0
    std::string image;
    {
        std::ifstream in(dir / "d.d64", std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(image.size(), 174848u);
    const auto set = [&](std::size_t at, std::initializer_list<int> bytes) {
        for (const int b : bytes) {
            image[at++] = static_cast<char>(b);
        }
    };
    set(kDirectorySector + 0x15, {35, 0, 0, 6, 88, 7, 14, 9, 30});
    set(kInfoBlock, {0, 0xFF, 3, 21, 0xBF});
    set(kInfoBlock + 0x45, {6});
    const std::string class_name = "Test App    V1.0";
    std::copy(class_name.begin(), class_name.end(), image.begin() + kInfoBlock + 0x4D);
    write(dir / "d.d64", image);
    formats::EntryLocation where;
    where.directory = dir.path();
    where.container_file = "d.d64";
    where.container_type = formats::kContainerD64;
    std::vector<formats::PanelEntry> rows = disk_rows(table, dir / "d.d64", where.image);
    ASSERT_GE(rows.size(), 2u);
    where.entry = rows[1];
    ASSERT_NE(where.entry.geos_flag, 0);
    std::vector<std::string> lines = entry_info_lines(table, where, prompter, {});
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "GEOS: " + kB + "Sequential, Application" + kB);
    EXPECT_EQ(lines[lines.size() - 2], "Date: " + kB + "07-14-88 09:30" + kB);
    EXPECT_EQ(lines.back(), "Class: " + kB + class_name + kB);
    // An info block outside the geometry is never read.
    image[kDirectorySector + 0x15] = 40;
    write(dir / "d.d64", image);
    rows = disk_rows(table, dir / "d.d64", where.image);
    where.entry = rows[1];
    lines = entry_info_lines(table, where, prompter, {});
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("Class:"), std::string::npos);
    }
}

// A file whose block chain comes back to its start: the box is built without
// hanging; its byte count is unknown, so the size is the directory's blocks,
// and the load address is read from the first block.
TEST(FileInfoFiles, EntryWithAChainLoop) {
    TempDir dir;
    files::FileTable table;
    NoPrompter prompter;
    formats::test::DiskBuilder disk(formats::kContainerD64);
    // 600 bytes take 3 blocks of 254, the length of the chain below.
    std::vector<std::uint8_t> data(600, 'x');
    data[0] = 0x01;
    data[1] = 0x08;
    disk.add_file("LOOP", 0x82, data);
    // The file is expected at 1/0, 1/1 and 1/2, which the asserts below check against the entry.
    // Pointing the last sector's link at the first closes the loop.
    const std::vector<formats::BlockPos> chain = {{1, 0}, {1, 1}, {1, 2}};
    auto last = disk.sector(chain.back().track, chain.back().sector);
    last[0] = chain.front().track;
    last[1] = chain.front().sector;
    write(dir / "loop.d64", std::string(disk.bytes().begin(), disk.bytes().end()));
    const formats::EntryLocation where = first_d64_entry(table, dir, "loop.d64");
    ASSERT_EQ(where.entry.track, chain.front().track);
    ASSERT_EQ(where.entry.sector, chain.front().sector);
    const std::vector<std::string> lines = entry_info_lines(table, where, prompter, {});
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1], "Type: " + kB + "PRG" + kB);
    EXPECT_EQ(lines[3], "  In: " + kB + "D64 (1541) disk image" + kB);
    // With no byte count, the size line shows only the directory's block count.
    EXPECT_EQ(lines[2], "Size: " + kB + "3 disk blocks" + kB);
    EXPECT_EQ(lines[5], "Load: $0801");
}

}  // namespace
}  // namespace vellum::editors
