// Every source kind out to host files, and every container kind written and
// read back: T64, LNX, ARK, PC64, archives, tapes.
#include <algorithm>

#include "../formats/archive_builders.h"
#include "../formats/zip_file_set_fixture.h"
#include "convert_recorder.h"
#include "files/names.h"
#include "formats/cbm_layout.h"
#include "formats/container_type.h"
#include "formats/pc64.h"
#include "formats/t64.h"
#include "ops/convert_context.h"

namespace vellum::ops::test {
namespace {

using formats::test::read_host_file;
using formats::test::write_host_file;
namespace ft = formats::test;

// The three payloads have different lengths, so a sorted comparison of file contents still pins
// down each one without looking at file names.
const Bytes kAlpha = pattern(600, 11);
const Bytes kBeta = ft::mixed_bytes(1300, 12);
const Bytes kGamma = pattern(254, 13);

// The contents of every regular file in a directory, sorted.
std::vector<Bytes> contents(const std::string& dir) {
    // Only regular files count, so subfolders created in the directory do not enter the
    // comparison.
    std::vector<Bytes> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.is_regular_file()) {
            out.push_back(read_host_file(e.path()));
        }
    }
    // Directory iteration order is unspecified, so contents are sorted to compare them as a
    // multiset.
    std::sort(out.begin(), out.end());
    return out;
}

