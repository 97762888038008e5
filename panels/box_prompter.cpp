#include "panels/box_prompter.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::panels {

using namespace ui;

namespace {

constexpr int kMinimumWidth = 30;
constexpr int kProgressWidth = 52;
constexpr int kWorkWidth = 36;

}  // namespace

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

BoxPrompter::~BoxPrompter() {
    end_work();
    close_progress();
}

void BoxPrompter::close_progress() {
    if (progress_handle_ != 0 && window_of(ui_, progress_handle_) != nullptr) {
        close_window(ui_, progress_handle_);
    }
    progress_handle_ = 0;
}

void BoxPrompter::message(std::string_view title, const std::vector<std::string>& lines) {
    const std::string text = joined_lines(lines);
    if (title.empty()) {
        attention_box(ui_, text);
        return;
    }
    const int measure = measure_text(text);
    const int width = std::max(measured_width(measure), kMinimumWidth);
    const int height = measured_height(measure) + 4;
    const int handle = open_window_centred(ui_, title, width, height, kKindAttention);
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
    if (handle == 0) {
        return default_yes;
    }
    set_text_cursor(ui_, handle, 0, 1);
    print_text(ui_, handle, text);
    uint16_t answer = ask_yes_no(ui_, handle, default_yes ? 0 : 1);
    while (answer != 'Y' && answer != 'N' && answer != platform::kKeyEsc) {
        answer = run_dialog(ui_, handle);
    }
    close_window(ui_, handle);
    return answer == 'Y';
}

void BoxPrompter::progress(std::string_view title, std::string_view text, int done, int total) {
    if (total <= 0 || done >= total) {
        close_progress();
        return;
    }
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
    progress_update(ui_, progress_handle_, 2, static_cast<uint32_t>(std::max(done, 0)),
                    static_cast<uint32_t>(total));
    ui_.console.present();
}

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
    ChoiceRequest request = extended_dos_request(question);
    const int chosen = choose_in_box(ui_, request);
    return formats::ExtendedDosAnswer{chosen, request.check_value};
}

int choose_in_box(Ui& ui, ChoiceRequest& request) {
    const std::string text = joined_lines(request.lines);
    const int measure = request.lines.empty() ? 0 : measure_text(text);
    const int text_rows = request.lines.empty() ? 0 : measured_height(measure) - 2;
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
    const int handle = open_window_centred(ui, request.title.empty() ? " Choose " : request.title,
                                           width, height, kKindInfo, true);
    if (handle == 0) {
        return -1;
    }
    if (!request.lines.empty()) {
        print_text(ui, handle, text);
    }
    uint8_t chosen = static_cast<uint8_t>(std::clamp(request.selected, 0, std::max(items - 1, 0)));
    uint8_t check_value = request.check_value ? 1 : 0;
    const int group = new_group_number(ui);
    for (int i = 0; i < items; ++i) {
        reset_template(ui);
        Control& c = ui.control_template;
        c.type = kRadioButton;
        c.x = 1;
        c.y = static_cast<uint8_t>(text_rows + 1 + i);
        c.gid = static_cast<uint8_t>(group);
        c.lowlimit = static_cast<uint16_t>(i);
        c.hilimit = static_cast<uint16_t>(i);
        c.name = request.items[static_cast<size_t>(i)];
        c.var = &chosen;
        if (i < 9) {
            c.hotkey = static_cast<uint16_t>('1' + i);
        }
        add_control(ui, handle);
    }
    if (check) {
        reset_template(ui);
        Control& c = ui.control_template;
        c.type = kCheckBox;
        c.x = 1;
        c.y = static_cast<uint8_t>(text_rows + 2 + items);
        c.name = request.check_label;
        c.var = &check_value;
        add_control(ui, handle);
    }
    // The items are numbered "1-", "2-", ...: a digit picks its item and answers.
    const auto is_digit = [](uint16_t key) { return key >= '1' && key <= '9'; };
    window_of(ui, handle)->dialog.hot_keys_answer = true;
    uint16_t answer = ask_ok_cancel(ui, handle, 0);
    while (answer != 'O' && answer != platform::kKeyEnter && answer != platform::kKeyEsc &&
           !is_digit(answer)) {
        answer = run_dialog(ui, handle);
    }
    close_window(ui, handle);
    if (answer == platform::kKeyEsc) {
        return -1;
    }
    request.check_value = check_value != 0;
    request.selected = chosen;
    return chosen;
}

}  // namespace vellum::panels

