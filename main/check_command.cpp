/*
 * Runs CheckDisk from the active panel. The list of paths comes from one of three places: the
 * tagged or cursor image files of a host panel, the container file the panel shows, or nothing for
 * a D2M image, which is refused with a message. Once the settings dialog is confirmed, the
 * settings are stored back into the options, and the checks run under a screen prompter that lives
 * only for the run. Both panels are then read again and the screen redrawn. Inside a D81
 * partition, the panel's own descriptor is passed on so the check can see the subdirectory.
 */
#include "main/check_command.h"

#include <string>
#include <vector>

#include "formats/container_type.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "ops/check_dialog.h"
#include "ops/check_images.h"
#include "panels/drives.h"
#include "panels/format_options.h"
#include "panels/panel.h"
#include "panels/panel_read.h"
#include "panels/tags.h"

namespace vellum::main {

namespace {

constexpr char kM = formats::kMarkup;

// Shows a one-line message with no title through the panel prompter.
void say(panels::PanelEnv& env, const std::string& text) {
    env.prompter.message("", {std::string(1, kM) + "C" + text});
}

// The items of a DOS panel: the tagged files that can be checked (the others
// untagged, and the user told), else the file under the cursor.
std::vector<std::string> host_items(MainProgram& program, panels::PanelEnv& env,
                                    panels::Panel& panel, std::string& what) {
    std::vector<std::string> paths;
    bool untagged = false;
    for (int n = 1; n <= panels::entry_count(panel); ++n) {
        const panels::PanelEntry& e = panels::entry_at(panel, n);
        // Any tag other than kUntagged counts as tagged here.
        if (e.tag == panels::kUntagged) {
            continue;
        }
        const std::string path = panels::full_entry_name(panel, n);
        // Directories and files with no check kind lose their tag, so they are not offered again.
        if (panels::is_directory_entry(e) ||
            ops::check_kind_of_file(env.files, path) == ops::CheckKind::kNone) {
            panels::set_tag(panel, n, panels::kUntagged);
            untagged = true;
            continue;
        }
        paths.push_back(path);
    }
    if (untagged) {
        say(env, "Some non-checkable files have been untagged.");
        redraw_main_screen(program);
    }
    if (!paths.empty()) {
        // For example, three paths give "3 tagged items" and one gives "1 tagged item".
        what = std::to_string(paths.size()) + " tagged item" + (paths.size() == 1 ? "" : "s");
        return paths;
    }
    // When every tagged entry was dropped, the result is empty, and the cursor entry is not tried
    // in their place.
    if (untagged) {
        return paths;
    }
    const int n = panels::cursor_entry(panel);
    // An empty panel has cursor entry 0, which gives an empty list with no message.
    if (n == 0) {
        return paths;
    }
    const panels::PanelEntry& e = panels::entry_at(panel, n);
    const std::string path = panels::full_entry_name(panel, n);
    if (panels::is_parent_entry(e) || panels::is_directory_entry(e) ||
        ops::check_kind_of_file(env.files, path) == ops::CheckKind::kNone) {
        say(env, "There is no CHECK routine for this image type.");
        return paths;
    }
    what = std::string(e.name_view());
    paths.push_back(path);
    return paths;
}

}  // namespace

void check_command(MainProgram& program) {
    panels::PanelEnv& env = panel_env(program);
    if (!panel_shown(program, env.set.active)) {
        return;
    }
    panels::Panel& panel = env.set.panels[static_cast<std::size_t>(env.set.active)];
    std::vector<std::string> paths;
    std::string what;
    if (panels::is_host_panel(panel)) {
        paths = host_items(program, env, panel, what);
    } else if (panel.container_type == formats::kContainerD2m) {
        say(env, "CheckDisk is not supported in D2M images yet.");
        return;
    } else {
        const std::string path = panels::join_path(panel.directory, panel.container_file);
        if (ops::check_kind_of_file(env.files, path) == ops::CheckKind::kNone) {
            say(env, "There is no CHECK routine for this image type.");
            return;
        }
        what = panel.container_file;
        paths.push_back(path);
    }
    // Only a D81 opened below its top level counts as a subdirectory; paths.front() is then the
    // container file's path.
    const bool in_subdirectory = !panels::is_host_panel(panel) &&
                                 panel.container_type == formats::kContainerD81 &&
                                 panel.image.partition_depth > 0;
    if (paths.empty()) {
        return;
    }
    ops::CheckRun run;
    run.settings = ops::check_settings_from(env.options);
    // Cancelling the dialog leaves the stored settings unchanged.
    if (!ops::check_run_dialog(*program.ui, what, run.settings)) {
        return;
    }
    ops::store_check_settings(env.options, run.settings);
    run.options = panels::disk_options(env.options);
    run.undo = env.undo;
    if (in_subdirectory) {
        run.subdirectory = &panel.image;
        run.subdirectory_path = paths.front();
    }
    {
        ops::ScreenCheckPrompter prompter(*program.ui, env.prompter);
        ops::check_images(env.files, paths, run, prompter);
    }
    // Both panels are read again, not only the active one.
    panels::read_both_panels(env);
    redraw_main_screen(program);
}

}  // namespace vellum::main
