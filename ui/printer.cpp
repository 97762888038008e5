/*
 * Writes text into a window's screen cells and reads inline markup: the marker byte followed by a
 * letter toggles emphasis, underline, alternate colour or blink, sets alignment, or erases the
 * current row. print_text collects plain characters into a pending line, each with the attribute
 * in force when it was added. flush places that line at the column segment_start picks and moves
 * the window cursor past it. Newline, carriage return, alignment changes, erase and wrapping all
 * flush first, so each alignment applies to one segment. Style bits stay in the window's
 * text_state across calls.
 */
#include "ui/printer.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "ui/ui.h"

namespace vellum::ui {

namespace {

struct PrintContext {
    Ui& ui;
    Window& w;
    std::vector<platform::Cell> line;
};

uint8_t current_attribute(const Window& w) {
    return markup_attribute(w.colours, w.text_state);
}

void next_row(PrintContext& p) {
    Window& w = p.w;
    w.cursor_col = 0;
    ++w.cursor_row;
    if (w.cursor_row >= w.area.height()) {
        // The handle is the window's index in ui.windows, which requires w to be an element of
        // that vector.
        const int handle = static_cast<int>(&w - p.ui.windows.data());
        scroll_window(p.ui, handle, 1, kScrollUp);
        // The cursor stays on the last row after scrolling; max keeps it at 0 for a zero-height
        // area.
        w.cursor_row = std::max(w.area.height() - 1, 0);
    }
}

void flush(PrintContext& p) {
    Window& w = p.w;
    const int width = w.area.width();
    const int length = static_cast<int>(p.line.size());
    const uint8_t align = w.text_state & kAlignMask;
    const int start = segment_start(w.text_state, w.cursor_col, width, length);
    auto& s = screen(p.ui);
    const int row = w.area.top + w.cursor_row;
    // Cells past the window's width are dropped, not wrapped.
    for (int i = 0; i < length && start + i < width; ++i) {
        s.at(w.area.left + start + i, row) = p.line[static_cast<size_t>(i)];
    }
    if (length > 0) {
        w.cursor_col = std::min(start + length, width);
    }
    // Left alignment lasts one non-empty segment and then reverts to kTextNone, so later text
    // continues from the cursor.
    if (align == kTextLeft && length > 0) {
        w.text_state = static_cast<uint8_t>((w.text_state & ~kAlignMask) | kTextNone);
    }
    p.line.clear();
}

void set_alignment(PrintContext& p, uint8_t align) {
    flush(p);
    p.w.text_state = static_cast<uint8_t>((p.w.text_state & ~kAlignMask) | align);
}

}  // namespace

// Later flags win: alternate beats underline, which beats emphasis. Blink sets bit 0x80 on
// whichever was chosen.
uint8_t markup_attribute(const WindowColours& colours, uint8_t state) {
    uint8_t attr = colours.text;
    if (state & kTextEmphasis) {
        attr = colours.emphasis;
    }
    if (state & kTextUnderline) {
        attr = colours.underline;
    }
    if (state & kTextAlternate) {
        attr = colours.alternate;
    }
    if (state & kTextBlink) {
        attr = static_cast<uint8_t>(attr | 0x80);
    }
    return attr;
}

// For width 40 and length 10: centred gives 15, right gives 30, left gives 0, and no alignment
// keeps the cursor. A segment longer than the width clamps to 0.
int segment_start(uint8_t state, int cursor, int width, int length) {
    int start = cursor;
    switch (state & kAlignMask) {
        case kTextCentred:
            start = (width - length) / 2;
            break;
        case kTextRight:
            start = width - length;
            break;
        case kTextLeft:
            start = 0;
            break;
        default:
            break;
    }
    return std::max(start, 0);
}

void print_text(Ui& ui, int handle, std::string_view text) {
    Window* wp = window_of(ui, handle);
    if (wp == nullptr || wp->area.empty()) {
        return;
    }
    PrintContext p{ui, *wp, {}};
    Window& w = *wp;
    const int width = w.area.width();
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        // A NUL byte ends the text, even inside a view.
        if (c == 0) {
            break;
        }
        if (c == static_cast<uint8_t>(kMarkup)) {
            // A marker as the last byte is dropped.
            if (i + 1 >= text.size()) {
                break;
            }
            // Markup letters are case-insensitive, and unknown letters are skipped.
            const char code =
                static_cast<char>(std::toupper(static_cast<unsigned char>(text[++i])));
            switch (code) {
                case 'B':
                    w.text_state ^= kTextEmphasis;
                    break;
                case 'U':
                    w.text_state ^= kTextUnderline;
                    break;
                case 'I':
                    w.text_state ^= kTextAlternate;
                    break;
                case 'F':
                    w.text_state ^= kTextBlink;
                    break;
                case 'L':
                    set_alignment(p, kTextLeft);
                    break;
                case 'C':
                    set_alignment(p, kTextCentred);
                    break;
                case 'R':
                    set_alignment(p, kTextRight);
                    break;
                case 'E': {
                    flush(p);
                    auto& s = screen(ui);
                    // Erases the whole row, left to right inclusive, in the plain text colour,
                    // whatever the style.
                    for (int col = w.area.left; col <= w.area.right; ++col) {
                        s.at(col, w.area.top + w.cursor_row) = platform::Cell{' ', w.colours.text};
                    }
                    w.cursor_col = 0;
                    break;
                }
                default:
                    break;
            }
            continue;
        }
        if (c == '\n') {
            flush(p);
            next_row(p);
            continue;
        }
        if (c == '\r') {
            flush(p);
            w.cursor_col = 0;
            continue;
        }
        // Wraps character by character once pending characters plus the cursor reach the width.
        if (static_cast<int>(p.line.size()) + w.cursor_col >= width) {
            flush(p);
            next_row(p);
        }
        p.line.push_back(platform::Cell{c, current_attribute(w)});
    }
    flush(p);
}

// Skips each marker and the byte after it, and counts everything else, newlines included.
std::string_view::size_type visible_length(std::string_view text) {
    std::string_view::size_type n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == kMarkup) {
            ++i;
            continue;
        }
        ++n;
    }
    return n;
}

// For "Hello\nWorld!!" the longest line is 7, so the width is 13, rounded up to 14, and the height
// is 4, giving (4 << 8) | 14 = 1038. Width is capped at 80 and height at 255.
int measure_text(std::string_view text) {
    int longest = 0;
    int lines = 1;
    int current = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == kMarkup) {
            ++i;
            continue;
        }
        if (text[i] == '\0') {
            break;
        }
        if (text[i] == '\n') {
            longest = std::max(longest, current);
            current = 0;
            ++lines;
            continue;
        }
        ++current;
    }
    longest = std::max(longest, current);
    int width = longest + 6;
    width += width & 1;
    width = std::min(width, 80);
    const int height = std::min(lines + 2, 255);
    return height << 8 | width;
}

}  // namespace vellum::ui
