/*
 * Wraps the platform's drive list and adds string helpers for paths. Lookups by path and by letter
 * return indices into the list, or -1. The path helpers work on plain strings; stat and the
 * platform's free-space query are their only calls to the host.
 */
#include "panels/drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vellum::panels {

DriveList parse_mount_table(std::string_view text) {
    return DriveList{platform::parse_mounts(text)};
}

DriveList scan_drives() {
    DriveList list{platform::drive_list()};
    if (list.drives.empty()) {
        // No mount table to read: the root is still there.
        list = parse_mount_table("");
    }
    return list;
}

int drive_index_for_path(const DriveList& list, std::string_view path) {
    return platform::drive_of_path(list.drives, path);
}

int drive_index_by_letter(const DriveList& list, char letter) {
    // A lowercase letter is folded to uppercase before comparing, so 'd' finds a drive lettered
    // 'D'. The first match wins.
    if (letter >= 'a' && letter <= 'z') {
        letter = static_cast<char>(letter - 'a' + 'A');
    }
    for (std::size_t i = 0; i < list.drives.size(); ++i) {
        if (list.drives[i].letter == letter) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string drive_name_for_path(const DriveList& list, std::string_view path) {
    const int i = drive_index_for_path(list, path);
    // A path that no drive holds still gets "C:".
    std::string name(1, i < 0 ? 'C' : list.drives[static_cast<std::size_t>(i)].letter);
    name += ':';
    return name;
}

int check_directory(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return errno;
    }
    // A path that exists but is not a directory gives ENOTDIR.
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

bool free_bytes(const std::string& path, std::uint64_t& bytes) {
    std::uint64_t total = 0;
    // The total size is asked for but thrown away.
    return platform::drive_space(path, bytes, total) == 0;
}

std::string existing_ancestor(std::string path) {
    // Walks upward until a directory passes the check. The walk ends because parent_directory
    // always reaches "/", and "/" is returned even if it fails the check.
    while (path != "/" && check_directory(path) != 0) {
        path = parent_directory(path);
    }
    return path;
}

std::string parent_directory(std::string_view path) {
    // Trailing slashes are stripped but a lone "/" is kept. So "/a/b/" gives "/a", "/x" gives "/",
    // and a path without a slash gives "/".
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) {
        return "/";
    }
    return std::string(path.substr(0, slash));
}

std::string join_path(std::string_view directory, std::string_view name) {
    std::string out(directory);
    // An empty directory joins as "/name".
    if (out.empty() || out.back() != '/') {
        out += '/';
    }
    out += name;
    return out;
}

}  // namespace vellum::panels
