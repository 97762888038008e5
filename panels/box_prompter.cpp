/*
 * Implements the formats layer's Prompter with the UI's windows: message and question boxes, a
 * radio-list chooser, a name field, an overwrite question, a progress bar and a work notice. Most
 * methods join and measure the text and open a centred window at least kMinimumWidth wide. They
 * print the text, run the window until an answer key and close it; a window that fails to open
 * becomes a fixed answer instead of an error. Two windows outlive a single call: the progress
 * window, reused while its title and text stay the same, and the work notice from begin_work.
 * Their handles are the shared state, 0 meaning none, and the destructor closes both.
 */
#include "panels/box_prompter.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/events.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::panels {

using namespace ui;

namespace {

// No box here is narrower than this, however short its text.
constexpr int kMinimumWidth = 30;
// The progress window has this fixed width whatever its text.
constexpr int kProgressWidth = 52;
// Floor on the width of the begin_work notice.
constexpr int kWorkWidth = 36;
// "[ Ok ]    [ Cancel ]" inside the frame with a blank on each side.
constexpr int kNameButtonsWidth = 24;

}  // namespace

// No trailing break: {"a", "b"} gives "a\nb", and an empty list gives an empty string.
std::string joined_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += lines[i];
    }
    return text;
}

// Closes any work notice or progress bar still open so neither outlives the prompter.
BoxPrompter::~BoxPrompter() {
    end_work();
    close_progress();
}

void BoxPrompter::close_progress() {
    // The handle is closed only while the UI still has a window for it, and it is cleared either
    // way, so a second call does nothing.
    if (progress_handle_ != 0 && window_of(ui_, progress_handle_) != nullptr) {
        close_window(ui_, progress_handle_);
    }
    progress_handle_ = 0;
}

void BoxPrompter::message(std::string_view title, const std::vector<std::string>& lines) {
    const std::string text = joined_lines(lines);
    // An untitled message goes to the UI's attention box instead of a window of its own.
    if (title.empty()) {
        attention_box(ui_, text);
        return;
    }
    const int measure = measure_text(text);
    const int width = std::max(measured_width(measure), kMinimumWidth);
    // The window is four rows taller than the measured text; the separator is drawn at height - 4,
    // with the Ok prompt below it.
    const int height = measured_height(measure) + 4;
    const int handle = open_window_centred(ui_, title, width, height, kKindAttention);
    // If the window cannot open, the message is dropped without a sound.
    if (handle == 0) {
        return;
    }
    beep(ui_);
    set_text_cursor(ui_, handle, 0, 1);
    print_text(ui_, handle, text);
    draw_separator(ui_, handle, height - 4);
    ask_ok(ui_, handle);
    close_window(ui_, handle);
}

bool BoxPrompter::ask(std::string_view title, const std::vector<std::string>& lines,
                      bool default_yes) {
    const std::string text = joined_lines(lines);
    const int measure = measure_text(text);
    const int width = std::max(measured_width(measure), kMinimumWidth);
    const int height = measured_height(measure) + 4;
    const int handle = open_window_centred(ui_, title.empty() ? " Attention! " : title, width,
                                           height, kKindAttention, true);
    // With no window the default is returned without asking.
    if (handle == 0) {
        return default_yes;
    }
    set_text_cursor(ui_, handle, 0, 1);
    print_text(ui_, handle, text);
    // Button 0 is Yes and 1 is No, so default_yes picks the default button.
    draw_buttons(ui_, handle, ButtonSet::YesNo, default_yes ? 0 : 1);
    const uint16_t answer = run_until(ui_, handle, {'Y', 'N', platform::kKeyEsc});
    close_window(ui_, handle);
    // Only 'Y' gives true; 'N' and Esc both give false.
    return answer == 'Y';
}

