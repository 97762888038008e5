/*
 * Gathers the entry under the active panel's cursor into a formats::EntryLocation. It adds the
 * external tool command lines from the settings block and a temporary directory, then hands the
 * whole request to editors::open_entry_viewer. The viewers reach back into the main program
 * through ViewerHooks, whose lambdas call registry operations or the command line. View, edit and
 * hex-edit share one operation, and the key code in the request tells the viewer what to open.
 */
#include "main/viewer_command.h"

#include <cstdlib>
#include <cstring>

#include "main/basic_petscii_operations.h"
#include "main/command_line_row.h"
#include "main/hex_editor_hook.h"
#include "main/key_map.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "main/text_editor_command.h"
#include "panels/panel.h"
#include "panels/panel_read.h"
#include "platform/key_codes.h"

namespace vellum::main {

namespace {

// Reads a fixed-size text field of the settings block at offset, stopping at a NUL or after
// kExternalCommandSize bytes, and drops leading spaces. For example, "  edit" gives "edit", and an
// all-space field gives an empty string.
std::string settings_text(const MainProgram& program, std::size_t offset) {
    const char* text = reinterpret_cast<const char*>(program.block + offset);
    std::string out(text, strnlen(text, loader::kExternalCommandSize));
    const std::size_t first = out.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : out.substr(first);
}

std::string temp_directory() {
    // An unset or empty TMPDIR falls back to /tmp.
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace

bool active_entry_location(MainProgram& program, formats::EntryLocation& where) {
    panels::PanelEnv& env = panel_env(program);
    if (!panel_shown(program, env.set.active)) {
        return false;
    }
    const panels::Panel& panel = env.set.panels[static_cast<std::size_t>(env.set.active)];
    const int number = panels::cursor_entry(panel);
    // Entry number 0 means the panel has no entry under the cursor.
    if (number == 0) {
        return false;
    }
    const panels::PanelEntry& entry = panels::entry_at(panel, number);
    where.directory = panel.directory;
    where.container_file = panel.container_file;
    where.container_type = panel.container_type;
    where.image = panel.image;
    where.entry = entry;
    where.host_name = panels::is_host_panel(panel) ? panels::full_entry_name(panel, number) : "";
    where.is_directory = panels::is_directory_entry(entry);
    return true;
}

editors::ViewerHooks viewer_hooks(MainProgram& program) {
    editors::ViewerHooks hooks;
    // Each hook captures program by reference and checks that its registry operation is set before
    // calling it, so an operation that is not installed makes its hook do nothing.
    hooks.sector_editor = [&program]() {
        if (program.registry.sector_editor) {
            program.registry.sector_editor(Command{kCodeDiskHexEdit});
        }
    };
    hooks.basic_listing = [&program](editors::ViewedFile& f) {
        return list_viewed_file(program, f);
    };
    hooks.hex_editor = hex_editor_hook(program);
    hooks.text_editor = text_editor_hook(program);
    hooks.print = [&program](editors::ViewedFile&) {
        if (program.registry.print_files) {
            // The viewers' key: only the viewed file, whatever is tagged.
            program.registry.print_files(Command{editors::kToolPrint});
        }
    };
    hooks.disassemble = [&program](editors::ViewedFile&) {
        if (program.registry.disassemble) {
            program.registry.disassemble(Command{platform::kKeyShiftF4});
        }
    };
    hooks.run_external = [&program](const std::string& line, std::uint16_t key) {
        // The typed line is put back after the round trip.
        const std::string typed = command_line_text(program);
        set_command_line_text(program, line);
        execute_command_line(program, key);
        set_command_line_text(program, typed);
    };
    return hooks;
}

void open_active_entry(MainProgram& program, std::uint16_t key) {
    editors::EntryViewerRequest request;
    request.key = key;
    // Nothing opens when the panel is hidden or empty, or when program.panels is null.
    if (!active_entry_location(program, request.where) || program.panels == nullptr) {
        return;
    }
    request.external.editor = settings_text(program, loader::kTextEditorCommand);
    request.external.hex_editor = settings_text(program, loader::kHexEditorCommand);
    request.external.viewer = settings_text(program, loader::kFileViewerCommand);
    request.temp_directory = temp_directory();
    editors::ViewerHooks hooks = viewer_hooks(program);
    // The main screen is redrawn after the viewer returns, since the viewer drew over it.
    editors::open_entry_viewer(*program.ui, program.files, request, hooks, program.viewers,
                               *program.panels->prompter);
    redraw_main_screen(program);
}

void install_viewer_operations(Registry& ops, MainProgram& program) {
    MainProgram& p = program;
    // View, edit and hex-edit share one function; the command's code becomes the request key that
    // picks the tool.
    ops.view_file = [&p](const Command& c) { open_active_entry(p, c.code); };
    ops.edit_file = ops.view_file;
    ops.hex_edit = ops.view_file;
}

}  // namespace vellum::main
