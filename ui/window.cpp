/*
 * Manages a stack of text windows drawn straight onto the console's cell screen. A caller fills
 * ui.style, through set_window_kind and the open helpers. draw_window then takes the lowest free
 * slot, places and clips the frame, and saves the cells beneath it, margins and drop shadow
 * included. It paints the shadow, frame and title and pushes the slot onto ui.stack. close_window
 * copies the saved cells back and removes the slot from the stack wherever it sits. Before a new
 * window covers others, remember_window_faces records what each open window shows, so that after a
 * resize place_windows_again can save the new background and repaint every face at its recomputed
 * place.
 */
#include "ui/window.h"

#include <algorithm>
#include <new>

#include "platform/console.h"
#include "ui/controls.h"
#include "ui/screen_services.h"
#include "ui/ui.h"

namespace vellum::ui {

namespace {

// By the way draw_frame indexes them, the six entries of a row are top-left, horizontal,
// top-right, vertical, bottom-left and bottom-right; the row is chosen by frame_style.
constexpr std::array<std::array<uint8_t, 6>, 3> kFrameChars = {{
    {' ', ' ', ' ', ' ', ' ', ' '},
    {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC},
    {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9},
}};

// Each edge is clamped separately, so a rectangle lying wholly off screen can come out with left >
// right or top > bottom, and the inclusive loops then do nothing.
Rect clip_to_screen(const Rect& r, int cols, int rows) {
    Rect c = r;
    c.left = std::max(c.left, 0);
    c.top = std::max(c.top, 0);
    c.right = std::min(c.right, cols - 1);
    c.bottom = std::min(c.bottom, rows - 1);
    return c;
}

// Bounds are inclusive, and nothing is clipped here: callers pass rectangles that are already on
// screen.
void fill(platform::CellScreen& s, const Rect& r, uint8_t ch, uint8_t attr) {
    for (int row = r.top; row <= r.bottom; ++row) {
        for (int col = r.left; col <= r.right; ++col) {
            s.at(col, row) = platform::Cell{ch, attr};
        }
    }
}

void draw_frame(Ui& ui, const Window& w, bool clear_inside) {
    auto& s = screen(ui);
    const Rect& f = w.frame;
    // A frameless window has no border cells, so clearing covers the whole rectangle.
    if (w.frame_style == kFrameNone) {
        if (clear_inside) {
            fill(s, f, ' ', w.colours.text);
        }
        return;
    }
    const auto& ch = kFrameChars[w.frame_style];
    const uint8_t fc = w.colours.frame;
    for (int row = f.top; row <= f.bottom; ++row) {
        const bool top = row == f.top;
        const bool bottom = row == f.bottom;
        for (int col = f.left; col <= f.right; ++col) {
            const bool left = col == f.left;
            const bool right = col == f.right;
            uint8_t c = 0;
            if (top) {
                // Corners win over edges: the two ends of the top and bottom rows take corner
                // bytes and the cells between take the horizontal one; on other rows only the two
                // ends get the vertical byte.
                c = left ? ch[0] : right ? ch[2] : ch[1];
            } else if (bottom) {
                c = left ? ch[4] : right ? ch[5] : ch[1];
            } else if (left || right) {
                c = ch[3];
            } else {
                // Inner cells are left alone unless clearing was asked for, so with clear off the
                // window shows what was underneath.
                if (clear_inside) {
                    s.at(col, row) = platform::Cell{' ', w.colours.text};
                }
                continue;
            }
            s.at(col, row) = platform::Cell{c, fc};
        }
    }
}

void draw_title(Ui& ui, const Window& w, const std::string& title) {
    auto& s = screen(ui);
    const Rect& f = w.frame;
    // The title lies between the two corner cells; a frame 2 or fewer cells wide has no room for
    // it.
    const int room = f.width() - 2;
    if (room <= 0) {
        return;
    }
    std::string t = title.substr(0, std::min<size_t>(title.size(), kMaxTitle));
    if (static_cast<int>(t.size()) > room) {
        t.resize(static_cast<size_t>(room));
    }
    const int len = static_cast<int>(t.size());
    int start = f.left + 1;
    if (w.title_alignment == kTitleCentre) {
        // Centring uses the whole frame width: left 10, width 40 and a 12-character title give a
        // start of 10 + 14 = 24. Right alignment ends the title one cell before the right corner.
        start = f.left + (f.width() - len) / 2;
    } else if (w.title_alignment == kTitleRight) {
        start = f.right - len;
    }
    for (int i = 0; i < len; ++i) {
        s.at(start + i, f.top) =
            platform::Cell{static_cast<uint8_t>(t[static_cast<size_t>(i)]), w.colours.title};
    }
}

// Returns the lowest closed slot from 1 up, or 0 when all kWindowSlots are open, which draw_window
// treats as fatal.
int find_free_slot(const Ui& ui) {
    for (int slot = 1; slot <= kWindowSlots; ++slot) {
        if (!ui.windows[static_cast<size_t>(slot)].open) {
            return slot;
        }
    }
    return 0;
}

// Fills the style template for one window of `kind`; the caller may adjust
// it further before drawing.
void set_window_style(Ui& ui, std::string_view title, int left, int top, int width, int height,
                      int kind, uint8_t mode) {
    // set_window_kind resets every style field, so the place, size and title have to be set after
    // it.
    set_window_kind(ui, kind);
    ui.style.position_mode = mode;
    ui.style.left = left;
    ui.style.top = top;
    ui.style.width = width;
    ui.style.height = height;
    ui.style.title = std::string(title);
}

int open_with(Ui& ui, std::string_view title, int left, int top, int width, int height, int kind,
              uint8_t mode, bool separator) {
    set_window_style(ui, title, left, top, width, height, kind, mode);
    const int handle = draw_window(ui);
    // With a frame the text area starts one row below the frame top, so the separator lands three
    // rows above the frame's bottom row. With height 10 it sits on frame row 7, leaving row 8 as
    // the single text line above the bottom edge at row 9.
    if (handle != 0 && separator) {
        draw_separator(ui, handle, height - 4);
    }
    return handle;
}

}  // namespace

int initialise_window_system(Ui& ui) {
    // The setup runs only until video.active is set; later calls just answer the packed value. It
    // empties every slot and the stack.
    if (!ui.video.active) {
        trace(ui, -1, "Initializing WINDOW system", "Window");
        ui.windows = {};
        ui.stack = {};
        ui.depth = 0;
        trace(ui, -1, "Detecting video mode & screen width settings", "Video");
        ui.video.mode = ui.console.monochrome() ? 7 : 3;
        ui.video.cols = screen(ui).cols();
        trace(ui, -1, "Detecting screen height", "Video");
        ui.video.rows = screen(ui).rows();
        // Precedence for the selector: mode 7 forces monochrome, then the command-line override
        // (nonzero means monochrome), then the ColourMode option, where 1 means monochrome.
        if (ui.video.mode == 7) {
            ui.video.colour_selector = kMonochromeSelector;
        } else if (ui.video.colour_override >= 0) {
            ui.video.colour_selector =
                ui.video.colour_override ? kMonochromeSelector : kColourSelector;
        } else {
            ui.video.colour_selector =
                ui.options[loader::Option::ColourMode] == 1 ? kMonochromeSelector : kColourSelector;
        }
        pick_cursor_shape(ui);
        // Sets whose first entry is nonzero are kept as given; a zero first entry loads the
        // defaults into both sets.
        if (ui.colour_sets[0] == 0) {
            load_default_colours(ui);
        }
        ui.video.active = true;
        update_all_window_colours(ui);
    }
    // The mode goes in the high byte and the rows in the low byte: mode 3 with 25 rows gives
    // 0x0319.
    return ui.video.mode << 8 | (ui.video.rows & 0xFF);
}

uint8_t set_window_kind(Ui& ui, int kind) {
    initialise_window_system(ui);
    WindowStyle& s = ui.style;
    // Kinds outside kKindPlain to kKindMenu are stored as kKindPlain, and the switch's default
    // takes the plain colours for them too.
    s.kind = static_cast<uint8_t>(kind >= kKindPlain && kind <= kKindMenu ? kind : kKindPlain);
    s.position_mode = kPositionCentred;
    s.title.clear();
    s.title_shown = true;
    s.title_alignment = kTitleCentre;
    s.clear = true;
    s.save_background = true;
    s.shadow = true;
    s.margin_x = 0;
    s.margin_y = 0;
    s.text_inset = 1;
    s.extra_flags = {};
    s.time_out = 0;
    const auto c = [&ui](int index) { return colour(ui, index); };
    WindowColours& k = s.colours;
    // Frame, title, text, emphasis, control 1, 2, 3, alternate, control 4, progress, selection.
    const auto framed = [&](std::array<int, 11> idx) {
        k.frame = c(idx[0]);
        k.title = c(idx[1]);
        k.text = c(idx[2]);
        k.emphasis = c(idx[3]);
        k.underline = c(idx[3]);
        // The four control colours come from idx 4, 5, 6 and 8; idx 7 goes to alternate, and idx 3
        // serves both emphasis and underline.
        k.control = {c(idx[4]), c(idx[5]), c(idx[6]), c(idx[8])};
        k.alternate = c(idx[7]);
        k.progress = c(idx[9]);
        k.selection = c(idx[10]);
    };
    switch (kind) {
        case kKindPlain:
        default:
            s.frame_style = kFrameDouble;
            // These numbers are indices into the active colour table read through colour(), which
            // gives 0x07 for any index out of range.
            framed({11, 16, 12, 13, 14, 15, 75, 17, 18, 19, 20});
            break;
        case kKindInfo:
            s.frame_style = kFrameSingle;
            s.margin_x = 3;
            s.margin_y = 1;
            framed({21, 26, 22, 23, 24, 25, 76, 27, 28, 29, 30});
            break;
        case kKindAttention:
            s.frame_style = kFrameDouble;
            s.margin_x = 3;
            s.margin_y = 1;
            s.title = " Attention! ";
            framed({31, 36, 32, 33, 34, 35, 77, 37, 38, 39, 40});
            break;
        case kKindArea:
            // An area has no frame, shadow, saved background or title, and one colour serves every
            // text role except underline.
            s.frame_style = kFrameNone;
            s.shadow = false;
            s.save_background = false;
            s.title_shown = false;
            k.frame = k.title = k.text = k.emphasis = k.alternate = k.progress = c(46);
            k.underline = c(48);
            k.control = {c(46), c(46), c(46), c(46)};
            k.selection = c(46);
            break;
        case kKindDialog2:
            s.frame_style = kFrameSingle;
            s.margin_x = 3;
            s.margin_y = 1;
            k.frame = c(66);
            k.title = c(67);
            k.text = c(68);
            k.emphasis = c(69);
            k.underline = c(74);
            k.alternate = c(60);
            k.control = {c(71), c(72), c(78), c(70)};
            k.progress = c(73);
            k.selection = c(70);
            break;
        case kKindMenu:
            s.frame_style = kFrameSingle;
            s.shadow = false;
            s.title_shown = false;
            k.frame = c(55);
            k.title = c(51);
            k.text = c(52);
            k.emphasis = k.alternate = c(53);
            k.underline = c(54);
            k.control = {c(52), c(56), c(52), c(52)};
            k.progress = c(52);
            k.selection = c(56);
            // The flags are read by draw_window in this order: menu_style, single_click_activates,
            // hover_focus.
            s.extra_flags = {true, true, true};
            break;
    }
    // Answers the selection attribute just chosen for this kind.
    return k.selection;
}

int open_window_centred(Ui& ui, std::string_view title, int width, int height, int kind,
                        bool separator) {
    return open_with(ui, title, 0, 0, width, height, kind, kPositionCentred, separator);
}

int open_window_at(Ui& ui, std::string_view title, int left, int top, int width, int height,
                   int kind, bool separator) {
    return open_with(ui, title, left, top, width, height, kind, kPositionAt, separator);
}

int open_window_upper_centre(Ui& ui, std::string_view title, int width, int height, int kind,
                             bool separator) {
    return open_with(ui, title, 0, 0, width, height, kind, kPositionUpperCentre, separator);
}

int open_window_at_double(Ui& ui, std::string_view title, int left, int top, int width, int height,
                          int kind) {
    // The kind's defaults come first, and the double frame and left title then override them; no
    // separator is offered here.
    set_window_style(ui, title, left, top, width, height, kind, kPositionAt);
    ui.style.frame_style = kFrameDouble;
    ui.style.title_alignment = kTitleLeft;
    return draw_window(ui);
}

// Draws a frameless, unsaved, shadowless window and clears it in `attribute`. The handle still has
// to be closed, but closing restores nothing because no background was saved.
int paint_area(Ui& ui, int left, int top, int width, int height, uint8_t attribute) {
    set_window_kind(ui, kKindArea);
    ui.style.position_mode = kPositionAt;
    ui.style.left = left;
    ui.style.top = top;
    ui.style.width = width;
    ui.style.height = height;
    ui.style.colours.text = attribute;
    return draw_window(ui);
}

namespace {

// The outer rectangle of a window asked for at `left`, `top` in `mode`.
Rect place_frame(uint8_t mode, int left, int top, int width, int height, int cols, int rows) {
    // Centred on 80 columns and 25 rows, a 34 by 5 window gets left 23 and top 10. The
    // upper-centre mode fixes the top at row 4.
    if (mode == kPositionCentred) {
        left = (cols - width) / 2;
        top = (rows - height) / 2;
    } else if (mode == kPositionUpperCentre) {
        left = (cols - width) / 2;
        top = 4;
    }
    // The start is clamped onto the screen first and the far edges are clipped after that, so an
    // oversized window is cut, not moved: width 100 at left 0 on 80 columns spans columns 0 to 79.
    left = std::clamp(left, 0, cols - 1);
    top = std::clamp(top, 0, rows - 1);
    return clip_to_screen(Rect{left, top, left + width - 1, top + height - 1}, cols, rows);
}

struct ShadowPlace {
    Rect saved;
    int shadow_cols = 0;
    bool shadow_row = false;
};

// Saved area: margins, then the drop shadow (two columns on 25 rows).
ShadowPlace place_shadow(const Rect& frame, int margin_x, int margin_y, bool shadow, int cols,
                         int rows) {
    ShadowPlace p;
    p.saved = clip_to_screen(Rect{frame.left - margin_x, frame.top - margin_y,
                                  frame.right + margin_x, frame.bottom + margin_y},
                             cols, rows);
    if (shadow) {
        // The shadow takes the columns left between the frame and the screen edge, at most 2 on a
        // 25-row screen and 1 otherwise; a frame ending at column 78 of 80 gets 1. The shadow row
        // exists only if a row remains below the frame.
        p.shadow_cols = std::clamp(cols - 1 - frame.right, 0, rows == 25 ? 2 : 1);
        p.shadow_row = frame.bottom + 1 < rows;
        // The saved area grows to cover the shadow wherever the margins do not already reach that
        // far.
        p.saved.right = std::max(p.saved.right, frame.right + p.shadow_cols);
        p.saved.bottom = std::max(p.saved.bottom, frame.bottom + (p.shadow_row ? 1 : 0));
    }
    return p;
}

// Cells are stored row by row, saved.width() per row, which is the layout close_window walks back;
// `saved` has to lie on screen.
void save_cells(platform::CellScreen& s, const Rect& saved, std::vector<platform::Cell>& cells) {
    cells.clear();
    cells.reserve(static_cast<size_t>(saved.width()) * static_cast<size_t>(saved.height()));
    for (int row = saved.top; row <= saved.bottom; ++row) {
        const platform::Cell* line = s.row_data(row);
        cells.insert(cells.end(), line + saved.left, line + saved.right + 1);
    }
}

// Shadow: attributes only, so the text under it stays readable.
void paint_shadow(Ui& ui, const Rect& frame, const ShadowPlace& p) {
    auto& s = screen(ui);
    const uint8_t shadow_attr = colour(ui, kShadowColour);
    const int shadow_bottom = frame.bottom + (p.shadow_row ? 1 : 0);
    // The side shadow starts one row below the frame top and the bottom shadow one column right of
    // the frame's left edge, giving the offset look.
    for (int row = frame.top + 1; row <= shadow_bottom; ++row) {
        for (int col = frame.right + 1; col <= frame.right + p.shadow_cols; ++col) {
            s.at(col, row).attr = shadow_attr;
        }
    }
    if (p.shadow_row) {
        for (int col = frame.left + 1; col <= frame.right + p.shadow_cols; ++col) {
            s.at(col, frame.bottom + 1).attr = shadow_attr;
        }
    }
}

Rect text_area(const Window& w) {
    Rect area = w.frame;
    if (w.frame_style != kFrameNone) {
        // Each side loses the text inset plus the frame column, and the top and bottom lose the
        // frame rows; a frameless window's text area is its whole frame.
        area.left += w.text_inset + 1;
        area.right -= w.text_inset + 1;
        area.top += 1;
        area.bottom -= 1;
    }
    return area;
}

// Copies the visible cells of a window's frame into its face, except those
// for which `covered` answers true.
template <typename Covered>
void copy_face(Ui& ui, Window& w, Covered covered) {
    auto& s = screen(ui);
    // The face is sized to the requested size, not to the clipped frame, so a clipped window keeps
    // room for its full size. It is refilled with blanks only when that size changes.
    const size_t size = static_cast<size_t>(w.wanted_width) * static_cast<size_t>(w.wanted_height);
    if (w.face.size() != size) {
        w.face.assign(size, platform::Cell{' ', w.colours.text});
    }
    for (int row = w.frame.top; row <= w.frame.bottom; ++row) {
        for (int col = w.frame.left; col <= w.frame.right; ++col) {
            const int x = col - w.frame.left;
            const int y = row - w.frame.top;
            // Cells beyond the requested size, off screen or covered are skipped, so the face
            // keeps what it recorded for them earlier.
            if (x >= w.wanted_width || y >= w.wanted_height || !s.contains(col, row) ||
                covered(col, row)) {
                continue;
            }
            w.face[static_cast<size_t>(y) * static_cast<size_t>(w.wanted_width) +
                   static_cast<size_t>(x)] = s.at(col, row);
        }
    }
}

}  // namespace

int draw_window(Ui& ui) {
    initialise_window_system(ui);
    // The windows below are about to be covered: keep what they show now.
    remember_window_faces(ui);
    const WindowStyle& st = ui.style;
    auto& s = screen(ui);
    const int cols = s.cols();
    const int rows = s.rows();
    // Sizes below 1 are taken as 1.
    const int width = std::max(st.width, 1);
    const int height = std::max(st.height, 1);
    const Rect frame = place_frame(st.position_mode, st.left, st.top, width, height, cols, rows);

    const int slot = find_free_slot(ui);
    // If the exit hook returns, the answer is 0 and nothing has been drawn or saved.
    if (slot == 0) {
        trace(ui, -1, "Internal error: no more windows available!", "Window");
        fatal_exit(ui, kExitNoWindow);
        return 0;
    }
    Window& w = ui.windows[static_cast<size_t>(slot)];
    // The slot is reset, so nothing of an earlier window in it survives.
    w = Window{};

    const ShadowPlace place = place_shadow(frame, st.margin_x, st.margin_y, st.shadow, cols, rows);
    w.kind = st.kind;
    w.frame = frame;
    w.saved = place.saved;
    w.frame_style = st.frame_style;
    w.title_alignment = st.title_alignment;
    w.text_inset = st.text_inset;
    w.colours = st.colours;
    w.time_out = st.time_out;
    w.text_state = kTextNone;
    w.dialog.menu_style = st.extra_flags[0];
    w.dialog.single_click_activates = st.extra_flags[1];
    w.dialog.hover_focus = st.extra_flags[2];
    w.position_mode = st.position_mode;
    w.wanted_left = st.left;
    w.wanted_top = st.top;
    w.wanted_width = width;
    w.wanted_height = height;
    w.margin_x = st.margin_x;
    w.margin_y = st.margin_y;
    w.shadow = st.shadow;
    // A failed allocation clears the slot before the exit hook runs. Since open is not yet set,
    // the slot stays free if the hook returns.
    if (st.save_background) {
        try {
            save_cells(s, place.saved, w.saved_cells);
        } catch (const std::bad_alloc&) {
            w = Window{};
            fatal_exit(ui, kExitNoMemory);
            return 0;
        }
    }
    // The slot is marked open and pushed only after the save succeeded; the top of the stack is
    // always the newest window.
    w.open = true;
    ui.stack[static_cast<size_t>(ui.depth++)] = slot;

    paint_shadow(ui, frame, place);
    draw_frame(ui, w, st.clear);
    if (st.title_shown && !st.title.empty() && w.frame_style != kFrameNone) {
        draw_title(ui, w, st.title);
    }
    w.area = text_area(w);
    trace(ui, slot, "Drawing a window", "Window");
    return slot;
}

void remember_window_faces(Ui& ui) {
    for (int i = 0; i < ui.depth; ++i) {
        Window& w = ui.windows[static_cast<size_t>(ui.stack[static_cast<size_t>(i)])];
        // Windows without a saved background are skipped, because place_windows_again cannot
        // repaint them either.
        if (!w.open || w.saved_cells.empty()) {
            continue;
        }
        // A cell counts as covered when an open, saved window higher on the stack includes it in
        // its saved area. Its present look then belongs to that upper window, so the lower face
        // keeps its older record.
        copy_face(ui, w, [&ui, i](int col, int row) {
            for (int j = i + 1; j < ui.depth; ++j) {
                const Window& above =
                    ui.windows[static_cast<size_t>(ui.stack[static_cast<size_t>(j)])];
                if (above.open && !above.saved_cells.empty() && above.saved.contains(col, row)) {
                    return true;
                }
            }
            return false;
        });
    }
}

void place_windows_again(Ui& ui) {
    auto& s = screen(ui);
    const int cols = s.cols();
    const int rows = s.rows();
    for (int i = 0; i < ui.depth; ++i) {
        Window& w = ui.windows[static_cast<size_t>(ui.stack[static_cast<size_t>(i)])];
        if (!w.open || w.saved_cells.empty()) {
            continue;  // unsaved areas belong to whoever drew the screen again
        }
        // The place is worked out again from the requested values, so a window clipped on a small
        // screen gets its full size back when the screen grows.
        const Rect frame = place_frame(w.position_mode, w.wanted_left, w.wanted_top, w.wanted_width,
                                       w.wanted_height, cols, rows);
        const ShadowPlace place = place_shadow(frame, w.margin_x, w.margin_y, w.shadow, cols, rows);
        // The windows are handled bottom to top, and each saves the new background before
        // painting, so it saves what the lower windows just repainted and closing it restores
        // that.
        save_cells(s, place.saved, w.saved_cells);
        w.saved = place.saved;
        w.frame = frame;
        w.area = text_area(w);
        paint_shadow(ui, frame, place);
        for (int row = frame.top; row <= frame.bottom; ++row) {
            for (int col = frame.left; col <= frame.right; ++col) {
                const size_t at =
                    static_cast<size_t>(row - frame.top) * static_cast<size_t>(w.wanted_width) +
                    static_cast<size_t>(col - frame.left);
                // The face index uses wanted_width as the row stride, matching copy_face; cells
                // beyond the face are left as they are.
                if (at < w.face.size()) {
                    s.at(col, row) = w.face[at];
                }
            }
        }
    }
}

Window* window_of(Ui& ui, int handle) {
    // Handles outside 1 to kWindowSlots, or of closed slots, give nullptr, and every function
    // taking a handle then returns quietly.
    if (handle < 1 || handle > kWindowSlots) {
        return nullptr;
    }
    Window& w = ui.windows[static_cast<size_t>(handle)];
    return w.open ? &w : nullptr;
}

int open_window_count(const Ui& ui) {
    return ui.depth;
}

std::vector<int> window_stack(const Ui& ui) {
    // A copy in stack order, bottom first.
    return std::vector<int>(ui.stack.begin(), ui.stack.begin() + ui.depth);
}

void close_window(Ui& ui, int handle) {
    Window* w = window_of(ui, handle);
    if (w == nullptr) {
        return;
    }
    auto& s = screen(ui);
    if (!w->saved_cells.empty()) {
        const int width = w->saved.width();
        size_t i = 0;
        for (int row = w->saved.top; row <= w->saved.bottom; ++row) {
            platform::Cell* line = s.row_data(row);
            // The screen may have shrunk since the window opened.
            if (line != nullptr && w->saved.left < s.cols()) {
                // Only the part still on screen is copied: saved.left 70 and width 20 on 80
                // columns copy 10 cells. The index still advances by the full width on every row,
                // so later rows stay aligned.
                const int n = std::min(width, s.cols() - w->saved.left);
                std::copy_n(w->saved_cells.begin() + static_cast<ptrdiff_t>(i), n,
                            line + w->saved.left);
            }
            i += static_cast<size_t>(width);
        }
    }
    release_controls(ui, handle);
    *w = Window{};
    // The handle is removed wherever it sits in the stack, not only at the top; the others keep
    // their order and the unused tail is zeroed.
    auto end = std::remove(ui.stack.begin(), ui.stack.begin() + ui.depth, handle);
    ui.depth = static_cast<int>(end - ui.stack.begin());
    std::fill(ui.stack.begin() + ui.depth, ui.stack.end(), 0);
    trace(ui, handle, "Removing a window", "Window");
}

void close_all_windows(Ui& ui) {
    trace(ui, -1, "Removing all windows", "Window");
    while (ui.depth > 0) {
        // Closing from the top down lets each window restore what lay under it before the lower
        // windows restore theirs, so the original screen comes back.
        close_window(ui, ui.stack[static_cast<size_t>(ui.depth - 1)]);
    }
}

void clear_window(Ui& ui, int handle) {
    Window* w = window_of(ui, handle);
    if (w == nullptr) {
        return;
    }
    fill(screen(ui), w->area, ' ', w->colours.text);
    // The window's text cursor goes back to the top-left of the text area.
    w->cursor_col = 0;
    w->cursor_row = 0;
}

void scroll_window(Ui& ui, int handle, int lines, int direction) {
    Window* w = window_of(ui, handle);
    if (w == nullptr || w->area.empty()) {
        return;
    }
    auto& s = screen(ui);
    const Rect& a = w->area;
    const int h = a.height();
    // Zero, negative, or as many lines as the area has or more clear the whole area: a 5-row area
    // scrolled by 5 comes out blank.
    if (lines <= 0 || lines >= h) {
        fill(s, a, ' ', w->colours.text);
        return;
    }
    const platform::Cell blank{' ', w->colours.text};
    if (direction == kScrollUp) {
        // Scrolling up copies from the top row down and scrolling down from the bottom row up, so
        // every source row is read before it is overwritten.
        for (int row = a.top; row <= a.bottom; ++row) {
            for (int col = a.left; col <= a.right; ++col) {
                s.at(col, row) = row + lines <= a.bottom ? s.at(col, row + lines) : blank;
            }
        }
    } else {
        for (int row = a.bottom; row >= a.top; --row) {
            for (int col = a.left; col <= a.right; ++col) {
                s.at(col, row) = row - lines >= a.top ? s.at(col, row - lines) : blank;
            }
        }
    }
}

void set_text_cursor(Ui& ui, int handle, int col, int row) {
    Window* w = window_of(ui, handle);
    if (w == nullptr) {
        return;
    }
    // The cursor is clamped into the text area: col 40 in a 30-column area becomes 29, and an
    // empty area gives 0.
    w->cursor_col = std::clamp(col, 0, std::max(w->area.width() - 1, 0));
    w->cursor_row = std::clamp(row, 0, std::max(w->area.height() - 1, 0));
}

int get_text_cursor(Ui& ui, int handle) {
    Window* w = window_of(ui, handle);
    if (w == nullptr) {
        return 0;
    }
    // The column goes in the high byte and the row in the low byte: col 5, row 2 gives 0x0502. A
    // bad handle also answers 0, the same as position 0,0.
    return (w->cursor_col & 0xFF) << 8 | (w->cursor_row & 0xFF);
}

void draw_separator(Ui& ui, int handle, int row) {
    Window* w = window_of(ui, handle);
    if (w == nullptr) {
        return;
    }
    // The row counts from the top of the text area, and rows outside the area are ignored.
    const int y = w->area.top + row;
    if (y < w->area.top || y > w->area.bottom) {
        return;
    }
    auto& s = screen(ui);
    const uint8_t fc = w->colours.frame;
    // Without a frame the line spans only the text area; with a frame it spans the whole frame
    // width, and its two ends take style-dependent bytes in place of the frame's edge cells.
    if (w->frame_style == kFrameNone) {
        for (int col = w->area.left; col <= w->area.right; ++col) {
            s.at(col, y) = platform::Cell{0xC4, fc};
        }
        return;
    }
    for (int col = w->frame.left; col <= w->frame.right; ++col) {
        uint8_t c = 0xC4;
        if (col == w->frame.left) {
            c = w->frame_style == kFrameSingle ? 0xC3 : 0xBA;
        } else if (col == w->frame.right) {
            c = w->frame_style == kFrameSingle ? 0xB4 : 0xBA;
        }
        s.at(col, y) = platform::Cell{c, fc};
    }
}

void put_string_at(Ui& ui, int row, int col, std::string_view text, uint8_t attribute) {
    auto& s = screen(ui);
    for (size_t i = 0; i < text.size(); ++i) {
        const int x = col + static_cast<int>(i);
        // Text stops at the right screen edge with no wrapping; cells off screen, such as rows
        // outside it or negative columns, are skipped one by one.
        if (x >= s.cols()) {
            break;
        }
        if (s.contains(x, row)) {
            s.at(x, row) = platform::Cell{static_cast<uint8_t>(text[i]), attribute};
        }
    }
}

void set_attributes(Ui& ui, int left, int top, int right, int bottom, uint8_t attribute) {
    auto& s = screen(ui);
    // The rectangle is clipped to the screen first, so any coordinates can be passed.
    const Rect r = clip_to_screen(Rect{left, top, right, bottom}, s.cols(), s.rows());
    for (int row = r.top; row <= r.bottom; ++row) {
        for (int col = r.left; col <= r.right; ++col) {
            s.at(col, row).attr = attribute;
        }
    }
}

void progress_scale(Ui& ui, int handle, int row) {
    Window* w = window_of(ui, handle);
    if (w == nullptr) {
        return;
    }
    const int width = w->area.width();
    // The scale is as wide as the text area, with labels at the start, middle and end: width 20
    // puts "50%" at 8 and "100%" at 16.
    std::string line(static_cast<size_t>(std::max(width, 0)), '\xC4');
    const auto place = [&line](int at, std::string_view text) {
        for (size_t i = 0; i < text.size(); ++i) {
            const size_t pos = static_cast<size_t>(at) + i;
            if (at >= 0 && pos < line.size()) {
                line[pos] = text[i];
            }
        }
    };
    place(0, "0%");
    place((width - 3) / 2, "50%");
    place(width - 4, "100%");
    put_string_at(ui, w->area.top + row, w->area.left, line, w->colours.emphasis);
    // No length can equal -1, so the following update always draws; it draws an empty bar on the
    // next row.
    w->progress_length = -1;
    progress_update(ui, handle, row + 1, 0, 1);
}

void progress_update(Ui& ui, int handle, int row, uint32_t done, uint32_t total) {
    Window* w = window_of(ui, handle);
    if (w == nullptr) {
        return;
    }
    const int width = w->area.width();
    // A total of 0 is taken as 1, and done is capped at total, so the fraction stays between 0 and
    // 1.
    if (total == 0) {
        total = 1;
    }
    done = std::min(done, total);
    // Adding 0.005 to the fraction lets nearly finished work fill the bar: width 40 with 199 of
    // 200 done gives 40 * (0.995 + 0.005) = 40.
    int length = static_cast<int>(width * (static_cast<double>(done) / total + 0.005));
    length = std::clamp(length, 0, width);
    // Nothing is drawn when the length has not changed, so frequent calls cost little.
    if (length == w->progress_length) {
        return;
    }
    w->progress_length = length;
    std::string bar(static_cast<size_t>(length), '\xDB');
    bar.append(static_cast<size_t>(width - length), ' ');
    put_string_at(ui, w->area.top + row, w->area.left, bar, w->colours.progress);
}

}  // namespace vellum::ui
