/*
 * Sizes the error block from the image's block count, maps error bytes to grid characters and
 * typed keys, steps them through a value cycle, and writes, appends or cuts the block through
 * ImageIo. The DiskImage's error_map and error_bytes flag are kept in step with the file: append
 * grows the file and then writes an all-kNoError map through write_error_block, while remove
 * truncates the file and resets both.
 */
#include "editors/error_editor_block.h"

#include <algorithm>
#include <span>

namespace vellum::editors {

namespace fm = formats;

ErrorBlockSizes error_block_sizes(const fm::DiskImage& image) {
    const auto blocks = static_cast<std::uint64_t>(fm::total_blocks(image));
    return ErrorBlockSizes{blocks * fm::kSectorSize, blocks};
}

// kNoError gets its own mark, 2-11 show as '0'-'9', and any other value below 16 shows as a hex
// digit, e.g. 15 as 'F', which is also the key that sets it.
std::uint8_t error_character(std::uint8_t value) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    if (value == kNoError) {
        return 0xFA;
    }
    if (value >= kFirstDriveError && value <= kLastDriveError) {
        return static_cast<std::uint8_t>('0' + value - kFirstDriveError);
    }
    if (value < 16) {
        return static_cast<std::uint8_t>(kHexDigits[value]);
    }
    // Values no drive reports.
    return '?';
}

// Worked cycle: next(11) is 15, next(15) wraps to 1, and 12, 13 and 14 all go to 15.
std::uint8_t next_error_value(std::uint8_t value) {
    const int next = value + 1;
    if (next > 15) {
        return kNoError;
    }
    return next >= 12 ? kDriveError74 : static_cast<std::uint8_t>(next);
}

// previous(1) wraps to 15, and previous(15) gives 14, which is clamped to 11.
std::uint8_t previous_error_value(std::uint8_t value) {
    const auto previous = static_cast<std::uint8_t>(value - 1);
    if (previous == 0) {
        return kDriveError74;
    }
    return previous >= 14 ? kLastDriveError : previous;
}

bool error_value_for_key(std::uint8_t key, std::uint8_t& value) {
    if (key == ' ') {
        value = kNoError;
    } else if (key >= '0' && key <= '9') {
        value = static_cast<std::uint8_t>(key - '0' + kFirstDriveError);
    } else if (key == 'F' || key == 'f') {
        value = kDriveError74;
    } else {
        return false;
    }
    return true;
}

namespace {

// Never more bytes than the map holds, even when the image counts more blocks.
std::span<const std::uint8_t> error_map_bytes(const fm::DiskImage& image) {
    const auto blocks = std::min<std::size_t>(static_cast<std::size_t>(fm::total_blocks(image)),
                                              image.error_map.size());
    return std::span<const std::uint8_t>(image.error_map.data(), blocks);
}

}  // namespace

int write_error_block(fm::ImageIo& io, const fm::DiskImage& image) {
    const auto bytes = error_map_bytes(image);
    return io.write_at(fm::error_bytes_position(image), bytes) == bytes.size() ? 0 : 1;
}

int append_error_block(fm::ImageIo& io, fm::DiskImage& image) {
    const std::uint64_t old_size = io.size();
    const ErrorBlockSizes sizes = error_block_sizes(image);
    if (io.resize(image.header_size + sizes.data_part + sizes.error_block) != 0) {
        return 1;
    }
    // The map is saved and restored so that a failed write leaves the descriptor as it was; the
    // file is then cut back to its old size.
    const auto kept_map = image.error_map;
    image.error_map.fill(kNoError);
    if (write_error_block(io, image) != 0) {
        image.error_map = kept_map;
        io.resize(old_size);
        return 1;
    }
    image.error_bytes = true;
    return 0;
}

int remove_error_block(fm::ImageIo& io, fm::DiskImage& image) {
    if (io.resize(image.header_size + error_block_sizes(image).data_part) != 0) {
        return 1;
    }
    image.error_bytes = false;
    image.error_map.fill(kNoError);
    return 0;
}

}  // namespace vellum::editors
