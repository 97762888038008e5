#pragma once
// Swap names: two host files exchange their names, or two directory slots of
// a disk image exchange their 16 name bytes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellum::ops {

// Exchanges the names of two entries of `directory` in one step
// (RENAME_EXCHANGE); where the file system lacks it, through a temporary
// name. 0 done; otherwise the errno of the failed step.
int swap_host_names(const std::string& directory, const std::string& first,
                    const std::string& second);

// The temporary-name way alone, for file systems without the exchange: on a
// failed step the names are put back as they were.
int swap_host_names_parked(const std::string& directory, const std::string& first,
                           const std::string& second);

// A slot's 16 name bytes matched against a panel's name (PETSCII without the
// shifted-space padding).
bool slot_name_matches(const std::uint8_t* name_bytes, std::string_view panel_name);

}  // namespace vellum::ops
