#include "ops/staged_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

namespace vellum::ops {

namespace {

// A link is written at its target and stays a link.
std::string resolved_target(const std::string& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char buffer[PATH_MAX];
        if (::realpath(target.c_str(), buffer) != nullptr) {
            return buffer;
        }
    }
    return target;
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int rename_no_replace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
#endif
    // Without renameat2: a hard link fails on an existing name.
    if (::link(from, to) != 0) {
        return -1;
    }
    ::unlink(from);
    return 0;
}

}  // namespace

StagedFiles::~StagedFiles() {
    discard();
}

void StagedFiles::discard() {
    for (const Entry& e : entries_) {
        ::unlink(e.temp.c_str());
    }
    entries_.clear();
}

int StagedFiles::stage(const std::string& target, std::span<const std::uint8_t> bytes,
                       bool replace) {
    const std::string real = resolved_target(target);
    const std::string dir = directory_of(real);
    static std::random_device device;
    std::mt19937 rng(device());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = dir + "/.vellum-" + std::to_string(rng() % 100000000u) + ".tmp";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            error_ = errno;
            return 1;
        }
        const bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
        if (!ok) {
            error_ = errno;
        }
        if (::close(fd) != 0 && ok) {
            error_ = errno;
            ::unlink(temp.c_str());
            return 1;
        }
        if (!ok) {
            ::unlink(temp.c_str());
            return 1;
        }
        entries_.push_back({temp, real, replace});
        return 0;
    }
    error_ = EEXIST;
    return 1;
}

int StagedFiles::commit() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        const int r = e.replace ? ::rename(e.temp.c_str(), e.target.c_str())
                                : rename_no_replace(e.temp.c_str(), e.target.c_str());
        if (r != 0) {
            error_ = errno;
            entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(i));
            discard();
            return 1;
        }
    }
    entries_.clear();
    return 0;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool path_exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace vellum::ops
