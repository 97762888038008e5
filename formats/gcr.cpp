/*
 * Converts between sector images and GCR-encoded tracks. D64, F64-annotated D64, G64 and sixpack
 * inputs are read into a GcrDisk, and a GcrDisk is written back out as G64, as a D64 with an error
 * table, or as sixpack parts. Every reader starts from reset_gcr_disk and then fills sectors,
 * per-block error codes, track kinds and the disk ID. The G64 and sixpack readers first build one
 * DecodedTrack per track, and settle_decoded then turns those headers and checksums into codes
 * through decoded_codes. Writers go the other way: encode_sector alters header or data fields to
 * reproduce each block's code, using disk.id1/id2 as they stand, which settle_disk_id fills in
 * when the ID is unknown.
 */
#include "formats/gcr.h"

#include <algorithm>

namespace vellum::formats {

namespace {

// Maps a nibble to its 5-bit group. gcr_encode_group indexes it with each half of a byte, and
// make_decode_table inverts it.
constexpr std::array<std::uint8_t, 16> kEncode = {0x0A, 0x0B, 0x12, 0x13, 0x0E, 0x0F, 0x16, 0x17,
                                                  0x09, 0x19, 0x1A, 0x1B, 0x0D, 0x1D, 0x1E, 0x15};

// 5-bit group to nibble; 0xFF marks an invalid group.
constexpr std::array<std::uint8_t, 32> make_decode_table() {
    std::array<std::uint8_t, 32> table{};
    // Every slot starts invalid, so the 16 groups that kEncode never produces keep 0xFF after the
    // inverse entries are written.
    for (auto& v : table) {
        v = 0xFF;
    }
    for (std::uint8_t n = 0; n < 16; ++n) {
        table[kEncode[n]] = n;
    }
    return table;
}
constexpr std::array<std::uint8_t, 32> kDecode = make_decode_table();

// The only track count besides 35 that read_sixpack_level accepts.
constexpr int kTracksAtMost = 40;

// Reads four bytes with no bounds check; read_g64_level checks that the offset table fits in the
// file before calling this.
std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) |
           (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

void put_le32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Used as the data-block checksum; an empty span gives 0.
std::uint8_t xor_of(std::span<const std::uint8_t> bytes) {
    std::uint8_t x = 0;
    for (const std::uint8_t b : bytes) {
        x ^= b;
    }
    return x;
}

// Bits of a track, most significant bit of each byte first.
class BitStream {
  public:
    explicit BitStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t bits() const { return bytes_.size() * 8; }
    // Bits are counted from the start of the span: at=11 reads byte 1, and 7-3 selects bit 4 of
    // that byte.
    int bit(std::size_t at) const { return (bytes_[at >> 3] >> (7 - (at & 7))) & 1; }
    // Bytes from a bit position; false when they run past the end.
    bool read(std::size_t at, std::span<std::uint8_t> out) const {
        // The whole request must fit, so a read never fills only part of `out`.
        if (at + out.size() * 8 > bits()) {
            return false;
        }
        const std::size_t byte = at >> 3;
        const unsigned shift = static_cast<unsigned>(at & 7);
        if (shift == 0) {
            std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(byte), out.size(),
                        out.begin());
            return true;
        }
        // Unaligned case: each output byte joins the low bits of one byte with the high bits of
        // the next. For at=11 this gives byte=1 and shift=3, so out[0] = (bytes[1]<<3 |
        // bytes[2]>>5) & 0xFF.
        for (std::size_t i = 0; i < out.size(); ++i) {
            const unsigned hi = bytes_[byte + i];
            const unsigned lo = byte + i + 1 < bytes_.size() ? bytes_[byte + i + 1] : 0;
            out[i] = static_cast<std::uint8_t>(((hi << shift) | (lo >> (8 - shift))) & 0xFF);
        }
        return true;
    }

  private:
    // Only a view: the caller's buffer must outlive the stream.
    std::span<const std::uint8_t> bytes_;
};

// Fills one sector of a decoded track from its header and data blocks.
void take_header(DecodedTrack& track, const std::array<std::uint8_t, gcr_header::kSize>& h,
                 int sector) {
    using namespace gcr_header;
    // The caller keeps `sector` below sectors.size(): decode_gcr_track checks it against
    // sector_count, and read_sixpack_level passes a position below the zone count.
    DecodedSector& s = track.sectors[static_cast<std::size_t>(sector)];
    s.header = true;
    s.id1 = h[kId1];
    s.id2 = h[kId2];
    // The header checksum is the XOR of the sector, track and both ID bytes, the same formula
    // build_header_block writes.
    s.header_checksum_ok = h[kChecksum] == (h[kSector] ^ h[kTrack] ^ h[kId2] ^ h[kId1]);
}

void take_data(DecodedSector& s, const std::array<std::uint8_t, gcr_data::kSize>& d) {
    s.data = true;
    // Only the payload is kept. The checksum is recomputed over it with xor_of and compared with
    // the stored byte.
    std::copy_n(d.begin() + gcr_data::kData, kSectorSize, s.bytes.begin());
    s.data_checksum_ok = d[gcr_data::kChecksum] == xor_of(std::span<const std::uint8_t>(
                                                       d.data() + gcr_data::kData, kSectorSize));
}

void note_first_id(DecodedTrack& track, const std::array<std::uint8_t, gcr_header::kSize>& h) {
    // Only the first accepted header on a track counts, whatever its sector number, so
    // id_from_tracks has a fallback even when sector 0 is missing.
    if (!track.have_first_id) {
        track.have_first_id = true;
        track.first_id1 = h[gcr_header::kId1];
        track.first_id2 = h[gcr_header::kId2];
    }
}

// Sets the disk's ID from decoded tracks: track 18 sector 0's header, else
// the first header of track 18, else the first header of any track.
void id_from_tracks(const std::vector<DecodedTrack>& tracks, GcrDisk& disk) {
    // The vector is indexed by track number with slot 0 unused, so index 18 is track 18.
    constexpr std::size_t kDirectoryTrack = 18;
    if (tracks.size() > kDirectoryTrack) {
        const DecodedTrack& t18 = tracks[kDirectoryTrack];
        // Sector 0's header wins even when its checksum failed, because take_header sets `header`
        // regardless.
        if (!t18.sectors.empty() && t18.sectors[0].header) {
            disk.id_known = true;
            disk.id1 = t18.sectors[0].id1;
            disk.id2 = t18.sectors[0].id2;
            return;
        }
        if (t18.have_first_id) {
            disk.id_known = true;
            disk.id1 = t18.first_id1;
            disk.id2 = t18.first_id2;
            return;
        }
    }
    for (const DecodedTrack& t : tracks) {
        if (t.have_first_id) {
            disk.id_known = true;
            disk.id1 = t.first_id1;
            disk.id2 = t.first_id2;
            return;
        }
    }
}

// Moves decoded tracks into the disk: data, codes, kinds, flags.
void settle_decoded(std::vector<DecodedTrack>& tracks, GcrDisk& disk) {
    // The ID has to be settled first, because decoded_codes compares each header's ID bytes with
    // disk.id1/id2.
    id_from_tracks(tracks, disk);
    for (int t = 1; t <= disk.tracks; ++t) {
        DecodedTrack& track = tracks[static_cast<std::size_t>(t)];
        // The disk-wide error flags are an OR over all tracks.
        disk.header_gcr_errors = disk.header_gcr_errors || track.header_gcr_errors;
        disk.data_gcr_errors = disk.data_gcr_errors || track.data_gcr_errors;
        disk.track_kind[static_cast<std::size_t>(t)] =
            track.sync ? TrackKind::kSectors : TrackKind::kNoSync;
        const std::vector<std::uint8_t> codes = decoded_codes(track, disk.id1, disk.id2);
        const int first = gcr_block_of(t);
        for (std::size_t s = 0; s < codes.size(); ++s) {
            const std::size_t block = static_cast<std::size_t>(first) + s;
            disk.codes[block] = codes[s];
            // Sectors without a data block keep the zeroed bytes left by reset_gcr_disk.
            if (track.sectors[s].data) {
                disk.sectors[block] = track.sectors[s].bytes;
            }
        }
    }
}

}  // namespace

