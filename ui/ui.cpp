/*
 * Builds the UI context and provides its small shared accessors. The constructor binds the
 * references it is given and installs default hooks that later code may replace: exit suspends the
 * console and ends the process, help does nothing, and the screen saver runs the configured one.
 */
#include "ui/ui.h"

#include <cstdlib>

#include "platform/console.h"
#include "ui/screen_saver.h"
#include "ui/trace_log.h"

namespace vellum::ui {

Ui::Ui(platform::Console& console_in, std::span<uint8_t, loader::kOptionCount> options_in,
       std::array<uint16_t, 2 * kColourCount>& colour_sets_in,
       loader::MirroredSettings& settings_in, TraceLog& trace_in)
    : console(console_in),
      options(options_in),
      colour_sets(colour_sets_in),
      settings(settings_in),
      trace(trace_in) {
    hooks.exit = [](Ui& ui, int code) {
        ui.console.suspend();
        std::exit(code);
    };
    hooks.help = [](Ui&) {};
    hooks.screen_saver = configured_screen_saver;
    // Idle time for the event wait is measured from construction.
    events.last_event_ms = console.milliseconds();
}

void trace(Ui& ui, int value, std::string_view message, std::string_view module) {
    ui.trace.trace_line(value, message, module);
}

void fatal_exit(Ui& ui, int code) {
    // With an empty hook nothing happens, so callers still have to give up on their own
    // afterwards.
    if (ui.hooks.exit) {
        ui.hooks.exit(ui, code);
    }
}

platform::CellScreen& screen(Ui& ui) {
    return ui.console.screen();
}

uint8_t colour(const Ui& ui, int index) {
    // Indices outside the table give 0x07 instead of reading past its end.
    if (index < 0 || index >= kColourCount) {
        return 0x07;
    }
    return ui.colours[static_cast<size_t>(index)];
}

}  // namespace vellum::ui
