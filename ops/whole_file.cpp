/*
 * Loads a regular file whole within a byte limit, and saves a buffer whole through SafeWrite. Both
 * directions return an errno, or 0 on success.
 */
#include "ops/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/safe_write.h"

namespace vellum::ops {

int load_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes,
                    std::uint64_t limit) {
    bytes.clear();
    // Non-blocking, so that a FIFO never holds the open up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return errno;
    }
    struct stat st {};
    // Type and size are checked on the open descriptor, so the file read is the one that was
    // checked. A file that is not regular gives EINVAL; one over the limit gives EFBIG.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > limit) {
        const int error = !S_ISREG(st.st_mode) ? EINVAL : EFBIG;
        ::close(fd);
        return error;
    }
    std::uint8_t chunk[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // An interrupted read is retried, and a read of 0 bytes ends the loop.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) {
            break;
        }
        // A file still growing is read no further than the limit.
        if (bytes.size() + static_cast<std::size_t>(n) > limit) {
            error = EFBIG;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return error;
}

int save_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                    files::ContainerLock* lock) {
    files::SafeWrite out(path.c_str(), lock);
    if (!out.ok()) {
        return out.last_error() != 0 ? out.last_error() : EIO;
    }
    // A short write counts as a failure. Each failing step returns the writer's errno, or EIO when
    // it reports none.
    if (out.write_at(0, bytes.data(), bytes.size()) != bytes.size()) {
        return out.last_error() != 0 ? out.last_error() : EIO;
    }
    if (out.commit() != 0) {
        return out.last_error() != 0 ? out.last_error() : EIO;
    }
    return 0;
}

}  // namespace vellum::ops