// Packs four bytes into 40 bits, 10 per byte: the high-nibble group, then the low-nibble group,
// with the first byte ending up in the top bits.
void gcr_encode_group(std::span<const std::uint8_t, 4> in, std::span<std::uint8_t, 5> out) {
    std::uint64_t bits = 0;
    for (const std::uint8_t b : in) {
        bits =
            (bits << 10) | (static_cast<std::uint64_t>(kEncode[b >> 4]) << 5) | kEncode[b & 0x0F];
    }
    // The bits are peeled from the bottom, so out[4] gets bits 7..0 and out[0] gets bits 39..32.
    for (int i = 4; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits & 0xFF);
        bits >>= 8;
    }
}

// Returns the index (0..7) of the first invalid group, or -1. Invalid groups decode as nibble 0,
// so `out` is always fully written.
int gcr_decode_group(std::span<const std::uint8_t, 5> in, std::span<std::uint8_t, 4> out) {
    std::uint64_t bits = 0;
    for (const std::uint8_t b : in) {
        bits = (bits << 8) | b;
    }
    int first_invalid = -1;
    for (int g = 0; g < 8; ++g) {
        // Group g covers bits 39-5g down to 35-5g: g=0 is the top five bits and g=7 the bottom
        // five.
        const auto group = static_cast<std::size_t>((bits >> (35 - 5 * g)) & 0x1F);
        std::uint8_t nibble = kDecode[group];
        if (nibble == 0xFF) {
            if (first_invalid < 0) {
                first_invalid = g;
            }
            nibble = 0;
        }
        const auto at = static_cast<std::size_t>(g / 2);
        // Even groups give high nibbles and odd groups low ones. The even step assigns out[at]
        // whole, so no earlier contents survive.
        if (g % 2 == 0) {
            out[at] = static_cast<std::uint8_t>(nibble << 4);
        } else {
            out[at] = static_cast<std::uint8_t>(out[at] | nibble);
        }
    }
    return first_invalid;
}

