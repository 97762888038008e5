/*
 * Opens the text editor from the main program. text_editor_hook gives the entry viewer a function
 * that builds an editor request from the viewed file and the active panel's entry, and
 * edit_extension_file builds one for the extension file. Both requests go through run_editor,
 * which adds the configuration and help-preview hooks and rereads the shown panels after a save.
 * install_text_editor_operations binds the Ctrl-F4 and Ctrl-N commands into the registry with
 * lambdas that hold the program by reference, so the program must outlive them.
 */
#include "main/text_editor_command.h"

#include <string>
#include <vector>

#include "editors/clipboard.h"
#include "formats/c64_names.h"
#include "main/configuration_command.h"
#include "main/file_information_command.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "main/viewer_command.h"
#include "panels/format_options.h"
#include "panels/panel.h"
#include "panels/panel_commands.h"
#include "ui/help_scope.h"
#include "ui/help_viewer.h"
#include "ui/ui.h"

namespace vellum::main {

namespace {

// Alt-F11: the Editors/Viewers options; Alt-F12: a help source shown as the
// page it compiles to, under the topic and page its name gives.
editors::TextEditorHooks editor_hooks(MainProgram& program) {
    editors::TextEditorHooks hooks;
    hooks.configure = [&program]() { run_editor_configuration(program); };
    // The editor's lines are joined with a NUL after each, so lines "a" and "b" become "a\0b\0",
    // the source given to show_help as the preview.
    hooks.help_preview = [&program](const std::vector<std::string>& lines, int topic, int page) {
        std::string source;
        for (const std::string& line : lines) {
            source += line;
            source += '\0';
        }
        ui::Ui& u = *program.ui;
        const ui::HelpScope help(u, {topic, page});
        ui::HelpInput input;
        input.files = &program.files;
        input.preview_source = source;
        ui::show_help(u, true, input);
    };
    return hooks;
}

// The editor sets `wrote` itself, and the panels are reread only then, so closing without a save
// leaves the panel listings as they were. The editor's answer is passed back unchanged.
std::uint16_t run_editor(MainProgram& program, const editors::TextEditorRequest& request) {
    bool wrote = false;
    editors::TextEditorHooks hooks = editor_hooks(program);
    const std::uint16_t answer = editors::text_editor(
        *program.ui, request, hooks, program.tools.text_editor, editors::shared_clipboard(), wrote);
    if (wrote) {
        reread_shown_panels(program);
    }
    return answer;
}

void edit_extension_file(MainProgram& program) {
    editors::TextEditorRequest request;
    // The name is the settings base path that build_paths sets from the home directory, with
    // ".EXT" added.
    request.path = program.settings_base_path + ".EXT";
    request.title = "Edit EXTension File";
    {
        const ui::HelpScope help(*program.ui, {editors::kTextEditorTopic, 0});
        run_editor(program, request);
    }
    redraw_main_screen(program);
}

}  // namespace

std::function<std::uint16_t(editors::ViewedFile&)> text_editor_hook(MainProgram& program) {
    return [&program](editors::ViewedFile& viewed) -> std::uint16_t {
        editors::TextEditorRequest request;
        formats::EntryLocation where;
        const bool located = active_entry_location(program, where);
        // Without a located entry, no save directory or save name is set.
        if (located) {
            request.save_directory = where.directory;  // names typed for saving
        }
        // A host path wins: the file is edited in place. Only when there is none does the viewer's
        // io object become the source.
        if (!viewed.host_path.empty()) {
            request.path = viewed.host_path;
        } else if (viewed.io != nullptr) {
            // Saved as a host file beside the container, never into it.
            request.source = viewed.io;
            request.source_name = viewed.shown_name;
            if (located) {
                // The host name is reduced from the entry's name using the current panel format
                // options.
                request.save_name = formats::reduce_to_host_name(
                    where.entry.name_view(), false, panels::c64_name_options(program.ui->options));
            }
        }
        return run_editor(program, request);
    };
}

void install_text_editor_operations(Registry& ops, MainProgram& program) {
    MainProgram& p = program;
    ops.edit_extension_file = [&p](const Command&) { edit_extension_file(p); };
    ops.file_information = [&p](const Command&) { file_information_command(p); };
}

}  // namespace vellum::main
