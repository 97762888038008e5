// The convert engine on real files in a scratch directory: disk images to
// host files and back, image to image, moves, the dialogs' answers.
#include "convert_recorder.h"
#include "formats/bam.h"
#include "formats/container_type.h"
#include "formats/pc64.h"

namespace vellum::ops::test {
namespace {

using formats::test::DiskBuilder;
using formats::test::read_host_file;
using formats::test::write_host_file;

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

class ExtractTest : public ConvertEngineTest, public ::testing::WithParamInterface<ExtractCase> {};

TEST_P(ExtractTest, EveryFileComesOutWithItsBytes) {
    const ExtractCase& c = GetParam();
    write_host_file(src(c.file), two_file_image(c.kind));
    prompter_.format = c.format;
    const ConvertOutcome out = convert(src(c.file), dst_dir());
    EXPECT_EQ(out.files_done, 2);
    EXPECT_EQ(out.failures, 0);
    const bool p00 = c.format == kFormatP00;
    Bytes one = read_host_file(dst(p00 ? "ONE.P00" : "ONE"));
    Bytes two = read_host_file(dst(p00 ? "TWO.S00" : "TWO"));
    if (p00) {
        const auto header = formats::pc64_header("ONE");
        ASSERT_GE(one.size(), header.size());
        EXPECT_TRUE(std::equal(header.begin(), header.end(), one.begin()));
        one.erase(one.begin(), one.begin() + 26);
        two.erase(two.begin(), two.begin() + std::min<std::size_t>(two.size(), 26));
    }
    EXPECT_EQ(one, pattern(5000, 1));
    EXPECT_EQ(two, pattern(700, 2));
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

TEST_P(IntoNewImageTest, HostFilesGoIntoOneNewImage) {
    write_host_file(src("alpha.prg"), pattern(300, 3));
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
    EXPECT_EQ(image.rows[2].entry.size, 1u);
    formats::MemoryImage io(read_host_file(dst(GetParam().image)), false);
    formats::SectorBuffer buffer;
    ASSERT_EQ(formats::read_sector(io, image.image, buffer, image.rows[2].entry.track,
                                   image.rows[2].entry.sector),
              0);
    EXPECT_EQ(buffer.next_track, 0);
    EXPECT_EQ(buffer.next_sector, 1);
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
    prompter_.container_check = true;
    const ConvertOutcome out = convert(src("a.d64"), dst("b.d81"));
    EXPECT_EQ(out.files_done, 2);
    ASSERT_EQ(prompter_.container_questions.size(), 1u);
    EXPECT_EQ(prompter_.container_questions[0].kind, "D81");
    EXPECT_EQ(prompter_.container_questions[0].check_label,
              "Include directory tracks as file space");
    EXPECT_FALSE(prompter_.container_questions[0].source_is_host);
    EXPECT_TRUE(settings_.dir_track_space);  // stored back
    EXPECT_TRUE(prompter_.format_questions.empty());
    EXPECT_EQ(prompter_.progress_titles.front(), " Copying... ");
    const auto files = files_of(dst("b.d81"));
    EXPECT_EQ(files.at("OLD"), pattern(100, 9));
    EXPECT_EQ(files.at("ONE"), pattern(5000, 1));
    EXPECT_EQ(files.at("TWO"), pattern(700, 2));
}

TEST_F(ConvertEngineTest, NameTakenInTheImageIsAskedAgainOrSkipped) {
    write_host_file(src("one.prg"), pattern(10, 1));
    write_host_file(src("two.prg"), pattern(20, 2));
    DiskBuilder target(formats::kContainerD64);
    target.add_file("ONE", 0x82, pattern(1, 1));
    target.add_file("TWO", 0x82, pattern(1, 2));
    write_host_file(dst("t.d64"), target.bytes());
    prompter_.names = {"ONE2"};  // then S for TWO
    const ConvertOutcome out = convert(src_dir(), dst("t.d64"));
    EXPECT_EQ(out.files_done, 1);
    ASSERT_EQ(prompter_.name_questions.size(), 2u);
    EXPECT_FALSE(prompter_.name_questions[0].dos_mode);
    EXPECT_EQ(prompter_.name_questions[0].lines.front(), "This filename already exists.");
    const auto files = files_of(dst("t.d64"));
    EXPECT_EQ(files.at("ONE2"), pattern(10, 1));
    EXPECT_EQ(files.at("TWO"), pattern(1, 2));
}

TEST_F(ConvertEngineTest, MoveRemovesSourcesOnlyAfterTheCopyIsReadBack) {
    write_host_file(src("a.d64"), two_file_image(formats::kContainerD64));
    prompter_.format = kFormatBin;
    const ConvertOutcome out = convert(src("a.d64"), dst_dir(), kConvertMove);
    EXPECT_EQ(out.files_done, 2);
    EXPECT_TRUE(out.source_changed);
    EXPECT_EQ(read_host_file(dst("ONE")), pattern(5000, 1));
    EXPECT_TRUE(files_of(src("a.d64")).empty());
    EXPECT_FALSE(prompter_.work_titles.empty());
    EXPECT_EQ(prompter_.work_titles.back(), " Removing File ");
    ConvertSide image = side(src("a.d64"), false);
    EXPECT_EQ(image.image.blocks_free, 664);
}

TEST_F(ConvertEngineTest, HostMoveIntoImageDeletesTheHostFiles) {
    write_host_file(src("one.prg"), pattern(600, 1));
    write_host_file(dst("t.d64"), DiskBuilder(formats::kContainerD64).bytes());
    const ConvertOutcome out = convert(src_dir(), dst("t.d64"), kConvertMove);
    EXPECT_EQ(out.files_done, 1);
    EXPECT_FALSE(fs::exists(src("one.prg")));
    EXPECT_EQ(files_of(dst("t.d64")).at("ONE"), pattern(600, 1));
}

TEST_F(ConvertEngineTest, NoFromAHostPanelAsksForTheHostCopy) {
    write_host_file(src("one.prg"), pattern(10, 1));
    write_host_file(dst("t.d64"), DiskBuilder(formats::kContainerD64).bytes());
    prompter_.container_answer = DestinationAnswer::kNo;
    EXPECT_EQ(convert(src_dir(), dst("t.d64")).end, ConvertEnd::kHostCopy);
    EXPECT_TRUE(prompter_.container_questions[0].source_is_host);
}

TEST_F(ConvertEngineTest, ExistingBinIsAskedAboutAndAllOverwritesTheRest) {
    write_host_file(src("a.d64"), two_file_image(formats::kContainerD64));
    write_host_file(dst("ONE"), {1});
    write_host_file(dst("TWO"), {2});
    prompter_.format = kFormatBin;
    prompter_.overwrite = {formats::OverwriteAnswer::kAll};
    const ConvertOutcome out = convert(src("a.d64"), dst_dir());
    EXPECT_EQ(out.files_done, 2);
    EXPECT_EQ(prompter_.exists_asked.size(), 1u);
    EXPECT_EQ(read_host_file(dst("TWO")), pattern(700, 2));
}

TEST_F(ConvertEngineTest, UniqueNamesKeepTheOldFile) {
    write_host_file(src("a.d64"), two_file_image(formats::kContainerD64));
    write_host_file(dst("ONE"), {1});
    settings_.unique_names = true;
    prompter_.format = kFormatBin;
    EXPECT_EQ(convert(src("a.d64"), dst_dir()).files_done, 2);
    EXPECT_EQ(read_host_file(dst("ONE")), Bytes{1});
    int made = 0;
    for (const auto& e : fs::directory_iterator(dst_dir())) {
        const std::string n = e.path().filename().string();
        if (n.size() == 6 && n.rfind("ONE", 0) == 0) {  // 5 kept + 3 drawn
            EXPECT_EQ(read_host_file(e.path()), pattern(5000, 1));
            ++made;
        }
    }
    EXPECT_EQ(made, 1);
}

TEST_F(ConvertEngineTest, TypeAddedToBinNames) {
    write_host_file(src("a.d64"), two_file_image(formats::kContainerD64));
    prompter_.format = kFormatBin;
    prompter_.add_type = true;
    EXPECT_EQ(convert(src("a.d64"), dst_dir()).files_done, 2);
    EXPECT_TRUE(fs::exists(dst("ONE.PRG")));
    EXPECT_TRUE(fs::exists(dst("TWO.SEQ")));
    EXPECT_TRUE(settings_.add_type_to_name);
}

}  // namespace
}  // namespace vellum::ops::test
