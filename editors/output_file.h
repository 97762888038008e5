#pragma once
// A new text file written front to back: the bytes collect in a buffer and go
// into a temporary beside the target, which takes the target's name only when
// complete. Dropped without finish(), nothing is left behind.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/safe_write.h"

namespace vellum::editors {

class OutputFile {
  public:
    explicit OutputFile(const std::string& target);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The temporary could be created.
    bool ok() const { return file_.ok(); }
    void put(std::uint8_t b) {
        buffer_.push_back(b);
        if (buffer_.size() >= kBufferSize) {
            flush();
        }
    }
    void write(std::string_view bytes);
    // Writes the rest and renames the temporary to the target (over an
    // existing file only with `replace`). 0 done, else the errno of the
    // first failure; the target is then as it was.
    int finish(bool replace);
    // errno of the first failed write (0 when none).
    int error() const { return error_; }

  private:
    static constexpr std::size_t kBufferSize = 64 * 1024;
    void flush();

    files::NewFileWrite file_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t written_ = 0;
    int error_ = 0;
};

}  // namespace vellum::editors
