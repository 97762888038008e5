/*
 * Works out which command an extension file gives a file name. read_extension_file loads the text
 * through files::load_file_start, with kFileLimit as the limit. find_association cuts that text
 * with split_extension_lines, parses each line with parse_extension_line and returns the first
 * association with a command whose pattern the caller's matcher accepts. internal_tool_of then
 * tells whether that command names one of the program's own tools.
 */
#include "config/extension_file.h"

#include <cstdint>
#include <vector>

#include "files/whole_file.h"

namespace vellum::config {

namespace {

constexpr size_t kLineLength = 254;
constexpr size_t kFileLimit = 1 << 20;

std::string trim_blanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::optional<Association> parse_extension_line(std::string_view line) {
    const size_t first = line.find_first_not_of(' ');
    // A blank line, or one whose first non-blank is a comment mark, yields nothing even when it
    // holds a colon.
    if (first == std::string_view::npos || line[first] == ';' || line[first] == '\'')
        return std::nullopt;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    Association a;
    a.pattern = trim_blanks(line.substr(0, colon));
    a.command = trim_blanks(line.substr(colon + 1));
    // Example: "TXT" has no dot and becomes "*.TXT"; ".c" starts with one and becomes "*.c";
    // "read*.c" stays as it is; an empty pattern becomes "*.".
    if (a.pattern.find('.') == std::string::npos)
        a.pattern = "*." + a.pattern;
    else if (a.pattern[0] == '.')
        a.pattern = "*" + a.pattern;
    return a;
}

std::vector<std::string> split_extension_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // CR LF is one break, while a lone CR or LF each end a line, so "a\r\n\nb" gives "a",
            // "" and "b".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            continue;
        }
        // Characters past kLineLength are dropped, but the line still ends only at the next break.
        if (line.size() < kLineLength)
            line += c;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::optional<Association> find_association(std::string_view text, std::string_view name,
                                            const PatternMatcher& matches) {
    for (const std::string& line : split_extension_lines(text)) {
        const std::optional<Association> a = parse_extension_line(line);
        if (!a || a->command.empty())
            continue;
        if (matches(name, a->pattern))
            return a;
    }
    return std::nullopt;
}

InternalTool internal_tool_of(std::string_view command) {
    const struct {
        const char* upper;
        const char* lower;
        InternalTool tool;
    } tools[] = {{"@EDIT", "@edit", InternalTool::kEditor},
                 {"@VIEW", "@view", InternalTool::kViewer},
                 {"@HEX", "@hex", InternalTool::kHexEditor}};
    // Each command is searched anywhere for the all-upper or all-lower spelling, in table order:
    // "@Edit" gives kNone, and a command holding both "@EDIT" and "@VIEW" gives kEditor.
    for (const auto& t : tools)
        if (command.find(t.upper) != std::string_view::npos ||
            command.find(t.lower) != std::string_view::npos)
            return t.tool;
    return InternalTool::kNone;
}

std::optional<std::string> read_extension_file(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (files::load_file_start(path, bytes, kFileLimit) != 0)
        return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace vellum::config
