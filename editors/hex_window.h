#pragma once
// The hex editor's block window: 16384 bytes of the file held at a time,
// with a map of the bytes changed in it so that writing back touches only
// those, never past the file's end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/image_io.h"

namespace vellum::editors {

inline constexpr std::size_t kBlockSize = 16384;
// Moving forward or back keeps 5000 bytes of the old window.
inline constexpr std::uint64_t kWindowStep = 11384;
// Files this long or longer are not shown.
inline constexpr std::uint64_t kMaxHexFileSize = 0x100000000ull;

enum class WriteBack { kNothing, kWritten, kFailed };

class HexWindow {
  public:
    explicit HexWindow(formats::ImageIo& io) : io_(io), length_(io.size()) {}

    std::uint64_t length() const { return length_; }
    std::uint64_t start() const { return start_; }
    std::uint64_t end() const { return end_; }
    bool modified() const { return modified_; }
    bool writable() const { return io_.writable(); }
    formats::ImageIo& io() const { return io_; }
    bool holds(std::uint64_t offset) const { return offset >= start_ && offset < end_; }
    // Whether [first, first + count) lies in the window.
    bool holds_range(std::uint64_t first, std::uint64_t count) const {
        return first >= start_ && count <= end_ - first && first <= end_;
    }

    // Reads the window from `offset` (the changes not written are dropped).
    void load(std::uint64_t offset);
    // Where the window goes for a step forward or back; false when it stays.
    bool forward_target(std::uint64_t& offset) const;
    bool back_target(std::uint64_t& offset) const;
    // Where the window goes so that [first, last] is inside it: a step when
    // that is enough, else from `first` (cut so that a window ending at the
    // file's end is full). False when the range is held already.
    bool target_for(std::uint64_t first, std::uint64_t last, std::uint64_t& offset) const;

    // A byte inside the window.
    std::uint8_t at(std::uint64_t offset) const { return buffer_[offset - start_]; }
    void set(std::uint64_t offset, std::uint8_t value);

    // Writes every changed byte back, run by run. On failure the changes and
    // the modified flag stay.
    WriteBack write_back();
    // Forgets the changes (the bytes shown stay until the window moves).
    void drop_changes();

  private:
    formats::ImageIo& io_;
    std::uint64_t length_;
    std::uint64_t start_ = 0;
    std::uint64_t end_ = 0;
    bool modified_ = false;
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(kBlockSize);
    std::vector<bool> dirty_ = std::vector<bool>(kBlockSize);
};

}  // namespace vellum::editors
