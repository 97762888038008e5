#pragma once
// The texts of the tape, PC64 and LNX results, for the callers to show: the
// operations themselves return codes and say nothing.
#include <string_view>

#include "formats/c64_names.h"
#include "formats/container_files.h"
#include "formats/result.h"

namespace vellum::formats {

// Which change the result belongs to: the same code reads differently in a
// delete and an add.
enum class ContainerOp {
    kDeleteTape,
    kExpandTape,
    kAddTape,
    kDeleteLnx,
    kExpandLnx,
    kFormatLnx,
    kAddLnx,
};

// The box for a result of `op` on the file at `path`; empty for kDone, and
// for a tape expansion refused at the directory's limit, which the classic
// program passed over in silence.
Message container_message(ContainerOp op, const ContainerResult& result, std::string_view path);

// The warning of a tape listing cut at 799 entries; empty otherwise.
Message tape_listing_message(const TapeListing& listing);

// The box for a PC64 name, or a Pc64Writer begin, that failed for `c64_name`.
Message pc64_message(const ContainerResult& result, std::string_view c64_name,
                     const C64NameOptions& names);
Message pc64_message(const Pc64Name& name, std::string_view c64_name, const C64NameOptions& names);

}  // namespace vellum::formats
