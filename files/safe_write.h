// Every write of a product file goes through here, so that none ever leaves
// a file half-written or loses the old one:
// - a write that replaces an existing file (a container updated, a settings
//   file, an editor save) is written to a temporary, flushed, renamed over
//   the original and the directory synced: a crash leaves the old or the new
//   file (SafeWrite);
// - a new file appears only complete (NewFileWrite); one that holds a copy of
//   data still found elsewhere (extraction, conversion into new files) is not
//   flushed, and a move syncs once before it removes the originals.
// Temporaries are unnamed (O_TMPFILE) where the file system has them, so a
// killed run leaves nothing; elsewhere they are named ".NAME.vellum-XXXXXX"
// and stale ones are removed when the same container is next written.
// This file and its .cpp are the only places that flush, rename or link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/container_lock.h"

namespace vellum::files {

struct ChangeNote;

// When a new file reaches the disk.
enum class Flush {
    kNow,  // before it takes its name: its data exists nowhere else
    // A copy of data that still exists elsewhere: not flushed. A run that
    // then removes the original (a move) calls sync_file_system() first.
    kCopy,
};

// What a replacing write takes the target's name to be.
enum class Target {
    // A name: whatever holds it (a link, a FIFO) gives way, a directory or
    // a read-only file excepted (a copy into a tree, a list file).
    kName,
    // An output file: a link is written at the file it names and stays; a
    // device, FIFO or socket is refused (EINVAL).
    kFile,
};

// A temporary file beside a target: unnamed where possible.
class Temporary {
  public:
    Temporary() = default;
    ~Temporary();
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    // 0 created in `directory` for `base` (the target's name), else the errno.
    int create(const std::string& directory, const std::string& base, unsigned mode);
    int fd() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // Gives the temporary the name `target` when that is free. 0, EEXIST, or the errno.
    int link_new(const std::string& target);
    // Gives it the name `target`, over whatever has it. 0 or the errno.
    int link_over(const std::string& target);
    // The descriptor, which the caller closes from now on (after a link).
    int take_fd();
    // Closes and removes what is left of it.
    void discard();

  private:
    int name_it();

    std::string directory_;
    std::string base_;
    std::string named_;  // empty while unnamed
    int fd_ = -1;
    bool unnamed_ = false;
};

class SafeWrite {
  public:
    // Replaces the file `target` names; a link is followed, so its target
    // file is replaced and the link stays. With `lock`, the caller holds the
    // container's lock since before it read the file, and commit() checks
    // that the file is still what was read; without, SafeWrite locks it now.
    // Fails at once (ok() false, last_error()) for a file this user may not
    // write (EACCES), another writer (kErrorBusy), or no regular file.
    explicit SafeWrite(const char* target, ContainerLock* lock = nullptr);
    ~SafeWrite();
    SafeWrite(const SafeWrite&) = delete;
    SafeWrite& operator=(const SafeWrite&) = delete;

    bool ok() const { return temp_.ok(); }
    std::uint64_t size() const { return size_; }
    // Bytes read; fewer at the end.
    std::size_t read_at(std::uint64_t offset, std::uint8_t* out, std::size_t count);
    // Bytes written; the temporary grows when written past its end.
    std::size_t write_at(std::uint64_t offset, const std::uint8_t* in, std::size_t count);
    // Cut or zero-extend the temporary. 0 done.
    int resize(std::uint64_t new_size);
    // Gives the temporary the target's mode (and owner and group where this
    // process may), flushes it, checks the target was not changed by anyone
    // else, renames it over the target and syncs the directory. 0 done;
    // otherwise the target is unchanged and the temporary removed. The lock
    // moves to the new file.
    int commit();
    // What the file will be once committed, all written: 0 or the errno.
    int identify_new(FileIdentity& identity) const {
        return identify_descriptor(temp_.fd(), identity);
    }
    // A change to a container: commit() keeps the file it replaces in the
    // note's undo store and sets the note's result.
    void keep_previous(ChangeNote* note) { note_ = note; }
    // errno of the last failure (0 when none), or kErrorBusy/kErrorChanged.
    int last_error() const { return last_error_; }
    const std::string& target() const { return target_; }

  private:
    std::string target_;
    Temporary temp_;
    ContainerLock own_lock_;
    ContainerLock* lock_ = nullptr;
    ChangeNote* note_ = nullptr;
    unsigned mode_ = 0644;
    uid_t owner_ = 0;
    gid_t group_ = 0;
    std::uint64_t size_ = 0;
    int last_error_ = 0;
};

// Creating a whole new file without ever clobbering one or leaving half of
// one: the bytes go into a temporary beside the target (mode 0666 less the
// umask), which takes the target's name only when complete. Dropped without
// commit(), the temporary is removed.
class NewFileWrite {
  public:
    explicit NewFileWrite(const std::string& target, Flush flush = Flush::kNow,
                          Target target_kind = Target::kName);
    ~NewFileWrite();
    NewFileWrite(const NewFileWrite&) = delete;
    NewFileWrite& operator=(const NewFileWrite&) = delete;

    bool ok() const { return temp_.ok(); }
    // Sets the whole size aside on the disk now. 0 done, else the errno.
    int reserve(std::uint64_t size);
    // Writes every byte or fails. 0 done, else the errno.
    int write_at(std::uint64_t offset, const std::uint8_t* in, std::size_t count);
    // Gives the temporary its name: over an existing file only with
    // `replace` (as the target kind says; a directory (EISDIR) or a
    // read-only file is refused, and a replaced file is flushed first),
    // else only when
    // the name is free (EEXIST). 0 done, else the errno; on failure the
    // target is as it was and the temporary removed.
    int commit(bool replace);
    // The same under another name in the same directory; on EEXIST the
    // temporary stays for another try.
    int commit_as(const std::string& target, bool replace);
    // errno of the last failure (0 when none).
    int last_error() const { return last_error_; }
    // The temporary, for its permission bits and time stamps; -1 when none.
    int fd() const { return temp_.fd(); }

  private:
    std::string target_;
    Temporary temp_;
    Flush flush_;
    Target target_kind_;
    int last_error_ = 0;
};

// Flushes the file system that holds `path` (a file or directory): before a
// move removes the originals of files written with Flush::kCopy. 0 or the errno.
int sync_file_system(const std::string& path);
// Flushes a file's data (before a cut that would drop pages not yet written). 0 or the errno.
int flush_data(int fd);

// Renames within one directory. No replace: 0, EEXIST, or the errno; where
// the file system lacks the flag a file is linked and unlinked instead.
int rename_no_replace_at(int dir_fd, const std::string& from, const std::string& to);
// Over whatever has the new name. 0 or the errno.
int rename_replace_at(int dir_fd, const std::string& from, const std::string& to);
// Another name for an existing file (a hard link, no copy), never over a
// file. 0, or the errno: EXDEV across file systems, EPERM where links are not allowed.
int link_name(const std::string& existing, const std::string& new_name);
// Swaps two names in one step. 0, or EINVAL/ENOSYS/EOPNOTSUPP where the file
// system cannot, or the errno.
int exchange_names(const std::string& a, const std::string& b);

// write-protect test: an unnamed file is made in `directory` (a named one,
// removed at once, where the file system has none). True when the directory
// cannot be written.
bool write_protect_test(const std::string& directory);

}  // namespace vellum::files
