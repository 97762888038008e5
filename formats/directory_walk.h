#pragma once
// Walking a chain of directory sectors with the loop guard.
#include <cstdint>

#include "formats/disk_image.h"
#include "formats/disk_session.h"

namespace vellum::formats {

enum class WalkEnd {
    kChainEnd,  // link track 0 reached
    kStopped,   // the visitor asked to stop
    kDamaged,   // a link outside the geometry, a loop, or a sector past the file's end
};

// Reads each directory sector from `start` into the session buffer and calls
// visit(track, sector); visit returns false to stop. `last` is the last sector read.
template <class Visit>
WalkEnd walk_directory_chain(DiskSession& session, BlockGuard& guard, BlockPos start,
                             BlockPos& last, Visit&& visit) {
    int track = start.track;
    int sector = start.sector;
    while (track != 0) {
        if (!guard.visit(track, sector)) {
            return WalkEnd::kDamaged;
        }
        if (read_sector(session.io, session.image, session.buffer, track, sector) != 0) {
            return WalkEnd::kDamaged;
        }
        last = BlockPos{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)};
        if (!visit(track, sector)) {
            return WalkEnd::kStopped;
        }
        track = session.buffer.next_track;
        sector = session.buffer.next_sector;
    }
    return WalkEnd::kChainEnd;
}

inline BlockPos directory_start(const DiskImage& image) {
    return BlockPos{image.directory_track, image.first_directory_sector};
}

}  // namespace vellum::formats
