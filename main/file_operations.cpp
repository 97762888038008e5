/*
 * Runs the ops/ file commands on the active panel through a snapshot of it. run_on_active builds
 * an ops::PanelView with view_of and an ops::OpsContext with ops_context, then calls the command.
 * When the returned CommandOutcome asks for a refresh, refresh applies it to the panel by closing
 * the container or switching its file, reading the panel again and putting the cursor on a named
 * entry. It then reads the other panel again if that one lists the same host directory. The
 * commands see only the view, so their changes reach the screen only through that outcome.
 */
#include "main/file_operations.h"

#include <sys/stat.h>

#include <string>

#include "main/key_map.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "ops/file_commands.h"
#include "panels/containers.h"
#include "panels/cursor.h"
#include "panels/format_options.h"
#include "panels/panel_commands.h"
#include "panels/panel_read.h"
#include "panels/tags.h"

namespace vellum::main {

// The view copies the names and metadata of every entry; only `image` points into the live panel.
ops::PanelView view_of(panels::Panel& panel, int side) {
    ops::PanelView view;
    view.side = side;
    view.container_type = panel.container_type;
    view.directory = panel.directory;
    view.container_file = panel.container_file;
    view.image = &panel.image;
    const bool host = panels::is_host_panel(panel);
    const int count = panels::entry_count(panel);
    view.entries.reserve(static_cast<std::size_t>(count));
    // Row positions work like this. On a container panel, rows 1, 2, 3 with ".." first become 0,
    // 1, 2. On a host panel, row n keeps n, and a ".." row maps to 0.
    for (int n = 1; n <= count; ++n) {
        const panels::PanelEntry& e = panels::entry_at(panel, n);
        ops::OpsEntry entry;
        // Container rows count from ".." as 0; a host root has no "..".
        entry.position = panels::is_parent_entry(e) ? 0 : host ? n : n - 1;
        entry.name = panels::full_entry_name(panel, n);
        entry.shown = host ? panels::shown_entry_name(panel, n) : std::string(e.name_view());
        entry.attributes = e.attributes;
        entry.size = e.size;
        entry.blocks = panels::size_in_blocks(panel, e);
        entry.offset = e.offset;
        entry.track = e.track;
        entry.sector = e.sector;
        entry.date = e.date;
        entry.time = e.time;
        entry.tagged = e.tag == panels::kTagged;
        // The parent entry never counts towards tagged_count, even when it is tagged.
        if (entry.tagged && !panels::is_parent_entry(e)) {
            ++view.tagged_count;
        }
        view.entries.push_back(std::move(entry));
    }
    // The cursor is 0-based into entries and -1 for an empty panel; a cursor_entry of 0 also gives
    // -1.
    view.cursor = count > 0 ? panels::cursor_entry(panel) - 1 : -1;
    return view;
}

// The disk and C64 name options are derived from env.options on every call, so they follow the
// options as they are now.
ops::OpsContext ops_context(MainProgram& program, panels::PanelEnv& env) {
    return ops::OpsContext{*program.ui,
                           env.options,
                           env.files,
                           env.buffer,
                           env.prompter,
                           panels::disk_options(env.options),
                           panels::c64_name_options(env.options),
                           env.trace,
                           env.undo};
}

namespace {

// Read again after a change: the panel, and the other one when it lists the
// same host directory.
void refresh(MainProgram& program, int side, const ops::CommandOutcome& outcome) {
    panels::PanelEnv& env = panel_env(program);
    panels::Panel& panel = env.set.panels[static_cast<std::size_t>(side)];
    // Closing a container also resets that side's layout; otherwise a non-empty container_file
    // from the outcome replaces the panel's before it is read.
    if (outcome.close_container) {
        panels::close_container(panel);
        panels::set_layout(env, side);
    } else if (!outcome.container_file.empty()) {
        panel.container_file = outcome.container_file;
    }
    panels::reread_panel(env, side);
    // The cursor is placed by name after the reread, since row numbers may have shifted.
    if (!outcome.cursor_name.empty()) {
        panels::find_entry_by_name(panel, outcome.cursor_name, &program.trace);
    }
    const int other = 1 - side;
    panels::Panel& other_panel = env.set.panels[static_cast<std::size_t>(other)];
    // The other panel is read again only when it is shown, is a host panel and same_host_directory
    // matches.
    if (panels::panel_shown(env, other) && panels::is_host_panel(other_panel) &&
        same_host_directory(other_panel.directory, panel.directory)) {
        panels::reread_panel(env, other);
    }
    draw_all_panels(program);
}

template <class Run>
void run_on_active(MainProgram& program, Run&& run) {
    panels::PanelEnv& env = panel_env(program);
    const int side = env.set.active;
    if (!panels::panel_shown(env, side)) {
        return;
    }
    panels::Panel& panel = env.set.panels[static_cast<std::size_t>(side)];
    ops::OpsContext context = ops_context(program, env);
    const ops::PanelView view = view_of(panel, side);
    const ops::CommandOutcome outcome = run(context, view);
    if (outcome.refresh) {
        refresh(program, side, outcome);
    }
}

}  // namespace

// Compares device and inode, so different spellings of one directory, such as a trailing slash or
// a symlink followed by stat, still match. A path that cannot be stat'ed never matches.
bool same_host_directory(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void install_file_operations(Registry& ops, MainProgram& program) {
    MainProgram& p = program;
    // The command's code is passed on to ops::delete_files.
    ops.delete_files = [&p](const Command& c) {
        run_on_active(p, [&c](ops::OpsContext& context, const ops::PanelView& view) {
            return ops::delete_files(context, view, c.code);
        });
    };
    ops.rename_file = [&p](const Command&) {
        run_on_active(p, [](ops::OpsContext& context, const ops::PanelView& view) {
            return ops::rename_entry(context, view);
        });
    };
    ops.file_attributes = [&p](const Command&) {
        run_on_active(p, [](ops::OpsContext& context, const ops::PanelView& view) {
            return ops::change_attributes(context, view);
        });
    };
    // show_size answers nothing, so a default-constructed outcome is returned in its place.
    ops.tagged_size = [&p](const Command&) {
        run_on_active(p, [](ops::OpsContext& context, const ops::PanelView& view) {
            ops::show_size(context, view);
            return ops::CommandOutcome{};
        });
    };
}

}  // namespace vellum::main
