/*
 * Runs the per-side panel setup dialog and works out what its changes require. Editing happens on
 * a copy, so Cancel or Esc leaves the caller's values untouched. Ok or Enter copies the edit back.
 * Restore Defaults asks first, then resets every panel option for both sides and both sides'
 * filters, and reopens the dialog. panel_setup_changes compares the values before and after for
 * one side. Its bit mask tells the caller whether to re-read the panel, lay the panels out again,
 * or only redraw.
 */
#include "panels/panel_setup_dialog.h"

#include <algorithm>
#include <initializer_list>

#include "loader/settings_block.h"
#include "platform/key_codes.h"
#include "ui/dialog_builder.h"
#include "ui/help_scope.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::panels {

using loader::Option;

namespace {

namespace pk = platform;

constexpr int kHelpTopic = 41;
constexpr int kWidth = 76;
constexpr int kHeight = 18;
constexpr int kColumnWidth = 36;
// Keys run_until waits for besides Enter and Esc. They match the buttons' first letters.
constexpr uint16_t kRestoreKey = 'R';
constexpr uint16_t kOkKey = 'O';

// One check box of the dialog: its frame column (0 or 1), row and option.
struct SetupCheck {
    int column;
    int row;
    const char* label;
    Option option;
};

// Column 0 holds the Listing frame (rows 0-7) and the Tagging frame (rows 8-13). Column 1 holds
// the Display frame (rows 0-6). Each check row falls inside its frame.
constexpr SetupCheck kChecks[] = {
    {0, 1, "Show all files", Option::ShowAllFiles},
    {0, 2, "Show executables", Option::ShowExecutables},
    {0, 3, "Show directories", Option::ShowDirectories},
    {0, 4, "Show images", Option::ShowImages},
    {0, 5, "Show all others", Option::ShowOthers},
    {0, 6, "Show hidden/system", Option::ShowHidden},
    {0, 9, "Include H/S files in +/- tag", Option::IncludeHiddenInTag},
    {0, 10, "Include DIR's in +/- tag", Option::IncludeDirsInTag},
    {0, 11, "Include SEP's in +/- tag", Option::IncludeSepsInTag},
    {0, 12, "Cursor down on INSERT tag", Option::CursorDownOnInsert},
    {1, 1, "Show file info status line", Option::FileInfoLine},
    {1, 2, "Show \"Disk Free\" status line", Option::DiskFreeLine},
    {1, 3, "Show scroll bar", Option::ScrollBar},
    {1, 4, "Display long filename only", Option::LongNameOnly},
    {1, 5, "Panel visible on startup", Option::PanelVisibleOnStart},
};

// Options whose change alters what the panel lists or in which layout: the
// panel is read again (reading sets the layout too).
constexpr Option kListingOptions[] = {
    Option::ShowHidden,      Option::ShowAllFiles,      Option::ShowExecutables,
    Option::ShowDirectories, Option::ShowImages,        Option::ShowOthers,
    Option::FileFilterOn,    Option::DirectoryFilterOn, Option::SortOrder,
    Option::ReverseSort,     Option::LongNameOnly,      Option::AltLayoutHost,
    Option::AltLayoutDisk,   Option::AltLayoutTape,     Option::AltLayoutCompressed,
    Option::AltLayoutOther,
};
// Options that change the panel's size on the screen.
constexpr Option kLayoutOptions[] = {Option::FileInfoLine, Option::DiskFreeLine,
                                     Option::PanelShown};
// The scroll bar changes only drawing, not the listing or the panel size.
constexpr Option kDrawOptions[] = {Option::ScrollBar};

// Every per-panel option Restore Defaults puts back.
constexpr Option kPanelOptions[] = {
    Option::IncludeHiddenInTag, Option::ShowHidden,          Option::IncludeDirsInTag,
    Option::SortOrder,          Option::ReverseSort,         Option::PanelShown,
    Option::FileInfoLine,       Option::AltLayoutHost,       Option::AltLayoutDisk,
    Option::AltLayoutTape,      Option::AltLayoutCompressed, Option::AltLayoutOther,
    Option::DiskFreeLine,       Option::PanelVisibleOnStart, Option::IncludeSepsInTag,
    Option::ShowAllFiles,       Option::CursorDownOnInsert,  Option::LongNameOnly,
    Option::ScrollBar,          Option::FileFilterOn,        Option::ShowExecutables,
    Option::ShowDirectories,    Option::ShowImages,          Option::ShowOthers,
    Option::DirectoryFilterOn,
};

// The byte of an option for one side, read through the table's own rule.
std::uint8_t value_of(const PanelSetupValues& values, Option option, int side) {
    // OptionTable is built over a mutable array, and values is const here. A copy lets the side's
    // byte be read through the table's paired-index rule.
    std::array<std::uint8_t, loader::kOptionTableSize> copy = values.options;
    return loader::OptionTable(copy).at(option, side);
}

template <std::size_t N>
bool any_changed(const PanelSetupValues& before, const PanelSetupValues& after,
                 const Option (&options)[N], int side) {
    // True when any listed option differs for this side alone. The other side's bytes are not
    // compared.
    return std::any_of(std::begin(options), std::end(options), [&](Option o) {
        return value_of(before, o, side) != value_of(after, o, side);
    });
}

bool ask_restore_defaults(ui::Ui& ui) {
    const int h =
        ui::open_window_centred(ui, " Restore Defaults ", 54, 7, ui::kKindAttention, true);
    // If the window cannot open, the answer is no and nothing is restored.
    if (h == 0) {
        return false;
    }
    ui::print_text(ui, h,
                   "\n\xF7"
                   "CRestore all the panels settings back to default?");
    const uint16_t answer = ui::ask_yes_no(ui, h, 1);
    ui::close_window(ui, h);
    return answer == 'Y';
}

// One run of the dialog over `values`; answers the button's key or Esc.
uint16_t run_once(ui::Ui& ui, PanelSetupValues& values, int side) {
    const char* title = side == 0 ? " Left Panel Setup " : " Right Panel Setup ";
    // A window that fails to open answers Esc, which the caller treats as Cancel.
    const int h = ui::open_window_centred(ui, title, kWidth, kHeight, ui::kKindInfo, true);
    if (h == 0) {
        return pk::kKeyEsc;
    }
    ui::DialogBuilder b(ui, h);
    b.frame(0, 0, kColumnWidth, 8, " Listing ");
    b.frame(0, 8, kColumnWidth, 6, " Tagging ");
    b.frame(kColumnWidth, 0, kColumnWidth, 7, " Display ");
    loader::OptionTable table = values.table();
    bool first = true;
    for (const SetupCheck& c : kChecks) {
        // Each box is bound to this side's byte through the table view, so ticking it edits
        // `values` directly. Only the first box gets the start focus.
        b.check(c.column * kColumnWidth + 2, c.row, c.label, table.at(c.option, side),
                {.start = first});
        first = false;
    }
    b.buttons({"Ok", "Cancel", "Restore Defaults"}, 0);
    const uint16_t answer = b.run_until({kOkKey, pk::kKeyEnter, 'C', pk::kKeyEsc, kRestoreKey});
    ui::close_window(ui, h);
    return answer;
}

}  // namespace

