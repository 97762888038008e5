/*
 * Handles the convert key in a host panel. If the other panel's directory is write-protected, it
 * shows a message and stops. Otherwise it untags any tagged directories with a message, then
 * collects either the tagged entries or the single entry under the cursor. convert_entry receives
 * those names, the source directory, the sync-bit option and a disk-identifier byte source, and
 * writes into the other panel's directory. Both panels are reread and redrawn only when it reports
 * the entry handled.
 */
#include "main/convert_command.h"

#include <cstdlib>
#include <random>
#include <string>

#include "loader/option_index.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "ops/convert_entry.h"
#include "panels/drives.h"
#include "panels/panel.h"
#include "panels/panel_read.h"
#include "panels/tags.h"

namespace vellum::main {

namespace {

// Seeds the generator on first use: a fixed seed when VELLUM_SCRIPT is set, so script runs give
// the same identifiers, otherwise a random-device value. Each call returns the low byte of the
// generator's next output.
std::uint8_t next_disk_id_byte(MainProgram& program) {
    if (!program.disk_id_seeded) {
        program.disk_id_generator.seed(
            std::getenv("VELLUM_SCRIPT") != nullptr ? 1541u : std::random_device()());
        program.disk_id_seeded = true;
    }
    return static_cast<std::uint8_t>(program.disk_id_generator() & 0xFF);
}

}  // namespace

void convert_command(MainProgram& program) {
    panels::PanelEnv* env = panel_env(program);
    if (env == nullptr) {
        return;
    }
    const int side = env->set.active;
    panels::Panel& panel = env->set.panels[static_cast<std::size_t>(side)];
    const panels::Panel& other = env->set.panels[static_cast<std::size_t>(1 - side)];
    if (!panels::is_host_panel(panel) || panels::entry_count(panel) == 0) {
        return;
    }
    const auto message = [env](std::vector<std::string> lines) {
        // Every message line is prefixed with the markup character followed by 'C'.
        for (std::string& line : lines)
            line.insert(0, std::string(1, formats::kMarkup) + "C");
        env->prompter.message("", lines);
    };
    if (panels::write_protect_test(other.directory)) {
        message({"Can't copy/move/convert any files because",
                 "the destination drive is write-protected!"});
        return;
    }
    // Tagged directories are untagged, and the user is told so.
    bool untagged_directories = false;
    for (int n = 1; n <= panels::entry_count(panel); ++n) {
        const panels::PanelEntry& e = panels::entry_at(panel, n);
        if (e.tag != panels::kUntagged && panels::is_directory_entry(e)) {
            panels::set_tag(panel, n, panels::kUntagged);
            untagged_directories = true;
        }
    }
    if (untagged_directories) {
        message({"Directories & partitions cannot be converted.", "They have been untagged."});
        redraw_main_screen(program);
        // When every tagged entry was a directory, nothing is left to convert and the command ends
        // after the message.
        if (panel.tagged_count == 0)
            return;
    }
    ops::ConvertSelection selection;
    selection.source_dir = panel.directory;
    for (int n = 1; n <= panels::entry_count(panel); ++n) {
        if (panels::entry_at(panel, n).tag != panels::kUntagged)
            selection.names.push_back(panels::full_entry_name(panel, n));
    }
    // With nothing tagged, the cursor entry is used. An entry number of 0 or the parent entry ends
    // the command quietly; any other directory gets a message.
    if (selection.names.empty()) {
        const int n = panels::cursor_entry(panel);
        if (n == 0) {
            return;
        }
        const panels::PanelEntry& e = panels::entry_at(panel, n);
        if (panels::is_parent_entry(e)) {
            return;
        }
        if (panels::is_directory_entry(e)) {
            message({"Cannot convert directories or D81 partitions."});
            return;
        }
        selection.names.push_back(panels::full_entry_name(panel, n));
        selection.single_untagged = true;
    }
    const loader::OptionTable options = env->options;
    ops::ConvertContext context{env->files, env->prompter, options[loader::Option::SyncBits],
                                [&program] { return next_disk_id_byte(program); }};
    if (ops::convert_entry(context, selection, other.directory) == ops::EntryResult::kHandled) {
        panels::read_both_panels(*env);
        redraw_main_screen(program);
    }
}

}  // namespace vellum::main
