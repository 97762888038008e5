/*
 * Opens a centred info window with an Ok button and redraws its body after each event: the last
 * reported cell, both button states, the last event's name, and a framed target that counts
 * left-button double clicks. The loop ends on Esc, Enter, 'O' or 'o', or a left click on a push
 * button, and then closes the window. If the window disappears during a wait, the function returns
 * without closing it. MouseTest keeps only the handle and hit count and looks the Window up
 * through window_of on every use.
 */
#include "ui/mouse_test.h"

#include <array>
#include <cstdio>

#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog_builder.h"
#include "ui/events.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::ui {

namespace {

constexpr int kBoxWidth = 52;
constexpr int kBoxHeight = 14;
constexpr int kTargetRow = 5;
constexpr int kTargetWidth = 24;
constexpr int kTargetHeight = 3;

// Indexed by event type; mouse_event_name answers "none" for any index outside 0..6.
constexpr std::array<const char*, 7> kEventNames = {
    "none", "press", "click", "drag", "double click", "release elsewhere", "move"};

struct MouseTest {
    Ui& ui;
    int handle;
    int hits = 0;

    Window& win() { return *window_of(ui, handle); }
    // Centres the target in the area; a 52-column area puts it at offset 14.
    int target_left() { return (win().area.width() - kTargetWidth) / 2; }

    // Works in screen coordinates: the area's origin plus the target's row and left offset.
    bool on_target(int col, int row) {
        const int left = win().area.left + target_left();
        const int top = win().area.top + kTargetRow;
        return col >= left && col < left + kTargetWidth && row >= top && row < top + kTargetHeight;
    }

    // Matches any push button whose row and column span hold the cell; control positions are
    // relative to the area.
    bool on_ok_button(int col, int row) {
        for (const Control& c : win().dialog.controls) {
            if (c.type == kPushButton && row == win().area.top + c.y &&
                col >= win().area.left + c.x && col < win().area.left + c.x + c.width)
                return true;
        }
        return false;
    }

    void draw() {
        const Window& w = win();
        const uint8_t text = w.colours.text;
        // The rows above the separator only; it and the button stay as drawn.
        for (int row = 0; row < w.area.height() - 2; ++row)
            put_string_at(ui, w.area.top + row, w.area.left,
                          std::string(static_cast<size_t>(w.area.width()), ' '), text);
        const MouseState& m = ui.mouse;
        if (!m.reported) {
            print_at(ui, handle, 0, 2,
                     std::string(1, kMarkup) + "CNo mouse report from this terminal yet.");
        } else {
            // Placed directly: the centred line's markup must not carry over.
            char line[80];
            std::snprintf(line, sizeof line, "Cell:        column %d, row %d", m.col, m.row);
            put_string_at(ui, w.area.top + 1, w.area.left + 2, line, text);
            std::snprintf(line, sizeof line, "Buttons:     left %s, right %s",
                          m.buttons[0].down ? "down" : "up", m.buttons[1].down ? "down" : "up");
            put_string_at(ui, w.area.top + 2, w.area.left + 2, line, text);
            const char* which = m.button == 1   ? ", left button"
                                : m.button == 2 ? ", right button"
                                                : "";
            std::snprintf(line, sizeof line, "Last event:  %s%s", mouse_event_name(m.type).c_str(),
                          m.type == kMouseMove ? "" : which);
            put_string_at(ui, w.area.top + 3, w.area.left + 2, line, text);
        }
        // The double-click target: a framed patch that counts its hits.
        const int left = w.area.left + target_left();
        const int top = w.area.top + kTargetRow;
        // The frame takes the selection colour once the first hit has been counted.
        const uint8_t attr = hits > 0 ? w.colours.selection : w.colours.alternate;
        const std::string inner(kTargetWidth - 2, '\xC4');
        put_string_at(ui, top, left, "\xDA" + inner + "\xBF", attr);
        // Both formats fill exactly 24 columns: two borders around 22 characters, or around the
        // 16-character prefix plus a count padded to 6.
        char label[kTargetWidth + 1];
        if (hits == 0)
            std::snprintf(label, sizeof label, "\xB3%-*s\xB3", kTargetWidth - 2,
                          " Double-click here");
        else
            std::snprintf(label, sizeof label, "\xB3 Double clicks: %-*d\xB3", kTargetWidth - 18,
                          hits);
        put_string_at(ui, top + 1, left, label, attr);
        put_string_at(ui, top + 2, left, "\xC0" + inner + "\xD9", attr);
        // The hint sits one row below the target's bottom border.
        put_string_at(ui, w.area.top + kTargetRow + kTargetHeight + 1, w.area.left + 2,
                      "Esc, Enter or Ok closes this box.", text);
    }
};

}  // namespace

std::string mouse_event_name(int type) {
    if (type < 0 || type >= static_cast<int>(kEventNames.size()))
        return "none";
    return kEventNames[static_cast<size_t>(type)];
}

void mouse_test_box(Ui& ui) {
    const int h = open_window_centred(ui, " Mouse Test ", kBoxWidth, kBoxHeight, kKindInfo, true);
    if (h == 0)
        return;
    button_row(ui, h, {"Ok"}, 0);
    draw_all_controls(ui, h);
    MouseTest test{ui, h};
    test.draw();
    for (;;) {
        const uint16_t code = wait_for_event(ui, h);
        // A wait can end with the window gone, and then there is nothing left to close.
        if (window_of(ui, h) == nullptr)
            return;
        if (code == platform::kKeyEsc || code == platform::kKeyEnter || code == 'O' || code == 'o')
            break;
        // Keys other than the closing ones only redraw.
        if (code != platform::kEventMouse) {
            test.draw();
            continue;
        }
        const MouseState& m = ui.mouse;
        // Only left-button double clicks inside the target count.
        if (m.type == kMouseDoubleClick && m.button == 1 && test.on_target(m.col, m.row))
            ++test.hits;
        if (m.type == kMouseClick && m.button == 1 && test.on_ok_button(m.col, m.row))
            break;
        test.draw();
    }
    close_window(ui, h);
}

}  // namespace vellum::ui