void gcr_encode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    // Only whole 4-byte groups that fit in both spans are encoded; trailing bytes are ignored.
    for (std::size_t i = 0, o = 0; i + 4 <= in.size() && o + 5 <= out.size(); i += 4, o += 5) {
        gcr_encode_group(std::span<const std::uint8_t, 4>(in.data() + i, 4),
                         std::span<std::uint8_t, 5>(out.data() + o, 5));
    }
}

int gcr_decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    int first_invalid = -1;
    for (std::size_t i = 0, o = 0; i + 5 <= in.size() && o + 4 <= out.size(); i += 5, o += 4) {
        const int bad = gcr_decode_group(std::span<const std::uint8_t, 5>(in.data() + i, 5),
                                         std::span<std::uint8_t, 4>(out.data() + o, 4));
        if (bad >= 0 && first_invalid < 0) {
            // The position counts groups across the whole input: an invalid group 3 in the second
            // chunk (i=5) gives 1*8+3 = 11.
            first_invalid = static_cast<int>(i / 5) * 8 + bad;
        }
    }
    return first_invalid;
}

// Example: track 18 falls in zone 2, which gives 7142 bytes.
int gcr_track_length(int track) {
    static constexpr std::array<int, 4> kLength = {6250, 6666, 7142, 7692};
    return kLength[static_cast<std::size_t>(gcr_speed_zone(track))];
}

int gcr_speed_zone(int track) {
    // Zones run downward with track number: 1–17 give 3, 18–24 give 2, 25–30 give 1, and 31 or
    // above gives 0.
    if (track <= 17) {
        return 3;
    }
    if (track <= 24) {
        return 2;
    }
    if (track <= 30) {
        return 1;
    }
    return 0;
}

// Indexed by zone like gcr_track_length: track 31 is in zone 0, which gives 10.
int gcr_odd_sector_gap(int track) {
    static constexpr std::array<int, 4> kGap = {10, 13, 19, 9};
    return kGap[static_cast<std::size_t>(gcr_speed_zone(track))];
}

// The index of a track's first block in the flat sector list is the sum of sectors on all earlier
// tracks; track 1 gives 0.
int gcr_block_of(int track) {
    int block = 0;
    for (int t = 1; t < track; ++t) {
        block += d64_zone_sectors(t);
    }
    return block;
}

// The first block index past the last track, which is the number of blocks on the disk.
int gcr_disk_blocks(int tracks) {
    return gcr_block_of(tracks + 1);
}

// Clears everything, including the ID, recorded data and error flags, then sizes the per-block
// arrays. Every block starts zeroed with kOk and every track as kSectors.
void reset_gcr_disk(GcrDisk& disk, int tracks) {
    disk = GcrDisk{};
    disk.tracks = tracks;
    const auto blocks = static_cast<std::size_t>(gcr_disk_blocks(tracks));
    disk.sectors.assign(blocks, {});
    disk.codes.assign(blocks, sector_code::kOk);
    disk.track_kind.fill(TrackKind::kSectors);
}

// --- reading ---

GcrStatus read_d64_level(std::span<const std::uint8_t> d64, int tracks, GcrDisk& disk) {
    // The reset comes before the size check, so a short image still leaves a cleared disk with the
    // requested track count.
    reset_gcr_disk(disk, tracks);
    if (d64.size() < disk.sectors.size() * kSectorSize) {
        return GcrStatus::kShort;
    }
    for (std::size_t b = 0; b < disk.sectors.size(); ++b) {
        std::copy_n(d64.begin() + static_cast<std::ptrdiff_t>(b * kSectorSize), kSectorSize,
                    disk.sectors[b].begin());
    }
    constexpr std::size_t kIdOffset = 0xA2;
    // The ID is taken from the first block of track 18, at byte kIdOffset within it.
    const std::size_t id_at = static_cast<std::size_t>(gcr_block_of(18)) * kSectorSize + kIdOffset;
    disk.id_known = true;
    disk.id1 = d64[id_at];
    disk.id2 = d64[id_at + 1];
    return GcrStatus::kOk;
}

