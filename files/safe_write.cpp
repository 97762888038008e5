#include "files/safe_write.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>

namespace vellum::files {

namespace {

// Closes and removes an unfinished temporary.
void discard_temporary(int& fd, std::string& temp) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!temp.empty()) {
        ::unlink(temp.c_str());
        temp.clear();
    }
}

}  // namespace

SafeWrite::SafeWrite(const char* target) {
    char resolved[PATH_MAX];
    if (::realpath(target, resolved) == nullptr) {
        last_error_ = errno;
        return;
    }
    struct stat st {};
    if (::stat(resolved, &st) != 0 || !S_ISREG(st.st_mode)) {
        last_error_ = errno != 0 ? errno : EINVAL;
        return;
    }
    target_ = resolved;
    mode_ = st.st_mode & 07777;
    const std::size_t slash = target_.rfind('/');
    // mkostemp creates with O_CREAT | O_EXCL under a name no other file has.
    temp_ = target_.substr(0, slash + 1) + "." + target_.substr(slash + 1) + ".XXXXXX";
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        last_error_ = errno;
        temp_.clear();
    }
}

SafeWrite::~SafeWrite() {
    discard();
}

void SafeWrite::discard() {
    discard_temporary(fd_, temp_);
}

std::size_t SafeWrite::read_at(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    std::size_t done = 0;
    while (fd_ >= 0 && done < count) {
        const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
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

std::size_t SafeWrite::write_at(std::uint64_t offset, const std::uint8_t* in, std::size_t count) {
    std::size_t done = 0;
    while (fd_ >= 0 && done < count) {
        const ssize_t n = ::pwrite(fd_, in + done, count - done, static_cast<off_t>(offset + done));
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

int SafeWrite::resize(std::uint64_t new_size) {
    if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(new_size)) != 0) {
        last_error_ = fd_ < 0 ? EBADF : errno;
        return 1;
    }
    size_ = new_size;
    return 0;
}

int SafeWrite::commit() {
    if (fd_ < 0) {
        return 1;
    }
    int status = 0;
    if (::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0) {
        status = 1;
    }
    if (::close(fd_) != 0) {
        status = 1;
    }
    fd_ = -1;
    if (status == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        status = 1;
    }
    if (status != 0) {
        last_error_ = errno;
        discard();
        return 1;
    }
    temp_.clear();
    // The rename itself is made durable with the directory.
    const std::string directory = target_.substr(0, target_.rfind('/') + 1);
    const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return 0;
}

NewFileWrite::NewFileWrite(const std::string& target) : target_(target) {
    const std::size_t slash = target_.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::random_device random;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = directory + "." + base + ".";
        for (int i = 0; i < 8; ++i) {
            name += kLetters[random() % (sizeof kLetters - 1)];
        }
        fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ >= 0) {
            temp_ = name;
            return;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    last_error_ = errno;
}

NewFileWrite::~NewFileWrite() {
    discard();
}

void NewFileWrite::discard() {
    discard_temporary(fd_, temp_);
}

int NewFileWrite::reserve(std::uint64_t size) {
    if (fd_ < 0) {
        return last_error_ = EBADF;
    }
    if (size == 0) {
        return 0;
    }
    const int error = ::posix_fallocate(fd_, 0, static_cast<off_t>(size));
    // File systems without the call still get the size, block by block later.
    if (error == EOPNOTSUPP || error == EINVAL) {
        return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? 0 : (last_error_ = errno);
    }
    return error == 0 ? 0 : (last_error_ = error);
}

int NewFileWrite::write_at(std::uint64_t offset, const std::uint8_t* in, std::size_t count) {
    std::size_t done = 0;
    while (fd_ >= 0 && done < count) {
        const ssize_t n = ::pwrite(fd_, in + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return last_error_ = n < 0 ? errno : EIO;
        }
        done += static_cast<std::size_t>(n);
    }
    return fd_ >= 0 ? 0 : (last_error_ = EBADF);
}

int NewFileWrite::commit(bool replace) {
    if (fd_ < 0) {
        return last_error_ = EBADF;
    }
    int error = ::fdatasync(fd_) == 0 ? 0 : errno;
    if (::close(fd_) != 0 && error == 0) {
        error = errno;
    }
    fd_ = -1;
    struct stat st {};
    if (error == 0 && replace && ::lstat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = EISDIR;
        } else if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
            error = EACCES;
        }
    }
    if (error == 0) {
        if (replace) {
            error = ::rename(temp_.c_str(), target_.c_str()) == 0 ? 0 : errno;
        } else {
            error = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(),
                                RENAME_NOREPLACE) == 0
                        ? 0
                        : errno;
            // Without the call, a hard link is taken only when the name is free.
            if (error == EINVAL || error == ENOSYS) {
                error = ::link(temp_.c_str(), target_.c_str()) == 0 ? 0 : errno;
                if (error == 0) {
                    ::unlink(temp_.c_str());
                }
            }
        }
    }
    if (error != 0) {
        last_error_ = error;
        discard();
        return error;
    }
    // The data is on the disk before the name points at it; the rename
    // itself is left to the file system's own journal.
    temp_.clear();
    return 0;
}

int create_new_file(const char* name) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    return 0;
}

bool write_protect_test(const std::string& directory) {
    std::string name = directory;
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
