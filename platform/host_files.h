// Host file-system notions in DOS terms: attributes, drives, free space and
// the critical-error record.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::platform {

// DOS attribute bits.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

struct HostAttributes {
    bool directory = false;
    bool read_only = false;   // no owner write bit
    bool hidden = false;      // name starts with '.' (not "." or "..")
    bool system = false;      // neither a regular file nor a directory
    bool archive = false;     // every regular file
    bool executable = false;  // regular file with an execute bit
    uint8_t dos_bits() const;
};

// From lstat data and the entry's name (last path component).
HostAttributes attributes_from_stat(const struct stat& st, std::string_view name);
// lstat-based; 0 on success, -1 with errno set.
int host_attributes(const std::string& path, HostAttributes& out);
// Sets or clears read-only through the owner write bit (chmod).
int set_read_only(const std::string& path, bool read_only);

struct Drive {
    char letter = 'C';
    std::string root;  // mount point
    std::string fs_type;
};

inline constexpr int kMaxDrives = 24;  // C to Z

// Parses /proc/self/mounts text: pseudo file systems left out, "/" first
// (added when the table lacks it), one entry per mount point, lettered from
// C, at most kMaxDrives.
std::vector<Drive> parse_mounts(std::string_view text);
// The drive list of this system (empty when /proc/self/mounts is unreadable).
std::vector<Drive> drive_list();
// Index of the drive holding `path` (longest mount-point prefix), -1 if none.
int drive_of_path(const std::vector<Drive>& drives, std::string_view path);
// Free and total bytes of the file system holding `path`; 0 or -1.
int drive_space(const std::string& path, uint64_t& free_bytes, uint64_t& total_bytes);

// Critical-error codes (0-12, 13 for anything else) and their report names.
inline constexpr int kCritWriteProtected = 0;
inline constexpr int kCritDriveNotReady = 2;
inline constexpr int kCritWriteFault = 10;
inline constexpr int kCritReadFault = 11;
inline constexpr int kCritUnknown = 13;

struct CriticalError {
    uint8_t code = 0;   // 0-13
    uint8_t drive = 0;  // 0 = A:
    // The one-byte record: code in the low nibble, drive in the high nibble
    // (drives past P: cannot be held and are stored as P:).
    uint8_t record() const;
};

// The critical-error code for a failed call's errno: EROFS write protected,
// ENXIO/ENODEV/ENOMEDIUM drive not ready, EIO a write or read fault (by
// `writing`), anything else 13.
int critical_error_code(int error_number, bool writing);
// Whether an errno is a device error at all (the kinds above), as opposed to
// an ordinary failure such as a missing file.
bool is_device_error(int error_number);
// The record for a failed call on a drive (index in the drive list, from C:).
CriticalError critical_error_from_errno(int error_number, bool writing, int drive_index);
std::string_view critical_error_name(int code);

}  // namespace vellum::platform
