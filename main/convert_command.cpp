#include "main/convert_command.h"

#include <cstdlib>
#include <random>
#include <string>

#include "loader/option_index.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "ops/convert_entry.h"
#include "panels/panel.h"
#include "panels/panel_read.h"

namespace vellum::main {

namespace {

// Script mode runs repeat: the disk ID nobody recorded comes from a fixed seed there.
std::mt19937& id_generator() {
    static std::mt19937 generator = [] {
        if (std::getenv("VELLUM_SCRIPT") != nullptr) {
            return std::mt19937(1541);
        }
        std::random_device device;
        return std::mt19937(device());
    }();
    return generator;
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
    ops::ConvertSelection selection;
    selection.source_dir = panel.directory;
    for (int n = 1; n <= panels::entry_count(panel); ++n) {
        const panels::PanelEntry& e = panels::entry_at(panel, n);
        if (e.tag != panels::kUntagged && !panels::is_directory_entry(e)) {
            selection.names.push_back(panels::full_entry_name(panel, n));
        }
    }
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
            env->prompter.message("", {std::string(1, formats::kMarkup) +
                                       "CCannot convert directories or D81 partitions."});
            return;
        }
        selection.names.push_back(panels::full_entry_name(panel, n));
        selection.single_untagged = true;
    }
    const loader::OptionTable options = env->options;
    ops::ConvertContext context{env->files, env->prompter, options[loader::Option::SyncBits],
                                [] { return static_cast<std::uint8_t>(id_generator()() & 0xFF); }};
    if (ops::convert_entry(context, selection, other.directory) == ops::EntryResult::kHandled) {
        panels::read_both_panels(*env);
        redraw_main_screen(program);
    }
}

}  // namespace vellum::main
