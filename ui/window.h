// Windows: the style template, the six window kinds, the 19-slot window table
// with its stack, saving and restoring the covered screen area with margins
// and drop shadow, frames, titles, separators and the progress bar.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cell_screen.h"
#include "ui/control.h"

namespace vellum::ui {

struct Ui;

inline constexpr int kWindowSlots = 19;
inline constexpr int kMaxTitle = 61;

// Inclusive screen rectangle; empty when right < left or bottom < top.
struct Rect {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool empty() const { return right < left || bottom < top; }
    bool contains(int col, int row) const {
        return col >= left && col <= right && row >= top && row <= bottom;
    }
};

enum PositionMode : uint8_t { kPositionAt = 0, kPositionCentred = 1, kPositionUpperCentre = 2 };
enum FrameStyle : uint8_t { kFrameNone = 0, kFrameDouble = 1, kFrameSingle = 2 };
enum TitleAlignment : uint8_t { kTitleLeft = 0, kTitleCentre = 1, kTitleRight = 2 };

// Window kinds.
enum WindowKind : uint8_t {
    kKindPlain = 0,
    kKindInfo = 1,
    kKindAttention = 2,
    kKindArea = 3,
    kKindDialog2 = 4,
    kKindMenu = 5,
};

struct WindowColours {
    uint8_t frame = 0;
    uint8_t title = 0;
    uint8_t text = 0;
    uint8_t emphasis = 0;   // markup B
    uint8_t underline = 0;  // markup U
    uint8_t alternate = 0;  // markup I, input fields
    uint8_t progress = 0;
    std::array<uint8_t, 4> control = {};
    uint8_t selection = 0;
};

// The template describing the next window to be drawn.
struct WindowStyle {
    uint8_t kind = kKindPlain;
    uint8_t position_mode = kPositionCentred;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    uint8_t frame_style = kFrameDouble;
    int margin_x = 0;
    int margin_y = 0;
    bool shadow = true;
    bool save_background = true;
    bool clear = true;
    std::string title;
    bool title_shown = true;
    uint8_t title_alignment = kTitleCentre;
    int text_inset = 1;
    WindowColours colours;
    std::array<bool, 3> extra_flags = {};
    int time_out = 0;
};

// Markup state bits of a window (alignment in bits 0 and 1).
inline constexpr uint8_t kAlignMask = 0x03;
inline constexpr uint8_t kTextLeft = 0;
inline constexpr uint8_t kTextCentred = 1;
inline constexpr uint8_t kTextRight = 2;
inline constexpr uint8_t kTextNone = 3;
inline constexpr uint8_t kTextEmphasis = 0x04;
inline constexpr uint8_t kTextUnderline = 0x08;
inline constexpr uint8_t kTextBlink = 0x10;
inline constexpr uint8_t kTextAlternate = 0x20;

struct Window {
    bool open = false;
    uint8_t kind = kKindPlain;
    Rect frame;  // outer rectangle after clipping
    Rect area;   // text area
    Rect saved;  // area saved and restored
    uint8_t frame_style = kFrameNone;
    uint8_t title_alignment = kTitleCentre;
    int text_inset = 1;
    int second_inset = 0;
    WindowColours colours;
    int cursor_col = 0;
    int cursor_row = 0;
    int time_out = 0;
    uint8_t text_state = kTextNone;
    std::vector<platform::Cell> saved_cells;
    DialogState dialog;
    int progress_length = -1;  // last drawn filled length
    // Where the window was asked to be (before clipping) and how it saves
    // and shades, so that a resized screen can place it again.
    uint8_t position_mode = kPositionAt;
    int wanted_left = 0;
    int wanted_top = 0;
    int wanted_width = 1;
    int wanted_height = 1;
    int margin_x = 0;
    int margin_y = 0;
    bool shadow = false;
    // What the window shows, wanted_width x wanted_height cells, as last seen
    // on the screen where no other window covered it.
    std::vector<platform::Cell> face;
};

// Starts the window system when it is not running yet; answers the video mode
// in the high byte and the row count in the low byte.
int initialise_window_system(Ui& ui);

// Fills the template for a kind; answers the kind's selection attribute.
uint8_t set_window_kind(Ui& ui, int kind);

// Opening answers the handle (1 to 19), or 0 when the exit hook returned.
int open_window_centred(Ui& ui, std::string_view title, int width, int height, int kind,
                        bool separator = false);
int open_window_at(Ui& ui, std::string_view title, int left, int top, int width, int height,
                   int kind, bool separator = false);
int open_window_upper_centre(Ui& ui, std::string_view title, int width, int height, int kind,
                             bool separator = false);
int open_window_at_double(Ui& ui, std::string_view title, int left, int top, int width, int height,
                          int kind);
// Unframed area with its own text attribute (kind 3).
int paint_area(Ui& ui, int left, int top, int width, int height, uint8_t attribute);
// Draws the window the template describes.
int draw_window(Ui& ui);

void close_window(Ui& ui, int handle);

// Copies what every open window shows, where no window above covers it, into
// its face: done before each wait for input, when the screen is complete.
void remember_window_faces(Ui& ui);
// After the screen changed size and what lies under the windows has been drawn
// again: every window that saves its background is placed again at the new
// size, from the bottom of the stack up, over what is there now.
void place_windows_again(Ui& ui);
void close_all_windows(Ui& ui);

// The window of a handle, or null for 0, out of range or a free slot.
Window* window_of(Ui& ui, int handle);
int open_window_count(const Ui& ui);
// Handles from the bottom of the stack to the top.
std::vector<int> window_stack(const Ui& ui);

void clear_window(Ui& ui, int handle);
enum ScrollDirection { kScrollUp = 0, kScrollDown = 1 };
void scroll_window(Ui& ui, int handle, int lines, int direction);
void set_text_cursor(Ui& ui, int handle, int col, int row);
// Column in the high byte, row in the low byte.
int get_text_cursor(Ui& ui, int handle);

void draw_separator(Ui& ui, int handle, int row);
void put_string_at(Ui& ui, int row, int col, std::string_view text, uint8_t attribute);
void set_attributes(Ui& ui, int left, int top, int right, int bottom, uint8_t attribute);

void progress_scale(Ui& ui, int handle, int row);
void progress_update(Ui& ui, int handle, int row, uint32_t done, uint32_t total);

}  // namespace vellum::ui
