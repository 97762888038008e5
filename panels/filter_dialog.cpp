/*
 * Moves the two filter patterns and their switches between a panel, the option table and the
 * filter dialog. The patterns are kept on the panel, and the switches are kept in the option table
 * for each side. filter_values reads them out, filter_dialog edits a copy and hands it back only
 * on Ok, and apply_filter_values stores the result. Patterns are cut to kFilterSize in both
 * directions.
 */
#include "panels/filter_dialog.h"

#include "platform/key_codes.h"
#include "ui/dialog_builder.h"
#include "ui/help_scope.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::panels {

using loader::Option;

namespace {

namespace pk = platform;

constexpr int kHelpTopic = 42;
constexpr int kWidth = 52;
constexpr int kHeight = 12;
// Both fields start at column 26, to the right of the longest label, "Directory filter:", which
// starts at column 1.
constexpr int kFieldColumn = 26;

}  // namespace

FilterValues filter_values(const Panel& panel, loader::OptionTable options, int side) {
    FilterValues v;
    v.file_filter = panel.file_filter.substr(0, kFilterSize);
    v.directory_filter = panel.directory_filter.substr(0, kFilterSize);
    // Any nonzero stored switch reads as 1.
    v.file_on = options.at(Option::FileFilterOn, side) != 0 ? 1 : 0;
    v.directory_on = options.at(Option::DirectoryFilterOn, side) != 0 ? 1 : 0;
    return v;
}

void apply_filter_values(const FilterValues& values, Panel& panel, loader::OptionTable options,
                         int side) {
    panel.file_filter = values.file_filter.substr(0, kFilterSize);
    panel.directory_filter = values.directory_filter.substr(0, kFilterSize);
    options.at(Option::FileFilterOn, side) = values.file_on != 0 ? 1 : 0;
    options.at(Option::DirectoryFilterOn, side) = values.directory_on != 0 ? 1 : 0;
}

bool filter_in_force(const Panel& panel, loader::OptionTable options, int side) {
    // Container panels never count as filtered, whatever the switches say.
    if (!is_host_panel(panel)) {
        return false;
    }
    return (options.at(Option::FileFilterOn, side) != 0 && !panel.file_filter.empty()) ||
           (options.at(Option::DirectoryFilterOn, side) != 0 && !panel.directory_filter.empty());
}

bool filter_dialog(ui::Ui& ui, FilterValues& values, int side) {
    const ui::HelpTopicScope help(ui, kHelpTopic);
    const char* title = side == 0 ? " Left Panel Filter " : " Right Panel Filter ";
    const int h = ui::open_window_centred(ui, title, kWidth, kHeight, ui::kKindInfo, true);
    if (h == 0) {
        return false;
    }
    // The controls edit a copy, so Cancel or Esc leaves the caller's values untouched.
    FilterValues edited = values;
    ui::DialogBuilder b(ui, h);
    b.text(1, 0, "Wildcards with * and ?, as \"*.d64\" or \"g*\".");
    b.text(1, 2, "File filter:");
    b.field(kFieldColumn, 2, kFilterSize + 1, edited.file_filter, kFilterSize + 1, {.start = true});
    b.check(1, 3, "File filter in force", edited.file_on);
    b.text(1, 5, "Directory filter:");
    b.field(kFieldColumn, 5, kFilterSize + 1, edited.directory_filter, kFilterSize + 1);
    b.check(1, 6, "Directory filter in force", edited.directory_on);
    b.buttons(ui::ButtonSet::OkCancel, 0);
    const bool ok = b.run_ok_cancel();
    ui::close_window(ui, h);
    if (ok) {
        values = edited;
    }
    return ok;
}

}  // namespace vellum::panels
