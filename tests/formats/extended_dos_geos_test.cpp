#include <gtest/gtest.h>

#include <array>
#include <string>

#include "disk_fixture.h"
#include "formats/bam.h"

namespace vellum::formats {
namespace {

using test::default_options;
using test::make_geometry;
using test::RecordingPrompter;

using Sector = std::array<std::uint8_t, kSectorSize>;

// The header sector of a 40-track disk as each DOS formats it: 1541 header
// fields, the disk name "TEST DISK" with id "AB" and DOS type "2A" at the
// layout's label place, and tracks 36-40 all free (17 sectors: 0xFF 0xFF 0x01)
// at the layout's BAM place. ProLogic writes 0x50 as DOS version byte.
Sector formatted_header(int kind) {
    Sector s{};
    s[0] = 18;
    s[1] = 1;
    s[2] = kind == kPrologicDos ? 0x50 : 0x41;
    const std::size_t label_at = kind == kPrologicDos ? 0xA4 : 0x90;
    const std::string name = "TEST DISK";
    for (std::size_t i = 0; i < 16; ++i) {
        s[label_at + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0xA0;
    }
    const std::uint8_t tail[] = {0xA0, 0xA0, 'A', 'B', 0xA0, '2', 'A', 0xA0, 0xA0, 0xA0, 0xA0};
    for (std::size_t i = 0; i < sizeof tail; ++i) {
        s[label_at + 16 + i] = tail[i];
    }
    const std::size_t bam_at = kind == kSpeedDos ? 0xC0 : kind == kDolphinDos ? 0xAC : 0x90;
    for (std::size_t k = 0; k < 5; ++k) {
        s[bam_at + 4 * k] = 17;
        s[bam_at + 4 * k + 1] = 0xFF;
        s[bam_at + 4 * k + 2] = 0xFF;
        s[bam_at + 4 * k + 3] = 0x01;
    }
    return s;
}

struct ScoreCase {
    const char* what;
    Sector sector;
    std::array<int, 3> scores;  // Speed, Dolphin, ProLogic
    int best;
};

// Each expected score is worked out step by step from the scoring rules:
// (1) DOS version byte, (2) per track +-1 for the last bitmap byte and +-1 for
// the count, (3) +-1 bit sum equal to count sum, +-1 neither above 85,
// (4) -1 for a zero among the 16 name bytes at 0x90 (Speed, Dolphin) or 0xA4
// (ProLogic), (5) +1 for the fill bytes at 0xA1, 0xA7-0xAA (0xB5, 0xBB-0xBE)
// all 0xA0, (6) a tie goes one up to the layout with bits against one without.
class ExtendedDosScore : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ExtendedDosScore, FollowsTheRules) {
    const ScoreCase& c = GetParam();
    const ExtendedDosScores r = score_extended_dos(c.sector);
    EXPECT_EQ(r.score, c.scores) << c.what;
    EXPECT_EQ(best_extended_dos(r), c.best) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Sectors, ExtendedDosScore,
    ::testing::Values(
        // Every layout: (1) 0, (2) 5 x (+1 +1) = 10, (3) 0 = 0 and 0 <= 85: +2,
        // (4) zero name bytes: -1, (5) none, (6) no bits anywhere: 11 each; the
        // first positive score is Speed DOS and none exceeds it.
        ScoreCase{"all zero", Sector{}, {11, 11, 11}, kSpeedDos},
        // Speed: 1 + 10 + 2 + 0 + 1 = 14, bits 85. Dolphin, all zero entries:
        // 1 + 10 + 2 + 0 + 1 = 14, no bits. ProLogic reads the name as its BAM:
        // every count and last byte above limits (-10), sums 511 against 25 and
        // above 85 (-2), a zero at 0xAB (-1), no fill (0): -13. (6) Speed = 15.
        ScoreCase{"formatted by Speed DOS", formatted_header(kSpeedDos), {15, 14, -13}, kSpeedDos},
        // As above with Speed and Dolphin swapped; (6) Dolphin = 14 + 1 = 15.
        ScoreCase{
            "formatted by Dolphin DOS", formatted_header(kDolphinDos), {14, 15, -13}, kDolphinDos},
        // Speed: 0 + 10 + 2 + 0 (0x90-0x9F hold the BAM, no zero) + 0 (0xA1
        // is 0xFF) = 12. Dolphin reads the name as its BAM: counts 'K' and 0xA0
        // above 17 (-5), last bytes 0xA0, 0xA0, 'B', 0xA0 above 1 and a zero
        // (-4 + 1), sums 715 against 21 and above 85 (-2), (4) and (5) as
        // Speed: -10. ProLogic: 1 + 10 + 2 + 0 + 1 = 14.
        ScoreCase{"formatted by ProLogic DOS",
                  formatted_header(kPrologicDos),
                  {12, -10, 14},
                  kPrologicDos}));

TEST(ExtendedDos, ThirtyFiveTracksIsSpeedDosWithoutAsking) {
    const DiskImage image = make_geometry(kContainerD64);
    const DiskOptions options = default_options();  // always ask
    RecordingPrompter prompter;
    const ExtendedDosDecision d =
        detect_extended_dos(image, formatted_header(kDolphinDos), options, prompter);
    EXPECT_EQ(d.kind, kSpeedDos);
    EXPECT_FALSE(d.asked);
    EXPECT_TRUE(prompter.choices.empty());
}

TEST(ExtendedDos, AutoDetectTakesTheBestLayoutWithoutAsking) {
    const DiskImage image = make_geometry(kContainerD64, true);
    DiskOptions options = default_options();
    options.auto_detect_dos = true;
    RecordingPrompter prompter;
    for (const int kind : {kSpeedDos, kDolphinDos, kPrologicDos}) {
        const ExtendedDosDecision d =
            detect_extended_dos(image, formatted_header(kind), options, prompter);
        EXPECT_EQ(d.kind, kind);
        EXPECT_FALSE(d.asked);
    }
    EXPECT_TRUE(prompter.choices.empty());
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

// An all-zero header scores 11 for every layout (see above): tied, so even
// with auto-detect on the user decides; Esc takes the default DOS type.
class TiedImage : public ::testing::TestWithParam<TieCase> {};

TEST_P(TiedImage, AlwaysAsksAndTakesTheAnswerOrTheDefault) {
    const TieCase& c = GetParam();
    const DiskImage image = make_geometry(kContainerD64, true);
    DiskOptions options = default_options();
    options.auto_detect_dos = true;
    options.default_extended_dos = static_cast<std::uint8_t>(c.default_kind);
    RecordingPrompter prompter;
    prompter.choice_answer = c.answer;
    const ExtendedDosDecision d = detect_extended_dos(image, Sector{}, options, prompter);
    EXPECT_EQ(d.kind, c.expected);
    EXPECT_TRUE(d.asked);
    EXPECT_TRUE(d.auto_detect);  // the check box left as it started
    ASSERT_EQ(prompter.choices.size(), 1u);
    const ExtendedDosQuestion& q = prompter.choices[0];
    EXPECT_EQ(q.reason, DosQuestionReason::kUndetermined);
    EXPECT_EQ(q.scores, (std::array<int, 3>{11, 11, 11}));
    EXPECT_EQ(q.preselected, kSpeedDos);
    EXPECT_TRUE(q.auto_detect);
}

INSTANTIATE_TEST_SUITE_P(Answers, TiedImage,
                         ::testing::Values(TieCase{1, 0, kDolphinDos}, TieCase{2, 0, kPrologicDos},
                                           TieCase{-1, 2, kPrologicDos},
                                           TieCase{-1, 1, kDolphinDos}, TieCase{-1, 9, kSpeedDos}));

// With "always ask" even a clear layout is asked for, the best one preselected;
// the check box comes back in the decision for the caller to keep.
TEST(ExtendedDos, AlwaysAskSettingAsksAndReturnsTheCheckBox) {
    const DiskImage image = make_geometry(kContainerD64, true);
    const DiskOptions options = default_options();
    for (const int check : {0, 1}) {
        RecordingPrompter prompter;
        prompter.choice_answer = kSpeedDos;
        prompter.set_check = check;
        const ExtendedDosDecision d =
            detect_extended_dos(image, formatted_header(kDolphinDos), options, prompter);
        EXPECT_EQ(d.kind, kSpeedDos);
        EXPECT_TRUE(d.asked);
        EXPECT_EQ(d.auto_detect, check == 1);
        ASSERT_EQ(prompter.choices.size(), 1u);
        const ExtendedDosQuestion& q = prompter.choices[0];
        EXPECT_EQ(q.reason, DosQuestionReason::kAutoDetectOff);
        EXPECT_EQ(q.scores, (std::array<int, 3>{14, 15, -13}));
        EXPECT_EQ(q.preselected, kDolphinDos);
        EXPECT_FALSE(q.auto_detect);
    }
}

// No positive score: the question preselects Speed DOS.
TEST(ExtendedDos, NoPositiveScorePreselectsSpeedDos) {
    Sector s{};
    s.fill(0xFF);  // every count and last bitmap byte out of range, sums above 85
    const ExtendedDosScores r = score_extended_dos(s);
    ASSERT_EQ(best_extended_dos(r), -1);
    const DiskImage image = make_geometry(kContainerD64, true);
    DiskOptions options = default_options();
    options.auto_detect_dos = true;
    RecordingPrompter prompter;
    prompter.choice_answer = kPrologicDos;
    EXPECT_EQ(detect_extended_dos(image, s, options, prompter).kind, kPrologicDos);
    ASSERT_EQ(prompter.choices.size(), 1u);
    EXPECT_EQ(prompter.choices[0].preselected, kSpeedDos);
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
