#pragma once
// Emptying the image (or D81 sub-directory) a panel shows, keeping its disk
// name and identifier. The image is changed in memory and put back whole.
#include <cstdint>
#include <string>

#include "files/undo_store.h"
#include "formats/disk_image.h"
#include "formats/disk_options.h"
#include "ops/image_prompter.h"

namespace vellum::ops {

struct FormatTarget {
    std::string file;                 // the image's host name
    std::uint8_t container_type = 0;  // the panel's type code
    formats::DiskImage image;         // the panel's descriptor (disk kinds)
};

enum class FormatResult {
    kDone,
    kRefused,   // not a kind that formats, write-protected, read-only (message shown)
    kDeclined,  // the question was not answered Yes
    kFailed,    // reading, formatting or writing back failed (message shown)
};

// The whole command: checks, the question, the work. `pattern` is the
// 'Use "4B 01" sectors' check box as it starts (D64 only). With an undo
// store, the image as it was is kept there.
FormatResult format_image(const FormatTarget& target, const formats::DiskOptions& options,
                          bool pattern, ImagePrompter& prompter, files::UndoStore* undo = nullptr);

}  // namespace vellum::ops
