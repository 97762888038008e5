#pragma once
// Where the text files of the listing and the conversion go: names made
// from a panel entry, and paths typed into a name box.
#include <string>
#include <string_view>

#include "formats/c64_names.h"
#include "formats/entry_source.h"

namespace vellum::editors {

// `name` in `directory` (one slash between them).
std::string join_directory(const std::string& directory, std::string_view name);

// An output file's base name: a host file's name without its extension (a
// leading dot is none), or a container entry's C64 name reduced to a host name.
std::string output_base_name(const formats::EntryLocation& where,
                             const formats::C64NameOptions& names);

// A path typed in a host name box (UTF-8) as a host path; relative names lie
// in `directory`.
std::string typed_output_path(std::string_view typed, const std::string& directory);

// Something of that name exists (a link is not followed); `is_directory` tells
// whether it is a directory.
bool path_exists(const std::string& path, bool* is_directory = nullptr);

}  // namespace vellum::editors
