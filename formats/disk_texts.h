#pragma once
// The texts of the disk results, for the callers to show: the disk
// operations return codes and say nothing.
#include <string_view>
#include <vector>

#include "formats/disk_allocation.h"
#include "formats/disk_directory.h"
#include "formats/result.h"

namespace vellum::formats {

// The boxes of a delete of `name` that came to `result`, in order: the damaged
// directory first, then the delete's own.
std::vector<Message> disk_delete_messages(const DiskDeleteResult& result, std::string_view name);

// The box of a listing of an image of `type` that came to `result`; empty for
// kDone, and for kCannotOpen, which the caller names with the file.
Message directory_message(const DirectoryResult& result, std::uint8_t type);

// The box of a slot search that met a broken directory chain; empty otherwise.
Message directory_slot_message(const DirectorySlot& slot);

}  // namespace vellum::formats
