/*
 * Opens the entry viewer on the active panel's cursor entry for a command code, supplying a hook
 * that starts the hex editor from inside the viewer. The hook edits host files by path and edits
 * any other viewed entry through the viewer's io, marked view only. Both paths share one static
 * editor memory and the shared clipboard. The hook sets a disk_changed flag owned by
 * hex_edit_command, which rereads the shown panels afterwards.
 */
#include "main/hex_edit_command.h"

#include <string>

#include "editors/clipboard.h"
#include "editors/hex_editor.h"
#include "main/main_program.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "panels/panel.h"
#include "panels/panel_commands.h"

namespace vellum::main {

namespace {

// The search patterns and show blanks outlive a run of the editor.
editors::HexEditorMemory& hex_memory() {
    // Function-local static, built on first call and kept until exit.
    static editors::HexEditorMemory memory;
    return memory;
}

}  // namespace

std::function<std::uint16_t(editors::ViewedFile&)> hex_editor_hook(MainProgram& program,
                                                                   bool& disk_changed) {
    // Program and disk_changed are captured by reference, so the hook may run only while the
    // caller's flag exists; hex_edit_command keeps hook and flag local to one call.
    return [&program, &disk_changed](editors::ViewedFile& viewed) -> std::uint16_t {
        panels::PanelEnv* env = panel_env(program);
        if (env == nullptr) {
            return 0;
        }
        // A non-empty host path lets the editor open the file itself by that path.
        if (!viewed.host_path.empty()) {
            return editors::hex_edit_host_file(*program.ui, env->files, viewed.host_path,
                                               viewed.shown_name, hex_memory(),
                                               editors::shared_clipboard(), disk_changed);
        }
        // Without a host path, the editor works on the viewer's io and directory of the active
        // panel.
        editors::HexEditorFile file;
        file.io = viewed.io;
        file.shown_name = viewed.shown_name;
        file.directory = env->set.panels[static_cast<size_t>(env->set.active)].directory;
        file.view_only = true;
        return editors::hex_editor(*program.ui, file, hex_memory(), editors::shared_clipboard(),
                                   disk_changed);
    };
}

void hex_edit_command(MainProgram& program, std::uint16_t code) {
    panels::PanelEnv* env = panel_env(program);
    if (env == nullptr || !panel_shown(program, env->set.active)) {
        return;
    }
    const int side = env->set.active;
    panels::Panel& panel = env->set.panels[static_cast<size_t>(side)];
    const int number = panels::cursor_entry(panel);
    // Number 0 is taken as nothing to open.
    if (number == 0) {
        return;
    }
    editors::EntryViewerRequest request;
    request.key = code;
    request.where.directory = panel.directory;
    request.where.container_file = panel.container_file;
    request.where.container_type = panel.container_type;
    request.where.image = panel.image;
    request.where.entry = panels::entry_at(panel, number);
    if (panels::is_host_panel(panel)) {
        request.where.host_name = panels::full_entry_name(panel, number);
    }
    request.entry_is_directory = panels::is_directory_entry(request.where.entry);
    bool disk_changed = false;
    editors::ViewerHooks hooks;
    hooks.hex_editor = hex_editor_hook(program, disk_changed);
    editors::ViewerState state;
    editors::open_entry_viewer(*program.ui, env->files, request, hooks, state, env->prompter);
    // An edit may touch files listed on either side, so both shown panels are reread.
    if (disk_changed) {
        for (int s = 0; s < 2; ++s) {
            if (panel_shown(program, s)) {
                panels::reread_panel(*env, s);
            }
        }
    }
}

}  // namespace vellum::main
