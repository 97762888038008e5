/*
 * Removes host files and whole directory trees, optionally overwriting file contents first, and
 * counts a selection's files, bytes and cluster-rounded space. Every walk goes by directory
 * descriptors: each level is opened with openat relative to its parent, without following a final
 * link. Entries are examined with fstatat without following links, and a directory on another
 * device is never entered. Deletion empties each directory depth-first through empty_directory and
 * removes it only afterwards. With wiping on, a regular file that has one link is overwritten,
 * flushed, cut to zero length and renamed before removal. Counting never returns an error code; it
 * records failures in the flags of SelectionCount.
 */
#include "ops/host_tree.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "files/safe_write.h"

namespace vellum::ops {

namespace {

// Copies of the pattern written at once.
constexpr std::uint64_t kWipeRepeats = 350;

// The top-level opens drop O_NOFOLLOW, so a containing directory reached through a link still
// opens. Every level below refuses a link.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct PathParts {
    std::string directory;
    std::string name;
};

// Trailing slashes are dropped except for a lone "/". For example, "/a/b/" gives {"/a", "b"}, "/x"
// gives {"/", "x"} and "name" gives {".", "name"}.
PathParts split_path(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    const std::size_t slash = p.rfind('/');
    if (slash == std::string::npos) {
        return {".", p};
    }
    return {slash == 0 ? "/" : p.substr(0, slash), p.substr(slash + 1)};
}

// The names of a directory but "." and "..", read through a copy of `fd`.
int list_names(int fd, std::vector<std::string>& names) {
    // The descriptor is duplicated because closedir closes the descriptor that fdopendir took, and
    // the caller still owns `fd`.
    const int copy = ::dup(fd);
    if (copy < 0) {
        return errno;
    }
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        const int error = errno;
        ::close(copy);
        return error;
    }
    // errno is cleared so that, once readdir returns null, a non-zero value tells a read error
    // apart from the end of the listing.
    errno = 0;
    while (const dirent* d = ::readdir(dir)) {
        const std::string_view name = d->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    const int error = errno;
    ::closedir(dir);
    return error;
}

bool cancelled(const WalkHooks& hooks) {
    return hooks.cancelled && hooks.cancelled();
}

void show_item(const WalkHooks& hooks, std::string_view name) {
    if (hooks.item) {
        hooks.item(name);
    }
}

// Overwrites and cuts a regular file with one link; the descriptor must be
// the file `name` of `dir_fd` as lstat saw it.
int wipe_contents(int dir_fd, const std::string& name, const struct stat& st, bool random) {
    // If opening for writing is refused and the owner lacks write permission, the bit is added and
    // the open is tried once more. mode_added makes every failing path put the old mode back.
    bool mode_added = false;
    int fd = ::openat(dir_fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES && (st.st_mode & S_IWUSR) == 0) {
        if (::fchmodat(dir_fd, name.c_str(), (st.st_mode & 07777) | S_IWUSR, 0) != 0) {
            return errno;
        }
        mode_added = true;
        fd = ::openat(dir_fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        const int error = errno;
        if (mode_added) {
            ::fchmodat(dir_fd, name.c_str(), st.st_mode & 07777, 0);
        }
        return error;
    }
    Fd file(fd);
    struct stat now {};
    int error = 0;
    if (::fstat(fd, &now) != 0) {
        error = errno;
    } else if (now.st_ino != st.st_ino || now.st_dev != st.st_dev || !S_ISREG(now.st_mode)) {
        error = ESTALE;  // replaced since it was looked at
    } else {
        // The pattern covers exactly the old length and is flushed before the file is cut to zero.
        error = write_wipe_pattern(fd, static_cast<std::uint64_t>(now.st_size), random);
        if (error == 0 && ::ftruncate(fd, 0) != 0) {
            error = errno;
        }
    }
    // The close error is kept only when nothing failed before it.
    const int close_error = file.close_now();
    if (error == 0) {
        error = close_error;
    }
    // On success the added write bit stays, because the caller removes the file next.
    if (error != 0 && mode_added) {
        ::fchmodat(dir_fd, name.c_str(), st.st_mode & 07777, 0);
    }
    return error;
}

int remove_entry_at(int dir_fd, const std::string& name, bool directory) {
    return ::unlinkat(dir_fd, name.c_str(), directory ? AT_REMOVEDIR : 0) == 0 ? 0 : errno;
}

// Renamed to "~~~~~~~~" first when that name is free, then removed; a taken
// name is never touched: the entry then goes under its own name.
int remove_wiped_name(int dir_fd, const std::string& name, bool directory) {
    const std::string wipe_name(kWipeName);
    if (name != wipe_name && rename_noreplace_at(dir_fd, name, wipe_name) == 0) {
        return remove_entry_at(dir_fd, wipe_name, directory);
    }
    return remove_entry_at(dir_fd, name, directory);
}

// Shared by every level of one deletion. `device` is the top directory's device, and no level may
// leave it.
struct TreeWalk {
    const WipeOptions& options;
    const WalkHooks& hooks;
    dev_t device = 0;
};

// Empties the directory `fd` (at `depth`, 1 for the tree's top).
int empty_directory(TreeWalk& walk, int fd, int depth) {
    // The whole listing is read before anything is removed, so removals do not disturb the
    // directory stream.
    std::vector<std::string> names;
    if (list_names(fd, names) != 0) {
        return kTreeCannotEnter;
    }
    for (const std::string& name : names) {
        // Cancel is tested before each entry, so a cancelled deletion leaves the tree partly
        // removed.
        if (cancelled(walk.hooks)) {
            return kTreeCancelled;
        }
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                continue;  // gone meanwhile
            }
            return kTreeFileFailed;
        }
        // Anything that is not a directory, including links and special files, goes through
        // delete_dos_file_at, which wipes only single-link regular files.
        if (!S_ISDIR(st.st_mode)) {
            show_item(walk.hooks, name);
            if (delete_dos_file_at(fd, name, walk.options) != 0) {
                return kTreeFileFailed;
            }
            continue;
        }
        // Depth starts at 1 for the top, so a subdirectory found at kMaxRemoveDepth is refused
        // before it is opened.
        if (depth >= kMaxRemoveDepth) {
            return kTreeTooDeep;
        }
        if (st.st_dev != walk.device) {
            return kTreeCannotEnter;  // another mount
        }
        Fd sub(::openat(fd, name.c_str(), kDirectoryFlags));
        if (sub.get() < 0) {
            return kTreeCannotEnter;
        }
        // A subdirectory without owner write permission gets that bit so its entries can be
        // unlinked. Failing to add it stops the deletion.
        if ((st.st_mode & S_IWUSR) == 0 && ::fchmod(sub.get(), (st.st_mode & 07777) | S_IWUSR)) {
            return kTreeCannotEnter;
        }
        // Any status other than kTreeRemoved is passed straight up, so the first failure stops the
        // whole deletion.
        const int status = empty_directory(walk, sub.get(), depth + 1);
        if (status != kTreeRemoved) {
            return status;
        }
        // The subdirectory's descriptor is closed before the directory itself is removed.
        sub.close_now();
        show_item(walk.hooks, name);
        const int error =
            walk.options.wipe ? remove_wiped_name(fd, name, true) : remove_entry_at(fd, name, true);
        if (error != 0) {
            return kTreeDirectoryFailed;
        }
    }
    return kTreeRemoved;
}

