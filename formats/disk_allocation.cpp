/*
 * Allocates directory slots and data blocks on a disk image and writes or deletes directory
 * entries. Each operation walks the directory chain with walk_directory_chain and a BlockGuard,
 * and keeps its progress in the shared session buffer. Where it reports a sector position, it
 * stores that position in the buffer's next_track/next_sector fields. The in-memory BAM is changed
 * first and written to disk in an order meant to ensure that a failed write never leaves an entry
 * on blocks marked free. delete_disk_file re-reads the BAM before it starts and again when its
 * entry write fails.
 */
#include "formats/disk_allocation.h"

#include <algorithm>
#include <array>
#include <vector>

#include "formats/bam.h"
#include "formats/cbm_layout.h"
#include "formats/container_type.h"
#include "formats/directory_walk.h"
#include "formats/disk_directory.h"

namespace vellum::formats {

namespace {

using NameBytes = std::array<std::uint8_t, dir_entry::kNameLength>;

// Names longer than kNameLength are cut off, and shorter ones are filled with kNamePad.
// Comparisons and writes therefore both use exactly the fixed on-disk field.
NameBytes padded_name(std::string_view name) {
    NameBytes out;
    out.fill(dir_entry::kNamePad);
    for (std::size_t i = 0; i < name.size() && i < out.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(name[i]);
    }
    return out;
}

// Used to hand a position back to the caller through the session buffer: a found slot's sector, a
// new sector, or 0/0 on failure.
void set_next(SectorBuffer& buffer, int track, int sector) {
    buffer.next_track = static_cast<std::uint8_t>(track);
    buffer.next_sector = static_cast<std::uint8_t>(sector);
}

// Blocks a damaged chain must never free or wipe: the header/BAM sectors and
// every sector of the directory chain.
class ProtectedBlocks {
  public:
    // Begins with the header sector, the D81 BAM sectors and the D71 second-side BAM sector;
    // delete_disk_file adds each directory sector as it walks. Positions outside the geometry are
    // ignored by add and never reported by contains.
    explicit ProtectedBlocks(const DiskImage& image)
        : image_(image), marks_(static_cast<std::size_t>(total_blocks(image)), false) {
        const int dir = image.directory_track;
        add(dir, 0);
        if (image.type == kContainerD81) {
            add(dir, d81_header::kBamSectorLow);
            add(dir, d81_header::kBamSectorHigh);
        }
        if (image.type == kContainerD71) {
            add(d64_header::kSide2BamTrack, 0);
        }
    }
    void add(int track, int sector) {
        if (is_valid_block(image_, track, sector)) {
            marks_[static_cast<std::size_t>(block_index(image_, track, sector))] = true;
        }
    }
    bool contains(int track, int sector) const {
        return is_valid_block(image_, track, sector) &&
               marks_[static_cast<std::size_t>(block_index(image_, track, sector))];
    }