TrackKind f64_track_codes(std::span<const std::uint8_t> f64, int track, bool g64_destination,
                          std::span<std::uint8_t> codes) {
    using namespace sector_code;
    // `codes` is this track's slice of disk.codes, `count` entries long, and every entry is
    // written on every path.
    const int count = d64_zone_sectors(track);
    const int first = gcr_block_of(track);
    // Reads the marker byte of block first+s from its fixed-size F64 record.
    auto marker = [&](int s) {
        return static_cast<char>(
            f64[f64::kRecordsAt + static_cast<std::size_t>(first + s) * f64::kRecordSize +
                f64::kMarker]);
    };
    bool any_l = false;
    bool any_f = false;
    int questions = 0;
    int h_count = 0;
    int h_sector = -1;
    for (int s = 0; s < count; ++s) {
        const char m = marker(s);
        any_l = any_l || m == 'L';
        any_f = any_f || m == 'F';
        if (m == '?') {
            ++questions;
        } else if (m == 'H') {
            ++h_count;
            h_sector = s;
        }
    }
    auto fill = [&](std::uint8_t code) {
        for (int s = 0; s < count; ++s) {
            codes[static_cast<std::size_t>(s)] = code;
        }
    };
    // Whole-track cases are checked in order, so an 'L' anywhere wins over any 'F'.
    if (any_l) {
        fill(kNoSync);
        return TrackKind::kNoSync;
    }
    if (any_f) {
        fill(kNoSync);
        return g64_destination ? TrackKind::kUnformatted : TrackKind::kNoSync;
    }
    // Example with count 21: one 'H' at sector 5 and the other 20 markers '?' make every code
    // kSingleHeader. With the 'H' at sector 0 this case is skipped, and the loop below gives every
    // sector kNoHeader.
    if (h_count == 1 && h_sector != 0 && questions == count - 1) {
        fill(kSingleHeader);
        return TrackKind::kSectors;
    }
    // Per-sector mapping; any marker not listed here leaves kOk.
    for (int s = 0; s < count; ++s) {
        const char m = marker(s);
        std::uint8_t code = kOk;
        if (m == 'H' || m == '?') {
            code = kNoHeader;
        } else if (m == 'I') {
            code = kNoData;
        } else if (m == 'C') {
            code = kDataChecksum;
        }
        codes[static_cast<std::size_t>(s)] = code;
    }
    return TrackKind::kSectors;
}

GcrStatus read_f64_level(std::span<const std::uint8_t> d64, std::span<const std::uint8_t> f64,
                         bool g64_destination, GcrDisk& disk) {
    // The F64 annotation covers 35 tracks, so the D64 is read at 35.
    const GcrStatus read = read_d64_level(d64, 35, disk);
    if (read != GcrStatus::kOk) {
        return read;
    }
    if (f64.size() < f64::kSize) {
        return GcrStatus::kInvalid;
    }
    // The F64's ID replaces the one read from the D64's directory sector.
    disk.id_known = true;
    disk.id1 = f64[f64::kId1At];
    disk.id2 = f64[f64::kId2At];
    disk.recorded = true;
    // Per-block data ID and checksum as recorded, so build_data_block can write them back for
    // kNoData and kDataChecksum sectors instead of made-up values.
    disk.recorded_id.assign(disk.sectors.size(), gcr_data::kMark);
    disk.recorded_checksum.assign(disk.sectors.size(), 0);
    for (std::size_t b = 0; b < disk.sectors.size(); ++b) {
        const std::size_t at = f64::kRecordsAt + b * f64::kRecordSize;
        disk.recorded_id[b] = f64[at + f64::kDataId];
        disk.recorded_checksum[b] = f64[at + f64::kChecksum];
    }
    for (int t = 1; t <= 35; ++t) {
        const int first = gcr_block_of(t);
        disk.track_kind[static_cast<std::size_t>(t)] =
            f64_track_codes(f64, t, g64_destination,
                            std::span<std::uint8_t>(disk.codes.data() + first,
                                                    static_cast<std::size_t>(d64_zone_sectors(t))));
    }
    return GcrStatus::kOk;
}

// Scans a track's bits for sync runs and decodes the header or data block that starts right after
// each one. The result always has sector_count slots.
DecodedTrack decode_gcr_track(std::span<const std::uint8_t> bytes, int sector_count,
                              int sync_bits) {
    DecodedTrack track;
    track.sectors.assign(static_cast<std::size_t>(sector_count), DecodedSector{});
    sync_bits = std::max(sync_bits, gcr_track::kMinSyncBits);
    const BitStream stream(bytes);
    const std::size_t total = stream.bits();
    int current = -1;  // the sector whose header came last, waiting for its data
    int ones = 0;
    std::size_t i = 0;
    std::array<std::uint8_t, gcr_header::kGcrSize> header_gcr{};
    std::array<std::uint8_t, gcr_data::kGcrSize> data_gcr{};
    std::array<std::uint8_t, gcr_header::kSize> header{};
    std::array<std::uint8_t, gcr_data::kSize> data{};
    while (i < total) {
        // A sync is a run of at least sync_bits one-bits ended by a zero bit, and the block is
        // read starting at that zero bit.
        if (stream.bit(i) != 0) {
            ++ones;
            ++i;
            continue;
        }
        // A shorter run is not a sync; the count restarts at the next one-bit.
        if (ones < sync_bits) {
            ones = 0;
            ++i;
            continue;
        }
        ones = 0;
        track.sync = true;
        std::array<std::uint8_t, 1> lead{};
        if (!stream.read(i, lead)) {
            break;
        }
        // A block is accepted only if its lead byte matches, its full length fits and its decoded
        // mark matches. Anything else falls through to the bottom, where the scan moves on by one
        // bit.
        if (lead[0] == gcr_track::kHeaderLead && stream.read(i, header_gcr)) {
            // `bad` means at least one 5-bit group was invalid; the block is still used.
            const bool bad = gcr_decode(header_gcr, header) >= 0;
            if (header[gcr_header::kMarkAt] == gcr_header::kMark) {
                track.header_gcr_errors = track.header_gcr_errors || bad;
                note_first_id(track, header);
                const int sector = header[gcr_header::kSector];
                current = -1;
                // Duplicate headers and out-of-range sector numbers are dropped. With current left
                // at -1, the data block after them is ignored too.
                if (sector < sector_count &&
                    !track.sectors[static_cast<std::size_t>(sector)].header) {
                    take_header(track, header, sector);
                    current = sector;
                }
                // Skips the whole block so its bits are not scanned again for sync.
                i += gcr_header::kGcrSize * 8;
                continue;
            }
        } else if (lead[0] == gcr_track::kDataLead && stream.read(i, data_gcr)) {
            const bool bad = gcr_decode(data_gcr, data) >= 0;
            if (data[gcr_data::kMarkAt] == gcr_data::kMark) {
                // Data belongs only to the header right before it, and only the first data block
                // of each sector is kept.
                if (current >= 0) {
                    track.data_gcr_errors = track.data_gcr_errors || bad;
                    DecodedSector& s = track.sectors[static_cast<std::size_t>(current)];
                    if (!s.data) {
                        take_data(s, data);
                    }
                }
                current = -1;
                i += gcr_data::kGcrSize * 8;
                continue;
            }
        }
        // A block of neither kind: what follows belongs to no header.
        current = -1;
        ++i;
    }
    return track;
}

