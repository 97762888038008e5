#pragma once
// Emptying images in place (the format command) and carving a new 1581
// sub-directory out of free tracks. The disk label and identifier survive a
// format; everything else becomes what a new image holds.
#include <array>
#include <cstdint>
#include <string_view>

#include "formats/disk_image.h"
#include "formats/disk_options.h"
#include "formats/image_io.h"

namespace vellum::formats {

enum class FormatStatus {
    kDone,
    kWriteFailed,  // a write or resize failed; the image is as far as it got
    kNotSupported,
};

// A D64 (X64 with its header), 35 or 40 tracks; `fill_pattern` writes the
// "4B 01" pattern into every data sector.
FormatStatus format_d64(ImageIo& io, const DiskImage& image, const DiskOptions& options,
                        bool fill_pattern);
FormatStatus format_d71(ImageIo& io, const DiskImage& image, const DiskOptions& options);
// The whole disk at depth 0; otherwise the sub-directory the descriptor shows.
FormatStatus format_d81(ImageIo& io, const DiskImage& image, const DiskOptions& options);
// Keeps description, version, slot count and tape name; zeroes the slots and
// the used count and cuts the file after the directory.
FormatStatus format_t64(ImageIo& io);

// The longest run of at least 3 wholly free tracks within the descriptor's
// range, leaving out its directory track; the first on equal length.
struct TrackRun {
    int first = 0;
    int length = 0;  // 0: none
};
TrackRun find_partition_run(const DiskImage& image);

// Zeroes `tracks` tracks from `first_track` and writes the new directory's
// header, BAM and first directory sector there. The parent's BAM and
// directory are not touched.
FormatStatus build_d81_partition(ImageIo& io, const DiskImage& image, int first_track, int tracks,
                                 std::string_view name, std::array<std::uint8_t, 2> id);

}  // namespace vellum::formats
