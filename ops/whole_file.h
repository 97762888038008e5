#pragma once
// An image changed as a whole: read into memory, changed there, and put back
// through a temporary that replaces the file only when complete, so a failed
// change leaves the file as it was.
#include <cstdint>
#include <string>
#include <vector>

#include "files/container_lock.h"

namespace vellum::ops {

// The most a file read whole may hold: the largest container there is (a
// 16 MB CMD hard-disk image) and so more than any C64 file can be.
inline constexpr std::uint64_t kMaxWholeFile = 16u << 20;

// 0 read, else the errno: a FIFO, device or directory is refused (EINVAL)
// without being opened for reading, and a file larger than `limit` (EFBIG)
// is not read at all.
int load_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes,
                    std::uint64_t limit = kMaxWholeFile);
// 0 written, else the errno (the file unchanged). A link is followed. With
// `lock`, the caller locked the file before it read it.
int save_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                    files::ContainerLock* lock = nullptr);

}  // namespace vellum::ops
