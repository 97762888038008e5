// Every option of the 275-byte option table by name, and the one accessor that
// reads it. An option that exists once per panel ("pair") holds the left
// panel's byte at its index and the right panel's at index + 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vellum::loader {

inline constexpr std::size_t kOptionTableSize = 275;

enum class Option : std::uint16_t {
    PutFilesOnDirTrack = 0,   // "Include directory tracks as file space"
    LongFileNames = 74,       // "Use Windows long file names"
    LongDestNames = 87,       // "Use long C64 dest names"
    ShowLowercase = 96,       // "Show C64 names in lowercase"
    InterleaveD64 = 40,
    DefaultExtendedDos = 55,
    WipeDeletedFiles = 57,
    InterleaveD71 = 97,
    AutoDetectDos = 130,
};

// The table as the program state owns it; every read goes through a name, so
// no index can fall outside the table.
class OptionTable {
public:
    explicit OptionTable(std::span<std::uint8_t, kOptionTableSize> bytes) : bytes_(bytes) {}

    std::uint8_t& operator[](Option option) const { return bytes_[index(option)]; }
    // A per-panel option: side 0 left, 1 right.
    std::uint8_t& at(Option option, int side) const {
        return bytes_[index(option) + (side == 1 ? 1 : 0)];
    }
    std::span<std::uint8_t, kOptionTableSize> bytes() const { return bytes_; }

private:
    static constexpr std::size_t index(Option option) { return static_cast<std::size_t>(option); }
    std::span<std::uint8_t, kOptionTableSize> bytes_;
};

}  // namespace vellum::loader