  private:
    const DiskImage& image_;
    std::vector<bool> marks_;
};

}  // namespace

// Returns the first empty slot (type byte 0) in the chain as kFound, or else grows the chain by
// one sector on the directory track as kGrown with offset 0. On success the buffer holds that
// sector and its next fields give its position.
DirectorySlot find_directory_slot(DiskSession& session) {
    DiskImage& image = session.image;
    auto fail = [&](SlotStatus status) {
        set_next(session.buffer, 0, 0);
        return DirectorySlot{status, BlockPos{}, 0};
    };
    BlockGuard guard(image);
    BlockPos last;
    int found = -1;
    const WalkEnd end =
        walk_directory_chain(session, guard, directory_start(image), last, [&](int t, int s) {
            // A directory sector that the BAM shows as free is marked used in memory as it is
            // passed, so a later block allocation cannot hand it out.
            if (is_block_free(image, t, s)) {
                allocate_block(image, session.options, t, s);
            }
            const SectorBuffer& buffer = session.buffer;
            return for_each_slot(buffer.data, [&](int offset, DirectoryEntryBytes entry) {
                if (entry[dir_entry::kType] == 0) {
                    found = offset;
                    return false;
                }
                return true;
            });
        });
    // The walk stopped only because a slot was found; `last` is the sector holding it.
    if (end == WalkEnd::kStopped) {
        set_next(session.buffer, last.track, last.sector);
        return DirectorySlot{SlotStatus::kFound, last, found};
    }
    if (end == WalkEnd::kDamaged) {
        DirectorySlot broken = fail(SlotStatus::kDamaged);
        broken.chain_broken = true;
        return broken;
    }
    const int dir = image.directory_track;
    const int spt = image.sectors_per_track[dir];
    // The search starts 3 sectors past the last one (1 on a D81) and wraps: with 19 sectors per
    // track and a last sector of 17, 20 becomes sector 1, then 2, 3 and so on until a free sector
    // is found.
    int candidate = last.sector + (image.type == kContainerD81 ? 1 : 3);
    if (candidate >= spt) {
        candidate -= spt;
    }
    int chosen = -1;
    for (int step = 0; step < spt; ++step) {
        int c = candidate + step;
        if (c >= spt) {
            c -= spt;
        }
        if (is_block_free(image, dir, c)) {
            chosen = c;
            break;
        }
    }
    if (chosen < 0) {
        return fail(SlotStatus::kFull);
    }
    // Link the last directory sector to the new one, then lay the new one out.
    SectorBuffer previous;
    if (read_sector(session.io, image, previous, last.track, last.sector) != 0) {
        return fail(SlotStatus::kDamaged);
    }
    // The new sector is allocated on the disk before anything links to it, so a
    // failed write never leaves a directory sector that the BAM calls free.
    allocate_block(image, session.options, dir, chosen);
    if (write_bam_track(session.io, image, dir) != 0) {
        free_block(image, session.options, dir, chosen);
        return fail(SlotStatus::kWriteFailed);
    }
    previous.data[block::kLinkTrack] = static_cast<std::uint8_t>(dir);
    previous.data[block::kLinkSector] = static_cast<std::uint8_t>(chosen);
    // The new sector is all zeros except its link sector. It is written before the old last sector
    // is relinked, so the chain never points at a sector that was not written.
    std::array<std::uint8_t, kSectorSize> fresh{};
    fresh[block::kLinkSector] = 0xFF;
    if (write_sector(session.io, image, dir, chosen, fresh) != 0 ||
        write_sector(session.io, image, last.track, last.sector, previous.data) != 0) {
        return fail(SlotStatus::kWriteFailed);
    }
    // The caller now sees the fresh, empty sector, and its slot 0, as the place for the new entry.
    session.buffer.data = fresh;
    set_next(session.buffer, dir, chosen);
    const BlockPos grown{static_cast<std::uint8_t>(dir), static_cast<std::uint8_t>(chosen)};
    return DirectorySlot{SlotStatus::kGrown, grown, 0};
}

// Returns the byte offset of the first in-use entry whose whole padded name field matches, or
// kNoEntry. On a match, the buffer holds that sector and its next fields give its position.
int find_entry(DiskSession& session, std::string_view name) {
    const auto wanted = padded_name(name);
    BlockGuard guard(session.image);
    BlockPos last;
    int found = kNoEntry;
    const WalkEnd end =
        walk_directory_chain(session, guard, directory_start(session.image), last, [&](int, int) {
            const SectorBuffer& buffer = session.buffer;
            return for_each_slot(buffer.data, [&](int offset, DirectoryEntryBytes e) {
                if (e[dir_entry::kType] != 0 &&
                    std::equal(wanted.begin(), wanted.end(), e.begin() + dir_entry::kName)) {
                    found = offset;
                    return false;
                }
                return true;
            });
        });
    if (end == WalkEnd::kStopped) {
        set_next(session.buffer, last.track, last.sector);
    }
    return found;
}

int name_exists(DiskSession& session, std::string_view name) {
    // find_entry overwrites the session buffer, so it is saved and restored to leave a caller's
    // loaded sector as it was.
    const SectorBuffer saved = session.buffer;
    const int found = find_entry(session, name);
    session.buffer = saved;
    return found != kNoEntry ? 1 : 0;
}

// Returns the next free block for a file, or a zero BlockPos when none is left. The directory
// track and, on a D71, the second-side BAM track are skipped, and the search stays inside the
// current partition.
BlockPos next_free_block(const DiskImage& image, const DiskOptions& options, BlockPos previous) {
    const int dir = image.directory_track;
    const int low = std::max(1, static_cast<int>(image.partition_first_track));
    const int high =
        std::min(static_cast<int>(image.tracks), static_cast<int>(image.partition_last_track));
    const bool d71 = image.type == kContainerD71;
    constexpr int kD71BamTrack = d64_header::kSide2BamTrack;
    auto skipped = [&](int t) { return t == dir || (d71 && t == kD71BamTrack); };
    auto lowest_free = [&](int t, int from) {
        for (int s = from; s < image.sectors_per_track[t]; ++s) {
            if (is_block_free(image, t, s)) {
                return s;
            }
        }
        return -1;
    };
    auto at = [](int t, int s) {
        return BlockPos{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)};
    };

