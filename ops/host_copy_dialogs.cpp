/*
 * Gives the screen answers to the host copy engine's questions. Each question opens a centred
 * window, runs it and closes it before returning. The progress window is the one exception:
 * copy_progress opens it on first use, or when its handle no longer names a window, and keeps the
 * handle in progress_handle_; later calls only repaint the fields, and end_copy_progress or the
 * destructor closes it. The copy dialog edits local copies of its two path fields and writes them
 * back into the caller's HostCopyDialog only on OK, so Cancel leaves both paths as they were.
 */
#include "ops/host_copy_dialogs.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "ops/command_util.h"
#include "ops/dialog_controls.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::ops {

namespace {

namespace pk = platform;

constexpr int kDialogWidth = 74;
constexpr int kDialogHeight = 11;
constexpr int kPathLength = ui::kPathFieldLength;
constexpr int kLogFieldWidth = 59;
constexpr int kExistsWidth = 60;
constexpr int kProgressWidth = 72;
constexpr int kProgressHeight = 13;
// Columns of the progress window's three field columns.
constexpr int kMiddleColumn = 25;
constexpr int kRightColumn = 48;
constexpr int kBarRow = 6;

// The text padded with blanks to `width`, so an update wipes the old one.
std::string padded(std::string text, int width) {
    // A text already at or over `width` comes back unchanged, not cut. For example, width 8 and
    // "abc" gives "abc" followed by five blanks.
    if (static_cast<int>(text.size()) < width) {
        text.append(static_cast<std::size_t>(width) - text.size(), ' ');
    }
    return text;
}

// Gives, for example, "3 of 12", or "3 of ?" while the total is still unknown.
std::string of_text(std::uint64_t x, std::uint64_t y, bool known) {
    return std::to_string(x) + " of " + (known ? std::to_string(y) : std::string("?"));
}

}  // namespace

// Closes a progress window that is still open, so the window never outlives its prompter.
ScreenHostCopyPrompter::~ScreenHostCopyPrompter() {
    end_copy_progress();
}

bool ScreenHostCopyPrompter::cancel_requested() {
    return esc_pressed(ui_);
}

bool ScreenHostCopyPrompter::confirm_cancel() {
    // True only when the box returns the Esc key; any other key lets the run go on.
    return ui::cancel_operation_box(ui_) == pk::kKeyEsc;
}

bool ScreenHostCopyPrompter::show_and_go_on(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i > 0 ? "\n" : "") + lines[i];
    }
    // The lines are joined with newlines. Any key but Esc means go on.
    return ui::attention_box(ui_, text) != pk::kKeyEsc;
}

std::int64_t ScreenHostCopyPrompter::milliseconds() {
    return ui_.console.milliseconds();
}

bool ScreenHostCopyPrompter::ask_copy_dialog(HostCopyDialog& dialog) {
    const int h = ui::open_window_centred(ui_, dialog.move ? " Move " : " Copy ", kDialogWidth,
                                          kDialogHeight, ui::kKindInfo, true);
    // A zero handle means the window could not be opened, and that is answered like Esc.
    if (h == 0) {
        return false;
    }
    std::string head = dialog.move ? "Move " : "Copy ";
    // With no single name, the head shows the tagged count, with a plural s above one. Otherwise
    // the cursor entry's name is shortened to the dialog width less 20 columns.
    if (dialog.single_name.empty()) {
        head +=
            "\xF7"
            "B" +
            std::to_string(dialog.tagged_count) + " tagged item" +
            (dialog.tagged_count > 1 ? "s" : "") +
            "\xF7"
            "B to...";
    } else {
        head += ui::shorten_file_name(dialog.single_name, kDialogWidth - 20) + " to...";
    }
    ui::DialogBuilder b(ui_, h);
    b.text(1, 0, head);
    std::string destination = dialog.destination;
    std::string log_path = dialog.log_path;
    // Both path fields edit local strings, which are copied back below only when OK is chosen.
    b.field(1, 1, kDialogWidth - 6, destination, kPathLength, {.utf8 = true});
    b.check(1, 3, "Calculate size of selected files", dialog.calculate_size);
    // The count sits in the gap of the text, after "[ ] Retry read on error, ".
    b.check(1, 4, "Retry read on error,     times max.", dialog.retry);
    // The number control is given the range 1 to 50.
    b.number(26, 4, dialog.retry_limit, 1, 50, 3);
    b.check(1, 5, "Log encountered disk errors to file", dialog.log);
    b.text(1, 6, "Log path:");
    b.field(11, 6, kLogFieldWidth, log_path, kPathLength, {.utf8 = true});
    b.buttons(ui::ButtonSet::OkCancel, 0);
    const bool ok = b.run_ok_cancel();
    ui::close_window(ui_, h);
    if (!ok) {
        return false;
    }
    dialog.destination = destination;
    // Clamped again so the engine always gets 1 to 50; for example, 0 becomes 1 and 99 becomes 50.
    dialog.retry_limit = std::clamp(dialog.retry_limit, 1, 50);
    dialog.log_path = log_path;
    return true;
}

