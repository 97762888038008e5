#pragma once
// Changing a disk image: directory slots, entries, choosing file blocks, deleting.
#include <cstdint>
#include <string_view>

#include "formats/disk_session.h"
#include "formats/result.h"

namespace vellum::formats {

inline constexpr int kNoEntry = 0xFFFF;

// The directory entry a writer fills before write_directory_entry.
struct PendingEntry {
    std::uint8_t type_byte = 0;
    std::uint8_t start_track = 0;
    std::uint8_t start_sector = 0;
    std::string name;  // PETSCII, up to 16 bytes
    std::uint8_t side_track = 0;
    std::uint8_t side_sector = 0;
    std::uint8_t record_length = 0;
    std::uint32_t size_blocks = 0;
    std::uint8_t slot_track = 0;
    std::uint8_t slot_sector = 0;
    std::uint8_t slot_offset = 0;
};

enum class SlotStatus {
    kFound,        // a free slot in a directory sector that was there
    kGrown,        // every slot was used: a new directory sector holds it
    kFull,         // every slot used and no free sector on the directory track
    kDamaged,      // the directory chain leaves the geometry, loops or is cut short
    kWriteFailed,  // growing the directory could not be written
};

struct DirectorySlot {
    SlotStatus status = SlotStatus::kFull;
    BlockPos sector;            // the directory sector holding the slot
    int offset = 0;             // 0x00..0xE0 within it
    bool chain_broken = false;  // kDamaged met walking the chain (not reading a sector)
    bool found() const { return status == SlotStatus::kFound || status == SlotStatus::kGrown; }
};

// A free directory slot, growing the directory when every slot is used. When
// found, its sector is in the session buffer and in next track/sector; when not,
// next track/sector are both 0.
DirectorySlot find_directory_slot(DiskSession& session);

// Offset of the first used entry whose 16 name bytes (0xA0-padded) equal `name`,
// or kNoEntry; its sector is left in next track/sector.
int find_entry(DiskSession& session, std::string_view name);
// 1 or 0; the sector buffer and next track/sector are kept.
int name_exists(DiskSession& session, std::string_view name);

// The block the next part of a file goes to; (0, 0) as `previous` asks for the
// first block. Returns (0, 0) when the disk is full. Does not allocate.
BlockPos next_free_block(const DiskImage& image, const DiskOptions& options, BlockPos previous);

// Commits the BAM, then writes the pending entry into its slot. 0 done, 1 failed.
int write_directory_entry(DiskSession& session, const PendingEntry& entry);

// What a delete came to; disk_delete_messages() has the texts.
enum class DiskDeleteCode {
    kDone,
    kDoneWithErrors,    // deleted; its chain was broken or the BAM write failed
    kNotFound,          // no such entry: nothing deleted
    kWriteProtected,    // nothing deleted
    kCannotWriteEntry,  // the entry could not be written back: nothing deleted
    kBusy,              // the image file is held by another writer (error says how)
    kCannotOpen,        // the image file did not open for writing; error: the errno when known
};
struct DiskDeleteResult : Result<DiskDeleteCode> {
    bool damaged_directory = false;  // the walk met a broken directory chain
    bool rel_file = false;           // the entry deleted was a REL file's
    bool deleted() const {
        return code == DiskDeleteCode::kDone || code == DiskDeleteCode::kDoneWithErrors;
    }
};

// Deletes the first entry named `name` from the ordinal-th used entry on
// (1-based).
DiskDeleteResult delete_disk_file(DiskSession& session, std::string_view name, int ordinal,
                                  bool entry_only);

}  // namespace vellum::formats
