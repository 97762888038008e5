// Deleting, wiping, renaming and counting host files and directory trees.
// Nothing here follows a symbolic link: a link is removed or counted as
// itself. Walks go through directory descriptors and stay on the file system
// they start on.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vellum::ops {

// A descriptor closed when it goes out of scope.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now; the errno of a failed close, else 0.
    int close_now() {
        const int fd = fd_;
        fd_ = -1;
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

  private:
    int fd_;
};

// The name a wiped file or directory takes just before it goes.
inline constexpr std::string_view kWipeName = "~~~~~~~~";
// The pattern buffer written again and again over a wiped file.
inline constexpr std::size_t kWipeBufferSize = 3000;
// Directory levels a removal may go down, and a count.
inline constexpr int kMaxRemoveDepth = 30;
inline constexpr int kMaxCountDepth = 49;

struct WipeOptions {
    bool wipe = false;    // "WipeFile" files before deleting
    bool random = false;  // the "Random" pattern, else "Linear"
};

// Overwrites the first `length` bytes of the open file with the pattern and
// flushes the data to the disk. 0 done; else the errno.
int write_wipe_pattern(int fd, std::uint64_t length, bool random);

// delete_dos_file: removes the entry `name` of the directory `dir_fd` (a file,
// a link, a FIFO; never a directory). With the wipe, a regular file with one
// link is overwritten, cut to 0, renamed to "~~~~~~~~" and removed; a wipe
// that fails leaves the file. 0 deleted; else the errno.
int delete_dos_file_at(int dir_fd, const std::string& name, const WipeOptions& options);
int delete_dos_file(const std::string& path, const WipeOptions& options);

// Renames without ever replacing an existing entry. 0 done; else the errno
// (EEXIST when the new name is taken).
int rename_noreplace_at(int dir_fd, const std::string& from, const std::string& to);
// rename_in_place: the entry at `path` gets `new_name` in the same directory.
// 0 done, 1 failed.
int rename_in_place(const std::string& path, std::string_view new_name);

// Result codes of delete_directory_tree.
enum TreeStatus : int {
    kTreeRemoved = 0,
    kTreeDirectoryFailed = 1,
    kTreeFileFailed = 2,
    kTreeTooDeep = 5,
    kTreeCannotEnter = 6,
    kTreeCancelled = 10,
};

// What a long walk shows and asks while it runs; either may be empty.
struct WalkHooks {
    std::function<void(std::string_view name)> item;  // an entry is about to go
    std::function<bool()> cancelled;                  // the Esc test
};

// delete_directory_tree: removes the directory at `path` and everything in it.
// A link at `path` is no tree: kTreeCannotEnter.
int delete_directory_tree(const std::string& path, const WipeOptions& options,
                          const WalkHooks& hooks);

// Totals of count_selection.
struct SelectionCount {
    std::uint64_t files = 0;
    std::uint64_t directories = 0;
    std::uint64_t bytes = 0;
    std::uint64_t allocated = 0;
    bool unreadable = false;  // a directory could not be entered or lay too deep
    bool cancelled = false;
};

// Bytes of `size` rounded up to whole clusters.
std::uint64_t round_to_cluster(std::uint64_t size, std::uint64_t cluster);
// The cluster size of the file system holding `path` (f_frsize); 512 when unknown.
std::uint64_t cluster_size(const std::string& path);

// Adds the host entry `name` of `directory` to the totals: a directory (not
// a link) with everything below it, anything else as one file.
void count_host_entry(const std::string& directory, const std::string& name, std::uint64_t cluster,
                      SelectionCount& count, const WalkHooks& hooks);

}  // namespace vellum::ops
