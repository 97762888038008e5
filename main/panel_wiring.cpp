/*
 * Builds the state the main program keeps for its panels and gives the rest of the program access
 * to it. panel_parts copies the clock setting into the environment on every access, so any call
 * through it sees the current value. The functions here read both panels, lay them out, draw them
 * and write them back to the settings block. Writing back also makes the active panel's directory
 * the process's own. connect_panel_hooks puts these functions into the Registry for the main loop,
 * for startup, for carried panels, for the mouse, for quick search and for a file named on start.
 */
#include "main/panel_wiring.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <string>

#include "formats/cbm_layout.h"
#include "main/carried_panels.h"
#include "main/command_screen.h"
#include "main/key_map.h"
#include "main/main_program.h"
#include "main/open_file.h"
#include "main/panel_parts.h"
#include "panels/containers.h"
#include "panels/cursor.h"
#include "panels/drive_dialog.h"
#include "panels/geometry.h"
#include "panels/panel_commands.h"
#include "panels/panel_draw.h"
#include "panels/panel_read.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "ui/events.h"
#include "ui/message_boxes.h"
#include "ui/screen_services.h"
#include "ui/ui.h"

namespace vellum::main {

namespace {

// A bound on the quick-search loop's rounds.
constexpr int kQuickSearchRounds = 100000;  // a bound, never reached by a user

// Any side other than 1 selects panel 0.
panels::Panel& panel_of(PanelParts& parts, int side) {
    return parts.set.panels[static_cast<size_t>(side == 1 ? 1 : 0)];
}

// A fresh start: the containers the settings file kept for the panels are
// opened again, when the panel still shows the directory that holds them;
// one that no longer opens leaves the cursor on it.
void open_saved_containers(MainProgram& program) {
    PanelParts& parts = panel_parts(program);
    for (int side = 0; side < 2; ++side) {
        // The path is split at its last slash: "/home/u/a.d64" gives "/home/u" and "a.d64", and
        // "/a.d64" gives "/" because the slash is at 0. A path with no slash never matches.
        std::string& path = program.saved_containers[static_cast<size_t>(side)];
        const size_t slash = path.rfind('/');
        panels::Panel& panel = panel_of(parts, side);
        const bool same_directory = slash != std::string::npos &&
                                    panel.directory == (slash == 0 ? "/" : path.substr(0, slash));
        // Whether a side's container is kept depends on whether that side is the active one, which
        // selects SaveActivePath or SaveInactivePath.
        const bool kept =
            program.option(side == parts.set.active ? loader::Option::SaveActivePath
                                                    : loader::Option::SaveInactivePath) != 0;
        if (kept && same_directory && panels::is_host_panel(panel) &&
            panels::panel_shown(*parts.env, side)) {
            const std::string file = path.substr(slash + 1);
            // When the open fails or the panel still lists a host directory, the cursor is put on
            // the file instead.
            if (panels::open_container_file(*parts.env, side, file) != panels::OpenResult::kDone ||
                panels::is_host_panel(panel)) {
                panels::find_entry_by_name(panel, file, &program.trace);
            }
        }
        // Each side's saved path is cleared whether or not it was opened, so it is used only once.
        path.clear();
    }
}

void read_both_panels(MainProgram& program, bool restart) {
    PanelParts& parts = panel_parts(program);
    program.trace.trace_line(-1, "Allocating memory for panel arrays", "Memory");
    // The drives are scanned only on a restart or when no drive list exists yet; otherwise the
    // earlier list is used again.
    if (parts.drives.drives.empty() || restart) {
        program.trace.trace_line(-1, "Scanning for all active drive letters", "Misc");
        parts.drives = panels::scan_drives();
    }
    panels_from_block(parts.set, program.block);
    // The carried layouts and the saved containers apply only to a fresh start; a restart keeps
    // what panels_from_block gave.
    if (!restart) {
        layouts_from_carried(parts.set, program.carried);
    }
    // The panels were laid out at start; the carried views stand until read.
    panels::read_both_panels(*parts.env);
    if (!restart) {
        open_saved_containers(program);
    }
    lay_out_all_panels(program);
    // After the panels are read, they are laid out again and written back to the block, which also
    // sets the process's directory.
    sync_panels_to_block(program);
}

uint16_t mouse_on_panels(MainProgram& program) {
    PanelParts& parts = panel_parts(program);
    const ui::MouseState& m = program.ui->mouse;
    const panels::MouseInput input{m.type, m.button, m.col, m.row};
    const panels::MouseOutcome outcome = panels::panel_mouse(*parts.env, parts.mouse, input);
    // When the mouse did nothing to the panels, nothing is synced or drawn.
    if (outcome == panels::MouseOutcome::kNone) {
        return 0;
    }
    sync_panels_to_block(program);
    draw_all_panels(program);
    // A mouse open becomes the open-entry code, which the main loop then handles like Enter on the
    // entry.
    return outcome == panels::MouseOutcome::kOpen ? kCodeOpenEntry : 0;
}

// The search keeps the keys until one ends it; that key is answered so that
// the main loop handles it as usual (0 when Esc ended the search).
uint16_t quick_search(MainProgram& program, uint16_t code) {
    PanelParts& parts = panel_parts(program);
    panels::QuickSearch& search = parts.search;
    // The search starts inactive; quick_search_event decides from each key whether it starts or
    // continues a search.
    search.active = false;
    for (int round = 0; round < kQuickSearchRounds; ++round) {
        const bool used = panels::quick_search_event(*parts.env, search, code);
        draw_all_panels(program);
        if (!used) {
            // A key that the search did not use goes back to the caller, so the key that ends a
            // search still does its usual job.
            return code;
        }
        if (!search.active) {
            return 0;
        }
        ui::show_cursor(*program.ui);
        // The next key is taken here and not in the main loop, so the search keeps every key until
        // one ends it.
        code = ui::wait_for_event(*program.ui, -1);
    }
    // When the bound is reached, the search is closed as if Esc had ended it.
    search.active = false;
    return 0;
}

void open_named_file(MainProgram& program, const std::string& name) {
    PanelParts& parts = panel_parts(program);
    const int side = loader::active_side(program.block);
    // The panels are reloaded from the block, and the active side's container is closed and
    // reread. A relative name is then taken against the host directory that side lists.
    panels_from_block(parts.set, program.block);
    panels::Panel& panel = panel_of(parts, side);
    panels::close_container(panel);
    panels::read_panel(*parts.env, side);
    // A name that names nothing is said so plainly; opening it would only
    // report an image that could not be opened.
    const std::string path =
        !name.empty() && name.front() == '/' ? name : panels::join_path(panel.directory, name);
    struct stat st {};
    // Only a missing file (ENOENT) stops here; any other lstat failure goes on to the open.
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        sync_panels_to_block(program);
        draw_all_panels(program);
        ui::attention_box(*program.ui, std::string(1, formats::kMarkup) + "CThe file " +
                                           platform::utf8_to_cp437(name) + " does not exist.");
        return;
    }
    const panels::OpenResult result = panels::open_container_file(*parts.env, side, name);
    if (result != panels::OpenResult::kDone || panels::is_host_panel(panel)) {
        // What a file that is no container does on Enter belongs to the
        // command line's open-or-execute; the cursor is put on it here.
        panels::find_entry_by_name(panel, name, &program.trace);
    }
    sync_panels_to_block(program);
    // A plain file is opened as Enter would open it, with kCommandOpenNamed as the code.
    if (result == panels::OpenResult::kNotContainer)
        open_host_file(program, name, kCommandOpenNamed);
}

void refresh_info_line(MainProgram& program) {
    PanelParts& parts = panel_parts(program);
    const int side = parts.set.active;
    // Only the active panel's status lines are drawn; a hidden active panel draws nothing.
    if (!panels::panel_shown(*parts.env, side)) {
        return;
    }
    panels::Panel& panel = panel_of(parts, side);
    program.trace.trace_line(-1, "Updating panel INFO line", "Listfunc");
    const panels::DrawStyle style = panels::draw_style(parts.set, side, parts.env->options,
                                                       program.mirrored.clock_24_hour != 0);
    panels::draw_status_lines(ui::screen(*program.ui), program.ui->colours, panel,
                              parts.set.layouts[static_cast<size_t>(panel.layout)], style);
}

}  // namespace

