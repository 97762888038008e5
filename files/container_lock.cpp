/*
 * Takes and checks exclusive writer locks on containers, and turns lock and write failures into
 * text for the user. ContainerLock::acquire resolves the path and checks that the file may be
 * written. It then opens and locks the file with an open-file-description lock, retrying every 25
 * ms until kLockWaitMilliseconds have passed. It keeps the locked file's identity so that
 * check_unchanged can compare it with what the name leads to later. LockSet keeps one lock per
 * resolved path for a run, and refuses a lock when the file differs from the identity note_read
 * recorded before it was read.
 */
#include "files/container_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace vellum::files {

namespace {

// Pause between lock attempts; with kLockWaitMilliseconds at 3000, acquire tries at waited 0, 25,
// ..., 3000, which is 121 attempts, and then returns kErrorBusy.
constexpr int kLockRetryMilliseconds = 25;

// Device and inode tell which file this is; size and modification time, to the nanosecond, tell
// whether it changed.
void from_stat(const struct stat& st, FileIdentity& identity) {
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = static_cast<std::uint64_t>(st.st_size);
    identity.modified_seconds = st.st_mtim.tv_sec;
    identity.modified_nanoseconds = st.st_mtim.tv_nsec;
}

// When realpath fails the path is kept as given, so comparisons then use the unresolved text.
std::string resolved_path(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// Our words for the failures a user meets most, said after the file's name;
// null for the rest, which keep the system's text.
const char* own_reason(int error) {
    switch (error) {
        case kErrorBusy:
            return "is being changed by another program";
        case kErrorChanged:
            return "was changed by another program meanwhile";
        // Permission and read-only file system failures all read as write protection, the same
        // words a file without the owner write bit gets through check_may_write's EACCES.
        case EACCES:
        case EPERM:
        case EROFS:
            return "is write-protected";
        default:
            return nullptr;
    }
}

}  // namespace

// Own words take precedence over strerror; used where the file's name is already said elsewhere.
std::string failure_reason(int error) {
    const char* own = own_reason(error);
    return own != nullptr ? own : std::strerror(error);
}

// Own reasons follow the name after a space ("NAME is write-protected"), while system text follows
// it after a colon.
std::string write_failure_text(std::string_view path, int error) {
    const char* own = own_reason(error);
    return std::string(path) +
           (own != nullptr ? std::string(" ") + own : ": " + std::string(std::strerror(error)));
}

int identify_file(const std::string& path, FileIdentity& identity) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return errno;
    }
    from_stat(st, identity);
    return 0;
}

// Describes the file the descriptor holds, which may no longer be the one the name leads to.
int identify_descriptor(int fd, FileIdentity& identity) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return errno;
    }
    from_stat(st, identity);
    return 0;
}

int check_may_write(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return errno;
    }
    if (S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(st.st_mode)) {
        return EINVAL;
    }
    // Tested apart from access() because access(W_OK) succeeds for root whatever the mode bits
    // are.
    if ((st.st_mode & S_IWUSR) == 0) {
        return EACCES;
    }
    return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

int lock_descriptor(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however it grows
    // Never waits: the waiting is done by acquire's retry loop. An OFD lock belongs to the open
    // description, so it also conflicts with another description this same process opens on the
    // file.
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
        return 0;
    }
    // fcntl reports a lock held elsewhere as EAGAIN or EACCES; both become kErrorBusy so that
    // acquire retries.
    return errno == EAGAIN || errno == EACCES ? kErrorBusy : errno;
}

ContainerLock::~ContainerLock() {
    release();
}

// With nothing held, only the remembered name is cleared, so calling release again changes
// nothing.
void ContainerLock::release() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing the description ends its lock
        fd_ = -1;
    }
    file_.clear();
}

int ContainerLock::acquire(const std::string& path) {
    // Any earlier lock is dropped first, so one ContainerLock holds at most one file.
    release();
    const std::string file = resolved_path(path);
    // Checked before opening, so a write-protected file fails at once instead of after the wait.
    if (const int error = check_may_write(file); error != 0) {
        return error;
    }
    for (int waited = 0;;) {
        // O_RDWR is needed because fcntl refuses a write lock on a descriptor not open for
        // writing. O_NONBLOCK keeps open from waiting if the name now leads to something other
        // than a regular file.
        const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            return errno;
        }
        int error = lock_descriptor(fd);
        if (error == 0) {
            // The lock waited on may belong to a file that another writer
            // has replaced meanwhile: then the name leads elsewhere now.
            FileIdentity locked;
            FileIdentity named;
            // The same device and inode mean the name still leads to the locked file. Otherwise
            // the lock is given up and the loop retries as if busy, so the next pass opens and
            // locks the replacement.
            if (identify_descriptor(fd, locked) == 0 && identify_file(file, named) == 0 &&
                locked.device == named.device && locked.inode == named.inode) {
                fd_ = fd;
                file_ = file;
                // This identity is the baseline that check_unchanged compares against.
                seen_ = locked;
                return 0;
            }
            error = kErrorBusy;
        }
        ::close(fd);
        // Any failure other than busy ends the wait at once.
        if (error != kErrorBusy) {
            return error;
        }
        if (waited >= kLockWaitMilliseconds) {
            return kErrorBusy;
        }
        ::poll(nullptr, 0, kLockRetryMilliseconds);
        waited += kLockRetryMilliseconds;
    }
}

// The whole identity is compared, so a replaced file (new inode), an in-place change (new size or
// modification time) and a name that no longer resolves all give kErrorChanged.
int ContainerLock::check_unchanged() const {
    if (fd_ < 0) {
        return EBADF;
    }
    FileIdentity now;
    if (identify_file(file_, now) != 0 || !(now == seen_)) {
        return kErrorChanged;
    }
    return 0;
}

// The caller has already locked the new descriptor, so the old lock ends only after the new one
// exists. seen_ takes the replacement's identity for later check_unchanged calls, and file_ stays
// because the replacement took the same name.
void ContainerLock::adopt(int fd) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
    identify_descriptor(fd_, seen_);
}

// A file that cannot be stat'ed is not noted, so lock() has nothing to compare it with later.
void LockSet::note_read(const std::string& path) {
    Seen seen{resolved_path(path), {}};
    if (identify_file(seen.file, seen.identity) != 0) {
        return;
    }
    for (Seen& s : seen_) {
        if (s.file == seen.file) {
            return;  // the first look counts
        }
    }
    seen_.push_back(std::move(seen));
}

// A path already locked in this set gives 0 without a second lock; a second OFD lock from this
// process would conflict with the first and end in kErrorBusy.
int LockSet::lock(const std::string& path) {
    if (held(path) != nullptr) {
        return 0;
    }
    auto lock = std::make_unique<ContainerLock>();
    if (const int error = lock->acquire(path); error != 0) {
        return error;
    }
    // On a mismatch the new lock is not stored: the unique_ptr releases it on return, so the
    // changed file is reported and left unlocked.
    for (const Seen& s : seen_) {
        if (s.file == lock->file() && !(lock->identity() == s.identity)) {
            return kErrorChanged;
        }
    }
    locks_.push_back(std::move(lock));
    return 0;
}

// Resolved paths are compared, so two link names for one file find the same lock.
ContainerLock* LockSet::held(const std::string& path) {
    const std::string file = resolved_path(path);
    for (auto& lock : locks_) {
        if (lock->file() == file) {
            return lock.get();
        }
    }
    return nullptr;
}

}  // namespace vellum::files
