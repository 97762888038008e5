/*
 * Builds host paths for output files. It joins names onto directories, derives a base name from a
 * panel entry, resolves typed paths against a directory, and tests whether a path exists using
 * lstat.
 */
#include "editors/output_names.h"

#include <sys/stat.h>

namespace vellum::editors {

std::string join_directory(const std::string& directory, std::string_view name) {
    // An empty directory yields the bare name.
    if (directory.empty() || directory.back() == '/') {
        return directory + std::string(name);
    }
    return directory + "/" + std::string(name);
}

std::string output_base_name(const formats::EntryLocation& where,
                             const formats::C64NameOptions& names) {
    // A nonzero container_type takes the entry's C64 name; zero takes the host file name.
    if (where.container_type != 0) {
        return formats::reduce_to_host_name(where.entry.name_view(), false, names);
    }
    const std::string_view name = where.host_name;
    const std::size_t dot = name.rfind('.');
    // "archive.tar.gz" gives "archive.tar", while ".profile" stays whole because its only dot is
    // at 0.
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

std::string typed_output_path(std::string_view typed, const std::string& directory) {
    const std::string path(typed);
    // A leading '/' is taken as absolute; anything else is joined onto the directory.
    return !path.empty() && path.front() == '/' ? path : join_directory(directory, path);
}

bool path_exists(const std::string& path, bool* is_directory) {
    struct stat st {};
    // Any lstat failure counts as absent, not only a missing file.
    if (::lstat(path.c_str(), &st) != 0) {
        return false;
    }
    if (is_directory != nullptr) {
        *is_directory = S_ISDIR(st.st_mode);
    }
    return true;
}

}  // namespace vellum::editors
