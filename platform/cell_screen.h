// The text-mode "video memory": a grid of CP437 character bytes with DOS
// attribute bytes, plus the hardware cursor. Every layer draws into it; a
// console back end shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellum::platform {

// One screen cell: a CP437 byte and a DOS attribute (bits 0-3 foreground with
// bit 3 bright, bits 4-6 background, bit 7 blink).
struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
};

inline bool operator==(const Cell& a, const Cell& b) {
    return a.ch == b.ch && a.attr == b.attr;
}
inline bool operator!=(const Cell& a, const Cell& b) {
    return !(a == b);
}

// Cursor shapes of the text modes. Hidden is the "start line 0x20" shape.
enum class CursorShape : uint8_t { Underline, HalfBlock, FullBlock, Hidden };

inline constexpr int kDefaultCols = 80;
inline constexpr int kDefaultRows = 25;

class CellScreen {
  public:
    CellScreen() : CellScreen(kDefaultCols, kDefaultRows) {}
    CellScreen(int cols, int rows) { resize(cols, rows); }

    int cols() const { return cols_; }
    int rows() const { return rows_; }

    // Cell access; col/row must be inside the screen (checked: out-of-range
    // access returns a scratch cell so a stray write cannot corrupt memory).
    Cell& at(int col, int row) {
        if (!contains(col, row)) {
            scratch_ = Cell{};
            return scratch_;
        }
        return cells_[static_cast<std::size_t>(row) * cols_ + col];
    }
    const Cell& at(int col, int row) const {
        if (!contains(col, row)) {
            return blank_;
        }
        return cells_[static_cast<std::size_t>(row) * cols_ + col];
    }
    bool contains(int col, int row) const {
        return col >= 0 && row >= 0 && col < cols_ && row < rows_;
    }
    // Whole rows, for block copies (window save/restore). Null when out of range.
    Cell* row_data(int row) {
        return row >= 0 && row < rows_ ? &cells_[static_cast<std::size_t>(row) * cols_] : nullptr;
    }
    const Cell* row_data(int row) const {
        return row >= 0 && row < rows_ ? &cells_[static_cast<std::size_t>(row) * cols_] : nullptr;
    }

    // New size; the old contents stay at the top left, new cells are `fill`.
    // Sizes below 1 are raised to 1. The cursor is clamped into the screen.
    void resize(int cols, int rows, Cell fill = Cell{});
    void clear(Cell fill = Cell{});

    int cursor_col() const { return cursor_col_; }
    int cursor_row() const { return cursor_row_; }
    void set_cursor(int col, int row);
    bool cursor_shown() const { return cursor_shown_; }
    void set_cursor_shown(bool shown) { cursor_shown_ = shown; }
    CursorShape cursor_shape() const { return cursor_shape_; }
    void set_cursor_shape(CursorShape shape) { cursor_shape_ = shape; }
    // What the user sees: shown and not the hidden shape.
    bool cursor_visible() const { return cursor_shown_ && cursor_shape_ != CursorShape::Hidden; }

  private:
    int cols_ = 0;
    int rows_ = 0;
    std::vector<Cell> cells_;
    int cursor_col_ = 0;
    int cursor_row_ = 0;
    bool cursor_shown_ = true;
    CursorShape cursor_shape_ = CursorShape::Underline;
    Cell scratch_{};
    static inline const Cell blank_{};
};

}  // namespace vellum::platform
