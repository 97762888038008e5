/*
 * Gives the entry viewer its hex editor callback. A viewed file with a host path goes to the
 * host-file editor. Any other file becomes a view-only HexEditorFile that reads through the viewed
 * entry's io. Both editors report through a local flag whether they wrote, and only in that case
 * are the shown panels read again.
 */
#include "main/hex_editor_hook.h"

#include <string>

#include "editors/clipboard.h"
#include "editors/hex_editor.h"
#include "main/main_program.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "panels/panel.h"
#include "panels/panel_commands.h"

namespace vellum::main {

std::function<std::uint16_t(editors::ViewedFile&)> hex_editor_hook(MainProgram& program) {
    // The lambda captures the program by reference, so the program must outlive the returned
    // function.
    return [&program](editors::ViewedFile& viewed) -> std::uint16_t {
        panels::PanelEnv& env = panel_env(program);
        bool disk_changed = false;
        std::uint16_t answer = 0;
        if (!viewed.host_path.empty()) {
            answer = editors::hex_edit_host_file(*program.ui, env.files, viewed.host_path,
                                                 viewed.shown_name, program.tools.hex_editor,
                                                 editors::shared_clipboard(), disk_changed);
        } else {
            editors::HexEditorFile file;
            file.io = viewed.io;
            file.shown_name = viewed.shown_name;
            // The directory is that of the active panel when the callback runs, not when the hook
            // was made.
            file.directory = env.set.panels[static_cast<size_t>(env.set.active)].directory;
            file.view_only = true;
            answer = editors::hex_editor(*program.ui, file, program.tools.hex_editor,
                                         editors::shared_clipboard(), disk_changed);
        }
        if (disk_changed) {
            // A hidden side is not reread; it is read when shown again.
            for (int side = 0; side < 2; ++side) {
                if (panel_shown(program, side)) {
                    panels::reread_panel(env, side);
                }
            }
        }
        return answer;
    };
}

}  // namespace vellum::main
