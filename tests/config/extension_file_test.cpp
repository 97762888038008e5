/*
 * Table-driven checks of the extension-file helpers: parsing one association line into a pattern
 * and a command, splitting file text into lines, and finding an internal-tool marker in a command.
 * Each row goes through the function under test, and its input is streamed into any failure
 * message.
 */
#include "config/extension_file.h"

#include <gtest/gtest.h>

namespace vellum::config {
namespace {

TEST(ExtensionFile, LineForms) {
    // The rows show the pattern rules. A bare extension becomes "*.TXT", a leading dot becomes
    // "*.c", and a name with a star or an inner dot is kept as written. Spaces around both parts
    // are trimmed, but tabs in the command survive. A line led by ';' or a quote, even after
    // spaces, is not an association.
    const struct {
        const char* line;
        bool association;
        const char* pattern;
        const char* command;
    } cases[] = {
        {"TXT: @VIEW", true, "*.TXT", "@VIEW"},
        {"  txt :  less !.!  ", true, "*.txt", "less !.!"},
        {".c: cc !.!", true, "*.c", "cc !.!"},
        {"*.D64: x64 !.!", true, "*.D64", "x64 !.!"},
        {"GAME.PRG: run", true, "GAME.PRG", "run"},
        {"TXT:", true, "*.TXT", ""},
        {": cmd", true, "*.", "cmd"},
        {"TXT:\tcmd\t", true, "*.TXT", "\tcmd\t"},
        {"; TXT: @VIEW", false, "", ""},
        {"   'TXT: @VIEW", false, "", ""},
        {"no colon here", false, "", ""},
        {"", false, "", ""},
        {"     ", false, "", ""},
    };
    for (const auto& c : cases) {
        const auto a = parse_extension_line(c.line);
        ASSERT_EQ(a.has_value(), c.association) << c.line;
        if (!a)
            continue;
        EXPECT_EQ(a->pattern, c.pattern) << c.line;
        EXPECT_EQ(a->command, c.command) << c.line;
    }
}

TEST(ExtensionFile, LineEnds) {
    // CR, LF and CRLF each end a line, and an empty text gives no lines. A NUL byte is kept inside
    // a line. A 300-character line keeps its first 254 characters and drops the rest rather than
    // starting a new line.
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"", {}},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
        {std::string(300, 'x') + "\ny", {std::string(254, 'x'), "y"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split_extension_lines(c.text), c.lines);
}

TEST(ExtensionFile, InternalTools) {
    using T = InternalTool;
    // Markers match only in all-uppercase or all-lowercase, so "@Edit" is none. They match
    // anywhere in the command, and when "@VIEW" and "@EDIT" both appear the editor wins.
    const struct {
        const char* command;
        InternalTool tool;
    } cases[] = {
        {"@EDIT", T::kEditor}, {"x @edit y", T::kEditor}, {"@VIEW", T::kViewer},
        {"@view", T::kViewer}, {"@HEX", T::kHexEditor},   {"@hex", T::kHexEditor},
        {"@Edit", T::kNone},   {"less", T::kNone},        {"@VIEW @EDIT", T::kEditor},
    };
    for (const auto& c : cases)
        EXPECT_EQ(internal_tool_of(c.command), c.tool) << c.command;
}

}  // namespace
}  // namespace vellum::config
