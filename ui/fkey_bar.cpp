/*
 * Keeps a table of four shift sets of twelve function keys and draws the set matching the held
 * modifiers on the bottom two screen rows. define_function_key and reset_function_keys fill the
 * table, and open_function_key_bar reserves the rows as a window. draw_function_key_bar, called
 * with force false on every poll of wait_for_event, repaints only when the set changes.
 * function_key_bar_click resolves a left press on the bar: it waits for the release and maps the
 * cell under it back to a key code, using the same cell widths as the drawing.
 */
#include "ui/fkey_bar.h"

#include <deque>
#include <string>

#include "ui/events.h"
#include "ui/mouse.h"
#include "ui/screen_services.h"
#include "ui/ui.h"

namespace vellum::ui {

int function_key_set(uint8_t shift_flags) {
    // Alt wins over Ctrl and Ctrl over Shift, so Ctrl+Alt shows the Alt set.
    if (shift_flags & platform::kShiftAlt) {
        return kSetAlt;
    }
    if (shift_flags & platform::kShiftCtrl) {
        return kSetCtrl;
    }
    if (shift_flags & (platform::kShiftLeft | platform::kShiftRight)) {
        return kSetShift;
    }
    return kSetPlain;
}

void define_function_key(Ui& ui, int set, int key, std::string_view name, std::string_view label,
                         uint16_t code) {
    // Set and key are 1-based; anything outside 1..4 or 1..12 is ignored. The name keeps at most 3
    // bytes and the label 10.
    if (set < 1 || set > kFkeySets || key < 1 || key > kFkeysPerSet) {
        return;
    }
    FunctionKey& k = ui.fkeys.keys[static_cast<size_t>(set - 1)][static_cast<size_t>(key - 1)];
    k.code = code;
    k.name = std::string(name.substr(0, 3));
    k.label = std::string(label.substr(0, 10));
}

void reset_function_keys(Ui& ui) {
    trace(ui, -1, "Resetting FKEY bar", "SetFkeys");
    // Every key of every set is cleared, leaving only F1 Help in the plain set; the forced draw
    // shows it even when the set is unchanged.
    ui.fkeys.keys = {};
    define_function_key(ui, kSetPlain, 1, "F1", "Help", platform::kKeyF1);
    draw_function_key_bar(ui, true);
}

std::array<int, 6> function_key_cell_widths(int cols) {
    // Example: 80 columns gives 13 each with 2 left over, so the first and last cells get one
    // more: 14, 13, 13, 13, 13, 14.
    const int base = cols / 6;
    std::array<int, 6> widths = {base, base, base, base, base, base};
    if (cols % 6 != 0) {
        ++widths[0];
        ++widths[5];
    }
    return widths;
}

uint8_t current_shift_flags(Ui& ui) {
    uint8_t flags = ui.console.shift_state();
    // Where the console reports no held keys, the modifiers of the last mouse event stand in;
    // Shift maps to the left Shift bit, which function_key_set treats like the right.
    if (flags == 0) {
        if (ui.mouse.modifiers & platform::kModAlt) {
            flags |= platform::kShiftAlt;
        }
        if (ui.mouse.modifiers & platform::kModCtrl) {
            flags |= platform::kShiftCtrl;
        }
        if (ui.mouse.modifiers & platform::kModShift) {
            flags |= platform::kShiftLeft;
        }
    }
    return flags;
}

void open_function_key_bar(Ui& ui) {
    if (ui.fkeys.open) {
        return;
    }
    const auto& s = screen(ui);
    ui.fkeys.handle = paint_area(ui, 0, s.rows() - 2, s.cols(), 2, colour(ui, kFkeyLabelColour));
    // A zero handle from paint_area leaves the bar closed, and drawing and clicks then do nothing.
    ui.fkeys.open = ui.fkeys.handle != 0;
    draw_function_key_bar(ui, true);
}

void close_function_key_bar(Ui& ui) {
    if (!ui.fkeys.open) {
        return;
    }
    close_window(ui, ui.fkeys.handle);
    ui.fkeys.open = false;
    ui.fkeys.handle = 0;
}

void draw_function_key_bar(Ui& ui, bool force) {
    if (!ui.fkeys.open) {
        return;
    }
    const int set = function_key_set(current_shift_flags(ui));
    // last_set records the set on screen, so unforced calls cost nothing until the modifiers
    // change.
    if (!force && set == ui.fkeys.last_set) {
        return;
    }
    trace(ui, set, "Updating FKEY bar line", "SetFkeys");
    ui.fkeys.last_set = set;
    const auto& s = screen(ui);
    const auto widths = function_key_cell_widths(s.cols());
    const uint8_t name_attr = colour(ui, kFkeyNameColour);
    const uint8_t label_attr = colour(ui, kFkeyLabelColour);
    // Row rows-2 shows keys 1 to 6, the bottom row keys 7 to 12.
    for (int half = 0; half < 2; ++half) {
        const int row = s.rows() - 2 + half;
        int col = 0;
        for (int cell = 0; cell < 6; ++cell) {
            const FunctionKey& k =
                ui.fkeys.keys[static_cast<size_t>(set - 1)][static_cast<size_t>(half * 6 + cell)];
            std::string name = k.name;
            name.resize(3, ' ');
            std::string label = k.label;
            // Each cell is a 3-column name then the label cut or padded to the rest: a 13-column
            // cell leaves 10, matching the label limit, and a cell of 3 columns or fewer shows no
            // label.
            const int room = widths[static_cast<size_t>(cell)] - 3;
            label.resize(static_cast<size_t>(room > 0 ? room : 0), ' ');
            put_string_at(ui, row, col, name, name_attr);
            put_string_at(ui, row, col + 3, label, label_attr);
            col += widths[static_cast<size_t>(cell)];
        }
    }
}

bool mouse_on_function_key_bar(Ui& ui) {
    return ui.fkeys.open && ui.mouse.row >= screen(ui).rows() - 2;
}

namespace {

int cell_at(Ui& ui, int col) {
    const auto widths = function_key_cell_widths(screen(ui).cols());
    int left = 0;
    for (int cell = 0; cell < 6; ++cell) {
        left += widths[static_cast<size_t>(cell)];
        if (col < left) {
            return cell;
        }
    }
    // A column past the last cell counts as the last cell.
    return 5;
}

int bar_key_at(Ui& ui) {
    // Answers a 0-based index 0..11 into the set's row of the table; the upper bar row gives half
    // 0.
    const int half = ui.mouse.row - (screen(ui).rows() - 2);
    return half * 6 + cell_at(ui, ui.mouse.col);
}

}  // namespace

uint16_t function_key_bar_click(Ui& ui) {
    trace(ui, -1, "Fkey clicked, determining which one", "Mouse");
    // Only a button-1 press on an open bar is handled; anything else is answered as a plain mouse
    // event.
    if (!mouse_on_function_key_bar(ui) || ui.mouse.type != kMousePress || ui.mouse.button != 1) {
        return platform::kEventMouse;
    }
    const int key = bar_key_at(ui);
    const int set = function_key_set(current_shift_flags(ui));
    // Wait for the release; keys that come meanwhile are kept for later.
    std::deque<platform::InputEvent> deferred;
    bool ended = false;
    // Keys, resizes and other events arriving before the release are set aside in order, events of
    // kind None are dropped, and a script end stops the wait at once.
    for (;;) {
        platform::InputEvent ev;
        if (!ui.pending_input.empty()) {
            ev = ui.pending_input.front();
            ui.pending_input.pop_front();
        } else {
            ui.console.present();
            ev = ui.console.wait_input(-1);
        }
        if (ev.kind == platform::InputKind::ScriptEnd) {
            deferred.push_back(ev);
            ended = true;
            break;
        }
        if (ev.kind != platform::InputKind::Mouse) {
            if (ev.kind != platform::InputKind::None) {
                deferred.push_back(ev);
            }
            continue;
        }
        if (!mouse_update(ui, ev) || ui.mouse.button != 1) {
            continue;
        }
        const uint8_t t = ui.mouse.type;
        if (t == kMouseClick || t == kMouseDoubleClick || t == kMouseReleaseElsewhere) {
            break;
        }
    }
    // Set-aside events go back in front of anything still queued, in arrival order, so the next
    // reads see them first.
    ui.pending_input.insert(ui.pending_input.begin(), deferred.begin(), deferred.end());
    if (ended) {
        return platform::kEventMouse;
    }
    // The release must land on the same cell with the same shift set as the press; sliding off or
    // changing modifiers cancels the click.
    if (!mouse_on_function_key_bar(ui) || bar_key_at(ui) != key ||
        function_key_set(current_shift_flags(ui)) != set) {
        return platform::kEventMouse;
    }
    const uint16_t code =
        ui.fkeys.keys[static_cast<size_t>(set - 1)][static_cast<size_t>(key)].code;
    // F1 opens help here rather than being returned, and 0 tells the caller there is nothing to
    // act on.
    if (code == platform::kKeyF1) {
        open_help(ui);
        return 0;
    }
    return code;
}

}  // namespace vellum::ui
