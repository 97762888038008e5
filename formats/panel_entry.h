#pragma once
// One row of a listing, as every directory and container reader fills it; the
// panel keeps its own state (the tag) beside it.
#include <array>
#include <cstdint>
#include <string_view>

namespace vellum::formats {

inline constexpr int kMaxPanelEntries = 800;
inline constexpr std::uint8_t kDirectoryMark = 0x10;

struct PanelEntry {
    // Host: base name; container: C64 name as PETSCII without the 0xA0 padding.
    std::array<char, 18> name{};
    // Host: extension; container: file type name.
    std::array<char, 5> type_text{};
    std::uint64_t size = 0;  // host files may pass 4 GiB
    std::uint8_t attributes = 0;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    std::uint8_t track = 0;
    std::uint8_t sector = 0;
    std::uint8_t record_length = 0;
    std::uint8_t geos_flag = 0;
    std::uint8_t geos_structure = 0;
    std::uint8_t info_track = 0;
    std::uint8_t info_sector = 0;
    std::uint8_t minute = 0;
    // Tape rows: the slot's entry type (1 a normal file, above 1 a snapshot).
    std::uint8_t entry_type = 0;
    std::uint32_t offset = 0;

    std::string_view name_view() const { return std::string_view(name.data()); }
    std::string_view type_view() const { return std::string_view(type_text.data()); }
};

// Copies up to the field's capacity less the terminator.
template <std::size_t N>
void set_field(std::array<char, N>& field, std::string_view text) {
    field.fill('\0');
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    for (std::size_t i = 0; i < n; ++i) {
        field[i] = text[i];
    }
}

// The ".." row that starts every container listing.
inline PanelEntry parent_entry() {
    PanelEntry e;
    set_field(e.name, "..");
    e.attributes = kDirectoryMark;
    return e;
}

}  // namespace vellum::formats
