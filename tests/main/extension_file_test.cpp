/*
 * Table-driven tests fix how association lines are parsed, split into lines and matched against
 * file names. They also check which internal tool a command names, and how a cd command line is
 * classified and its argument expanded without running any shell code.
 */
#include "main/extension_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "main/change_directory.h"

namespace vellum::main {
namespace {

// A bare extension becomes "*.EXT" and a leading dot is dropped. A name with a dot or star is kept
// as-is. Spaces around both sides are trimmed but tabs are kept, and lines starting with ; or '
// are not associations.
TEST(ExtensionFile, LineForms) {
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

// CR, LF and CRLF each end one line. An embedded NUL stays in the line, and a 300-character line
// keeps only its first 254 characters, losing the rest up to the newline.
TEST(ExtensionFile, LineEnds) {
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

// The first line with a non-empty command wins, so "TXT:" is passed over and @VIEW beats the later
// @EDIT. Matching ignores case, and "a.txt.bak" and a bare "txt" match nothing.
TEST(ExtensionFile, FirstMatchWithACommand) {
    const std::string text =
        "; TXT: @HEX\r\nTXT:\r\nTXT: @VIEW\r\nTXT: @EDIT\r\nD64: x64 !.!\r\nprg: run\r\n";
    const struct {
        const char* name;
        const char* command;  // null: no match
    } cases[] = {
        {"notes.txt", "@VIEW"}, {"GAME.D64", "x64 !.!"}, {"game.PRG", "run"},
        {"README", nullptr},    {"txt", nullptr},        {"a.txt.bak", nullptr},
    };
    for (const auto& c : cases) {
        const auto a = find_association(text, c.name);
        ASSERT_EQ(a.has_value(), c.command != nullptr) << c.name;
        if (a) {
            EXPECT_EQ(a->command, c.command) << c.name;
        }
    }
}

TEST(ExtensionFile, BadFilesFindNothing) {
    std::string many;
    for (int i = 0; i < 10000; ++i)
        many += "X" + std::to_string(i) + ": cmd\n";
    EXPECT_FALSE(find_association(many, "a.txt").has_value());
    EXPECT_TRUE(find_association(many + "TXT: last\n", "a.txt").has_value());
    // Binary junk with a colon yields no match.
    EXPECT_FALSE(find_association(std::string("\0\1\2\xFF:\0", 6), "a.txt").has_value());
    EXPECT_FALSE(read_extension_file("/nonexistent/VELLUM.EXT").has_value());
    // A missing path and a directory both read as no file.
    EXPECT_FALSE(read_extension_file("/tmp").has_value());
}

// The codes are @EDIT 1, @VIEW 2 and @HEX 3, found anywhere in the command, all-upper or all-lower
// only. "@VIEW @EDIT" giving 1 shows @EDIT is checked first, not the earliest occurrence.
TEST(ExtensionFile, InternalTools) {
    const struct {
        const char* command;
        int tool;
    } cases[] = {
        {"@EDIT", 1}, {"x @edit y", 1}, {"@VIEW", 2}, {"@view", 2},       {"@HEX", 3},
        {"@hex", 3},  {"@Edit", 0},     {"less", 0},  {"@VIEW @EDIT", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(internal_tool_of(c.command), c.tool) << c.command;
}

// Only a lowercase first word "cd" counts. Bare cd means home and "cd -" means previous. An
// argument is trimmed but keeps its quotes.
TEST(ChangeDirectory, WhatIsACdLine) {
    const struct {
        const char* line;
        CdKind kind;
        const char* argument;
    } cases[] = {
        {"cd", CdKind::kHome, ""},
        {"  cd  ", CdKind::kHome, ""},
        {"cd -", CdKind::kPrevious, ""},
        {"cd 'sub dir'", CdKind::kArgument, "'sub dir'"},
        {"cd   x  ", CdKind::kArgument, "x"},
        {"cdx", CdKind::kNotCd, ""},
        {"CD x", CdKind::kNotCd, ""},
        {"echo cd", CdKind::kNotCd, ""},
    };
    for (const auto& c : cases) {
        const CdRequest r = parse_cd(c.line);
        EXPECT_EQ(r.kind, c.kind) << c.line;
        EXPECT_EQ(r.argument, c.argument) << c.line;
    }
}

// Quotes and backslashes are removed. Substitutions, backticks, two words and empty input are
// rejected, and the last check proves the substitution never ran.
TEST(ChangeDirectory, ArgumentExpandsWithoutRunning) {
    std::string path;
    EXPECT_TRUE(expand_cd_argument("'sub dir'", path));
    EXPECT_EQ(path, "sub dir");
    EXPECT_TRUE(expand_cd_argument("a\\ b", path));
    EXPECT_EQ(path, "a b");
    EXPECT_FALSE(expand_cd_argument("$(touch /tmp/vellum_cd_PWNED)", path));
    EXPECT_FALSE(expand_cd_argument("`id`", path));
    EXPECT_FALSE(expand_cd_argument("two words", path));
    EXPECT_FALSE(expand_cd_argument("", path));
    EXPECT_FALSE(std::filesystem::exists("/tmp/vellum_cd_PWNED"));
}

}  // namespace
}  // namespace vellum::main
