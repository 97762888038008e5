/*
 * Carries out the main program's display commands: toggles for the key bar, path prompt, clock,
 * tall cursor and video-mode text, the program-trace dialogs, an immediate screen saver, a full
 * redraw and cycling of the screen height. Each command changes the Ui's option bytes or screen,
 * then asks the registry for layout or redraw work through call, which skips an empty operation.
 * install_ui_commands binds these commands into the registry with lambdas that hold ui and ops by
 * reference, so both must outlive the registry's use of them.
 */
#include "main/ui_commands.h"

#include <algorithm>
#include <cstdio>

#include "platform/key_codes.h"
#include "ui/clock.h"
#include "ui/colours.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/fkey_bar.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/trace_log.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::main {

namespace {

namespace pk = platform;

using loader::Option;

// Any nonzero value becomes 0 and zero becomes 1, so a stored 2 counts as on and flips to off.
void flip(ui::Ui& ui, Option option) {
    uint8_t& o = ui.options[option];
    o = o != 0 ? 0 : 1;
}

// The registry operation runs as a command with this code on the active side.
void call(const Operation& op, uint16_t code) {
    if (op) {
        op(Command{code, kActiveSide, 0});
    }
}

void call(const std::function<void()>& f) {
    if (f) {
        f();
    }
}

// The date sits 14 columns from the right edge; the text ends left of it.
constexpr int kDateColumnsFromRight = 14;
// The default name is cut to this length so that it fits the field, which is given the same limit.
constexpr size_t kTraceNameLength = 143;

void enable_trace_dialog(ui::Ui& ui) {
    std::string name = ui.trace.default_file_name();
    if (name.size() > kTraceNameLength) {
        name.resize(kTraceNameLength);
    }
    bool append = false;
    const int h =
        ui::open_window_upper_centre(ui, " Enable Program Tracing ", 72, 7, ui::kKindPlain);
    // A handle of 0 means the window did not open, and the command ends with nothing changed.
    if (h == 0) {
        return;
    }
    ui::set_text_cursor(ui, h, 1, 0);
    ui::print_text(ui, h, "Enter trace log path & filename:");
    ui::DialogBuilder b(ui, h);
    b.field(1, 1, 66, name, static_cast<int>(kTraceNameLength), {.utf8 = true});
    b.check(1, 2, "Append to existing log", append);
    b.buttons({"Ok", "Cancel"}, 0);
    const bool ok = b.run_ok_cancel();
    ui::close_window(ui, h);
    if (!ok) {
        return;
    }
    // The message box names the file that could not be opened.
    if (!ui.trace.start_trace(ui::TraceOrigin::kMenu, name, append)) {
        // Tracing stays off; saying it is on would be wrong.
        ui::file_message_box(ui,
                             "\xF7"
                             "CUnable to open the trace log file!",
                             name);
        return;
    }
    ui::attention_box(ui,
                      "\xF7"
                      "CProgram tracing enabled");
}

void stop_trace_question(ui::Ui& ui) {
    const int h = ui::open_window_centred(ui, " Stop Program Tracing ", 50, 7, ui::kKindInfo, true);
    if (h == 0) {
        return;
    }
    ui::print_text(ui, h,
                   "\n\xF7"
                   "CAre you sure you want to stop Program Tracing?");
    const uint16_t answer = ui::ask_yes_no(ui, h, 0);
    ui::close_window(ui, h);
    // Only an answer of 'Y' stops tracing. Any other answer leaves it running.
    if (answer != 'Y') {
        return;
    }
    ui.trace.stop_trace();
    ui::attention_box(ui,
                      "\xF7"
                      "CProgram Tracing has been disabled.");
}

}  // namespace

// Turning the bar on opens it only while at least one panel is shown. The panels are laid out
// again in every case, so their height follows the bar.
void toggle_key_bar(ui::Ui& ui, Registry& ops) {
    flip(ui, Option::KeyBar);
    if (ui.options[Option::KeyBar] == 0) {
        ui::close_function_key_bar(ui);
    } else if (ui.options.at(Option::PanelShown, 0) != 0 ||
               ui.options.at(Option::PanelShown, 1) != 0) {
        ui::trace(ui, -1, "Enabling FKEYBAR display", "Listfunc");
        ui::open_function_key_bar(ui);
    }
    call(ops.lay_out_panels, kCodeKeyBar);
}

void toggle_path_prompt(ui::Ui& ui, Registry& ops) {
    flip(ui, Option::PathPrompt);
    call(ops.redraw_command_line);
}

void toggle_clock(ui::Ui& ui, Registry& ops) {
    if (ui.settings.clock_shown != 0) {
        ui::clock_off(ui);
    } else {
        ui::clock_on(ui);
    }
    call(ops.redraw_header);
    // Setting last_drawn to -1 forces draw_clock to paint now rather than wait for the next
    // change.
    ui.clock.last_drawn = -1;
    ui::draw_clock(ui);
}

void toggle_tall_cursor(ui::Ui& ui) {
    flip(ui, Option::TallCursor);
    ui::set_cursor_type(ui, ui.options[Option::TallCursor]);
}

std::string video_mode_text(const ui::Ui& ui) {
    const auto& s = ui.console.screen();
    char buf[32];
    // "%2.2d" prints at least two digits, and mode 7 counts as monochrome. For example, 80 by 25
    // in colour gives "80x25 Color ", which is 12 characters.
    std::snprintf(buf, sizeof buf, "%2.2dx%2.2d %s ", s.cols(), s.rows(),
                  ui.video.mode == 7 ? "Mono" : "Color");
    return buf;
}