// Takes the list by value so that a braced list of expected payloads can be sorted in place and
// compared with `contents`.
std::vector<Bytes> sorted(std::vector<Bytes> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// `name` becomes the test name suffix, `file` is the host name the archive is written to, and
// `build` must return the same bytes every time it is called.
struct SourceCase {
    const char* name;
    const char* file;
    Bytes (*build)();
};

class SourceKindTest : public ConvertEngineTest,
                       public ::testing::WithParamInterface<SourceCase> {};

TEST_P(SourceKindTest, MembersComeOutAsBinaryFiles) {
    // The builder runs here and again for the final check, so it must be deterministic.
    write_host_file(src(GetParam().file), GetParam().build());
    prompter_.format = kFormatBin;
    const ConvertOutcome out = convert(src(GetParam().file), dst_dir(), kConvertMove);
    // The first message is printed only if one exists, because a failure may come with no message
    // at all.
    EXPECT_EQ(out.failures, 0) << (prompter_.messages.empty() ? "" : prompter_.messages[0]);
    // Only the bytes are checked, not the names the members come out under.
    EXPECT_EQ(contents(dst_dir()), sorted({kAlpha, kBeta, kGamma}));
    // A move out of an archive copies: the archive stays as it was.
    EXPECT_EQ(read_host_file(src(GetParam().file)), GetParam().build());
}

// Every builder packs the same three payloads, so all cases share one expectation.
INSTANTIATE_TEST_SUITE_P(
    Archives, SourceKindTest,
    ::testing::Values(SourceCase{"Arc", "x.arc",
                                 [] {
                                     return ft::arc_file(
                                         {ft::ArcMember{"ALPHA", 'P', 2, 0, kAlpha},
                                          ft::ArcMember{"BETA", 'S', 2, 2, kBeta},
                                          ft::ArcMember{"GAMMA", 'P', 2, 5, kGamma}});
                                 }},
                      SourceCase{"Ark", "x.ark",
                                 [] {
                                     return ft::ark_file({{"ALPHA", 0x82, kAlpha, 0},
                                                          {"BETA", 0x81, kBeta, 0},
                                                          {"GAMMA", 0x82, kGamma, 0}});
                                 }},
                      SourceCase{"Lbr", "x.lbr",
                                 [] {
                                     return ft::lbr_file({{"ALPHA", 'P', kAlpha},
                                                          {"BETA", 'S', kBeta},
                                                          {"GAMMA", 'P', kGamma}});
                                 }},
                      SourceCase{"Spy", "x.spy",
                                 [] {
                                     return ft::spy_file({{"ALPHA", 0x82, kAlpha},
                                                          {"BETA", 0x81, kBeta},
                                                          {"GAMMA", 0x82, kGamma}});
                                 }},
                      SourceCase{"Cpk", "x.cpk",
                                 [] {
                                     return ft::cpk_file({{"ALPHA", ft::cpk_code(kAlpha)},
                                                          {"BETA", ft::cpk_code(kBeta)},
                                                          {"GAMMA", ft::cpk_code(kGamma)}});
                                 }}),
    [](const auto& info) { return info.param.name; });

// `format` is the destination kind the prompter picks. `container` is the name the new container
// is expected to get, which follows the first host file, `alpha.prg`.
struct RoundTripCase {
    const char* name;
    int format;
    const char* container;
};

class RoundTripTest : public ConvertEngineTest,
                      public ::testing::WithParamInterface<RoundTripCase> {};

// Host files into a new container, then out of it again, then moved out.
TEST_P(RoundTripTest, HostFilesInAndOut) {
    write_host_file(src("alpha.prg"), kAlpha);
    write_host_file(src("beta.prg"), kBeta);
    write_host_file(src("gamma.prg"), kGamma);
    prompter_.format = GetParam().format;
    // The first run uses the default copy code and writes all three host files into one new
    // container in `dst`.
    ASSERT_EQ(convert(src_dir(), dst_dir()).files_done, 3);
    const std::string container = dst(GetParam().container);
    // On failure, this reports how many messages were shown, as a hint to why no container was
    // written.
    ASSERT_TRUE(fs::exists(container)) << prompter_.messages.size();
    // `src` is emptied and reused as the destination, so `contents` sees only what comes back out
    // of the container.
    fs::remove_all(src_dir());
    fs::create_directories(src_dir());
    prompter_.format = kFormatBin;
    // An ARK source is read with a copy, so the check below, that members are gone after a move,
    // runs only for the other kinds.
    const std::uint16_t code = GetParam().format == kFormatArk ? kConvertCopy : kConvertMove;
    const ConvertOutcome out = convert(container, src_dir(), code);
    EXPECT_EQ(out.files_done, 3);
    EXPECT_EQ(out.failures, 0);
    EXPECT_EQ(contents(src_dir()), sorted({kAlpha, kBeta, kGamma}));
    if (code == kConvertMove) {
        // T64 and LNX sources lose their files after the run.
        ConvertSide left = side(container, false);
        EXPECT_EQ(left.rows.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RoundTripTest,
                         ::testing::Values(RoundTripCase{"T64", kFormatT64, "ALPHA.t64"},
                                           RoundTripCase{"Lnx", kFormatLnx, "ALPHA.lnx"},
                                           RoundTripCase{"Ark", kFormatArk, "ALPHA.ark"},
                                           RoundTripCase{"D64", kFormatD64, "ALPHA.d64"}),
                         [](const auto& info) { return info.param.name; });

struct EmptyCase {
    const char* name;
    // With `into` set to 0, the test writes the P00 itself instead of building a container, so
    // only one file comes out.
    int into;               // the container the empty file goes into first; 0: a P00 of its own
    const char* container;  // as it is then called
    int out;                // the host format it comes out in
    const char* file;       // the empty file's host name then
};

// Gives gtest a readable name for each case when it prints parameter values.
void PrintTo(const EmptyCase& c, std::ostream* os) {
    *os << c.name;
}

class EmptyMemberTest : public ConvertEngineTest,
                        public ::testing::WithParamInterface<EmptyCase> {};

// A 0-byte file goes into a container and comes out again as a 0-byte file,
// or a PC64 file of the header alone.
TEST_P(EmptyMemberTest, ComesOutEmpty) {
    const EmptyCase& c = GetParam();
    // The count includes the 600-byte `alpha.prg`, which goes into every container case alongside
    // the empty file.
    int files = 2;
    if (c.into == 0) {
        const auto header = formats::pc64_header("EMPTY");
        write_host_file(dst(c.container), Bytes(header.begin(), header.end()));
        files = 1;
    } else {
        write_host_file(src("alpha.prg"), kAlpha);
        write_host_file(src("empty.prg"), {});
        prompter_.format = c.into;
        // The container ends up in `dst` under `c.container`; `src` is then cleared so it holds
        // only the extracted files.
        ASSERT_EQ(convert(src_dir(), dst_dir()).files_done, 2);
        fs::remove_all(src_dir());
        fs::create_directories(src_dir());
    }
    prompter_.format = c.out;
    const ConvertOutcome out = convert(dst(c.container), src_dir());
    EXPECT_EQ(out.files_done, files);
    EXPECT_EQ(out.failures, 0);
    // The streamed `front()` is only evaluated when the check fails, which is exactly when
    // `messages` is non-empty.
    EXPECT_TRUE(prompter_.messages.empty()) << prompter_.messages.front();
    ASSERT_TRUE(fs::exists(src(c.file)));
    // A binary output of the empty member is expected to be 0 bytes. A P00 output is expected to
    // be the header for `EMPTY` and nothing after it.
    Bytes want;
    if (c.out == kFormatP00) {
        const auto header = formats::pc64_header("EMPTY");
        want.assign(header.begin(), header.end());
    }
    EXPECT_EQ(read_host_file(src(c.file)), want);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EmptyMemberTest,
    ::testing::Values(EmptyCase{"LnxToBin", kFormatLnx, "ALPHA.lnx", kFormatBin, "EMPTY"},
                      EmptyCase{"LnxToP00", kFormatLnx, "ALPHA.lnx", kFormatP00, "EMPTY.P00"},
                      EmptyCase{"ArkToBin", kFormatArk, "ALPHA.ark", kFormatBin, "EMPTY"},
                      EmptyCase{"D64ToP00", kFormatD64, "ALPHA.d64", kFormatP00, "EMPTY.P00"},
                      EmptyCase{"HeaderOnlyP00ToBin", 0, "EMPTY.P00", kFormatBin, "EMPTY"}),
    [](const auto& info) { return info.param.name; });

// A tape file needs its start address: an empty file cannot go on a tape,
// and the run says so.
TEST_F(ConvertEngineTest, EmptyFileIsRefusedByATape) {
    write_host_file(src("alpha.prg"), kAlpha);
    write_host_file(src("empty.prg"), {});
    prompter_.format = kFormatT64;
    // The empty file fails on its own while ALPHA still goes in: one file done and one failure,
    // not an aborted run.
    const ConvertOutcome out = convert(src_dir(), dst_dir());
    EXPECT_EQ(out.files_done, 1);
    EXPECT_EQ(out.failures, 1);
    EXPECT_TRUE(prompter_.said("A tape file needs its two-byte start address."));
    // Two rows are row 0 plus ALPHA, so the refused file left no entry on the tape.
    EXPECT_EQ(side(dst("ALPHA.t64"), false).rows.size(), 2u);
}

TEST_F(ConvertEngineTest, SeparateFilesMakeOneTapePerFile) {
    write_host_file(src("alpha.prg"), kAlpha);
    write_host_file(src("beta.prg"), kBeta);
    write_host_file(src("gamma.prg"), kGamma);
    prompter_.format = kFormatT64;
    prompter_.separate = true;
    EXPECT_EQ(convert(src_dir(), dst_dir()).files_done, 3);
    for (const char* name : {"ALPHA.t64", "BETA.t64", "GAMMA.t64"}) {
        ConvertSide tape = side(dst(name), false);
        // Each tape holds row 0 plus exactly one file.
        EXPECT_EQ(tape.rows.size(), 2u) << name;
    }
}

// The dialog's "Create separate files" decides, not the stored option: a
// tape of its own keeps the default directory size, one tape for all
// gets a slot per tagged file beside it.
struct SeparateCase {
    const char* name;
    bool option;
    bool choice;
    std::vector<const char*> tapes;
    int slots;
};

void PrintTo(const SeparateCase& c, std::ostream* os) {
    *os << c.name;
}

class SeparateChoiceTest : public ConvertEngineTest,
                           public ::testing::WithParamInterface<SeparateCase> {};

TEST_P(SeparateChoiceTest, TapesSizedByTheDialogsChoice) {
    // The stored option and the dialog answer are set opposite to each other in both cases, so the
    // result shows which of the two the engine follows.
    const SeparateCase& c = GetParam();
    write_host_file(src("alpha.prg"), kAlpha);
    write_host_file(src("beta.prg"), kBeta);
    write_host_file(src("gamma.prg"), kGamma);
    settings_.separate_files = c.option;
    prompter_.format = kFormatT64;
    prompter_.separate = c.choice;
    EXPECT_EQ(convert(src_dir(), dst_dir()).files_done, 3);
    for (const char* name : c.tapes) {
        const Bytes tape = read_host_file(dst(name));
        // The size check comes before `le16` reads the slot count out of the header, so a short
        // file fails here instead of reading past its end.
        ASSERT_GE(tape.size(), formats::t64::kHeaderSize) << name;
        EXPECT_EQ(formats::le16(tape, formats::t64::kSlotCount), c.slots) << name;
    }
}

// In the single-tape case, the 3 added to the default size is one slot per tagged file.
INSTANTIATE_TEST_SUITE_P(Choices, SeparateChoiceTest,
                         ::testing::Values(SeparateCase{"SeparateChosen",
                                                        false,
                                                        true,
                                                        {"ALPHA.t64", "BETA.t64", "GAMMA.t64"},
                                                        formats::t64::kDefaultDirectorySize},
                                           SeparateCase{"OneTapeChosen",
                                                        true,
                                                        false,
                                                        {"ALPHA.t64"},
                                                        formats::t64::kDefaultDirectorySize + 3}),
                         [](const auto& info) { return info.param.name; });

// More than 255 files fit one ARK only when each gets its own.
TEST_F(ConvertEngineTest, ArkFileLimitFollowsTheDialogsChoice) {
    // 256 is one more than the 255 an ARK is limited to in the comment above.
    constexpr int kFiles = 256;
    for (int i = 0; i < kFiles; ++i) {
        write_host_file(src("f" + std::to_string(i) + ".prg"), pattern(10, i));
    }
    prompter_.format = kFormatArk;
    settings_.separate_files = true;
    prompter_.separate = false;
    // The refusal comes before any file is written, with exactly one message, and nothing is done.
    EXPECT_EQ(convert(src_dir(), dst_dir()).files_done, 0);
    ASSERT_EQ(prompter_.messages.size(), 1u);
    EXPECT_NE(prompter_.messages[0].find("too many files selected for ARK"), std::string::npos)
        << prompter_.messages[0];

    // The records are cleared so that the emptiness check further down only sees the second run.
    prompter_.messages.clear();
    settings_.separate_files = false;
    prompter_.separate = true;
    // The same 256 source files, now one ARK each, all go through.
    EXPECT_EQ(convert(src_dir(), dst_dir()).files_done, kFiles);
    EXPECT_TRUE(prompter_.messages.empty()) << prompter_.messages[0];
}

TEST_F(ConvertEngineTest, FullTapeDirectoryGrows) {
    // The destination is the tape file itself, not a directory.
    write_host_file(dst("t.t64"), formats::new_tape_image(1, "TAPE"));
    write_host_file(src("alpha.prg"), kAlpha);
    write_host_file(src("beta.prg"), kBeta);
    write_host_file(src("gamma.prg"), kGamma);
    EXPECT_EQ(convert(src_dir(), dst("t.t64")).files_done, 3);
    // Three files into the starting tape cause exactly one question. The recorder's default
    // answers accept it and leave the expand box as the engine set it.
    EXPECT_EQ(prompter_.asked.size(), 1u);  // " Tape Directory Full "
    EXPECT_EQ(prompter_.container_questions[0].check_label, "Expand T64 directory when needed");
    fs::remove_all(src_dir());
    fs::create_directories(src_dir());
    prompter_.format = kFormatBin;
    // Reading the grown tape back gives all three payloads, so growing the directory kept every
    // member readable.
    EXPECT_EQ(convert(dst("t.t64"), src_dir()).files_done, 3);
    EXPECT_EQ(contents(src_dir()), sorted({kAlpha, kBeta, kGamma}));
}

TEST_F(ConvertEngineTest, LnxDirectoryGrowsForManyFiles) {
    // Lengths 100 to 139 differ, so every file is distinct.
    for (int i = 0; i < 40; ++i) {
        write_host_file(src("file" + std::to_string(i) + ".prg"), pattern(100 + i, i));
    }
    prompter_.format = kFormatLnx;
    EXPECT_EQ(convert(src_dir(), dst_dir()).files_done, 40);
    ConvertSide lnx = side(dst("FILE0.lnx"), false);
    // 41 rows are row 0 plus all 40 files in one LNX named after the first file.
    EXPECT_EQ(lnx.rows.size(), 41u);
}

TEST_F(ConvertEngineTest, Pc64FileGoesInUnderItsC64Name) {
    write_host_file(src("a.d64"), [] {
        formats::test::DiskBuilder b(formats::kContainerD64);
        b.add_file("HELLO WORLD", 0x82, kAlpha);
        return b.bytes();
    }());
    prompter_.format = kFormatP00;
    // `HELLO WORLD` is extracted from the disk as a P00 file in `dst`.
    ASSERT_EQ(convert(src("a.d64"), dst_dir()).files_done, 1);
    // The P00 panel into an image, and a P00 among host files.
    write_host_file(src("t.d64"), formats::test::DiskBuilder(formats::kContainerD64).bytes());
    std::string p00;
    // `dst` holds only the P00 just written, so the last entry the loop sees is that file.
    for (const auto& e : fs::directory_iterator(dst_dir())) {
        p00 = e.path().string();
    }
    // The host name gets an upper-case `.P00` suffix.
    EXPECT_EQ(files::base_name(p00).substr(files::base_name(p00).size() - 4), ".P00") << p00;
    EXPECT_EQ(convert(p00, src("t.d64")).files_done, 1);
    // The file is found on the disk under the C64 name kept inside the P00, not under its host
    // name.
    EXPECT_EQ(files_of(src("t.d64")).at("HELLO WORLD"), kAlpha);
}

TEST_F(ConvertEngineTest, F11OnASingleP00WritesItsContents) {
    auto header = formats::pc64_header("GAME");
    // A P00 here is the header followed straight by the payload.
    Bytes p00(header.begin(), header.end());
    p00.insert(p00.end(), kBeta.begin(), kBeta.end());
    write_host_file(src("game.p00"), p00);
    ConvertRequest request;
    request.code = kConvertF11;
    // No row is tagged; with the F11 code, the cursor on row 1 alone picks the single P00.
    request.source = side(src_dir(), false);
    request.source.cursor = 1;
    // The request's settings are left at their defaults rather than copied from the fixture.
    request.destination = side(dst_dir());
    prompter_.format = kFormatBin;
    ConvertEnv e = env();
    EXPECT_EQ(convert_files(e, request).files_done, 1);
    // The output takes its name, `GAME`, from the header, and its contents are the payload with
    // the header removed.
    EXPECT_EQ(read_host_file(dst("GAME")), kBeta);
    EXPECT_TRUE(prompter_.format_questions[0].f11);
    // The format dialog is told this is an F11 run on one file and is given that file's host name.
    EXPECT_EQ(prompter_.format_questions[0].single_name, "game.p00");
}

}  // namespace
}  // namespace vellum::ops::test

namespace vellum::ops::test {
namespace {

TEST_F(ConvertEngineTest, ZipCodeFileSetMembersComeOut) {
    using formats::test::file_set_directory;
    using formats::test::file_set_part;
    // The directory part lists ONE as three blocks long and TWO as one block long.
    write_host_file(src("x!game"), file_set_directory({{"ONE", 'P', 3}, {"TWO", 'S', 1}}));
    write_host_file(src("a!game"), file_set_part({{17, 1}, {17, 2}, {0, 40}, {0, 9}}));
    prompter_.format = kFormatBin;
    const ConvertOutcome out = convert(src("x!game"), dst_dir(), kConvertMove);
    EXPECT_EQ(out.files_done, 2);
    // ONE comes out as 547 bytes, two full 254-byte blocks plus 39; TWO comes out as 8 bytes.
    EXPECT_EQ(read_host_file(dst("ONE")), Bytes(254 + 254 + 39, 0x11));
    EXPECT_EQ(read_host_file(dst("TWO")), Bytes(8, 0x11));
    EXPECT_TRUE(fs::exists(src("a!game")));  // a move out of a set copies
}

}  // namespace
}  // namespace vellum::ops::test