    // The first block of a file goes to the free track nearest the directory, and a tie goes below
    // it. With the directory on track 18 and track 16 the nearest free track below, the upward
    // scan checks track 19 and then breaks at track 20, because 20 is as far away as 16, so track
    // 16 is chosen.
    if (previous.track == 0) {
        int down = -1;
        int down_sector = -1;
        for (int t = std::min(dir - 1, high); t >= low; --t) {
            if (skipped(t)) {
                continue;
            }
            const int s = lowest_free(t, 0);
            if (s >= 0) {
                down = t;
                down_sector = s;
                break;
            }
        }
        for (int t = std::max(dir + 1, low); t <= high; ++t) {
            if (down >= 0 && t - dir >= dir - down) {
                break;
            }
            if (skipped(t)) {
                continue;
            }
            const int s = lowest_free(t, 0);
            if (s >= 0) {
                return at(t, s);
            }
        }
        if (down >= 0) {
            return at(down, down_sector);
        }
    } else {
        // Later blocks try the previous block's track first, starting at the previous sector plus
        // the interleave for that disk type (1 for other types) and stepping onward from there.
        int interleave = 1;
        if (is_d64_kind(image.type)) {
            interleave = options.interleave_d64;
        } else if (d71) {
            interleave = options.interleave_d71;
        }
        const int candidate = previous.sector + interleave;
        bool upward = previous.track > dir;
        int t = previous.track;
        int turns = 0;
        while (true) {
            if (t >= low && t <= high && !skipped(t)) {
                const int spt = image.sectors_per_track[t];
                for (int step = 0; step < spt; ++step) {
                    int c = candidate + step;
                    while (c >= spt) {
                        c -= spt + 1;
                    }
                    if (c < 0) {
                        c = 0;
                    }
                    if (is_block_free(image, t, c)) {
                        return at(t, c);
                    }
                }
            }
            // The search moves away from the directory, up from tracks above it and down from
            // tracks below it. At the first edge it restarts from the lowest track going up, or
            // from the highest going down, across the whole range. At the second edge it gives up.
            t += upward ? 1 : -1;
            if (t < low || t > high) {
                if (++turns > 1) {
                    break;
                }
                upward = t < low;
                t = upward ? low : high;
            }
        }
    }
    // Only when every other track is full, and only if the option allows it, is the directory
    // track itself, or the second D71 BAM track from sector 1 on, used for data.
    if (options.put_files_on_dir_track) {
        const int s = dir >= low && dir <= high ? lowest_free(dir, 0) : -1;
        if (s >= 0) {
            return at(dir, s);
        }
        if (d71) {
            // Sector 0 of track 53 holds the second side's bitmaps.
            const int s53 = lowest_free(kD71BamTrack, 1);
            if (s53 >= 0) {
                return at(kD71BamTrack, s53);
            }
        }
    }
    return BlockPos{};
}

