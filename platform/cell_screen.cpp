/*
 * Resizes, clears and places the cursor on the grid. resize copies the overlapping top-left block
 * into a new buffer filled with fill; on the first call rows_ and cols_ are 0, so nothing is
 * copied.
 */
#include "platform/cell_screen.h"

#include <algorithm>

namespace vellum::platform {

void CellScreen::resize(int cols, int rows, Cell fill) {
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    std::vector<Cell> cells(static_cast<std::size_t>(cols) * rows, fill);
    for (int r = 0; r < std::min(rows, rows_); ++r) {
        for (int c = 0; c < std::min(cols, cols_); ++c) {
            cells[static_cast<std::size_t>(r) * cols + c] =
                cells_[static_cast<std::size_t>(r) * cols_ + c];
        }
    }
    cells_ = std::move(cells);
    cols_ = cols;
    rows_ = rows;
    // Must follow the size update: a cursor at column 79 lands on column 39 when the width drops
    // to 40.
    set_cursor(cursor_col_, cursor_row_);
}

void CellScreen::clear(Cell fill) {
    std::fill(cells_.begin(), cells_.end(), fill);
}

void CellScreen::set_cursor(int col, int row) {
    cursor_col_ = std::clamp(col, 0, cols_ - 1);
    cursor_row_ = std::clamp(row, 0, rows_ - 1);
}

}  // namespace vellum::platform
