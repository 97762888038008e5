// The convert engine on real files in a scratch directory: disk images to
// host files and back, image to image, moves, the dialogs' answers.
#include <bit>
#include "convert_recorder.h"

#include "formats/bam.h"
#include "formats/container_files.h"
#include "formats/container_type.h"
#include "formats/d81_subdirectory.h"
#include "formats/image_file.h"
#include "formats/lnx.h"
#include "formats/pc64.h"
#include "formats/t64.h"

namespace vellum::ops::test {
namespace {

using formats::test::DiskBuilder;
using formats::test::read_host_file;
using formats::test::write_host_file;

// ONE is 5000 bytes, so it spans several blocks, and is saved as type 0x82; TWO is 700 bytes as
// 0x81. TypeAddedToBinNames below expects them as .PRG and .SEQ, and the P00 case expects TWO.S00.
Bytes two_file_image(std::uint8_t kind) {
    DiskBuilder b(kind);
    b.add_file("ONE", 0x82, pattern(5000, 1));
    b.add_file("TWO", 0x81, pattern(700, 2));
    return b.bytes();
}

struct ExtractCase {
    const char* name;
    std::uint8_t kind;
    const char* file;
    int format;
};

// Each case reads one image kind and writes one host format; the generated test name is the case's
// name.
class ExtractTest : public ConvertEngineTest, public ::testing::WithParamInterface<ExtractCase> {};

TEST_P(ExtractTest, EveryFileComesOutWithItsBytes) {
    const ExtractCase& c = GetParam();
    write_host_file(src(c.file), two_file_image(c.kind));
    prompter_.format = c.format;
    const ConvertOutcome out = convert(src(c.file), dst_dir());
    EXPECT_EQ(out.files_done, 2);
    EXPECT_EQ(out.failures, 0);
    // P00 output is named ONE.P00 and TWO.S00 for the two types; plain binary keeps the bare C64
    // name.
    const bool p00 = c.format == kFormatP00;
    Bytes one = read_host_file(dst(p00 ? "ONE.P00" : "ONE"));
    Bytes two = read_host_file(dst(p00 ? "TWO.S00" : "TWO"));
    if (p00) {
        // ONE's file must begin with the PC64 header for its name. Then 26 bytes are removed from
        // both files before the payloads are compared.
        const auto header = formats::pc64_header("ONE");
        ASSERT_GE(one.size(), header.size());
        EXPECT_TRUE(std::equal(header.begin(), header.end(), one.begin()));
        one.erase(one.begin(), one.begin() + 26);
        // min keeps the erase within TWO's size, so a short file is reported by the comparison
        // below instead of being cut past its end.
        two.erase(two.begin(), two.begin() + std::min<std::size_t>(two.size(), 26));
    }
    EXPECT_EQ(one, pattern(5000, 1));
    EXPECT_EQ(two, pattern(700, 2));
    // The format window was asked with the count of files in the image, 2.
    ASSERT_FALSE(prompter_.format_questions.empty());
    EXPECT_EQ(prompter_.format_questions[0].file_count, 2);
    EXPECT_EQ(prompter_.progress_titles.front(), " Converting... ");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ExtractTest,
    ::testing::Values(ExtractCase{"D64Bin", formats::kContainerD64, "a.d64", kFormatBin},
                      ExtractCase{"D64P00", formats::kContainerD64, "a.d64", kFormatP00},
                      ExtractCase{"D71Bin", formats::kContainerD71, "a.d71", kFormatBin},
                      ExtractCase{"D81P00", formats::kContainerD81, "a.d81", kFormatP00}),
    [](const auto& info) { return info.param.name; });

struct IntoImageCase {
    const char* name;
    int format;
    const char* image;
};

class IntoNewImageTest : public ConvertEngineTest,
                         public ::testing::WithParamInterface<IntoImageCase> {};

// Three host files go into one new image named after the first, ALPHA, with the kind's extension.
// The .prg suffix is dropped and the names come out in upper case.
TEST_P(IntoNewImageTest, HostFilesGoIntoOneNewImage) {
    write_host_file(src("alpha.prg"), pattern(300, 3));
    // An empty file still has to become a directory entry.
    write_host_file(src("beta.prg"), {});
    write_host_file(src("gamma.prg"), pattern(2540, 4));
    prompter_.format = GetParam().format;
    const ConvertOutcome out = convert(src_dir(), dst_dir());
    EXPECT_EQ(out.files_done, 3);
    const auto files = files_of(dst(GetParam().image));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files.at("ALPHA"), pattern(300, 3));
    EXPECT_EQ(files.at("BETA"), Bytes{});
    EXPECT_EQ(files.at("GAMMA"), pattern(2540, 4));
    // The empty file is one block: link 0/1, size 1.
    ConvertSide image = side(dst(GetParam().image), false);
    // The empty BETA sits at rows[2], after ALPHA.
    EXPECT_EQ(image.rows[2].entry.size, 1u);
    formats::MemoryImage io(read_host_file(dst(GetParam().image)), false);
    formats::SectorBuffer buffer;
    // read_sector must return 0 before the link bytes are looked at.
    ASSERT_EQ(formats::read_sector(io, image.image, buffer, image.rows[2].entry.track,
                                   image.rows[2].entry.sector),
              0);
    EXPECT_EQ(buffer.next_track, 0);
    EXPECT_EQ(buffer.next_sector, 1);
    // The BAM is read back and its counts checked against the sectors in use; 0 means they agree.
    formats::read_bam(io, image.image, formats::DiskOptions{});
    EXPECT_EQ(formats::check_bam_counts(image.image, false, formats::DiskOptions{}), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, IntoNewImageTest,
                         ::testing::Values(IntoImageCase{"D64", kFormatD64, "ALPHA.d64"},
                                           IntoImageCase{"X64", kFormatX64, "ALPHA.x64"},
                                           IntoImageCase{"D71", kFormatD71, "ALPHA.d71"},
                                           IntoImageCase{"D81", kFormatD81, "ALPHA.d81"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ConvertEngineTest, ImageToExistingImageAsksAboutTheContainer) {
    write_host_file(src("a.d64"), two_file_image(formats::kContainerD64));
    DiskBuilder target(formats::kContainerD81);
    target.add_file("OLD", 0x82, pattern(100, 9));
    write_host_file(dst("b.d81"), target.bytes());
    // The container box is answered ticked, and the run must store that into settings_.
    prompter_.container_check = true;
    const ConvertOutcome out = convert(src("a.d64"), dst("b.d81"));
    EXPECT_EQ(out.files_done, 2);
    ASSERT_EQ(prompter_.container_questions.size(), 1u);
    EXPECT_EQ(prompter_.container_questions[0].kind, "D81");
    EXPECT_EQ(prompter_.container_questions[0].check_label,
              "Include directory tracks as file space");
    EXPECT_FALSE(prompter_.container_questions[0].source_is_host);
    EXPECT_TRUE(settings_.dir_track_space);  // stored back
    // Image to image asks no format question.
    EXPECT_TRUE(prompter_.format_questions.empty());
    EXPECT_EQ(prompter_.progress_titles.front(), " Copying... ");
    const auto files = files_of(dst("b.d81"));
    EXPECT_EQ(files.at("OLD"), pattern(100, 9));
    EXPECT_EQ(files.at("ONE"), pattern(5000, 1));
    EXPECT_EQ(files.at("TWO"), pattern(700, 2));
}

TEST_F(ConvertEngineTest, BrokenDirectoryChainOfTheTargetIsToldOnce) {
    write_host_file(src("new.prg"), pattern(10, 1));
    // A D64 whose directory chain breaks after its first sector.
    DiskBuilder target(formats::kContainerD64);
    for (int i = 0; i < 8; ++i) {  // the first directory sector full
        target.add_file("F" + std::to_string(i), 0x82, pattern(10, i));
    }
    target.sector(18, 1)[0] = 40;  // links off a 35-track disk
    write_host_file(dst("t.d64"), target.bytes());
    // The image's bytes are read before the run, so the end of the test can show nothing was
    // written.
    const Bytes before = read_host_file(dst("t.d64"));
    ConvertRequest request;
    request.code = kConvertCopy;
    request.source = side(src_dir());
    request.destination = side(dst("t.d64"));  // the panel's own read tells it first
    request.settings = settings_;
    // Messages are cleared after the panel's read, so the one message counted comes from the
    // engine's run alone.
    prompter_.messages.clear();
    ConvertEnv e = env();
    const ConvertOutcome out = convert_files(e, request);
    EXPECT_EQ(out.files_done, 0);
    int told = 0;
    for (const std::string& m : prompter_.messages) {
        told += m.find("directory is damaged") != std::string::npos ? 1 : 0;
    }
    // Once, although the run meets the damaged directory; no file goes in.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(read_host_file(dst("t.d64")), before);
}

TEST_F(ConvertEngineTest, NameTakenInTheImageIsAskedAgainOrSkipped) {
    write_host_file(src("one.prg"), pattern(10, 1));
    write_host_file(src("two.prg"), pattern(20, 2));
    DiskBuilder target(formats::kContainerD64);
    target.add_file("ONE", 0x82, pattern(1, 1));
    target.add_file("TWO", 0x82, pattern(1, 2));
    write_host_file(dst("t.d64"), target.bytes());
    prompter_.names = {"one2"};  // typed: plain ONE2; then S for TWO
    const ConvertOutcome out = convert(src_dir(), dst("t.d64"));
    // Only ONE goes in, under the typed name; TWO is skipped and keeps its old single byte.
    EXPECT_EQ(out.files_done, 1);
    ASSERT_EQ(prompter_.name_questions.size(), 2u);
    EXPECT_FALSE(prompter_.name_questions[0].dos_mode);
    // The first name question comes in C64 mode, with the clash message as its first line.
    EXPECT_EQ(prompter_.name_questions[0].lines.front(), "This filename already exists.");
    const auto files = files_of(dst("t.d64"));
    EXPECT_EQ(files.at("ONE2"), pattern(10, 1));
    EXPECT_EQ(files.at("TWO"), pattern(1, 2));
}

TEST_F(ConvertEngineTest, MoveRemovesSourcesOnlyAfterTheCopyIsReadBack) {
    write_host_file(src("a.d64"), two_file_image(formats::kContainerD64));
    prompter_.format = kFormatBin;
    // The move takes every file out of the image once it has been written to the host.
    const ConvertOutcome out = convert(src("a.d64"), dst_dir(), kConvertMove);
    EXPECT_EQ(out.files_done, 2);
    EXPECT_TRUE(out.source_changed);
    EXPECT_EQ(read_host_file(dst("ONE")), pattern(5000, 1));
    EXPECT_TRUE(files_of(src("a.d64")).empty());
    EXPECT_FALSE(prompter_.work_titles.empty());
    EXPECT_EQ(prompter_.work_titles.back(), " Removing File ");
    ConvertSide image = side(src("a.d64"), false);
    // 664 free blocks is an empty 35-track D64, so every block of both files was given back.
    EXPECT_EQ(image.image.blocks_free, 664);
}

// Two entries of one name: a move takes out the one moved and leaves the
// other with its bytes, in every kind a move removes from.
TEST_F(ConvertEngineTest, MoveOfARepeatedNameRemovesTheEntryMoved) {
    const Bytes first = pattern(600, 1);
    const Bytes other = pattern(300, 2);
    const Bytes second = pattern(900, 3);
    // Each kind is built from scratch in a cleared directory, so no file from one pass is seen by
    // the next.
    for (const char* name : {"dup.d64", "dup.d81", "dup.lnx", "dup.t64"}) {
        SCOPED_TRACE(name);
        fs::remove_all(dir_);
        fs::create_directories(src_dir());
        fs::create_directories(dst_dir());
        const std::string path = src(name);
        // Drops the four characters of "dup." to leave the kind.
        const std::string kind = std::string(name).substr(4);
        const std::vector<formats::NewMember> members = {{"ONE", 0x82, 'P', 0, first},
                                                         {"TWO", 0x82, 'P', 0, other},
                                                         {"ONE", 0x82, 'P', 0, second}};
        // LNX and T64 images are made empty and then filled through the container's own member
        // writer; D64 and D81 go through DiskBuilder.
        if (kind == "lnx" || kind == "t64") {
            write_host_file(path, kind == "lnx" ? formats::new_lnx_image(1)
                                                : formats::new_tape_image(4, "DUP"));
            const formats::ContainerResult added =
                kind == "lnx" ? formats::add_lnx_members(table_, path.c_str(), members, prompter_)
                              : formats::add_tape_members(table_, path.c_str(), members,
                                                          formats::TapeOptions{}, prompter_);
            // The members must have gone in before the move is tried.
            ASSERT_TRUE(added.ok());
        } else {
            DiskBuilder b(kind == "d64" ? formats::kContainerD64 : formats::kContainerD81);
            for (const formats::NewMember& m : members) {
                b.add_file(m.name, 0x82, Bytes(m.bytes.begin(), m.bytes.end()));
            }
            write_host_file(path, b.bytes());
        }
        prompter_.format = kFormatBin;
        ConvertRequest request;
        request.code = kConvertMove;
        request.source = side(path, false);
        // Rows 1 to 3 are the three members in the order added, so tagging row 3 alone picks the
        // later ONE.
        ASSERT_EQ(request.source.rows.size(), 4u);
        request.source.rows[3].tagged = true;
        request.destination = side(dst_dir());
        request.settings = settings_;
        ConvertEnv e = env();
        ASSERT_EQ(convert_files(e, request).files_done, 1);
        // The host file holds the second ONE's bytes, so the entry moved was the tagged one.
        EXPECT_EQ(read_host_file(dst("ONE")), second);
        // What is left: the first ONE and TWO, with their bytes.
        fs::remove_all(dst_dir());
        fs::create_directories(dst_dir());
        // A plain convert of what remains yields exactly two files, each with the bytes of the
        // entry left in place.
        EXPECT_EQ(convert(path, dst_dir()).files_done, 2);
        EXPECT_EQ(read_host_file(dst("ONE")), first);
        EXPECT_EQ(read_host_file(dst("TWO")), other);
    }
}

TEST_F(ConvertEngineTest, HostMoveIntoImageDeletesTheHostFiles) {
    write_host_file(src("one.prg"), pattern(600, 1));
    write_host_file(dst("t.d64"), DiskBuilder(formats::kContainerD64).bytes());
    const ConvertOutcome out = convert(src_dir(), dst("t.d64"), kConvertMove);
    EXPECT_EQ(out.files_done, 1);
    // The host file is gone after the move, and its bytes are in the image.
    EXPECT_FALSE(fs::exists(src("one.prg")));
    EXPECT_EQ(files_of(dst("t.d64")).at("ONE"), pattern(600, 1));
}

TEST_F(ConvertEngineTest, NoFromAHostPanelAsksForTheHostCopy) {
    write_host_file(src("one.prg"), pattern(10, 1));
    write_host_file(dst("t.d64"), DiskBuilder(formats::kContainerD64).bytes());
    prompter_.container_answer = DestinationAnswer::kNo;
    // No on the container question from a host panel ends the run asking for a host copy, and the
    // question says the source is a host.
    EXPECT_EQ(convert(src_dir(), dst("t.d64")).end, ConvertEnd::kHostCopy);
    EXPECT_TRUE(prompter_.container_questions[0].source_is_host);
}

TEST_F(ConvertEngineTest, ExistingBinIsAskedAboutAndAllOverwritesTheRest) {
    write_host_file(src("a.d64"), two_file_image(formats::kContainerD64));
    write_host_file(dst("ONE"), {1});
    write_host_file(dst("TWO"), {2});
    prompter_.format = kFormatBin;
    // One answer of All: the run asks about ONE, then overwrites TWO without a second question.
    prompter_.overwrite = {formats::OverwriteAnswer::kAll};
    const ConvertOutcome out = convert(src("a.d64"), dst_dir());
    EXPECT_EQ(out.files_done, 2);
    EXPECT_EQ(prompter_.exists_asked.size(), 1u);
    EXPECT_EQ(read_host_file(dst("TWO")), pattern(700, 2));
}

TEST_F(ConvertEngineTest, FilesPassedOverAreUntaggedLikeConvertedOnes) {
    write_host_file(src("a.d64"), two_file_image(formats::kContainerD64));
    write_host_file(dst("ONE"), {1});
    prompter_.format = kFormatBin;
    // No for ONE keeps its single byte; TWO, which had no clash, is written.
    prompter_.overwrite = {formats::OverwriteAnswer::kNo};
    const ConvertOutcome out = convert(src("a.d64"), dst_dir());
    EXPECT_EQ(read_host_file(dst("ONE")), Bytes{1});
    EXPECT_EQ(read_host_file(dst("TWO")), pattern(700, 2));
    // Both files are untagged: the one passed over as well as the one converted.
    EXPECT_EQ(out.untag.size(), 2u);
}

// While C64 names show in lower case, a unique name is lower case too.
TEST_F(ConvertEngineTest, UniqueNamesFollowTheHostNamesCase) {
    write_host_file(src("a.d64"), two_file_image(formats::kContainerD64));
    write_host_file(dst("one"), {1});
    settings_.unique_names = true;
    settings_.names.show_lowercase = true;
    prompter_.format = kFormatBin;
    // The two files written plus the old one make three names in the directory.
    EXPECT_EQ(convert(src("a.d64"), dst_dir()).files_done, 2);
    for (const auto& e : fs::directory_iterator(dst_dir())) {
        const std::string n = e.path().filename().string();
        // Each name must equal itself folded by host_case under the same settings, that is, it is
        // already in the host case.
        EXPECT_EQ(n, formats::host_case(n, settings_.names));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dst_dir()), fs::directory_iterator{}), 3);
}

TEST_F(ConvertEngineTest, UniqueNamesKeepTheOldFile) {
    write_host_file(src("a.d64"), two_file_image(formats::kContainerD64));
    write_host_file(dst("ONE"), {1});
    settings_.unique_names = true;
    prompter_.format = kFormatBin;
    EXPECT_EQ(convert(src("a.d64"), dst_dir()).files_done, 2);
    // The old ONE keeps its byte; the new ONE goes under a fresh name.
    EXPECT_EQ(read_host_file(dst("ONE")), Bytes{1});
    int made = 0;
    for (const auto& e : fs::directory_iterator(dst_dir())) {
        const std::string n = e.path().filename().string();
        if (n.size() == 6 && n.rfind("ONE", 0) == 0) {  // 5 kept + 3 drawn
            EXPECT_EQ(read_host_file(e.path()), pattern(5000, 1));
            ++made;
        }
    }
    // Exactly one such new name holds ONE's bytes.
    EXPECT_EQ(made, 1);
}

// Names that reduce to one host name: a file written earlier in the run is
// never overwritten, whatever the answer about files that were there before;
// the later file gets a unique name and the run says so.
struct CollisionCase {
    const char* name;
    std::vector<formats::OverwriteAnswer> answers;
    bool unique_names;
    bool taken_before;  // LEVEL1 is in the directory before the run
};

class NameCollisionTest : public ConvertEngineTest,
                          public ::testing::WithParamInterface<CollisionCase> {};

TEST_P(NameCollisionTest, EarlierFilesOfTheRunAreKept) {
    const CollisionCase& c = GetParam();
    // Three C64 names that reduce to the one host name LEVEL1.
    const std::vector<std::string> names = {"LEVEL+1", "LEVEL1", "LEVEL:1"};
    DiskBuilder b(formats::kContainerD64);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Sizes 100, 101 and 102, each with its own seed, make a file's bytes tell which entry it
        // came from.
        b.add_file(names[i], 0x82, pattern(100 + i, static_cast<std::uint32_t>(i + 1)));
    }
    write_host_file(src("c.d64"), b.bytes());
    if (c.taken_before) {
        write_host_file(dst("LEVEL1"), {9});
    }
    settings_.unique_names = c.unique_names;
    prompter_.format = kFormatBin;
    prompter_.overwrite.assign(c.answers.begin(), c.answers.end());
    const ConvertOutcome out = convert(src("c.d64"), dst_dir());
    EXPECT_EQ(out.files_done, 3);
    EXPECT_EQ(out.failures, 0);
    std::vector<Bytes> got;
    std::vector<std::string> made;
    // Directory order is unspecified, so the bytes are gathered and then sorted along with the
    // expected set.
    for (const auto& e : fs::directory_iterator(dst_dir())) {
        got.push_back(read_host_file(e.path()));
        made.push_back(e.path().filename().string());
    }
    std::vector<Bytes> want = {pattern(100, 1), pattern(101, 2), pattern(102, 3)};
    // The old LEVEL1 survives only with unique names on. Under All it is overwritten, so its byte
    // is not expected.
    if (c.taken_before && c.unique_names) {
        want.push_back({9});
    }
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    // One message per renamed file, naming the name it would have had and the one it got.
    int told = 0;
    for (const std::string& m : prompter_.messages) {
        for (const std::string& n : made) {
            if (n != "LEVEL1" && m.find("LEVEL1") != std::string::npos &&
                m.find(n) != std::string::npos) {
                ++told;
            }
        }
    }
    // Beside an old LEVEL1 with unique names on, no file of the run takes LEVEL1.
    EXPECT_EQ(told, c.unique_names && c.taken_before ? 0 : 2)
        << (prompter_.messages.empty() ? "no message" : prompter_.messages[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, NameCollisionTest,
    ::testing::Values(
        CollisionCase{"OverwriteAll", {formats::OverwriteAnswer::kAll}, false, false},
        CollisionCase{"OverwriteAllOverAnOldFile", {formats::OverwriteAnswer::kAll}, false, true},
        CollisionCase{"OverwriteNo", {formats::OverwriteAnswer::kNo}, false, false},
        CollisionCase{"UniqueNames", {}, true, false},
        CollisionCase{"UniqueNamesBesideAnOldFile", {}, true, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(ConvertEngineTest, TypeAddedToBinNames) {
    write_host_file(src("a.d64"), two_file_image(formats::kContainerD64));
    prompter_.format = kFormatBin;
    // With the type switch answered on, the C64 type is added as an extension, and the switch is
    // stored back into settings.
    prompter_.add_type = true;
    EXPECT_EQ(convert(src("a.d64"), dst_dir()).files_done, 2);
    EXPECT_TRUE(fs::exists(dst("ONE.PRG")));
    EXPECT_TRUE(fs::exists(dst("TWO.SEQ")));
    EXPECT_TRUE(settings_.add_type_to_name);
}

}  // namespace
}  // namespace vellum::ops::test

namespace vellum::ops::test {
namespace {

TEST_F(ConvertEngineTest, EscMidFileKeepsTheFinishedFilesOnly) {
    // At 254 data bytes per block, a takes three blocks and b six.
    write_host_file(src("a.prg"), pattern(254 * 3, 1));
    write_host_file(src("b.prg"), pattern(254 * 6, 2));
    write_host_file(dst("t.d64"), formats::test::DiskBuilder(formats::kContainerD64).bytes());
    prompter_.cancel_at = 5;  // during b.prg
    const ConvertOutcome out = convert(src_dir(), dst("t.d64"));
    EXPECT_TRUE(out.cancelled);
    // a is finished and stays; b, cut off, leaves no entry.
    EXPECT_EQ(out.files_done, 1);
    const auto files = files_of(dst("t.d64"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.at("A"), pattern(254 * 3, 1));
    ConvertSide image = side(dst("t.d64"), false);
    EXPECT_EQ(image.image.blocks_free, 664 - 3);  // b's blocks went back
    // Only the image is in the destination directory: no partial host file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dst_dir()), fs::directory_iterator()), 1);
}

TEST_F(ConvertEngineTest, EscBeforeAnyFileLeavesNoNewImage) {
    write_host_file(src("a.prg"), pattern(254 * 3, 1));
    // The destination is a directory and the format D64, so the run would make a new image;
    // cancelling at once must leave none.
    prompter_.format = kFormatD64;
    prompter_.cancel_at = 1;
    EXPECT_TRUE(convert(src_dir(), dst_dir()).cancelled);
    EXPECT_TRUE(fs::is_empty(dst_dir()));
}

TEST_F(ConvertEngineTest, ChecksBeforeAnythingIsWritten) {
    // ".." under the cursor ends silently; a directory is refused.
    ConvertRequest request;
    request.source = side(src_dir(), false);
    request.destination = side(dst_dir());
    request.source.cursor = 0;
    ConvertEnv e = env();
    // The run converts no file and says nothing.
    EXPECT_EQ(convert_files(e, request).files_done, 0);
    EXPECT_TRUE(prompter_.messages.empty());
    ConvertRow dir_row;
    formats::set_field(dir_row.entry.name, "sub");
    // A row marked as a directory is refused with a message.
    dir_row.entry.attributes = formats::kDirectoryMark;
    request.source.rows.push_back(dir_row);
    request.source.cursor = 1;
    // The result is not checked here; only the message is.
    convert_files(e, request);
    EXPECT_TRUE(prompter_.said("Cannot convert directories or D81 partitions."));
    // LHA sources cannot be read.
    write_host_file(src("x.lha"), {0});
    request.source.container_type = formats::kContainerLha;
    convert_files(e, request);
    EXPECT_TRUE(prompter_.said("Can't extract/convert from this image type!"));
}

}  // namespace
}  // namespace vellum::ops::test

namespace vellum::ops::test {
namespace {

TEST_F(ConvertEngineTest, PartitionsAreUntaggedAndTheRestConverted) {
    write_host_file(src("p.d81"), formats::test::d81_with_partition());
    prompter_.format = kFormatBin;
    ConvertRequest request;
    request.source = side(src("p.d81"));
    request.destination = side(dst_dir());
    ConvertEnv e = env();
    // The partition row is refused and untagged with a message, and the one plain file is still
    // converted.
    const ConvertOutcome out = convert_files(e, request);
    EXPECT_TRUE(prompter_.said("They have been untagged."));
    EXPECT_EQ(out.files_done, 1);
    EXPECT_EQ(read_host_file(dst("TOP")), formats::test::pattern_bytes(500, 3));
    EXPECT_FALSE(request.source.rows[2].tagged);  // the partition
    EXPECT_EQ(out.untag.size(), 2u);              // it, and the file done
}

TEST_F(ConvertEngineTest, ZeroBlockSeparatorStaysAnEntryOnly) {
    formats::test::DiskBuilder b(formats::kContainerD64);
    b.add_file("FIRST", 0x82, pattern(100, 1));
    // A zero-block entry of type 0x80 whose start points at track 18, sector 0.
    b.add_entry("----------", 0x80, {18, 0}, 0);
    write_host_file(src("s.d64"), b.bytes());
    write_host_file(dst("t.d64"), formats::test::DiskBuilder(formats::kContainerD64).bytes());
    // The separator counts as done, along with the file.
    EXPECT_EQ(convert(src("s.d64"), dst("t.d64")).files_done, 2);
    ConvertSide copied = side(dst("t.d64"), false);
    ASSERT_EQ(copied.rows.size(), 3u);
    EXPECT_EQ(copied.rows[2].entry.size, 0u);
    EXPECT_EQ(copied.rows[2].entry.track, 18);
    // Only FIRST's single block is used: the separator was copied as an entry and given no block.
    EXPECT_EQ(copied.image.blocks_free, 664 - 1);
    // Into host files it is passed over without a word.
    prompter_.format = kFormatBin;
    EXPECT_EQ(convert(src("s.d64"), dst_dir()).failures, 0);
    EXPECT_TRUE(fs::exists(dst("FIRST")));
    EXPECT_TRUE(prompter_.messages.empty());
}

TEST_F(ConvertEngineTest, F11OnHostImagesOffersTheZipCodeShortcut) {
    write_host_file(src("a.d64"), formats::test::DiskBuilder(formats::kContainerD64).bytes());
    prompter_.question_answer = formats::QuestionAnswer::kCancel;
    ConvertRequest request;
    request.code = kConvertF11;
    request.source = side(src_dir());
    request.destination = side(dst_dir());
    ConvertEnv e = env();
    convert_files(e, request);
    // One question offers the shortcut, and Cancel ends the command before the format window.
    ASSERT_EQ(prompter_.questions.size(), 1u);
    EXPECT_NE(prompter_.questions[0].find("Do you want to convert the items to"),
              std::string::npos);
    EXPECT_TRUE(prompter_.format_questions.empty());  // Esc ended the command
    // N goes on to the format window.
    prompter_.question_answer = formats::QuestionAnswer::kNo;
    prompter_.format_answer = DestinationAnswer::kNo;
    EXPECT_EQ(convert_files(e, request).end, ConvertEnd::kDone);  // F11: N asks no DOS copy
    EXPECT_EQ(prompter_.format_questions.size(), 1u);
}

}  // namespace
}  // namespace vellum::ops::test

namespace vellum::ops::test {
namespace {

// A panel inside a D81 partition: files go into its directory and blocks.
TEST_F(ConvertEngineTest, IntoAD81Partition) {
    Bytes d81 = formats::test::d81_with_partition();
    // The partition's own BAM (track 50 sector 2, tracks 41-80): its tracks
    // free but for the system sectors and INSIDE's one block.
    const std::size_t bam2 =
        formats::sector_position(formats::test::make_geometry(formats::kContainerD81), 50, 2);
    for (int t = 50; t <= 52; ++t) {
        // Each track's entry is 6 bytes, starting at offset 16 of the sector and counted from
        // track 41: a free count followed by a 40-bit map.
        std::uint8_t* entry = d81.data() + bam2 + 16 + (t - 41) * 6;
        // For track 50, used 0xF marks sectors 0 to 3, so the count byte is 40 - 4 = 36 and the
        // five map bytes, low first, are F0 FF FF FF FF. Track 51 gets 39 and FE FF FF FF FF;
        // track 52 gets 40 with all bits set.
        const std::uint64_t used = t == 50 ? 0xFull : t == 51 ? 0x1ull : 0;
        const std::uint64_t free_bits = 0xFFFFFFFFFFull & ~used;
        entry[0] = static_cast<std::uint8_t>(40 - std::popcount(used));
        for (int k = 0; k < 5; ++k) {
            entry[1 + k] = static_cast<std::uint8_t>(free_bits >> (8 * k));
        }
    }
    write_host_file(dst("p.d81"), d81);
    write_host_file(src("new.prg"), pattern(1000, 4));
    ConvertRequest request;
    request.source = side(src_dir());
    request.destination = side(dst("p.d81"), false);
    // The panel is moved into the partition before the run, so the destination side describes the
    // partition.
    ASSERT_EQ(formats::enter_subdirectory(request.destination.image, 50, 120), 0);
    ConvertEnv e = env();
    EXPECT_EQ(convert_files(e, request).files_done, 1)
        << (prompter_.messages.empty() ? "" : prompter_.messages[0]) << prompter_.questions.size();
    // The side after the run, still inside the partition, lists NEW among its rows.
    ConvertSide inside = request.destination;
    files::FileTable table;
    std::vector<formats::PanelEntry> rows;
    formats::SectorBuffer buffer;
    const formats::DirectoryResult listed = formats::read_disk_directory(
        table, dst("p.d81").c_str(), inside.image, buffer, formats::DiskOptions{}, prompter_, rows);
    EXPECT_EQ(listed.code, formats::DirectoryCode::kDone);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].name_view(), "NEW");
    // The file's first block lies on the partition tracks freed above.
    EXPECT_GE(rows[2].track, 50);
    EXPECT_LE(rows[2].track, 52);
    formats::MemoryImage io(read_host_file(dst("p.d81")), false);
    Bytes data;
    formats::read_file_chain(io, inside.image, {rows[2].track, rows[2].sector}, data);
    EXPECT_EQ(data, pattern(1000, 4));
    EXPECT_EQ(files_of(dst("p.d81")).count("NEW"), 0u);  // not in the root
}

}  // namespace
}  // namespace vellum::ops::test
