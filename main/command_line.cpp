/*
 * Sorts brante's arguments into the CommandLine flags. An argument is an option when it starts
 * with "-" and has at least two characters, or when it starts with "/", holds no further "/" and
 * names no existing path. Anything else is a file, and only the first such argument is kept. "/?"
 * and an unknown option stop the scan at once.
 */
#include "main/command_line.h"

#include <sys/stat.h>

#include "files/names.h"

namespace vellum::main {

namespace {

// For example, "/mono" with no such path is an option, "/tmp/x" is a file, and "/" or "-" alone
// are files because they are shorter than two characters.
bool looks_like_option(const std::string& arg) {
    if (arg.size() < 2)
        return false;
    if (arg[0] == '-')
        return true;
    if (arg[0] != '/')
        return false;
    if (arg.find('/', 1) != std::string::npos)
        return false;
    struct stat st;
    return stat(arg.c_str(), &st) != 0;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine result;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!looks_like_option(arg)) {
            if (result.file_to_open.empty())
                result.file_to_open = arg;
            continue;
        }
        // The leading "/" or "-" is dropped and the rest upper-cased, so "-Mono" and "/m" both
        // match MONO.
        const std::string name = files::upper(arg.substr(1));
        if (name == "LOG" || name == "L") {
            result.log = true;
        } else if (name == "COLOR" || name == "C") {
            result.force_colour = true;
        } else if (name == "MONO" || name == "M") {
            result.force_mono = true;
        } else if (name == "QUIET" || name == "Q") {
            result.quiet = true;
        } else if (name == "?") {
            result.show_usage = true;
            // The later arguments are not looked at.
            return result;
        } else if (name == "B") {
            // /B takes up to two following arguments, the descriptor first and then the offset; if
            // they are missing, the fields stay empty.
            result.has_block = true;
            if (i + 1 < args.size())
                result.block_descriptor = args[++i];
            if (i + 1 < args.size())
                result.block_offset = args[++i];
        } else {
            result.unknown_option = true;
            return result;
        }
    }
    return result;
}

// The lines are joined with "\r\n", the last blank one included, so the text ends with two line
// breaks.
std::string usage_text() {
    static constexpr const char* kLines[] = {
        "How to use...",
        "",
        "VELLUM converts C64 emulator files between their many formats, and also",
        "serves as a file-manager shell for the host system.",
        "",
        "useage:  VELLUM imagename.ext /options",
        "",
        "Recognized options are:",
        "  /mono  (or /m) - Force monochrome mode (good for LAPTOP's!)",
        "  /color (or /c) - Force color mode (overrides .INI settings)",
        "  /quiet (or /q) - Supress display of \"Welcome To...\" message box.",
        "  /?             - Show the valid command-line options.",
        "  /log   (or /l) - Enable logging (debug) mode.",
        "",
    };
    std::string text;
    for (const char* line : kLines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace vellum::main
