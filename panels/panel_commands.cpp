/*
 * Carries out the panel commands on a PanelEnv. Each command checks its key or command code, then
 * changes the per-side options in env.options or the two panels in env.set, and finally reads or
 * re-sorts the affected panel. Sort, swap and re-read take the cursor entry's full name before the
 * list changes and look it up again afterwards, so the cursor follows its entry. A panel's
 * visibility lives only in its PanelShown option. toggle_panel and change_drive move
 * env.set.active so that it follows the panels being shown. A drive change closes any open
 * container before the host directory is read.
 */
#include "panels/panel_commands.h"

#include "loader/option_index.h"
#include "panels/containers.h"
#include "panels/cursor.h"
#include "panels/messages.h"
#include "panels/panel_read.h"
#include "panels/panel_sort.h"
#include "panels/tags.h"
#include "platform/key_codes.h"

namespace vellum::panels {

using loader::Option;

namespace {

// side must be 0 (left) or 1 (right), because operator[] on the array does no range check.
Panel& panel_of(PanelEnv& env, int side) {
    return env.set.panels[static_cast<std::size_t>(side)];
}

// Gives an empty string for an empty panel, which callers treat as nothing to find again.
std::string cursor_name(const Panel& panel) {
    const int n = cursor_entry(panel);
    return n > 0 ? full_entry_name(panel, n) : std::string();
}

// Reads a side again; the list keeps its scroll position and cursor row.
Panel& read_keeping_view(PanelEnv& env, int side) {
    Panel& panel = panel_of(env, side);
    const int first = panel.first_visible;
    const int row = panel.cursor_row;
    read_panel(env, side);
    // The saved scroll position and cursor row are put back after the read, and clamp_view pulls
    // them into range when the new list is shorter.
    panel.first_visible = first;
    panel.cursor_row = row;
    clamp_view(panel);
    return panel;
}

}  // namespace

// The code maps to a side and an offset k from that side's base, so 1013 gives side 0 and k 3.
// Offsets 7 and 8 turn reverse off or on without touching the order. Offsets 5 and 6, and codes
// outside both ranges, return false as not handled. Every other offset becomes the sort order
// itself.
bool sort_command(PanelEnv& env, std::uint16_t code) {
    int side = -1;
    int base = 0;
    if (code >= 1010 && code <= 1018) {
        side = 0;
        base = 1010;
    } else if (code >= 1020 && code <= 1028) {
        side = 1;
        base = 1020;
    }
    const int k = code - base;
    if (side < 0 || k == 5 || k == 6) {
        return false;
    }
    std::uint8_t& order = env.options.at(Option::SortOrder, side);
    std::uint8_t& reverse = env.options.at(Option::ReverseSort, side);
    const std::uint8_t old_order = order;
    if (k == 7) {
        reverse = 0;
    } else if (k == 8) {
        reverse = 1;
    } else {
        // Asking for unsorted again while already unsorted does nothing, not even a re-read.
        if (k == kSortUnsorted && order == kSortUnsorted) {
            return true;
        }
        order = static_cast<std::uint8_t>(k);
    }
    // A hidden panel still gets its new options but is neither read nor sorted.
    if (!panel_shown(env, side)) {
        return true;
    }
    Panel& panel = panel_of(env, side);
    const std::string name = cursor_name(panel);
    // Moving into or out of the unsorted order reads the list afresh instead of sorting it. A
    // change between two sorted orders only sorts the entries in place.
    const bool unsorted_changed = (old_order == kSortUnsorted) != (order == kSortUnsorted);
    if (unsorted_changed) {
        read_panel(env, side);
    } else {
        sort_panel(panel, order, reverse != 0);
    }
    if (!name.empty()) {
        find_entry_by_name(panel, name, env.trace);
    }
    return true;
}

bool panel_shown(const PanelEnv& env, int side) {
    return env.options.at(Option::PanelShown, side) != 0;
}

// Hiding the active panel hands focus to the other side only if that side is shown. Showing a
// panel while the other is hidden makes it active. For example, with both shown and left active,
// toggling left hides it and sets active to 1.
bool toggle_panel(PanelEnv& env, int side) {
    std::uint8_t& shown = env.options.at(Option::PanelShown, side);
    shown = shown != 0 ? 0 : 1;
    if (shown == 0 && env.set.active == side && panel_shown(env, 1 - side)) {
        env.set.active = 1 - side;
    }
    if (shown != 0 && !panel_shown(env, 1 - side)) {
        env.set.active = side;
    }
    return shown != 0;
}

// If either panel is shown, both are hidden; both come on only when neither was shown.
void toggle_all_panels(PanelEnv& env) {
    const bool any = panel_shown(env, 0) || panel_shown(env, 1);
    env.options.at(Option::PanelShown, 0) = any ? 0 : 1;
    env.options.at(Option::PanelShown, 1) = any ? 0 : 1;
}

// Only the location fields, the view rows and the disk image change sides. Entries, filters,
// layout and geometry stay put, and both sides are then read again, each keeping the swapped
// scroll position and cursor row.
bool swap_panels(PanelEnv& env) {
    if (!panel_shown(env, 0) || !panel_shown(env, 1)) {
        return false;
    }
    Panel& a = env.set.panels[0];
    Panel& b = env.set.panels[1];
    std::swap(a.drive, b.drive);
    std::swap(a.directory, b.directory);
    std::swap(a.container_file, b.container_file);
    std::swap(a.container_type, b.container_type);
    std::swap(a.cursor_row, b.cursor_row);
    std::swap(a.first_visible, b.first_visible);
    std::swap(a.last_visible, b.last_visible);
    std::swap(a.image, b.image);
    for (int side = 0; side < 2; ++side) {
        read_keeping_view(env, side);
    }
    return true;
}

void reread_panel(PanelEnv& env, int side) {
    const std::string name = cursor_name(panel_of(env, side));
    Panel& panel = read_keeping_view(env, side);
    // If the entry now under the restored cursor row has a different name, the cursor is moved to
    // the old name. When no entry has that name, go_to_entry puts it back on the entry number the
    // read left it on.
    if (!name.empty() && cursor_name(panel) != name) {
        const int old = cursor_entry(panel);
        if (find_entry_by_name(panel, name, env.trace) == 0) {
            go_to_entry(panel, old);
        }
    }
}

bool select_command(PanelEnv& env, std::uint16_t code, const PatternInput& ask) {
    using namespace platform;
    const bool plain_select = code == kKeyGreyPlus;
    const bool plain_deselect = code == kKeyGreyMinus;
    const bool quiet_select =
        code == kKeyAltGreyPlus || code == kKeyCtrlGreyPlus || code == kKeyAltEquals;
    const bool quiet_deselect =
        code == kKeyAltGreyMinus || code == kKeyCtrlGreyMinus || code == kKeyAltMinus;
    if (!plain_select && !plain_deselect && !quiet_select && !quiet_deselect) {
        return false;
    }
    const bool select = plain_select || quiet_select;
    if (plain_select || plain_deselect) {
        std::string text = env.set.select_patterns;
        // Esc, or having no prompt function at all, changes nothing but still reports the key as
        // handled.
        if (!ask || !ask(select ? " Select Files " : " Deselect Files ", text)) {
            return true;
        }
        for (char& c : text) {
            c = fold_upper(c);
        }
        env.set.select_patterns = text.empty() ? "*.*" : text;
        const int side = env.set.active;
        // Selecting always works on the active panel, with the stored patterns rather than the raw
        // answer.
        select_by_patterns(panel_of(env, side), side, env.options, env.set.select_patterns, select);
        return true;
    }
    // Without a prompt every entry counts as matching.
    const int side = env.set.active;
    select_every_entry(panel_of(env, side), side, env.options, select);
    return true;
}

bool invert_command(PanelEnv& env, std::uint16_t code) {
    using namespace platform;
    if (code != kKeyGreyStar && code != kKeyAltGreyStar && code != kKeyCtrlGreyStar) {
        return false;
    }
    const int side = env.set.active;
    invert_selection(panel_of(env, side), side, env.options);
    return true;
}

// A setting counts only when both sides agree. The result is 2 when both lines are on for both
// sides, and 1 when file info is on for both but disk free is not. It is 3 when all four flags are
// off, and 0 for any mixed state.
int mini_status_preselect(loader::OptionTable options) {
    const bool info =
        options.at(Option::FileInfoLine, 0) != 0 && options.at(Option::FileInfoLine, 1) != 0;
    const bool free =
        options.at(Option::DiskFreeLine, 0) != 0 && options.at(Option::DiskFreeLine, 1) != 0;
    const bool none =
        options.at(Option::FileInfoLine, 0) == 0 && options.at(Option::FileInfoLine, 1) == 0 &&
        options.at(Option::DiskFreeLine, 0) == 0 && options.at(Option::DiskFreeLine, 1) == 0;
    if (info && free) {
        return 2;
    }
    if (info) {
        return 1;
    }
    return none ? 3 : 0;
}

// Choice 1 writes file info on and disk free off, 2 writes both on, and 3 writes both off, to both
// sides alike. Any other value changes nothing.
void apply_mini_status(loader::OptionTable options, int choice) {
    if (choice < 1 || choice > 3) {
        return;
    }
    const std::uint8_t info = choice == 3 ? 0 : 1;
    const std::uint8_t free = choice == 2 ? 1 : 0;
    options.at(Option::FileInfoLine, 0) = info;
    options.at(Option::FileInfoLine, 1) = info;
    options.at(Option::DiskFreeLine, 0) = free;
    options.at(Option::DiskFreeLine, 1) = free;
}

// An unknown letter or an unreadable root is reported and returns 1, leaving the panel untouched.
// On success the side is shown and any container is closed. The drive's root is then read and the
// view reset. The side becomes active only when the other panel is hidden.
int change_drive(PanelEnv& env, int side, char letter) {
    trace(env.trace, "Switching active drive letter", "Misc");
    const int index = drive_index_by_letter(env.drives, letter);
    if (index < 0) {
        env.prompter.message("", {drive_missing_text(fold_upper(letter))});
        return 1;
    }
    const Drive& drive = env.drives.drives[static_cast<std::size_t>(index)];
    if (check_directory(drive.root) != 0) {
        env.prompter.message("", {drive_unreadable_text(drive.letter)});
        return 1;
    }
    if (!panel_shown(env, 1 - side)) {
        env.set.active = side;
    }
    env.options.at(Option::PanelShown, side) = 1;
    Panel& panel = panel_of(env, side);
    close_container(panel);
    panel.directory = drive.root;
    read_panel(env, side);
    reset_view(panel);
    return 0;
}

int drive_dialog_start(const PanelEnv& env, int side) {
    const Panel& own = env.set.panels[static_cast<std::size_t>(side)];
    int index = drive_index_for_path(env.drives, own.directory);
    if (index < 0) {
        index = drive_index_for_path(env.drives,
                                     env.set.panels[static_cast<std::size_t>(1 - side)].directory);
    }
    return index < 0 ? 0 : index;
}

}  // namespace vellum::panels
