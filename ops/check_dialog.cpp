/*
 * Connects the disk check to the screen. Two functions copy settings between the option table and
 * a CheckSettings, and check_run_dialog lets the user edit them in a modal box.
 * ScreenCheckPrompter writes report lines to a scrolling window that it opens on first use and
 * closes at report_end or on destruction. Every report method reaches that window through
 * open_report and the shared window_ handle, so they can be called in any order. Methods not
 * overridden here go through ForwardingPrompter to the base prompter.
 */
#include "ops/check_dialog.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "formats/check_report.h"
#include "ops/dialog_controls.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/events.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::ops {

namespace {

namespace pk = platform;
using loader::Option;

// The help topic of the cartridge check.
constexpr int kCartridgeCheckHelpTopic = 91;

}  // namespace

// Each option counts as on when it is non-zero. in_depth is not read from the table, so it keeps
// whatever value CheckSettings s starts with.
CheckSettings check_settings_from(loader::OptionTable options) {
    CheckSettings s;
    s.log = options[Option::LogCheckFindings] != 0;
    s.repair = options[Option::CheckRepair] != 0;
    s.clear_slack = options[Option::ClearSlackSpace] != 0;
    s.xlink_with_directory = options[Option::CheckCrossLinks] != 0;
    s.find_deleted = options[Option::FindDeletedFiles] != 0;
    s.find_lost_chains = options[Option::FindLostChains] != 0;
    s.zero_unused = options[Option::ZeroUnusedSectors] != 0;
    s.compress_directory = options[Option::CompressDirectory] != 0;
    s.extra_checks = options[Option::ExtraDiskChecks] != 0;
    s.continuous = options[Option::CheckContinuous] != 0;
    s.overwrite_log = options[Option::OverwriteLogs] != 0;
    return s;
}

// Writes back only overwrite_log, the cross-link flag, repair, extra_checks and continuous. These
// are the dialog's choices apart from in_depth, and every other option is left untouched.
void store_check_settings(loader::OptionTable options, const CheckSettings& s) {
    options[Option::OverwriteLogs] = s.overwrite_log ? 1 : 0;
    options[Option::CheckCrossLinks] = s.xlink_with_directory ? 1 : 0;
    options[Option::CheckRepair] = s.repair ? 1 : 0;
    options[Option::ExtraDiskChecks] = s.extra_checks ? 1 : 0;
    options[Option::CheckContinuous] = s.continuous ? 1 : 0;
}

bool check_run_dialog(ui::Ui& ui, const std::string& what, CheckSettings& settings) {
    // A zero handle means no window could be opened. The function then returns false, as for
    // Cancel, and settings is left unchanged.
    const int h = ui::open_window_centred(ui, " Check Image Files ", 44, 14, ui::kKindInfo, true);
    if (h == 0) {
        return false;
    }
    ui::print_text(ui, h,
                   "\xF7"
                   "C\xF7"
                   "B" +
                       what +
                       "\xF7"
                       "B");
    // The radio buttons edit mode rather than in_depth, and the separator box edits
    // skip_separators rather than xlink_with_directory. Only after OK are these two copied back
    // into settings.
    int mode = settings.in_depth;
    // The box asks the other way round from the setting.
    bool skip_separators = !settings.xlink_with_directory;
    ui::DialogBuilder b(ui, h);
    const int group = b.group();
    // Radio values 0 and 1 are matched against mode, which becomes in_depth again after OK.
    b.radio(3, 2, group, 0, "basic", mode);
    b.radio(20, 2, group, 1, "in-depth", mode);
    b.check(3, 4, "Overwrite old logs", settings.overwrite_log);
    b.check(3, 5, "Skip disk \"SEP\" files", skip_separators);
    b.check(3, 6, "Enable file repair", settings.repair);
    b.check(3, 7, "Do extra disk checks", settings.extra_checks);
    b.check(3, 8, "Continuous output", settings.continuous);
    b.buttons(ui::ButtonSet::OkCancel, 0);
    const bool ok = b.run_ok_cancel();
    ui::close_window(ui, h);
    if (!ok) {
        return false;
    }
    settings.in_depth = mode != 0;
    settings.xlink_with_directory = !skip_separators;
    return true;
}

// Closes the report window only if report_end has not already closed it.
ScreenCheckPrompter::~ScreenCheckPrompter() {
    if (window_ != 0) {
        ui::close_window(ui_, window_);
    }
}

// Opens the window lazily and then returns the same handle on later calls. Width is screen columns
// minus 2, capped at 78, and height is rows minus 4, at least 8, so an 80x25 screen gives 78x21. A
// failed open leaves window_ at 0, so the next call tries again.
int ScreenCheckPrompter::open_report() {
    if (window_ == 0) {
        const auto& s = ui::screen(ui_);
        // No buttons, so no separator: every row of it scrolls with the report.
        window_ = ui::open_window_centred(ui_, title_, std::min(s.cols() - 2, 78),
                                          std::max(s.rows() - 4, 8), ui::kKindPlain);
    }
    return window_;
}

