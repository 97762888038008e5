/*
 * Walks host directories depth first from the request's start and collects matches into a
 * FindOutcome. It stops when the limit is passed, when the cancel callback says stop, or when no
 * directory is left. find_files keeps a stack of pending directories and a set of device/inode
 * pairs, so a directory reached by two paths is listed once. Each directory's names are sorted and
 * examined with lstat, so symbolic links are never followed. Regular files may also be opened as
 * disk images by look_inside, whose members are matched by their own callback but share the same
 * found list, limit and more flag.
 */
#include "ops/find_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "files/names.h"
#include "formats/container_type.h"
#include "formats/disk_image.h"
#include "formats/image_file.h"
#include "formats/prompter.h"
#include "platform/cp437.h"

namespace vellum::ops {

namespace {

// statfs magic numbers of the file systems that hold no user files.
constexpr std::array<long, 14> kPseudoFileSystems = {
    0x9fa0,      // proc
    0x62656572,  // sysfs
    0x1cd1,      // devpts
    0x64626720,  // debugfs
    0x74726163,  // tracefs
    0x27e0eb,    // cgroup
    0x63677270,  // cgroup2
    0x73636673,  // securityfs
    0x6165676c,  // pstore
    0xcafe4a11,  // bpf
    0x62656570,  // configfs
    0x65735543,  // fusectl
    0x19800202,  // mqueue
    0x42494e4d,  // binfmt_misc
};

// Avoids a doubled slash at the root: "/" and "etc" give "/etc", while "/home" and "a" give
// "/home/a".
std::string joined(const std::string& directory, const std::string& name) {
    return directory == "/" ? "/" + name : directory + "/" + name;
}

// Adds the matching members of one host file's image directory to outcome. A file that fails
// detection, is not a disk image type, or is of the kContainerZipDisk type adds nothing.
void look_inside(files::FileTable& table, const FindRequest& request, const std::string& directory,
                 const std::string& name, FindOutcome& outcome) {
    const std::string path = joined(directory, name);
    const formats::Detection detection = formats::detect_container(table, path.c_str());
    if (detection.error != formats::DetectError::kNone ||
        !formats::is_disk_image_type(detection.type()) ||
        detection.type() == formats::kContainerZipDisk) {
        return;
    }
    formats::DiskImage image;
    // The descriptor is primed from the detection value, then given the geometry of the type that
    // priming set, before its directory can be read.
    formats::prime_image_descriptor(image, detection.value);
    formats::set_image_geometry(image, image.type);
    formats::SectorBuffer buffer;
    formats::QuietPrompter quiet;
    std::vector<formats::PanelEntry> rows;
    formats::read_disk_directory(table, path.c_str(), image, buffer, request.disk_options, quiet,
                                 rows);
    for (const formats::PanelEntry& row : rows) {
        // Parent links and entries carrying the directory mark are skipped, so only file members
        // are matched.
        if (row.name_view() == ".." || (row.attributes & formats::kDirectoryMark) != 0) {
            continue;
        }
        const std::string shown = formats::name_for_display(row.name_view(), request.names);
        // Without a member matcher no member is ever added, even when inside_images is on.
        if (!request.matches_member || !request.matches_member(shown)) {
            continue;
        }
        // The limit is checked before each push, so found never grows past limit; a further match
        // sets more, and the caller ends the whole walk on it.
        if (outcome.found.size() >= request.limit) {
            outcome.more = true;
            return;
        }
        // member keeps the raw name from the image, while the shown line uses the display form
        // after the host path and " : ".
        outcome.found.push_back(FoundFile{directory, name, std::string(row.name_view()),
                                          platform::utf8_to_cp437_cells(path) + " : " + shown});
    }
}

}  // namespace

bool is_pseudo_file_system(const std::string& directory) {
    struct statfs fs {};
    // A failed statfs counts as not pseudo, so the directory is still tried and stands or falls on
    // its own listing.
    if (::statfs(directory.c_str(), &fs) != 0) {
        return false;
    }
    const long type = static_cast<long>(fs.f_type);
    return std::find(kPseudoFileSystems.begin(), kPseudoFileSystems.end(), type) !=
           kPseudoFileSystems.end();
}

FindOutcome find_files(files::FileTable& table, const FindRequest& request) {
    FindOutcome outcome;
    // Keyed by device and inode, so two paths to one directory walk it only once.
    std::set<std::pair<dev_t, ino_t>> seen;
    std::vector<std::string> pending = {request.start};
    while (!pending.empty()) {
        const std::string directory = pending.back();
        pending.pop_back();
        // Cancel is polled before each directory is taken, the start included.
        if (request.cancel && request.cancel(directory)) {
            outcome.cancelled = true;
            return outcome;
        }
        struct stat st {};
        // lstat does not follow links, so a start or subdirectory that is a symbolic link is not a
        // directory here and is skipped.
        if (::lstat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            !seen.insert({st.st_dev, st.st_ino}).second) {
            continue;
        }
        // The start itself is always listed even on a pseudo file system; only directories below
        // it are left out.
        if (directory != request.start && is_pseudo_file_system(directory)) {
            continue;
        }
        std::vector<std::string> names;
        // An unlistable directory is counted and the walk goes on with the others.
        if (files::directory_names(directory, names) != 0) {
            ++outcome.unreadable;
            continue;
        }
        // Sorting makes the order of found entries and of the walk independent of the order the
        // names were read.
        std::sort(names.begin(), names.end());
        std::vector<std::string> subdirectories;
        for (const std::string& name : names) {
            const std::string path = joined(directory, name);
            struct stat entry {};
            // An entry that cannot be stat'd is neither matched nor descended into.
            if (::lstat(path.c_str(), &entry) != 0) {
                continue;
            }
            // Host names are matched for every entry, directories included, before its kind is
            // looked at.
            if (request.matches_host && request.matches_host(name)) {
                if (outcome.found.size() >= request.limit) {
                    outcome.more = true;
                    return outcome;
                }
                outcome.found.push_back(
                    FoundFile{directory, name, {}, platform::utf8_to_cp437_cells(path)});
            }
            if (S_ISDIR(entry.st_mode)) {
                subdirectories.push_back(path);
            } else if (S_ISREG(entry.st_mode) && request.inside_images) {
                look_inside(table, request, directory, name, outcome);
                // A limit reached inside an image ends the whole walk, not just that image.
                if (outcome.more) {
                    return outcome;
                }
            }
        }
        // Without subdirectories nothing but the start is ever queued, so only it is listed.
        if (request.subdirectories) {
            // Taken from the back: the first name is walked first.
            pending.insert(pending.end(), subdirectories.rbegin(), subdirectories.rend());
        }
    }
    // Reached only when every queued directory was handled without the limit or cancel stopping
    // the walk.
    return outcome;
}

}  // namespace vellum::ops