// Recursive; once unreadable or cancelled is set, every level returns at its next loop pass.
// Entries that vanish are skipped without a flag. For example, with a 4096-byte cluster, a
// 5000-byte file adds 5000 to bytes and 8192 to allocated, and each directory adds one cluster.
void count_directory(int fd, dev_t device, int depth, std::uint64_t cluster, SelectionCount& count,
                     const WalkHooks& hooks) {
    std::vector<std::string> names;
    if (list_names(fd, names) != 0) {
        count.unreadable = true;
        return;
    }
    for (const std::string& name : names) {
        if (count.cancelled || count.unreadable) {
            return;
        }
        if (cancelled(hooks)) {
            count.cancelled = true;
            return;
        }
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            const std::uint64_t size =
                S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
            ++count.files;
            count.bytes += size;
            count.allocated += round_to_cluster(size, cluster);
            continue;
        }
        ++count.directories;
        count.allocated += cluster;
        // Reaching kMaxCountDepth or another device marks the whole count unreadable and ends it,
        // instead of skipping that directory.
        if (depth + 1 >= kMaxCountDepth || st.st_dev != device) {
            count.unreadable = true;
            return;
        }
        Fd sub(::openat(fd, name.c_str(), kDirectoryFlags));
        if (sub.get() < 0) {
            count.unreadable = true;
            return;
        }
        count_directory(sub.get(), device, depth + 1, cluster, count, hooks);
    }
}

}  // namespace

