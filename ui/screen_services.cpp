/*
 * Screen-wide services on the Ui context: colour tables, cursor shape and visibility, screen
 * height, beep, delays with their PAUSE calibration, and free memory. Colours flow from the stored
 * sets (colour set first, then monochrome, each kColourCount long) into the active table through
 * the video colour selector, so update_all_window_colours has to run again whenever the selector
 * or the sets change. The cursor calls keep video.cursor_hidden in step with the console:
 * pick_cursor_shape pushes a shape only while the cursor is not hidden, and show_cursor clears the
 * flag before picking. The first delay calibrates the PAUSE value, which briefly opens an info
 * window.
 */
#include "ui/screen_services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "ui/printer.h"
#include "ui/ui.h"

namespace vellum::ui {

namespace {

// How long the PAUSE calibration counts clock reads.
constexpr int64_t kCalibrationMs = 5;

}  // namespace

// One pass fills both halves: slot i of the colour set and slot kColourCount + i of the monochrome
// set.
void load_default_colours(Ui& ui) {
    for (int i = 0; i < kColourCount; ++i) {
        ui.colour_sets[static_cast<size_t>(i)] = kDefaultColourSet[static_cast<size_t>(i)];
        ui.colour_sets[static_cast<size_t>(kColourCount + i)] =
            kDefaultMonochromeSet[static_cast<size_t>(i)];
    }
}

void update_all_window_colours(Ui& ui) {
    trace(ui, -1, "Updating all window colors", "Window");
    const size_t base = ui.video.colour_selector == kMonochromeSelector ? kColourCount : 0;
    for (size_t i = 0; i < kColourCount; ++i) {
        // Only the low byte of each stored 16-bit entry becomes the attribute; for example 0x1F07
        // gives 0x07.
        ui.colours[i] = static_cast<uint8_t>(ui.colour_sets[base + i] & 0xFF);
    }
}

void sync_screen_size(Ui& ui) {
    ui.video.cols = screen(ui).cols();
    ui.video.rows = screen(ui).rows();
}

void pick_cursor_shape(Ui& ui) {
    const bool block = ui.video.cursor_type == 1;
    if (ui.video.mode == 3) {
        ui.video.cursor_start = block ? 0 : 6;
        ui.video.cursor_end = 7;
    } else {
        ui.video.cursor_start = block ? 0 : 11;
        ui.video.cursor_end = 12;
    }
    auto& s = screen(ui);
    if (!ui.video.cursor_hidden) {
        s.set_cursor_shape(block ? platform::CursorShape::FullBlock
                                 : platform::CursorShape::Underline);
    }
}

void set_cursor_type(Ui& ui, int type) {
    trace(ui, type, "Setting cursor type", "Video");
    // Any type other than 1 counts as 0, the underline; for example 2 becomes 0.
    ui.video.cursor_type = type == 1 ? 1 : 0;
    pick_cursor_shape(ui);
    if (!ui.video.cursor_hidden) {
        screen(ui).set_cursor_shown(true);
    }
}

void show_cursor(Ui& ui) {
    ui.video.cursor_hidden = false;
    pick_cursor_shape(ui);
    screen(ui).set_cursor_shown(true);
}

void hide_cursor(Ui& ui) {
    ui.video.cursor_hidden = true;
    screen(ui).set_cursor_shown(false);
}

int set_text_cursor_position(Ui& ui, int col, int row) {
    auto& s = screen(ui);
    s.set_cursor(col, row);
    return s.at(col, row).attr;
}

int change_screen_height(Ui& ui, int rows) {
    trace(ui, rows, "Changing video height", "Video");
    // Only a reply of exactly 1 counts as success; anything else leaves cols, rows and rows_asked
    // untouched and answers 0.
    if (ui.console.request_rows(rows) != 1) {
        return 0;
    }
    sync_screen_size(ui);
    ui.video.rows_asked = ui.video.rows;
    return 1;
}

void beep(Ui& ui) {
    if (ui.settings.sound_on != 0) {
        ui.console.beep();
    }
}

void delay(Ui& ui, int milliseconds) {
    // Runs only while pause_value is still 0; the clamp in the calibration keeps it at least 1
    // afterwards, so this happens once. Zero or negative milliseconds then return without
    // sleeping.
    if (ui.pause_value == 0) {
        calibrate_pause_value(ui);
    }
    if (milliseconds > 0) {
        ui.console.sleep_ms(milliseconds);
    }
}

void wait_ticks(Ui& ui, uint32_t ticks) {
    const uint32_t start = ui.console.ticks();
    for (;;) {
        // Unsigned subtraction keeps the count of passed ticks right even when the tick counter
        // wraps.
        const uint32_t passed = ui.console.ticks() - start;
        if (passed >= ticks) {
            return;
        }
        // Sleeps for the remaining ticks turned into milliseconds, at least 1 so the loop never
        // spins, then checks the clock again so an early wake just sleeps once more.
        const double ms = (ticks - passed) * 1000.0 / platform::kTicksPerSecond;
        ui.console.sleep_ms(std::max(1, static_cast<int>(ms)));
    }
}

void calibrate_pause_value(Ui& ui) {
    trace(ui, -1, "Calculating PAUSE value", "Misc");
    const int handle = open_window_centred(ui, " Pause ", 34, 5, kKindInfo);
    set_text_cursor(ui, handle, 0, 1);
    print_text(ui, handle,
               "\xF7"
               "CCalculating PAUSE value.");
    ui.console.present();
    // Reads are counted over a few milliseconds of the console's clock and
    // scaled to a second: every fresh start calibrates, and waiting for a
    // tick edge and counting a whole tick cost up to a tenth of a second.
    // The value times nothing, it is only carried.
    const int64_t begin = ui.console.milliseconds();
    int64_t elapsed = 0;
    uint64_t count = 0;
    // The cap of 400000000 reads ends the loop even if the millisecond clock never advances.
    while ((elapsed = ui.console.milliseconds() - begin) < kCalibrationMs && count < 400000000u) {
        ui.console.ticks();
        ++count;
    }
    // Example: 2000 reads in 5 ms give 2000 * 1000 / 5 = 400000 per second; with no elapsed time
    // the raw count is used.
    const double per_second =
        elapsed > 0 ? static_cast<double>(count) * 1000.0 / static_cast<double>(elapsed)
                    : static_cast<double>(count);
    ui.pause_value = static_cast<uint32_t>(std::clamp(per_second, 1.0, 400000000.0));
    close_window(ui, handle);
}

uint64_t measure_free_memory(Ui& ui) {
    uint64_t bytes = 0;
    // MemAvailable is given in kB and scaled to bytes, so 2048 kB becomes 2097152. Without the
    // file or that line both the answer and ui.free_memory are 0.
    if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            unsigned long long kb = 0;
            if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                bytes = static_cast<uint64_t>(kb) * 1024;
                break;
            }
        }
        std::fclose(f);
    }
    ui.free_memory = bytes;
    return bytes;
}

}  // namespace vellum::ui