// Each sector gets the first failing check in this order. For example, a header with a good
// checksum but another ID and no data block gives kIdMismatch, not kNoData.
std::vector<std::uint8_t> decoded_codes(const DecodedTrack& track, std::uint8_t id1,
                                        std::uint8_t id2) {
    using namespace sector_code;
    std::vector<std::uint8_t> codes(track.sectors.size(), kOk);
    for (std::size_t s = 0; s < codes.size(); ++s) {
        const DecodedSector& d = track.sectors[s];
        std::uint8_t code = kOk;
        // A track with no sync marks every sector kNoSync, whatever was decoded.
        if (!track.sync) {
            code = kNoSync;
        } else if (!d.header) {
            code = kNoHeader;
        } else if (!d.header_checksum_ok) {
            code = kHeaderChecksum;
        } else if (d.id1 != id1 || d.id2 != id2) {
            code = kIdMismatch;
        } else if (!d.data) {
            code = kNoData;
        } else if (!d.data_checksum_ok) {
            code = kDataChecksum;
        }
        codes[s] = code;
    }
    return codes;
}

GcrStatus read_g64_level(std::span<const std::uint8_t> file, int sync_bits, GcrDisk& disk) {
    // Reset first, so every kInvalid return leaves a cleared 35-track disk.
    reset_gcr_disk(disk, 35);
    if (file.size() < g64::kOffsetsAt ||
        !std::equal(g64::kSignature.begin(), g64::kSignature.end(), file.begin()) ||
        file[g64::kVersionAt] != 0) {
        return GcrStatus::kInvalid;
    }
    const int entries = file[g64::kEntriesAt];
    // Each offset-table entry is 4 bytes, and the whole table must lie inside the file.
    if (entries == 0 || g64::kOffsetsAt + static_cast<std::size_t>(entries) * 4 > file.size()) {
        return GcrStatus::kInvalid;
    }
    // Entries are per half-track: track t uses entry 2(t-1), so track 2 is entry 2. A missing
    // entry gives offset 0, meaning no data.
    auto offset_of = [&](int track) -> std::uint32_t {
        const int entry = 2 * (track - 1);
        if (entry >= entries) {
            return 0;
        }
        return le32(file, g64::kOffsetsAt + static_cast<std::size_t>(entry) * 4);
    };
    int tracks = 35;
    // Any nonzero offset for tracks 36–41 selects 40 tracks, and the disk is reset again at that
    // size.
    for (int t = 36; t <= 41; ++t) {
        if (offset_of(t) != 0) {
            tracks = 40;
        }
    }
    reset_gcr_disk(disk, tracks);
    std::vector<DecodedTrack> decoded(static_cast<std::size_t>(tracks) + 1);
    for (int t = 1; t <= tracks; ++t) {
        const int count = d64_zone_sectors(t);
        const std::uint64_t off = offset_of(t);
        DecodedTrack& out = decoded[static_cast<std::size_t>(t)];
        // Each track keeps `count` empty sector slots even when it is skipped below, because
        // settle_decoded indexes one slot per zone sector.
        out.sectors.assign(static_cast<std::size_t>(count), DecodedSector{});
        if (off == 0 || off + g64::kTrackLengthSize > file.size()) {
            continue;  // no track data: no sync
        }
        // The 2-byte length follows the offset, and the whole track must lie inside the file.
        const std::uint64_t length = le16(file, static_cast<std::size_t>(off));
        if (off + g64::kTrackLengthSize + length > file.size()) {
            continue;
        }
        out = decode_gcr_track(file.subspan(static_cast<std::size_t>(off + g64::kTrackLengthSize),
                                            static_cast<std::size_t>(length)),
                               count, sync_bits);
    }
    settle_decoded(decoded, disk);
    return GcrStatus::kOk;
}