namespace {

// The report window keeps emphasis and underline; its lines start at the left.
std::string without_alignment(std::string_view text) {
    // Drops each markup pair whose code is C, L, R or E and keeps all other bytes, including other
    // markup pairs. A markup byte that ends the text is kept because no code follows it.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == formats::kMarkup && i + 1 < text.size()) {
            const char code = text[i + 1];
            if (code == 'C' || code == 'L' || code == 'R' || code == 'E') {
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

// The line is silently lost when no report window can be opened.
void ScreenCheckPrompter::show_report_line(std::string_view text) {
    const int h = open_report();
    if (h == 0) {
        return;
    }
    const ui::Window* w = ui::window_of(ui_, h);
    // Each line starts on a row of its own, scrolling at the bottom.
    if (w->cursor_col != 0 || w->cursor_row != 0) {
        ui::print_text(ui_, h, "\n");
    }
    ui::print_text(ui_, h, without_alignment(text));
}

// One row fewer than the window's area, but never below 1. Returns 0 when there is no window.
int ScreenCheckPrompter::report_page_lines() {
    const int h = open_report();
    const ui::Window* w = h == 0 ? nullptr : ui::window_of(ui_, h);
    return w == nullptr ? 0 : std::max(1, w->area.height() - 1);
}

// Shows text as a line, waits for a key, then erases that line. Esc becomes
// formats::kCheckCancelled, and c or C becomes 'C' whatever the high byte. Any other key is
// returned as read.
int ScreenCheckPrompter::report_pause(std::string_view text) {
    const int h = open_report();
    show_report_line(text);
    const uint16_t key = ui::read_key(ui_);
    // The pause line goes again: the next line takes its row.
    if (h != 0) {
        ui::print_text(ui_, h,
                       "\r\xF7"
                       "E");
        ui::Window* w = ui::window_of(ui_, h);
        // The cursor is moved back by hand. The next show_report_line adds a newline only away
        // from the top-left corner, so it then prints on the freed row.
        w->cursor_col = 0;
        if (w->cursor_row > 0) {
            --w->cursor_row;
        }
    }
    if (key == pk::kKeyEsc) {
        return formats::kCheckCancelled;
    }
    return std::toupper(key & 0xFF) == 'C' ? 'C' : key;
}

// Leaves a blank line, shows text, waits for any key, then closes the window. A later report line
// opens a fresh window.
void ScreenCheckPrompter::report_end(std::string_view text) {
    show_report_line("");
    show_report_line(text);
    ui::read_key(ui_);
    if (window_ != 0) {
        ui::close_window(ui_, window_);
        window_ = 0;
    }
}

bool ScreenCheckPrompter::cancel_requested() {
    if (ui::key_available(ui_) == pk::kKeyEsc) {
        ui::read_key(ui_);
        return true;
    }
    return false;
}

// Only kind 4 changes the help context. Other kinds leave ui_.help as it is, and nothing here
// restores it.
void ScreenCheckPrompter::checking_kind(int kind) {
    if (kind == 4) {
        ui_.help = ui::HelpContext{kCartridgeCheckHelpTopic, 0};
    }
}

// The window is sized from the measured text. Esc, N or a failed window give kNo, and Y, S and A
// in either case give kYes, kSkip and kAll. Any other key is ignored and the loop keeps waiting.
GeosAnswer ScreenCheckPrompter::ask_geos_disk(std::string_view title,
                                              const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // The first line gets no leading newline, so an empty vector leaves only the choice row
        // after two newlines.
        text += (text.empty() ? "" : "\n") + line;
    }
    text +=
        "\n\n\xF7"
        "C(Y)es  (S)kip  (A)ll  (N)o";
    const int measure = ui::measure_text(text);
    const int h = ui::open_window_centred(ui_, title, ui::measured_width(measure),
                                          ui::measured_height(measure), ui::kKindAttention, true);
    if (h == 0) {
        return GeosAnswer::kNo;
    }
    ui::print_text(ui_, h, text);
    GeosAnswer answer = GeosAnswer::kNo;
    while (true) {
        const uint16_t key = ui::read_key(ui_);
        const int c = std::toupper(key & 0xFF);
        if (key == pk::kKeyEsc || c == 'N') {
            break;
        }
        if (c == 'Y') {
            answer = GeosAnswer::kYes;
            break;
        }
        if (c == 'S') {
            answer = GeosAnswer::kSkip;
            break;
        }
        if (c == 'A') {
            answer = GeosAnswer::kAll;
            break;
        }
    }
    ui::close_window(ui_, h);
    return answer;
}

}  // namespace vellum::ops
