// One writer at a time: an exclusive advisory lock on a container, taken
// before an operation reads it and held until its changed copy has replaced
// it, so that two programs changing one image never lose each other's work.
// The lock is an open-file-description lock (fcntl F_OFD_SETLK) on the file
// itself; other VELLUM processes, the panels, the editors and CheckDisk all
// take it the same way.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::files {

// Errors of our own beside the errno values the calls below return.
inline constexpr int kErrorBusy = EWOULDBLOCK;  // another writer kept the lock
inline constexpr int kErrorChanged = ESTALE;    // changed by someone else since it was read

// How long a second writer waits for the first before it gives up.
inline constexpr int kLockWaitMilliseconds = 3000;

// "is being changed by another program" and its kin for the failures above,
// the errno text otherwise.
std::string failure_reason(int error);
// The same after the file's name: one line.
std::string write_failure_text(std::string_view path, int error);

// What a file is, to tell whether someone else replaced or changed it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_seconds = 0;
    long modified_nanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

// 0 and the identity of the file at `path` (links followed), else the errno.
int identify_file(const std::string& path, FileIdentity& identity);
int identify_descriptor(int fd, FileIdentity& identity);

// 0 when this user may replace or change the file itself: a regular file
// with its owner write bit set that access(W_OK) allows. EACCES (also for
// no write bit, even as root: such a file is write-protected), EROFS, or the
// errno of the lookup otherwise.
int check_may_write(const std::string& path);

class ContainerLock {
  public:
    ContainerLock() = default;
    ~ContainerLock();
    ContainerLock(const ContainerLock&) = delete;
    ContainerLock& operator=(const ContainerLock&) = delete;

    // Locks the file `path` names (a link: its target), waiting up to
    // kLockWaitMilliseconds for another writer. 0 held; kErrorBusy; EACCES
    // or EROFS when the file may not be written (check_may_write); else the
    // errno. A lock already held is released first.
    int acquire(const std::string& path);
    void release();
    bool held() const { return fd_ >= 0; }
    // The file locked, links resolved.
    const std::string& file() const { return file_; }
    // What the file was when locked, or when this process replaced it.
    const FileIdentity& identity() const { return seen_; }

    // 0 when the name still leads to the file locked, unchanged since it was
    // locked (or since this process replaced it); else kErrorChanged.
    int check_unchanged() const;
    // The file was replaced by `fd` (already locked by the caller, see
    // lock_descriptor): the lock goes with it and the old descriptor closes.
    void adopt(int fd);

  private:
    std::string file_;
    int fd_ = -1;
    FileIdentity seen_;
};

// The locks of one run (a copy, a move, a CheckDisk repair), one per file,
// so that a file both read and written in the run is locked once. A file
// read before it could be locked has its identity noted then, and the lock
// taken later holds only when the file is still that one.
class LockSet {
  public:
    // Notes what the file is now, before it is read.
    void note_read(const std::string& path);
    // 0 held (now or already); kErrorChanged when the file changed since
    // note_read(); else as ContainerLock::acquire.
    int lock(const std::string& path);
    // The lock held on the file, or null.
    ContainerLock* held(const std::string& path);

  private:
    struct Seen {
        std::string file;
        FileIdentity identity;
    };
    std::vector<Seen> seen_;
    std::vector<std::unique_ptr<ContainerLock>> locks_;
};

// An exclusive lock on a descriptor open for writing. 0 taken, kErrorBusy,
// or the errno.
int lock_descriptor(int fd);

}  // namespace vellum::files
