// The file check of CheckDisk: every entry's chains are walked first, the
// blocks two entries share are settled after all of them, then each entry is
// reported and repaired in directory order.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/cbm_layout.h"
#include "formats/disk_allocation.h"
#include "formats/disk_directory.h"
#include "ops/check_disk_state.h"
#include "ops/check_report.h"

namespace vellum::ops {

using formats::BlockPos;
using formats::QuestionAnswer;
namespace de = formats::dir_entry;

namespace {

constexpr char kM = formats::kMarkup;
// A side sector lists up to 120 data-block pairs, so a 241-block REL file needs 3 side sectors.
// Six side sectors form one group.
constexpr int kPairsPerSide = 120;
constexpr int kSidesPerGroup = 6;
// A VLIR index block holds 127 two-byte record pointers, starting at its data offset.
constexpr int kVlirRecords = 127;
// This value in the side-number byte marks a D81 super side sector.
constexpr std::uint8_t kSuperSideMarker = 0xFE;
// Side sector bytes: its number, the record length, the group's table.
constexpr std::size_t kSideNumber = 0x02;
constexpr std::size_t kSideRecordLength = 0x03;
constexpr std::size_t kSideTable = 0x04;
// In a super side sector, the pairs naming each group's first side sector start here.
constexpr std::size_t kSuperTable = 0x03;
// A last block's end byte: the whole block used, or none of it (an empty file).
constexpr int kWholeBlockEnd = 0xFF;
constexpr int kEmptyFileEnd = 1;
// The type byte's closed bit, and the bits that tell a closed entry's kind.
constexpr std::uint8_t kClosed = 0x80;
// Keeps the closed bit and the low nibble of the type byte, and drops the bits above the nibble.
constexpr std::uint8_t kClosedKindBits = 0x8F;
// The record length a REL file gets when neither its entry nor its old side
// sector keeps one: a record per block's data, so no record is split.
constexpr std::uint8_t kWholeBlockRecord = 254;

// Which part of an entry a segment walks. kInfo and kIndex segments are single blocks whose links
// are never followed.
enum class Role { kData, kSide, kInfo, kIndex, kRecord, kPartition };

// What CheckDisk found wrong with an entry, numbered as in its report
// order; the block count (3) and an unclosed type (6) are judged per entry,
// not per chain.
enum class Fault {
    kNone = 0,
    kBadStart = 1,         // the first block lies off the disk
    kBadLink = 2,          // a link off the disk, or a last block ending below its data
    kWrongBlockCount = 3,  // reported by the entry's count check
    kIntoDirectory = 4,    // the chain runs into the directory track
    kCrossLinked = 5,      // the block belongs to another chain
    kUnclosed = 6,         // reported by the entry's type check
    // Codes 7 to 10 index report_entry's partition table by subtraction, so their order must stay
    // as it is.
    kPartitionBadStart = 7,
    kPartitionEmpty = 8,
    kPartitionCrossesDirectory = 9,
    kPartitionPastDisk = 10,
    kPartitionCrossLinked = 11,
};

struct Segment {
    Role role = Role::kData;
    // The VLIR record number of a kRecord segment, or -1 otherwise.
    int record = -1;
    std::vector<BlockPos> blocks;  // in chain order, up to the first fault
    // claim_rest uses this list so that declined or skipped entries keep even the blocks settle
    // cut off.
    std::vector<BlockPos> walked;  // as walked before any cross-link cut
    Fault code = Fault::kNone;
    // Where the fault lies. For a bad end byte it is track 0 with the end byte as its sector.
    BlockPos fault;
    bool bad_end = false;  // the last block's end byte is below 2
    // The owner code (kOwnerNone, kOwnerDirectory or entry_owner) of the block the chain collided
    // with.
    int xlink_owner = kOwnerNone;
};

struct EntryCheck {
    // Counts only used slots, starting at 1 in gather order. The entry's owner code is therefore
    // ordinal + 1, and the first entry owns blocks as 2.
    int ordinal = 0;
    BlockPos slot_sector;
    // The slot's byte offset in its sector, used by write_entry.
    int offset = 0;
    // A working copy of the slot. Repairs edit it, and write_entry puts it back on the disk.
    std::array<std::uint8_t, formats::kDirectoryEntrySize> bytes{};
    std::string name;
    bool rel = false;
    bool partition = false;
    bool vlir = false;
    bool separator = false;
    bool side_mismatch = false;
    // The order in which settle lets entries claim blocks: lower values claim first and keep
    // shared blocks.
    int priority = 0;
    std::vector<Segment> segments;
};

// The kind an entry has once closed: closing keeps the three kind bits, so
// an unclosed entry is checked as what it becomes (an unclosed REL file with
// its side sectors, an unclosed D81 partition as a partition).
int closed_kind(std::uint8_t type) {
    // A closed type keeps the closed bit and the low nibble, so a closed 0xC2 becomes 0x82. An
    // unclosed type gains the closed bit over its file-type bits.
    return (type & kClosed) != 0 ? type & kClosedKindBits : kClosed | (type & de::kFileTypeMask);
}

int entry_size(const EntryCheck& e) {
    // The entry's own block count, read little-endian from the slot.
    return formats::le16(e.bytes, de::kSize);
}

int counted_blocks(const EntryCheck& e) {
    // Counts the blocks each segment still keeps, so the total drops after a cut or a release.
    int n = 0;
    for (const Segment& s : e.segments) {
        n += static_cast<int>(s.blocks.size());
    }
    return n;
}

// The first faulty segment, or null.
Segment* first_fault(EntryCheck& e) {
    // Segments are in plan order: info before data, the index before its records, and data before
    // side sectors. The first fault is therefore the one reported.
    for (Segment& s : e.segments) {
        if (s.code != Fault::kNone) {
            return &s;
        }
    }
    return nullptr;
}

// run gathers every entry, plans every entry's chains, settles shared blocks across all of them,
// and then reports and repairs each entry in order. Every step works on the shared DiskCheckState.
class FileChecker {
  public:
    explicit FileChecker(DiskCheckState& state) : s_(state) {}
    int run();

