/*
 * Reads a panel's listing and leaves the panel showing something usable. A container panel is read
 * through read_container. If that fails, the container is closed, the host directory is read
 * instead and the cursor is put on the container's file. A host read first settles the drive and
 * directory, then reads, records free bytes and sorts by the side's options. read_both_panels
 * reads left then right. It copies the left listing when both would list the same directory the
 * same way. Failures are reported through the prompter as they happen.
 */
#include "panels/panel_read.h"

#include <unistd.h>

#include <string>

#include "loader/option_index.h"
#include "panels/containers.h"
#include "panels/cursor.h"
#include "panels/host_directory.h"
#include "panels/messages.h"
#include "panels/panel_sort.h"
#include "panels/tags.h"
#include "platform/cp437.h"

namespace vellum::panels {

using loader::Option;

namespace {

char letter_of(const DriveList& drives, int index) {
    // A negative index, meaning no known drive, falls back to the letter 'C'.
    return index < 0 ? 'C' : drives.drives[static_cast<std::size_t>(index)].letter;
}

// Makes sure the panel's drive is there and its directory exists. A missing
// or unreadable drive is reported and the change-drive dialog asked for
// another; a directory that vanished gives way to its nearest parent.
void settle_directory(PanelEnv& env, int side) {
    Panel& panel = env.set.panels[static_cast<std::size_t>(side)];
    // Bounded: every drive may be offered once before falling back to "/".
    for (int attempt = 0; attempt <= kMaxDrives; ++attempt) {
        const int index = drive_index_for_path(env.drives, panel.directory);
        std::string message;
        if (index < 0) {
            // The drive letter comes from the panel's drive name, or 'C' when that is empty.
            message = drive_missing_text(panel.drive.empty() ? 'C' : panel.drive[0]);
        } else if (check_directory(env.drives.drives[static_cast<std::size_t>(index)].root) != 0) {
            message = drive_unreadable_text(letter_of(env.drives, index));
        } else {
            // Success: climb to the nearest existing directory, and recompute the drive name
            // because the path may have changed.
            panel.directory = existing_ancestor(panel.directory);
            panel.drive = drive_name_for_path(env.drives, panel.directory);
            return;
        }
        env.prompter.message("", {message});
        // With no chooser set this counts as Esc. Esc or an unknown letter ends the loop and falls
        // back to "/".
        const char chosen = env.choose_drive ? env.choose_drive(env, side) : 0;
        const int chosen_index = drive_index_by_letter(env.drives, chosen);
        if (chosen_index < 0) {
            break;
        }
        panel.directory = env.drives.drives[static_cast<std::size_t>(chosen_index)].root;
    }
    panel.directory = existing_ancestor("/");
    panel.drive = drive_name_for_path(env.drives, panel.directory);
}

int read_host_panel(PanelEnv& env, int side, bool tell_too_many, bool& too_many) {
    Panel& panel = env.set.panels[static_cast<std::size_t>(side)];
    // Settling comes before reading so the read always has a directory that exists on a present
    // drive.
    settle_directory(env, side);
    set_layout(env, side);
    panel.archive_warning_shown = false;
    const HostReadResult result =
        read_host_directory(panel, side, env.options, env.host_entry_limit);
    // Reset first, so that a failed free_bytes query leaves 0 rather than the previous directory's
    // value.
    panel.host_free_bytes = 0;
    free_bytes(panel.directory, panel.host_free_bytes);
    int status = 0;
    // Only a read error gives status 1. Too many entries is just a message, and only when the
    // caller asks for it.
    if (result.status != 0) {
        env.prompter.message("", {critical_error_text(result.error, panel.drive[0])});
        status = 1;
    } else if (result.too_many && tell_too_many) {
        env.prompter.message("", too_many_files_text(env.host_entry_limit - 1));
    }
    too_many = result.too_many;
    sort_panel(panel, env.options.at(Option::SortOrder, side),
               env.options.at(Option::ReverseSort, side) != 0);
    return status;
}

int read_panel_telling(PanelEnv& env, int side, bool tell_too_many, bool& too_many) {
    Panel& panel = env.set.panels[static_cast<std::size_t>(side)];
    int status = 0;
    if (!is_host_panel(panel)) {
        set_layout(env, side);
        const int read = read_container(env, side);
        // Any non-zero read result falls back to the host directory. Only result 1 gets the
        // cannot-open message. The container's file name is kept before closing so the cursor can
        // be put back on it. This path returns 1 whatever the host read gave.
        if (read != 0) {
            const std::string file = panel.container_file;
            if (read == 1) {
                env.prompter.message("", cannot_open_image_text(platform::utf8_to_cp437(file)));
            }
            close_container(panel);
            status = read_host_panel(env, side, tell_too_many, too_many);
            find_entry_by_name(panel, file, env.trace);
            return 1;
        }
    } else {
        status = read_host_panel(env, side, tell_too_many, too_many);
    }
    clear_selections(panel, env.trace);
    clamp_view(panel);
    return status;
}

// Whether both panels list the same host directory the same way, so that
// what the left one read serves the right one too.
bool same_listing(const PanelEnv& env) {
    const Panel& l = env.set.panels[0];
    const Panel& r = env.set.panels[1];
    // Host panels only, same directory and filters. Then every option that changes what is listed
    // or its order must match on both sides.
    if (!is_host_panel(l) || !is_host_panel(r) || l.directory != r.directory ||
        l.file_filter != r.file_filter || l.directory_filter != r.directory_filter) {
        return false;
    }
    for (const Option option :
         {Option::ShowHidden, Option::FileFilterOn, Option::DirectoryFilterOn,
          Option::ShowDirectories, Option::ShowAllFiles, Option::ShowExecutables,
          Option::ShowImages, Option::ShowOthers, Option::SortOrder, Option::ReverseSort}) {
        if (env.options.at(option, 0) != env.options.at(option, 1)) {
            return false;
        }
    }
    return true;
}

// The right panel takes the left one's listing of the same directory, as
// reading it again would give it.
void copy_left_listing(PanelEnv& env) {
    const Panel& left = env.set.panels[0];
    Panel& right = env.set.panels[1];
    set_layout(env, 1);
    right.archive_warning_shown = false;
    right.drive = left.drive;
    right.entries = left.entries;
    right.host_names = left.host_names;
    // The summary is marked stale so it is worked out again for the right panel.
    right.summary_valid = false;
    right.aliases = left.aliases;  // the same names: their aliases are worked out once
    right.host_free_bytes = left.host_free_bytes;
    clear_selections(right, env.trace);
    clamp_view(right);
}

}  // namespace

void set_layout(PanelEnv& env, int side) {
    trace(env.trace, "Setting panel image type", "Listfunc");
    Panel& panel = env.set.panels[static_cast<std::size_t>(side)];
    panel.layout = layout_index(panel.container_type, side, env.options);
}

int read_panel(PanelEnv& env, int side) {
    bool too_many = false;
    return read_panel_telling(env, side, true, too_many);
}

int read_both_panels(PanelEnv& env) {
    bool left_too_many = false;
    // The left panel is read first because its listing may be copied to the right one.
    const int left = read_panel_telling(env, 0, true, left_too_many);
    const Panel& l = env.set.panels[0];
    const Panel& r = env.set.panels[1];
    // Copying needs a clean left read. If the left read failed, the right is read on its own.
    if (left == 0 && same_listing(env)) {
        copy_left_listing(env);
        return 0;
    }
    // The same over-full directory in both panels is reported once.
    const bool told =
        left_too_many && is_host_panel(l) && is_host_panel(r) && l.directory == r.directory;
    bool right_too_many = false;
    const int right = read_panel_telling(env, 1, !told, right_too_many);
    // 1 when either side failed.
    return left != 0 || right != 0 ? 1 : 0;
}

void resort_panel(PanelEnv& env, int side) {
    Panel& panel = env.set.panels[static_cast<std::size_t>(side)];
    const int n = cursor_entry(panel);
    // An empty panel or no cursor entry leaves nothing to find after sorting.
    const std::string name = n > 0 ? full_entry_name(panel, n) : std::string();
    sort_panel(panel, env.options.at(Option::SortOrder, side),
               env.options.at(Option::ReverseSort, side) != 0);
    if (!name.empty()) {
        find_entry_by_name(panel, name, env.trace);
    }
}

void get_current_directory(PanelEnv& env, int side) {
    trace(env.trace, "Getting present working directory", "Misc");
    Panel& panel = env.set.panels[static_cast<std::size_t>(side)];
    // A 4096-byte buffer. On success it is cut at the first NUL; if getcwd fails, the panel shows
    // "/".
    std::string cwd(4096, '\0');
    if (::getcwd(cwd.data(), cwd.size()) != nullptr) {
        cwd.resize(cwd.find('\0'));
        panel.directory = cwd;
    } else {
        panel.directory = "/";
    }
    panel.drive = drive_name_for_path(env.drives, panel.directory);
}

}  // namespace vellum::panels
