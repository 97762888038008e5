/*
 * Runs the screen saver over the console screen until input ends it, then puts the screen back. It
 * copies every cell and the cursor state, hides the cursor and marks the event state as in the
 * saver. It then drives a SaverSession whose returned delays become the input wait's timeouts. A
 * key is consumed. Script end and resize are queued in pending_input for whoever is waiting. A
 * mouse event ends the saver when the setting allows and the event is a move to a new cell or
 * another action. The saved cells, cursor and flag are restored at the end.
 */
#include "ui/screen_saver.h"

#include <algorithm>
#include <vector>

#include "ui/mouse.h"
#include "ui/saver_modules.h"
#include "ui/screen_services.h"
#include "ui/ui.h"

namespace vellum::ui {

void run_screen_saver(Ui& ui, const loader::MirroredSettings& settings) {
    auto& c = ui.console;
    auto& s = screen(ui);
    const int cols = s.cols();
    const int rows = s.rows();
    // Row-major copy with stride cols, read back the same way after the run.
    std::vector<platform::Cell> saved;
    saved.reserve(static_cast<size_t>(cols) * static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        const platform::Cell* line = s.row_data(row);
        saved.insert(saved.end(), line, line + cols);
    }
    const bool cursor_shown = s.cursor_shown();
    const bool was_in_saver = ui.events.in_saver;
    s.set_cursor_shown(false);
    ui.events.in_saver = true;

    SaverSession session(settings, clock_seed(c.milliseconds(), c.local_time()));
    // The first frame is drawn before the loop so the screen changes at once.
    int64_t next_frame = c.milliseconds() + session.advance(s, c.milliseconds(), c.local_time());
    c.present();
    for (;;) {
        // Frames are timed by the wait itself: it sleeps until the next one.
        const int64_t now = c.milliseconds();
        if (now >= next_frame) {
            next_frame = now + session.advance(s, now, c.local_time());
            c.present();
            continue;
        }
        // Waits no longer than the time to the next frame.
        const platform::InputEvent ev = c.wait_input(static_cast<int>(next_frame - now));
        if (ev.kind == platform::InputKind::Key) {
            break;  // the key only ends the saver
        }
        if (ev.kind == platform::InputKind::ScriptEnd) {
            ui.pending_input.push_back(ev);
            break;
        }
        if (ev.kind == platform::InputKind::Resize) {
            sync_screen_size(ui);
            ui.pending_input.push_back(ev);
            break;
        }
        if (ev.kind == platform::InputKind::Mouse) {
            // Compared against the position held before mouse_update is given the event.
            const bool moved = ev.col != ui.mouse.col || ev.row != ui.mouse.row;
            mouse_update(ui, ev);
            if (settings.mouse_ends_saver != 0 &&
                (moved || ev.action != platform::MouseAction::Move)) {
                break;
            }
        }
    }
    // Restores the previous flag instead of clearing it.
    ui.events.in_saver = was_in_saver;
    // After a resize the part that still fits comes back at the top left, as
    // the console keeps it; whoever is waiting lays the screen out again.
    const int keep_cols = std::min(cols, s.cols());
    const int keep_rows = std::min(rows, s.rows());
    for (int row = 0; row < keep_rows; ++row) {
        // Rows are read with the old stride cols, even when the screen is now narrower.
        std::copy_n(saved.begin() + static_cast<ptrdiff_t>(row) * cols, keep_cols, s.row_data(row));
    }
    s.set_cursor_shown(cursor_shown);
    c.present();
}

void configured_screen_saver(Ui& ui) {
    run_screen_saver(ui, ui.settings);
}

}  // namespace vellum::ui
