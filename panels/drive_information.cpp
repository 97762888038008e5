/*
 * Gathers the facts shown in the drive information box and turns them into label and value lines.
 * For a host panel, host_drive_facts reads stat, statvfs and /proc/self/mountinfo, using
 * mount_for_path to pick the mount, and host_drive_lines formats the results. For a container
 * panel, container_lines reads the panel's image, label and entry counts. drive_information_box
 * shows either list of lines in a window of fixed width with an Ok button, cutting each value to
 * kValueWidth.
 */
#include "panels/drive_information.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "formats/archives.h"
#include "formats/cbm_layout.h"
#include "formats/container_type.h"
#include "formats/disk_directory.h"
#include "panels/drives.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "ui/dialog_builder.h"
#include "ui/message_boxes.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::panels {

namespace {

namespace pk = platform;

constexpr int kLabelWidth = 15;
constexpr int kBoxWidth = 64;
// 64 - 4 - 15 - 1 = 44 columns are left for a value: the box width, less 4, less the label column,
// less a one-column gap.
constexpr int kValueWidth = kBoxWidth - 4 - kLabelWidth - 1;
// This byte pads disk labels at the end; trimmed_label_part strips it.
constexpr std::uint8_t kLabelPad = 0xA0;

// The table's fields escape blanks, tabs, new lines and backslashes as \ooo.
std::string unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape needs all three digits inside the field. A backslash not followed by three
        // octal digits is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            const bool octal = std::all_of(digits.begin(), digits.end(),
                                           [](char c) { return c >= '0' && c <= '7'; });
            if (octal) {
                // Builds the byte from three octal digits: "\134" gives 1*64 + 3*8 + 4 = 92, a
                // backslash.
                out.push_back(static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 +
                                                (digits[2] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// Splits on runs of spaces only, never producing an empty word. The views point into line, so line
// must outlive the result.
std::vector<std::string_view> split_blanks(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(line.find(' ', start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// Every absolute path lies under "/". Any other mount point must equal the path or be followed in
// it by '/', so "/mnt/a" does not contain "/mnt/ab".
bool contains_path(std::string_view mount_point, std::string_view path) {
    if (mount_point == "/") {
        return !path.empty() && path.front() == '/';
    }
    return path == mount_point ||
           (path.size() > mount_point.size() && path.substr(0, mount_point.size()) == mount_point &&
            path[mount_point.size()] == '/');
}

// Gives the exact count, then a scaled value once the count reaches 1024. For example, 1536 adds "
// (1.5 KiB)". Scaling stops at PiB.
std::string bytes_text(std::uint64_t bytes) {
    std::string text = with_thousands(bytes) + (bytes == 1 ? " byte" : " bytes");
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    double scaled = static_cast<double>(bytes);
    int unit = -1;
    while (scaled >= 1024.0 && unit < 4) {
        scaled /= 1024.0;
        ++unit;
    }
    if (unit >= 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, " (%.1f %s)", scaled, kUnits[unit]);
        text += buf;
    }
    return text;
}

std::string trimmed_label_part(std::string_view part) {
    std::string text(part);
    while (!text.empty() && static_cast<std::uint8_t>(text.back()) == kLabelPad) {
        text.pop_back();
    }
    return text;
}

// The container types with fixed wording come first. The rest use the container's name plus a kind
// word, and fall back to "container" when the name is empty.
std::string kind_text(std::uint8_t type) {
    const std::string name(formats::container_name(type));
    switch (type) {
        case formats::kContainerZipDisk:
            return "ZipCode disk set";
        case formats::kContainerZipFile:
        case formats::kContainerSixZip:
            return "ZipCode file set";
        case formats::kContainerT64:
            return "T64 tape image";
        case formats::kContainerPc64:
            return "PC64 file";
        case formats::kContainerX64:
            return "X64 disk image";
        default:
            break;
    }
    if (formats::is_disk_image_type(type)) {
        return name + " disk image";
    }
    if (formats::is_archive_kind(type) || type == formats::kContainerLnx) {
        return name + " archive";
    }
    return name.empty() ? std::string("container") : name + " file";
}

// Only D71, D81 and D82 count as two-sided.
int sides_of(std::uint8_t type) {
    return type == formats::kContainerD71 || type == formats::kContainerD81 ||
                   type == formats::kContainerD82
               ? 2
               : 1;
}

const char* extended_dos_name(std::uint8_t kind) {
    switch (kind) {
        case formats::kDolphinDos:
            return "Dolphin DOS";
        case formats::kPrologicDos:
            return "Prologic DOS";
        default:
            // Any kind other than Dolphin DOS or Prologic DOS reads as Speed DOS.
            return "Speed DOS";
    }
}

std::string quoted(const std::string& petscii, const formats::C64NameOptions& names) {
    return "\"" + formats::name_for_display(petscii, names) + "\"";
}

std::string entries_text(int used, int free) {
    std::string text = std::to_string(used) + (used == 1 ? " entry" : " entries") + " used";
    // A negative free count means it is not known, so the free part is left out.
    if (free >= 0) {
        text += ", " + std::to_string(free) + " free";
    }
    return text;
}

}  // namespace

// Reads the table one line at a time, skipping lines too short to hold the fields. It keeps the
// best mount seen so far by the rules below and copies its fields into facts. For example, with
// path /home/u on device 8:2, a "/home" mount of 8:2 beats "/" of 8:1. If "/" were the 8:2 mount
// instead, "/" would win over a "/home" of another device.
bool mount_for_path(std::string_view mountinfo, std::string_view path, unsigned major,
                    unsigned minor, MountFacts& facts) {
    const std::string device_id = std::to_string(major) + ":" + std::to_string(minor);
    bool found = false;
    bool found_same_device = false;
    std::size_t best = 0;
    std::size_t at = 0;
    while (at < mountinfo.size()) {
        std::size_t end = mountinfo.find('\n', at);
        if (end == std::string_view::npos) {
            end = mountinfo.size();
        }
        const std::vector<std::string_view> words = split_blanks(mountinfo.substr(at, end - at));
        at = end + 1;
        // id parent major:minor root mount-point options [optional...] - type source options
        const auto dash = std::find(words.begin() + std::min<std::size_t>(words.size(), 6),
                                    words.end(), std::string_view("-"));
        if (words.size() < 6 || dash == words.end() || words.end() - dash < 3) {
            continue;
        }
        const std::string mount_point = unescape(words[4]);
        if (!contains_path(mount_point, path)) {
            continue;
        }
        // Compares the table's major:minor field, as text, with the device that stat reported for
        // the path.
        const bool same_device = words[2] == device_id;
        // A mount of the path's own device wins over any other; among equals
        // the longer mount point, and a later one (mounted over) on a tie.
        if (found && (found_same_device && !same_device)) {
            continue;
        }
        if (found && same_device == found_same_device && mount_point.size() < best) {
            continue;
        }
        found = true;
        found_same_device = same_device;
        best = mount_point.size();
        facts.mount_point = mount_point;
        // The file system type follows the dash, and the mount source follows the type.
        facts.fs_type = unescape(dash[1]);
        facts.device = unescape(dash[2]);
    }
    return found;
}

int host_drive_facts(const std::string& path, HostDriveFacts& facts) {
    // Facts are reset first, so an early errno return leaves every field at its default.
    facts = HostDriveFacts{};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return errno;
    }
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) {
        return errno;
    }
    // Block counts are in units of f_frsize; f_bsize is used when f_frsize is 0.
    const std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    facts.total_bytes = static_cast<std::uint64_t>(vfs.f_blocks) * unit;
    // Used space counts blocks that are free only to root as not used, while free space uses
    // f_bavail. Used and free together can therefore be less than the total.
    facts.used_bytes = static_cast<std::uint64_t>(vfs.f_blocks - vfs.f_bfree) * unit;
    facts.free_bytes = static_cast<std::uint64_t>(vfs.f_bavail) * unit;
    facts.inodes_total = vfs.f_files;
    facts.inodes_free = vfs.f_ffree;
    facts.read_only = (vfs.f_flag & ST_RDONLY) != 0;
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    // No match, or an unreadable table, is not an error: the mount fields stay empty and are shown
    // as "(unknown)".
    mount_for_path(text.str(), path, ::major(st.st_dev), ::minor(st.st_dev), facts.mount);
    return 0;
}

std::vector<InfoLine> host_drive_lines(const Panel& panel, const HostDriveFacts& facts) {
    // Converts UTF-8 to CP437 and shortens the text to the value width, for path-like values.
    const auto shown = [](const std::string& text) {
        return ui::shorten_file_name(platform::utf8_to_cp437(text), kValueWidth);
    };
    std::vector<InfoLine> lines;
    lines.push_back({"Directory:", shown(panel.directory)});
    lines.push_back({"Drive:", panel.drive});
    lines.push_back(
        {"Mount point:", shown(facts.mount.mount_point.empty() ? std::string("(unknown)")
                                                               : facts.mount.mount_point)});
    lines.push_back({"File system:",
                     facts.mount.fs_type.empty() ? std::string("(unknown)") : facts.mount.fs_type});
    lines.push_back({"Device:", shown(facts.mount.device.empty() ? std::string("(unknown)")
                                                                 : facts.mount.device)});
    lines.push_back({"Access:", facts.read_only ? "read-only" : "read and write"});
    lines.push_back({"Total space:", bytes_text(facts.total_bytes)});
    lines.push_back({"Used space:", bytes_text(facts.used_bytes)});
    lines.push_back({"Free space:", bytes_text(facts.free_bytes)});
    if (facts.inodes_total == 0) {
        lines.push_back({"Inodes:", "not counted by this file system"});
    } else {
        // The min keeps the subtraction from wrapping below 0 if the free count exceeds the total.
        const std::uint64_t used =
            facts.inodes_total - std::min(facts.inodes_free, facts.inodes_total);
        lines.push_back({"Inodes:", with_thousands(used) + " used, " +
                                        with_thousands(facts.inodes_free) + " free of " +
                                        with_thousands(facts.inodes_total)});
    }
    return lines;
}

std::vector<InfoLine> container_lines(const Panel& panel, const formats::C64NameOptions& names) {
    const std::uint8_t type = panel.container_type;
    std::vector<InfoLine> lines;
    lines.push_back({"Container:",
                     ui::shorten_file_name(
                         platform::utf8_to_cp437(join_path(panel.directory, panel.container_file)),
                         kValueWidth)});
    lines.push_back({"Kind:", kind_text(type)});
    // The ".." row is subtracted; an empty listing gives 0, not -1.
    const int used = std::max(entry_count(panel) - 1, 0);  // ".." is no entry of the container
    // X64 is reported as a disk image, with geometry, label and free blocks.
    const bool disk = formats::is_disk_image_type(type) || type == formats::kContainerX64;
    if (disk) {
        const formats::DiskImage& image = panel.image;
        const int sides = sides_of(type);
        lines.push_back({"Geometry:", std::to_string(image.tracks) + " tracks, " +
                                          std::to_string(sides) +
                                          (sides == 1 ? " side" : " sides")});
        const std::string& label = panel.label;
        // The label holds the name in its first kNameLength bytes. The two ID bytes start one byte
        // after the name, and the two DOS type bytes start three bytes after the ID. A shorter
        // label shows "(none)".
        const std::size_t id_at = formats::label::kNameLength + 1;
        const std::size_t dos_at = id_at + 3;
        std::string dos_type = label.size() >= dos_at + 2 ? label.substr(dos_at, 2) : "";
        std::string dos = dos_type.empty() ? std::string("(none)") : quoted(dos_type, names);
        if (image.forty_tracks) {
            dos += std::string(", 40 tracks as ") + extended_dos_name(image.extended_dos_kind);
        }
        lines.push_back({"DOS type:", dos});
        lines.push_back({"Error bytes:", image.error_bytes ? "present" : "none"});
        lines.push_back(
            {"Label:",
             quoted(trimmed_label_part(label.substr(
                        0, std::min<std::size_t>(label.size(), formats::label::kNameLength))),
                    names)});
        lines.push_back({"ID:", label.size() >= id_at + 2 ? quoted(label.substr(id_at, 2), names)
                                                          : std::string("(none)")});
        lines.push_back({"Blocks free:", with_thousands(panel.free_count) + " of " +
                                             with_thousands(static_cast<std::uint64_t>(
                                                 formats::total_blocks(image))) +
                                             " in the image"});
        if (image.partition_depth > 0) {
            lines.push_back({"Partition:", "tracks " + std::to_string(image.partition_first_track) +
                                               " to " +
                                               std::to_string(image.partition_last_track)});
        }
        // Free directory entries are the row limit less one, less the entries used, never below 0.
        const int room = formats::directory_row_limit(type) - 1;
        lines.push_back({"Directory:", entries_text(used, std::max(room - used, 0))});
        return lines;
    }
    if (type == formats::kContainerT64) {
        lines.push_back({"Label:", quoted(panel.label, names)});
        // For a tape image the panel's free count is used as the number of free directory entries.
        lines.push_back({"Directory:", entries_text(used, static_cast<int>(panel.free_count))});
        return lines;
    }
    if (type == formats::kContainerLnx) {
        lines.push_back({"Label:", quoted(panel.label, names)});
    }
    // Other containers give no free entry count.
    lines.push_back({"Directory:", entries_text(used, -1)});
    return lines;
}

void drive_information_box(ui::Ui& ui, std::string_view title, const std::vector<InfoLine>& lines) {
    const int height = static_cast<int>(lines.size()) + 5;
    const int h = ui::open_window_centred(ui, title, kBoxWidth, height, ui::kKindInfo, true);
    if (h == 0) {
        return;
    }
    ui::DialogBuilder b(ui, h);
    int row = 1;
    for (const InfoLine& line : lines) {
        b.text(1, row, line.label);
        // Each value starts after the label column and a one-column gap, and is cut to
        // kValueWidth.
        b.text(1 + kLabelWidth + 1, row, line.value.substr(0, kValueWidth));
        ++row;
    }
    b.buttons(ui::ButtonSet::Ok, 0);
    // The box stays open until O, Enter or Esc is pressed.
    b.run_until({'O', pk::kKeyEnter, pk::kKeyEsc});
    ui::close_window(ui, h);
}

}  // namespace vellum::panels
