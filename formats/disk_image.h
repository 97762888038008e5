#pragma once
// The per-panel disk image descriptor: geometry, per-track tables, BAM, error map,
// and the sector primitive every disk operation goes through.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/cbm_layout.h"
#include "formats/image_io.h"

namespace vellum::formats {

inline constexpr int kMaxTracks = 154;
inline constexpr int kMaxErrorMap = 3200;
inline constexpr int kSubdirStackPlaces = 41;

inline constexpr std::uint8_t kSpeedDos = 0;
inline constexpr std::uint8_t kDolphinDos = 1;
inline constexpr std::uint8_t kPrologicDos = 2;

// One saved level of the D81 sub-directory stack.
struct SubdirLevel {
    std::uint8_t directory_track = 0;
    std::uint8_t length_in_tracks = 0;
};

struct DiskImage {
    std::uint8_t type = 0;
    std::uint8_t tracks = 0;
    std::uint8_t directory_track = 0;
    std::uint8_t first_directory_sector = 0;
    std::uint8_t dos_version_byte = 0;
    std::uint8_t header_size = 0;
    bool forty_tracks = false;
    bool error_bytes = false;
    std::uint8_t extended_dos_kind = kSpeedDos;
    bool dos_kind_decided = false;
    bool geos_disk = false;
    std::uint8_t border_track = 0;
    std::uint8_t border_sector = 0;
    std::uint8_t partition_first_track = 0;
    std::uint8_t partition_last_track = 0;
    std::uint8_t partition_depth = 0;
    // Indexed by track 1..154; index 0 unused.
    std::array<std::uint8_t, kMaxTracks + 1> sectors_per_track{};
    std::array<std::uint32_t, kMaxTracks + 1> track_offset{};
    std::array<std::uint16_t, kMaxTracks + 1> blocks_before_track{};
    // Entry t-1 for track t: free count, then 5 bitmap bytes (bit set = free).
    std::array<std::array<std::uint8_t, 6>, kMaxTracks + 1> bam{};
    std::uint16_t blocks_free = 0;
    std::array<std::uint8_t, kMaxErrorMap> error_map{};
    // Name, "," and identifier as PETSCII bytes.
    std::string disk_label;
    std::array<SubdirLevel, kSubdirStackPlaces> subdir_stack{};
};

// The shared sector buffer and the link of the sector last read.
struct SectorBuffer {
    std::array<std::uint8_t, kSectorSize> data{};
    std::uint8_t next_track = 0;
    std::uint8_t next_sector = 0;
};

struct BlockPos {
    std::uint8_t track = 0;
    std::uint8_t sector = 0;
    friend bool operator==(const BlockPos&, const BlockPos&) = default;
};

// Sets the descriptor's type and variants from a detection result before
// set_image_geometry (X64 becomes type 1 with a 64-byte header).
void prime_image_descriptor(DiskImage& image, std::uint16_t detection);

// Fills the geometry for a type code and builds the per-track tables.
void set_image_geometry(DiskImage& image, std::uint8_t type);

int total_blocks(const DiskImage& image);
bool is_valid_block(const DiskImage& image, int track, int sector);
// Block index of a valid block (track 1 sector 0 is 0).
int block_index(const DiskImage& image, int track, int sector);
std::uint64_t sector_position(const DiskImage& image, int track, int sector);
// Where the error bytes start in the file.
std::uint64_t error_bytes_position(const DiskImage& image);

// Reads one sector into the buffer (cleared first) and sets next track/sector
// from its first two bytes. 0 when the whole sector was read; 1 when the block is
// outside the geometry or the file ends early (the buffer keeps what was there).
int read_sector(ImageIo& io, const DiskImage& image, SectorBuffer& buffer, int track, int sector);
// 0 done; 1 outside the geometry, past the end of the file, or not writable.
int write_sector(ImageIo& io, const DiskImage& image, int track, int sector,
                 std::span<const std::uint8_t, kSectorSize> data);

// Loop guard for chain and directory walks: refuses a block seen before and
// stops after as many steps as the image has blocks.
class BlockGuard {
  public:
    explicit BlockGuard(const DiskImage& image);
    // False when the block was visited already or the step budget is spent.
    bool visit(int track, int sector);
    bool seen(int track, int sector) const;

  private:
    const DiskImage& image_;
    std::vector<bool> seen_;
    int steps_ = 0;
};

}  // namespace vellum::formats
