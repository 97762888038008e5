#pragma once
// The texts of the tape, PC64 and LNX results, for the callers to show: the
// operations themselves return codes and say nothing.
#include <string_view>
#include <vector>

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

// The boxes of an LNX reading in the order they came: the cut at 799
// entries, then the reading's fault. A fault is told once per archive shown:
// not when `fault_told` is set, which it sets when it tells one.
std::vector<Message> lnx_listing_messages(const LnxListResult& result, bool& fault_told);

// The boxes of an add to an LNX: those of the readings on the way (each fault
// once), then the add's own.
std::vector<Message> lnx_add_messages(const LnxAddResult& result, std::string_view path);

// The box for a PC64 name, or a Pc64Writer begin, that failed for `c64_name`.
Message pc64_message(const ContainerResult& result, std::string_view c64_name,
                     const C64NameOptions& names);
Message pc64_message(const Pc64Name& name, std::string_view c64_name, const C64NameOptions& names);

}  // namespace vellum::formats
