/*
 * Shows the conversion's questions and its progress on screen. Each question box opens a centred
 * window, binds controls through a DialogBuilder and runs until one of its ending keys. It then
 * closes the window and maps the key to an answer. Choices reach the question struct only through
 * commit() or an explicit copy, and each box does that at its own point. The progress window's
 * handle and title persist on the prompter between calls, and the destructor closes any window
 * still open.
 */
#include "ops/convert_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ops/dialog_controls.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/help_scope.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::ops {

namespace {

namespace pk = platform;

constexpr int kMinimumWidth = 34;
constexpr int kConvertingHelpTopic = 6;  // "Converting files"
constexpr int kFormatWidth = 60;
constexpr int kFormatColumn = 3;
constexpr int kSwitchColumn = 29;
constexpr int kSwitchCount = 4;
// The case note fills the format window right of the switch column less a 4-column margin: 60 - 4
// - 29 = 27 columns.
constexpr int kCaseNoteWidth = kFormatWidth - 4 - kSwitchColumn;
constexpr int kCaseNoteHeight = 3;
constexpr int kHostNameWidth = 40;
constexpr int kHostNameLength = 255;  // a host name's 254 bytes, and the field's end
constexpr int kC64NameLength = 17;    // 16 characters
constexpr int kProgressWidth = 52;

// A markup sequence: ui::kMarkup followed by the one-letter code; counted_files wraps text in a
// pair of mark('B') for emphasis.
std::string mark(char code) {
    return std::string(1, ui::kMarkup) + code;
}

// What "Keep DOS filename case" does to a host name going into an image, in
// words: kept, lower-case letters become plain PETSCII letters and capitals
// shifted ones; else every letter goes in as a plain (upper-case) letter.
std::string case_note(bool keep_case) {
    return keep_case ? "DOS names keep their case:\none -> plain letters\nONE -> shifted letters"
                     : "DOS names go in upper case:\none, ONE -> plain letters";
}

// The emphasised count of files.
std::string counted_files(int count) {
    char text[48];
    // 1 gives "1 file"; 0 and 3 give "0 files" and "3 files".
    std::snprintf(text, sizeof text, "%d file%s", count, count == 1 ? "" : "s");
    return mark('B') + text + mark('B');
}

}  // namespace

ScreenConvertPrompter::~ScreenConvertPrompter() {
    end_convert_progress();
}

DestinationAnswer ScreenConvertPrompter::confirm_container_destination(
    ContainerDestinationQuestion& question) {
    // A single file reads "this file"; more read as the emphasised count.
    const std::string what =
        question.file_count == 1 ? std::string("this file") : counted_files(question.file_count);
    const std::string text = joined_lines(
        {"", mark('C') + "Do you want to put " + what + " into the " + question.kind + " Image ",
         question.source_is_host
             ? "(Press " + mark('B') + "NO" + mark('B') + " for a normal DOS copy)"
             : "(Press " + mark('B') + "NO" + mark('B') + " for main CONVERT window)"});
    const int measure = ui::measure_text(text);
    const bool check = !question.check_label.empty();
    const int text_rows = ui::measured_height(measure) - 2;
    int width = std::max(ui::measured_width(measure), kMinimumWidth);
    if (check) {
        // The window grows to fit a long check label, at least its length plus 12 columns.
        width = std::max(width, static_cast<int>(question.check_label.size()) + 12);
    }
    // Three rows of padding and buttons beyond the text; with a check box, two more for its row
    // and spacing (6 against 4).
    const int h = ui::open_window_centred(ui_, question.move ? " Move " : " Copy ", width,
                                          text_rows + (check ? 6 : 4), ui::kKindAttention, true);
    // A window that cannot be opened is handled as a cancel.
    if (h == 0) {
        return DestinationAnswer::kCancel;
    }
    ui::print_text(ui_, h, text);
    ui::DialogBuilder b(ui_, h);
    if (check) {
        b.check(3, text_rows + 1, question.check_label, question.check_value);
    }
    // Esc and N are answers of their own; any other key accepts.
    const std::uint16_t answer = ui::ask_yes_no(ui_, h, 0);
    ui::close_window(ui_, h);
    b.commit();  // the check box counts whatever the answer
    if (answer == pk::kKeyEsc) {
        return DestinationAnswer::kCancel;
    }
    return answer == 'N' ? DestinationAnswer::kNo : DestinationAnswer::kAccept;
}

