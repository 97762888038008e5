/*
 * Tests config lookup of a file's command in an extension-file text, and how main recognises a
 * typed cd line and expands its argument without running anything.
 */
#include "config/extension_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "main/change_directory.h"
#include "panels/wildcard.h"

namespace vellum::main {
namespace {

using config::find_association;
using config::read_extension_file;

// Adapts host-mode wildcard matching to the name-and-pattern predicate that find_association
// takes.
bool host_match(std::string_view name, std::string_view pattern) {
    return panels::match_wildcard(name, pattern, panels::MatchMode::kHost);
}

TEST(ExtensionFile, FirstMatchWithACommand) {
    // The ';' line and the empty "TXT:" give nothing, so "@VIEW" is the first TXT command and
    // "@EDIT" never wins; the cases show the extension match ignores case.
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
        const auto a = find_association(text, c.name, host_match);
        // ASSERT stops this case before dereferencing an empty result.
        ASSERT_EQ(a.has_value(), c.command != nullptr) << c.name;
        if (a) {
            EXPECT_EQ(a->command, c.command) << c.name;
        }
    }
}

TEST(ExtensionFile, BadFilesFindNothing) {
    std::string many;
    // Ten thousand non-matching lines: the lookup must walk past all of them, and the next check
    // shows a match at the very end is still found.
    for (int i = 0; i < 10000; ++i)
        many += "X" + std::to_string(i) + ": cmd\n";
    EXPECT_FALSE(find_association(many, "a.txt", host_match).has_value());
    EXPECT_TRUE(find_association(many + "TXT: last\n", "a.txt", host_match).has_value());
    EXPECT_FALSE(
        find_association(std::string("\0\1\2\xFF:\0", 6), "a.txt", host_match).has_value());
    EXPECT_FALSE(read_extension_file("/nonexistent/VELLUM.EXT").has_value());
    // A directory path reads as no file at all.
    EXPECT_FALSE(read_extension_file("/tmp").has_value());
}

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

TEST(ChangeDirectory, ArgumentExpandsWithoutRunning) {
    std::string path;
    EXPECT_TRUE(expand_cd_argument("'sub dir'", path));
    EXPECT_EQ(path, "sub dir");
    EXPECT_TRUE(expand_cd_argument("a\\ b", path));
    EXPECT_EQ(path, "a b");
    // Command substitution is refused, and the check at the end proves the command never ran.
    EXPECT_FALSE(expand_cd_argument("$(touch /tmp/vellum_cd_PWNED)", path));
    EXPECT_FALSE(expand_cd_argument("`id`", path));
    EXPECT_FALSE(expand_cd_argument("two words", path));
    EXPECT_FALSE(expand_cd_argument("", path));
    EXPECT_FALSE(std::filesystem::exists("/tmp/vellum_cd_PWNED"));
}

}  // namespace
}  // namespace vellum::main