GcrStatus read_sixpack_level(const std::array<std::vector<std::uint8_t>, sixpack::kParts>& parts,
                             GcrDisk& disk) {
    reset_gcr_disk(disk, 35);
    for (const auto& part : parts) {
        // Every part must carry the signature and the same track byte as part 0.
        if (part.size() < sixpack::kHeaderSize || part[0] != sixpack::kSignature[0] ||
            part[1] != sixpack::kSignature[1] ||
            part[sixpack::kTracksAt] != parts[0][sixpack::kTracksAt]) {
            return GcrStatus::kInvalid;
        }
    }
    // The track byte is the count plus one, as write_sixpack writes it: 36 gives 35 and 41 gives
    // 40. Anything else is kInvalid.
    const int tracks = parts[0][sixpack::kTracksAt] - 1;
    if (tracks != 35 && tracks != kTracksAtMost) {
        return GcrStatus::kInvalid;
    }
    reset_gcr_disk(disk, tracks);
    std::vector<DecodedTrack> decoded(static_cast<std::size_t>(tracks) + 1);
    std::array<std::uint8_t, gcr_header::kSize> header{};
    std::array<std::uint8_t, gcr_data::kSize> data{};
    for (int p = 0; p < sixpack::kParts; ++p) {
        const std::vector<std::uint8_t>& part = parts[static_cast<std::size_t>(p)];
        std::size_t pos = sixpack::kHeaderSize;
        // Each part covers a fixed range of tracks, cut off at the disk's last track.
        const int last = std::min(sixpack::kLastTrack[static_cast<std::size_t>(p)], tracks);
        for (int t = sixpack::kFirstTrack[static_cast<std::size_t>(p)]; t <= last; ++t) {
            const int zone = d64_zone_sectors(t);
            if (pos >= part.size()) {
                return GcrStatus::kInvalid;
            }
            // Per track: a count byte, then `count` GCR headers, then `count` GCR data blocks. A
            // count above the zone or blocks running past the part are kInvalid.
            const int count = part[pos++];
            if (count > zone || pos + static_cast<std::size_t>(count) *
                                            (gcr_header::kGcrSize + gcr_data::kGcrSize) >
                                    part.size()) {
                return GcrStatus::kInvalid;
            }
            DecodedTrack& out = decoded[static_cast<std::size_t>(t)];
            out.sectors.assign(static_cast<std::size_t>(zone), DecodedSector{});
            // A stored count of 0 means the track had no sectors, which decoded_codes turns into
            // kNoSync.
            out.sync = count > 0;
            const std::size_t data_at =
                pos + static_cast<std::size_t>(count) * gcr_header::kGcrSize;
            // Sector s is given by its position in the part, not by the sector number inside its
            // header.
            for (int s = 0; s < count; ++s) {
                const bool bad_header =
                    gcr_decode(
                        std::span<const std::uint8_t>(
                            part.data() + pos + static_cast<std::size_t>(s) * gcr_header::kGcrSize,
                            gcr_header::kGcrSize),
                        header) >= 0;
                if (header[gcr_header::kMarkAt] != gcr_header::kMark) {
                    continue;  // a header that is not one: the sector is missing
                }
                out.header_gcr_errors = out.header_gcr_errors || bad_header;
                note_first_id(out, header);
                take_header(out, header, s);
                const bool bad_data =
                    gcr_decode(std::span<const std::uint8_t>(
                                   part.data() + data_at +
                                       static_cast<std::size_t>(s) * gcr_data::kGcrSize,
                                   gcr_data::kGcrSize),
                               data) >= 0;
                // A bad data mark leaves the header in place with no data, which decoded_codes
                // reports as kNoData.
                if (data[gcr_data::kMarkAt] != gcr_data::kMark) {
                    continue;
                }
                out.data_gcr_errors = out.data_gcr_errors || bad_data;
                take_data(out.sectors[static_cast<std::size_t>(s)], data);
            }
            // The next track starts after this track's data blocks.
            pos = data_at + static_cast<std::size_t>(count) * gcr_data::kGcrSize;
        }
    }
    settle_decoded(decoded, disk);
    return GcrStatus::kOk;
}

// --- writing ---

