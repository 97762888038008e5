// The track/sector grid the BAM and error byte editors share: the track
// numbers over the columns, the sector labels, one cell per block with the
// character the editor gives, the cursor, the legend and the shown set.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "editors/bam_editor.h"
#include "formats/disk_image.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::editors {

// The rows under the title: the status row, the two track-number rows, then
// the grid.
inline constexpr int kGridStatusRow = 1;
inline constexpr int kGridTensRow = 2;
inline constexpr int kGridOnesRow = 3;
inline constexpr int kGridTop = 4;

// The character of the cell of a block.
using BlockCell = std::function<std::uint8_t(int track, int sector)>;

void draw_block_grid(ui::Ui& ui, const formats::DiskImage& image, const BamView& view,
                     const BamCursor& cursor, std::string_view legend, const BlockCell& cell);

}  // namespace vellum::editors
