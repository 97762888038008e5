/*
 * Opens, reads and leaves containers and host directories for a panel. open_entry sorts the cursor
 * entry: ".." goes to go_up_one_level, a D81 partition enters a subdirectory of the image, a host
 * directory goes to enter_directory and any other host file goes to open_container_file.
 * open_container_file detects the kind, stores container_type, container_file and image in the
 * panel, sets the layout and only then calls read_container to fill the entries. When reading
 * fails, the container is closed, the host directory is read again and the cursor is put back on
 * the file. Leaving calls close_container before read_panel, so the container fields are already
 * cleared when the panel is read again.
 */
#include "panels/containers.h"

#include <dirent.h>

#include <algorithm>
#include <optional>

#include <string>
#include <vector>

#include "formats/archive_texts.h"
#include "formats/archives.h"
#include "formats/container_files.h"
#include "formats/container_texts.h"
#include "formats/container_type.h"
#include "formats/d81_subdirectory.h"
#include "formats/disk_messages.h"
#include "formats/disk_texts.h"
#include "formats/image_file.h"
#include "formats/zipcode.h"
#include "panels/cursor.h"
#include "panels/format_options.h"
#include "panels/messages.h"
#include "panels/panel_read.h"
#include "panels/tags.h"
#include "platform/cp437.h"
#include "platform/host_files.h"

namespace vellum::panels {
namespace {

// `side` is used as it stands as an index into env.set.panels, so it must be a valid panel index.
Panel& panel_of(PanelEnv& env, int side) {
    return env.set.panels[static_cast<std::size_t>(side)];
}

// The kinds whose listing is read here; the other containers are recognised
// but not opened yet.
bool opens_as_disk_image(std::uint8_t code) {
    using namespace formats;
    // The ZipCode file set is listed here too, although read_container reads it on a path of its
    // own.
    return code == kContainerD64 || code == kContainerX64 || code == kContainerZipDisk ||
           code == kContainerZipFile || code == kContainerD71 || code == kContainerD81 ||
           code == kContainerD80 || code == kContainerD82;
}

// Besides the three named kinds, any code for which is_archive_kind holds goes through
// read_file_container.
bool opens_as_file_container(std::uint8_t code) {
    using namespace formats;
    return code == kContainerT64 || code == kContainerPc64 || code == kContainerLnx ||
           is_archive_kind(code);
}

// Rows beyond kMaxEntries are dropped from the caller's vector itself before the panel is filled.
void fill_rows(Panel& panel, std::vector<formats::PanelEntry>& rows) {
    clear_entries(panel);
    if (static_cast<int>(rows.size()) > kMaxEntries) {
        rows.resize(kMaxEntries);
    }
    for (const formats::PanelEntry& row : rows) {
        append_entry(panel, row);
    }
}

// T64, PC64, LNX and the other archives: 0 read, 1 the file cannot be opened, 2 an LNX
// that failed with its own message shown.
int read_file_container(PanelEnv& env, Panel& panel, const std::string& path) {
    // These are reset first, so a T64 or PC64 never shows a label or counts left over from an
    // earlier container; PC64 keeps them at zero and empty.
    panel.free_count = 0;
    panel.label.clear();
    panel.lnx_directory_blocks = 0;
    panel.lnx_directory_bytes = 0;
    switch (panel.container_type) {
        case formats::kContainerT64: {
            formats::TapeListing listing;
            if (!formats::read_tape_file(env.files, path.c_str(), listing).ok()) {
                return 1;
            }
            formats::tell(env.prompter, formats::tape_listing_message(listing));
            fill_rows(panel, listing.rows);
            panel.free_count = listing.free_count;
            panel.label = listing.label;
            return 0;
        }
        case formats::kContainerPc64: {
            std::vector<formats::PanelEntry> rows;
            if (!formats::read_pc64_file(env.files, path.c_str(), rows).ok()) {
                return 1;
            }
            fill_rows(panel, rows);
            return 0;
        }
        case formats::kContainerLnx: {
            formats::LnxListing listing;
            const formats::LnxListResult read =
                formats::read_lnx_file(env.files, path.c_str(), listing);
            formats::tell(env.prompter,
                          formats::lnx_listing_messages(read, panel.archive_warning_shown));
            // A count of 0 means nothing was listed. The warning flag is cleared and 2 is
            // returned, because lnx_listing_messages has already told the user why.
            if (read.count == 0) {
                panel.archive_warning_shown = false;
                return 2;
            }
            fill_rows(panel, listing.rows);
            panel.label = listing.label;
            // The block count saturates at 255 to fit its 8-bit field (300 gives 255). The byte
            // count is directory_end + 1, computed in 64 bits so the +1 cannot wrap before it is
            // clamped to 32 bits.
            panel.lnx_directory_blocks =
                static_cast<std::uint8_t>(std::min(listing.archive.directory_blocks, 255));
            panel.lnx_directory_bytes = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(listing.archive.directory_end + 1, 0xFFFFFFFFu));
            return 0;
        }
        default: {
            formats::ArchiveListing listing;
            const formats::ArchiveListResult read = formats::read_archive_file(
                env.files, path.c_str(), panel.container_type, listing, env.prompter);
            // Only kCannotOpen fails. Any other result shows its messages and still lists whatever
            // rows were read.
            if (read.code == formats::ArchiveCode::kCannotOpen) {
                return 1;
            }
            formats::tell(env.prompter,
                          formats::archive_listing_messages(read, panel.archive_warning_shown));
            fill_rows(panel, listing.rows);
            return 0;
        }
    }
}

// The code is narrowed to 8 bits for container_name, and the text starts with the kMarkup
// character like the other messages here.
std::string not_valid_text(std::uint16_t code) {
    std::string text(1, formats::kMarkup);
    text += "CThis is not a valid .";
    text += formats::container_name(static_cast<std::uint8_t>(code));
    text += " file!";
    return text;
}

// The directory is opened and closed at once, only to test that it can be read.
bool directory_readable(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        return false;
    }
    ::closedir(dir);
    return true;
}

