/*
 * Copies or moves the active panel's work set of host files into the other panel's directory. It
 * builds a HostCopyRequest from the panel view, lets ops::copy_files run it with the shared
 * prompter, and then rereads both sides. An outcome of kRenameInPlace goes to the DOS rename
 * instead. A refused copy, or one cancelled before anything was counted, returns without
 * rereading.
 */
#include "main/copy_command.h"
#include "main/file_operations.h"
#include "main/main_program.h"
#include "main/panel_wiring.h"
#include "ops/command_util.h"
#include "ops/host_copy.h"
#include "ops/host_copy_dialogs.h"
#include "panels/cursor.h"
#include "panels/panel.h"
#include "panels/panel_commands.h"
#include "panels/panel_env.h"

namespace vellum::main {

void copy_host_files(MainProgram& program, std::uint16_t code) {
    panels::PanelEnv& env = panel_env(program);
    const int side = env.set.active;
    panels::Panel& panel = env.set.panels[static_cast<std::size_t>(side)];
    panels::Panel& other = env.set.panels[static_cast<std::size_t>(1 - side)];
    const ops::PanelView view = view_of(panel, side);
    const std::vector<int> set = ops::work_set(view);
    // An empty work set leaves before any prompt appears.
    if (set.empty()) {
        return;
    }
    ops::HostCopyRequest request;
    // Any code other than kMoveCode makes a copy.
    request.move = code == kMoveCode;
    request.source_directory = panel.directory;
    request.destination_directory = other.directory;
    request.tagged = view.tagged_count > 0;
    for (const int index : set) {
        const ops::OpsEntry& entry = view.entries[static_cast<std::size_t>(index)];
        request.items.push_back({entry.name, entry.shown});
    }
    ops::ScreenHostCopyPrompter& prompter = *panel_parts(program).host_copy_prompter;
    const ops::HostCopyOutcome outcome = ops::copy_files(request, env.options, prompter);
    // Progress is ended before the outcome is examined, so every branch below leaves the progress
    // display closed.
    prompter.end_copy_progress();
    if (outcome.end == ops::HostCopyEnd::kRenameInPlace) {
        ops::OpsContext context = ops_context(program, env);
        ops::CommandOutcome renamed;
        // The rename takes the first entry of the work set and the name carried in the outcome.
        // Both panels are reread before the cursor is placed, so find_entry_by_name searches the
        // fresh listing.
        ops::rename_dos_entry(context, view, view.entries[static_cast<std::size_t>(set.front())],
                              outcome.rename_to, renamed);
        panels::reread_panel(env, side);
        panels::reread_panel(env, 1 - side);
        if (!renamed.cursor_name.empty()) {
            panels::find_entry_by_name(panel, renamed.cursor_name, &program.trace);
        }
        draw_all_panels(program);
        return;
    }
    // Untouched means that no file, directory, error or skip was counted.
    const bool untouched = outcome.files_copied == 0 && outcome.directories_created == 0 &&
                           outcome.errors == 0 && outcome.skipped == 0;
    if (outcome.end == ops::HostCopyEnd::kRefused ||
        (outcome.end == ops::HostCopyEnd::kCancelled && untouched)) {
        return;  // nothing changed on the disk; the tags stay for another try
    }
    // The other panel shows where the files went; a container stays open.
    if (!outcome.destination_directory.empty() && panels::is_host_panel(other)) {
        other.directory = outcome.destination_directory;
    }
    panels::reread_panel(env, side);
    panels::reread_panel(env, 1 - side);
    draw_all_panels(program);
}

}  // namespace vellum::main
