// "cd" typed on the command line is done by the program itself, since a
// child shell's change of directory is lost when it ends.
#pragma once

#include <string>
#include <string_view>

namespace vellum::main {

struct MainProgram;

enum class CdKind { kNotCd, kHome, kPrevious, kArgument };

struct CdRequest {
    CdKind kind = CdKind::kNotCd;
    std::string argument;  // as typed, for kArgument
};

// "cd", "cd -" and "cd ARG" (blanks around allowed); anything else is not cd.
CdRequest parse_cd(std::string_view line);

// Expands the argument as the shell would, without running anything:
// quotes, "\", "~", $VAR and a glob. False unless it gives exactly one word.
bool expand_cd_argument(const std::string& argument, std::string& path);

// Makes the directory the active panel's (leaving any container); false
// with the "Can't enter directory..." box when it cannot be listed.
bool change_active_directory(MainProgram& program, const std::string& path);

// Handles a cd line; answers false when the line is not one.
bool run_cd_line(MainProgram& program, const std::string& line);

}  // namespace vellum::main
