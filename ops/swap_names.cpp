/*
 * Swaps the names of two host files, trying the one-step exchange first and falling back to three
 * renames through a parked name. Only EINVAL, ENOSYS and EOPNOTSUPP from the exchange lead to the
 * fallback. slot_name_matches compares a directory slot's padded name bytes with a panel name.
 */
#include "ops/swap_names.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "files/safe_write.h"
#include "formats/cbm_layout.h"

namespace vellum::ops {

namespace {

std::string joined(const std::string& directory, const std::string& name) {
    if (directory.empty() || directory.back() == '/') {
        return directory + name;
    }
    return directory + "/" + name;
}

// A name beside the two that nothing uses yet.
std::string free_name(const std::string& directory) {
    // Tries .vellum-swap.0 through .vellum-swap.999 in the directory. A name is taken only when
    // access fails with ENOENT. After 1000 tries the empty result makes the caller return EEXIST.
    for (int n = 0; n < 1000; ++n) {
        const std::string name = joined(directory, ".vellum-swap." + std::to_string(n));
        if (::access(name.c_str(), F_OK) != 0 && errno == ENOENT) {
            return name;
        }
    }
    return {};
}

}  // namespace

int swap_host_names(const std::string& directory, const std::string& first,
                    const std::string& second) {
    const std::string a = joined(directory, first);
    const std::string b = joined(directory, second);
    const int exchanged = files::exchange_names(a, b);
    // 0 and any error other than these three are returned as they are.
    if (exchanged != EINVAL && exchanged != ENOSYS && exchanged != EOPNOTSUPP) {
        return exchanged;
    }
    return swap_host_names_parked(directory, first, second);
}

int swap_host_names_parked(const std::string& directory, const std::string& first,
                           const std::string& second) {
    const std::string a = joined(directory, first);
    const std::string b = joined(directory, second);
    // a -> temporary, b -> a, temporary -> b, each undone when the next
    // step fails.
    const std::string parked = free_name(directory);
    if (parked.empty()) {
        return EEXIST;
    }
    if (const int e = files::rename_replace_at(AT_FDCWD, a, parked); e != 0) {
        return e;
    }
    // Step 1 is undone here: the parked file goes back to a.
    if (const int e = files::rename_replace_at(AT_FDCWD, b, a); e != 0) {
        files::rename_replace_at(AT_FDCWD, parked, a);
        return e;
    }
    // Step 2 is undone first (a back to b), then step 1 (the parked file back to a).
    if (const int e = files::rename_replace_at(AT_FDCWD, parked, b); e != 0) {
        files::rename_replace_at(AT_FDCWD, a, b);
        files::rename_replace_at(AT_FDCWD, parked, a);
        return e;
    }
    return 0;
}

bool slot_name_matches(const std::uint8_t* name_bytes, std::string_view panel_name) {
    std::size_t length = formats::dir_entry::kNameLength;
    // Trailing pad bytes are cut: "GAME" followed by 12 pad bytes gives length 4, and then every
    // byte must match exactly, with no case folding. An all-pad slot matches only an empty panel
    // name.
    while (length > 0 && name_bytes[length - 1] == formats::dir_entry::kNamePad) {
        --length;
    }
    if (length != panel_name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (name_bytes[i] != static_cast<std::uint8_t>(panel_name[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace vellum::ops