std::array<std::uint8_t, gcr_header::kSize> build_header_block(int track, int sector,
                                                               std::uint8_t id1, std::uint8_t id2,
                                                               std::uint8_t code) {
    using namespace gcr_header;
    std::array<std::uint8_t, kSize> h{};
    // Each error code is reproduced by changing one field. kNoHeader puts 0x09 in place of the
    // mark.
    h[kMarkAt] = code == sector_code::kNoHeader ? 0x09 : kMark;
    h[kSector] = static_cast<std::uint8_t>(sector);
    h[kTrack] = static_cast<std::uint8_t>(track);
    // kIdMismatch shifts both ID bytes by one, wrapping in 8 bits (id1 0xFF becomes 0x00), so
    // decoded_codes sees an ID that differs from the disk's.
    h[kId2] = code == sector_code::kIdMismatch ? static_cast<std::uint8_t>(id2 - 1) : id2;
    h[kId1] = code == sector_code::kIdMismatch ? static_cast<std::uint8_t>(id1 + 1) : id1;
    // The checksum is taken over the possibly changed ID bytes, so only kHeaderChecksum fails the
    // checksum test.
    h[kChecksum] = static_cast<std::uint8_t>(h[kSector] ^ h[kTrack] ^ h[kId2] ^ h[kId1]);
    if (code == sector_code::kHeaderChecksum) {
        h[kChecksum] = static_cast<std::uint8_t>(h[kChecksum] + 1);
    }
    h[kPad] = kPadByte;
    h[kPad + 1] = kPadByte;
    return h;
}

std::array<std::uint8_t, gcr_data::kSize> build_data_block(
    std::span<const std::uint8_t, kSectorSize> data, std::uint8_t code, bool recorded,
    std::uint8_t recorded_id, std::uint8_t recorded_checksum) {
    using namespace gcr_data;
    std::array<std::uint8_t, kSize> d{};
    d[kMarkAt] = kMark;
    if (code == sector_code::kNoData) {
        // For kNoData, the mark becomes the recorded F64 data ID when there is one, else 0x04.
        d[kMarkAt] = recorded ? recorded_id : 0x04;
    }
    std::copy(data.begin(), data.end(), d.begin() + kData);
    d[kChecksum] = xor_of(data);
    if (code == sector_code::kDataChecksum) {
        // For kDataChecksum, the checksum becomes the recorded byte if there is one, else the true
        // checksum plus one (0xFF wraps to 0x00).
        d[kChecksum] = recorded ? recorded_checksum : static_cast<std::uint8_t>(d[kChecksum] + 1);
    }
    return d;
}

// A known ID is left alone. Otherwise each byte maps into 0x20..0x5F: a=0xC5 gives 0x05, so
// id1=0x25. With no random_byte both become 0x20.
void settle_disk_id(GcrDisk& disk, const std::function<std::uint8_t()>& random_byte) {
    if (disk.id_known) {
        return;
    }
    const std::uint8_t a = random_byte ? random_byte() : 0;
    const std::uint8_t b = random_byte ? random_byte() : 0;
    disk.id1 = static_cast<std::uint8_t>(0x20 + (a & 0x3F));
    disk.id2 = static_cast<std::uint8_t>(0x20 + (b & 0x3F));
    disk.id_known = true;
}

namespace {

// The header and data blocks of one sector, encoded.
void encode_sector(const GcrDisk& disk, int track, int sector,
                   std::span<std::uint8_t, gcr_header::kGcrSize> header_out,
                   std::span<std::uint8_t, gcr_data::kGcrSize> data_out) {
    const auto block = static_cast<std::size_t>(gcr_block_of(track) + sector);
    // The block's code decides which field build_header_block or build_data_block changes.
    const std::uint8_t code = disk.codes[block];
    auto header = build_header_block(track, sector, disk.id1, disk.id2, code);
    // The disk's first pad byte replaces the kPadByte written by build_header_block.
    header[gcr_header::kPad] = disk.header_first_pad;
    // The recorded arrays are read only when `recorded` is set, since reset_gcr_disk leaves them
    // empty.
    const auto data = build_data_block(disk.sectors[block], code, disk.recorded,
                                       disk.recorded ? disk.recorded_id[block] : 0,
                                       disk.recorded ? disk.recorded_checksum[block] : 0);
    gcr_encode(header, header_out);
    gcr_encode(data, data_out);
}

}  // namespace

std::vector<std::uint8_t> build_gcr_track(const GcrDisk& disk, int track) {
    using namespace gcr_track;
    const auto length = static_cast<std::size_t>(gcr_track_length(track));
    const TrackKind kind = disk.track_kind[static_cast<std::size_t>(track)];
    // An unformatted track is sync bytes from end to end.
    if (kind == TrackKind::kUnformatted) {
        return std::vector<std::uint8_t>(length, kSyncByte);
    }
    std::vector<std::uint8_t> out;
    out.reserve(length);
    // A kNoSync track emits nothing here and is filled entirely with gap bytes by the resize
    // below.
    if (kind == TrackKind::kSectors) {
        std::array<std::uint8_t, gcr_header::kGcrSize> header{};
        std::array<std::uint8_t, gcr_data::kGcrSize> data{};
        const int count = d64_zone_sectors(track);
        for (int s = 0; s < count; ++s) {
            encode_sector(disk, track, s, header, data);
            // Per sector: sync, header, header gap, sync, data, then an even or odd gap depending
            // on the sector number.
            out.insert(out.end(), kSyncBytes, kSyncByte);
            out.insert(out.end(), header.begin(), header.end());
            out.insert(out.end(), kHeaderGap, kGapByte);
            out.insert(out.end(), kSyncBytes, kSyncByte);
            out.insert(out.end(), data.begin(), data.end());
            out.insert(
                out.end(),
                static_cast<std::size_t>(s % 2 == 0 ? kEvenSectorGap : gcr_odd_sector_gap(track)),
                kGapByte);
        }
    }
    // The track is padded up to the zone length with gap bytes but never shortened, so a long
    // track can exceed it. write_g64 then cuts it to the slot size.
    out.resize(std::max(out.size(), length), kGapByte);
    return out;
}