formats::QuestionAnswer BoxPrompter::ask_yes_no_cancel(std::string_view title,
                                                       const std::vector<std::string>& lines,
                                                       bool default_yes) {
    const std::string text = joined_lines(lines);
    const int measure = measure_text(text);
    const int width = std::max(measured_width(measure), kMinimumWidth);
    const int height = measured_height(measure) + 4;
    const int handle = open_window_centred(ui_, title.empty() ? " Attention! " : title, width,
                                           height, kKindAttention, true);
    if (handle == 0) {
        // With no window the answer is Cancel, whatever the default.
        return formats::QuestionAnswer::kCancel;
    }
    set_text_cursor(ui_, handle, 0, 1);
    print_text(ui_, handle, text);
    draw_buttons(ui_, handle, ButtonSet::YesNoCancel, default_yes ? 0 : 1);
    const uint16_t answer = run_until(ui_, handle, {'Y', 'N', platform::kKeyEsc});
    close_window(ui_, handle);
    if (answer == 'Y') {
        return formats::QuestionAnswer::kYes;
    }
    // Esc, and any key other than 'Y' or 'N', maps to Cancel.
    return answer == 'N' ? formats::QuestionAnswer::kNo : formats::QuestionAnswer::kCancel;
}

void BoxPrompter::progress(std::string_view title, std::string_view text, int done, int total) {
    // A total of zero or less, or done reaching total, closes the bar; callers end a run by
    // passing done equal to total.
    if (total <= 0 || done >= total) {
        close_progress();
        return;
    }
    // The window is reused while title and text stay the same and it still exists; a change of
    // either reopens it with the new wording.
    const bool same = progress_title_ == title && progress_text_ == text;
    if (!same || progress_handle_ == 0 || window_of(ui_, progress_handle_) == nullptr) {
        close_progress();
        progress_title_ = std::string(title);
        progress_text_ = std::string(text);
        // The text, the scale, the bar.
        progress_handle_ =
            open_window_centred(ui_, title.empty() ? std::string_view(" Working... ") : title,
                                kProgressWidth, 5, kKindInfo);
        if (progress_handle_ == 0) {
            return;
        }
        print_text(ui_, progress_handle_, progress_text_);
        progress_scale(ui_, progress_handle_, 1);
    }
    // A negative done shows as 0. The bar is on row 2, under the scale drawn on row 1 when the
    // window opened.
    progress_update(ui_, progress_handle_, 2, static_cast<uint32_t>(std::max(done, 0)),
                    static_cast<uint32_t>(total));
    // Presented on every update so the bar moves while the caller's work loop keeps control.
    ui_.console.present();
}

// The text depends on why the question is asked, and each of the three items carries its detection
// score.
ChoiceRequest extended_dos_request(const formats::ExtendedDosQuestion& question) {
    ChoiceRequest request;
    request.title = " Select D64 DOS Type ";
    if (question.reason == formats::DosQuestionReason::kAutoDetectOff) {
        request.lines = {"Extended D64 DOS auto-detect is", "not enabled. Select the DOS type",
                         "which is correct..."};
    } else {
        request.lines = {"VELLUM cannot determine the DOS", "type of this image. Select the",
                         "one which is correct..."};
    }
    static constexpr std::array<const char*, 3> kLabels = {"1- Speed DOS   ", "2- Dolphin DOS ",
                                                           "3- ProLogic DOS"};
    for (std::size_t x = 0; x < kLabels.size(); ++x) {
        char line[64];
        // The score is padded to three columns: a score of 7 shows as "(  7)" after the label.
        std::snprintf(line, sizeof line, "%s  (%3i)", kLabels[x], question.scores[x]);
        request.items.emplace_back(line);
    }
    request.selected = question.preselected;
    request.check_label = "Try to auto-detect DOS type";
    request.check_value = question.auto_detect;
    return request;
}

formats::ExtendedDosAnswer BoxPrompter::ask_extended_dos(
    const formats::ExtendedDosQuestion& question) {
    // On cancel chosen is -1 and the check box keeps the question's auto_detect, since
    // choose_in_box commits only on a confirmed choice.
    ChoiceRequest request = extended_dos_request(question);
    const int chosen = choose_in_box(ui_, request);
    return formats::ExtendedDosAnswer{chosen, request.check_value};
}

