/*
 * Builds modal boxes on centred windows: each box opens a window, prints its text, draws a button
 * row, runs the dialog, then closes the window and answers the dialog's key code. boxed_question
 * serves the fixed-size warnings, while message_box sizes its window from measure_text and can add
 * a line with a shortened file name. CursorKeeper records the screen cursor when a box starts and
 * restores it when the function returns, on every path, including a failed window open. When the
 * window cannot be opened, the question boxes answer Esc as if cancelled, and info_box just
 * returns.
 */
#include "ui/message_boxes.h"

#include <algorithm>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/ui.h"

namespace vellum::ui {

namespace {

// Captures the cursor column, row and visibility on construction and writes them back in the
// destructor, so an early return still restores them.
struct CursorKeeper {
    Ui& ui;
    int col;
    int row;
    bool shown;
    explicit CursorKeeper(Ui& u)
        : ui(u),
          col(screen(u).cursor_col()),
          row(screen(u).cursor_row()),
          shown(screen(u).cursor_shown()) {}
    ~CursorKeeper() {
        screen(ui).set_cursor(col, row);
        screen(ui).set_cursor_shown(shown);
    }
};

// Answers Esc without asking anything when open_window_centred returns handle 0.
uint16_t boxed_question(Ui& ui, std::string_view title, int width, int height, int kind,
                        std::string_view text, ButtonSet set, int default_button) {
    CursorKeeper keep(ui);
    const int handle = open_window_centred(ui, title, width, height, kind, true);
    if (handle == 0) {
        return platform::kKeyEsc;
    }
    print_text(ui, handle, text);
    const uint16_t answer = ask_buttons(ui, handle, set, default_button);
    close_window(ui, handle);
    return answer;
}

uint16_t message_box(Ui& ui, std::string_view text, const std::string* name, int buttons,
                     int default_button) {
    CursorKeeper keep(ui);
    // measure_text packs height and width into one int; for "Hello" it gives width 12 and height
    // 3, so the box becomes 30 wide (the minimum) and 7 high.
    const int measure = measure_text(text);
    int width = std::max(measured_width(measure), 30);
    int height = measured_height(measure) + 4;
    std::string shown_name;
    if (name != nullptr) {
        // A name widens the box to its length plus 6, but this step never goes past 72; a
        // 50-character name gives 56. The name also takes one more row.
        width = std::max(width, std::min(static_cast<int>(name->size()) + 6, 72));
        shown_name = shorten_file_name(*name, width);
        ++height;
    }
    const int handle = open_window_centred(ui, " Attention! ", width, height, kKindAttention);
    if (handle == 0) {
        return platform::kKeyEsc;
    }
    beep(ui);
    // Starting at row 1 leaves an empty first row above the message.
    set_text_cursor(ui, handle, 0, 1);
    print_text(ui, handle, text);
    if (name != nullptr) {
        print_text(ui, handle,
                   "\n\xF7"
                   "B\"" +
                       shown_name +
                       "\"\xF7"
                       "B");
    }
    // The separator row is counted from the height, so it moves down with each extra text row or
    // name row.
    draw_separator(ui, handle, height - 4);
    // With one button or fewer, only Ok is shown and the default is forced to 0. Any larger count
    // shows Ok and Cancel with the caller's default.
    const uint16_t answer =
        ask_buttons(ui, handle, buttons <= 1 ? ButtonSet::Ok : ButtonSet::OkCancel,
                    buttons <= 1 ? 0 : default_button);
    close_window(ui, handle);
    return answer;
}

}  // namespace

// Names that fit in width - 6 columns (never less than 6) are kept whole. Longer names keep the
// first three characters, then "...", then the last room - 6 characters, so the result is exactly
// room long. With width 48, room is 42, and a 60-character name becomes 3 + 3 + 36 characters.
std::string shorten_file_name(std::string_view name, int width) {
    const size_t room = static_cast<size_t>(std::max(width - 6, 6));
    if (name.size() <= room) {
        return std::string(name);
    }
    const size_t tail = room - 6;
    return std::string(name.substr(0, 3)) + "..." + std::string(name.substr(name.size() - tail));
}

uint16_t attention_box(Ui& ui, std::string_view text, int buttons, int default_button) {
    return message_box(ui, text, nullptr, buttons, default_button);
}

uint16_t file_message_box(Ui& ui, std::string_view text, std::string_view file_name, int buttons,
                          int default_button) {
    // Copies the view so message_box can take a pointer, since a null pointer there means the box
    // has no name line.
    const std::string name(file_name);
    return message_box(ui, text, &name, buttons, default_button);
}

void info_box(Ui& ui, std::string_view text, int duration) {
    const int measure = measure_text(text);
    const int width = std::max(measured_width(measure), 24);
    const int handle = open_window_centred(ui, " Info ", width, 5, kKindInfo);
    if (handle == 0) {
        return;
    }
    // measured_height minus 2 is the line count, so text of a single line starts one row down in
    // the five-row box.
    set_text_cursor(ui, handle, 0, measured_height(measure) - 2 == 1 ? 1 : 0);
    print_text(ui, handle, text);
    // Presents before the blocking wait so the box is visible while it waits.
    ui.console.present();
    // Negative durations wait zero ticks; a duration of 700 waits 20 ticks.
    wait_ticks(ui, static_cast<uint32_t>(std::max(duration, 0) / 35));
    close_window(ui, handle);
}

// Ok alone always defaults to its only button. A value outside the enum draws nothing and answers
// -1.
int draw_buttons(Ui& ui, int handle, ButtonSet set, int default_button) {
    switch (set) {
        case ButtonSet::Ok:
            return button_row(ui, handle, {"Ok"}, 0);
        case ButtonSet::OkCancel:
            return button_row(ui, handle, {"Ok", "Cancel"}, default_button);
        case ButtonSet::YesCancel:
            return button_row(ui, handle, {"Yes", "Cancel"}, default_button);
        case ButtonSet::YesNo:
            return button_row(ui, handle, {"Yes", "No"}, default_button);
        case ButtonSet::YesNoCancel:
            return button_row(ui, handle, {"Yes", "No", "Cancel"}, default_button);
        case ButtonSet::YesNoAllCancel:
            return button_row(ui, handle, {"Yes", "No", "All", "Cancel"}, default_button);
    }
    return -1;
}

uint16_t ask_buttons(Ui& ui, int handle, ButtonSet set, int default_button) {
    draw_buttons(ui, handle, set, default_button);
    return run_dialog(ui, handle);
}

uint16_t read_only_file_box(Ui& ui) {
    return attention_box(ui,
                         "\xF7"
                         "CFile can't be modified.\nIt is open in read-only mode!");
}

uint16_t dos_binary_only_box(Ui& ui, std::string_view feature_name) {
    return attention_box(ui, std::string(feature_name) + " can only work on DOS binary files!");
}

// The default is button 1, which is Cancel, not Yes.
uint16_t wipe_warning_box(Ui& ui) {
    return boxed_question(ui, " Warning ", 52, 9, kKindAttention,
                          "\n\xF7"
                          "CThe \xF7"
                          "B\"WipeFile\"\xF7"
                          "B option is on. Continuing means\n"
                          "that *anything* you delete now *cannot* ever be\n"
                          "recovered by any means! Continue anyways?",
                          ButtonSet::YesCancel, 1);
}

uint16_t write_protected_box(Ui& ui, std::string_view drive_text) {
    const std::string text =
        "\n\xF7"
        "C" +
        std::string(drive_text) + " Disk is write protected.";
    // The width comes from the byte length, markup bytes included, rounded up to even, plus 2, and
    // capped at 80. A 33-byte text gives 36.
    int width = static_cast<int>(text.size());
    width += width & 1;
    width += 2;
    return boxed_question(ui, " Warning ", std::min(width, 80), 7, kKindAttention, text,
                          ButtonSet::OkCancel, 0);
}

uint16_t cancel_operation_box(Ui& ui) {
    const uint16_t answer = boxed_question(ui, " Cancel Operation ", 46, 7, kKindInfo,
                                           "\n\xF7"
                                           "CCancel the current operation in progress?",
                                           ButtonSet::YesNo, 0);
    // Every answer except 'N' becomes Esc, Yes included, so only No lets the operation go on.
    return answer == 'N' ? static_cast<uint16_t>('N') : platform::kKeyEsc;
}

uint16_t ask_file_exists(Ui& ui, std::string_view file_name) {
    constexpr int kWidth = 48;
    // Index 2 in Yes, No, All, Cancel is All, which is why Enter picks 'A'.
    constexpr int kAll = 2;
    const std::string text = "\n" + shorten_file_name(file_name, kWidth) +
                             "\n\xF7"
                             "Calready exists. Continue anyways?";
    uint16_t answer;
    // Any key code other than the four answers reopens the same box.
    do {
        answer = boxed_question(ui, " File Exists! ", kWidth, 8, kKindAttention, text,
                                ButtonSet::YesNoAllCancel, kAll);
    } while (answer != 'Y' && answer != 'N' && answer != 'A' && answer != platform::kKeyEsc);
    return answer;
}

}  // namespace vellum::ui
