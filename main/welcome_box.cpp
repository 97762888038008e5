/*
 * Builds and shows the start-up welcome box. welcome_text composes the lines with the printer's
 * markup codes. welcome_box sizes a centred info window to those lines, prints them, draws a
 * button on the last row and then waits for events. The window's time-out, any key, and a left
 * click on the button are the ways out.
 */
#include "main/welcome_box.h"

#include "loader/version.h"
#include "main/main_program.h"
#include "ui/events.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/window.h"

namespace vellum::main {

namespace {

constexpr int kWidth = 56;
constexpr int kTimeOutSeconds = 10;

std::string centred(const std::string& text) {
    return std::string(1, ui::kMarkup) + "C" + text;
}

std::string emphasis(const std::string& text) {
    const std::string b = std::string(1, ui::kMarkup) + "B";
    return b + text + b;
}

}  // namespace

std::string welcome_text(uint64_t free_bytes, int free_windows, bool long_names, bool tracing) {
    std::string text =
        centred(emphasis(std::string(kProgramName) + " " + loader::kVersionText)) + "\n";
    text += centred("A two-panel shell for C64 emulator files") + "\n";
    text += centred("Reports and ideas: the VELLUM issue tracker") + "\n";
    text += centred("(Standard disclaimers apply)") + "\n\n";
    text += centred(std::to_string(free_bytes) + " bytes and " + std::to_string(free_windows) +
                    " windows free") +
            "\n";
    // Picks "Long ..." or "No long ..." by swapping the first letters of one sentence.
    text += centred(std::string(long_names ? "L" : "No l") + "ong filename compatible OS detected");
    if (tracing)
        text += "\n" + centred(emphasis("(program execution logging enabled)"));
    return text;
}

uint16_t welcome_box(MainProgram& program) {
    ui::Ui& u = *program.ui;
    // Free windows are the fixed slot count less those already open.
    const int free_windows = ui::kWindowSlots - ui::open_window_count(u);
    const std::string text = welcome_text(ui::measure_free_memory(u), free_windows,
                                          program.long_names_detected, program.trace.on());
    // One line more than the newline count; the window is four rows taller than the text.
    int lines = 1;
    for (char ch : text)
        lines += ch == '\n' ? 1 : 0;
    const int handle =
        ui::open_window_centred(u, " Welcome To... ", kWidth, lines + 4, ui::kKindInfo);
    // Without a window the box is treated as dismissed with Esc.
    if (handle == 0)
        return platform::kKeyEsc;
    ui::Window* w = ui::window_of(u, handle);
    // The time-out is set on the window itself, so the wait below ends by itself after 10 seconds.
    w->time_out = kTimeOutSeconds;
    ui::set_text_cursor(u, handle, 0, 0);
    ui::print_text(u, handle, text);
    const std::string b = std::string(1, ui::kMarkup) + "B";
    const std::string f = std::string(1, ui::kMarkup) + "F";
    const std::string label = "Come on! Let me at it!";
    const int button_row = w->area.height() - 1;
    ui::set_text_cursor(u, handle, 0, button_row);
    ui::print_text(u, handle, centred("[ " + b + f + label + b + f + " ]"));
    // The click area counts the label plus the bracket and space on each side, 22 + 4 = 26
    // columns, centred on the window's width.
    const int button_width = static_cast<int>(label.size()) + 4;
    const ui::Rect button{w->area.left + (w->area.width() - button_width) / 2,
                          w->area.top + button_row,
                          w->area.left + (w->area.width() - button_width) / 2 + button_width - 1,
                          w->area.top + button_row};
    ui::hide_cursor(u);
    uint16_t key = 0;
    for (;;) {
        key = ui::wait_for_event(u, handle);
        if (key == ui::kEventResize)
            continue;  // no key: the main loop lays the screen out once the box is gone
        // Any event other than a mouse event or a resize closes the box and is returned.
        if (key != platform::kEventMouse)
            break;
        const ui::MouseState& m = u.mouse;
        // Only a left-button click inside the button closes the box, as Enter; other mouse events
        // keep it waiting.
        if (m.button == 1 && m.type == ui::kMouseClick && button.contains(m.col, m.row)) {
            key = platform::kKeyEnter;
            break;
        }
    }
    ui::close_window(u, handle);
    ui::show_cursor(u);
    return key;
}

}  // namespace vellum::main