DestinationAnswer ScreenConvertPrompter::choose_destination_format(
    DestinationFormatQuestion& question) {
    // F1 here explains converting, whichever command led here.
    const ui::HelpScope help(ui_, {kConvertingHelpTopic, 0});
    constexpr int kFormats = static_cast<int>(kDestinationFormatTexts.size());
    const int inner = kFormatWidth - 6;
    // A single file is named, shortened to 42 columns; several files are counted instead.
    const std::string selected = question.single_name.empty()
                                     ? counted_files(question.file_count)
                                     : ui::shorten_file_name(question.single_name, inner - 12);
    const std::string text = joined_lines(
        {mark('C') + selected + " selected.", "", mark('C') + "Choose destination format..."});
    const int text_rows = 3;
    // The text, a blank row, the formats beside the switches, the separator
    // and the buttons.
    const int h = ui::open_window_centred(ui_, " Convert Files ", kFormatWidth,
                                          text_rows + kFormats + 5, ui::kKindInfo, true);
    if (h == 0) {
        return DestinationAnswer::kCancel;
    }
    ui::print_text(ui_, h, text);
    // question.format is 1-based; it is clamped to 1..kFormats and made 0-based for the radio
    // group, so with 5 formats, 0 selects index 0 and 99 selects index 4.
    std::uint8_t format = static_cast<std::uint8_t>(std::clamp(question.format, 1, kFormats) - 1);
    ui::DialogBuilder b(ui_, h);
    const int group = b.group();
    // A digit picks its format and answers at once.
    std::vector<std::uint16_t> ends = {'O', pk::kKeyEnter, 'N', pk::kKeyEsc};
    for (int i = 0; i < kFormats; ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "%d - %s", i + 1,
                      std::string(kDestinationFormatTexts[static_cast<std::size_t>(i)]).c_str());
        const auto digit = static_cast<std::uint16_t>('1' + i);
        b.radio(kFormatColumn, text_rows + 1 + i, group, i, label, format, {.hotkey = digit});
        ends.push_back(digit);
    }
    const int row = text_rows + 1;
    b.check(kSwitchColumn, row, "Create separate files", question.separate_files);
    b.check(kSwitchColumn, row + 1, "Auto-convert filenames", question.auto_convert_names);
    // Bound in place, so that the note below follows the box.
    std::uint8_t keep_case = question.keep_host_case ? 1 : 0;
    b.check(kSwitchColumn, row + 2, "Keep DOS filename case", keep_case);
    b.check(kSwitchColumn, row + 3, "Add C64 type to name", question.add_type_to_name);
    // The note sits one row below the four switches, and its lambda reads keep_case so the text
    // follows the box as it is toggled.
    b.note(kSwitchColumn, row + kSwitchCount + 1, kCaseNoteWidth, kCaseNoteHeight,
           [&keep_case] { return case_note(keep_case != 0); });
    ui::window_of(ui_, h)->dialog.hot_keys_answer = true;
    b.buttons({"Ok", "No", "Cancel"}, 0);
    const std::uint16_t answer = ui::run_until(ui_, h, ends);
    ui::close_window(ui_, h);
    if (answer == pk::kKeyEsc) {
        return DestinationAnswer::kCancel;
    }
    if (answer == 'N') {
        // With f11 set, No has no main window to fall back to and counts as Cancel.
        return question.f11 ? DestinationAnswer::kCancel : DestinationAnswer::kNo;
    }
    const bool digit = answer >= '1' && answer < '1' + kFormats;
    // A digit key sets the format from the key itself rather than the radio: '3' gives format 3,
    // while Ok or Enter give the radio index plus 1.
    question.format = (digit ? answer - '1' : format) + 1;
    // Committed only after Ok or a digit, so Esc and No leave the question's switches as they
    // were.
    b.commit();
    // keep_case was bound to a local copy, so it is written back by hand.
    question.keep_host_case = keep_case != 0;
    return DestinationAnswer::kAccept;
}