namespace vellum::panels {

void BoxPrompter::begin_work(std::string_view title, const std::vector<std::string>& lines) {
    end_work();
    const std::string text = joined_lines(lines);
    const int measure = measure_text(text);
    const int width = std::max(measured_width(measure), kWorkWidth);
    work_handle_ = open_window_centred(ui_, title, width, measured_height(measure) + 1, kKindInfo);
    if (work_handle_ == 0) {
        return;
    }
    print_text(ui_, work_handle_, text);
    ui_.console.present();
}

void BoxPrompter::end_work() {
    if (work_handle_ != 0 && window_of(ui_, work_handle_) != nullptr) {
        close_window(ui_, work_handle_);
    }
    work_handle_ = 0;
}

bool BoxPrompter::cancel_requested() {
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
    const int field_width = std::min(request.max_length, 68);
    const bool check = !request.check_label.empty();
    const int width = field_width + 4;
    const int height = text_rows + (check ? 2 : 0) + 5;
    const int handle = open_window_centred(ui_, request.title, width, height, kKindInfo, true);
    if (handle == 0) {
        return {};
    }
    print_text(ui_, handle, text);
    std::string edited = request.name.substr(
        0,
        std::min<std::size_t>(request.name.size(), static_cast<std::size_t>(request.max_length)));
    uint8_t check_value = request.check_value ? 1 : 0;
    reset_template(ui_);
    Control& field = ui_.control_template;
    field.type = kInputField;
    field.x = 1;
    field.y = static_cast<uint8_t>(text_rows);
    field.width = static_cast<uint8_t>(field_width);
    field.inputlength = static_cast<uint8_t>(request.max_length);
    field.var = &edited;
    add_control(ui_, handle);
    if (check) {
        reset_template(ui_);
        Control& c = ui_.control_template;
        c.type = kCheckBox;
        c.x = 1;
        c.y = static_cast<uint8_t>(text_rows + 2);
        c.name = request.check_label;
        c.var = &check_value;
        add_control(ui_, handle);
    }
    uint16_t answer = ask_ok_cancel(ui_, handle, 0);
    while (answer != 'O' && answer != platform::kKeyEnter && answer != platform::kKeyEsc &&
           answer != 'C') {
        answer = run_dialog(ui_, handle);
    }
    close_window(ui_, handle);
    if (answer == platform::kKeyEsc || answer == 'C') {
        return {};
    }
    return formats::NameAnswer{false, edited, check_value != 0};
}

formats::OverwriteAnswer BoxPrompter::ask_file_exists(std::string_view name) {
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
    const int text_rows = measured_height(measure) - 2;
    const int height = text_rows + (check ? 2 : 0) + 4;
    const int handle = open_window_centred(ui_, request.title, width, height, kKindInfo, true);
    if (handle == 0) {
        return formats::QuestionAnswer::kCancel;
    }
    print_text(ui_, handle, text);
    uint8_t check_value = request.check_value ? 1 : 0;
    if (check) {
        reset_template(ui_);
        Control& c = ui_.control_template;
        c.type = kCheckBox;
        c.x = 1;
        c.y = static_cast<uint8_t>(text_rows + 1);
        c.name = request.check_label;
        c.var = &check_value;
        add_control(ui_, handle);
    }
    const uint16_t answer = ask_yes_no(ui_, handle, 0);
    close_window(ui_, handle);
    request.check_value = check_value != 0;
    if (answer == platform::kKeyEsc) {
        return formats::QuestionAnswer::kCancel;
    }
    return answer == 'N' ? formats::QuestionAnswer::kNo : formats::QuestionAnswer::kYes;
}

int BoxPrompter::ask_choice(const formats::ChoiceQuestion& question) {
    ChoiceRequest request;
    request.title = question.title;
    request.lines = question.lines;
    request.items = question.items;
    request.selected = question.selected;
    return choose_in_box(ui_, request);
}

}  // namespace vellum::panels
