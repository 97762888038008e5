#pragma once
// The drive list: the mounted file systems lettered from C, "/" first, and
// the host checks behind the drive commands (readable, free space, write
// protection).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/safe_write.h"
#include "platform/host_files.h"

namespace vellum::panels {

// The drive list is the platform's: mounted file systems lettered from C.
using Drive = platform::Drive;
inline constexpr int kMaxDrives = platform::kMaxDrives;

struct DriveList {
    std::vector<Drive> drives;
};

// Builds the list from mount-table text (the /proc/self/mounts form).
DriveList parse_mount_table(std::string_view text);

// scan drives: the list of the running system; "/" at least.
DriveList scan_drives();

// Index of the drive holding `path` (longest mount-point prefix), or -1.
int drive_index_for_path(const DriveList& list, std::string_view path);
// Index of a drive letter (either case), or -1.
int drive_index_by_letter(const DriveList& list, char letter);
// "C:" form of the drive holding `path`; "C:" when none does.
std::string drive_name_for_path(const DriveList& list, std::string_view path);

// 0 when the directory can be stat'ed as a directory, else the errno.
int check_directory(const std::string& path);
// Free bytes of the file system holding `path`; false when it cannot be asked.
bool free_bytes(const std::string& path, std::uint64_t& bytes);

using files::write_protect_test;

// The nearest existing directory at or above `path` ("/" at worst).
std::string existing_ancestor(std::string path);

// The parent of an absolute path ("/" for "/" and for "/x").
std::string parent_directory(std::string_view path);
// `directory` joined with a name.
std::string join_path(std::string_view directory, std::string_view name);

}  // namespace vellum::panels