int write_directory_entry(DiskSession& session, const PendingEntry& entry) {
    DiskImage& image = session.image;
    // Refuses an offset that is not on an entry boundary or a slot sector outside the geometry, so
    // the span below cannot reach past the sector.
    if (entry.slot_offset % kDirectoryEntrySize != 0 ||
        !is_valid_block(image, entry.slot_track, entry.slot_sector)) {
        return 1;
    }
    SectorBuffer sector;
    if (read_sector(session.io, image, sector, entry.slot_track, entry.slot_sector) != 0) {
        return 1;
    }
    using namespace dir_entry;
    const std::span<std::uint8_t> e(sector.data.data() + entry.slot_offset, kDirectoryEntrySize);
    e[kType] = entry.type_byte;
    e[kFirstTrack] = entry.start_track;
    e[kFirstSector] = entry.start_sector;
    const auto name = padded_name(entry.name);
    std::copy(name.begin(), name.end(), e.begin() + kName);
    e[kSideTrack] = entry.side_track;
    e[kSideSector] = entry.side_sector;
    e[kRecordLength] = entry.record_length;
    // Clears everything from kGeosType up to the size field, so no bytes from an entry that was
    // deleted earlier survive into the new one.
    std::fill(e.begin() + kGeosType, e.begin() + kSize, 0);
    put_le16(e, kSize, entry.size_blocks);
    // The BAM goes first: a failed write then leaves at worst allocated blocks
    // without an entry, never an entry on blocks the BAM calls free.
    if (write_bam(session.io, image, session.options) != 0) {
        return 1;
    }
    return write_sector(session.io, image, entry.slot_track, entry.slot_sector, sector.data);
}

