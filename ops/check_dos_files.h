#pragma once
// Check DOS files: for each host file the container kind its name and its
// first bytes give, whether its contents match its extension, and whether a
// FAT file system would take its name; the wrong extensions can then be put
// right.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vellum::ops {

struct DosFileCheck {
    std::string name;         // the host name, as listed
    std::string kind;         // the container kind found ("D64"); empty for none
    std::string verdict;      // "OK", "empty", "non-standard size", ...
    std::string better_name;  // the name with the extension its contents call for; else empty
    std::vector<std::string> name_problems;
};

// The verdict of one file from its name, first bytes and size.
DosFileCheck check_dos_file(const std::string& name, std::span<const std::uint8_t> head,
                            std::uint64_t size);

// Why FAT refuses a name (empty when it takes it): `\:*?"<>|`, control
// characters, a trailing dot or blank.
std::string fat_name_problem(const std::string& name);

// The files of one directory checked; names that differ only by case noted
// on each of them.
std::vector<DosFileCheck> check_dos_files(const std::string& directory,
                                          const std::vector<std::string>& names);

// The report lines of one file.
std::vector<std::string> dos_check_lines(const DosFileCheck& check);

// Renames each file with a better name (never over an existing one); the
// count renamed.
int fix_extensions(const std::string& directory, const std::vector<DosFileCheck>& checks);

}  // namespace vellum::ops