int write_wipe_pattern(int fd, std::uint64_t length, bool random) {
    std::array<std::uint8_t, kWipeBufferSize> pattern{};
    // The pattern block is either random bytes from an mt19937 seeded by random_device, or the
    // repeating sequence 0, 1, ..., 255.
    if (random) {
        std::random_device seed;
        std::mt19937 generator(seed());
        std::uniform_int_distribution<int> byte(0, 255);
        for (std::uint8_t& b : pattern) {
            b = static_cast<std::uint8_t>(byte(generator));
        }
    } else {
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            pattern[i] = static_cast<std::uint8_t>(i % 256);
        }
    }
    // The pattern repeated into about a megabyte, so that large files take
    // few writes; the bytes on the disk are the same.
    std::vector<std::uint8_t> buffer;
    // The number of copies is length / kWipeBufferSize + 1, capped at kWipeRepeats, so a small
    // file gets a single block.
    const std::uint64_t copies =
        length / kWipeBufferSize + 1 < kWipeRepeats ? length / kWipeBufferSize + 1 : kWipeRepeats;
    buffer.reserve(static_cast<std::size_t>(copies) * kWipeBufferSize);
    for (std::uint64_t i = 0; i < copies; ++i) {
        buffer.insert(buffer.end(), pattern.begin(), pattern.end());
    }
    std::uint64_t done = 0;
    while (done < length) {
        const std::uint64_t left = length - done;
        const std::size_t part =
            left < buffer.size() ? static_cast<std::size_t>(left) : buffer.size();
        std::size_t written = 0;
        // Short writes continue at the matching offset. EINTR retries, and a write of zero bytes
        // is reported as ENOSPC.
        while (written < part) {
            const ssize_t n = ::pwrite(fd, buffer.data() + written, part - written,
                                       static_cast<off_t>(done + written));
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno;
            }
            if (n == 0) {
                return ENOSPC;
            }
            written += static_cast<std::size_t>(n);
        }
        done += part;
    }
    // The cut that follows would drop pages not yet on the disk.
    return files::flush_data(fd);
}

// Returns 0 or an errno, and refuses directories with EISDIR.
int delete_dos_file_at(int dir_fd, const std::string& name, const WipeOptions& options) {
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    if (S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    if (!options.wipe) {
        return remove_entry_at(dir_fd, name, false);
    }
    if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
        if (const int error = wipe_contents(dir_fd, name, st, options.random); error != 0) {
            return error;
        }
        return remove_wiped_name(dir_fd, name, false);
    }
    // A link, a special file, or a name the data keeps under another link:
    // only this name goes.
    return remove_entry_at(dir_fd, name, false);
}

int delete_dos_file(const std::string& path, const WipeOptions& options) {
    const PathParts parts = split_path(path);
    // The containing directory is opened by following links; only the final name is handled
    // without following.
    Fd dir(::open(parts.directory.c_str(), kDirectoryFlags & ~O_NOFOLLOW));
    if (dir.get() < 0) {
        return errno;
    }
    return delete_dos_file_at(dir.get(), parts.name, options);
}