std::string cant_enter_text() {
    std::string text(1, formats::kMarkup);
    return text + "CCan't enter directory...";
}

// Puts the cursor on the partition entry that starts at `track`.
void cursor_on_partition(Panel& panel, int track) {
    // The search starts at entry 2, so entry 1 is never matched. With no match, reset_view puts
    // the cursor on the first row.
    for (int n = 2; n <= entry_count(panel); ++n) {
        const PanelEntry& e = entry_at(panel, n);
        if (is_directory_entry(e) && e.track == track) {
            go_to_entry(panel, n);
            return;
        }
    }
    reset_view(panel);
}

}  // namespace

// Assigning a default DiskImage also drops any D81 partition depth. The entries stay as they are
// until the caller reads the panel again.
void close_container(Panel& panel) {
    panel.container_type = formats::kContainerNone;
    panel.container_file.clear();
    panel.image = formats::DiskImage{};
    panel.label.clear();
    panel.free_count = 0;
    panel.lnx_directory_blocks = 0;
    panel.lnx_directory_bytes = 0;
}

int read_container(PanelEnv& env, int side) {
    Panel& panel = panel_of(env, side);
    const std::string path = join_path(panel.directory, panel.container_file);
    // File containers are handled completely by read_file_container and can return 2. The
    // disk-image paths below return only 0 or 1.
    if (opens_as_file_container(panel.container_type)) {
        return read_file_container(env, panel, path);
    }
    // A ZipCode file set is not a disk image type, so it is let through by this flag.
    const bool file_set = panel.container_type == formats::kContainerZipFile;
    if (!formats::is_disk_image_type(panel.container_type) && !file_set) {
        return 1;
    }
    std::vector<formats::PanelEntry> rows;
    std::uint16_t error = 0;
    const loader::OptionTable options = env.options;
    std::optional<bool> auto_detect_dos;
    if (file_set) {
        const formats::ZipFileSetResult listed =
            formats::list_zipcode_file_set(env.files, path, rows);
        // The set's errors are shown as message lines, and the error is recorded as
        // kImageErrorCannotOpen in last_image_error.
        if (listed.error != 0) {
            env.prompter.message("", formats::zipcode_file_set_error_lines(listed));
            error = formats::kImageErrorCannotOpen;
        }
        env.last_image_error = error;
        // A damaged set keeps the rows made before the damage.
        if (rows.size() <= 1 && error != 0) {
            // A failed set counts as a failure only with at most one row; a set with an error and
            // 5 rows is still listed.
            return 1;
        }
        // The error is cleared so the final check does not reject a partly read set. The image
        // becomes a blank descriptor typed as a file set, so its free blocks and label are the
        // defaults.
        error = 0;
        panel.image = formats::DiskImage{};
        panel.image.type = formats::kContainerZipFile;
    } else if (panel.container_type == formats::kContainerZipDisk) {
        // The ZipCode disk set reports through its own message, stores its error, and fails only
        // when no rows came back; otherwise the error is cleared and the rows are shown.
        const formats::ZipListResult listed =
            formats::list_zipcode_set(env.files, path, panel.image, env.buffer,
                                      disk_options(options), env.prompter, rows, error);
        formats::tell(env.prompter, formats::zipcode_list_message(listed));
        auto_detect_dos = listed.auto_detect_dos;
        env.last_image_error = error;
        if (rows.empty()) {
            return 1;
        }
        error = 0;
    } else {
        // For the other images only kCannotOpen sets an error; last_image_error is not updated on
        // this path.
        const formats::DirectoryResult listed =
            formats::read_disk_directory(env.files, path.c_str(), panel.image, env.buffer,
                                         disk_options(options), env.prompter, rows);
        formats::tell(env.prompter, formats::directory_message(listed, panel.image.type));
        if (listed.code == formats::DirectoryCode::kCannotOpen) {
            error = 1;
        }
        auto_detect_dos = listed.auto_detect_dos;
    }
    if (auto_detect_dos.has_value()) {
        // The DOS-type question's check box is the auto-detect setting.
        options[loader::Option::AutoDetectDos] = *auto_detect_dos ? 1 : 0;
    }
    if (error != 0 || rows.empty()) {
        return 1;
    }
    // This is the same truncate-and-append as fill_rows.
    clear_entries(panel);
    if (static_cast<int>(rows.size()) > kMaxEntries) {
        rows.resize(kMaxEntries);
    }
    for (const formats::PanelEntry& row : rows) {
        append_entry(panel, row);
    }
    // Free blocks and label come from the image descriptor that the listing call filled.
    panel.free_count = panel.image.blocks_free;
    panel.label = panel.image.disk_label;
    return 0;
}

