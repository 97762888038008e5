#pragma once
// The BAM editor: the block allocation map of a D64, D71 or D81 as a grid of
// tracks (columns) and sectors (rows), with the bit, track and blocks-free
// commands. The grid rules are plain functions; bam_editor runs the screen.
#include <array>
#include <cstdint>

#include "editors/editor_target.h"
#include "formats/disk_image.h"
#include "formats/disk_options.h"
#include "formats/prompter.h"
#include "ui/commands.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::editors {

inline constexpr int kBamHelpTopic = 5;  // the Emulator menu's "BAM edit" topic

// The display characters of options 98 (used) and 99 (free).
inline constexpr std::array<std::uint8_t, 6> kBamUsedCharacters = {'*', '+', 0xFE, 0x04, 'O', 'X'};
inline constexpr std::array<std::uint8_t, 5> kBamFreeCharacters = {0xFA, 0xF9, '-', '.', ' '};
inline constexpr std::uint8_t kBamOutsidePartition = 0xB0;

// The rows of sectors the grid shows at once and which of them now.
struct BamView {
    int set_size = 21;  // sectors per display set
    int first = 0;      // first sector of the shown set
    bool has_sets = false;
};

// The sectors of the largest track.
int bam_max_sectors(const formats::DiskImage& image);
// A D64 or D71 is shown whole; a D81 whole when its 40 rows fit, else in
// two sets of 20, the one that holds the sector.
BamView bam_view_for(const formats::DiskImage& image, int grid_rows, int sector);
// Title, status, two header rows and the legend; the legend may share the
// title row when the grid leaves none below it.
inline constexpr int kBamFixedRows = 5;
// False when the grid with title, status and headers needs the rows of the
// function-key bar (a D64 or D81 on 25 rows).
bool bam_grid_fits(const formats::DiskImage& image, int editor_rows);
// The set that holds the sector.
void bam_follow_cursor(BamView& view, int sector);

// Where the grid goes on a screen `cols` wide: the sector label columns (up
// to 3, fewer when the tracks need them) and each track's column; on a D64
// tracks 1-35 are followed by a blank column.
inline constexpr int kBamSeparatedTracks = 35;
int bam_label_columns(const formats::DiskImage& image, int cols);
int bam_track_column(const formats::DiskImage& image, int cols, int track);

// The character of a cell (blank below a track's sector count).
std::uint8_t bam_cell(const formats::DiskImage& image, int track, int sector,
                      std::uint8_t used_char, std::uint8_t free_char);
bool bam_track_accessible(const formats::DiskImage& image, int track);

struct BamCursor {
    int track = 18;
    int sector = 0;
};
enum class BamMove { kUp, kDown, kFirst, kLast, kLeft, kRight };
void bam_move(const formats::DiskImage& image, BamCursor& cursor, BamMove move);
// The grid's cursor keys (arrows, Home, End, PgUp, PgDn), shared with the
// error byte editor; false for any other key.
bool bam_cursor_key(const formats::DiskImage& image, BamCursor& cursor, std::uint16_t key);

// " Change Track " entries: 1 set all on, 2 clear all, 3 toggle.
void bam_track_operation(formats::DiskImage& image, const formats::DiskOptions& options, int track,
                         const BamView& view, int operation);

// The dialog's maximum: (tracks - 1) x 255, on a D71 (tracks - 2) x 255.
std::uint32_t max_blocks_free(const formats::DiskImage& image);
// The per-track free counts rewritten to add up to the value (the directory
// track, and D71 track 53, skipped); blocks free set; bitmaps unchanged.
void set_blocks_free(formats::DiskImage& image, std::uint16_t value);

// " Set Blocks Free " over the image's counts (Reset recounts them from the
// bitmaps); true when they changed.
bool set_blocks_free_dialog(ui::Ui& ui, formats::DiskImage& image,
                            const formats::DiskOptions& options);

// The editor on an open image whose BAM has been read. `start` is the
// cursor's start. Answers 1 when the BAM was written.
struct BamEditorRequest {
    EditorTarget& target;
    formats::DiskOptions options;
    formats::Prompter& prompter;
    int start_track = 0;
    int start_sector = 0;
};
int bam_editor(ui::Ui& ui, BamEditorRequest& request);

// The editor's command table, for the check that every cell and item is
// handled and has help.
ui::CommandTableSummary bam_editor_commands();

}  // namespace vellum::editors
