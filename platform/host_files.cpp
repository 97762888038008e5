/*
 * Translates host file-system state into DOS terms: attribute bits from stat data, a lettered
 * drive list from the mount table, free space, and critical-error records. parse_mounts filters
 * and orders mount entries into drives lettered from C. drive_list feeds it the text of
 * /proc/self/mounts, and drive_of_path then maps a host path back to one of those drives. A failed
 * call's errno goes to critical_error_from_errno, which uses a drive index from that list, and the
 * result packs into one byte through CriticalError::record.
 */
#include "platform/host_files.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace vellum::platform {

namespace {

// Mount types that parse_mounts drops. The match is exact and case-sensitive against the third
// field of a mount line.
constexpr std::array<std::string_view, 30> kPseudoTypes = {
    "proc",        "sysfs",     "devtmpfs",  "devpts",  "securityfs",  "cgroup",
    "cgroup2",     "pstore",    "bpf",       "debugfs", "tracefs",     "configfs",
    "fusectl",     "hugetlbfs", "mqueue",    "autofs",  "binfmt_misc", "efivarfs",
    "rpc_pipefs",  "nsfs",      "selinuxfs", "ramfs",   "nfsd",        "fuse.gvfsd-fuse",
    "fuse.portal", "rootfs",    "pipefs",    "devfs",   "usbfs",       "sockfs",
};

// Mount points below these hold the system's own pseudo mounts.
constexpr std::array<std::string_view, 5> kPseudoRoots = {"/proc", "/sys", "/dev", "/run", "/snap"};

// Report names indexed by critical-error code 0 to 13. critical_error_name maps any out-of-range
// code to the last entry.
constexpr std::array<std::string_view, 14> kCriticalNames = {
    "Disk write protected", "Unknown unit",       "Drive not ready",
    "Unknown command",      "CRC error",          "Bad structure info",
    "Seek error",           "Unknown media type", "Sector not found",
    "Out of paper",         "Write fault",        "Read fault",
    "General failure",      "Unknown I/O error",
};

// A prefix only counts at a path boundary: "/proc" covers "/proc" and "/proc/1" but not
// "/process".
bool under(std::string_view path, std::string_view root) {
    return path == root || (path.size() > root.size() && path.substr(0, root.size()) == root &&
                            path[root.size()] == '/');
}

bool is_octal(char c) {
    return c >= '0' && c <= '7';
}

// Mount fields escape blanks and backslashes as \ooo.
std::string unescape_mount_field(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1]) &&
            is_octal(field[i + 2]) && is_octal(field[i + 3])) {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

}  // namespace

// executable has no DOS bit, so it never shows in the result.
uint8_t HostAttributes::dos_bits() const {
    uint8_t bits = 0;
    if (read_only) {
        bits |= kAttrReadOnly;
    }
    if (hidden) {
        bits |= kAttrHidden;
    }
    if (system) {
        bits |= kAttrSystem;
    }
    if (directory) {
        bits |= kAttrDirectory;
    }
    if (archive) {
        bits |= kAttrArchive;
    }
    return bits;
}

// Only the owner write bit decides read_only. Because the data comes from lstat, symlinks, devices
// and fifos all count as system.
HostAttributes attributes_from_stat(const struct stat& st, std::string_view name) {
    HostAttributes attrs;
    attrs.directory = S_ISDIR(st.st_mode);
    const bool regular = S_ISREG(st.st_mode);
    attrs.read_only = (st.st_mode & S_IWUSR) == 0;
    attrs.hidden = !name.empty() && name[0] == '.' && name != "." && name != "..";
    attrs.system = !regular && !attrs.directory;
    attrs.archive = regular;
    attrs.executable = regular && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    return attrs;
}

// The name is the last component with trailing slashes dropped: "a/b/" gives "b", "foo" stays
// "foo", and "/" stays "/". Only a leading-dot name sets hidden.
int host_attributes(const std::string& path, HostAttributes& out) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return -1;
    }
    std::string_view name = path;
    while (name.size() > 1 && name.back() == '/') {
        name.remove_suffix(1);
    }
    const std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos && name.size() > 1) {
        name.remove_prefix(slash + 1);
    }
    out = attributes_from_stat(st, name);
    return 0;
}

// Uses stat, so a symlink's target changes. Setting read-only clears all three write bits, but
// clearing it adds back only the owner's.
int set_read_only(const std::string& path, bool read_only) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return -1;
    }
    mode_t mode = st.st_mode & 07777;
    mode =
        read_only ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return ::chmod(path.c_str(), mode) == 0 ? 0 : -1;
}