OpenResult open_container_file(PanelEnv& env, int side, const std::string& name) {
    Panel& panel = panel_of(env, side);
    const std::string path = join_path(panel.directory, name);
    const formats::Detection detection = formats::detect_container(env.files, path.c_str());
    // last_image_error is stored before any outcome is checked, so it is set on every path,
    // failures included.
    env.last_image_error = detection.last_image_error();
    if (detection.error == formats::DetectError::kCannotOpen) {
        env.prompter.message("", formats::kUnableToOpenImageText);
        return OpenResult::kDone;
    }
    const std::uint8_t code = detection.type();
    // kNotContainer lets the caller treat the host file in its own way.
    if (code == formats::kContainerNone) {
        return OpenResult::kNotContainer;
    }
    if (detection.error == formats::DetectError::kInvalid) {
        env.prompter.message("", {not_valid_text(code)});
        return OpenResult::kDone;
    }
    // The image is cleared before the type is stored, so nothing from a previous disk image
    // remains. The layout is set before reading, which makes the panel's class follow the new
    // container.
    if (opens_as_file_container(code)) {
        panel.image = formats::DiskImage{};
        panel.container_type = code;
        panel.container_file = name;
        set_layout(env, side);
        const int read = read_container(env, side);
        // A result of 2 means the reader has shown its own message, so only 1 gets the generic
        // "cannot open" text.
        if (read != 0) {
            if (read == 1) {
                env.prompter.message("", cannot_open_image_text(platform::utf8_to_cp437(name)));
            }
            // On failure the panel goes back to the host listing with the cursor on the file that
            // could not be opened.
            close_container(panel);
            read_panel(env, side);
            find_entry_by_name(panel, name, env.trace);
            return OpenResult::kDone;
        }
        clear_selections(panel, env.trace);
        reset_view(panel);
        return OpenResult::kDone;
    }
    // These are kinds that are recognised but not opened; nothing is shown and nothing changes.
    if (!opens_as_disk_image(code)) {
        return OpenResult::kNothing;
    }
    // A non-standard size is only a warning, and opening goes on.
    if (detection.has(formats::kDetectNonStandardSize)) {
        env.prompter.message("", formats::kNonStandardImageText);
    }
    formats::DiskImage image;
    // The descriptor is primed from the detection value, and its geometry follows from the type it
    // got. The panel's container_type is then taken from image.type rather than from the detected
    // code.
    formats::prime_image_descriptor(image, detection.value);
    formats::set_image_geometry(image, image.type);
    panel.image = image;
    panel.container_type = image.type;
    panel.container_file = name;
    set_layout(env, side);
    if (read_container(env, side) != 0) {
        // A ZipCode set has said what is wrong with it already.
        if (code != formats::kContainerZipDisk && code != formats::kContainerZipFile) {
            env.prompter.message("", cannot_open_image_text(platform::utf8_to_cp437(name)));
        }
        close_container(panel);
        read_panel(env, side);
        find_entry_by_name(panel, name, env.trace);
        return OpenResult::kDone;
    }
    clear_selections(panel, env.trace);
    reset_view(panel);
    return OpenResult::kDone;
}