DiskDeleteResult delete_disk_file(DiskSession& session, std::string_view name, int ordinal,
                                  bool entry_only) {
    DiskImage& image = session.image;
    DiskDeleteResult result;
    if (!session.io.writable()) {
        result.code = DiskDeleteCode::kWriteProtected;
        return result;
    }
    // The in-memory BAM is reloaded from the disk, so the frees below start from what is on disk
    // now.
    read_bam(session.io, image, session.options);

    // Walk the whole directory: the match, and every directory sector to protect.
    ProtectedBlocks protect(image);
    BlockGuard dir_guard(image);
    BlockPos last;
    BlockPos match_sector;
    int match_offset = -1;
    int used = 0;
    const WalkEnd walk_end =
        walk_directory_chain(session, dir_guard, directory_start(image), last, [&](int t, int s) {
            // Every directory sector is protected, including those past the match, because the
            // walk keeps going after a match only to collect them.
            protect.add(t, s);
            if (match_offset >= 0) {
                return true;
            }
            const SectorBuffer& buffer = session.buffer;
            for_each_slot(buffer.data, [&](int offset, DirectoryEntryBytes e) {
                if (e[dir_entry::kType] == 0) {
                    return true;
                }
                ++used;
                // The ordinal counts in-use entries from 1, and a match needs both the count and
                // the name. With ordinal 3, the first two used entries are passed over even when
                // their names match.
                if (used >= ordinal && entry_name(e) == name) {
                    match_offset = offset;
                    match_sector =
                        BlockPos{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)};
                    return false;
                }
                return true;
            });
            return true;
        });
    result.damaged_directory = walk_end == WalkEnd::kDamaged;
    if (match_offset < 0) {
        result.code = DiskDeleteCode::kNotFound;
        return result;
    }
    SectorBuffer dir_sector;
    read_sector(session.io, image, dir_sector, match_sector.track, match_sector.sector);
    std::array<std::uint8_t, kDirectoryEntrySize> entry{};
    std::copy_n(dir_sector.data.begin() + match_offset, kDirectoryEntrySize, entry.begin());

    using namespace dir_entry;
    const int type = entry[kType] & kFileTypeMask;
    const int size = le16(entry, kSize);
    const int dir = image.directory_track;
    // A first block on the header or first directory sector is not the file's own.
    const bool keep_blocks = entry_only || (entry[kFirstTrack] == dir && entry[kFirstSector] <= 1);
    bool errors = false;
    int counted = 0;
    std::vector<BlockPos> freed;
    BlockGuard chain_guard(image);
    // Frees one block of the file unless it belongs to the directory or the BAM,
    // or lies outside the partition being shown (its BAM does not own it).
    auto release = [&](int t, int s) {
        // Stopping at the first refused block ensures that a chain running into the directory, the
        // BAM or another partition frees nothing more.
        if (protect.contains(t, s) || t < image.partition_first_track ||
            t > image.partition_last_track) {
            errors = true;
            return false;
        }
        ++counted;
        // Only blocks for which free_block returns nonzero are recorded, and those are the only
        // ones zeroed later when wiping.
        if (free_block(image, session.options, t, s) != 0) {
            freed.push_back(BlockPos{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)});
        }
        return true;
    };

    if (!keep_blocks) {
        // A D81 partition entry has no link chain: its size counts blocks laid out one after
        // another from its first block, moving to sector 0 of the next track at each track's end,
        // and the count never goes past the partition's last track.
        if (image.type == kContainerD81 && type == kFileTypeCbm) {
            int t = entry[kFirstTrack];
            int s = entry[kFirstSector];
            int remaining = size;
            if (!is_valid_block(image, t, s)) {
                errors = true;
                remaining = 0;
            }
            while (remaining > 0 && t <= image.partition_last_track) {
                if (s >= image.sectors_per_track[t]) {
                    ++t;
                    s = 0;
                    continue;
                }
                if (!release(t, s)) {
                    break;
                }
                --remaining;
                ++s;
            }
        } else if (type == kFileTypeRel && entry[kSideTrack] != 0) {
            // Each side sector in the chain is freed along with every data block listed in its
            // track/sector pairs, up to the first pair whose track is 0. The chain guard flags any
            // block met twice.
            int side_t = entry[kSideTrack];
            int side_s = entry[kSideSector];
            SectorBuffer side;
            while (side_t != 0) {
                if (!chain_guard.visit(side_t, side_s) ||
                    read_sector(session.io, image, side, side_t, side_s) != 0 ||
                    !release(side_t, side_s)) {
                    errors = true;
                    break;
                }
                for (std::size_t off = side_sector::kFirstPair; off < kSectorSize;
                     off += side_sector::kPairSize) {
                    const int dt = side.data[off];
                    const int ds = side.data[off + 1];
                    if (dt == 0) {
                        break;
                    }
                    if (!chain_guard.visit(dt, ds) || !release(dt, ds)) {
                        errors = true;
                        break;
                    }
                }
                side_t = side.next_track;
                side_s = side.next_sector;
            }
        } else {
            // A REL file without side sectors (cc1541 writes them so) still owns
            // its data chain: it is freed like any other file's.
            int t = entry[kFirstTrack];
            int s = entry[kFirstSector];
            if (t == 0) {
                errors = true;
            }
            SectorBuffer block;
            while (t != 0) {
                if (!chain_guard.visit(t, s) || read_sector(session.io, image, block, t, s) != 0 ||
                    !release(t, s)) {
                    errors = true;
                    break;
                }
                // The last block's link sector indexes its last used byte: below
                // the data it is no valid end.
                if (block.next_track == 0 && block.next_sector < block::kData &&
                    type != kFileTypeRel) {
                    errors = true;
                }
                t = block.next_track;
                s = block.next_sector;
            }
        }
        // A count of freed blocks different from the entry's size field still completes the
        // delete, but it is reported as kDoneWithErrors.
        if (counted != size) {
            errors = true;
        }
    }

    const bool wipe = session.options.wipe_deleted_files;
    const auto slot = dir_sector.data.begin() + match_offset;
    // Wiping clears the whole entry; otherwise only the type byte is cleared, so the name and
    // links stay readable in the slot.
    if (wipe) {
        std::fill(slot + kType, slot + kDirectoryEntrySize, 0);
    } else {
        slot[kType] = 0;
    }
    // The entry goes first: should its write fail, nothing else is touched and
    // the file stays whole. The blocks are wiped and freed in the BAM only after
    // it is gone, so no entry is ever left pointing at free or zeroed blocks.
    if (write_sector(session.io, image, match_sector.track, match_sector.sector, dir_sector.data) !=
        0) {
        // The in-memory BAM already shows the file's blocks as free, so it is reloaded to match
        // the disk, where nothing changed.
        read_bam(session.io, image, session.options);
        result.code = DiskDeleteCode::kCannotWriteEntry;
        return result;
    }
    if (wipe) {
        const std::array<std::uint8_t, kSectorSize> zero{};
        for (const BlockPos& b : freed) {
            write_sector(session.io, image, b.track, b.sector, zero);
        }
    }
    if (write_bam(session.io, image, session.options) != 0) {
        errors = true;
    }
    // The caller gets the changed directory sector. rel_file is set only when a REL file's blocks
    // were actually released, not for an entry-only delete.
    session.buffer = dir_sector;
    result.rel_file = type == kFileTypeRel && !keep_blocks;
    result.code = errors ? DiskDeleteCode::kDoneWithErrors : DiskDeleteCode::kDone;
    return result;
}

}  // namespace vellum::formats
