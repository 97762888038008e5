#pragma once
// The GCR conversion command: a D64, an F64 beside its D64, a G64 or a
// Sixpack set into one of the other forms, keeping the recorded errors.
#include <string>

#include "ops/convert_context.h"

namespace vellum::ops {

enum class GcrConvertResult {
    kNotGcr,  // the file is none of the convertible kinds
    kDone,
    kRefused,  // an unusable source (its message shown)
    kCancelled,
    kFailed,  // a destination could not be written (its message shown)
};

GcrConvertResult convert_gcr(ConvertContext& context, const std::string& source_path,
                             const std::string& dest_dir);

// A Sixpack set straight into a D64 with error block under its default name
// (the D64/ZipCode shortcut).
GcrConvertResult sixpack_to_d64(ConvertContext& context, const std::string& source_path,
                                const std::string& dest_dir);

}  // namespace vellum::ops
