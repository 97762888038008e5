/*
 * Reads a regular file into a byte vector, either whole or only its start, reads a file's start
 * through a FileTable, and writes a whole buffer back through SafeWrite. Both direct loaders share
 * load_regular_file and differ only past the limit: kRefuse fails with EFBIG, kCut stops there.
 * Saving hands the note to SafeWrite before writing, then writes everything at offset 0 and
 * commits.
 */
#include "files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/safe_write.h"

namespace vellum::files {

namespace {

constexpr std::size_t kChunk = 65536;

enum class OverLimit { kRefuse, kCut };

int load_regular_file(const std::string& path, std::vector<std::uint8_t>& bytes,
                      std::uint64_t limit, OverLimit over) {
    bytes.clear();
    // Non-blocking, so that a FIFO never holds the open up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return errno;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const auto size = regular ? static_cast<std::uint64_t>(st.st_size) : 0;
    // The size checked here is the one fstat saw at open. A non-regular file gives EINVAL before
    // any read, and under kRefuse a file already over the limit gives EFBIG.
    if (!regular || (over == OverLimit::kRefuse && size > limit)) {
        ::close(fd);
        return !regular ? EINVAL : EFBIG;
    }
    // Read straight into place at the size the file has; a file that grows
    // meanwhile is read on, no further than the limit.
    bytes.resize(static_cast<std::size_t>(std::min(size, limit)));
    std::size_t done = 0;
    int error = 0;
    std::uint8_t chunk[kChunk];
    // Bytes are read straight into the presized vector while done is below its size, and into
    // chunk and appended once past it. Example with a file of 100 bytes at fstat that grows to
    // 150, limit 120: kCut caps room at 120-100=20, then room 0 ends the loop with 120 bytes;
    // kRefuse reads 50 into chunk, 150>120, EFBIG.
    for (;;) {
        const bool in_place = done < bytes.size();
        std::uint8_t* into = in_place ? bytes.data() + done : chunk;
        std::size_t room = in_place ? bytes.size() - done : sizeof chunk;
        if (!in_place && over == OverLimit::kCut) {
            room = static_cast<std::size_t>(std::min<std::uint64_t>(room, limit - done));
            if (room == 0) {
                break;
            }
        }
        const ssize_t n = ::read(fd, into, room);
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
        if (!in_place) {
            if (done + static_cast<std::size_t>(n) > limit) {
                error = EFBIG;
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        done += static_cast<std::size_t>(n);
    }
    // A file that shrank, or a read error, leaves done below the presized length, so the unread
    // tail is trimmed off.
    bytes.resize(std::min(done, bytes.size()));
    ::close(fd);
    return error;
}

}  // namespace

int load_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes,
                    std::uint64_t limit) {
    return load_regular_file(path, bytes, limit, OverLimit::kRefuse);
}

int load_file_start(const std::string& path, std::vector<std::uint8_t>& bytes,
                    std::uint64_t limit) {
    return load_regular_file(path, bytes, limit, OverLimit::kCut);
}

bool read_file_start(FileTable& table, const std::string& path, std::uint64_t limit,
                     std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const int handle = table.open_file(path.c_str(), "RB");
    if (handle < 0) {
        return false;
    }
    bytes.resize(
        static_cast<std::size_t>(std::min<std::uint64_t>(table.file_length(handle), limit)));
    bytes.resize(table.read_block(handle, static_cast<std::uint32_t>(bytes.size()), bytes.data()));
    table.close_file(handle);
    return true;
}

int save_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                    ContainerLock* lock, ChangeNote* note) {
    SafeWrite out(path.c_str(), lock);
    out.keep_previous(note);
    // Any SafeWrite failure that leaves no errno is reported as EIO, so callers always get a
    // nonzero code on failure.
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

}  // namespace vellum::files
