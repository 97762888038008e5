#pragma once
// The GCR conversion command: a D64, an F64 beside its D64, a G64 or a
// Sixpack set into one of the other forms, keeping the recorded errors.
#include <string>

#include "formats/container_type.h"
#include "ops/convert_context.h"

namespace vellum::ops {

enum class GcrConvertResult {
    kNotGcr,  // the file is none of the convertible kinds
    kDone,
    kRefused,  // an unusable source (its message shown)
    kCancelled,
    kFailed,         // a destination could not be written (its message shown)
    kZipCodeChosen,  // a D64's ZipCode parts were chosen: the caller splits the image
};

// How the conversion is reached: as the command on its own (a G64 or F64
// under the cursor), or after Yes in the D64/ZipCode question, where a D64
// offers its ZipCode parts too and the choice starts on the counterpart that
// question stands for (ZipCode parts for a D64, a D64 for a Sixpack).
enum class GcrEntry { kCommand, kShortcut };

GcrConvertResult convert_gcr(ConvertContext& context, const std::string& source_path,
                             const std::string& dest_dir, GcrEntry entry = GcrEntry::kCommand);

// A D64 the conversion takes: sound, a standard size, no error bytes.
bool gcr_takes_d64(const formats::Detection& detection);

// A Sixpack set straight into a D64 with error block under its default name
// (the D64/ZipCode shortcut).
GcrConvertResult sixpack_to_d64(ConvertContext& context, const std::string& source_path,
                                const std::string& dest_dir);

}  // namespace vellum::ops