void build_panel_parts(MainProgram& program) {
    auto parts = std::make_unique<PanelParts>();
    parts->prompter = std::make_unique<panels::BoxPrompter>(*program.ui);
    // The environment holds references to the set, buffer, prompter and drives inside the
    // heap-allocated parts. Moving the unique_ptr into program.panels keeps those objects where
    // they are, so the references stay valid.
    parts->env = std::make_unique<panels::PanelEnv>(panels::PanelEnv{
        parts->set,
        program.option_table(),
        program.files,
        parts->buffer,
        *parts->prompter,
        parts->drives,
        &program.trace,
        panels::drive_chooser(*program.ui),
        false,
        0,
    });
    // Undo is set after construction and points at the program's undo.
    parts->env->undo = &program.undo;
    parts->host_copy_prompter =
        std::make_unique<ops::ScreenHostCopyPrompter>(*program.ui, *parts->prompter);
    program.panels = std::move(parts);
}

PanelParts& panel_parts(MainProgram& program) {
    // The clock flag is written into the environment on every access. This dereferences
    // program.panels, so build_panel_parts must have run first.
    program.panels->env->clock_24_hour = program.mirrored.clock_24_hour != 0;
    return *program.panels;
}

panels::PanelEnv& panel_env(MainProgram& program) {
    return *panel_parts(program).env;
}

