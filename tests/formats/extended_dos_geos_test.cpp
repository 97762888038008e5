#include <gtest/gtest.h>

#include "disk_fixture.h"
#include "formats/bam.h"

namespace vellum::formats {
namespace {

using test::default_options;
using test::make_geometry;
using test::RecordingPrompter;

using Sector = std::array<std::uint8_t, kSectorSize>;

// A BAM sector as a 40-track DOS of the given layout would write it: tracks
// 36-40 all free at the layout's base, disk name at 0x90, fill bytes as 1541.
Sector forty_track_bam(int layout_base) {
    Sector s{};
    s[0] = 18;
    s[1] = 1;
    s[2] = 0x41;
    for (int i = 0x90; i < 0xAB; ++i) {
        s[static_cast<std::size_t>(i)] = 0xA0;
    }
    s[0x90] = 'T';
    for (int k = 0; k < 5; ++k) {
        const int b = layout_base + 4 * k;
        s[static_cast<std::size_t>(b)] = 17;
        s[static_cast<std::size_t>(b + 1)] = 0xFF;
        s[static_cast<std::size_t>(b + 2)] = 0xFF;
        s[static_cast<std::size_t>(b + 3)] = 0x01;
    }
    return s;
}

TEST(ExtendedDos, ThirtyFiveTracksIsSpeedDosWithoutAsking) {
    const DiskImage image = make_geometry(kContainerD64);
    auto options = default_options();
    options[kOptAutoDetectDos] = 0;
    RecordingPrompter prompter;
    Sector s{};
    EXPECT_EQ(detect_extended_dos(image, s, options, prompter), kSpeedDos);
    EXPECT_TRUE(prompter.choices.empty());
}

TEST(ExtendedDos, SpeedAndDolphinLayoutsAreRecognised) {
    const DiskImage image = make_geometry(kContainerD64, true);
    auto options = default_options();
    RecordingPrompter prompter;
    EXPECT_EQ(detect_extended_dos(image, forty_track_bam(0xC0), options, prompter), kSpeedDos);
    EXPECT_EQ(detect_extended_dos(image, forty_track_bam(0xAC), options, prompter), kDolphinDos);
    EXPECT_TRUE(prompter.choices.empty());
}

TEST(ExtendedDos, ScoresOfAnAllZeroSector) {
    Sector s{};
    const ExtendedDosScores r = score_extended_dos(s);
    // +10 per layout from the five tracks, +2 from the sums, -1 for the zero name bytes.
    EXPECT_EQ(r.score[0], 11);
    EXPECT_EQ(r.score[1], 11);
    EXPECT_EQ(r.score[2], 11);
    EXPECT_EQ(best_extended_dos(r), kSpeedDos);
}

TEST(ExtendedDos, TieBreakGoesToTheLayoutWithBits) {
    Sector s{};
    s[0xC1] = 0x01;  // one free bit in the Speed DOS place only
    s[0xC0] = 1;
    const ExtendedDosScores r = score_extended_dos(s);
    EXPECT_EQ(r.bit_sum[0], 1);
    EXPECT_GT(r.score[0], r.score[1]);
    EXPECT_GT(r.score[0], r.score[2]);
}

struct TieCase {
    int answer;
    int default_kind;
    int expected;
};

class TiedImage : public ::testing::TestWithParam<TieCase> {};

TEST_P(TiedImage, AlwaysAsksAndTakesTheAnswerOrTheDefault) {
    const TieCase& c = GetParam();
    const DiskImage image = make_geometry(kContainerD64, true);
    auto options = default_options();
    options[kOptDefaultExtendedDos] = static_cast<std::uint8_t>(c.default_kind);
    RecordingPrompter prompter;
    prompter.choice_answer = c.answer;
    Sector s{};
    EXPECT_EQ(detect_extended_dos(image, s, options, prompter), c.expected);
    ASSERT_EQ(prompter.choices.size(), 1u);
    const ChoiceRequest& q = prompter.choices[0];
    EXPECT_EQ(q.title, " Select D64 DOS Type ");
    EXPECT_EQ(q.lines, (std::vector<std::string>{"VELLUM cannot determine the DOS",
                                                 "type of this image. Select the",
                                                 "one which is correct..."}));
    EXPECT_EQ(q.items, (std::vector<std::string>{"1- Speed DOS     ( 11)", "2- Dolphin DOS   ( 11)",
                                                 "3- ProLogic DOS  ( 11)"}));
    EXPECT_EQ(q.selected, 0);
    EXPECT_EQ(q.check_label, "Try to auto-detect DOS type");
    EXPECT_TRUE(q.check_value);
}

INSTANTIATE_TEST_SUITE_P(Answers, TiedImage,
                         ::testing::Values(TieCase{1, 0, kDolphinDos}, TieCase{2, 0, kPrologicDos},
                                           TieCase{-1, 2, kPrologicDos},
                                           TieCase{-1, 1, kDolphinDos}, TieCase{-1, 9, kSpeedDos}));

TEST(ExtendedDos, AlwaysAskSettingAsksWithItsTextAndTheCheckBoxSetsTheOption) {
    const DiskImage image = make_geometry(kContainerD64, true);
    auto options = default_options();
    options[kOptAutoDetectDos] = 0;
    RecordingPrompter prompter;
    prompter.choice_answer = 0;
    prompter.set_check = 1;
    EXPECT_EQ(detect_extended_dos(image, forty_track_bam(0xAC), options, prompter), kSpeedDos);
    ASSERT_EQ(prompter.choices.size(), 1u);
    EXPECT_EQ(prompter.choices[0].lines[0], "Extended D64 DOS auto-detect is");
    EXPECT_EQ(prompter.choices[0].selected, kDolphinDos);
    EXPECT_FALSE(prompter.choices[0].check_value);
    EXPECT_EQ(options[kOptAutoDetectDos], 1);
}

struct GeosCase {
    const char* signature;
    int border_track, border_sector;
    int expected;
};

class GeosDisk : public ::testing::TestWithParam<GeosCase> {};

TEST_P(GeosDisk, SignatureAndBorderBlock) {
    const GeosCase& c = GetParam();
    test::DiskBuilder b(kContainerD64);
    auto h = b.sector(18, 0);
    for (int i = 0; i < 11; ++i) {
        h[0xAD + i] = static_cast<std::uint8_t>(c.signature[i]);
    }
    h[0xAB] = static_cast<std::uint8_t>(c.border_track);
    h[0xAC] = static_cast<std::uint8_t>(c.border_sector);
    MemoryImage io(b.bytes(), false);
    SectorBuffer buffer;
    buffer.next_track = 7;
    buffer.next_sector = 9;
    EXPECT_EQ(detect_geos_disk(io, b.image(), buffer), c.expected);
    EXPECT_EQ(b.image().geos_disk, c.expected == 1);
    EXPECT_EQ(buffer.next_track, 7);
    EXPECT_EQ(buffer.next_sector, 9);
    if (c.expected == 1) {
        EXPECT_EQ(b.image().border_track, c.border_track);
        EXPECT_EQ(b.image().border_sector, c.border_sector);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeosDisk,
    ::testing::Values(GeosCase{"GEOS format", 19, 0, 1}, GeosCase{"geos FORMAT", 19, 18, 1},
                      GeosCase{"GEOS formit", 19, 0, 0}, GeosCase{"GEOS format", 0, 0, 0},
                      GeosCase{"GEOS format", 36, 0, 0}, GeosCase{"GEOS format", 19, 19, 0}));

}  // namespace
}  // namespace vellum::formats
