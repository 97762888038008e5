/*
 * Starts the disk editors from the active panel and brings the panels up to date afterwards.
 * run_disk_editor builds an editors::TargetRequest from the active panel (the file under the
 * cursor on a host panel, the panel's open image otherwise), opens it through an EditorTarget and
 * runs the caller's body. open_sector_editor opens the panel's image itself and starts the sector
 * editor at the cursor entry's track and sector. After a run, both read the active panel again.
 * They also read the other panel when shows_image finds it showing the same image or the host
 * directory that holds it.
 */
#include "main/disk_editor_command.h"

#include <string>

#include "editors/clipboard.h"
#include "editors/disk_editor_screen.h"
#include "editors/sector_editor.h"
#include "main/key_map.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "panels/drives.h"
#include "panels/format_options.h"
#include "panels/panel.h"
#include "panels/panel_read.h"
#include "ui/message_boxes.h"

namespace vellum::main {

namespace {

// Answers the directory part of a path: "." when there is no slash, and "/" when the only slash is
// the first character. For example, "/a/b.d64" gives "/a", "/x" gives "/" and "x" gives ".".
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A host panel matches when it lists the directory the image lies in; a container panel matches
// only when it has that very image open. Paths are compared as text, with no normalisation.
bool shows_image(const panels::Panel& panel, const std::string& path) {
    if (panels::is_host_panel(panel)) {
        return panel.directory == directory_of(path);
    }
    return panels::join_path(panel.directory, panel.container_file) == path;
}

}  // namespace

void run_disk_editor(MainProgram& program, editors::TargetKind kind, const std::string& change,
                     const DiskEditorBody& body) {
    panels::PanelEnv& env = panel_env(program);
    if (!panel_shown(program, env.set.active)) {
        return;
    }
    const int side = env.set.active;
    panels::Panel& panel = env.set.panels[static_cast<std::size_t>(side)];
    editors::TargetRequest request;
    request.kind = kind;
    request.trace = env.trace;
    request.host_panel = panels::is_host_panel(panel);
    if (request.host_panel) {
        const int n = panels::cursor_entry(panel);
        // Entry 0 means there is no cursor entry.
        if (n == 0) {
            return;
        }
        const panels::PanelEntry& e = panels::entry_at(panel, n);
        // The parent entry and directories are not images and cannot be edited.
        if (panels::is_parent_entry(e) || panels::is_directory_entry(e)) {
            return;
        }
        request.path = panels::join_path(panel.directory, panels::full_entry_name(panel, n));
    } else {
        // Inside a container the request names the container file itself, together with its type.
        request.path = panels::join_path(panel.directory, panel.container_file);
        request.container_type = panel.container_type;
    }
    // The target lives in its own block, so per the header its descriptor is restored and its file
    // closed before the panels are read again.
    bool ran = false;
    {
        editors::EditorTarget target(env.files, panel.image);
        target.keep_saves(env.undo, change);
        // When the open fails nothing was edited, so the screen is only redrawn and the panels are
        // not read again.
        if (editors::open_editor_target(request, env.prompter, target)) {
            ran = true;
            body(target, env);
        }
    }
    if (!ran) {
        redraw_main_screen(program);
        return;
    }
    panels::read_panel(env, side);
    // Sides are 0 and 1, so 1 - side is the other panel.
    const int other = 1 - side;
    if (shows_image(env.set.panels[static_cast<std::size_t>(other)], request.path)) {
        panels::read_panel(env, other);
    }
    redraw_main_screen(program);
}

void open_sector_editor(MainProgram& program) {
    panels::PanelEnv& env = panel_env(program);
    if (!panel_shown(program, env.set.active)) {
        return;
    }
    const int side = env.set.active;
    panels::Panel& panel = env.set.panels[static_cast<std::size_t>(side)];
    // Only a container panel whose image type the sector editor supports qualifies; host panels
    // are ignored.
    if (panels::is_host_panel(panel) || !is_sector_editor_image(panel.container_type)) {
        return;
    }
    int track = 0;
    int sector = 0;
    // The cursor entry's track and sector set the starting sector; with no entry, or on the parent
    // entry, the editor starts at 0/0.
    if (const int n = panels::cursor_entry(panel); n > 0) {
        const panels::PanelEntry& e = panels::entry_at(panel, n);
        if (!panels::is_parent_entry(e)) {
            track = e.track;
            sector = e.sector;
        }
    }
    const std::string path = panels::join_path(panel.directory, panel.container_file);
    {
        editors::EditorTarget target(env.files, panel.image);
        target.keep_saves(env.undo, "sectors edited");
        // Write protection is decided from the path before opening and passed to open.
        const bool protect = editors::image_write_protected(path, env.trace);
        // A nonzero answer means the open failed: the box names the path, and the panels are not
        // read again.
        if (target.open(path, protect) != 0) {
            ui::file_message_box(*program.ui,
                                 editors::centred_text("Can't open the file for READ..."), path);
            redraw_main_screen(program);
            return;
        }
        // The request carries the program's sector-editor state in program.tools and the shared
        // clipboard, so both outlast one run of the editor.
        editors::SectorEditorRequest request{target,
                                             panels::disk_options(env.options),
                                             env.prompter,
                                             track,
                                             sector,
                                             program.tools.sector_editor,
                                             editors::shared_clipboard()};
        editors::sector_editor(*program.ui, request);
    }
    panels::read_panel(env, side);
    const int other = 1 - side;
    if (shows_image(env.set.panels[static_cast<std::size_t>(other)], path)) {
        panels::read_panel(env, other);
    }
    redraw_main_screen(program);
}

// Both handlers capture `program` by reference.
void install_disk_editor_operations(Registry& ops, MainProgram& program) {
    ops.bam_editor = [&program](const Command&) { open_bam_editor(program); };
    ops.sector_editor = [&program](const Command&) { open_sector_editor(program); };
}

}  // namespace vellum::main
