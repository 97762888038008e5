#pragma once
// The on-disk layouts of the Commodore disk images by name: blocks and their
// links, directory sectors and entries, the header and BAM places of each
// kind, the zone tables and the image sizes that follow from them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "formats/container_type.h"

namespace vellum::formats {

inline constexpr int kSectorSize = 256;

// Two bytes, low byte first.
inline constexpr std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
inline void put_le16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Every block of a chain: the link to the next block, then its data. The last
// block has link track 0 and, as link sector, the index of its last used byte.
namespace block {
inline constexpr std::size_t kLinkTrack = 0;
inline constexpr std::size_t kLinkSector = 1;
inline constexpr std::size_t kData = 2;
inline constexpr std::size_t kDataSize = kSectorSize - kData;
}  // namespace block

// A REL file's side sector: data-block track/sector pairs from kFirstPair on.
namespace side_sector {
inline constexpr std::size_t kFirstPair = 0x10;
inline constexpr std::size_t kPairSize = 2;
}  // namespace side_sector

// A directory sector holds eight 32-byte entries; the sector's link lies in
// the first two bytes of the first entry.
inline constexpr int kDirectoryEntrySize = 32;
inline constexpr int kSlotsPerSector = kSectorSize / kDirectoryEntrySize;

// Offsets within one directory entry.
namespace dir_entry {
inline constexpr std::size_t kType = 0x02;  // 0 marks an empty slot
inline constexpr std::size_t kFirstTrack = 0x03;
inline constexpr std::size_t kFirstSector = 0x04;
inline constexpr std::size_t kName = 0x05;
inline constexpr std::size_t kNameLength = 16;
inline constexpr std::size_t kSideTrack = 0x15;     // REL side sector; GEOS info block
inline constexpr std::size_t kSideSector = 0x16;    // REL side sector; GEOS info block
inline constexpr std::size_t kRecordLength = 0x17;  // REL; GEOS structure (1 VLIR)
inline constexpr std::size_t kGeosType = 0x18;
inline constexpr std::size_t kYear = 0x19;  // GEOS date: year, month, day, hour, minute
inline constexpr std::size_t kMonth = 0x1A;
inline constexpr std::size_t kDay = 0x1B;
inline constexpr std::size_t kHour = 0x1C;
inline constexpr std::size_t kMinute = 0x1D;
inline constexpr std::size_t kSize = 0x1E;  // blocks, low byte first
// Type byte: bits 0-2 the file type; the locked and closed bits are kept with it.
inline constexpr std::uint8_t kFileTypeMask = 0x07;
inline constexpr std::uint8_t kKeptTypeBits = 0xC7;
inline constexpr std::uint8_t kNamePad = 0xA0;
}  // namespace dir_entry

// File type codes of the type byte.
inline constexpr int kFileTypeRel = 4;
inline constexpr int kFileTypeCbm = 5;  // a D81 partition

// The header sector of a 1541/1571 disk (directory track, sector 0).
namespace d64_header {
inline constexpr std::size_t kDosVersion = 0x02;
inline constexpr std::size_t kDoubleSided = 0x03;  // 0x80 on a 1571 disk
inline constexpr std::size_t kBamEntries = 0x04;   // tracks 1-35
inline constexpr std::size_t kBamEntrySize = 4;    // free count, three bitmap bytes
inline constexpr std::size_t kLabel = 0x90;
inline constexpr std::size_t kPrologicLabel = 0xA4;  // ProLogic DOS moves the disk name
// Where tracks 36-40 of each 40-track DOS keep their entries, by extended DOS kind.
inline constexpr std::array<std::size_t, 3> kExtendedBam = {0xC0, 0xAC, 0x90};
inline constexpr int kExtendedFirstTrack = 36;
inline constexpr int kExtendedTracks = 5;
inline constexpr int kExtendedSectors = 17;  // sectors on each of tracks 36-40
// GEOS: the border block link, then the signature.
inline constexpr std::size_t kGeosBorderTrack = 0xAB;
inline constexpr std::size_t kGeosBorderSector = 0xAC;
inline constexpr std::size_t kGeosSignature = 0xAD;
inline constexpr std::string_view kGeosSignatureText = "geos format";
// 1571: free counts of tracks 36-70 on the header sector, their bitmaps on track 53.
inline constexpr std::size_t kSide2Counts = 0xDD;
inline constexpr int kSide2BamTrack = 53;
inline constexpr std::size_t kSide2BitmapSize = 3;
}  // namespace d64_header

// The 23 label bytes from a label offset: the disk name, two fill bytes, the
// identifier, one fill byte, the DOS type, and (1541) four more fill bytes.
namespace label {
inline constexpr int kLength = 23;
inline constexpr int kNameLength = 16;
inline constexpr int kDropped = 16;     // the fill byte after the name
inline constexpr int kComma = 17;       // shown as ","
inline constexpr int kIdentifier = 18;  // the identifier, 0xA0 and the DOS type
inline constexpr int kIdentifierLength = 5;
inline constexpr int kFill = 0x11;
inline constexpr int kTailFillFirst = 0x17;
inline constexpr int kTailFillLast = 0x1A;
}  // namespace label

// The 1581: header in sector 0, the BAM of tracks 1-40 and 41-80 in sectors 1 and 2.
namespace d81_header {
inline constexpr std::size_t kLabel = 0x04;
inline constexpr int kBamSectorLow = 1;
inline constexpr int kBamSectorHigh = 2;
inline constexpr int kTracksPerBamSector = 40;
inline constexpr std::size_t kBamEntries = 0x10;
inline constexpr std::size_t kBamEntrySize = 6;  // free count, five bitmap bytes
inline constexpr int kSystemSectors = 4;         // header, two BAM sectors, first directory
inline constexpr int kBlocksPerPartitionTrack = 40;
inline constexpr int kMinimumPartitionTracks = 3;
}  // namespace d81_header

// The 8050/8250: only the label is read; the BAM is not interpreted.
namespace d80_header {
inline constexpr std::size_t kLabel = 0x06;
}  // namespace d80_header

inline constexpr bool is_d64_kind(std::uint8_t type) {
    return type == kContainerD64 || type == kContainerZipDisk;
}
inline constexpr bool is_d80_kind(std::uint8_t type) {
    return type == kContainerD80 || type == kContainerD82;
}

// Sectors on a track of the 1541 zones (the 1571's second side repeats them).
inline constexpr int d64_zone_sectors(int track) {
    if (track <= 17) {
        return 21;
    }
    if (track <= 24) {
        return 19;
    }
    if (track <= 30) {
        return 18;
    }
    return 17;
}

// Sectors on a track of the 8050 zones (the 8250's second side repeats them).
inline constexpr int d80_zone_sectors(int track) {
    if (track > 77) {
        track -= 77;
    }
    if (track <= 39) {
        return 29;
    }
    if (track <= 53) {
        return 27;
    }
    if (track <= 64) {
        return 25;
    }
    return 23;
}

inline constexpr int sectors_on_track(std::uint8_t type, int track) {
    switch (type) {
        case kContainerD71:
            return track > 35 ? d64_zone_sectors(track - 35) : d64_zone_sectors(track);
        case kContainerD81:
            return 40;
        case kContainerD80:
        case kContainerD82:
            return d80_zone_sectors(track);
        default:
            return d64_zone_sectors(track);
    }
}

inline constexpr int blocks_on_disk(std::uint8_t type, int tracks) {
    int blocks = 0;
    for (int t = 1; t <= tracks; ++t) {
        blocks += sectors_on_track(type, t);
    }
    return blocks;
}

// Bytes of an image file: every block, then one error byte per block if present.
inline constexpr std::uint64_t image_size(std::uint8_t type, int tracks, bool error_bytes) {
    const auto blocks = static_cast<std::uint64_t>(blocks_on_disk(type, tracks));
    return blocks * kSectorSize + (error_bytes ? blocks : 0);
}

inline constexpr std::uint64_t kD64Size = image_size(kContainerD64, 35, false);
inline constexpr std::uint64_t kD64ErrorsSize = image_size(kContainerD64, 35, true);
inline constexpr std::uint64_t kD64FortySize = image_size(kContainerD64, 40, false);
inline constexpr std::uint64_t kD64FortyErrorsSize = image_size(kContainerD64, 40, true);
inline constexpr std::uint64_t kD71Size = image_size(kContainerD71, 70, false);
inline constexpr std::uint64_t kD71ErrorsSize = image_size(kContainerD71, 70, true);
inline constexpr std::uint64_t kD81Size = image_size(kContainerD81, 80, false);
inline constexpr std::uint64_t kD81ErrorsSize = image_size(kContainerD81, 80, true);
inline constexpr std::uint64_t kD80Size = image_size(kContainerD80, 77, false);
inline constexpr std::uint64_t kD82Size = image_size(kContainerD82, 154, false);

// Calls visit(offset, entry) for the eight slots of a directory sector, in
// order; visit returns false to stop. False when a visit stopped the walk.
template <class Visit>
bool for_each_slot(std::array<std::uint8_t, kSectorSize>& sector, Visit&& visit) {
    for (int slot = 0; slot < kSlotsPerSector; ++slot) {
        const int offset = slot * kDirectoryEntrySize;
        if (!visit(offset, std::span<std::uint8_t, kDirectoryEntrySize>(sector.data() + offset,
                                                                        kDirectoryEntrySize))) {
            return false;
        }
    }
    return true;
}
template <class Visit>
bool for_each_slot(const std::array<std::uint8_t, kSectorSize>& sector, Visit&& visit) {
    for (int slot = 0; slot < kSlotsPerSector; ++slot) {
        const int offset = slot * kDirectoryEntrySize;
        if (!visit(offset, std::span<const std::uint8_t, kDirectoryEntrySize>(
                               sector.data() + offset, kDirectoryEntrySize))) {
            return false;
        }
    }
    return true;
}

}  // namespace vellum::formats
