#pragma once
// The 1541's recording level: the 4-to-5 group code, header and data
// blocks, GCR tracks, G64 files, F64 error records and Sixpack parts, and a
// disk held as sectors with their error codes between all of them. Every
// offset and length read from a file is bounded by the track and the file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/cbm_layout.h"

namespace vellum::formats {

// --- group code ---

// Encodes 4 bytes into 5.
void gcr_encode_group(std::span<const std::uint8_t, 4> in, std::span<std::uint8_t, 5> out);
// Decodes 5 bytes into 4: -1 when every 5-bit group is valid, else the index
// (0-7) of the first invalid one (invalid groups decode as 0).
int gcr_decode_group(std::span<const std::uint8_t, 5> in, std::span<std::uint8_t, 4> out);
// Whole buffers (multiples of 4 and 5 bytes). Decode returns the index of the
// first invalid group of the buffer, or -1.
void gcr_encode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
int gcr_decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

// A sector's header block before encoding.
namespace gcr_header {
inline constexpr std::size_t kMarkAt = 0;
inline constexpr std::size_t kChecksum = 1;  // XOR of sector, track, ID2, ID1
inline constexpr std::size_t kSector = 2;
inline constexpr std::size_t kTrack = 3;
inline constexpr std::size_t kId2 = 4;
inline constexpr std::size_t kId1 = 5;
inline constexpr std::size_t kPad = 6;  // two bytes 0x0F
inline constexpr std::size_t kSize = 8;
inline constexpr std::size_t kGcrSize = 10;
inline constexpr std::uint8_t kMark = 0x08;
inline constexpr std::uint8_t kPadByte = 0x0F;
}  // namespace gcr_header

// A sector's data block before encoding.
namespace gcr_data {
inline constexpr std::size_t kMarkAt = 0;
inline constexpr std::size_t kData = 1;
inline constexpr std::size_t kChecksum = kData + kSectorSize;  // XOR of the data
inline constexpr std::size_t kPad = kChecksum + 1;             // two bytes 0
inline constexpr std::size_t kSize = 260;
inline constexpr std::size_t kGcrSize = 325;
inline constexpr std::uint8_t kMark = 0x07;
}  // namespace gcr_data

// The bytes of a written track.
namespace gcr_track {
inline constexpr std::uint8_t kSyncByte = 0xFF;
inline constexpr std::uint8_t kGapByte = 0x55;
inline constexpr int kSyncBytes = 5;
inline constexpr int kHeaderGap = 9;  // after the header block
inline constexpr int kEvenSectorGap = 9;
inline constexpr int kMinSyncBits = 10;
// The first byte after a sync, read bit by bit, of each block kind.
inline constexpr std::uint8_t kHeaderLead = 0x52;
inline constexpr std::uint8_t kDataLead = 0x55;
}  // namespace gcr_track

// Track length and gaps of the four speed zones.
int gcr_track_length(int track);  // 7692, 7142, 6666, 6250
int gcr_speed_zone(int track);    // 3, 2, 1, 0
int gcr_odd_sector_gap(int track);

// The published G64 layout as written.
namespace g64 {
inline constexpr std::string_view kSignature = "GCR-1541";
inline constexpr std::size_t kVersionAt = 8;
inline constexpr std::size_t kEntriesAt = 9;
inline constexpr std::size_t kMaxTrackSizeAt = 10;
inline constexpr std::size_t kOffsetsAt = 12;
inline constexpr int kEntries = 84;
inline constexpr std::size_t kSpeedsAt = kOffsetsAt + kEntries * 4;
inline constexpr std::size_t kFirstTrackAt = kSpeedsAt + kEntries * 4;  // 684
inline constexpr int kTrackDataSize = 7928;
inline constexpr std::size_t kTrackLengthSize = 2;
inline constexpr std::size_t kTrackSlot = kTrackLengthSize + kTrackDataSize;  // 7930
inline constexpr int kMaxFullTrack = 42;
}  // namespace g64

// The F64 companion file: the disk ID, then one record per 35-track block.
namespace f64 {
inline constexpr std::size_t kId1At = 0;
inline constexpr std::size_t kId2At = 1;
inline constexpr std::size_t kRecordsAt = 2;
inline constexpr std::size_t kRecordSize = 3;
inline constexpr std::size_t kMarker = 0;
inline constexpr std::size_t kDataId = 1;
inline constexpr std::size_t kChecksum = 2;
inline constexpr int kRecords = 683;
inline constexpr std::size_t kSize = kRecordsAt + kRecords * kRecordSize;  // 2051
}  // namespace f64

// The Sixpack set: six parts of whole tracks.
namespace sixpack {
inline constexpr int kParts = 6;
inline constexpr std::array<int, kParts> kFirstTrack = {1, 7, 13, 19, 26, 33};
inline constexpr std::array<int, kParts> kLastTrack = {6, 12, 18, 25, 32, 40};
inline constexpr std::array<std::uint8_t, 2> kSignature = {0xFF, 0x03};
inline constexpr std::size_t kTracksAt = 2;  // the disk's tracks plus one
inline constexpr std::size_t kHeaderSize = 3;
}  // namespace sixpack

// Error codes of a D64 error block.
namespace sector_code {
inline constexpr std::uint8_t kOk = 1;
inline constexpr std::uint8_t kNoHeader = 2;
inline constexpr std::uint8_t kNoSync = 3;
inline constexpr std::uint8_t kNoData = 4;
inline constexpr std::uint8_t kDataChecksum = 5;
inline constexpr std::uint8_t kHeaderChecksum = 9;
inline constexpr std::uint8_t kSingleHeader = 10;
inline constexpr std::uint8_t kIdMismatch = 11;
}  // namespace sector_code

// --- a disk at the sector level, with what the recording level said ---

enum class TrackKind : std::uint8_t {
    kSectors,
    kNoSync,       // no sync anywhere: written as 0x55
    kUnformatted,  // written as 0xFF
};

struct GcrDisk {
    int tracks = 35;
    std::vector<std::array<std::uint8_t, kSectorSize>> sectors;  // block order
    std::vector<std::uint8_t> codes;                             // block order
    // From an F64: the recorded data ID and checksum of each block.
    std::vector<std::uint8_t> recorded_id;
    std::vector<std::uint8_t> recorded_checksum;
    bool recorded = false;
    std::array<TrackKind, g64::kMaxFullTrack + 1> track_kind{};
    bool id_known = false;
    std::uint8_t id1 = 0;
    std::uint8_t id2 = 0;
    // The first fill byte of every header block written (0x0D marks a
    // 40-track Dolphin DOS disk).
    std::uint8_t header_first_pad = gcr_header::kPadByte;
    // Invalid 5-bit groups met while decoding.
    bool header_gcr_errors = false;
    bool data_gcr_errors = false;
};

// Block index of a track's sector 0 on a 1541 disk.
int gcr_block_of(int track);
int gcr_disk_blocks(int tracks);
void reset_gcr_disk(GcrDisk& disk, int tracks);

// --- reading ---

enum class GcrStatus {
    kOk,
    kInvalid,
    kShort,  // the file is shorter than its tracks
};

// A D64 without error bytes (35 or 40 tracks); every code 1.
GcrStatus read_d64_level(std::span<const std::uint8_t> d64, int tracks, GcrDisk& disk);
// The 35 tracks of a D64 with an F64's codes, in the markers' order. With
// `g64_destination`, an "F" track stays unformatted.
GcrStatus read_f64_level(std::span<const std::uint8_t> d64, std::span<const std::uint8_t> f64,
                         bool g64_destination, GcrDisk& disk);
// A G64 file, tracks decoded with a sync of at least `sync_bits` ones (10 at least).
GcrStatus read_g64_level(std::span<const std::uint8_t> file, int sync_bits, GcrDisk& disk);
// The six parts of a Sixpack set in order.
GcrStatus read_sixpack_level(const std::array<std::vector<std::uint8_t>, sixpack::kParts>& parts,
                             GcrDisk& disk);

// One decoded track, as the reader sees it.
struct DecodedSector {
    bool header = false;
    bool header_checksum_ok = false;
    std::uint8_t id1 = 0;
    std::uint8_t id2 = 0;
    bool data = false;
    bool data_checksum_ok = false;
    std::array<std::uint8_t, kSectorSize> bytes{};
};
struct DecodedTrack {
    bool sync = false;
    std::vector<DecodedSector> sectors;
    bool header_gcr_errors = false;
    bool data_gcr_errors = false;
    // The first header met, and sector 0's.
    bool have_first_id = false;
    std::uint8_t first_id1 = 0;
    std::uint8_t first_id2 = 0;
};
// Scans one pass of a track's bit stream for syncs and blocks.
DecodedTrack decode_gcr_track(std::span<const std::uint8_t> track, int sector_count, int sync_bits);
// The error code of each sector, by precedence.
std::vector<std::uint8_t> decoded_codes(const DecodedTrack& track, std::uint8_t id1,
                                        std::uint8_t id2);

// The codes of one track from an F64, and the track's kind.
TrackKind f64_track_codes(std::span<const std::uint8_t> f64, int track, bool g64_destination,
                          std::span<std::uint8_t> codes);

// --- writing ---

std::array<std::uint8_t, gcr_header::kSize> build_header_block(int track, int sector,
                                                               std::uint8_t id1, std::uint8_t id2,
                                                               std::uint8_t code);
std::array<std::uint8_t, gcr_data::kSize> build_data_block(
    std::span<const std::uint8_t, kSectorSize> data, std::uint8_t code, bool recorded,
    std::uint8_t recorded_id, std::uint8_t recorded_checksum);

// The disk ID for writing: the disk's, else 0x20 plus a random byte each.
void settle_disk_id(GcrDisk& disk, const std::function<std::uint8_t()>& random_byte);

// One track's bytes, the zone's track length long (shorter writes are filled
// with 0x55; a no-sync track is 0x55 and an unformatted one 0xFF throughout).
std::vector<std::uint8_t> build_gcr_track(const GcrDisk& disk, int track);

std::vector<std::uint8_t> write_g64(const GcrDisk& disk);
// Sectors in block order; the error block only when some code is not 1.
std::vector<std::uint8_t> write_d64_with_errors(const GcrDisk& disk);
std::array<std::vector<std::uint8_t>, sixpack::kParts> write_sixpack(const GcrDisk& disk);

}  // namespace vellum::formats
