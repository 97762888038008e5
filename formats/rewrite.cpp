/*
 * Helpers for rewrites that rebuild a file in a growing output image: appending given bytes, zeros
 * or a copied range of another image, and reporting the bytes moved to a prompter's progress
 * window. append_range drives both append_bytes and RewriteProgress::step, one buffer at a time.
 */
#include "formats/rewrite.h"

#include <algorithm>
#include <array>

namespace vellum::formats {

int append_bytes(ImageIo& to, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return 0;
    }
    const std::uint64_t at = to.size();
    // Grows first, then writes at the old end; a failed resize or a short write both give 1.
    if (to.resize(at + bytes.size()) != 0) {
        return 1;
    }
    return to.write_at(at, bytes) == bytes.size() ? 0 : 1;
}

int append_zeros(ImageIo& to, std::uint64_t count) {
    // A resize fills with zero bytes already.
    return count == 0 ? 0 : to.resize(to.size() + count);
}

void RewriteProgress::step(std::uint64_t bytes) {
    done += bytes;
    if (total > 0) {
        // Scaled to int range: the bar only needs the ratio.
        const std::uint64_t scale = total > 0x7FFFFFFF ? total / 0x7FFFFFFF + 1 : 1;
        prompter.progress(title, text, static_cast<int>(done / scale),
                          static_cast<int>(total / scale));
    }
}

void RewriteProgress::close() {
    // 1 of 1 meets done >= total, which closes the window.
    prompter.progress(title, text, 1, 1);
}

int append_range(ImageIo& from, std::uint64_t offset, std::uint64_t length, ImageIo& to,
                 RewriteProgress* progress) {
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(length, kRewriteBuffer)));
    while (length > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
        const std::size_t got = from.read_at(offset, std::span(buffer.data(), want));
        // A source that ends early stops the copy without error; the missing bytes are not
        // appended.
        if (got == 0) {
            return 0;
        }
        if (append_bytes(to, std::span<const std::uint8_t>(buffer.data(), got)) != 0) {
            return 1;
        }
        offset += got;
        length -= got;
        if (progress != nullptr) {
            progress->step(got);
        }
        if (got < want) {
            return 0;
        }
    }
    return 0;
}

}  // namespace vellum::formats
