/*
 * Moves panel state between the panel set and two stores: the settings block's live string areas
 * and the carried state. panels_from_block and panels_to_block deal only with the live areas; they
 * are not mirror images, since the reader takes the filters and the writer stores the container
 * file name. At a restart, apply_carried_panels takes the container type and the disk-image
 * descriptor fields from the carried state, but the container name from the block's live area, so
 * panels_to_block must have stored that name before the exit. collect_carried_panels is the
 * reverse of apply, and both end by handing the column layouts through their byte form.
 */
#include "main/carried_panels.h"

#include <algorithm>
#include <span>
#include <string>

#include "formats/archives.h"
#include "formats/container_type.h"
#include "formats/disk_image.h"
#include "panels/layouts.h"

namespace vellum::main {

namespace {

namespace lb = loader;

// Copies the fixed-size field at `offset` into an owned string.
std::string area(const uint8_t* block, size_t offset, size_t size) {
    return std::string(lb::get_string(block, offset, size));
}

// Builds a descriptor from the carried bytes. Geometry is set from the container type before the
// partition check, because that check compares against `image.tracks`.
formats::DiskImage image_from_carried(const lb::CarriedPanel& c) {
    formats::DiskImage image;
    image.header_size = c.header_size;
    image.forty_tracks = c.forty_tracks != 0;
    image.error_bytes = c.error_bytes != 0;
    image.extended_dos_kind = c.extended_dos_kind;
    image.dos_kind_decided = c.dos_kind_decided != 0;
    formats::set_image_geometry(image, c.container_type);
    // A zero letter keeps whatever version byte set_image_geometry chose.
    if (c.dos_type_letter != 0) {
        image.dos_version_byte = c.dos_type_letter;
    }
    // A stored depth larger than the partition stack is cut to kPartitionStackSize, so the copy
    // loop never reads past the stack.
    const int depth = std::min<int>(c.partition_depth, static_cast<int>(lb::kPartitionStackSize));
    // Partition state is restored only for a D81 whose carried partition lies inside the image and
    // whose directory sits on the partition's first track. For example, first 10, last 20 and
    // directory 10 pass when tracks is at least 20; directory 11 fails, and the image comes back
    // at its top level.
    const bool inside =
        c.container_type == formats::kContainerD81 && depth > 0 && c.partition_first_track >= 1 &&
        c.partition_first_track <= c.partition_last_track &&
        c.partition_last_track <= image.tracks && c.directory_track == c.partition_first_track;
    if (!inside) {
        return image;
    }
    for (int i = 0; i < depth; ++i) {
        const auto at = static_cast<size_t>(i);
        image.subdir_stack[at].directory_track = c.directory_track_stack[at];
        image.subdir_stack[at].length_in_tracks = c.partition_size_stack[at];
    }
    image.partition_depth = static_cast<uint8_t>(depth);
    image.directory_track = c.directory_track;
    image.partition_first_track = c.partition_first_track;
    image.partition_last_track = c.partition_last_track;
    // Inside a partition the first directory sector is fixed at 3; at the top level it stays as
    // the geometry set it.
    image.first_directory_sector = 3;
    return image;
}

}  // namespace

// An empty directory or drive field keeps the panel's current value, but the filters are always
// overwritten, even with empty text.
void panels_from_block(panels::PanelSet& set, const uint8_t* block) {
    for (size_t side = 0; side < 2; ++side) {
        panels::Panel& p = set.panels[side];
        const std::string dir = area(block, lb::kPanelDirectory[side], lb::kPanelDirectorySize);
        if (!dir.empty()) {
            p.directory = dir;
        }
        const std::string drive = area(block, lb::kPanelDrive[side], lb::kPanelDriveSize);
        if (!drive.empty()) {
            p.drive = drive;
        }
        p.file_filter = area(block, lb::kFileFilter[side], lb::kFilterSize);
        p.directory_filter = area(block, lb::kDirectoryFilter[side], lb::kFilterSize);
    }
    set.active = lb::active_side(block);
}

// The container name is written only while a container is open and is cleared otherwise, so a
// restart does not reopen a container that was left. The active side is stored as 1 only for side
// 1; any other value is stored as 0.
void panels_to_block(const panels::PanelSet& set, uint8_t* block) {
    for (size_t side = 0; side < 2; ++side) {
        const panels::Panel& p = set.panels[side];
        lb::put_string(block, lb::kPanelDirectory[side], lb::kPanelDirectorySize, p.directory);
        lb::put_string(block, lb::kPanelDrive[side], lb::kPanelDriveSize, p.drive);
        lb::put_string(block, lb::kContainerFileName[side], lb::kContainerFileNameSize,
                       p.container_type != 0 ? p.container_file : std::string());
    }
    block[lb::kActivePanel] = static_cast<uint8_t>(set.active == 1 ? 1 : 0);
}

// Each panel ends up in one of three states: a disk image with its descriptor rebuilt, a file
// container with a fresh descriptor, or the host directory. An empty container name always gives
// the host directory, whatever the carried type.
void apply_carried_panels(panels::PanelSet& set, const lb::CarriedState& carried,
                          const uint8_t* block) {
    for (size_t side = 0; side < 2; ++side) {
        panels::Panel& p = set.panels[side];
        const lb::CarriedPanel& c = carried.panels[side];
        const std::string file =
            area(block, lb::kContainerFileName[side], lb::kContainerFileNameSize);
        // Only the kinds the panels open can be re-entered; the others come
        // back as the host directory that holds them.
        const bool file_container = c.container_type == formats::kContainerT64 ||
                                    c.container_type == formats::kContainerPc64 ||
                                    c.container_type == formats::kContainerLnx ||
                                    formats::is_archive_kind(c.container_type);
        if (formats::is_disk_image_type(c.container_type) && !file.empty()) {
            p.container_type = c.container_type;
            p.container_file = file;
            p.image = image_from_carried(c);
        } else if (file_container && !file.empty()) {
            p.container_type = c.container_type;
            p.container_file = file;
            p.image = formats::DiskImage{};
            p.archive_warning_shown = c.archive_warning_shown != 0;
        } else {
            p.container_type = 0;
            p.container_file.clear();
            p.image = formats::DiskImage{};
        }
        // Stored positions are raised to their floors: a cursor row or first shown entry of 0
        // becomes 1, and a negative last shown entry becomes 0.
        p.cursor_row = std::max<int>(c.cursor_row, 1);
        p.first_visible = std::max<int>(c.first_shown_entry, 1);
        p.last_visible = std::max<int>(c.last_shown_entry, 0);
    }
    // Any active value other than 1 gives side 0.
    set.active = carried.active_panel == 1 ? 1 : 0;
    layouts_from_carried(set, carried);
}

// With no container open, the descriptor fields are written as zero and the track count as 35, so
// nothing from a stale descriptor is carried.
void collect_carried_panels(const panels::PanelSet& set, lb::CarriedState& carried) {
    for (size_t side = 0; side < 2; ++side) {
        const panels::Panel& p = set.panels[side];
        lb::CarriedPanel& c = carried.panels[side];
        const bool image = p.container_type != 0;
        const formats::DiskImage& d = p.image;
        c.container_type = p.container_type;
        c.header_size = image ? d.header_size : 0;
        c.cursor_row = static_cast<int16_t>(p.cursor_row);
        c.first_shown_entry = static_cast<int16_t>(p.first_visible);
        c.last_shown_entry = static_cast<int16_t>(p.last_visible);
        c.error_bytes = image && d.error_bytes ? 1 : 0;
        c.forty_tracks = image && d.forty_tracks ? 1 : 0;
        c.track_count = image ? d.tracks : 35;
        c.dos_kind_decided = image && d.dos_kind_decided ? 1 : 0;
        c.archive_warning_shown = p.archive_warning_shown ? 1 : 0;
        c.extended_dos_kind = image ? d.extended_dos_kind : 0;
        c.dos_type_letter = image ? d.dos_version_byte : 0;
        c.partition_first_track = image ? d.partition_first_track : 0;
        c.partition_last_track = image ? d.partition_last_track : 0;
        c.directory_track = image ? d.directory_track : 0;
        const int depth =
            image ? std::min<int>(d.partition_depth, static_cast<int>(lb::kPartitionStackSize)) : 0;
        c.partition_depth = static_cast<uint8_t>(depth);
        // Both stacks are cleared first, so the slots past the copied depth always hold zero.
        c.directory_track_stack.fill(0);
        c.partition_size_stack.fill(0);
        for (int i = 0; i < depth; ++i) {
            const auto at = static_cast<size_t>(i);
            c.directory_track_stack[at] = d.subdir_stack[at].directory_track;
            c.partition_size_stack[at] = d.subdir_stack[at].length_in_tracks;
        }
    }
    carried.active_panel = static_cast<uint8_t>(set.active == 1 ? 1 : 0);
    // The layouts are written into the fixed-size byte area of the carried state.
    panels::layouts_to_bytes(set.layouts, std::span<uint8_t, lb::kPanelLayoutsSize>(
                                              carried.panel_layouts.data(), lb::kPanelLayoutsSize));
}

// The decoded layouts are always passed through normalise_layouts before use.
void layouts_from_carried(panels::PanelSet& set, const lb::CarriedState& carried) {
    const auto& bytes = carried.panel_layouts;
    if (std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; })) {
        set.layouts = panels::default_layouts();
        return;
    }
    panels::layouts_from_bytes(
        std::span<const uint8_t, lb::kPanelLayoutsSize>(bytes.data(), lb::kPanelLayoutsSize),
        set.layouts);
    panels::normalise_layouts(set.layouts);
}

}  // namespace vellum::main
