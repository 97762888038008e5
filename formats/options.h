#pragma once
// The option table as a plain byte view. Nothing in formats reads it: the disk
// operations take DiskOptions. The aliases stay while panels still name the
// table through them.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vellum::formats {

inline constexpr std::size_t kOptionTableSize = 275;

using OptionTable = std::span<std::uint8_t, kOptionTableSize>;
using ConstOptionTable = std::span<const std::uint8_t, kOptionTableSize>;

}  // namespace vellum::formats
