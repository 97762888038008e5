#pragma once
// The settings the disk formats follow, taken from the option table.
#include "formats/c64_names.h"
#include "formats/disk_options.h"
#include "loader/option_index.h"

namespace vellum::panels {

formats::DiskOptions disk_options(const loader::OptionTable& options);
formats::C64NameOptions c64_name_options(const loader::OptionTable& options);

}  // namespace vellum::panels
