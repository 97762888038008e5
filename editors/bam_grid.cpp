// The BAM editor's grid rules: display sets, cells, cursor moves, the track
// operation and the blocks-free rewrite.
#include <algorithm>

#include "editors/bam_editor.h"
#include "formats/bam.h"
#include "formats/container_type.h"
#include "platform/key_codes.h"

namespace vellum::editors {

namespace {

// When a D81's tallest track doesn't fit the grid rows, its sectors are shown in sets of this
// many; bam_follow_cursor then picks the set, so sector 27 gives the set of sectors 20-39.
constexpr int kD81SetSize = 20;
// On a D71 this track is left out next to the directory track: set_blocks_free skips it and
// max_blocks_free drops one more track from its divisor.
constexpr int kD71SecondDirectoryTrack = 53;

// Gives 0 for any track outside 1..tracks, so callers can probe neighbours or odd input without
// their own bounds checks; sectors_per_track is indexed by the track number itself.
int sectors_of(const formats::DiskImage& image, int track) {
    return track >= 1 && track <= image.tracks ? image.sectors_per_track[track] : 0;
}

}  // namespace

// Scans every track; an image with no tracks gives 0.
int bam_max_sectors(const formats::DiskImage& image) {
    int most = 0;
    for (int t = 1; t <= image.tracks; ++t) {
        most = std::max(most, sectors_of(image, t));
    }
    return most;
}

BamView bam_view_for(const formats::DiskImage& image, int grid_rows, int sector) {
    BamView view;
    const int most = bam_max_sectors(image);
    // Only a D81 is ever split, and only when its tallest track needs more rows than the grid has;
    // any other type is shown whole even when taller than the grid.
    if (most <= grid_rows || image.type != formats::kContainerD81) {
        // Kept at least 1 so an image with no sectors still has a usable set size.
        view.set_size = std::max(1, most);
        return view;
    }
    view.has_sets = true;
    view.set_size = kD81SetSize;
    bam_follow_cursor(view, sector);
    return view;
}

bool bam_grid_fits(const formats::DiskImage& image, int editor_rows) {
    const int grid_rows = editor_rows - kBamFixedRows;
    // A whole view may be one row taller than grid_rows because the legend can move up onto the
    // title row. Only the size matters here, hence sector 0. A D81 shown in sets of 20 fits once
    // grid_rows is at least 19.
    return bam_view_for(image, grid_rows, 0).set_size <= grid_rows + 1;
}

// Rounds the sector down to a multiple of set_size (sets of 20: sector 27 gives first 20); a whole
// view keeps first at 0.
void bam_follow_cursor(BamView& view, int sector) {
    if (view.has_sets) {
        view.first = sector / view.set_size * view.set_size;
    }
}

bool bam_track_accessible(const formats::DiskImage& image, int track) {
    // Only a D81 with a partition set, meaning a non-zero first track, limits the tracks; every
    // other image allows them all.
    if (image.type != formats::kContainerD81 || image.partition_first_track == 0) {
        return true;
    }
    return track >= image.partition_first_track && track <= image.partition_last_track;
}

std::uint8_t bam_cell(const formats::DiskImage& image, int track, int sector,
                      std::uint8_t used_char, std::uint8_t free_char) {
    // Checked first, so a cell past the track's sectors stays blank even on a track outside the
    // partition; inside the track, the partition mark takes the place of the bitmap state.
    if (sector >= sectors_of(image, track)) {
        return ' ';
    }
    if (!bam_track_accessible(image, track)) {
        return kBamOutsidePartition;
    }
    return formats::is_block_free(image, track, sector) != 0 ? free_char : used_char;
}

void bam_move(const formats::DiskImage& image, BamCursor& cursor, BamMove move) {
    // A track with no sectors counts as 1 so the wrap arithmetic below keeps the sector at 0, not
    // -1.
    const int count = std::max(1, sectors_of(image, cursor.track));
    switch (move) {
        case BamMove::kUp:
            // Up and Down wrap within the track: on a 17-sector track Up from 0 goes to 16 and
            // Down from 16 goes to 0.
            cursor.sector = cursor.sector == 0 ? count - 1 : cursor.sector - 1;
            break;
        case BamMove::kDown:
            cursor.sector = cursor.sector + 1 >= count ? 0 : cursor.sector + 1;
            break;
        case BamMove::kFirst:
            cursor.sector = 0;
            break;
        case BamMove::kLast:
            cursor.sector = count - 1;
            break;
        case BamMove::kLeft:
        // The sector is kept while the track steps, wrapping between 1 and the last track. Tracks
        // too short for the current sector, or outside a D81 partition, are skipped, so from
        // sector 20 Right passes every 19-sector track. With at most `tracks` tries, the cursor
        // stays put when no track qualifies.
        case BamMove::kRight: {
            const int step = move == BamMove::kRight ? 1 : -1;
            int t = cursor.track;
            for (int tries = 0; tries < image.tracks; ++tries) {
                t += step;
                if (t > image.tracks) {
                    t = 1;
                } else if (t < 1) {
                    t = image.tracks;
                }
                if (sectors_of(image, t) > cursor.sector && bam_track_accessible(image, t)) {
                    cursor.track = t;
                    break;
                }
            }
            break;
        }
    }
}

bool bam_cursor_key(const formats::DiskImage& image, BamCursor& cursor, std::uint16_t key) {
    switch (key) {
        case platform::kKeyUp:
            bam_move(image, cursor, BamMove::kUp);
            return true;
        case platform::kKeyDown:
            bam_move(image, cursor, BamMove::kDown);
            return true;
        // The grid has no pages of its own, so PgUp acts like Home (sector 0) and PgDn like End
        // (the track's last sector).
        case platform::kKeyHome:
        case platform::kKeyPgUp:
            bam_move(image, cursor, BamMove::kFirst);
            return true;
        case platform::kKeyEnd:
        case platform::kKeyPgDn:
            bam_move(image, cursor, BamMove::kLast);
            return true;
        case platform::kKeyLeft:
            bam_move(image, cursor, BamMove::kLeft);
            return true;
        case platform::kKeyRight:
            bam_move(image, cursor, BamMove::kRight);
            return true;
        default:
            return false;
    }
}

void bam_track_operation(formats::DiskImage& image, const formats::DiskOptions& options, int track,
                         const BamView& view, int operation) {
    // Acts only on the rows in view: a D81 in sets with first 20 changes sectors 20-39 of the
    // track, while a whole view changes every sector. An unknown operation returns before touching
    // any block.
    const int first = view.has_sets ? view.first : 0;
    const int end = std::min(first + view.set_size, sectors_of(image, track));
    for (int s = first; s < end; ++s) {
        switch (operation) {
            case 1:
                formats::allocate_block(image, options, track, s);
                break;
            case 2:
                formats::free_block(image, options, track, s);
                break;
            case 3:
                formats::toggle_block(image, options, track, s);
                break;
            default:
                return;
        }
    }
}

std::uint32_t max_blocks_free(const formats::DiskImage& image) {
    // Each counted track's free count is one byte, so each adds at most 255; the directory track
    // is left out, and on a D71 one more. A 35-track D64 gives 34 × 255 = 8670; images too small
    // for this give 0.
    const int divisor = image.type == formats::kContainerD71 ? image.tracks - 2 : image.tracks - 1;
    return static_cast<std::uint32_t>(std::max(0, divisor)) * 255u;
}

void set_blocks_free(formats::DiskImage& image, std::uint16_t value) {
    const bool d71 = image.type == formats::kContainerD71;
    const int divisor = d71 ? image.tracks - 2 : image.tracks - 1;
    if (divisor <= 0) {
        return;
    }
    // Spread evenly, with the remainder going one apiece to the first counted tracks. For example,
    // 664 over 34 tracks gives 19 each, and 18 of them get 20, since 18×20 + 16×19 = 664.
    const int per = value / divisor;
    int rest = value % divisor;
    for (int t = 1; t <= image.tracks; ++t) {
        if (t == image.directory_track || (d71 && t == kD71SecondDirectoryTrack)) {
            continue;
        }
        int count = per;
        if (rest > 0) {
            ++count;
            --rest;
        }
        // Byte 0 of each track's BAM entry, indexed by track - 1, holds its free count. A count
        // above 255 is stored as 255, while blocks_free still records the full value.
        image.bam[static_cast<std::size_t>(t - 1)][0] =
            static_cast<std::uint8_t>(std::min(count, 255));
    }
    image.blocks_free = value;
}

int bam_label_columns(const formats::DiskImage& image, int cols) {
    constexpr int kLabelColumns = 3;
    const bool d64 = image.type == formats::kContainerD64;
    // On a D64 each of the first 35 tracks takes two columns (the track and the blank after it)
    // and later tracks one each; other types take one column per track. The labels get what is
    // left, at most 3: 80 columns with a 40-track D64 use 70 + 5 = 75, leaving 5, clamped to 3.
    const int width = d64 ? 2 * std::min<int>(image.tracks, kBamSeparatedTracks) +
                                std::max(0, image.tracks - kBamSeparatedTracks)
                          : image.tracks;
    return std::clamp(cols - width, 0, kLabelColumns);
}

int bam_track_column(const formats::DiskImage& image, int cols, int track) {
    const int base = bam_label_columns(image, cols);
    // Follows the widths in bam_label_columns: on a D64, track 35 sits at base + 68 and track 36
    // at base + 70.
    if (image.type == formats::kContainerD64) {
        return track <= kBamSeparatedTracks
                   ? base + 2 * (track - 1)
                   : base + 2 * kBamSeparatedTracks + (track - kBamSeparatedTracks - 1);
    }
    return base + track - 1;
}

}  // namespace vellum::editors
