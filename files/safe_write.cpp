/*
 * Replaces files through a temporary in the target's directory: an unnamed O_TMPFILE file where
 * possible, otherwise ".NAME.vellum-" followed by six random letters. A rename or link gives the
 * temporary the target's name only once its data is complete. SafeWrite changes a locked
 * container: its constructor resolves and locks the target, notes its mode and owner, removes
 * stale temporaries and creates the temporary. read_at, write_at and resize then work on the
 * temporary, and commit copies owner and mode, syncs, checks and moves the lock, keeps the old
 * file for undo and renames over the target. NewFileWrite creates or replaces an output file the
 * same way, syncing only when asked or when it replaces something.
 */
#include "files/safe_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <random>

#include "files/names.h"
#include "files/undo_store.h"

namespace vellum::files {

namespace {

// The one form a named temporary has: ".NAME.vellum-" and six letters.
constexpr const char* kTemporaryMark = ".vellum-";
// Six random characters per temporary; kNameAttempts caps retries after name collisions, after
// which EEXIST is returned.
constexpr int kTemporaryLetters = 6;
constexpr int kNameAttempts = 100;
// /proc/self/fd/N names an unnamed temporary through its descriptor, so linkat with
// AT_SYMLINK_FOLLOW can give it a real name.
constexpr const char* kDescriptorDirectory = "/proc/self/fd/";

// "a" gives ".", "/a" gives "/", and "/d/a" gives "/d".
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A long name is cut so that its temporary still fits a directory entry.
std::string temporary_prefix(const std::string& base) {
    // The leading dot, the 8-byte mark and the six letters come off NAME_MAX. With NAME_MAX at
    // 255, at most 240 bytes of the base are kept, and the whole name is at most 1 + 240 + 8 + 6 =
    // 255 bytes.
    const std::size_t room =
        static_cast<std::size_t>(NAME_MAX) - 1 - std::strlen(kTemporaryMark) - kTemporaryLetters;
    return "." + base.substr(0, room) + kTemporaryMark;
}

std::string random_temporary_name(const std::string& directory, const std::string& base) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string name = directory + "/" + temporary_prefix(base);
    for (int i = 0; i < kTemporaryLetters; ++i) {
        // Picks one of 36 characters each time; sizeof counts the terminating NUL, hence the -1.
        name += kLetters[random() % (sizeof kLetters - 1)];
    }
    return name;
}

std::string descriptor_path(int fd) {
    return kDescriptorDirectory + std::to_string(fd);
}

// Unnamed temporaries need a way to name them later; asked once.
bool unnamed_temporaries_possible() {
    // The function-local static is set once. Without /proc an unnamed file could be made but never
    // named, so create then goes straight to named temporaries.
    static const bool possible = ::access(kDescriptorDirectory, X_OK) == 0;
    return possible;
}

// fsync on the directory makes a new link or rename in it durable; the callers here ignore its
// result.
int sync_directory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// Named temporaries of `base` left by a run that was killed: last written
// before this process held the container's lock, so no writer is using
// them. To the nanosecond: a run killed a moment ago leaves nothing either.
void remove_stale_temporaries(const std::string& directory, const std::string& base,
                              const timespec& locked_at) {
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        return;
    }
    const std::string prefix = temporary_prefix(base);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Only names of exactly the prefix length plus six characters match, so the target and
        // other dot files are left alone.
        if (name.size() != prefix.size() + kTemporaryLetters ||
            name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW and the regular-file test keep links and other kinds of entry from
        // being removed.
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode)) {
            continue;
        }
        // Example: with the lock taken at 100.5 s, a temporary last written at 100.4 s is removed,
        // and one written at 100.5 s or later stays.
        const bool older =
            st.st_mtim.tv_sec < locked_at.tv_sec ||
            (st.st_mtim.tv_sec == locked_at.tv_sec && st.st_mtim.tv_nsec < locked_at.tv_nsec);
        if (older) {
            ::unlinkat(::dirfd(dir), name.c_str(), 0);
        }
    }
    ::closedir(dir);
}

}  // namespace

// --- Temporary ---

Temporary::~Temporary() {
    discard();
}