// Each line is read for device, mount point and type; short lines, relative points, pseudo types
// and points under pseudo roots are skipped. A repeated mount point keeps its first position but
// takes the later type.
std::vector<Drive> parse_mounts(std::string_view text) {
    std::vector<Drive> drives;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device;
        std::string mount_point;
        std::string type;
        if (!(fields >> device >> mount_point >> type)) {
            continue;
        }
        mount_point = unescape_mount_field(mount_point);
        if (mount_point.empty() || mount_point[0] != '/') {
            continue;
        }
        if (std::find(kPseudoTypes.begin(), kPseudoTypes.end(), type) != kPseudoTypes.end()) {
            continue;
        }
        if (std::any_of(kPseudoRoots.begin(), kPseudoRoots.end(),
                        [&](std::string_view root) { return under(mount_point, root); })) {
            continue;
        }
        auto same = std::find_if(drives.begin(), drives.end(),
                                 [&](const Drive& d) { return d.root == mount_point; });
        if (same != drives.end()) {
            same->fs_type = type;  // mounted over: the later mount is what is seen
            continue;
        }
        drives.push_back({'C', mount_point, type});
    }
    auto root =
        std::find_if(drives.begin(), drives.end(), [](const Drive& d) { return d.root == "/"; });
    if (root != drives.end()) {
        // rotate moves the root entry to the front and leaves the other entries in table order.
        std::rotate(drives.begin(), root, root + 1);
    } else {
        // Every absolute path lies on some drive: the root is one even when
        // the table does not name it.
        drives.insert(drives.begin(), Drive{'C', "/", ""});
    }
    // Truncation comes after the root is placed, so "/" always survives as C:.
    if (drives.size() > static_cast<std::size_t>(kMaxDrives)) {
        drives.resize(kMaxDrives);
    }
    // Letters are assigned only now, after reordering: index 0 is C:, index 23 is Z:.
    for (std::size_t i = 0; i < drives.size(); ++i) {
        drives[i].letter = static_cast<char>('C' + i);
    }
    return drives;
}

std::vector<Drive> drive_list() {
    std::ifstream file("/proc/self/mounts");
    // An unreadable table gives an empty list, not even the root drive.
    if (!file) {
        return {};
    }
    std::stringstream text;
    text << file.rdbuf();
    return parse_mounts(text.str());
}

// The longest matching root wins; on equal lengths the earlier entry stays. With "/" and "/home",
// "/home/x" gives "/home" (length 5 beats 1), while "/homer" gives "/". A relative path matches
// nothing and returns -1.
int drive_of_path(const std::vector<Drive>& drives, std::string_view path) {
    int best = -1;
    std::size_t best_length = 0;
    for (std::size_t i = 0; i < drives.size(); ++i) {
        const std::string& root = drives[i].root;
        const bool match = root == "/" ? !path.empty() && path[0] == '/' : under(path, root);
        if (match && (best < 0 || root.size() > best_length)) {
            best = static_cast<int>(i);
            best_length = root.size();
        }
    }
    return best;
}

int drive_space(const std::string& path, uint64_t& free_bytes, uint64_t& total_bytes) {
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) {
        return -1;
    }
    // Block counts are in fragment-size units, with the block size as a fallback when that is
    // zero. f_bavail is the space open to unprivileged users.
    const uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    free_bytes = static_cast<uint64_t>(vfs.f_bavail) * unit;
    total_bytes = static_cast<uint64_t>(vfs.f_blocks) * unit;
    return 0;
}

// For example, drive 3 (D:) with code 10 gives 0x3A. Drive 22 is stored as 15.
uint8_t CriticalError::record() const {
    const int shown_drive = std::min<int>(drive, 15);
    return static_cast<uint8_t>((shown_drive << 4) | std::min<int>(code, 13));
}

int critical_error_code(int error_number, bool writing) {
    switch (error_number) {
        case EROFS:
            return kCritWriteProtected;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
            return kCritDriveNotReady;
        case EIO:
            return writing ? kCritWriteFault : kCritReadFault;
        default:
            return kCritUnknown;
    }
}

// Accepts exactly the errnos that critical_error_code maps to a code other than kCritUnknown.
bool is_device_error(int error_number) {
    switch (error_number) {
        case EROFS:
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
        case EIO:
            return true;
        default:
            return false;
    }
}

std::string_view critical_error_name(int code) {
    if (code < 0 || code > 13) {
        code = 13;
    }
    return kCriticalNames[static_cast<std::size_t>(code)];
}

CriticalError critical_error_from_errno(int error_number, bool writing, int drive_index) {
    CriticalError error;
    error.code = static_cast<uint8_t>(critical_error_code(error_number, writing));
    // The +2 turns a list index into DOS numbering, where 0 is A:. Index 0 becomes 2 (C:), and the
    // clamp keeps the result between 2 and 25.
    error.drive = static_cast<uint8_t>(std::clamp(drive_index, 0, kMaxDrives - 1) + 2);
    return error;
}

}  // namespace vellum::platform
