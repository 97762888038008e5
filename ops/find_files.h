#pragma once
// Find file: a walk of the host directories from a start, by lstat (links
// are listed, never followed), with a guard against meeting a directory
// twice and the kernel's pseudo file systems left out; optionally the
// directories of the disk images found on the way.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/c64_names.h"
#include "formats/disk_options.h"

namespace vellum::files {
class FileTable;
}

namespace vellum::ops {

inline constexpr std::size_t kMaxFoundFiles = 800;

struct FoundFile {
    std::string directory;  // the host directory holding the file or the image
    std::string name;       // the host name of the file or the image
    std::string member;     // inside an image: the C64 name (PETSCII); else empty
    std::string shown;      // the line the list shows (CP437, a host path as the panels show it)
};

struct FindRequest {
    std::string start;
    std::function<bool(std::string_view host_name)> matches_host;
    std::function<bool(std::string_view shown_c64_name)> matches_member;
    bool subdirectories = true;
    bool inside_images = false;
    formats::DiskOptions disk_options;
    formats::C64NameOptions names;
    // Polled for every directory; true stops the walk.
    std::function<bool(const std::string& directory)> cancel;
    std::size_t limit = kMaxFoundFiles;
};

struct FindOutcome {
    std::vector<FoundFile> found;
    bool cancelled = false;
    bool more = false;   // stopped at the limit
    int unreadable = 0;  // directories that could not be listed
};

FindOutcome find_files(files::FileTable& table, const FindRequest& request);

// True for the kernel's pseudo file systems (proc, sys, devpts, ...).
bool is_pseudo_file_system(const std::string& directory);

}  // namespace vellum::ops
