// Changes to one listed entry inside a container: its name in a disk image's
// directory slot, in a tape slot or in a PC64 header, and the type byte of a
// disk image's slot. No screen: the callers say what went wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/disk_session.h"
#include "formats/image_io.h"

namespace vellum::ops {

enum class SlotEdit {
    kDone,
    kNotFound,     // no used slot from the entry's position on carries its name
    kExists,       // the new name is taken already
    kWriteFailed,  // the slot could not be written back
};

// The slot of a listed disk-image entry: the used slots are counted in chain
// order; from the one whose count is `position` on, the first carrying
// `name` (trailing 0xA0 removed). Walks are bounded by the loop guard.
struct FoundSlot {
    bool found = false;
    formats::BlockPos sector;
    int offset = 0;  // 0x00..0xE0 within the sector
};
FoundSlot find_listed_slot(formats::DiskSession& session, int position, std::string_view name);

// Writes `new_name` (PETSCII, at most 16 bytes) over the entry's name,
// padded with 0xA0. The duplicate check is skipped when the entry's first
// block is sector 0 or 1 of the directory track.
SlotEdit rename_disk_entry(formats::DiskSession& session, int position, std::string_view old_name,
                           std::string_view new_name, formats::BlockPos first_block);

// The C64 type choices of the attribute box: 0 Del ... 4 Rel, 6 "!!!";
// kKeepType keeps the slot's own type bits.
inline constexpr int kKeepType = -1;
// The type byte written for a choice; a byte of 0 becomes 0x80 and sets
// `defaulted`.
std::uint8_t c64_type_byte(int type_choice, std::uint8_t old_byte, bool locked, bool closed,
                           bool& defaulted);
// Writes the type byte of the listed entry.
SlotEdit set_disk_entry_type(formats::DiskSession& session, int position, std::string_view name,
                             int type_choice, bool locked, bool closed, bool& defaulted);

// The tape slot with the data offset (and name) gets `new_name` padded with blanks.
SlotEdit rename_tape_entry(formats::ImageIo& io, std::uint32_t data_offset,
                           std::string_view old_name, std::string_view new_name);
// The PC64 header's name: `new_name` padded with 0x00 to 16 bytes.
SlotEdit rename_pc64_header(formats::ImageIo& io, std::string_view new_name);

}  // namespace vellum::ops