  private:
    void gather();
    void add_entries_of(BlockPos sector);
    Segment walk(EntryCheck& e, BlockPos start, Role role, int record, std::vector<bool>& seen);
    void plan(EntryCheck& e);
    void plan_partition(EntryCheck& e);
    void plan_rel(EntryCheck& e, std::vector<bool>& seen);
    void plan_vlir(EntryCheck& e, std::vector<bool>& seen);
    bool side_sectors_match(const EntryCheck& e);
    void settle();
    bool report_entry(EntryCheck& e);
    bool repair_segment(EntryCheck& e, Segment& seg, bool& remove);
    bool rebuild_side_sectors(EntryCheck& e);
    // When a REL file's side sectors find no room: the question to remove it.
    bool offer_removal(EntryCheck& e, bool& remove);
    void claim_rest(EntryCheck& e);
    void release(EntryCheck& e);
    bool write_entry(const EntryCheck& e);
    std::string owner_name(int who) const;
    std::string clean_slack(const EntryCheck& e);

    DiskCheckState& s_;
    std::vector<EntryCheck> entries_;
};

void FileChecker::add_entries_of(BlockPos sector) {
    Sector data{};
    // A directory sector that fails to read adds no entries.
    if (!s_.read(sector.track, sector.sector, data)) {
        return;
    }
    formats::for_each_slot(data, [&](int offset, auto slot) {
        // A type byte of 0 marks an unused slot, so it gets no entry and no ordinal.
        if (slot[de::kType] == 0) {
            return true;
        }
        EntryCheck e;
        e.ordinal = static_cast<int>(entries_.size()) + 1;
        e.slot_sector = sector;
        e.offset = offset;
        std::copy(slot.begin(), slot.end(), e.bytes.begin());
        e.name = slot_name(slot);
        entries_.push_back(e);
        return true;
    });
}

void FileChecker::gather() {
    for (const BlockPos& p : s_.directory_chain) {
        add_entries_of(p);
    }
    // On GEOS disks, the border sector's slots are checked too when its position is valid.
    if (s_.image.geos_disk && s_.valid(s_.image.border_track, s_.image.border_sector)) {
        add_entries_of(pos(s_.image.border_track, s_.image.border_sector));
    }
    // Indexed by ordinal, so index 0 stays unused.
    s_.owner_names.assign(entries_.size() + 1, std::string());
    for (const EntryCheck& e : entries_) {
        s_.owner_names[static_cast<std::size_t>(e.ordinal)] = e.name;
    }
}

std::string FileChecker::owner_name(int who) const {
    // Owner codes 0 and 1 (none and the directory) both read as "directory". Otherwise who - 1 is
    // the ordinal: owner 3 gives owner_names[2], the second entry.
    if (who <= kOwnerDirectory) {
        return "directory";
    }
    return s_.owner_names[static_cast<std::size_t>(who - 1)];
}

Segment FileChecker::walk(EntryCheck& e, BlockPos start, Role role, int record,
                          std::vector<bool>& seen) {
    Segment seg;
    seg.role = role;
    seg.record = record;
    int t = start.track;
    int sec = start.sector;
    // Info and index segments are single blocks: their links are not followed.
    const bool single = role == Role::kInfo || role == Role::kIndex;
    while (true) {
        // Follows the link tables, not the blocks, and stops at the first fault.
        const int i = s_.index(t, sec);
        const auto u = static_cast<std::size_t>(i);
        // `seen` is shared by all of one entry's segments, so reaching a block twice within the
        // entry counts as a cross-link.
        if (i < 0 || !s_.present[u]) {
            // A missing first block of a data or index chain is a bad start. Everywhere else,
            // including the start of a side or info chain, it is a bad link.
            seg.code = seg.blocks.empty() && (role == Role::kData || role == Role::kIndex)
                           ? Fault::kBadStart
                           : Fault::kBadLink;
            seg.fault = pos(t, sec);
            break;
        }
        if (seen[u]) {
            seg.code = Fault::kCrossLinked;
            seg.xlink_owner = entry_owner(e.ordinal);
            seg.fault = pos(t, sec);
            break;
        }
        // A directory-track block that the rebuilt BAM marks used and that no entry owns.
        if (s_.on_directory_track(t) && formats::is_block_free(s_.rebuilt, t, sec) == 0 &&
            s_.owner[u] <= kOwnerDirectory) {
            seg.code = Fault::kIntoDirectory;
            seg.fault = pos(t, sec);
            break;
        }
        seen[u] = true;
        seg.blocks.push_back(pos(t, sec));
        const int next_t = s_.link_track[u];
        const int next_s = s_.link_sector[u];
        if (single) {
            break;
        }
        // A link track of 0 ends the chain, and its sector byte is the last used byte. A lone
        // block with 0/1 is an empty file and no fault. A lone block with 0/0, or a later block
        // with 0/1, is a bad link with the fault at pos(0, end byte).
        if (next_t == 0) {
            // A lone block ending at byte 1 is an empty file.
            const bool empty_file = seg.blocks.size() == 1 && next_s == 1;
            if (next_s < 2 && !empty_file) {
                seg.code = Fault::kBadLink;
                seg.bad_end = true;
                seg.fault = pos(0, next_s);
            }
            break;
        }
        t = next_t;
        sec = next_s;
    }
    // A copy taken before settle may cut blocks.
    seg.walked = seg.blocks;
    return seg;
}

// Partition blocks are contiguous and are counted without reading links. Block k sits at sector
// (s0 + k) modulo the blocks per track, on track t0 plus the whole tracks passed. The blocks
// before a fault are kept, so a size adjustment can keep them.
void FileChecker::plan_partition(EntryCheck& e) {
    Segment seg;
    seg.role = Role::kPartition;
    const int t0 = e.bytes[de::kFirstTrack];
    const int s0 = e.bytes[de::kFirstSector];
    const int size = entry_size(e);
    if (!s_.valid(t0, s0)) {
        seg.code = Fault::kPartitionBadStart;
        seg.fault = pos(t0, s0);
    } else if (size == 0) {
        seg.code = Fault::kPartitionEmpty;
    } else {
        const int per_track = formats::d81_header::kBlocksPerPartitionTrack;
        for (int k = 0; k < size; ++k) {
            const int t = t0 + (s0 + k) / per_track;
            const int sec = (s0 + k) % per_track;
            if (t > s_.image.tracks) {
                seg.code = Fault::kPartitionPastDisk;
                break;
            }
            if (t == s_.image.directory_track) {
                seg.code = Fault::kPartitionCrossesDirectory;
                break;
            }
            seg.blocks.push_back(pos(t, sec));
        }
    }
    seg.walked = seg.blocks;
    e.segments.push_back(seg);
}

// The data chain is always segment 0 and the side chain segment 1. side_sectors_match,
// rebuild_side_sectors and repair_segment rely on these indexes.
void FileChecker::plan_rel(EntryCheck& e, std::vector<bool>& seen) {
    e.segments.push_back(
        walk(e, pos(e.bytes[de::kFirstTrack], e.bytes[de::kFirstSector]), Role::kData, -1, seen));
    Segment side =
        walk(e, pos(e.bytes[de::kSideTrack], e.bytes[de::kSideSector]), Role::kSide, -1, seen);
    side.bad_end = false;
    // Only the end-byte fault (track 0) is cleared. A side link off the disk stays a fault.
    if (side.code == Fault::kBadLink && side.fault.track == 0) {
        side.code = Fault::kNone;  // a side sector's end byte is its last pair, not a data length
    }
    e.segments.push_back(side);
    e.side_mismatch = side.code != Fault::kNone || !side_sectors_match(e);
    // A clean side chain whose contents disagree with the data is given a fault at its start, so
    // report_entry offers the rebuild.
    if (e.side_mismatch && e.segments[1].code == Fault::kNone) {
        e.segments[1].code = Fault::kBadLink;
        e.segments[1].fault = pos(e.bytes[de::kSideTrack], e.bytes[de::kSideSector]);
    }
}

// Compares the side sectors with the data chain. For each side sector it checks the side number,
// the record length, the group table padded with zeros, the 120 pairs padded with zeros and the
// last end byte. On D81, a leading side sector with the marker is the super side sector, and its
// table must name each group's first side sector. A zero record length fails the match.
bool FileChecker::side_sectors_match(const EntryCheck& e) {
    const std::vector<BlockPos>& data = e.segments[0].blocks;
    std::vector<BlockPos> sides = e.segments[1].blocks;
    if (e.segments[0].code != Fault::kNone || sides.empty()) {
        // A faulted data chain answers true, so the side chain is not blamed too. Clean data with
        // no side sector answers false.
        return e.segments[0].code != Fault::kNone;  // a broken data chain is reported by itself
    }
    Sector block{};
    std::vector<BlockPos> super;
    if (s_.image.type == formats::kContainerD81) {
        s_.read(sides[0].track, sides[0].sector, block);
        if (block[kSideNumber] == kSuperSideMarker) {
            super.push_back(sides[0]);
            sides.erase(sides.begin());
        }
    }
    // Rounds up: 240 data blocks need 2 side sectors, and 241 need 3.
    const auto needed = static_cast<std::size_t>((data.size() + kPairsPerSide - 1) / kPairsPerSide);
    if (sides.size() != needed || e.bytes[de::kRecordLength] == 0) {
        return false;
    }
    if (!super.empty()) {
        s_.read(super[0].track, super[0].sector, block);
        for (std::size_t g = 0; g * kSidesPerGroup < sides.size(); ++g) {
            const BlockPos first = sides[g * kSidesPerGroup];
            if (block[kSuperTable + 2 * g] != first.track ||
                block[kSuperTable + 2 * g + 1] != first.sector) {
                return false;
            }
        }
    }
    for (std::size_t j = 0; j < sides.size(); ++j) {
        s_.read(sides[j].track, sides[j].sector, block);
        if (block[kSideNumber] != j % kSidesPerGroup ||
            block[kSideRecordLength] != e.bytes[de::kRecordLength]) {
            return false;
        }
        // The first side sector of j's group. For j = 7 it is 6, so the table must list side
        // sectors 6 to 11, with zeros past the last one.
        const std::size_t group = j / kSidesPerGroup * kSidesPerGroup;
        for (std::size_t k = 0; k < kSidesPerGroup; ++k) {
            const bool used = group + k < sides.size();
            const BlockPos want = used ? sides[group + k] : BlockPos{};
            if (block[kSideTable + 2 * k] != want.track ||
                block[kSideTable + 2 * k + 1] != want.sector) {
                return false;
            }
        }
        const std::size_t from = j * kPairsPerSide;
        const std::size_t count = std::min<std::size_t>(kPairsPerSide, data.size() - from);
        for (std::size_t k = 0; k < kPairsPerSide; ++k) {
            const BlockPos want = k < count ? data[from + k] : BlockPos{};
            const std::size_t at = formats::side_sector::kFirstPair + 2 * k;
            if (block[at] != want.track || block[at + 1] != want.sector) {
                return false;
            }
        }
        // The last side sector's end byte points at the second byte of its last used pair. With 5
        // pairs it is kFirstPair + 9.
        if (j + 1 == sides.size() && block[formats::block::kLinkSector] !=
                                         formats::side_sector::kFirstPair + 2 * count - 1) {
            return false;
        }
    }
    return true;
}

// The index block is segment 0. Only when it is clean are its record pointers read and each
// non-zero one walked as a record with its number.
void FileChecker::plan_vlir(EntryCheck& e, std::vector<bool>& seen) {
    const BlockPos index = pos(e.bytes[de::kFirstTrack], e.bytes[de::kFirstSector]);
    e.segments.push_back(walk(e, index, Role::kIndex, -1, seen));
    if (e.segments.back().code != Fault::kNone) {
        return;
    }
    Sector block{};
    s_.read(index.track, index.sector, block);
    for (int r = 0; r < kVlirRecords; ++r) {
        const int t = block[formats::block::kData + 2 * static_cast<std::size_t>(r)];
        const int sec = block[formats::block::kData + 2 * static_cast<std::size_t>(r) + 1];
        if (t == 0) {
            continue;  // no record, or an empty one
        }
        e.segments.push_back(walk(e, pos(t, sec), Role::kRecord, r, seen));
    }
}

void FileChecker::plan(EntryCheck& e) {
    const std::uint8_t type = e.bytes[de::kType];
    // One `seen` for the whole entry. Blocks shared with other entries are left to settle.
    std::vector<bool> seen(s_.link_track.size(), false);
    const int kind = closed_kind(type);
    // On a D81, a CBM-kind entry is checked as a partition, even an unclosed one.
    if (s_.image.type == formats::kContainerD81 && kind == kClosed + formats::kFileTypeCbm) {
        e.partition = true;
        plan_partition(e);
        return;
    }
    if (kind == kClosed + formats::kFileTypeRel) {
        e.rel = true;
        plan_rel(e, seen);
        return;
    }
    // The GEOS class is only asked for on GEOS disks.
    const std::uint8_t geos =
        s_.image.geos_disk ? formats::classify_geos_entry(e.bytes, s_.image) : 0;
    if (s_.image.geos_disk && e.bytes[de::kGeosType] != 0 &&
        (geos & formats::kGeosInfoBlock) != 0) {
        Segment info =
            walk(e, pos(e.bytes[de::kSideTrack], e.bytes[de::kSideSector]), Role::kInfo, -1, seen);
        e.segments.push_back(info);
    } else if (s_.image.geos_disk && e.bytes[de::kGeosType] != 0 &&
               (e.bytes[de::kSideTrack] != 0 || e.bytes[de::kSideSector] != 0)) {
        // A GEOS type whose info block lies off the disk.
        Segment info;
        info.role = Role::kInfo;
        info.code = Fault::kBadLink;
        info.fault = pos(e.bytes[de::kSideTrack], e.bytes[de::kSideSector]);
        e.segments.push_back(info);
    }
    if (s_.image.geos_disk && (geos & formats::kGeosVlir) != 0) {
        e.vlir = true;
        plan_vlir(e, seen);
    } else {
        e.segments.push_back(walk(e, pos(e.bytes[de::kFirstTrack], e.bytes[de::kFirstSector]),
                                  Role::kData, -1, seen));
    }
    // A separator starts on the directory track; a chain that only runs
    // into it later is damaged whatever the option says.
    for (const Segment& seg : e.segments) {
        // A separator is an entry whose data chain starts on the directory track itself, marked
        // only when the option is off.
        const bool at_start = seg.blocks.empty() && seg.role == Role::kData;
        if (seg.code == Fault::kIntoDirectory && at_start && !s_.settings.xlink_with_directory) {
            e.separator = true;
        }
    }
}

void FileChecker::settle() {
    // Blocks other chains run into past their start: an entry starting there
    // is the damaged one.
    std::vector<int> linked_into(s_.link_track.size(), 0);
    // For each block, an entry whose chain reaches it past a segment's first block. When several
    // do, the last one in order is kept.
    for (const EntryCheck& e : entries_) {
        for (const Segment& seg : e.segments) {
            for (std::size_t k = 1; k < seg.blocks.size(); ++k) {
                linked_into[static_cast<std::size_t>(
                    s_.index(seg.blocks[k].track, seg.blocks[k].sector))] = e.ordinal;
            }
        }
    }
    for (EntryCheck& e : entries_) {
        if (e.partition) {
            // Files keep blocks they share with a partition: the partition
            // is the one reported (a partition cross-link).
            e.priority = 5;
            continue;
        }
        bool damaged = false;
        for (const Segment& seg : e.segments) {
            if (!seg.blocks.empty()) {
                // damaged is set when another entry's chain runs into this segment's first block.
                const int who = linked_into[static_cast<std::size_t>(
                    s_.index(seg.blocks[0].track, seg.blocks[0].sector))];
                damaged = damaged || (who != 0 && who != e.ordinal);
            }
        }
        // The chain that matches its block count keeps shared blocks; among
        // equals, an entry another chain runs into at its start loses.
        const bool matches = counted_blocks(e) == entry_size(e);
        // Priorities range from 1 to 4: 1 when the counted blocks equal the entry's size and
        // nothing runs into its start, 2 when matched but run into, 3 and 4 for the same cases
        // with a mismatched count. Partitions are 5, so they always claim last.
        e.priority = (matches ? 1 : 3) + (damaged ? 1 : 0);
    }
    std::vector<EntryCheck*> order;
    // Separators take no part: claim_rest gives them their blocks later.
    for (EntryCheck& e : entries_) {
        if (!e.separator) {
            order.push_back(&e);
        }
    }
    // A stable sort keeps directory order among equal priorities.
    std::stable_sort(order.begin(), order.end(), [](const EntryCheck* a, const EntryCheck* b) {
        return a->priority < b->priority;
    });
    for (EntryCheck* e : order) {
        for (Segment& seg : e->segments) {
            for (std::size_t k = 0; k < seg.blocks.size(); ++k) {
                const BlockPos p = seg.blocks[k];
                const auto u = static_cast<std::size_t>(s_.index(p.track, p.sector));
                // A block already owned, or used in the rebuilt BAM (for example by the
                // directory), cuts this chain there. This overrides any later walk fault, since
                // the cut comes first in the chain.
                const bool used = s_.owner[u] != kOwnerNone ||
                                  formats::is_block_free(s_.rebuilt, p.track, p.sector) == 0;
                if (used) {
                    seg.code = e->partition ? Fault::kPartitionCrossLinked : Fault::kCrossLinked;
                    seg.bad_end = false;
                    seg.xlink_owner = s_.owner[u];
                    seg.fault = p;
                    // The blocks from the cut on stay unclaimed, while walked still lists them.
                    seg.blocks.resize(k);
                    break;
                }
                s_.claim(p.track, p.sector, entry_owner(e->ordinal));
            }
        }
    }
}

// Used when a fault is skipped, declined or scan-only, and for separators. It claims the walked
// blocks that are still unowned and that the rebuilt BAM reports free, so the BAM comparison does
// not free them. Blocks owned by another entry are left to that entry.
void FileChecker::claim_rest(EntryCheck& e) {
    for (Segment& seg : e.segments) {
        for (const BlockPos& p : seg.walked) {
            const auto u = static_cast<std::size_t>(s_.index(p.track, p.sector));
            if (s_.owner[u] == kOwnerNone &&
                formats::is_block_free(s_.rebuilt, p.track, p.sector)) {
                s_.claim(p.track, p.sector, entry_owner(e.ordinal));
            }
        }
    }
}

// Frees only the blocks this entry owns, so blocks it shares with an owner that claimed first stay
// allocated. Every segment's list is emptied, so counted_blocks drops to 0.
void FileChecker::release(EntryCheck& e) {
    for (Segment& seg : e.segments) {
        for (const BlockPos& p : seg.blocks) {
            const auto u = static_cast<std::size_t>(s_.index(p.track, p.sector));
            if (s_.owner[u] == entry_owner(e.ordinal)) {
                formats::free_block(s_.rebuilt, s_.options, p.track, p.sector);
                s_.owner[u] = kOwnerNone;
            }
        }
        seg.blocks.clear();
    }
}

bool FileChecker::write_entry(const EntryCheck& e) {
    Sector data{};
    // Re-reads the sector so that other slots already written in it are kept.
    if (!s_.read(e.slot_sector.track, e.slot_sector.sector, data)) {
        return false;
    }
    // The first two bytes of slot 0 are the sector's link: kept.
    std::copy(e.bytes.begin() + de::kType, e.bytes.end(),
              data.begin() + e.offset + static_cast<int>(de::kType));
    return s_.write(e.slot_sector.track, e.slot_sector.sector, data);
}

// Only with clear_slack set, only for plain files (not REL or VLIR) and never in scan-only mode.
// The last segment is the data chain here. Bytes past the end byte are zeroed: with an end byte of
// 0x80, bytes 0x81 to 0xFF become 0. With 0xFF there is nothing past the end, so the slack is
// already clean.
std::string FileChecker::clean_slack(const EntryCheck& e) {
    const Segment& data = e.segments.back();
    if (!s_.settings.clear_slack || e.rel || e.vlir || data.blocks.empty() || s_.scan_only) {
        return "";
    }
    const BlockPos last = data.blocks.back();
    // A last block on the directory track is left alone.
    if (s_.on_directory_track(last.track)) {
        return "";
    }
    Sector block{};
    s_.read(last.track, last.sector, block);
    const int end = block[formats::block::kLinkSector];
    bool dirty = false;
    for (int i = end + 1; i < formats::kSectorSize; ++i) {
        dirty = dirty || block[static_cast<std::size_t>(i)] != 0;
    }
    if (!dirty) {
        return " (slack already clean)";
    }
    std::fill(block.begin() + end + 1, block.end(), 0);
    s_.write(last.track, last.sector, block);
    return report_text(" (slack cleaned %d/%d)", last.track, last.sector);
}

// Rewrites the side sectors from the kept data chain. The existing side blocks are reused in order
// and more are taken with next_free_block after the last one; on D81 the super side sector is the
// first block. When no block is free, only the newly taken blocks are released and false is
// returned. For example, 130 data blocks on a D64 want 2 side sectors, so an old chain of 3 loses
// its third block.
bool FileChecker::rebuild_side_sectors(EntryCheck& e) {
    const std::vector<BlockPos> data = e.segments[0].blocks;
    Segment& side = e.segments[1];
    const bool d81 = s_.image.type == formats::kContainerD81;
    const std::size_t sides =
        std::max<std::size_t>(1, (data.size() + kPairsPerSide - 1) / kPairsPerSide);
    const std::size_t wanted = sides + (d81 ? 1 : 0);
    const std::size_t first_side = d81 ? 1 : 0;
    std::vector<BlockPos> blocks = side.blocks;
    // Releases the side blocks kept past `keep`, both in the rebuilt BAM and in the owner table.
    const auto unclaim_past = [&](std::size_t keep) {
        while (blocks.size() > keep) {
            const BlockPos p = blocks.back();
            formats::free_block(s_.rebuilt, s_.options, p.track, p.sector);
            s_.owner[static_cast<std::size_t>(s_.index(p.track, p.sector))] = kOwnerNone;
            blocks.pop_back();
        }
    };
    for (BlockPos prev = blocks.empty() ? BlockPos{} : blocks.back(); blocks.size() < wanted;) {
        const BlockPos p = formats::next_free_block(s_.rebuilt, s_.options, prev);
        if (p.track == 0) {
            unclaim_past(side.blocks.size());  // no room: the disk stays as it was
            return false;
        }
        s_.claim(p.track, p.sector, entry_owner(e.ordinal));
        blocks.push_back(p);
        prev = p;
    }
    unclaim_past(wanted);
    // A zero record length is taken from the old first side sector when it holds one, and
    // otherwise becomes 254.
    if (e.bytes[de::kRecordLength] == 0) {
        Sector old{};
        const bool kept =
            side.blocks.size() > first_side &&
            s_.read(side.blocks[first_side].track, side.blocks[first_side].sector, old) &&
            old[kSideRecordLength] != 0;
        e.bytes[de::kRecordLength] = kept ? old[kSideRecordLength] : kWholeBlockRecord;
    }
    for (std::size_t j = 0; j < sides; ++j) {
        Sector block{};
        const bool last = j + 1 == sides;
        const std::size_t from = j * kPairsPerSide;
        // The inner min keeps count at 0 when the data is empty. The single side sector's end byte
        // is then kFirstPair - 1.
        const std::size_t count =
            std::min<std::size_t>(kPairsPerSide, data.size() - std::min(from, data.size()));
        // Each side sector links to the next one. The last has track 0 and its end byte at the
        // second byte of its last pair.
        block[formats::block::kLinkTrack] = last ? 0 : blocks[first_side + j + 1].track;
        block[formats::block::kLinkSector] =
            last ? static_cast<std::uint8_t>(formats::side_sector::kFirstPair + 2 * count - 1)
                 : blocks[first_side + j + 1].sector;
        block[kSideNumber] = static_cast<std::uint8_t>(j % kSidesPerGroup);
        block[kSideRecordLength] = e.bytes[de::kRecordLength];
        const std::size_t group = j / kSidesPerGroup * kSidesPerGroup;
        for (std::size_t k = 0; k < kSidesPerGroup && group + k < sides; ++k) {
            block[kSideTable + 2 * k] = blocks[first_side + group + k].track;
            block[kSideTable + 2 * k + 1] = blocks[first_side + group + k].sector;
        }
        for (std::size_t k = 0; k < count; ++k) {
            block[formats::side_sector::kFirstPair + 2 * k] = data[from + k].track;
            block[formats::side_sector::kFirstPair + 2 * k + 1] = data[from + k].sector;
        }
        if (!s_.write(blocks[first_side + j].track, blocks[first_side + j].sector, block)) {
            return false;
        }
    }
    // The super side sector links to the first side sector and lists each group's first side
    // sector.
    if (d81) {
        Sector super{};
        super[formats::block::kLinkTrack] = blocks[1].track;
        super[formats::block::kLinkSector] = blocks[1].sector;
        super[kSideNumber] = kSuperSideMarker;
        for (std::size_t g = 0; g * kSidesPerGroup < sides; ++g) {
            super[kSuperTable + 2 * g] = blocks[1 + g * kSidesPerGroup].track;
            super[kSuperTable + 2 * g + 1] = blocks[1 + g * kSidesPerGroup].sector;
        }
        if (!s_.write(blocks[0].track, blocks[0].sector, super)) {
            return false;
        }
    }
    // The entry's side pointer changes only in the copy. report_entry writes it later.
    side.blocks = blocks;
    side.code = Fault::kNone;
    e.bytes[de::kSideTrack] = blocks[0].track;
    e.bytes[de::kSideSector] = blocks[0].sector;
    return true;
}

// The status text and question of a faulty segment.
struct Finding {
    std::string status;
    std::string title;
    std::vector<std::string> lines;
    bool default_yes = true;
};

// Reports one entry and repairs it. First the earliest faulted segment is asked about, then any
// remaining faults of the same entry are repaired. A clean entry that is not removed then has its
// block count and closed bit checked. All slot changes are written once at the end. A false return
// stops run: a cancel, a pause at a report line or a failed report.
bool FileChecker::report_entry(EntryCheck& e) {
    // The name, the load address and the start.
    std::string address = "  -  ";
    Sector first{};
    const int t0 = e.bytes[de::kFirstTrack];
    const int s0 = e.bytes[de::kFirstSector];
    // The load address is the first two data bytes, little-endian, shown only for non-partitions
    // whose first block reads.
    if (!e.partition && s_.valid(t0, s0) && s_.read(t0, s0, first)) {
        address = report_text(" %4.4X", formats::le16(first, formats::block::kData));
    }
    const std::string head =
        report_text("%-20s|%s|%3d/%-3d|  ", quoted_name(e.name).c_str(), address.c_str(), t0, s0);
    if (e.separator) {
        // Its blocks off the directory track stay allocated.
        claim_rest(e);
        return s_.say(head + "dir separator file, skipped.");
    }
    const std::string quoted = quoted_name(e.name);
    Segment* seg = first_fault(e);
    std::string status;
    bool changed = false;
    bool remove = false;
    if (seg != nullptr) {
        ++s_.problems;
        Finding f;
        // No block is kept in a data or index chain, so the repair would take the whole file: the
        // question becomes "Remove".
        const bool at_start =
            seg->blocks.empty() && (seg->role == Role::kData || seg->role == Role::kIndex);
        const char* cut_question = at_start ? "Remove the file?" : "Truncate the file?";
        switch (seg->code) {
            case Fault::kBadStart:
                f.status =
                    report_text("bad start t/s link (%d/%d)", seg->fault.track, seg->fault.sector);
                f.title = " Empty File ";
                f.lines = {report_text("%cCThe dir. entry for %s is damaged", kM, quoted.c_str()),
                           "(bad initial track/sector values)",
                           report_text("%cBRemove the file?", kM)};
                f.default_yes = false;
                break;
            case Fault::kBadLink:
            case Fault::kIntoDirectory:
            case Fault::kCrossLinked:
                if (seg->code == Fault::kBadLink) {
                    f.status =
                        report_text("bad t/s link (%d/%d)", seg->fault.track, seg->fault.sector);
                    f.title = " File Damaged ";
                    f.lines = {report_text("%cCThe file %s is damaged:", kM, quoted.c_str()),
                               report_text("bad track/sector (track: %d, sector: %d)",
                                           seg->fault.track, seg->fault.sector)};
                } else if (seg->code == Fault::kIntoDirectory) {
                    f.status = report_text("x-linked with dir. (%d/%d)", seg->fault.track,
                                           seg->fault.sector);
                    f.title = " File Crosses Directory ";
                    f.lines = {report_text("%cCThe file %s is linked", kM, quoted.c_str()),
                               report_text("into the directory (track: %d, sector: %d).",
                                           seg->fault.track, seg->fault.sector)};
                } else {
                    const std::string other = quoted_name(owner_name(seg->xlink_owner));
                    f.status = "x-linked with " + other;
                    f.title = " Cross-linked Files ";
                    // One "linked", not "is linked cross-linked with".
                    f.lines = {report_text("%cCThe file %s is", kM, quoted.c_str()),
                               "cross-linked with " + other + "."};
                }
                // The role changes the question. Info and record segments add their own question,
                // and side segments replace the whole text.
                if (seg->role == Role::kInfo) {
                    f.status = "bad info block, " + f.status;
                    f.lines.push_back(report_text("%cBClear the info block link?", kM));
                } else if (seg->role == Role::kRecord) {
                    f.status = report_text("VLIR record %d: ", seg->record) + f.status;
                    f.lines.push_back(report_text("%cBTruncate the record?", kM));
                } else if (seg->role == Role::kSide) {
                    f.status = "side sectors damaged";
                    f.title = " Side Sectors Damaged ";
                    f.lines = {report_text("%cCThe side sectors of %s do not", kM, quoted.c_str()),
                               "match its data blocks.",
                               report_text("%cBRebuild the side sectors?", kM)};
                } else {
                    f.lines.push_back(report_text("%cB%s", kM, cut_question));
                    f.default_yes = !at_start;  // removing starts on No
                }
                break;
            case Fault::kPartitionBadStart:
            case Fault::kPartitionEmpty:
            case Fault::kPartitionCrossesDirectory:
            case Fault::kPartitionPastDisk: {
                // The partition findings that share their first line.
                struct PartitionFinding {
                    const char* status;
                    const char* title;
                    const char* reason;
                    const char* question;
                    bool removes;  // the question starts on No
                };
                static constexpr PartitionFinding kFindings[] = {
                    {"bad start t/s link (%d/%d)", " Empty Partition ",
                     "(bad initial track/sector values)", "Remove the partition entry?", true},
                    {"illegal partition size (0 blocks)", " Zero-Block Partition ",
                     "(size is zero blocks)", "Remove the partition entry?", true},
                    {"partition crosses directory", " Partition Crosses Directory ",
                     "(crosses the directory)", "Adjust the partition size?", false},
                    {"partition exceeds end-of-disk", " Partition Exceeds Disk ",
                     "(size exceeds physical end of disk)", "Adjust the partition size?", false},
                };
                // Fault codes 7 to 10 map to rows 0 to 3.
                const PartitionFinding& p = kFindings[static_cast<int>(seg->code) -
                                                      static_cast<int>(Fault::kPartitionBadStart)];
                f.status = report_text(p.status, seg->fault.track, seg->fault.sector);
                f.title = p.title;
                f.lines = {report_text("%cCThe partition %s is bad", kM, quoted.c_str()), p.reason,
                           report_text("%cB%s", kM, p.question)};
                f.default_yes = !p.removes;
                break;
            }
            case Fault::kPartitionCrossLinked:
            default: {
                const std::string other = quoted_name(owner_name(seg->xlink_owner));
                f.status = "x-linked with " + other;
                f.title = " Partition Cross-linked ";
                f.lines = {report_text("%cCThe partition %s is", kM, quoted.c_str()),
                           "x-linked with " + other,
                           report_text("%cBRemove %cB%s%cB partition?%cB", kM, kM, quoted.c_str(),
                                       kM, kM)};
                f.default_yes = false;
                break;
            }
        }
        status = f.status;
        // Scan-only mode asks nothing. claim_rest keeps the walked blocks allocated for the BAM
        // comparison.
        if (s_.scan_only) {
            claim_rest(e);
            return s_.say(head + status + ", skipped.");
        }
        const QuestionAnswer answer =
            s_.prompter.ask_yes_no_cancel(f.title, f.lines, f.default_yes);
        if (answer == QuestionAnswer::kCancel) {
            s_.say(head + status + ", cancelled.");
            s_.cancelled = true;
            return false;
        }
        if (answer == QuestionAnswer::kNo) {
            claim_rest(e);
            return s_.say(head + status + ", skipped.");
        }
        // A failed repair returns without writing the slot.
        if (!repair_segment(e, *seg, remove)) {
            return s_.say(head + status + ", not fixed.");
        }
        changed = true;
        // Later segments of the same entry (VLIR records, a truncated REL
        // file's side sectors) are settled too.
        bool settled = true;
        // repair_segment clears each code it repairs, so first_fault moves on. For example,
        // truncating a REL data chain marks its side chain bad, and the side chain is rebuilt
        // next. A removal or a failure stops the loop.
        for (Segment* next = first_fault(e); next != nullptr && !remove; next = first_fault(e)) {
            if (!repair_segment(e, *next, remove)) {
                settled = false;
                break;
            }
        }
        // The removal question of offer_removal can set cancelled.
        if (s_.cancelled) {
            return false;
        }
        if (!remove && !e.partition) {
            formats::put_le16(e.bytes, de::kSize, static_cast<std::uint32_t>(counted_blocks(e)));
        }
        if (!settled) {
            // What was cut is on the disk already: the entry follows it.
            write_entry(e);
            return s_.say(head + status + ", not fixed.");
        }
    }
    // Runs only when the entry is kept and no fault is left. A skipped or declined fault returned
    // earlier.
    if (!remove && first_fault(e) == nullptr) {
        const int counted = counted_blocks(e);
        if (!e.partition && counted != entry_size(e)) {
            if (!changed) {
                ++s_.problems;
                status = report_text("wrong block count (%u vs %lu)",
                                     static_cast<unsigned>(entry_size(e)),
                                     static_cast<unsigned long>(counted));
                // In scan-only mode question answers No, so the finding ends as skipped.
                const QuestionAnswer answer =
                    s_.question(" Incorrect File Allocation ",
                                {report_text("%cCThe file %s has", kM, quoted.c_str()),
                                 "an incorrect block count:",
                                 report_text("%u reported used, %lu actually used.",
                                             static_cast<unsigned>(entry_size(e)),
                                             static_cast<unsigned long>(counted)),
                                 report_text("%cBFix the block count?", kM)});
                if (s_.cancelled) {
                    s_.say(head + status + ", cancelled.");
                    return false;
                }
                if (answer != QuestionAnswer::kYes) {
                    return s_.say(head + status + ", skipped.");
                }
            }
            formats::put_le16(e.bytes, de::kSize, static_cast<std::uint32_t>(counted));
            changed = true;
        }
        // A No still writes the entry when an earlier repair changed it.
        if ((e.bytes[de::kType] & kClosed) == 0) {
            ++s_.problems;
            status += std::string(status.empty() ? "" : "; ") + "Unclosed (SPLAT) file";
            const QuestionAnswer answer = s_.question(
                " Unclosed Files ",
                {report_text("%cCThe file %s is damaged:", kM, quoted.c_str()),
                 "an unclosed (SPLAT) file.", report_text("%cBCorrect the file type?", kM)});
            if (s_.cancelled) {
                s_.say(head + status + ", cancelled.");
                return false;
            }
            if (answer == QuestionAnswer::kYes) {
                e.bytes[de::kType] = static_cast<std::uint8_t>(closed_kind(e.bytes[de::kType]));
                changed = true;
            } else if (!changed) {
                return s_.say(head + status + ", skipped.");
            }
        }
    }
    if (changed) {
        if (remove) {
            // A type of 0 marks the slot unused.
            e.bytes[de::kType] = 0;
        }
        if (!write_entry(e)) {
            return s_.say(head + status + ", not fixed.");
        }
        return s_.say(head + status + ", fixed.");
    }
    // Slack is cleaned only for entries reported clean.
    return s_.say(head + "appears ok" + clean_slack(e));
}

// Repairs one faulted segment and clears its code. True means the entry copy is ready to write;
// remove is set when the whole entry goes.
bool FileChecker::repair_segment(EntryCheck& e, Segment& seg, bool& remove) {
    if (e.partition) {
        // A partition that crosses the directory or runs past the disk shrinks to the blocks
        // before the fault. Any other partition fault, a cross-link included, removes the entry.
        if ((seg.code == Fault::kPartitionCrossesDirectory ||
             seg.code == Fault::kPartitionPastDisk) &&
            !seg.blocks.empty()) {
            formats::put_le16(e.bytes, de::kSize, static_cast<std::uint32_t>(seg.blocks.size()));
            seg.code = Fault::kNone;
            return true;  // its blocks are claimed already
        }
        release(e);
        remove = true;
        seg.code = Fault::kNone;
        return true;
    }
    switch (seg.role) {
        case Role::kSide:
            // When the rebuild finds no room, the user may remove the file instead.
            return rebuild_side_sectors(e) || offer_removal(e, remove);
        case Role::kInfo:
            seg.code = Fault::kNone;
            seg.blocks.clear();
            e.bytes[de::kSideTrack] = 0;
            e.bytes[de::kSideSector] = 0;
            return true;
        case Role::kRecord: {
            Sector index{};
            // The record pointers live in the index block, segment 0's only block.
            const BlockPos at = e.segments[0].blocks.empty() ? BlockPos{} : e.segments[0].blocks[0];
            // An empty record has its pointer set to track 0, sector 0xFF, which plan_vlir then
            // skips. A non-empty record ends at its last kept block.
            if (seg.blocks.empty()) {
                if (!s_.read(at.track, at.sector, index)) {
                    return false;
                }
                index[formats::block::kData + 2 * static_cast<std::size_t>(seg.record)] = 0;
                index[formats::block::kData + 2 * static_cast<std::size_t>(seg.record) + 1] = 0xFF;
                if (!s_.write(at.track, at.sector, index)) {
                    return false;
                }
            } else if (!s_.write_link(seg.blocks.back().track, seg.blocks.back().sector, 0, 0xFF)) {
                return false;
            }
            seg.code = Fault::kNone;
            return true;
        }
        default:
            break;
    }
    // No data or index block is kept, so the file is removed.
    if (seg.blocks.empty()) {
        release(e);
        remove = true;
        seg.code = Fault::kNone;
        return true;
    }
    // A lone block whose end byte is below its data is an empty file, and
    // stays one; elsewhere the last block is kept whole.
    const bool empty_file = seg.bad_end && seg.blocks.size() == 1;
    // A lone bad-end block becomes an empty file with end byte 1. Otherwise the chain ends at its
    // last kept block, with that whole block used.
    if (!s_.write_link(seg.blocks.back().track, seg.blocks.back().sector, 0,
                       empty_file ? kEmptyFileEnd : kWholeBlockEnd)) {
        return false;
    }
    seg.code = Fault::kNone;
    seg.bad_end = false;
    if (e.rel) {
        // The side sectors list the blocks cut off: they are written anew.
        e.segments[1].code = Fault::kBadLink;
    }
    // The size follows the blocks kept in every segment.
    formats::put_le16(e.bytes, de::kSize, static_cast<std::uint32_t>(counted_blocks(e)));
    return true;
}

bool FileChecker::offer_removal(EntryCheck& e, bool& remove) {
    // A rebuild that failed on a write gets no question.
    if (s_.write_failed) {
        return false;
    }
    // In scan-only mode question answers No, and Esc sets cancelled for report_entry to see.
    const QuestionAnswer answer = s_.question(
        " No Room For Side Sectors ",
        {report_text("%cCThe disk has no free block for the side", kM),
         "sectors of " + quoted_name(e.name) + ".", report_text("%cBRemove the file?", kM)},
        false);  // removing starts on No
    if (answer != QuestionAnswer::kYes) {
        return false;
    }
    release(e);
    remove = true;
    return true;
}

int FileChecker::run() {
    // A pause at the header lines stops the check.
    if (!s_.say("Checking files...") || !s_.say("     Filename       | Addr|  T/S  |  Status")) {
        return 10;
    }
    gather();
    // Every entry is planned before settle, so priorities see every chain.
    for (EntryCheck& e : entries_) {
        plan(e);
    }
    settle();
    for (EntryCheck& e : entries_) {
        if (!report_entry(e) || s_.cancelled) {
            return 10;
        }
        // A failed write to the copy stops the check after the entry that caused it.
        if (s_.write_failed) {
            return 10;
        }
    }
    return 0;
}

}  // namespace

int check_files(DiskCheckState& state) {
    FileChecker checker(state);
    return checker.run();
}

}  // namespace vellum::ops
