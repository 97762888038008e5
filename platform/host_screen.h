// The host screen: what a command's output left on the terminal, kept as a
// grid of CP437 cells of the screen's size so that the main program can show
// it wherever no panel is drawn. It reads terminal output (text, CR/LF, the
// common escape sequences) and stays the same size whatever the bytes are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cell_screen.h"

namespace vellum::platform {

class HostScreen {
  public:
    static constexpr int kMaxColumns = 1000;
    static constexpr int kMaxRows = 1000;

    HostScreen() : HostScreen(kDefaultCols, kDefaultRows) {}
    HostScreen(int cols, int rows);

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    int cursor_col() const { return cursor_col_; }
    int cursor_row() const { return cursor_row_; }

    // Out-of-range reads give a blank; out-of-range writes do nothing.
    Cell at(int col, int row) const;
    void put(int col, int row, Cell cell);
    void set_cursor(int col, int row);

    // Terminal output. With `newline_mode` a line feed also returns the
    // carriage (output not translated by a terminal's ONLCR).
    void feed(std::string_view bytes);
    void set_newline_mode(bool on) { newline_mode_ = on; }

    // Another screen size: the columns are cut or padded; rows go from the
    // top while the cursor would fall off the bottom, else from the bottom.
    void resize(int cols, int rows);
    // Scrolls the whole screen up so that the cursor is at `row` or above:
    // what the command wrote stays visible above that row.
    void settle_above(int row);
    void clear();

  private:
    enum class State : uint8_t { Ground, Escape, EscapeSkip, Csi, String, StringEscape };

    Cell& cell(int col, int row) {
        return cells_[static_cast<size_t>(row) * static_cast<size_t>(cols_) +
                      static_cast<size_t>(col)];
    }
    void print(uint8_t ch);
    void control(uint8_t byte);
    void line_feed();
    void reverse_line_feed();
    void scroll(int top, int bottom, int lines);
    void scroll_up(int top, int bottom, int lines);
    void scroll_down(int top, int bottom, int lines);
    void erase(int col_from, int row_from, int col_to, int row_to);
    void escape(uint8_t byte);
    void csi(uint8_t final_byte);
    void set_private_mode(int mode, bool on);
    int param(size_t i, int fallback) const;

    int cols_ = 0;
    int rows_ = 0;
    std::vector<Cell> cells_;
    int cursor_col_ = 0;
    int cursor_row_ = 0;
    bool wrap_pending_ = false;
    bool newline_mode_ = false;
    int scroll_top_ = 0;
    int scroll_bottom_ = 0;  // inclusive
    int saved_col_ = 0;
    int saved_row_ = 0;

    // The main screen while a program uses the alternate one.
    bool alternate_ = false;
    std::vector<Cell> main_cells_;
    int main_col_ = 0;
    int main_row_ = 0;

    State state_ = State::Ground;
    std::string utf8_;  // an unfinished UTF-8 sequence, at most 4 bytes
    static constexpr size_t kMaxParams = 16;
    std::vector<int> params_;
    bool private_marker_ = false;
};

// The screen and the small state that go with it between runs of the main
// program, as the bytes of a carried file.
struct CarriedScreen {
    HostScreen screen;
    std::string previous_directory;  // where "cd -" goes back to
};

std::string encode_carried_screen(const CarriedScreen& carried);
// False when the bytes are not a carried screen (too short, wrong mark, a
// size out of range or cells missing); `carried` is then unchanged.
bool decode_carried_screen(std::string_view bytes, CarriedScreen& carried);

// The carried file behind an inherited descriptor: read whole (at most a
// size a screen can take), or replaced.
bool read_carried_file(int fd, std::string& bytes);
bool write_carried_file(int fd, std::string_view bytes);

// The descriptor of the carried screen file named in the environment
// (VELLUM_SCREEN_FD), or -1.
inline constexpr const char* kScreenFdVariable = "VELLUM_SCREEN_FD";
int carried_screen_descriptor();

}  // namespace vellum::platform
