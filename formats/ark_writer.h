#pragma once
// Writing an ARK archive: a directory sized for the run's files, then each
// file's data in whole 254-byte blocks. A REL file keeps its data and the
// last of its side-sector blocks, as other ARK tools store them.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/archives.h"
#include "formats/image_io.h"

namespace vellum::formats {

struct ArkFileInfo {
    std::string name;  // PETSCII, at most 16 bytes kept
    std::uint8_t type = 0x82;
    std::uint8_t record_length = 0;  // REL files
};

enum class ArkStatus {
    kOk,
    kTooManyFiles,  // more than 255 in one run
    kWriteFailed,
    kNoFile,  // no file begun, or the run not created
};

// The entry bytes and blocks a file of `size` bytes gets.
struct ArkEntryLayout {
    std::uint32_t data_blocks = 0;
    std::uint32_t last = 0;
    std::uint32_t side_blocks = 0;  // REL: counted, only the last one stored
    std::uint8_t side_last = 0;     // REL: the last used byte of the last side sector
};
ArkEntryLayout ark_entry_layout(std::uint64_t size, bool rel);

class ArkWriter {
  public:
    // `io` is the new archive's file, empty and writable.
    explicit ArkWriter(ImageIo& io) : io_(io) {}

    // Lays out the directory for a run of `files` files (1-255).
    ArkStatus create(int files);
    ArkStatus begin_file(const ArkFileInfo& info);
    ArkStatus write(std::span<const std::uint8_t> bytes);
    // Drops the file being written; the archive stays as it was.
    void abandon_file();
    // Appends the file's blocks and writes its entry at `entry_number` (1 on
    // with `separate`, a one-file archive per file).
    ArkStatus finish_ark_entry(int entry_number, bool separate);
    // Ends the run. With fewer files than laid out, the count and directory
    // hold those written and the data moves down when fewer directory blocks
    // suffice. With none the archive is emptied (the caller removes it).
    ArkStatus close();
    // Cuts the archive back to nothing (the caller removes it).
    void cancel();
    int written() const { return static_cast<int>(entries_.size()); }

  private:
    ArkStatus append(std::span<const std::uint8_t> bytes);
    ImageIo& io_;
    int files_ = 0;
    bool created_ = false;
    bool in_file_ = false;
    ArkFileInfo info_;
    std::vector<std::uint8_t> data_;
    std::vector<std::array<std::uint8_t, ark::kEntrySize>> entries_;  // in data order
};

}  // namespace vellum::formats
