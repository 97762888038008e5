#include "panels/drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace vellum::panels {
namespace {

constexpr std::array<std::string_view, 24> kPseudoTypes = {
    "proc",     "sysfs",      "devtmpfs",  "devpts",          "cgroup",      "cgroup2",
    "mqueue",   "securityfs", "debugfs",   "tracefs",         "pstore",      "bpf",
    "configfs", "fusectl",    "hugetlbfs", "autofs",          "binfmt_misc", "rpc_pipefs",
    "nsfs",     "efivarfs",   "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal", "ramfs"};

bool starts_with_dir(std::string_view path, std::string_view dir) {
    if (dir == "/") {
        return !path.empty() && path.front() == '/';
    }
    return path.size() >= dir.size() && path.substr(0, dir.size()) == dir &&
           (path.size() == dir.size() || path[dir.size()] == '/');
}

// Mount tables write blanks, tabs, newlines and backslashes as \ooo.
std::string unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
            field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool is_pseudo(std::string_view type, std::string_view mount_point) {
    for (std::string_view p : kPseudoTypes) {
        if (type == p) {
            return true;
        }
    }
    return starts_with_dir(mount_point, "/proc") || starts_with_dir(mount_point, "/sys") ||
           starts_with_dir(mount_point, "/dev");
}

}  // namespace

DriveList parse_mount_table(std::string_view text) {
    std::vector<Drive> found;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string line(text.substr(pos, end - pos));
        pos = end + 1;
        std::istringstream fields(line);
        std::string device;
        std::string mount_point;
        std::string type;
        if (!(fields >> device >> mount_point >> type)) {
            continue;
        }
        mount_point = unescape(mount_point);
        if (mount_point.empty() || mount_point.front() != '/' || is_pseudo(type, mount_point)) {
            continue;
        }
        bool replaced = false;
        for (Drive& d : found) {
            if (d.mount_point == mount_point) {
                d.fs_type = type;  // the later mount hides the earlier one
                replaced = true;
            }
        }
        if (!replaced) {
            Drive d;
            d.mount_point = mount_point;
            d.fs_type = type;
            found.push_back(d);
        }
    }
    DriveList list;
    for (const Drive& d : found) {
        if (d.mount_point == "/") {
            list.drives.push_back(d);
        }
    }
    if (list.drives.empty()) {
        Drive root;
        root.mount_point = "/";
        list.drives.push_back(root);
    }
    for (const Drive& d : found) {
        if (d.mount_point != "/" && static_cast<int>(list.drives.size()) < kMaxDrives) {
            list.drives.push_back(d);
        }
    }
    for (std::size_t i = 0; i < list.drives.size(); ++i) {
        list.drives[i].letter = static_cast<char>('C' + i);
    }
    return list;
}

DriveList scan_drives() {
    std::ifstream in("/proc/self/mounts");
    std::stringstream text;
    text << in.rdbuf();
    return parse_mount_table(text.str());
}

int drive_index_for_path(const DriveList& list, std::string_view path) {
    int best = -1;
    std::size_t best_len = 0;
    for (std::size_t i = 0; i < list.drives.size(); ++i) {
        const std::string& mp = list.drives[i].mount_point;
        if (starts_with_dir(path, mp) && (best < 0 || mp.size() > best_len)) {
            best = static_cast<int>(i);
            best_len = mp.size();
        }
    }
    return best;
}

int drive_index_by_letter(const DriveList& list, char letter) {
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
    std::string name(1, i < 0 ? 'C' : list.drives[static_cast<std::size_t>(i)].letter);
    name += ':';
    return name;
}

int check_directory(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return errno;
    }
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

bool free_bytes(const std::string& path, std::uint64_t& bytes) {
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) {
        return false;
    }
    bytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    return true;
}

bool write_protect_test(const std::string& directory) {
    std::string name = join_path(directory, ".vellumXXXXXX");
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return true;
    }
    ::close(fd);
    ::unlink(name.c_str());
    return false;
}

std::string existing_ancestor(std::string path) {
    while (path != "/" && check_directory(path) != 0) {
        path = parent_directory(path);
    }
    return path;
}

std::string parent_directory(std::string_view path) {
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
    if (out.empty() || out.back() != '/') {
        out += '/';
    }
    out += name;
    return out;
}

}  // namespace vellum::panels