std::vector<std::uint8_t> write_g64(const GcrDisk& disk) {
    // A fixed layout: the header tables, then one equal-size slot per track.
    std::vector<std::uint8_t> out(
        g64::kFirstTrackAt + static_cast<std::size_t>(disk.tracks) * g64::kTrackSlot, 0);
    std::copy(g64::kSignature.begin(), g64::kSignature.end(), out.begin());
    out[g64::kVersionAt] = 0;
    out[g64::kEntriesAt] = g64::kEntries;
    put_le16(out, g64::kMaxTrackSizeAt, g64::kTrackDataSize);
    for (int t = 1; t <= disk.tracks; ++t) {
        // Whole tracks use even entries, matching read_g64_level's half-track numbering. Odd
        // entries stay 0. The offset and speed tables share the same index.
        const std::size_t entry = static_cast<std::size_t>(2 * (t - 1)) * 4;
        const std::size_t slot =
            g64::kFirstTrackAt + static_cast<std::size_t>(t - 1) * g64::kTrackSlot;
        put_le32(out, g64::kOffsetsAt + entry, static_cast<std::uint32_t>(slot));
        put_le32(out, g64::kSpeedsAt + entry, static_cast<std::uint32_t>(gcr_speed_zone(t)));
        const std::vector<std::uint8_t> track = build_gcr_track(disk, t);
        // The stored length is the zone length, not the built size. The data area is prefilled
        // with the same byte build_gcr_track pads with, so a shorter track is padded consistently.
        put_le16(out, slot, static_cast<std::uint32_t>(gcr_track_length(t)));
        const std::uint8_t fill =
            disk.track_kind[static_cast<std::size_t>(t)] == TrackKind::kUnformatted
                ? gcr_track::kSyncByte
                : gcr_track::kGapByte;
        const auto data = out.begin() + static_cast<std::ptrdiff_t>(slot + g64::kTrackLengthSize);
        std::fill_n(data, g64::kTrackDataSize, fill);
        // A track longer than kTrackDataSize is cut at the slot size.
        std::copy_n(track.begin(), std::min<std::size_t>(track.size(), g64::kTrackDataSize), data);
    }
    return out;
}

// Sectors are written in block order. One error byte per block is appended only when some code is
// not kOk, so an error-free disk gives a plain image.
std::vector<std::uint8_t> write_d64_with_errors(const GcrDisk& disk) {
    std::vector<std::uint8_t> out;
    out.reserve(disk.sectors.size() * (kSectorSize + 1));
    for (const auto& sector : disk.sectors) {
        out.insert(out.end(), sector.begin(), sector.end());
    }
    if (std::any_of(disk.codes.begin(), disk.codes.end(),
                    [](std::uint8_t c) { return c != sector_code::kOk; })) {
        out.insert(out.end(), disk.codes.begin(), disk.codes.end());
    }
    return out;
}

std::array<std::vector<std::uint8_t>, sixpack::kParts> write_sixpack(const GcrDisk& disk) {
    std::array<std::vector<std::uint8_t>, sixpack::kParts> parts;
    std::array<std::uint8_t, gcr_header::kGcrSize> header{};
    std::array<std::uint8_t, gcr_data::kGcrSize> data{};
    for (int p = 0; p < sixpack::kParts; ++p) {
        std::vector<std::uint8_t>& out = parts[static_cast<std::size_t>(p)];
        // Each part starts with the signature and tracks+1, which read_sixpack_level checks
        // against part 0.
        out = {sixpack::kSignature[0], sixpack::kSignature[1],
               static_cast<std::uint8_t>(disk.tracks + 1)};
        const int last = std::min(sixpack::kLastTrack[static_cast<std::size_t>(p)], disk.tracks);
        for (int t = sixpack::kFirstTrack[static_cast<std::size_t>(p)]; t <= last; ++t) {
            // A track that is not kSectors is stored as count 0. It reads back as kNoSync, so an
            // unformatted track does not survive the round trip as such.
            if (disk.track_kind[static_cast<std::size_t>(t)] != TrackKind::kSectors) {
                out.push_back(0);
                continue;
            }
            const int count = d64_zone_sectors(t);
            out.push_back(static_cast<std::uint8_t>(count));
            // All of a track's headers come first, then all its data blocks, the layout
            // read_sixpack_level expects.
            std::vector<std::uint8_t> datas;
            for (int s = 0; s < count; ++s) {
                encode_sector(disk, t, s, header, data);
                out.insert(out.end(), header.begin(), header.end());
                datas.insert(datas.end(), data.begin(), data.end());
            }
            out.insert(out.end(), datas.begin(), datas.end());
        }
    }
    return parts;
}

}  // namespace vellum::formats
