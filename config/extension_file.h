// The extension file: one association a line, "pattern: command", read with
// lines ending at LF, CR or CR LF. The first line whose pattern matches the
// file name and whose command is not empty decides what Enter does.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::config {

struct Association {
    std::string pattern;  // completed: "TXT" as "*.TXT", ".c" as "*.c"
    std::string command;
};

// A line's pattern and command, both trimmed of blanks; nothing for a
// comment (first non-blank ";" or "'") or a line without ":".
std::optional<Association> parse_extension_line(std::string_view line);

// The file's bytes cut into lines of at most 254 characters.
std::vector<std::string> split_extension_lines(std::string_view text);

// Whether a file name matches a completed pattern (the panels' wildcard rules).
using PatternMatcher = std::function<bool(std::string_view name, std::string_view pattern)>;

// The first association that matches `name` and has a command.
std::optional<Association> find_association(std::string_view text, std::string_view name,
                                            const PatternMatcher& matches);

// What an association's command asks for: one of the program's own tools, or
// a command to run.
enum class InternalTool { kNone, kEditor, kViewer, kHexEditor };

InternalTool internal_tool_of(std::string_view command);

// The file at `path`, or nothing when it cannot be read (at most 1 MiB).
std::optional<std::string> read_extension_file(const std::string& path);

}  // namespace vellum::config
