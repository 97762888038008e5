#pragma once
// The make-directory command: a host directory in a DOS panel, a new
// sub-directory carved out of free whole tracks in a D81 panel.
#include <cstdint>
#include <string>

#include "files/undo_store.h"
#include "formats/c64_names.h"
#include "formats/disk_image.h"
#include "formats/disk_options.h"
#include "ops/create_image.h"
#include "ops/image_prompter.h"

namespace vellum::ops {

// A host directory in `directory`; 0 made, else the errno.
int make_dos_directory(const std::string& directory, const std::string& name);

enum class SubdirResult {
    kDone,
    kCancelled,
    kFailed,  // message shown
};

struct SubdirOutcome {
    SubdirResult result = SubdirResult::kFailed;
    std::string name;  // PETSCII, when made
    int first_track = 0;
    int tracks = 0;
};

// Within the range the descriptor shows (its partition); `image` is the
// panel's descriptor and is not changed (the caller re-reads the panel).
// With an undo store, the image as it was is kept there.
SubdirOutcome make_subdirectory(const std::string& file, const formats::DiskImage& image,
                                const formats::DiskOptions& options, ImagePrompter& prompter,
                                const RandomSource& random, files::UndoStore* undo = nullptr);

}  // namespace vellum::ops