int rename_noreplace_at(int dir_fd, const std::string& from, const std::string& to) {
    return files::rename_no_replace_at(dir_fd, from, to);
}

// Returns 0 on success and 1 for any failure. An existing entry named `new_name` is never
// replaced.
int rename_in_place(const std::string& path, std::string_view new_name) {
    const PathParts parts = split_path(path);
    Fd dir(::open(parts.directory.c_str(), kDirectoryFlags & ~O_NOFOLLOW));
    if (dir.get() < 0) {
        return 1;
    }
    return rename_noreplace_at(dir.get(), parts.name, std::string(new_name)) == 0 ? 0 : 1;
}

int delete_directory_tree(const std::string& path, const WipeOptions& options,
                          const WalkHooks& hooks) {
    const PathParts parts = split_path(path);
    Fd parent(::open(parts.directory.c_str(), kDirectoryFlags & ~O_NOFOLLOW));
    if (parent.get() < 0) {
        return kTreeCannotEnter;
    }
    struct stat st {};
    // The named entry must itself be a directory, not a link to one. Its device fixes the mount
    // that the walk stays on.
    if (::fstatat(parent.get(), parts.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode)) {
        return kTreeCannotEnter;
    }
    Fd top(::openat(parent.get(), parts.name.c_str(), kDirectoryFlags));
    if (top.get() < 0) {
        return kTreeCannotEnter;
    }
    if ((st.st_mode & S_IWUSR) == 0 && ::fchmod(top.get(), (st.st_mode & 07777) | S_IWUSR) != 0) {
        return kTreeCannotEnter;
    }
    TreeWalk walk{options, hooks, st.st_dev};
    const int status = empty_directory(walk, top.get(), 1);
    if (status != kTreeRemoved) {
        return status;
    }
    // The top's descriptor is closed before the top directory is removed from its parent.
    top.close_now();
    show_item(hooks, parts.name);
    const int error = options.wipe ? remove_wiped_name(parent.get(), parts.name, true)
                                   : remove_entry_at(parent.get(), parts.name, true);
    return error == 0 ? kTreeRemoved : kTreeDirectoryFailed;
}

// Rounds up to a whole cluster: size 1 with cluster 512 gives 512, size 0 stays 0, and cluster 0
// leaves the size unchanged.
std::uint64_t round_to_cluster(std::uint64_t size, std::uint64_t cluster) {
    if (cluster == 0) {
        return size;
    }
    return (size + cluster - 1) / cluster * cluster;
}

std::uint64_t cluster_size(const std::string& path) {
    struct statvfs vfs {};
    // 512 is used when the file system cannot be asked or reports a fragment size of 0.
    if (::statvfs(path.c_str(), &vfs) != 0 || vfs.f_frsize == 0) {
        return 512;
    }
    return vfs.f_frsize;
}

void count_host_entry(const std::string& directory, const std::string& name, std::uint64_t cluster,
                      SelectionCount& count, const WalkHooks& hooks) {
    if (cancelled(hooks)) {
        count.cancelled = true;
        return;
    }
    Fd dir(::open(directory.c_str(), kDirectoryFlags & ~O_NOFOLLOW));
    struct stat st {};
    // A parent that cannot be opened, or an entry that cannot be found, adds nothing and sets no
    // flag.
    if (dir.get() < 0 || ::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return;  // gone since the listing
    }
    if (!S_ISDIR(st.st_mode)) {
        const std::uint64_t size =
            S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
        ++count.files;
        count.bytes += size;
        count.allocated += round_to_cluster(size, cluster);
        return;
    }
    ++count.directories;
    count.allocated += cluster;
    Fd sub(::openat(dir.get(), name.c_str(), kDirectoryFlags));
    // A subdirectory that cannot be opened is still counted, but it marks the count unreadable.
    if (sub.get() < 0) {
        count.unreadable = true;
        return;
    }
    // The entry's contents start at depth 1 and stay on the entry's own device.
    count_directory(sub.get(), st.st_dev, 1, cluster, count, hooks);
}

}  // namespace vellum::ops