int enter_directory(PanelEnv& env, int side, const std::string& name) {
    Panel& panel = panel_of(env, side);
    const std::string path = join_path(panel.directory, name);
    // Readability is tested before panel.directory changes, so a failure leaves the panel
    // untouched.
    if (!directory_readable(path)) {
        env.prompter.message("", {cant_enter_text(), platform::utf8_to_cp437(name)});
        return 1;
    }
    panel.directory = path;
    read_panel(env, side);
    reset_view(panel);
    return 0;
}

int go_up_one_level(PanelEnv& env, int side) {
    Panel& panel = panel_of(env, side);
    // Inside a container, ".." first leaves a D81 partition level. Only at depth 0 does it leave
    // the container.
    if (!is_host_panel(panel)) {
        if (panel.image.partition_depth > 0) {
            // The track is kept before leaving so the cursor can land on the partition entry that
            // starts at that track.
            const int left_track = panel.image.directory_track;
            formats::leave_subdirectory(panel.image);
            read_panel(env, side);
            cursor_on_partition(panel, left_track);
            return 0;
        }
        // The name is copied because close_container clears container_file.
        const std::string file = panel.container_file;
        close_container(panel);
        read_panel(env, side);
        find_entry_by_name(panel, file, env.trace);
        return 0;
    }
    if (panel.directory == "/") {
        return 1;
    }
    // The last path component is the directory being left: "/home/games" gives "games", and the
    // cursor then goes to "games" in "/home".
    const std::string left = panel.directory.substr(panel.directory.rfind('/') + 1);
    panel.directory = parent_directory(panel.directory);
    read_panel(env, side);
    find_entry_by_name(panel, left, env.trace);
    return 0;
}

int go_to_root(PanelEnv& env, int side) {
    Panel& panel = panel_of(env, side);
    // changed stays 1 only if nothing happened: the panel was already a host listing at "/".
    int changed = 1;
    if (!is_host_panel(panel)) {
        const std::string file = panel.container_file;
        close_container(panel);
        read_panel(env, side);
        find_entry_by_name(panel, file, env.trace);
        changed = 0;
    }
    // Each step goes one directory up; the path is finite, so this ends.
    while (go_up_one_level(env, side) == 0) {
        changed = 0;
    }
    return changed;
}

OpenResult open_entry(PanelEnv& env, int side) {
    Panel& panel = panel_of(env, side);
    const int n = cursor_entry(panel);
    // 0 means there is no cursor entry, such as in an empty list.
    if (n == 0) {
        return OpenResult::kNothing;
    }
    // The entry is copied, because the calls below read the panel again.
    const PanelEntry entry = entry_at(panel, n);
    if (is_parent_entry(entry)) {
        go_up_one_level(env, side);
        return OpenResult::kDone;
    }
    if (!is_host_panel(panel)) {
        // Only D81 partitions can be entered inside a container, by their start track and size. A
        // failed enter_subdirectory leaves the listing as it was but still reports kDone.
        if (is_directory_entry(entry) && panel.image.type == formats::kContainerD81) {
            if (formats::enter_subdirectory(panel.image, entry.track,
                                            static_cast<int>(entry.size)) == 0) {
                read_panel(env, side);
                reset_view(panel);
            }
            return OpenResult::kDone;
        }
        return OpenResult::kNothing;
    }
    const std::string name = full_entry_name(panel, n);
    if (is_directory_entry(entry)) {
        enter_directory(env, side, name);
        return OpenResult::kDone;
    }
    // Entries with the system attribute are never handed to container detection.
    if ((entry.attributes & platform::kAttrSystem) != 0) {
        return OpenResult::kNothing;  // not a regular file: never opened
    }
    return open_container_file(env, side, name);
}

}  // namespace vellum::panels
