/*
 * Turns console input into one stream of 16-bit codes for the UI. Every read goes through
 * next_input, which first drains ui.pending_input and only then presents the screen and blocks on
 * the console. That queue is filled by key_available, by wheel notches expanded into cursor keys,
 * and by the bar's click wait. read_key waits for a key alone, while wait_for_event also runs the
 * background duties between polls and answers mouse, resize, Alt-Shift and menu-request codes.
 * Both stamp ui.events.last_event_ms, from which the screen saver measures idleness, and set
 * ui.events.typed, which typed_character reads back afterwards.
 */
#include "ui/events.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"
#include "ui/clock.h"
#include "ui/fkey_bar.h"
#include "ui/mouse.h"
#include "ui/screen_services.h"
#include "ui/ui.h"

namespace vellum::ui {

namespace {

// A wheel notch scrolls by kWheelRows rows wherever the cursor keys do:
// panels, lists, viewers and editors take it as that many Up or Down keys.
platform::InputEvent wheel_as_keys(Ui& ui, platform::InputEvent ev) {
    // Anything but a wheel notch passes through unchanged.
    if (ev.kind != platform::InputKind::Mouse || (ev.action != platform::MouseAction::WheelUp &&
                                                  ev.action != platform::MouseAction::WheelDown)) {
        return ev;
    }
    platform::InputEvent key;
    key.kind = platform::InputKind::Key;
    key.code = ev.action == platform::MouseAction::WheelUp ? platform::kKeyUp : platform::kKeyDown;
    // With kWheelRows at 3, two copies go to the front of the queue and the third is returned, so
    // one notch yields three keys ahead of anything already waiting.
    for (int i = 1; i < kWheelRows; ++i) {
        ui.pending_input.push_front(key);
    }
    return key;
}

// Queued events are answered at once without presenting anything; only before a console wait is
// the screen presented, after remember_window_faces when any window is open (depth above 0).
// timeout_ms goes straight to wait_input, and -1 blocks.
platform::InputEvent next_input(Ui& ui, int timeout_ms) {
    if (!ui.pending_input.empty()) {
        platform::InputEvent ev = ui.pending_input.front();
        ui.pending_input.pop_front();
        return wheel_as_keys(ui, ev);
    }
    if (ui.depth > 0) {
        remember_window_faces(ui);
    }
    ui.console.present();
    return wheel_as_keys(ui, ui.console.wait_input(timeout_ms));
}

void trace_key(Ui& ui, uint16_t code) {
    char buf[96];
    // The low byte is shown as ch, the high byte as ch2, then the whole code in decimal and hex.
    std::snprintf(buf, sizeof buf, "Keystroke detected: ch=$%2.2X ch2=$%2.2X, returned %u ($%4.4X)",
                  code & 0xFF, code >> 8, static_cast<unsigned>(code), static_cast<unsigned>(code));
    trace(ui, -1, buf, "Keyboard");
}

uint16_t script_ended(Ui& ui) {
    // The Escape answer is reached only if fatal_exit returns, and gives callers a code that backs
    // out of whatever they were waiting in.
    fatal_exit(ui, 0);
    return platform::kKeyEsc;
}

// Longest Alt press, from down to up, that still counts as a tap asking for the menu.
constexpr int64_t kAltTapMs = 160;

}  // namespace

void open_help(Ui& ui) {
    // The flag keeps help from opening again, for example on F1 pressed while the help hook itself
    // waits for events; with no hook nothing happens.
    if (ui.events.help_open || !ui.hooks.help) {
        return;
    }
    ui.events.help_open = true;
    ui.hooks.help(ui);
    ui.events.help_open = false;
}

void set_keyboard_repeat(Ui& ui, int delay, int rate) {
    trace(ui, -1, "Setting keyboard repeat & delay", "Keyboard");
    // Values are only clamped and stored, nothing is sent to the terminal: a delay of 7 is kept as
    // 3, a rate of -2 as 0.
    ui.settings.repeat_delay = static_cast<uint8_t>(std::clamp(delay, 0, 3));
    ui.settings.repeat_rate = static_cast<uint8_t>(std::clamp(rate, 0, 31));
}

namespace {

bool has_saved_windows(const Ui& ui) {
    // Only windows on the open stack, the first ui.depth entries, are checked; saved cells mean
    // something is drawn over the main screen.
    for (int i = 0; i < ui.depth; ++i) {
        if (!ui.windows[static_cast<size_t>(ui.stack[static_cast<size_t>(i)])]
                 .saved_cells.empty()) {
            return true;
        }
    }
    return false;
}

// The terminal changed size: the main screen is laid out again, and a size
// other than the one the program asked for is the user's. Windows open
// meanwhile (a dialog waiting for its answer) come back over the screen
// drawn again at the new size.
void note_resize(Ui& ui) {
    sync_screen_size(ui);
    ui.events.resized = true;
    // A size other than the one asked for clears rows_asked to 0; landing exactly on the asked
    // size keeps it.
    if (ui.video.rows != ui.video.rows_asked) {
        ui.video.rows_asked = 0;
    }
    // While the screen saver runs nothing is redrawn under windows.
    if (ui.hooks.redraw_under_windows && !ui.events.in_saver && has_saved_windows(ui)) {
        ui.hooks.redraw_under_windows(ui);
        place_windows_again(ui);
    }
}

}  // namespace

char32_t typed_character(const Ui& ui, uint16_t code) {
    // Only codes whose high byte is zero, other than 0 itself, can stand for a character.
    if (code == 0 || code > 0xFF) {
        return 0;
    }
    // The low byte is compared: ui.events.typed, left by the last read, wins when
    // platform::typed_key_code maps it to that byte; otherwise the byte is read as CP437.
    const auto ch = static_cast<uint8_t>(code);
    // A key put back or replayed carries no character of its own.
    if (ui.events.typed != 0 && platform::typed_key_code(ui.events.typed) == ch) {
        return ui.events.typed;
    }
    return platform::cp437_to_unicode(ch);
}

uint16_t read_key(Ui& ui) {
    // Clearing typed first keeps a character from an earlier read from sticking to this key.
    ui.events.typed = 0;
    for (;;) {
        // Blocks until a key or the end of a script; mouse events only update the mouse state,
        // resizes lay the screen out again, and neither is answered.
        const platform::InputEvent ev = next_input(ui, -1);
        switch (ev.kind) {
            case platform::InputKind::Key:
                trace_key(ui, ev.code);
                ui.events.last_event_ms = ui.console.milliseconds();
                ui.events.typed = ev.text;
                return ev.code;
            case platform::InputKind::Mouse:
                mouse_update(ui, ev);
                break;
            case platform::InputKind::Resize:
                note_resize(ui);
                break;
            case platform::InputKind::ScriptEnd:
                return script_ended(ui);
            case platform::InputKind::None:
                break;
        }
    }
}

// Peeks without blocking: events already at the console move into pending_input up to and
// including the first key or script end, so later reads still get them in order. The first queued
// key is answered even when mouse events wait ahead of it; with none, 0.
uint16_t key_available(Ui& ui) {
    for (;;) {
        const platform::InputEvent ev = ui.console.wait_input(0);
        if (ev.kind == platform::InputKind::None) {
            break;
        }
        ui.pending_input.push_back(ev);
        if (ev.kind == platform::InputKind::Key || ev.kind == platform::InputKind::ScriptEnd) {
            break;
        }
    }
    for (const platform::InputEvent& ev : ui.pending_input) {
        if (ev.kind == platform::InputKind::Key) {
            return ev.code;
        }
    }
    return 0;
}

uint16_t wait_for_event(Ui& ui, int handle) {
    auto& c = ui.console;
    // began anchors the window time-out to the start of this wait.
    const int64_t began = c.milliseconds();
    EventState& e = ui.events;
    e.typed = 0;
    const uint8_t first_flags = c.shift_state();
    // Alt already held on entry counts as down but not usable, so releasing it cannot be a tap.
    e.alt_down = (first_flags & platform::kShiftAlt) != 0;
    e.alt_usable = false;
    for (;;) {
        draw_function_key_bar(ui, false);
        draw_clock_if_changed(ui);

        const uint8_t flags = c.shift_state();
        const bool alt = (flags & platform::kShiftAlt) != 0;
        const bool shift = (flags & (platform::kShiftLeft | platform::kShiftRight)) != 0;
        const int64_t now = c.milliseconds();

        // Alt held, then a Shift key.
        if (alt && !shift && !(flags & platform::kShiftCtrl)) {
            // Alt alone, without Shift or Ctrl, arms the chord; Shift added while Alt is still
            // held answers kEventAltShift once, and releasing Alt disarms it. Alt with Ctrl leaves
            // the arming as it was.
            e.alt_alone_seen = true;
        } else if (alt && shift && e.alt_alone_seen) {
            e.alt_alone_seen = false;
            return platform::kEventAltShift;
        } else if (!alt) {
            e.alt_alone_seen = false;
        }

        // Alt tap: down during this wait and up again soon, with no key between.
        if (alt && !e.alt_down) {
            e.alt_down = true;
            e.alt_usable = true;
            e.alt_down_ms = now;
            e.key_since_alt = false;
        } else if (!alt && e.alt_down) {
            e.alt_down = false;
            // Example: Alt down at 5,000 ms and up at 5,120 ms with no key read between is a tap,
            // as 120 is within kAltTapMs; up at 5,200, or a key in between, answers nothing.
            const bool tap = e.alt_usable && !e.key_since_alt && now - e.alt_down_ms <= kAltTapMs;
            e.alt_usable = false;
            if (tap && ui.settings.alt_opens_menu != 0) {
                return platform::kEventMenuRequest;
            }
        }

        // Screen saver.
        const auto& s = screen(ui);
        // The bottom-right corner holds the saver off; resting the mouse in the top-right corner
        // for a second starts it.
        const bool bottom_right = ui.mouse.col == s.cols() - 1 && ui.mouse.row == s.rows() - 1;
        const bool top_right = ui.mouse.col == s.cols() - 1 && ui.mouse.row == 0;
        if (!top_right) {
            e.top_right_since_ms = -1;
        } else if (e.top_right_since_ms < 0) {
            e.top_right_since_ms = now;
        }
        int64_t saver_due = -1;
        if (ui.settings.saver_on != 0 && !e.in_saver && !bottom_right) {
            // A delay of 0 minutes is treated as 1.
            const int minutes =
                ui.settings.saver_delay_minutes == 0 ? 1 : ui.settings.saver_delay_minutes;
            const int64_t idle_s = (now - e.last_event_ms) / 1000;
            const bool idle_start = idle_s <= 1000 && idle_s > minutes * 60;
            const bool corner_start = top_right && now - e.top_right_since_ms >= 1000;
            if ((idle_start || corner_start) && ui.hooks.screen_saver) {
                // in_saver keeps resize handling from redrawing under windows meanwhile;
                // afterwards idleness restarts, the corner timer clears, clock.last_drawn is reset
                // to -1, and the loop begins again with fresh readings.
                e.in_saver = true;
                ui.hooks.screen_saver(ui);
                e.in_saver = false;
                e.last_event_ms = c.milliseconds();
                e.top_right_since_ms = -1;
                ui.clock.last_drawn = -1;
                continue;
            }
            // Whole idle seconds must exceed minutes*60, hence the extra second: with 5 minutes
            // and the last event at 10,000 ms, idle_s first exceeds 300 at 311,000 ms, which is
            // saver_due.
            saver_due = e.last_event_ms + (static_cast<int64_t>(minutes) * 60 + 1) * 1000;
            if (top_right) {
                saver_due = std::min(saver_due, e.top_right_since_ms + 1000);
            }
        }

        // The window's time-out.
        Window* w = handle > 0 ? window_of(ui, handle) : nullptr;
        int64_t timeout_due = -1;
        if (w != nullptr && w->time_out != 0) {
            // Example: time_out 30 with the wait begun at 2,000 ms gives 32,000; the first poll
            // after that answers Escape.
            timeout_due = began + static_cast<int64_t>(w->time_out) * 1000;
            if (now > timeout_due) {
                return platform::kKeyEsc;
            }
        }

        // Sleep until the next duty: a minute change, the saver, the time-out,
        // or a short while to follow held keys on a real terminal.
        const std::tm t = c.local_time();
        // Example: at 45 seconds past the minute the wait is 15,000 ms, ending when the clock must
        // change.
        int64_t wait_ms = (60 - t.tm_sec) * 1000;
        if (saver_due >= 0) {
            wait_ms = std::min(wait_ms, std::max<int64_t>(saver_due - now, 1));
        }
        if (timeout_due >= 0) {
            // The extra millisecond wakes just past timeout_due, since only now > timeout_due ends
            // the wait.
            wait_ms = std::min(wait_ms, std::max<int64_t>(timeout_due - now + 1, 1));
        }
        if (!c.is_headless()) {
            // On a real terminal polls come at least every 100 ms, or 20 ms while Alt is down, so
            // shift changes for the bar and Alt releases are seen promptly; headless runs sleep
            // until a duty is due.
            wait_ms = std::min<int64_t>(wait_ms, e.alt_down ? 20 : 100);
        }
        const platform::InputEvent ev =
            next_input(ui, static_cast<int>(std::max<int64_t>(wait_ms, 1)));
        switch (ev.kind) {
            case platform::InputKind::None:
                break;
            case platform::InputKind::Key: {
                trace_key(ui, ev.code);
                // A key spoils any Alt tap and cancels the window's time-out for good, since
                // time_out is cleared on the window itself.
                e.key_since_alt = true;
                e.last_event_ms = c.milliseconds();
                if (w != nullptr) {
                    w->time_out = 0;
                }
                // F1 opens help here and the wait goes on; while help is open, F1 is answered like
                // any other key.
                if (ev.code == platform::kKeyF1 && !e.help_open) {
                    open_help(ui);
                    continue;
                }
                e.typed = ev.text;
                return ev.code;
            }
            case platform::InputKind::Mouse:
                // Events that mouse_update answers false for are dropped without resetting
                // idleness.
                if (mouse_update(ui, ev)) {
                    e.last_event_ms = c.milliseconds();
                    return platform::kEventMouse;
                }
                break;
            case platform::InputKind::Resize:
                note_resize(ui);
                e.last_event_ms = c.milliseconds();
                return kEventResize;
            case platform::InputKind::ScriptEnd:
                return script_ended(ui);
        }
    }
}

}  // namespace vellum::ui
