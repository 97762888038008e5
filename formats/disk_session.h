#pragma once
// Everything a directory operation on an open disk image works with.
#include "formats/disk_image.h"
#include "formats/disk_options.h"
#include "formats/prompter.h"

namespace vellum::formats {

struct DiskSession {
    ImageIo& io;
    DiskImage& image;
    SectorBuffer& buffer;
    DiskOptions options;
    Prompter& prompter;
};

}  // namespace vellum::formats
