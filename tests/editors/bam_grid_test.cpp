// The BAM editor's grid rules without a screen.
#include <gtest/gtest.h>

#include "../formats/disk_fixture.h"
#include "editors/bam_editor.h"
#include "formats/bam.h"
#include "formats/container_type.h"

namespace vellum::editors {
namespace {

using formats::DiskImage;
using formats::test::DiskBuilder;

// The count spreads 100 over the 34 tracks other than 18: 34 × 2 = 68 leaves 32 extra blocks, one
// each for the lowest 32 tracks, which are 1–17 and 19–33. Tracks 34 and 35 keep 2.
TEST(BamGrid, SetBlocksFreeTo100OnA35TrackD64) {
    DiskBuilder disk(formats::kContainerD64);
    DiskImage& image = disk.image();
    // Byte 0 of each bam row is that track's free count. Track 18's value is saved so the loop can
    // show it is left as it was.
    const std::uint8_t track18 = image.bam[17][0];
    set_blocks_free(image, 100);
    for (int t = 1; t <= 35; ++t) {
        const int want = t == 18 ? track18 : (t <= 33 ? 3 : 2);
        EXPECT_EQ(image.bam[static_cast<std::size_t>(t - 1)][0], want) << "track " << t;
    }
    EXPECT_EQ(image.blocks_free, 100);
    // The bitmaps were not touched, so the counts now disagree with them.
    EXPECT_EQ(formats::check_bam_counts(image, false, disk.options()), 1);
}

// A D71 has two directory tracks, 18 and 53, so 68 tracks share the count. 68 × 2 + 5 gives every
// one of them 2, and the five lowest counted tracks, 1–5, get one more.
TEST(BamGrid, SetBlocksFreeSkipsBothD71DirectoryTracks) {
    DiskBuilder disk(formats::kContainerD71);
    DiskImage& image = disk.image();
    const std::uint8_t t18 = image.bam[17][0];
    const std::uint8_t t53 = image.bam[52][0];
    set_blocks_free(image, 68 * 2 + 5);
    EXPECT_EQ(image.bam[17][0], t18);
    EXPECT_EQ(image.bam[52][0], t53);
    EXPECT_EQ(image.bam[0][0], 3);   // among the first five tracks
    EXPECT_EQ(image.bam[5][0], 2);   // the sixth gets no extra
    EXPECT_EQ(image.bam[69][0], 2);  // the last
    EXPECT_EQ(image.blocks_free, 68 * 2 + 5);
}

// The expected maxima are 255 per counted track: 34 × 255 = 8670, 39 × 255 = 9945 with forty
// tracks, 68 × 255 = 17340 for a D71 and 79 × 255 = 20145 for a D81.
TEST(BamGrid, DialogMaximumPerKind) {
    struct Case {
        std::uint8_t type;
        bool forty;
        std::uint32_t most;
    };
    for (const Case& c :
         {Case{formats::kContainerD64, false, 8670}, Case{formats::kContainerD64, true, 9945},
          Case{formats::kContainerD71, false, 17340}, Case{formats::kContainerD81, false, 20145}}) {
        EXPECT_EQ(max_blocks_free(formats::test::make_geometry(c.type, c.forty)), c.most)
            << int(c.type) << (c.forty ? " forty" : "");
    }
}

// The last two arguments are the characters for the two map states. Track 18 has 19 sectors and
// track 35 has 17, so sectors 19 and 20 there lie past the track and show a blank. On the built
// disk, track 18 sector 0 and track 17 sector 20 are in different states.
TEST(BamGrid, CellsBelowTheSectorCountAreBlankAndTheRestFollowTheMap) {
    DiskBuilder disk(formats::kContainerD64);
    const DiskImage& image = disk.image();
    EXPECT_EQ(bam_cell(image, 18, 19, '*', '.'), ' ');
    EXPECT_EQ(bam_cell(image, 35, 20, '*', '.'), ' ');
    EXPECT_EQ(bam_cell(image, 17, 20, '*', '.'), '.');
    EXPECT_EQ(bam_cell(image, 18, 0, '*', '.'), '*');
}

TEST(BamGrid, D81TracksOutsideThePartitionShowTheirOwnCharacter) {
    DiskImage image = formats::test::make_geometry(formats::kContainerD81);
    // The partition fields are set by hand on a bare geometry: tracks 10–20 are inside, so track 9
    // is outside.
    image.partition_first_track = 10;
    image.partition_last_track = 20;
    image.partition_depth = 1;
    EXPECT_EQ(bam_cell(image, 9, 0, '*', '.'), kBamOutsidePartition);
    EXPECT_NE(bam_cell(image, 10, 0, '*', '.'), kBamOutsidePartition);
    // Track 20 is the partition's last track, so moving right wraps to its first track.
    BamCursor cursor{20, 5};
    bam_move(image, cursor, BamMove::kRight);
    EXPECT_EQ(cursor.track, 10);  // wraps past the tracks outside
}

TEST(BamGrid, CursorMoves) {
    const DiskImage image = formats::test::make_geometry(formats::kContainerD64);
    struct Case {
        BamCursor from;
        BamMove move;
        BamCursor to;
    };
    // Moving left or right keeps the sector and skips tracks too short to have it; up and down
    // wrap within a track. From 18/0, Up goes to sector 18, the last of that track's 19 sectors,
    // and kLast on track 31 lands on sector 16 of its 17.
    const Case cases[] = {
        {{17, 20}, BamMove::kRight, {1, 20}},  // no 21-sector track before 35
        {{1, 20}, BamMove::kLeft, {17, 20}},  {{35, 0}, BamMove::kRight, {1, 0}},
        {{1, 0}, BamMove::kLeft, {35, 0}},    {{18, 0}, BamMove::kUp, {18, 18}},
        {{18, 18}, BamMove::kDown, {18, 0}},  {{1, 7}, BamMove::kFirst, {1, 0}},
        {{31, 2}, BamMove::kLast, {31, 16}},
    };
    for (const Case& c : cases) {
        BamCursor cursor = c.from;
        bam_move(image, cursor, c.move);
        EXPECT_EQ(cursor.track, c.to.track) << c.from.track << "/" << c.from.sector;
        EXPECT_EQ(cursor.sector, c.to.sector) << c.from.track << "/" << c.from.sector;
    }
}

// A D64 or D71 is always whole; a D81 in two sets of 20 unless all 40 fit.
TEST(BamGrid, DisplaySetsOnlyForAD81WhoseRowsDoNotFit) {
    struct Case {
        std::uint8_t type;
        int grid_rows;
        int sector;
        bool sets;
        int size;
        int first;
    };
    // With 20 or 18 rows a D81's 40 sectors split into sets of 20. The cursor sector picks the
    // set: 25 and 20 are in the set starting at 20, and 19 is in the set starting at 0. A D64 or
    // D71 keeps one set of 21 however few rows there are.
    const Case cases[] = {
        {formats::kContainerD64, 43, 20, false, 21, 0},
        {formats::kContainerD64, 20, 20, false, 21, 0},
        {formats::kContainerD64, 18, 20, false, 21, 0},
        {formats::kContainerD71, 18, 20, false, 21, 0},
        {formats::kContainerD81, 43, 39, false, 40, 0},
        {formats::kContainerD81, 40, 39, false, 40, 0},
        {formats::kContainerD81, 20, 25, true, 20, 20},
        {formats::kContainerD81, 18, 19, true, 20, 0},
        {formats::kContainerD81, 18, 20, true, 20, 20},
    };
    for (const Case& c : cases) {
        const DiskImage image = formats::test::make_geometry(c.type);
        const BamView view = bam_view_for(image, c.grid_rows, c.sector);
        EXPECT_EQ(view.has_sets, c.sets) << int(c.type) << " rows " << c.grid_rows;
        EXPECT_EQ(view.set_size, c.size) << int(c.type) << " rows " << c.grid_rows;
        EXPECT_EQ(view.first, c.first) << int(c.type) << " rows " << c.grid_rows;
    }
    const DiskImage d81 = formats::test::make_geometry(formats::kContainerD81);
    BamView view = bam_view_for(d81, 20, 25);
    // Moving the cursor to sector 19 switches the view back to the lower set.
    bam_follow_cursor(view, 19);
    EXPECT_EQ(view.first, 0);
}

// Title, status and the two header rows above the grid; the legend shares
// the title row when no row is left below.
TEST(BamGrid, TheGridFitsBesideTheKeyBarOnlyWhenTheRowsAllowIt) {
    struct Case {
        std::uint8_t type;
        int editor_rows;
        bool fits;
    };
    // A D64's 21 sectors plus the four rows above need 25 editor rows, so 23 is too few. A D81
    // shown in sets of 20 needs 24.
    const Case cases[] = {
        {formats::kContainerD64, 23, false}, {formats::kContainerD64, 25, true},
        {formats::kContainerD71, 24, false}, {formats::kContainerD71, 48, true},
        {formats::kContainerD81, 23, false}, {formats::kContainerD81, 24, true},
        {formats::kContainerD81, 25, true},  {formats::kContainerD81, 44, true},
    };
    for (const Case& c : cases) {
        const DiskImage image = formats::test::make_geometry(c.type);
        EXPECT_EQ(bam_grid_fits(image, c.editor_rows), c.fits)
            << int(c.type) << " rows " << c.editor_rows;
    }
}

TEST(BamGrid, TrackOperationOnAD64OnFewRowsChangesTheWholeTrack) {
    DiskBuilder disk(formats::kContainerD64);
    DiskImage& image = disk.image();
    // The last argument picks the operation. With 18 rows a D64 still has no sets, so operations 1
    // and 2 act on all 21 sectors of track 1, and afterwards the free count is 21 again.
    bam_track_operation(image, disk.options(), 1, bam_view_for(image, 18, 0), 1);
    for (int s = 0; s < 21; ++s) {
        EXPECT_EQ(formats::is_block_free(image, 1, s), 0) << s;
    }
    bam_track_operation(image, disk.options(), 1, bam_view_for(image, 18, 0), 2);
    for (int s = 0; s < 21; ++s) {
        EXPECT_EQ(formats::is_block_free(image, 1, s), 1) << s;
    }
    EXPECT_EQ(image.bam[0][0], 21);
}

TEST(BamGrid, TrackOperationOnTheLowerD81SetChangesThatSetOnly) {
    DiskBuilder disk(formats::kContainerD81);
    DiskImage& image = disk.image();
    // 20 rows with the cursor on sector 0 give the lower set, sectors 0–19, so the operations
    // leave sectors 20–39 free.
    const BamView view = bam_view_for(image, 20, 0);
    bam_track_operation(image, disk.options(), 5, view, 1);
    for (int s = 0; s < 40; ++s) {
        EXPECT_EQ(formats::is_block_free(image, 5, s), s < 20 ? 0 : 1) << s;
    }
    bam_track_operation(image, disk.options(), 5, view, 3);
    for (int s = 0; s < 20; ++s) {
        EXPECT_EQ(formats::is_block_free(image, 5, s), 1) << s;
    }
    // Without sets the whole track.
    bam_track_operation(image, disk.options(), 6, bam_view_for(image, 43, 0), 1);
    EXPECT_EQ(formats::is_block_free(image, 6, 39), 0);
}

}  // namespace
}  // namespace vellum::editors
