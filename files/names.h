#pragma once
// Small helpers on host path names and plain ASCII text, shared by every
// folder that names or compares files.
#include <string>
#include <string_view>
#include <vector>

namespace vellum::files {

// What follows the last '/': "a/b/" and "/" give "", a name without a '/' is
// itself.
std::string base_name(std::string_view path);

// The text with the ASCII letters a-z made capitals; every other byte as it is.
std::string upper(std::string_view text);

// The names in a directory, "." and ".." left out, in the order read. 0, or
// the errno when it cannot be read (`names` then empty).
int directory_names(const std::string& directory, std::vector<std::string>& names);

}  // namespace vellum::files
