#pragma once
// Indices of the option-table bytes the disk formats read, and the table view they take.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vellum::formats {

inline constexpr std::size_t kOptionTableSize = 275;

// The option table is owned by the program state; formats only borrow it.
using OptionTable = std::span<std::uint8_t, kOptionTableSize>;
using ConstOptionTable = std::span<const std::uint8_t, kOptionTableSize>;

inline constexpr std::size_t kOptPutFilesOnDirTrack = 0;
inline constexpr std::size_t kOptInterleaveD64 = 40;
inline constexpr std::size_t kOptDefaultExtendedDos = 55;
inline constexpr std::size_t kOptWipeDeletedFiles = 57;
inline constexpr std::size_t kOptInterleaveD71 = 97;
inline constexpr std::size_t kOptAutoDetectDos = 130;

}  // namespace vellum::formats
