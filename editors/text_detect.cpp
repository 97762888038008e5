/*
 * Makes two guesses from a file's first bytes: whether the file is UTF-16 with a low-byte-first
 * mark, and whether its bytes look more binary than text. Neither test reads past its own limit.
 */
#include "editors/text_detect.h"

#include <algorithm>

namespace vellum::editors {

bool looks_like_unicode(std::span<const std::uint8_t> head, std::uint64_t file_length) {
    if (file_length % 2 != 0 || head.size() < 2 || head[0] != 0xFF || head[1] != 0xFE) {
        return false;
    }
    const std::size_t end = std::min(head.size(), kUnicodeTestBytes);
    std::size_t pairs = 0;
    std::size_t zero_high = 0;
    for (std::size_t i = 2; i + 1 < end; i += 2) {
        ++pairs;
        if (head[i + 1] == 0) {
            ++zero_high;
        }
    }
    // For a full 4096-byte head there are 2047 pairs after the mark, so at least 512 zero high
    // bytes are needed.
    return zero_high * 4 > pairs;
}

bool looks_binary(std::span<const std::uint8_t> head, bool utf8) {
    const std::size_t end = std::min(head.size(), kModeTestBytes);
    std::size_t text = 0;
    std::size_t binary = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const std::uint8_t b = head[i];
        if ((b >= 0x20 && b <= 0x7D) || b == 0x0A || b == 0x0D || (utf8 && b >= 0x80)) {
            ++text;
        } else if (b >= 0x80 || b < 0x20) {
            ++binary;
        }
    }
    return text < binary;
}

}  // namespace vellum::editors
