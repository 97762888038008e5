#include "ops/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/safe_write.h"

namespace vellum::ops {

int load_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    std::uint8_t chunk[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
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
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return error;
}

int save_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    files::SafeWrite out(path.c_str());
    if (!out.ok()) {
        return out.last_error() != 0 ? out.last_error() : EIO;
    }
    if (out.write_at(0, bytes.data(), bytes.size()) != bytes.size()) {
        return out.last_error() != 0 ? out.last_error() : EIO;
    }
    if (out.commit() != 0) {
        return out.last_error() != 0 ? out.last_error() : EIO;
    }
    return 0;
}

}  // namespace vellum::ops
