/*
 * Implements the path helpers. base_name cuts at the last slash, and upper changes only the bytes
 * a-z, so other bytes of multi-byte names are kept as they are. directory_names lists a directory
 * and uses errno to tell a failed read from the end of the listing.
 */
#include "files/names.h"

#include <dirent.h>

#include <cerrno>

namespace vellum::files {

std::string base_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

int directory_names(const std::string& directory, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        return errno;
    }
    // readdir returns null both at the end and on an error; clearing errno first tells the two
    // apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        names.clear();
    }
    return error;
}

}  // namespace vellum::files
