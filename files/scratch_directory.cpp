/*
 * Creates a private directory with mkdtemp under TMPDIR, or /tmp when that is unset or empty, and
 * removes it recursively on destruction; on failure path_ stays empty.
 */
#include "files/scratch_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vellum::files {

ScratchDirectory::ScratchDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = (base != nullptr && *base != '\0' ? base : "/tmp");
    pattern += "/vellum-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        error_ = errno;
        return;
    }
    path_ = name.data();
}

ScratchDirectory::~ScratchDirectory() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

}  // namespace vellum::files
