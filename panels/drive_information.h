#pragma once
// Drive information (Ctrl-L, drive Info in the Left and Right menus): the
// file system under a host panel, or the container a panel shows.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/c64_names.h"
#include "panels/panel.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::panels {

// One mount of the mount-information table.
struct MountFacts {
    std::string mount_point;
    std::string fs_type;
    std::string device;  // the mount source as the table gives it
};

// The mount holding `path` (absolute, no "..") from /proc/self/mountinfo
// text: the longest mount point that contains the path, among the mounts of
// device `major`:`minor` when there are such. False when none contains it.
bool mount_for_path(std::string_view mountinfo, std::string_view path, unsigned major,
                    unsigned minor, MountFacts& facts);

struct HostDriveFacts {
    MountFacts mount;
    std::uint64_t total_bytes = 0;
    std::uint64_t used_bytes = 0;
    std::uint64_t free_bytes = 0;  // what an ordinary user may still write
    std::uint64_t inodes_total = 0;
    std::uint64_t inodes_free = 0;
    bool read_only = false;
};

// statvfs and the mount table for a host directory: 0, or the errno.
int host_drive_facts(const std::string& path, HostDriveFacts& facts);

// The box's lines: label and value pairs, in order.
struct InfoLine {
    std::string label;
    std::string value;
};
std::vector<InfoLine> host_drive_lines(const Panel& panel, const HostDriveFacts& facts);
std::vector<InfoLine> container_lines(const Panel& panel, const formats::C64NameOptions& names);

// The box over the lines, with Ok; `title` in its frame.
void drive_information_box(ui::Ui& ui, std::string_view title, const std::vector<InfoLine>& lines);

}  // namespace vellum::panels
