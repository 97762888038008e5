/*
 * Finds and rewrites single directory entries in disk images, and the name fields of tape slots
 * and PC64 headers. find_listed_slot walks the directory chain through the session's buffer to
 * locate a slot. rename_disk_entry and set_disk_entry_type pass that slot to rewrite_slot, which
 * reads its sector again, changes the 32-byte entry and writes the sector back. Tape and PC64
 * renames write their bytes straight at an offset through the ImageIo.
 */
#include "ops/image_edits.h"

#include <array>

#include "formats/cbm_layout.h"
#include "formats/directory_walk.h"
#include "formats/disk_allocation.h"
#include "formats/disk_directory.h"
#include "formats/pc64.h"
#include "formats/t64.h"

namespace vellum::ops {

namespace {

using formats::dir_entry::kName;
using formats::dir_entry::kNameLength;
using formats::dir_entry::kType;

// The sector of a found slot, read again, changed by `change` and written back.
template <class Change>
SlotEdit rewrite_slot(formats::DiskSession& session, const FoundSlot& slot, Change&& change) {
    // The sector is read anew instead of relying on the session buffer, which holds whatever
    // sector the last read left there.
    if (formats::read_sector(session.io, session.image, session.buffer, slot.sector.track,
                             slot.sector.sector) != 0) {
        return SlotEdit::kWriteFailed;
    }
    // The change is made on a copy, and the session buffer takes the new bytes only after the
    // write succeeds; a failed write leaves the buffer as read.
    std::array<std::uint8_t, formats::kSectorSize> data = session.buffer.data;
    change(std::span<std::uint8_t, formats::kDirectoryEntrySize>(data.data() + slot.offset,
                                                                 formats::kDirectoryEntrySize));
    if (formats::write_sector(session.io, session.image, slot.sector.track, slot.sector.sector,
                              data) != 0) {
        return SlotEdit::kWriteFailed;
    }
    session.buffer.data = data;
    return SlotEdit::kDone;
}

}  // namespace

FoundSlot find_listed_slot(formats::DiskSession& session, int position, std::string_view name) {
    FoundSlot result;
    formats::BlockGuard guard(session.image);
    formats::BlockPos last;
    // Counts the used slots along the chain: with position 3, the first two used slots are skipped
    // even if they carry the name, and matching starts at the third.
    int used = 0;
    formats::walk_directory_chain(
        session, guard, formats::directory_start(session.image), last, [&](int track, int sector) {
            return formats::for_each_slot(
                session.buffer.data, [&](int offset, formats::DirectoryEntryBytes e) {
                    // A type byte of 0 marks a free slot, which is neither counted nor matched.
                    if (e[kType] == 0) {
                        return true;
                    }
                    ++used;
                    if (used >= position && formats::entry_name(e) == name) {
                        result = FoundSlot{true,
                                           formats::BlockPos{static_cast<std::uint8_t>(track),
                                                             static_cast<std::uint8_t>(sector)},
                                           offset};
                        // False ends the slot loop at the match, and that result goes back to the
                        // chain walk.
                        return false;
                    }
                    return true;
                });
        });
    return result;
}

SlotEdit rename_disk_entry(formats::DiskSession& session, int position, std::string_view old_name,
                           std::string_view new_name, formats::BlockPos first_block) {
    // An entry whose first block is sector 0 or 1 of the directory track skips the duplicate name
    // check.
    const bool header_block = first_block.track == session.image.directory_track &&
                              (first_block.sector == 0 || first_block.sector == 1);
    if (!header_block && formats::name_exists(session, new_name) != 0) {
        return SlotEdit::kExists;
    }
    const FoundSlot slot = find_listed_slot(session, position, old_name);
    if (!slot.found) {
        return SlotEdit::kNotFound;
    }
    return rewrite_slot(session, slot, [&](std::span<std::uint8_t, 32> entry) {
        // The name is copied byte by byte and the rest of the field padded: "ABC" with a 16-byte
        // field gives the three letters and 13 pad bytes.
        for (std::size_t i = 0; i < kNameLength; ++i) {
            entry[kName + i] = i < new_name.size() ? static_cast<std::uint8_t>(new_name[i])
                                                   : formats::dir_entry::kNamePad;
        }
    });
}

std::uint8_t c64_type_byte(int type_choice, std::uint8_t old_byte, bool locked, bool closed,
                           bool& defaulted) {
    constexpr std::uint8_t kClosed = 0x80;
    constexpr std::uint8_t kLocked = 0x40;
    // Only the low three bits of a choice or of the old byte are used. Choice 2 with closed and
    // locked gives 0x02 | 0x80 | 0x40 = 0xC2.
    const std::uint8_t type = type_choice == kKeepType
                                  ? static_cast<std::uint8_t>(old_byte & 0x07)
                                  : static_cast<std::uint8_t>(type_choice & 0x07);
    std::uint8_t byte =
        static_cast<std::uint8_t>(type | (closed ? kClosed : 0) | (locked ? kLocked : 0));
    // Choice 0 with neither flag would write 0; it becomes 0x80, and the caller learns this
    // through defaulted.
    if (byte == 0) {
        byte = kClosed;
        defaulted = true;
    }
    return byte;
}

SlotEdit set_disk_entry_type(formats::DiskSession& session, int position, std::string_view name,
                             int type_choice, bool locked, bool closed, bool& defaulted) {
    const FoundSlot slot = find_listed_slot(session, position, name);
    if (!slot.found) {
        return SlotEdit::kNotFound;
    }
    return rewrite_slot(session, slot, [&](std::span<std::uint8_t, 32> entry) {
        entry[kType] = c64_type_byte(type_choice, entry[kType], locked, closed, defaulted);
    });
}

SlotEdit rename_tape_entry(formats::ImageIo& io, std::uint32_t data_offset,
                           std::string_view old_name, std::string_view new_name) {
    // The slot is looked up by data offset and name first, then by offset alone.
    std::uint64_t slot = formats::find_slot_by_offset(io, data_offset, old_name);
    if (slot == 0) {
        // Rows of unnamed files show the image's name instead.
        slot = formats::find_slot_by_offset(io, data_offset);
    }
    if (slot == 0) {
        return SlotEdit::kNotFound;
    }
    std::array<std::uint8_t, formats::t64_slot::kNameSize> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] =
            i < new_name.size() ? static_cast<std::uint8_t>(new_name[i]) : formats::t64::kPad;
    }
    // Success only when all the name bytes were written.
    return io.write_at(slot + formats::t64_slot::kName, bytes) == bytes.size()
               ? SlotEdit::kDone
               : SlotEdit::kWriteFailed;
}

SlotEdit rename_pc64_header(formats::ImageIo& io, std::string_view new_name) {
    std::array<std::uint8_t, formats::pc64::kNameSize> bytes{};
    // The array starts zeroed, so a short name ends in 0x00 bytes, and a name longer than the
    // field is cut to its size.
    for (std::size_t i = 0; i < bytes.size() && i < new_name.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(new_name[i]);
    }
    return io.write_at(formats::pc64::kName, bytes) == bytes.size() ? SlotEdit::kDone
                                                                    : SlotEdit::kWriteFailed;
}

}  // namespace vellum::ops