int choose_in_box(Ui& ui, ChoiceRequest& request) {
    const std::string text = joined_lines(request.lines);
    const int measure = request.lines.empty() ? 0 : measure_text(text);
    const int text_rows = request.lines.empty() ? 0 : measured_height(measure) - 2;
    // The width is the largest of the text width, kMinimumWidth, each item plus 8 and the check
    // label plus 8.
    int width = std::max(request.lines.empty() ? 0 : measured_width(measure), kMinimumWidth);
    for (const std::string& item : request.items) {
        width = std::max(width, static_cast<int>(item.size()) + 8);
    }
    width = std::max(width, static_cast<int>(request.check_label.size()) + 8);
    const int items = static_cast<int>(request.items.size());
    const bool check = !request.check_label.empty();
    // Text, a blank row, the items, a blank row, the check box, then the
    // separator and the buttons inside the frame.
    const int height = text_rows + items + (check ? 1 : 0) + 6;
    // Three text rows, three items and a check box give 3 + 3 + 1 + 6 = 13 rows.
    const int handle = open_window_centred(ui, request.title.empty() ? " Choose " : request.title,
                                           width, height, kKindInfo, true);
    if (handle == 0) {
        return -1;
    }
    if (!request.lines.empty()) {
        print_text(ui, handle, text);
    }
    // The start selection is clamped into the list: selected 5 with three items starts on item 2,
    // and with no items on 0.
    uint8_t chosen = static_cast<uint8_t>(std::clamp(request.selected, 0, std::max(items - 1, 0)));
    DialogBuilder b(ui, handle);
    const int group = b.group();
    for (int i = 0; i < items; ++i) {
        // The items are numbered "1-", "2-", ...: a digit picks its item and answers.
        const uint16_t digit = i < 9 ? static_cast<uint16_t>('1' + i) : 0;
        b.radio(1, text_rows + 1 + i, group, i, request.items[static_cast<size_t>(i)], chosen,
                {.hotkey = digit});
    }
    if (check) {
        b.check(1, text_rows + 2 + items, request.check_label, request.check_value);
    }
    window_of(ui, handle)->dialog.hot_keys_answer = true;
    b.buttons(ButtonSet::OkCancel, 0);
    // 'O', Enter and the digits all end the dialog as a confirmation; only Esc cancels.
    const uint16_t answer = b.run_until(
        {'O', platform::kKeyEnter, platform::kKeyEsc, '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    close_window(ui, handle);
    if (answer == platform::kKeyEsc) {
        return -1;
    }
    // commit carries the dialog's radio and check values back into chosen and request; it runs
    // only after a non-Esc answer, so a cancel leaves the request as it was.
    b.commit();
    request.selected = chosen;
    return chosen;
}

}  // namespace vellum::panels

namespace vellum::panels {

void BoxPrompter::begin_work(std::string_view title, const std::vector<std::string>& lines) {
    // Any earlier notice is closed first, so only one work window exists at a time.
    end_work();
    const std::string text = joined_lines(lines);
    const int measure = measure_text(text);
    const int width = std::max(measured_width(measure), kWorkWidth);
    // One row taller than the text and without buttons: the notice stays until end_work or the
    // destructor.
    work_handle_ = open_window_centred(ui_, title, width, measured_height(measure) + 1, kKindInfo);
    if (work_handle_ == 0) {
        return;
    }
    print_text(ui_, work_handle_, text);
    // Presented at once so the notice shows before the caller starts its work.
    ui_.console.present();
}

void BoxPrompter::end_work() {
    if (work_handle_ != 0 && window_of(ui_, work_handle_) != nullptr) {
        close_window(ui_, work_handle_);
    }
    work_handle_ = 0;
}

bool BoxPrompter::cancel_requested() {
    // Drains the key queue: keys other than Esc are read and discarded, and an Esc returns true at
    // once, leaving any keys after it queued.
    while (key_available(ui_) != 0) {
        if (read_key(ui_) == platform::kKeyEsc) {
            return true;
        }
    }
    return false;
}

formats::NameAnswer BoxPrompter::ask_name(const formats::NameRequest& request) {
    const std::string text = joined_lines(request.lines);
    const int text_rows = request.lines.empty() ? 0 : static_cast<int>(request.lines.size());
    // The field shows at most 68 columns, while the editable length stays max_length.
    const int field_width = std::min(request.max_length, 68);
    const bool check = !request.check_label.empty();
    // Wide enough for the field, the lines above it, the check box and the
    // buttons, so that nothing wraps over the field or leaves the frame.
    int width = std::max(field_width + 4, kNameButtonsWidth);
    if (!request.lines.empty()) {
        width = std::max(width, measured_width(measure_text(text)));
    }
    if (check) {
        width = std::max(width, static_cast<int>(request.check_label.size()) + 8);
    }
    // Capped last, so the screen width wins over every minimum above.
    width = std::min(width, screen(ui_).cols());
    // Five rows besides the text and the check box's two: two lines with a check box give 2 + 2 +
    // 5 = 9.
    const int height = text_rows + (check ? 2 : 0) + 5;
    const int handle = open_window_centred(ui_, request.title, width, height, kKindInfo, true);
    if (handle == 0) {
        // A window that fails to open gives a value-initialised answer, whose name is empty.
        return {};
    }
    print_text(ui_, handle, text);
    const auto room = static_cast<std::size_t>(request.max_length);
    // The initial name is cut to max_length: host names by UTF-8 characters so none is split,
    // other names by bytes.
    std::string edited = request.name.substr(
        0, request.host_name ? platform::utf8_character_offset(request.name, room) : room);
    bool check_value = request.check_value;
    DialogBuilder b(ui_, handle);
    b.field(1, text_rows, field_width, edited, request.max_length, {.utf8 = request.host_name});
    if (check) {
        b.check(1, text_rows + 2, request.check_label, check_value);
    }
    b.buttons(ButtonSet::OkCancel, 0);
    const bool ok = b.run_ok_cancel();
    close_window(ui_, handle);
    if (!ok) {
        return {};
    }
    // On Ok the edited text and the check box come back with cancelled false.
    return formats::NameAnswer{false, edited, check_value};
}

formats::OverwriteAnswer BoxPrompter::ask_file_exists(std::string_view name) {
    // Y, N and A map to their answers; any other key, Esc included, is a cancel.
    switch (ui::ask_file_exists(ui_, name)) {
        case 'Y':
            return formats::OverwriteAnswer::kYes;
        case 'N':
            return formats::OverwriteAnswer::kNo;
        case 'A':
            return formats::OverwriteAnswer::kAll;
        default:
            return formats::OverwriteAnswer::kCancel;
    }
}

formats::QuestionAnswer BoxPrompter::ask_question(formats::QuestionRequest& request) {
    const std::string text = joined_lines(request.lines);
    const int measure = measure_text(text);
    const bool check = !request.check_label.empty();
    const int width = std::max(measured_width(measure), kMinimumWidth);
    // text_rows is two less than the measured height, and the check box goes on the row after the
    // text.
    const int text_rows = measured_height(measure) - 2;
    const int height = text_rows + (check ? 2 : 0) + 4;
    const int handle = open_window_centred(ui_, request.title, width, height, kKindInfo, true);
    if (handle == 0) {
        return formats::QuestionAnswer::kCancel;
    }
    print_text(ui_, handle, text);
    DialogBuilder b(ui_, handle);
    if (check) {
        b.check(1, text_rows + 1, request.check_label, request.check_value);
    }
    // Yes is the default button; Esc cancels, 'N' is No, and any other answer counts as Yes.
    const uint16_t answer = ask_yes_no(ui_, handle, 0);
    close_window(ui_, handle);
    b.commit();  // the check box counts whatever the answer
    if (answer == platform::kKeyEsc) {
        return formats::QuestionAnswer::kCancel;
    }
    return answer == 'N' ? formats::QuestionAnswer::kNo : formats::QuestionAnswer::kYes;
}

int BoxPrompter::ask_choice(const formats::ChoiceQuestion& question) {
    // No check label is set, so no check box is drawn and its value is not passed back.
    ChoiceRequest request;
    request.title = question.title;
    request.lines = question.lines;
    request.items = question.items;
    request.selected = question.selected;
    return choose_in_box(ui_, request);
}

}  // namespace vellum::panels
