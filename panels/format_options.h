#pragma once
// The settings the disk formats follow, taken from the option table.
#include "formats/c64_names.h"
#include "formats/disk_options.h"
#include "formats/t64.h"
#include "loader/option_index.h"

namespace vellum::panels {

formats::DiskOptions disk_options(const loader::OptionTable& options);
formats::C64NameOptions c64_name_options(const loader::OptionTable& options);
// "T64 directory size:" (two bytes, low first; 0 or 800 and more read as 30)
// and "Auto-expand T64 dir.".
formats::TapeOptions tape_options(const loader::OptionTable& options);

}  // namespace vellum::panels