void draw_video_mode_text(ui::Ui& ui, bool erase) {
    if (!erase && ui.options[Option::ShowVideoMode] == 0) {
        return;
    }
    // Wide enough for the longer of the two forms, so an erase covers either;
    // a three-digit size keeps its blank before the date.
    std::string text = video_mode_text(ui);
    // Padding to 12 lets "80x25 Mono " (11 characters) be erased as fully as the colour form. A
    // form such as "132x50 Color " keeps its 13 characters.
    text.resize(std::max<size_t>(text.size(), 12), ' ');
    if (erase) {
        text.assign(text.size(), ' ');
    }
    // With 80 columns and 12 characters the text starts at column 80 - 14 - 12 = 54 on the top
    // row.
    const int col = ui::screen(ui).cols() - kDateColumnsFromRight - static_cast<int>(text.size());
    ui::put_string_at(ui, 0, col, text, ui::colour(ui, ui::kClockColour));
}

void toggle_video_mode_text(ui::Ui& ui) {
    flip(ui, Option::ShowVideoMode);
    draw_video_mode_text(ui, ui.options[Option::ShowVideoMode] == 0);
}

void program_trace_command(ui::Ui& ui) {
    if (ui.trace.on()) {
        stop_trace_question(ui);
    } else {
        enable_trace_dialog(ui);
    }
}

void start_screen_saver_now(ui::Ui& ui) {
    ui::info_box(ui,
                 "\n\xF7"
                 "CStarting screen saver.",
                 500);
    // in_saver stops the saver from starting inside itself. The idle time is reset afterwards so
    // that the saver does not start again at once.
    if (ui.hooks.screen_saver && !ui.events.in_saver) {
        ui.events.in_saver = true;
        ui.hooks.screen_saver(ui);
        ui.events.in_saver = false;
    }
    ui.events.last_event_ms = ui.console.milliseconds();
    ui.clock.last_drawn = -1;
}

void redraw_whole_screen(ui::Ui& ui, Registry& ops) {
    ui::close_all_windows(ui);
    // The bar's window went with the others.
    ui.fkeys.open = false;
    ui.fkeys.handle = 0;
    ui.fkeys.last_set = 0;
    auto& s = ui::screen(ui);
    // Every cell is blanked with attribute 0x07 before the main screen is drawn, so nothing from
    // closed windows is left behind.
    for (int row = 0; row < s.rows(); ++row) {
        for (int col = 0; col < s.cols(); ++col) {
            s.at(col, row) = platform::Cell{' ', 0x07};
        }
    }
    call(ops.draw_main_screen);
    draw_video_mode_text(ui);
    ui.clock.last_drawn = -1;
    ui::draw_clock(ui);
}

// Cycles the height: below 43 gives 43, 43 to 49 gives 50, and 50 or more gives 25, so 25, 43, 50
// and back to 25.
int next_screen_rows(int rows) {
    if (rows < 43) {
        return 43;
    }
    return rows < 50 ? 50 : 25;
}

void change_screen_height_command(ui::Ui& ui, Registry& ops) {
    const int rows = next_screen_rows(ui.video.rows);
    ui::close_all_windows(ui);
    // The bar's window went with the others.
    ui.fkeys.open = false;
    ui.fkeys.handle = 0;
    ui.fkeys.last_set = 0;
    // A result of 1 counts as success. Any other result leaves the options alone and reports the
    // failure after the layout.
    const bool changed = ui::change_screen_height(ui, rows) == 1;
    if (changed) {
        // The panels keep at least the height the start-up limit gives them.
        uint8_t& percent = ui.options[Option::PanelHeight];
        // For example, 50 rows gives a floor of 18 percent, 43 rows gives 20 and 25 rows gives 36,
        // the same floor that start-up applies.
        const int floor = 900 / rows;
        if (percent < floor) {
            percent = static_cast<uint8_t>(floor);
        }
    }
    // The cursor shape is set again after any attempt, and the panels are laid out whether or not
    // the height changed.
    ui::set_cursor_type(ui, ui.options[Option::TallCursor]);
    call(ops.lay_out_panels, pk::kKeyAltF9);
    if (!changed) {
        char text[64];
        std::snprintf(text, sizeof text,
                      "\xF7"
                      "CUnable to switch to %d line mode.",
                      rows);
        ui::attention_box(ui, text);
    }
}

void install_ui_commands(Registry& ops, ui::Ui& ui) {
    ops.toggle_key_bar = [&ui, &ops](const Command&) { toggle_key_bar(ui, ops); };
    ops.toggle_path_prompt = [&ui, &ops](const Command&) { toggle_path_prompt(ui, ops); };
    ops.toggle_clock = [&ui, &ops](const Command&) { toggle_clock(ui, ops); };
    ops.toggle_tall_cursor = [&ui](const Command&) { toggle_tall_cursor(ui); };
    ops.toggle_video_mode_text = [&ui](const Command&) { toggle_video_mode_text(ui); };
    ops.program_trace = [&ui](const Command&) { program_trace_command(ui); };
    ops.start_screen_saver = [&ui](const Command&) { start_screen_saver_now(ui); };
    ops.redraw_screen = [&ui, &ops](const Command&) { redraw_whole_screen(ui, ops); };
    ops.change_screen_height = [&ui, &ops](const Command&) {
        change_screen_height_command(ui, ops);
    };
}

}  // namespace vellum::main
