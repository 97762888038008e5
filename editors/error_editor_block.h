#pragma once
// The error block of a disk image without the screen: its size, the grid
// character and the two value cycles of an error byte, and appending, saving
// and removing the block.
#include <cstdint>

#include "formats/disk_image.h"

namespace vellum::editors {

inline constexpr std::uint8_t kNoError = 1;
inline constexpr std::uint8_t kFirstDriveError = 2;  // drive error 20
inline constexpr std::uint8_t kLastDriveError = 11;  // drive error 29
inline constexpr std::uint8_t kDriveError74 = 15;

struct ErrorBlockSizes {
    std::uint64_t data_part = 0;    // every block
    std::uint64_t error_block = 0;  // one byte per block
};
ErrorBlockSizes error_block_sizes(const formats::DiskImage& image);

// The cell character of an error byte.
std::uint8_t error_character(std::uint8_t value);
// Keypad +: 1, 2 ... 11, 15, 1. Keypad -: the same backwards.
std::uint8_t next_error_value(std::uint8_t value);
std::uint8_t previous_error_value(std::uint8_t value);
// The error byte of a typed key (Space, 0-9, F/f); false for other keys.
bool error_value_for_key(std::uint8_t key, std::uint8_t& value);

// Grows the file to data part + error block and writes the error map full of
// kNoError; sets the error bytes flag. 1 when it failed: the file keeps its
// old size and the descriptor is unchanged.
int append_error_block(formats::ImageIo& io, formats::DiskImage& image);
// Writes the error map at the end of the data part. 0 done, 1 failed.
int write_error_block(formats::ImageIo& io, const formats::DiskImage& image);
// Cuts the file to its data part and clears the flag. 1 when it failed.
int remove_error_block(formats::ImageIo& io, formats::DiskImage& image);

}  // namespace vellum::editors
