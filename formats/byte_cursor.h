#pragma once
// Reads a container byte by byte through a window, never past its end: the
// listings of LNX and the other archives walk their directories with it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/image_io.h"

namespace vellum::formats {

class ByteCursor {
  public:
    explicit ByteCursor(ImageIo& io) : io_(io), length_(io.size()) {}
    // The byte at the position, or -1 at the end of the file.
    int peek() {
        if (pos >= length_) {
            return -1;
        }
        if (pos < window_start_ || pos >= window_start_ + window_size_) {
            window_start_ = pos;
            window_size_ = io_.read_at(pos, window_);
            if (window_size_ == 0) {
                return -1;
            }
        }
        return window_[static_cast<std::size_t>(pos - window_start_)];
    }
    int get() {
        const int c = peek();
        if (c >= 0) {
            ++pos;
        }
        return c;
    }
    // Bytes up to (and consuming) `stop`, at most `keep` of them kept; false
    // when the file ended first.
    bool read_until(std::uint8_t stop, std::string& out, std::size_t keep) {
        out.clear();
        while (true) {
            const int c = get();
            if (c < 0) {
                return false;
            }
            if (c == stop) {
                return true;
            }
            if (out.size() < keep) {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    std::uint64_t length() const { return length_; }
    std::uint64_t pos = 0;

  private:
    ImageIo& io_;
    std::uint64_t length_;
    std::array<std::uint8_t, 16384> window_{};
    std::uint64_t window_start_ = 0;
    std::size_t window_size_ = 0;
};

}  // namespace vellum::formats