// Any earlier temporary is discarded first. An O_TMPFILE file has no name, so it vanishes if the
// process dies before it is linked.
int Temporary::create(const std::string& directory, const std::string& base, unsigned mode) {
    discard();
    directory_ = directory;
    base_ = base;
    if (unnamed_temporaries_possible()) {
        fd_ = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            unnamed_ = true;
            return 0;
        }
        // Not every file system has unnamed files.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return errno;
        }
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = random_temporary_name(directory, base);
        // O_CREAT with O_EXCL fails with EEXIST when the name is already taken; that case draws a
        // new name, and any other error ends the loop.
        fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd_ >= 0) {
            named_ = name;
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

// A named temporary needs nothing here. An unnamed one gets a random name through its /proc path,
// because link_over's rename needs a name to move from.
int Temporary::name_it() {
    if (!unnamed_) {
        return 0;
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = random_temporary_name(directory_, base_);
        if (::linkat(AT_FDCWD, descriptor_path(fd_).c_str(), AT_FDCWD, name.c_str(),
                     AT_SYMLINK_FOLLOW) == 0) {
            named_ = name;
            unnamed_ = false;
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

// Takes the target name only when it is free. An unnamed file is linked there, and linkat fails
// with EEXIST on an existing name; a named one is moved with rename_no_replace_at. The descriptor
// stays open either way.
int Temporary::link_new(const std::string& target) {
    if (fd_ < 0) {
        return EBADF;
    }
    if (unnamed_) {
        if (::linkat(AT_FDCWD, descriptor_path(fd_).c_str(), AT_FDCWD, target.c_str(),
                     AT_SYMLINK_FOLLOW) != 0) {
            return errno;
        }
        unnamed_ = false;
        return 0;
    }
    const int error = rename_no_replace_at(AT_FDCWD, named_, target);
    if (error == 0) {
        // With named_ empty, discard no longer unlinks anything, so the file now at the target
        // stays.
        named_.clear();
    }
    return error;
}

// The rename swaps in the new file in one step, so readers see either the old file or the new one,
// never a mix.
int Temporary::link_over(const std::string& target) {
    if (fd_ < 0) {
        return EBADF;
    }
    if (const int error = name_it(); error != 0) {
        return error;
    }
    if (const int error = rename_replace_at(AT_FDCWD, named_, target); error != 0) {
        return error;
    }
    named_.clear();
    return 0;
}

// Hands the descriptor to the caller; discard then closes nothing and unlinks only a name still
// held.
int Temporary::take_fd() {
    const int fd = fd_;
    fd_ = -1;
    unnamed_ = false;
    return fd;
}

// An unnamed temporary is gone once it is closed, but a named one must also be unlinked. After
// link_new or link_over succeed, named_ is empty, so the committed file is kept.
void Temporary::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!named_.empty()) {
        ::unlink(named_.c_str());
        named_.clear();
    }
    unnamed_ = false;
}

// --- SafeWrite ---

SafeWrite::SafeWrite(const char* target, ContainerLock* lock)
    : lock_(lock != nullptr ? lock : &own_lock_) {
    // A lock passed in must already hold this exact resolved file, otherwise the result is EINVAL;
    // with none passed, the object takes its own lock. Any failure stops here with last_error_ set
    // and no temporary, so later calls fail on temp_.ok().
    char resolved[PATH_MAX];
    if (::realpath(target, resolved) == nullptr) {
        last_error_ = errno;
        return;
    }
    target_ = resolved;
    if (lock == nullptr) {
        last_error_ = own_lock_.acquire(target_);
    } else if (!lock->held() || lock->file() != target_) {
        last_error_ = EINVAL;
    } else {
        last_error_ = check_may_write(target_);
    }
    if (last_error_ != 0) {
        return;
    }
    struct stat st {};
    if (::stat(target_.c_str(), &st) != 0) {
        last_error_ = errno;
        return;
    }
    // Permission bits, including the set-id and sticky bits, along with owner and group, are kept
    // for commit to give the replacement.
    mode_ = st.st_mode & 07777;
    owner_ = st.st_uid;
    group_ = st.st_gid;
    const std::string directory = directory_of(target_);
    const std::string base = base_name(target_);
    // The clock is read after the lock is held, so a temporary older than this instant was written
    // before this writer held the lock.
    timespec locked_at{};
    ::clock_gettime(CLOCK_REALTIME, &locked_at);
    remove_stale_temporaries(directory, base, locked_at);
    // The temporary starts as 0600 and gets the target's mode only in commit, after its data is
    // complete.
    last_error_ = temp_.create(directory, base, S_IRUSR | S_IWUSR);
}

SafeWrite::~SafeWrite() = default;

// Reads from the temporary, where the new content lives until commit. EINTR retries, and end of
// file stops the loop without an error, so the result may be smaller than count.
std::size_t SafeWrite::read_at(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    std::size_t done = 0;
    while (temp_.ok() && done < count) {
        const ssize_t n =
            ::pread(temp_.fd(), out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n < 0) {
                last_error_ = errno;
            }
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Retries EINTR, and a write of zero bytes counts as EIO. size_ grows to the end of what was
// written even when writing stops early: offset 100 with 50 of 80 bytes written gives size 150.
std::size_t SafeWrite::write_at(std::uint64_t offset, const std::uint8_t* in, std::size_t count) {
    std::size_t done = 0;
    while (temp_.ok() && done < count) {
        const ssize_t n =
            ::pwrite(temp_.fd(), in + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            last_error_ = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (offset + done > size_) {
        size_ = offset + done;
    }
    return done;
}

// Shortens or extends the temporary and sets size_ to match; gives EBADF when there is no
// temporary.
int SafeWrite::resize(std::uint64_t new_size) {
    if (!temp_.ok() || ::ftruncate(temp_.fd(), static_cast<off_t>(new_size)) != 0) {
        last_error_ = temp_.ok() ? errno : EBADF;
        return 1;
    }
    size_ = new_size;
    return 0;
}

int SafeWrite::commit() {
    // A failed constructor has already stored its own error; EBADF is stored only when none was
    // recorded.
    if (!temp_.ok()) {
        if (last_error_ == 0) {
            last_error_ = EBADF;
        }
        return 1;
    }
    const int fd = temp_.fd();
    // The owner first: a change of owner clears the set-id bits.
    if (::fchown(fd, owner_, group_) != 0) {
        ::fchown(fd, static_cast<uid_t>(-1), group_);
    }
    // If the owner cannot be set, the group alone is tried, and failures of both are ignored.
    // fchmod comes after fchown so that set-id bits cleared by the change of owner are given back.
    int error = ::fchmod(fd, mode_) == 0 ? 0 : errno;
    if (error == 0) {
        // The data must be on disk before the rename can make it the target.
        error = ::fdatasync(fd) == 0 ? 0 : errno;
    }
    if (error == 0) {
        // The target must still be the locked and unchanged file; otherwise nothing is replaced
        // and the result is kErrorChanged.
        error = lock_->check_unchanged();
    }
    // The new file is locked before it takes the name, so that the lock
    // goes over with it.
    if (error == 0) {
        error = lock_descriptor(fd);
    }
    // The old file is kept for undo before the rename takes its name.
    KeptVersion kept;
    // kept stays inactive without an undo note and store, so record() is skipped later.
    if (error == 0 && note_ != nullptr && note_->store != nullptr) {
        kept = note_->store->keep_replaced(*lock_, *note_);
    }
    if (error == 0) {
        error = temp_.link_over(target_);
    }
    // On any failure the temporary is discarded, the target stays as it was, and the old lock is
    // still held.
    if (error != 0) {
        last_error_ = error;
        temp_.discard();
        return 1;
    }
    // Makes the rename durable; its result is ignored because the replacement is already visible.
    sync_directory(directory_of(target_));
    // The new file's descriptor, already locked, takes the old one's place, so the old lock ends
    // only now and identity() becomes the new file's.
    lock_->adopt(temp_.take_fd());
    if (kept.active()) {
        // The undo copy is tied to the identity of the file that replaced it.
        kept.record(lock_->identity());
    }
    return 0;
}

// --- NewFileWrite ---

namespace {

// A link to an existing file, written at its target, stays a link.
std::string followed_link(const std::string& target, Target kind) {
    // Only a kFile target that is a symbolic link is resolved, so the rename replaces the link's
    // target and the link stays; a dangling link keeps its own path.
    struct stat st {};
    if (kind != Target::kFile || ::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return target;
    }
    char resolved[PATH_MAX];
    return ::realpath(target.c_str(), resolved) != nullptr ? std::string(resolved) : target;
}

}  // namespace

NewFileWrite::NewFileWrite(const std::string& target, Flush flush, Target target_kind)
    : target_(followed_link(target, target_kind)), flush_(flush), target_kind_(target_kind) {
    // Created with mode 0666, narrowed by the umask as a plain new file would be.
    last_error_ = temp_.create(directory_of(target_), base_name(target_),
                               S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
}

NewFileWrite::~NewFileWrite() = default;

// Allocates the blocks at the start, so a full disk fails here rather than partway through
// writing; a size of 0 reserves nothing.
int NewFileWrite::reserve(std::uint64_t size) {
    if (!temp_.ok()) {
        return last_error_ = EBADF;
    }
    if (size == 0) {
        return 0;
    }
    const int error = ::posix_fallocate(temp_.fd(), 0, static_cast<off_t>(size));
    // File systems without the call still get the size, block by block later.
    if (error == EOPNOTSUPP || error == EINVAL) {
        return ::ftruncate(temp_.fd(), static_cast<off_t>(size)) == 0 ? 0 : (last_error_ = errno);
    }
    return error == 0 ? 0 : (last_error_ = error);
}

int NewFileWrite::write_at(std::uint64_t offset, const std::uint8_t* in, std::size_t count) {
    std::size_t done = 0;
    while (temp_.ok() && done < count) {
        const ssize_t n =
            ::pwrite(temp_.fd(), in + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return last_error_ = n < 0 ? errno : EIO;
        }
        done += static_cast<std::size_t>(n);
    }
    // Gives EBADF when there is no temporary, even for count 0.
    return temp_.ok() ? 0 : (last_error_ = EBADF);
}

// A failed commit drops the temporary; commit_as alone leaves it in place.
int NewFileWrite::commit(bool replace) {
    const int error = commit_as(target_, replace);
    if (error != 0) {
        temp_.discard();
    }
    return error;
}

int NewFileWrite::commit_as(const std::string& target, bool replace) {
    if (!temp_.ok()) {
        return last_error_ = EBADF;
    }
    bool replacing = false;
    struct stat st {};
    // lstat looks at the name itself, so a link at the target is judged as a link and not as its
    // target. Without replace nothing is checked here, and link_new fails if the name is taken.
    if (replace && ::lstat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return last_error_ = EISDIR;
        }
        // An output file never turns a device, FIFO or socket into a plain file.
        if (target_kind_ == Target::kFile && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            return last_error_ = EINVAL;
        }
        // A file this user may not write is not replaced through its directory.
        if (S_ISREG(st.st_mode) &&
            ((st.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0)) {
            return last_error_ = EACCES;
        }
        replacing = true;
    }
    // A file replaced is gone: the new one must be on the disk first.
    const bool durable = flush_ == Flush::kNow || replacing;
    if (durable && ::fdatasync(temp_.fd()) != 0) {
        return last_error_ = errno;
    }
    // replace renames over any existing name; otherwise the name must be free, or EEXIST is
    // returned.
    const int error = replace ? temp_.link_over(target) : temp_.link_new(target);
    if (error != 0) {
        return last_error_ = error;
    }
    if (durable) {
        sync_directory(directory_of(target));
    }
    ::close(temp_.take_fd());
    return 0;
}

// --- the rest ---

int sync_file_system(const std::string& path) {
    // syncfs flushes the whole file system that holds path; O_NONBLOCK keeps open from waiting on
    // a FIFO or device.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    const int error = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

int flush_data(int fd) {
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

// A file system without RENAME_NOREPLACE refuses the flag with EINVAL; ENOSYS and EOPNOTSUPP are
// handled the same way.
int rename_no_replace_at(int dir_fd, const std::string& from, const std::string& to) {
    if (::renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return errno;
    }
    // The file system lacks the flag: a new link cannot replace anything.
    struct stat st {};
    if (::fstatat(dir_fd, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    // A non-directory is linked at the new name, which fails with EEXIST when the name is taken,
    // and then its old name is removed.
    if (!S_ISDIR(st.st_mode)) {
        if (::linkat(dir_fd, from.c_str(), dir_fd, to.c_str(), 0) != 0) {
            return errno;
        }
        return ::unlinkat(dir_fd, from.c_str(), 0) == 0 ? 0 : errno;
    }
    // Directories cannot be hard-linked, so the target name is checked first and then renamed.
    struct stat target {};
    if (::fstatat(dir_fd, to.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    return ::renameat(dir_fd, from.c_str(), dir_fd, to.c_str()) == 0 ? 0 : errno;
}

int link_name(const std::string& existing, const std::string& new_name) {
    return ::link(existing.c_str(), new_name.c_str()) == 0 ? 0 : errno;
}

int rename_replace_at(int dir_fd, const std::string& from, const std::string& to) {
    return ::renameat(dir_fd, from.c_str(), dir_fd, to.c_str()) == 0 ? 0 : errno;
}

// Swaps the two names in one step; both names must exist.
int exchange_names(const std::string& a, const std::string& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

// Returns true when no new file can be made in the directory. Any O_TMPFILE failure other than
// "unsupported" counts as write-protected; otherwise a mkstemp file, mode 0600, is made and
// removed at once.
bool write_protect_test(const std::string& directory) {
    // An unnamed file first: a run killed here leaves nothing behind.
    const int unnamed =
        ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        ::close(unnamed);
        return false;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return true;
    }
    std::string name = directory;
    // "d" and "d/" both give "d/.vellumXXXXXX", whose six X's mkstemp replaces.
    if (name.empty() || name.back() != '/') {
        name += '/';
    }
    name += ".vellumXXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return true;
    }
    ::close(fd);
    ::unlink(name.c_str());
    return false;
}

}  // namespace vellum::files
