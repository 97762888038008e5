#pragma once
// A panel's worth of rows read without a screen: a host directory or a
// container file of any kind, as the command-line tool and the tests hand
// them to the convert engine.
#include <string>

#include "files/buffered_file.h"
#include "formats/prompter.h"
#include "ops/convert_engine.h"

namespace vellum::ops {

// The regular files of a host directory (links and directories left out,
// sorted by name), with "..". 0 done; else the errno.
int read_host_side(const std::string& directory, ConvertSide& side);

// A container file listed as its panel lists it (disk images with their
// geometry, at the root). 0 done; 1 not a container or unreadable (the
// reason shown).
int read_container_side(files::FileTable& table, const std::string& path,
                        const ConvertSettings& settings, formats::Prompter& prompter,
                        ConvertSide& side);

}  // namespace vellum::ops
