/*
 * Keeps ui.mouse in step with console mouse events. initialise_mouse marks the mouse present,
 * clears both buttons, applies the speed setting, shows the pointer and resets the remembered
 * cell. After disable_mouse, the cleared present flag makes show_pointer, hide_pointer and
 * mouse_update do nothing. The pointer and position functions only change fields of ui.mouse.
 * mouse_update turns a button change into press, click, double click or release elsewhere, and
 * plain motion into drag or move, timing clicks in hundredths of a second.
 */
#include "ui/mouse.h"

#include <algorithm>

#include "ui/ui.h"

namespace vellum::ui {

void initialise_mouse(Ui& ui, bool traced) {
    if (traced) {
        trace(ui, -1, "Detecting mouse", "Mouse");
    }
    // The terminal reports the mouse in cells; the console always offers it.
    ui.mouse.present = true;
    if (traced) {
        trace(ui, -1, "Initializing mouse", "Mouse");
    }
    ui.mouse.buttons = {};
    set_mouse_speed(ui, traced);
    // Cleared first because show_pointer only acts on a hidden pointer.
    ui.mouse.pointer_shown = false;
    show_pointer(ui);
    set_mouse_position(ui, 0, 0);
}

void disable_mouse(Ui& ui) {
    trace(ui, -1, "Disabling mouse", "Mouse");
    hide_pointer(ui);
    ui.mouse.present = false;
}

void show_pointer(Ui& ui) {
    if (ui.mouse.present && !ui.mouse.pointer_shown) {
        ui.mouse.pointer_shown = true;
    }
}

void hide_pointer(Ui& ui) {
    if (ui.mouse.present && ui.mouse.pointer_shown) {
        ui.mouse.pointer_shown = false;
    }
}

void set_mouse_speed(Ui& ui, bool traced) {
    // A terminal has no pointer speed: the setting is kept, not applied.
    if (traced) {
        trace(ui, ui.settings.mouse_speed & 3, "Setting mouse speed", "Mouse");
    }
}

void set_mouse_position(Ui& ui, int col, int row) {
    // The terminal pointer cannot be moved; the remembered cell can.
    trace(ui, -1, "Setting mouse position", "Mouse");
    ui.mouse.col = col;
    ui.mouse.row = row;
}

// The setting is clamped to 0..3, giving limits of 25, 33, 50 and 100 hundredths, so setting 0 is
// the shortest.
int double_click_limit(int setting) {
    return 100 / (4 - std::clamp(setting, 0, 3));
}

bool mouse_update(Ui& ui, const platform::InputEvent& event) {
    MouseState& m = ui.mouse;
    if (!m.present || event.kind != platform::InputKind::Mouse) {
        return false;
    }
    // Set for every mouse event, wheel ones included, before wheel events are dropped with false.
    m.reported = true;
    if (event.action == platform::MouseAction::WheelUp ||
        event.action == platform::MouseAction::WheelDown) {
        return false;
    }
    // Milliseconds divided by 10 gives hundredths, the unit of double_click_limit.
    const int64_t now = ui.console.milliseconds() / 10;
    bool left = (event.buttons & platform::kButtonLeftDown) != 0;
    bool right = (event.buttons & platform::kButtonRightDown) != 0;
    if (ui.settings.swap_mouse_buttons != 0) {
        std::swap(left, right);
    }
    const bool moved = event.col != m.col || event.row != m.row;
    m.col = event.col;
    m.row = event.row;
    m.modifiers = event.modifiers;
    const std::array<bool, 2> now_down = {left, right};
    // Only the first changed button is handled before returning; the other is compared again on
    // the next event.
    for (size_t b = 0; b < 2; ++b) {
        MouseButton& button = m.buttons[b];
        if (now_down[b] == button.down) {
            continue;
        }
        button.down = now_down[b];
        m.button = static_cast<uint8_t>(b + 1);
        if (now_down[b]) {
            m.type = kMousePress;
            m.press_col = m.col;
            m.press_row = m.row;
        } else {
            // A release on the press cell is a click. A release anywhere else is a release
            // elsewhere, and it resets the last click cell to -1 so the next click cannot pair
            // with it.
            if (m.col == m.press_col && m.row == m.press_row) {
                // A quick click on another cell is a click of its own: a
                // double click there would open what was only pointed at.
                const bool same_cell =
                    m.col == button.last_click_col && m.row == button.last_click_row;
                // With setting 2 the limit is 50: a release at 1230 after one at 1200 on the same
                // cell is 30 apart, so it is a double click. last_release is updated on every
                // release.
                m.type = same_cell && now - button.last_release < double_click_limit(m.double_click)
                             ? kMouseDoubleClick
                             : kMouseClick;
                button.last_click_col = m.col;
                button.last_click_row = m.row;
            } else {
                m.type = kMouseReleaseElsewhere;
                button.last_click_col = -1;
                button.last_click_row = -1;
            }
            button.last_release = now;
        }
        return true;
    }
    if (!moved) {
        return false;
    }
    // When both buttons are held, the drag reports button 1.
    if (m.buttons[0].down || m.buttons[1].down) {
        m.type = kMouseDrag;
        m.button = m.buttons[0].down ? 1 : 2;
    } else {
        m.type = kMouseMove;
        m.button = 0;
    }
    return true;
}

}  // namespace vellum::ui