DestinationNameAnswer ScreenConvertPrompter::ask_destination_name(
    DestinationNameQuestion& question) {
    const std::string text = joined_lines(question.lines);
    const int measure = question.lines.empty() ? 0 : ui::measure_text(text);
    const int text_rows = question.lines.empty() ? 0 : ui::measured_height(measure) - 1;
    const std::string extension = question.extension.empty() ? "" : "." + question.extension;
    // A host name gets a 40-column UTF-8 field holding up to 255 bytes; a C64 name gets a
    // 16-column field with a length of 17.
    const int field_width = question.dos_mode ? kHostNameWidth : kC64NameLength - 1;
    const int width =
        std::max({ui::measured_width(measure), field_width + static_cast<int>(extension.size()) + 8,
                  kMinimumWidth});
    const int h = ui::open_window_centred(ui_, " Change Filename ", width, text_rows + 5,
                                          ui::kKindInfo, true);
    if (h == 0) {
        return DestinationNameAnswer::kCancel;
    }
    ui::print_text(ui_, h, text);
    std::string name = question.name;
    // The field and extension are centred: width 48, field 40 and ".P00" give (48 - 4 - 40 - 4) /
    // 2 = 0.
    const int field_x = (width - 4 - field_width - static_cast<int>(extension.size())) / 2;
    ui::DialogBuilder b(ui_, h);
    b.field(field_x, text_rows, field_width, name,
            question.dos_mode ? kHostNameLength : kC64NameLength, {.utf8 = question.dos_mode});
    if (!extension.empty()) {
        b.text(field_x + field_width, text_rows, extension);
    }
    b.buttons({"Ok", "^Skip", "Cancel"}, 0);
    const std::uint16_t answer = b.run_until({'O', pk::kKeyEnter, 'S', pk::kKeyEsc});
    ui::close_window(ui_, h);
    if (answer == pk::kKeyEsc) {
        return DestinationNameAnswer::kCancel;
    }
    if (answer == 'S') {
        return DestinationNameAnswer::kSkip;
    }
    // The edited name is copied back only on Ok; Skip and Cancel keep the old one.
    question.name = name;
    return DestinationNameAnswer::kAccept;
}

bool ScreenConvertPrompter::cancel_requested() {
    // The box appears only after the base prompter reports a request; the run stops only when the
    // box's answer is Esc, and any other answer carries on.
    if (!base_.cancel_requested()) {
        return false;
    }
    return ui::cancel_operation_box(ui_) == pk::kKeyEsc;
}

void ScreenConvertPrompter::convert_progress(const ConvertProgress& progress) {
    // A new window opens when none is open, when the old one has gone, or when the title changes
    // between phases.
    if (progress_handle_ == 0 || ui::window_of(ui_, progress_handle_) == nullptr ||
        progress_title_ != progress.title) {
        end_convert_progress();
        progress_title_ = progress.title;
        // The name, the count, the scale and the bar.
        progress_handle_ =
            ui::open_window_centred(ui_, progress.title, kProgressWidth, 6, ui::kKindInfo);
        if (progress_handle_ == 0) {
            // Nothing is drawn when the window fails; the handle stays 0, so the next call tries
            // again.
            return;
        }
        // The scale goes on row 2; the bar is drawn on row 3 below it.
        ui::progress_scale(ui_, progress_handle_, 2);
    }
    print_at(ui_, progress_handle_, 0, 0,
             mark('E') + mark('C') + ui::shorten_file_name(progress.name, kProgressWidth - 6));
    char count[48];
    std::snprintf(count, sizeof count, "(%d of %d)", progress.file_index, progress.file_count);
    print_at(ui_, progress_handle_, 0, 1, mark('E') + mark('C') + count);
    // Negative block counts are raised to 0 before the unsigned conversion.
    ui::progress_update(ui_, progress_handle_, 3,
                        static_cast<std::uint32_t>(std::max(progress.blocks_done, 0L)),
                        static_cast<std::uint32_t>(std::max(progress.blocks_total, 0L)));
    // Presented at once so the progress shows during long writes.
    ui_.console.present();
}

void ScreenConvertPrompter::end_convert_progress() {
    // The handle may name a window that has already been closed, so it is closed only if it still
    // exists.
    if (progress_handle_ != 0 && ui::window_of(ui_, progress_handle_) != nullptr) {
        ui::close_window(ui_, progress_handle_);
    }
    // Clearing the handle and title makes the next progress call open a fresh window.
    progress_handle_ = 0;
    progress_title_.clear();
}

}  // namespace vellum::ops
