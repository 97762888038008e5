/*
 * Carries out "cd" typed on the command line. parse_cd sorts the line into home, previous,
 * argument or not-cd, and run_cd_line turns that into a path: $HOME or "/", the previous directory
 * or ".", or the argument expanded by wordexp. change_active_directory makes the path absolute
 * against the active panel's directory and checks it can be listed and resolved. Only then does it
 * record the old directory as previous, leave any container, reset the view, read the panel again
 * and copy the panels into the block. The command line is cleared only when the change succeeds.
 */
#include "main/change_directory.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <wordexp.h>

#include <cstdlib>

#include "main/command_line_row.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "panels/containers.h"
#include "panels/panel_commands.h"
#include "ui/message_boxes.h"

namespace vellum::main {

namespace {

// Trims only spaces, not tabs; a line of nothing but spaces gives an empty string.
std::string trim_blanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// A path counts only if it is a directory that opendir can also open, which also rules out
// directories that cannot be read.
bool listable(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return false;
    closedir(dir);
    return true;
}

}  // namespace

// For example, "  cd   -  " trims to "cd   -", its argument trims to "-", and the result is
// kPrevious. "cd   " trims to "cd", which means home, while "cdx" is not cd at all.
CdRequest parse_cd(std::string_view line) {
    const std::string text = trim_blanks(line);
    CdRequest request;
    if (text == "cd") {
        request.kind = CdKind::kHome;
        return request;
    }
    if (text.rfind("cd ", 0) != 0)
        return request;
    const std::string argument = trim_blanks(std::string_view(text).substr(3));
    if (argument == "-") {
        request.kind = CdKind::kPrevious;
        return request;
    }
    request.kind = CdKind::kArgument;
    request.argument = argument;
    return request;
}

// WRDE_NOCMD makes command substitution fail instead of running. Zero words or several (for
// example "a b", or a glob that matches two names) give false, as does a single empty word.
bool expand_cd_argument(const std::string& argument, std::string& path) {
    wordexp_t words{};
    if (wordexp(argument.c_str(), &words, WRDE_NOCMD) != 0)
        return false;
    const bool one = words.we_wordc == 1;
    if (one)
        path = words.we_wordv[0];
    wordfree(&words);
    return one && !path.empty();
}

// A relative path is joined to the panel's directory without doubling the slash at the root, so
// "/" with "tmp" gives "/tmp". realpath then removes ".." and symbolic links.
bool change_active_directory(MainProgram& program, const std::string& path) {
    PanelParts& parts = panel_parts(program);
    const int side = parts.set.active;
    panels::Panel& panel = parts.set.panels[static_cast<size_t>(side)];
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/')
        absolute = panel.directory + (panel.directory == "/" ? "" : "/") + absolute;
    char resolved[PATH_MAX];
    if (!listable(absolute) || realpath(absolute.c_str(), resolved) == nullptr) {
        ui::file_message_box(*program.ui,
                             "\xF7"
                             "CCan't enter directory...",
                             path);
        return false;
    }
    // Nothing is changed before both checks pass, so a failed cd keeps both the panel and the
    // previous directory as they were.
    program.previous_directory = panel.directory;
    if (!panels::is_host_panel(panel))
        panels::close_container(panel);
    panel.directory = resolved;
    panel.cursor_row = 1;
    panel.first_visible = 1;
    panels::reread_panel(*parts.env, side);
    sync_panels_to_block(program);
    return true;
}

// Answers true for every cd line, even a failed one, so the caller never hands it to a shell.
bool run_cd_line(MainProgram& program, const std::string& line) {
    const CdRequest request = parse_cd(line);
    std::string path;
    switch (request.kind) {
        case CdKind::kNotCd:
            return false;
        case CdKind::kHome: {
            const char* home = std::getenv("HOME");
            path = home != nullptr ? home : "/";
            break;
        }
        case CdKind::kPrevious:
            // With no previous directory, "." resolves to the active panel's own directory, which
            // leaves the panel where it is.
            path = program.previous_directory.empty() ? "." : program.previous_directory;
            break;
        case CdKind::kArgument:
            // A failed expansion shows the argument as typed and returns before the redraw,
            // keeping the line for correction.
            if (!expand_cd_argument(request.argument, path)) {
                ui::file_message_box(*program.ui,
                                     "\xF7"
                                     "CCan't enter directory...",
                                     request.argument);
                return true;
            }
            break;
    }
    // A failed change leaves the typed line in place.
    if (change_active_directory(program, path)) {
        set_command_line_text(program, "");
        program.cursor_index = 0;
    }
    redraw_main_screen(program);
    return true;
}

}  // namespace vellum::main
