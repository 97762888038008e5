#pragma once
// Entering and leaving D81 sub-directories (1581 partitions used as directories).
#include "formats/disk_image.h"

namespace vellum::formats {

// 0 entered; 1 refused (not a D81, stack full, or the partition is not a whole
// number of at least three tracks inside the current level). The caller re-reads.
int enter_subdirectory(DiskImage& image, int start_track, int size_blocks);
// 0 left one level; 1 when already at the top. The caller re-reads.
int leave_subdirectory(DiskImage& image);

}  // namespace vellum::formats
