#pragma once
// An image changed as a whole: read into memory, changed there, and put back
// through a temporary that replaces the file only when complete, so a failed
// change leaves the file as it was.
#include <cstdint>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "files/container_lock.h"

namespace vellum::files {

struct ChangeNote;

// The most a file read whole may hold: the largest container there is (a
// 16 MB CMD hard-disk image) and so more than any C64 file can be.
inline constexpr std::uint64_t kMaxWholeFile = 16u << 20;

// 0 read, else the errno: a FIFO, device or directory is refused (EINVAL)
// without being opened for reading, and a file larger than `limit` (EFBIG)
// is not read at all.
int load_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes,
                    std::uint64_t limit = kMaxWholeFile);
// The same refusals, but a file longer than `limit` is cut there rather than
// refused: for readers that only ever look at the start.
int load_file_start(const std::string& path, std::vector<std::uint8_t>& bytes, std::uint64_t limit);
// The first `limit` bytes of a file (all of a shorter one), read through the
// table. False when the table cannot open it.
bool read_file_start(FileTable& table, const std::string& path, std::uint64_t limit,
                     std::vector<std::uint8_t>& bytes);
// 0 written, else the errno (the file unchanged). A link is followed. With
// `lock`, the caller locked the file before it read it; with `note`, the
// version replaced is kept in the note's undo store.
int save_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                    ContainerLock* lock = nullptr, ChangeNote* note = nullptr);

}  // namespace vellum::files