HostExistsAnswer ScreenHostCopyPrompter::ask_host_exists(const HostExistsQuestion& question) {
    const int h = ui::open_window_centred(ui_, " File Already Exists! ", kExistsWidth, 7,
                                          ui::kKindAttention, true);
    if (h == 0) {
        return HostExistsAnswer::kCancel;
    }
    // The existing path is shortened to the window width less 4 columns and centred below a blank
    // line.
    ui::print_text(ui_, h, "\n" + centred(ui::shorten_file_name(question.path, kExistsWidth - 4)));
    if (question.move) {
        ui::button_row(ui_, h, {"m^Ove", "move ^All", "^Skip", "s^Kip all", "^Log"}, 0);
    } else {
        ui::button_row(ui_, h, {"c^Opy", "copy ^All", "^Skip", "s^Kip all", "^Log"}, 0);
    }
    struct ExistsKey {
        std::uint16_t key;
        HostExistsAnswer answer;
    };
    // Enter answers the same as O, overwrite. Esc gives kCancel, which the engine follows with the
    // cancel question.
    static constexpr std::array<ExistsKey, 7> kExistsKeys = {{
        {'O', HostExistsAnswer::kOverwrite},
        {pk::kKeyEnter, HostExistsAnswer::kOverwrite},
        {'A', HostExistsAnswer::kOverwriteAll},
        {'S', HostExistsAnswer::kSkip},
        {'K', HostExistsAnswer::kSkipAll},
        {'L', HostExistsAnswer::kLog},
        {pk::kKeyEsc, HostExistsAnswer::kCancel},
    }};
    // run_until takes only the keys, so they are copied out of the table in the table's order.
    std::array<std::uint16_t, kExistsKeys.size()> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = kExistsKeys[i].key;
    }
    const std::uint16_t key = ui::run_until(ui_, h, keys);
    HostExistsAnswer answer = HostExistsAnswer::kCancel;
    // A returned key that matches no entry in the table leaves the answer at kCancel.
    for (const ExistsKey& k : kExistsKeys) {
        if (k.key == key) {
            answer = k.answer;
        }
    }
    ui::close_window(ui_, h);
    return answer;
}

void ScreenHostCopyPrompter::copy_progress(const HostCopyProgress& p) {
    // The window is reopened when its handle is 0 or no longer names an open window. The bar's
    // scale is drawn only when the window opens.
    if (progress_handle_ == 0 || ui::window_of(ui_, progress_handle_) == nullptr) {
        progress_handle_ = ui::open_window_centred(ui_, p.move ? " Move " : " Copy ",
                                                   kProgressWidth, kProgressHeight, ui::kKindInfo);
        // If opening fails, this update is dropped and the next call tries again.
        if (progress_handle_ == 0) {
            return;
        }
        ui::progress_scale(ui_, progress_handle_, kBarRow);
    }
    const int h = progress_handle_;
    // The paths get the window width less 10 and are padded, so a shorter name wipes out a longer
    // one.
    const int wide = kProgressWidth - 10;
    print_at(ui_, h, 1, 0, "From: " + padded(ui::shorten_file_name(p.from, wide), wide));
    print_at(ui_, h, 1, 1, "To:   " + padded(ui::shorten_file_name(p.to, wide), wide));
    print_at(ui_, h, 1, 2, "Name: " + padded(ui::shorten_file_name(p.name, 38), 40));
    print_at(ui_, h, kRightColumn, 2, "Size: " + padded(with_thousands(p.size), 15));
    print_at(ui_, h, 1, 3, "Done: " + padded(with_thousands(p.bytes_done), 17));
    print_at(ui_, h, kMiddleColumn, 3,
             "Files: " + padded(of_text(p.files_done, p.files_total, p.total_known), 15));
    print_at(ui_, h, kRightColumn, 3, "Dirs: " + padded(std::to_string(p.directories), 15));
    print_at(ui_, h, 1, 4,
             "Item: " + padded(of_text(static_cast<std::uint64_t>(p.item),
                                       static_cast<std::uint64_t>(p.item_count), true),
                               17));
    print_at(ui_, h, kMiddleColumn, 4,
             "File: " + padded(of_text(p.files_done + 1, p.files_total, p.total_known), 16));
    print_at(ui_, h, kRightColumn, 4, "Time Est: " + p.time_estimate);
    print_at(ui_, h, 1, 5, "Ovrall:");
    // The bar counts kilobytes so that both values fit 32 bits. The +1 keeps the maximum above 0
    // for totals under 1024 bytes, and with no known total the bar shows 0 of 1. For example,
    // 5,000,000 of 10,000,000 bytes draws 4882 of 9766.
    ui::progress_update(ui_, h, kBarRow + 1,
                        static_cast<std::uint32_t>(p.total_known ? p.bytes_done / 1024 : 0),
                        static_cast<std::uint32_t>(p.total_known ? p.bytes_total / 1024 + 1 : 1));
    print_at(ui_, h, 1, 8, "Errors: " + padded(std::to_string(p.errors), 15));
    print_at(ui_, h, kMiddleColumn, 8, "Retries: " + padded(p.retries, 13));
    print_at(ui_, h, kRightColumn, 8, "Max Try: " + padded(std::to_string(p.max_tries), 12));
    print_at(ui_, h, 1, 9,
             "Log path: " + padded(p.log_path.empty() ? std::string("(none)")
                                                      : ui::shorten_file_name(p.log_path, wide),
                                   wide));
    print_at(ui_, h, 1, 10, "# Skipped: " + padded(std::to_string(p.skipped), 10));
    // Every field is drawn before a single present, so the whole window changes at once.
    ui_.console.present();
}

void ScreenHostCopyPrompter::end_copy_progress() {
    // Closes only a window that is still open. Clearing the handle makes the next copy_progress
    // open a fresh window and makes a second call do nothing.
    if (progress_handle_ != 0 && ui::window_of(ui_, progress_handle_) != nullptr) {
        ui::close_window(ui_, progress_handle_);
    }
    progress_handle_ = 0;
}

}  // namespace vellum::ops
