/*
 * Draws the track/sector grid shared by the BAM and error byte editors. It writes two rows of
 * track digits, then one row per shown sector with an optional two-digit sector label and one cell
 * per track. Each cell's character comes from the caller's BlockCell callback. Column positions
 * come from bam_track_column, and tracks whose column falls at or beyond the screen width are
 * skipped rather than clipped. The legend goes below the grid, and with sets the shown sector
 * range sits at the right of the same row.
 */
#include "editors/block_grid.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "editors/disk_editor_screen.h"
#include "ui/colours.h"
#include "ui/screen_services.h"
#include "ui/ui.h"

namespace vellum::editors {

void draw_block_grid(ui::Ui& ui, const formats::DiskImage& image, const BamView& view,
                     const BamCursor& cursor, std::string_view legend, const BlockCell& cell) {
    const std::uint8_t header = ui::colour(ui, ui::kEditorHeaderColour);
    const std::uint8_t data = ui::colour(ui, ui::kEditorDataColour);
    const std::uint8_t cursor_colour = ui::colour(ui, ui::kEditorCursorColour);
    const int cols = ui::screen(ui).cols();
    char text[32];
    for (int t = 1; t <= image.tracks; ++t) {
        const int col = bam_track_column(image, cols, t);
        if (col >= cols) {
            continue;
        }
        // The tens row is blank for tracks 1-9 and otherwise shows t / 10 % 10, so track 35 shows
        // 3 above the 5 of the ones row.
        ui::put_string_at(ui, kGridTensRow, col, t < 10 ? " " : std::to_string(t / 10 % 10),
                          header);
        std::snprintf(text, sizeof text, "%1.1d", t % 10);
        ui::put_string_at(ui, kGridOnesRow, col, text, header);
    }
    // With sets, set_size rows starting at view.first are drawn; otherwise every row up to the
    // image's largest sector count is drawn. The callback is asked for every track in every drawn
    // row.
    const int shown = view.has_sets ? view.set_size : bam_max_sectors(image);
    // Sector labels need at least two label columns; on narrower layouts the rows go unlabelled.
    const bool labels = bam_label_columns(image, cols) >= 2;
    for (int i = 0; i < shown; ++i) {
        const int sector = view.first + i;
        const int row = kGridTop + i;
        if (labels) {
            std::snprintf(text, sizeof text, "%2d", sector);
            ui::put_string_at(ui, row, 0, text, header);
        }
        for (int t = 1; t <= image.tracks; ++t) {
            const int col = bam_track_column(image, cols, t);
            if (col >= cols) {
                continue;
            }
            // The cursor colour needs both track and sector to match, so the cursor only shows
            // while its sector is in the drawn rows.
            const bool here = t == cursor.track && sector == cursor.sector;
            ui::put_string_at(ui, row, col, std::string(1, static_cast<char>(cell(t, sector))),
                              here ? cursor_colour : data);
        }
    }
    // With no row left below the grid the legend goes to the title row's end.
    int legend_row = kGridTop + shown;
    int legend_col = 1;
    if (legend_row >= editor_rows(ui)) {
        legend_row = 0;
        // The legend is right-aligned with two columns to spare. For example, a 20-character
        // legend on 80 columns starts at column 58.
        legend_col = std::max(0, cols - static_cast<int>(legend.size()) - 2);
    }
    ui::put_string_at(ui, legend_row, legend_col, std::string(legend), header);
    if (view.has_sets) {
        // The last sector is capped by the image maximum. For example, a set of 8 from sector 16
        // on a 21-sector image reads 16 to 20.
        const int last = std::min(view.first + view.set_size, bam_max_sectors(image)) - 1;
        std::snprintf(text, sizeof text, "Sectors %2.2d to %2.2d", view.first, last);
        ui::put_string_at(ui, legend_row, std::max(0, cols - 21), text, header);
    }
}

}  // namespace vellum::editors
