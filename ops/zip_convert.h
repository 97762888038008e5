#pragma once
// Converting a ZipCode disk set into a D64 or X64 image and an image into a set.
#include <string>

#include "ops/convert_context.h"

namespace vellum::ops {

// The set of `part_path` into an image in `dest_dir`; with `ask` the name
// window first. 0, an error number 1-9, or kConvertCancelled.
int zipcode_to_disk_image(ConvertContext& context, const std::string& part_path,
                          const std::string& dest_dir, bool ask);

// The image `source_path` into the parts of a set in `dest_dir`; `forty`
// writes part 5 from tracks 36-40. 0, 1 failed, or kConvertCancelled.
int disk_image_to_zipcode(ConvertContext& context, const std::string& source_path,
                          const std::string& dest_dir, bool ask, bool forty);

}  // namespace vellum::ops
