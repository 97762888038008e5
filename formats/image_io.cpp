/*
 * Backs ImageIo with a byte vector under the same bounds as a file: reads are clipped at the end,
 * writes must fit inside the current size, and only resize changes the size, zero-filling any
 * growth.
 */
#include "formats/image_io.h"

#include <algorithm>

namespace vellum::formats {

std::size_t MemoryImage::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset >= bytes_.size()) {
        return 0;
    }
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), bytes_.size() - offset));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
    return n;
}

std::size_t MemoryImage::write_at(std::uint64_t offset, std::span<const std::uint8_t> in) {
    // Counted before the checks, so refused writes are counted too.
    ++write_calls_;
    if (!writable_ || offset > bytes_.size() || in.size() > bytes_.size() - offset) {
        return 0;
    }
    std::copy(in.begin(), in.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    return in.size();
}

int MemoryImage::resize(std::uint64_t new_size) {
    // On refusal the contents and size stay unchanged.
    if (!writable_ || new_size > bytes_.max_size()) {
        return 1;
    }
    bytes_.resize(static_cast<std::size_t>(new_size), 0);
    return 0;
}

}  // namespace vellum::formats