unsigned panel_setup_changes(const PanelSetupValues& before, const PanelSetupValues& after,
                             int side) {
    // Filters are indexed with any side other than 1 treated as 0. The option comparisons use
    // `side` as given.
    const auto s = static_cast<std::size_t>(side == 1 ? 1 : 0);
    unsigned changes = 0;
    // Bits combine. For example, changing Show hidden and the file info line gives
    // kSetupReadPanel|kSetupLayOut, and toggling only the scroll bar gives kSetupRedraw.
    if (before.file_filters[s] != after.file_filters[s] ||
        before.directory_filters[s] != after.directory_filters[s] ||
        any_changed(before, after, kListingOptions, side)) {
        changes |= kSetupReadPanel;
    }
    if (any_changed(before, after, kLayoutOptions, side)) {
        changes |= kSetupLayOut;
    }
    if (any_changed(before, after, kDrawOptions, side)) {
        changes |= kSetupRedraw;
    }
    return changes;
}

void restore_panel_defaults(PanelSetupValues& values) {
    // The defaults array is copied because OptionTable needs a mutable array to view.
    std::array<std::uint8_t, loader::kOptionTableSize> defaults = loader::option_defaults();
    const loader::OptionTable built_in(defaults);
    loader::OptionTable table = values.table();
    // Both sides are reset and both sides' filters cleared, even though the dialog edits only one
    // side.
    for (Option o : kPanelOptions) {
        for (int side = 0; side < 2; ++side) {
            table.at(o, side) = built_in.at(o, side);
        }
    }
    values.file_filters = {};
    values.directory_filters = {};
}

bool panel_setup_dialog(ui::Ui& ui, PanelSetupValues& values, int side) {
    // The help topic scope lasts for the whole dialog, including the Restore Defaults question.
    const ui::HelpTopicScope help(ui, kHelpTopic);
    PanelSetupValues edited = values;
    for (;;) {
        const uint16_t answer = run_once(ui, edited, side);
        if (answer == kRestoreKey) {
            // The dialog opens again over the restored values; Cancel still
            // drops them.
            if (ask_restore_defaults(ui)) {
                restore_panel_defaults(edited);
            }
            continue;
        }
        if (answer == kOkKey || answer == pk::kKeyEnter) {
            values = edited;
            return true;
        }
        // Cancel, Esc and a window that failed to open all drop the edits.
        return false;
    }
}

}  // namespace vellum::panels
