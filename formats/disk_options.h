#pragma once
// The settings the disk operations follow, handed in by the caller; the
// defaults are the program's.
#include <cstdint>

namespace vellum::formats {

struct DiskOptions {
    // The directory track (and D71 track 53) may hold file blocks, and their
    // free blocks count in blocks free.
    bool put_files_on_dir_track = false;
    int interleave_d64 = 10;
    int interleave_d71 = 6;
    // The 40-track DOS taken when the DOS-type question is cancelled (0-2).
    std::uint8_t default_extended_dos = 0;
    // A deleted file's blocks and entry are zeroed.
    bool wipe_deleted_files = false;
    // Off: the DOS type of every 40-track D64 is asked for.
    bool auto_detect_dos = false;
};

}  // namespace vellum::formats
