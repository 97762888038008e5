// The convert engine against cc1541 and cbmconvert: images the tools write
// come out byte for byte as BIN and P00; images, tapes, LNX, ARK and PC64
// files the engine writes are read by the tools with the bytes fed in.
#include <map>

#include "convert_recorder.h"
#include "formats/container_type.h"
#include "ops/convert_context.h"

namespace vellum::ops::test {
namespace {

using formats::test::have_tool;
using formats::test::petscii_arg;
using formats::test::quote;
using formats::test::read_host_file;
using formats::test::run;
using formats::test::write_host_file;

// Missing either tool skips the whole test from SetUp, before the base SetUp makes any
// directories.
class ConvertInterop : public ConvertEngineTest {
  protected:
    void SetUp() override {
        for (const char* tool : {"cc1541", "cbmconvert"}) {
            if (!have_tool(tool)) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        ConvertEngineTest::SetUp();
    }
    // Fresh, empty source and destination directories.
    void clear(const std::string& dir) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Every regular file of a directory by name.
    static std::map<std::string, Bytes> by_name(const std::string& dir) {
        std::map<std::string, Bytes> out;
        for (const auto& e : fs::directory_iterator(dir)) {
            // Only regular files are read, so subdirectories are ignored; the map's keys give
            // lookups by file name.
            if (e.is_regular_file()) {
                out[e.path().filename().string()] = read_host_file(e.path());
            }
        }
        return out;
    }
};

// One file that cc1541 writes into an image: its name, its cc1541 type, the PC64 file the engine
// is expected to produce for it, and its size.
struct Fed {
    const char* name;
    const char* type;  // cc1541 -T
    const char* p00;   // the PC64 file the engine makes
    std::size_t size;
};
// The PC64 suffix letter follows the type (PRG gives P00, SEQ gives S00, USR gives U00); sizes 253
// to 256 sit on either side of the 254 data bytes a block holds, and LARGE spans many blocks.
constexpr Fed kFed[] = {{"ONE", "PRG", "ONE.P00", 1},        {"TWO", "SEQ", "TWO.S00", 2},
                        {"E253", "USR", "E253.U00", 253},    {"E254", "PRG", "E254.P00", 254},
                        {"E255", "PRG", "E255.P00", 255},    {"E256", "SEQ", "E256.S00", 256},
                        {"LARGE", "PRG", "LARGE.P00", 20000}};

struct ToolImage {
    const char* name;
    const char* file;
    const char* flags;
};

class ToolImageOut : public ConvertInterop, public ::testing::WithParamInterface<ToolImage> {};

TEST_P(ToolImageOut, EveryFileAsBinAndAsP00HasTheBytesFedIn) {
    // One cc1541 run writes all seven files: each adds -T type, -f name and -w host file, and the
    // image path comes last; file i holds pattern(size, i), so each file's bytes differ.
    std::string cmd = std::string("timeout 30 cc1541 -q -m ") + GetParam().flags;
    for (std::size_t i = 0; i < std::size(kFed); ++i) {
        const std::string host = src("in" + std::to_string(i));
        write_host_file(host, pattern(kFed[i].size, static_cast<std::uint32_t>(i)));
        cmd += std::string(" -T ") + kFed[i].type + " -f " + quote(petscii_arg(kFed[i].name)) +
               " -w " + quote(host);
    }
    const std::string image = (dir_ / GetParam().file).string();
    run(cmd + " " + quote(image));
    for (const int format : {kFormatBin, kFormatP00}) {
        SCOPED_TRACE(format);
        // Both formats convert into the same directory, so it is emptied first or files from the
        // BIN pass would stay there during the P00 pass.
        clear(dst_dir());
        prompter_.format = format;
        const ConvertOutcome out = convert(image, dst_dir());
        EXPECT_EQ(out.files_done, static_cast<int>(std::size(kFed)));
        const auto got = by_name(dst_dir());
        for (std::size_t i = 0; i < std::size(kFed); ++i) {
            const std::string name = format == kFormatBin ? kFed[i].name : kFed[i].p00;
            ASSERT_TRUE(got.count(name)) << name;
            Bytes data = got.at(name);
            if (format == kFormatP00) {
                // Drops the 26-byte PC64 header so that what remains is compared with the bytes
                // fed in.
                data.erase(data.begin(), data.begin() + 26);
            }
            EXPECT_EQ(data, pattern(kFed[i].size, static_cast<std::uint32_t>(i))) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cc1541, ToolImageOut,
                         ::testing::Values(ToolImage{"D64", "t.d64", ""},
                                           ToolImage{"D64Forty", "t.d64", "-4"},
                                           ToolImage{"D71", "t.d71", ""},
                                           ToolImage{"D81", "t.d81", ""}),
                         [](const auto& info) { return info.param.name; });

// cbmconvert builds an image from host files; -D4, -D7 and -D8 pick the kind that the extension
// mapping below turns into d64, d71 and d81.
TEST_F(ConvertInterop, CbmconvertImagesOfEveryTypeComeOutUnchanged) {
    // Types from the host extension; sizes round the block edges.
    const std::vector<std::pair<std::string, std::size_t>> fed = {
        {"a.prg", 1}, {"b.seq", 2}, {"c.usr", 253}, {"d.prg", 254}, {"e.seq", 255}, {"f.usr", 256}};
    for (const char* flag : {"-D4", "-D7", "-D8"}) {
        SCOPED_TRACE(flag);
        clear(src_dir());
        // Run from the source directory so the host file names can be given bare.
        std::string cmd = "cd " + quote(src_dir()) + " && timeout 30 cbmconvert -n " + flag + " " +
                          quote((dir_ / "img").string());
        for (std::size_t i = 0; i < fed.size(); ++i) {
            write_host_file(src(fed[i].first), pattern(fed[i].second, 40u + i));
            cmd += " " + fed[i].first;
        }
        // A stale img from a pass that failed before its rename is removed first.
        fs::remove(dir_ / "img");
        run(cmd);
        const std::string image = (dir_ / (std::string("img.") + (flag[2] == '4'   ? "d64"
                                                                  : flag[2] == '7' ? "d71"
                                                                                   : "d81")))
                                      .string();
        // cbmconvert's output has no extension, so it is renamed to the one matching the flag's
        // third character: '4' gives d64, '7' gives d71, anything else d81.
        fs::rename(dir_ / "img", image);
        clear(dst_dir());
        prompter_.format = kFormatBin;
        EXPECT_EQ(convert(image, dst_dir()).files_done, static_cast<int>(fed.size()));
        const auto got = by_name(dst_dir());
        for (std::size_t i = 0; i < fed.size(); ++i) {
            // The expected name is the host name's first letter in upper case, so "d.prg" must
            // come out as "D" holding pattern(254, 43); the arithmetic holds only for lower-case
            // letters.
            const std::string name = fed[i].first.substr(0, 1);
            std::string upper = name;
            upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
            ASSERT_TRUE(got.count(upper)) << upper;
            EXPECT_EQ(got.at(upper), pattern(fed[i].second, 40u + i));
        }
    }
}

struct WrittenImage {
    const char* name;
    int format;
    const char* file;
    bool forty;
    bool validate;  // cc1541 -V judges 35-track D64s only
    bool fill;      // cc1541's fill crashes on D71
};

class EngineImageRead : public ConvertInterop,
                        public ::testing::WithParamInterface<WrittenImage> {};

// Host files into a new image: cbmconvert lists and extracts them, cc1541
// validates the 35-track D64, and a fill of every free block leaves them.
TEST_P(EngineImageRead, ToolsReadWhatTheEngineWrote) {
    const WrittenImage& c = GetParam();
    // The empty alpha and the 1, 254 and 255-byte files test block edges, and omega spans many
    // blocks.
    const std::vector<std::pair<std::string, Bytes>> fed = {{"alpha.prg", pattern(0, 1)},
                                                            {"beta.prg", pattern(1, 2)},
                                                            {"gamma.prg", pattern(254, 3)},
                                                            {"delta.prg", pattern(255, 4)},
                                                            {"omega.prg", pattern(9000, 5)}};
    for (const auto& [name, data] : fed) {
        write_host_file(src(name), data);
    }
    // forty_tracks is set only by the D64Forty case.
    settings_.forty_tracks = c.forty;
    prompter_.format = c.format;
    // All five host files go into one image, which the instantiations expect as ALPHA with the
    // kind's extension.
    ASSERT_EQ(convert(src_dir(), dst_dir()).files_done, 5);
    const std::string image = dst(c.file);
    // cbmconvert rejects 40-track images: there our own reader checks.
    const auto extracted = c.forty ? std::map<std::string, Bytes>{}
                                   : formats::test::cbmconvert_extract(image, dir_ / "out");
    for (const auto& [name, data] : fed) {
        if (c.forty) {
            std::string c64 = without_extension(name);
            for (char& ch : c64) {
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            }
            EXPECT_EQ(files_of(image).at(c64), data);
            continue;
        }
        // cbmconvert names what it extracts in lower case with a .prg suffix.
        std::string c64 = without_extension(name);
        for (char& ch : c64) {
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        if (data.empty()) {
            continue;  // cbmconvert passes over a file without bytes
        }
        ASSERT_TRUE(extracted.count(c64 + ".prg")) << c64;
        EXPECT_EQ(extracted.at(c64 + ".prg"), data);
    }
    if (c.validate) {
        // Searching for "rror" catches both "Error" and "error" in the output; the second run
        // discards the output and requires exit status 0.
        const std::string verdict = run("timeout 10 cc1541 -q -m -V " + quote(image));
        EXPECT_EQ(verdict.find("rror"), std::string::npos) << verdict;
        EXPECT_EQ(std::system(
                      ("timeout 10 cc1541 -q -m -V " + quote(image) + " >/dev/null 2>&1").c_str()),
                  0);
    }
    if (c.fill) {
        ConvertSide before = side(image, false);
        // Free blocks times 254 data bytes gives a file that exactly fills the image, e.g. 600
        // free blocks give 152400 bytes.
        const std::size_t free_bytes = static_cast<std::size_t>(before.image.blocks_free) * 254;
        write_host_file(dir_ / "fill.bin", pattern(free_bytes, 99));
        run("timeout 30 cc1541 -q -m -f " + quote(petscii_arg("FILL")) + " -w " +
            quote((dir_ / "fill.bin").string()) + " " + quote(image));
        const auto after = files_of(image);
        // Six files means the five fed plus FILL; each fed file must still hold its bytes, so the
        // fill has used none of their blocks.
        ASSERT_EQ(after.size(), 6u);
        EXPECT_EQ(after.at("FILL"), pattern(free_bytes, 99));
        for (const auto& [name, data] : fed) {
            std::string c64 = without_extension(name);
            for (char& ch : c64) {
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            }
            EXPECT_EQ(after.at(c64), data) << c64;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EngineImageRead,
    ::testing::Values(WrittenImage{"D64", kFormatD64, "ALPHA.d64", false, true, true},
                      WrittenImage{"D64Forty", kFormatD64, "ALPHA.d64", true, false, false},
                      WrittenImage{"D71", kFormatD71, "ALPHA.d71", false, false, false},
                      WrittenImage{"D81", kFormatD81, "ALPHA.d81", false, false, true}),
    [](const auto& info) { return info.param.name; });

struct WrittenArchive {
    const char* name;
    int format;
    const char* file;
    // Passed to cbmconvert to choose the reader for the archive kind.
    const char* flag;  // cbmconvert's reader
};

class EngineArchiveRead : public ConvertInterop,
                          public ::testing::WithParamInterface<WrittenArchive> {};

TEST_P(EngineArchiveRead, CbmconvertExtractsTheBytesFedIn) {
    const std::vector<std::pair<std::string, Bytes>> fed = {{"alpha.prg", pattern(2, 1)},
                                                            {"beta.prg", pattern(254, 2)},
                                                            {"gamma.prg", pattern(3000, 3)}};
    for (const auto& [name, data] : fed) {
        write_host_file(src(name), data);
    }
    prompter_.format = GetParam().format;
    ASSERT_EQ(convert(src_dir(), dst_dir()).files_done, 3);
    fs::create_directories(dir_ / "out");
    // -N with the archive's reader flag makes cbmconvert extract into out, where each file is
    // expected as its lower-case name plus .prg.
    run("cd " + quote((dir_ / "out").string()) + " && timeout 30 cbmconvert -N " + GetParam().flag +
        " " + quote(dst(GetParam().file)));
    for (const auto& [name, data] : fed) {
        const fs::path out = dir_ / "out" / (without_extension(name) + ".prg");
        ASSERT_TRUE(fs::exists(out)) << out;
        EXPECT_EQ(read_host_file(out), data) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EngineArchiveRead,
                         ::testing::Values(WrittenArchive{"T64", kFormatT64, "ALPHA.t64", "-t"},
                                           WrittenArchive{"Lnx", kFormatLnx, "ALPHA.lnx", "-l"},
                                           WrittenArchive{"Ark", kFormatArk, "ALPHA.ark", "-k"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ConvertInterop, P00FilesGiveTheSameDataThroughCbmconvert) {
    formats::test::DiskBuilder b(formats::kContainerD64);
    b.add_file("GAME", 0x82, pattern(700, 8));
    b.add_file("NOTES", 0x81, pattern(30, 9));
    write_host_file(src("a.d64"), b.bytes());
    prompter_.format = kFormatP00;
    ASSERT_EQ(convert(src("a.d64"), dst_dir()).files_done, 2);
    fs::create_directories(dir_ / "out");
    // The tool knows the suffixes in lower case only.
    fs::copy_file(dst("GAME.P00"), dir_ / "out" / "game.p00");
    fs::copy_file(dst("NOTES.S00"), dir_ / "out" / "notes.s00");
    // -p reads the two PC64 files and extracts their contents next to them.
    run("cd " + quote((dir_ / "out").string()) +
        " && timeout 30 cbmconvert -N -p game.p00 notes.s00");
    std::vector<Bytes> got;
    for (const auto& e : fs::directory_iterator(dir_ / "out")) {
        // Skips the copied inputs; both lists are sorted because only contents are checked, not
        // the names the tool gave the extracted files.
        if (e.path().extension() != ".p00" && e.path().extension() != ".s00") {
            got.push_back(read_host_file(e.path()));
        }
    }
    std::sort(got.begin(), got.end());
    std::vector<Bytes> want = {pattern(700, 8), pattern(30, 9)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST_F(ConvertInterop, CbmconvertLnxComesOut) {
    write_host_file(src("first.prg"), pattern(500, 1));
    write_host_file(src("second.prg"), pattern(3, 2));
    // -L writes both host files into one LNX, expected to come out under the upper-case names
    // FIRST and SECOND.
    run("cd " + quote(src_dir()) + " && timeout 30 cbmconvert -n -L " +
        quote((dir_ / "t.lnx").string()) + " first.prg second.prg");
    prompter_.format = kFormatBin;
    EXPECT_EQ(convert((dir_ / "t.lnx").string(), dst_dir()).files_done, 2);
    EXPECT_EQ(read_host_file(dst("FIRST")), pattern(500, 1));
    EXPECT_EQ(read_host_file(dst("SECOND")), pattern(3, 2));
}

TEST_F(ConvertInterop, ZipCodeDiskSetComesOutAsTheImageDid) {
    if (!have_tool("disk2zip")) {
        GTEST_SKIP() << "disk2zip is not installed";
    }
    formats::test::DiskBuilder b(formats::kContainerD64);
    b.add_file("ZIPPED", 0x82, pattern(4000, 5));
    write_host_file(dir_ / "z.d64", b.bytes());
    // disk2zip writes the image as a set of files named after "game"; only "1!game" is then given
    // to the engine, and the one file on the disk must come out whole.
    run("timeout 30 disk2zip -i 6162 " + quote((dir_ / "z.d64").string()) + " " +
        quote(src("game")));
    prompter_.format = kFormatBin;
    EXPECT_EQ(convert(src("1!game"), dst_dir(), kConvertMove).files_done, 1);
    EXPECT_EQ(read_host_file(dst("ZIPPED")), pattern(4000, 5));
    EXPECT_TRUE(fs::exists(src("1!game")));  // a move out of a ZipCode set copies
}

}  // namespace
}  // namespace vellum::ops::test
