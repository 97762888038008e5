/*
 * Moves a D81 image into and out of partitions treated as sub-directories by narrowing the image's
 * partition range and directory track. enter_subdirectory pushes the current directory track and
 * level length onto image.subdir_stack at index partition_depth and then increments the depth;
 * leave_subdirectory pops one level. The two calls must stay paired, because each pop reads the
 * entry the matching push wrote.
 */
#include "formats/d81_subdirectory.h"

#include "formats/container_type.h"

namespace vellum::formats {

int enter_subdirectory(DiskImage& image, int start_track, int size_blocks) {
    if (image.type != kContainerD81 || image.partition_depth >= kSubdirStackPlaces) {
        return 1;
    }
    // A partition is whole tracks of 40 blocks, and at least three of them: 160 blocks gives
    // length 4, so a start at track 40 ends at track 43.
    if (size_blocks < 120 || size_blocks % 40 != 0) {
        return 1;
    }
    const int length = size_blocks / 40;
    const int last = start_track + length - 1;
    if (start_track < image.partition_first_track || last > image.partition_last_track ||
        start_track == image.directory_track) {
        return 1;
    }
    SubdirLevel& saved = image.subdir_stack[image.partition_depth];
    saved.directory_track = image.directory_track;
    saved.length_in_tracks =
        static_cast<std::uint8_t>(image.partition_last_track - image.partition_first_track + 1);
    image.directory_track = static_cast<std::uint8_t>(start_track);
    image.partition_first_track = static_cast<std::uint8_t>(start_track);
    image.partition_last_track = static_cast<std::uint8_t>(last);
    image.first_directory_sector = 3;
    ++image.partition_depth;
    return 0;
}

int leave_subdirectory(DiskImage& image) {
    if (image.type != kContainerD81 || image.partition_depth == 0) {
        return 1;
    }
    --image.partition_depth;
    // Depth 0 is the whole disk, which has no saved entry to restore from, so the standard D81
    // geometry is set again instead.
    if (image.partition_depth == 0) {
        set_image_geometry(image, kContainerD81);
        return 0;
    }
    // This slot was written when the level now being left was entered, so it holds the parent
    // level; a sub-level's first track is its directory track because enter sets both to
    // start_track.
    const SubdirLevel& saved = image.subdir_stack[image.partition_depth];
    image.directory_track = saved.directory_track;
    image.partition_first_track = saved.directory_track;
    image.first_directory_sector = 3;
    image.partition_last_track =
        static_cast<std::uint8_t>(saved.directory_track + saved.length_in_tracks - 1);
    return 0;
}

}  // namespace vellum::formats
