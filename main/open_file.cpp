/*
 * Decides what Enter does on a host file in the active panel. A file that starts as a script or an
 * ELF program runs; otherwise the association that find_association picks from the extension file
 * decides. The file then goes to an internal tool as the cursor entry, or the association's
 * command runs with the quoted name, or its "!" macros are expanded first. Every launch goes
 * through run_line, which puts the text in the command-line buffer, moves the cursor to its end
 * and executes it with the triggering key.
 */
#include "main/open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "config/extension_file.h"
#include "main/command_line_keys.h"
#include "main/command_line_row.h"
#include "main/key_map.h"
#include "main/macros.h"
#include "main/main_program.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "panels/wildcard.h"
#include "platform/key_codes.h"
#include "ui/ui.h"

namespace vellum::main {

namespace {

namespace pk = platform;

std::string active_directory(MainProgram& program) {
    PanelParts& parts = panel_parts(program);
    return parts.set.panels[static_cast<size_t>(parts.set.active)].directory;
}

// Avoids a doubled slash at the root: "/" and "a" give "/a", while "/home" and "a" give "/home/a".
std::string joined(const std::string& directory, const std::string& name) {
    return directory == "/" ? "/" + name : directory + "/" + name;
}

void run_line(MainProgram& program, const std::string& line, uint16_t key) {
    set_command_line_text(program, line);
    program.cursor_index = static_cast<int>(line.size());
    execute_command_line(program, key);
}

// The internal tools until the viewers take a file by name: they work on
// the cursor entry, which is the file.
void open_with_tool(MainProgram& program, config::InternalTool tool) {
    using config::InternalTool;
    // The command line is emptied first. The tool's key is then sent for the active side: F4 for
    // the editor, F3 for the viewer and Alt-F4 for any other tool. An unset registry hook makes
    // this do nothing.
    set_command_line_text(program, "");
    program.cursor_index = 0;
    Registry& ops = program.registry;
    const Command command{tool == InternalTool::kEditor   ? pk::kKeyF4
                          : tool == InternalTool::kViewer ? pk::kKeyF3
                                                          : pk::kKeyAltF4,
                          kActiveSide, 0};
    const Operation& op = tool == InternalTool::kEditor   ? ops.edit_file
                          : tool == InternalTool::kViewer ? ops.view_file
                                                          : ops.hex_edit;
    if (op)
        op(command);
}

bool host_pattern_match(std::string_view name, std::string_view pattern) {
    return panels::match_wildcard(name, pattern, panels::MatchMode::kHost);
}

}  // namespace

bool is_runnable_program(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO or device, and O_CLOEXEC keeps the
    // descriptor out of any program started later.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool runnable = false;
    // Needs a regular file with at least one of the owner, group or other execute bits set.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0) {
        unsigned char head[4] = {};
        const ssize_t n = read(fd, head, sizeof head);
        // A read shorter than the signature fails the test: "#!" needs two bytes, and the ELF
        // signature needs all four.
        runnable =
            (n >= 2 && head[0] == '#' && head[1] == '!') ||
            (n == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F');
    }
    close(fd);
    return runnable;
}

void open_host_file(MainProgram& program, const std::string& name, uint16_t key) {
    const std::string path = joined(active_directory(program), name);
    if (is_runnable_program(path)) {
        // The "./" prefix makes the shell take the quoted name as a path rather than search PATH
        // for it.
        run_line(program, "./" + shell_word(name), key);
        return;
    }
    const std::optional<std::string> text =
        config::read_extension_file(program.settings_base_path + ".EXT");
    // With no extension-file text, or with no matching association, nothing runs.
    if (!text)
        return;
    ui::trace(*program.ui, -1, "Checking EXT file for match", "Process");
    const std::optional<config::Association> match =
        config::find_association(*text, name, host_pattern_match);
    if (!match)
        return;
    if (const config::InternalTool tool = config::internal_tool_of(match->command);
        tool != config::InternalTool::kNone) {
        open_with_tool(program, tool);
        return;
    }
    // A command without "!" just gets the quoted file name appended; for example, the association
    // "less" on the file x runs "less " followed by shell_word("x").
    if (match->command.find('!') == std::string::npos) {
        run_line(program, match->command + " " + shell_word(name), key);
        return;
    }
    set_command_line_text(program, match->command);
    // With "!", the command is placed on the line and its macros are expanded there. If expansion
    // does not finish, the line is only redrawn and nothing runs.
    if (expand_command_line_macros(program) != MacroResult::kDone) {
        draw_command_line(program);
        return;
    }
    run_line(program, command_line_text(program), key);
}

void run_program_on_file(MainProgram& program, const std::string& command, const std::string& file,
                         uint16_t key) {
    run_line(program, command + " " + shell_word(file), key);
}

}  // namespace vellum::main
