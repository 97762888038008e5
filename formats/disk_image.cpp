/*
 * Builds the geometry of a disk image descriptor and turns track/sector pairs into block indexes
 * and file positions. prime_image_descriptor reads a detection word into type and variant flags.
 * set_image_geometry then uses those flags to fix the track count, the directory location and the
 * per-track running tables, which the remaining functions read. Reads and writes check a block
 * against that geometry before touching the file, and BlockGuard uses the same checks to stop
 * chain walks that loop.
 */
#include "formats/disk_image.h"

#include "formats/container_type.h"

namespace vellum::formats {

void prime_image_descriptor(DiskImage& image, std::uint16_t detection) {
    // The bits under kDetectTypeMask hold the container code; the other bits tested below are
    // variant flags.
    const std::uint8_t code = static_cast<std::uint8_t>(detection & kDetectTypeMask);
    image.dos_kind_decided = false;
    image.geos_disk = false;
    image.partition_depth = 0;
    switch (code) {
        case kContainerD64:
            image.type = kContainerD64;
            image.forty_tracks = (detection & kDetectFortyTracks) != 0;
            image.error_bytes = (detection & kDetectErrorBytes) != 0;
            image.header_size = 0;
            break;
        case kContainerX64:
            // An X64 is handled as a D64 whose sectors start after a 64-byte header, and its
            // forty-track and error-byte flags are ignored.
            image.type = kContainerD64;
            image.header_size = 64;
            image.forty_tracks = false;
            image.error_bytes = false;
            break;
        case kContainerD71:
        case kContainerD81:
            image.type = code;
            image.error_bytes = (detection & kDetectErrorBytes) != 0;
            image.forty_tracks = false;
            image.header_size = 0;
            break;
        default:
            image.type = code;
            image.forty_tracks = false;
            image.error_bytes = false;
            image.header_size = 0;
            break;
    }
}

void set_image_geometry(DiskImage& image, std::uint8_t type) {
    image.type = type;
    image.tracks = 35;
    image.directory_track = 18;
    image.first_directory_sector = 1;
    image.dos_version_byte = 0x41;
    image.partition_depth = 0;
    switch (type) {
        case kContainerD64:
        case kContainerZipDisk:
            // A non-zero header here means an X64, which stays at 35 tracks with no error bytes
            // whatever its variant flags say.
            if (image.header_size != 0) {
                image.error_bytes = false;
                image.forty_tracks = false;
            } else if (image.forty_tracks) {
                image.tracks = 40;
            }
            break;
        case kContainerD71:
            image.header_size = 0;
            image.tracks = 70;
            image.forty_tracks = false;
            break;
        case kContainerD81:
            image.header_size = 0;
            image.tracks = 80;
            image.directory_track = 40;
            image.first_directory_sector = 3;
            image.dos_version_byte = 0x44;
            break;
        case kContainerD80:
        case kContainerD82:
            image.header_size = 0;
            image.tracks = type == kContainerD80 ? 77 : 154;
            image.directory_track = 39;
            image.first_directory_sector = 1;
            image.dos_version_byte = 0x43;
            break;
        case kContainerNone:
            image.header_size = 0;
            break;
        default:
            break;
    }
    image.partition_first_track = 1;
    image.partition_last_track = image.tracks;
    image.sectors_per_track.fill(0);
    image.track_offset.fill(0);
    image.blocks_before_track.fill(0);
    std::uint32_t offset = 0;
    std::uint16_t blocks = 0;
    // Running sums give each track its byte offset and its count of earlier blocks: if tracks 1
    // and 2 held 21 sectors each, track 3 would get blocks_before_track 42 and track_offset 42 *
    // kSectorSize.
    for (int t = 1; t <= image.tracks; ++t) {
        const int spt = sectors_on_track(type, t);
        image.track_offset[t] = offset;
        image.blocks_before_track[t] = blocks;
        image.sectors_per_track[t] = static_cast<std::uint8_t>(spt);
        offset += static_cast<std::uint32_t>(kSectorSize * spt);
        blocks = static_cast<std::uint16_t>(blocks + spt);
    }
}

int total_blocks(const DiskImage& image) {
    // A descriptor whose geometry was never set has 0 tracks and so 0 blocks.
    if (image.tracks == 0) {
        return 0;
    }
    return image.blocks_before_track[image.tracks] + image.sectors_per_track[image.tracks];
}

bool is_valid_block(const DiskImage& image, int track, int sector) {
    return track >= 1 && track <= image.tracks && sector >= 0 &&
           sector < image.sectors_per_track[track];
}

// There is no range check, so callers must pass a block that is_valid_block accepts, as BlockGuard
// does.
int block_index(const DiskImage& image, int track, int sector) {
    return image.blocks_before_track[track] + sector;
}

// The header, then the track's offset, then whole sectors: sector 2 of track 1 in an X64 starts at
// 64 + 2 * kSectorSize.
std::uint64_t sector_position(const DiskImage& image, int track, int sector) {
    return static_cast<std::uint64_t>(image.header_size) + image.track_offset[track] +
           static_cast<std::uint64_t>(kSectorSize) * static_cast<std::uint64_t>(sector);
}

// Error bytes follow the last sector, one sector size per block of the geometry after the header.
std::uint64_t error_bytes_position(const DiskImage& image) {
    return static_cast<std::uint64_t>(image.header_size) +
           static_cast<std::uint64_t>(kSectorSize) *
               static_cast<std::uint64_t>(total_blocks(image));
}

int read_sector(ImageIo& io, const DiskImage& image, SectorBuffer& buffer, int track, int sector) {
    // Clearing first means a rejected block leaves zeros, so the link set below reads 0/0.
    buffer.data.fill(0);
    int status = 1;
    if (is_valid_block(image, track, sector)) {
        const std::size_t got = io.read_at(sector_position(image, track, sector), buffer.data);
        status = got == buffer.data.size() ? 0 : 1;
    }
    buffer.next_track = buffer.data[0];
    buffer.next_sector = buffer.data[1];
    return status;
}

int write_sector(ImageIo& io, const DiskImage& image, int track, int sector,
                 std::span<const std::uint8_t, kSectorSize> data) {
    if (!is_valid_block(image, track, sector)) {
        return 1;
    }
    return io.write_at(sector_position(image, track, sector), data) == data.size() ? 0 : 1;
}

// The seen bitmap has one entry per block, sized from the geometry at construction, so the
// descriptor must keep that geometry while the guard is in use.
BlockGuard::BlockGuard(const DiskImage& image)
    : image_(image), seen_(static_cast<std::size_t>(total_blocks(image)), false) {}

bool BlockGuard::visit(int track, int sector) {
    if (!is_valid_block(image_, track, sector)) {
        return false;
    }
    // Each accepted visit marks a distinct block, so the step count cannot pass the block total
    // before every block has been seen.
    if (steps_ >= total_blocks(image_)) {
        return false;
    }
    const auto index = static_cast<std::size_t>(block_index(image_, track, sector));
    if (seen_[index]) {
        return false;
    }
    seen_[index] = true;
    ++steps_;
    return true;
}

bool BlockGuard::seen(int track, int sector) const {
    return is_valid_block(image_, track, sector) &&
           seen_[static_cast<std::size_t>(block_index(image_, track, sector))];
}

}  // namespace vellum::formats