int active_panel(const MainProgram& program) {
    // Before the panels are built, the active side comes from the settings block.
    if (!program.panels) {
        return loader::active_side(program.block);
    }
    return program.panels->set.active;
}

void lay_out_all_panels(MainProgram& program) {
    PanelParts& parts = panel_parts(program);
    const auto& s = ui::screen(*program.ui);
    panels::lay_out_panels(parts.set, s.cols(), s.rows(), parts.env->options);
}

void reread_shown_panels(MainProgram& program) {
    panels::PanelEnv& env = panel_env(program);
    for (int side = 0; side < 2; ++side) {
        if (panel_shown(program, side)) {
            panels::reread_panel(env, side);
        }
    }
}

namespace {

// What drawing one panel does, step by step, for the program trace.
void trace_panel_drawing(MainProgram& program, const panels::DrawStyle& style) {
    ui::TraceLog& t = program.trace;
    t.trace_line(-1, "Displaying and updating one panel", "Listfunc");
    t.trace_line(-1, "Drawing one panel window", "Listfunc");
    t.trace_line(-1, "Updating DIR line at top of panel window", "Listfunc");
    if (style.scroll_bar) {
        t.trace_line(-1, "Updating panel scroll bars", "Listfunc");
    }
}

}  // namespace

void draw_all_panels(MainProgram& program) {
    PanelParts& parts = panel_parts(program);
    ui::Ui& u = *program.ui;
    auto& screen = ui::screen(u);
    const bool clock_24 = program.mirrored.clock_24_hour != 0;
    program.trace.trace_line(-1, "Displaying panel listing, all elements", "Listfunc");
    for (int side = 0; side < 2; ++side) {
        panels::Panel& panel = panel_of(parts, side);
        // A hidden panel's place is filled from the commands' screen, using that panel's geometry.
        if (!panels::panel_shown(*parts.env, side)) {
            // A hidden panel's place shows the commands' screen.
            const panels::PanelGeometry& g = panel.geometry;
            draw_command_screen_area(program, g.left, g.top, g.width, g.height);
            continue;
        }
        const panels::DrawStyle style =
            panels::draw_style(parts.set, side, parts.env->options, clock_24);
        trace_panel_drawing(program, style);
        panels::draw_panel(screen, u.colours, panel,
                           parts.set.layouts[static_cast<size_t>(panel.layout)], style);
    }
    // The search box is drawn last, over the active panel, so neither panel covers it.
    if (parts.search.active) {
        panels::draw_search_box(screen, u.colours, panel_of(parts, parts.set.active),
                                parts.search.typed);
    }
}

void sync_panels_to_block(MainProgram& program) {
    PanelParts& parts = panel_parts(program);
    panels_to_block(parts.set, program.block);
    // Commands typed on the command line run where the active panel is.
    const std::string& dir = panel_of(parts, parts.set.active).directory;
    // chdir is tried only when the directory changed. After a failure current_directory keeps its
    // old value, so the next sync tries again.
    if (dir != parts.current_directory && ::chdir(dir.c_str()) == 0) {
        parts.current_directory = dir;
    }
}

void connect_panel_hooks(Registry& h) {
    h.layout_panels = [](MainProgram& p) { lay_out_all_panels(p); };
    h.draw_panels = [](MainProgram& p) { draw_all_panels(p); };
    h.refresh_info_line = [](MainProgram& p) { refresh_info_line(p); };
    h.read_panels = [](MainProgram& p, bool restart) { read_both_panels(p, restart); };
    // Carried panels are applied or collected only once the panels exist; before that, these hooks
    // do nothing.
    h.apply_carried = [](MainProgram& p) {
        if (p.panels) {
            apply_carried_panels(p.panels->set, p.carried, p.block);
        }
    };
    h.collect_carried = [](MainProgram& p) {
        if (p.panels) {
            collect_carried_panels(p.panels->set, p.carried);
            sync_panels_to_block(p);
        }
    };
    // Before the panels exist, the entry count is 0 for either side.
    h.entry_count = [](MainProgram& p, int side) {
        return p.panels ? panels::entry_count(panel_of(panel_parts(p), side)) : 0;
    };
    h.panel_mouse = [](MainProgram& p) { return mouse_on_panels(p); };
    h.quick_search = [](MainProgram& p, uint16_t code) { return quick_search(p, code); };
    h.open_named_file = [](MainProgram& p, const std::string& name) { open_named_file(p, name); };
}

}  // namespace vellum::main
