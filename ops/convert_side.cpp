/*
 * Fills a ConvertSide from a host directory or a container file without a screen. Both readers
 * reset the side first, append rows, and start the cursor on the second row when there is more
 * than one. read_container_side detects the type once and dispatches to the format's listing
 * reader, passing its messages to the prompter. It returns 1 when nothing usable was listed. Disk
 * images and X64s get their geometry from the detection before their directory is read.
 */
#include "ops/convert_side.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "formats/archive_texts.h"
#include "formats/archives.h"
#include "formats/container_files.h"
#include "formats/container_texts.h"
#include "formats/container_type.h"
#include "formats/disk_texts.h"
#include "formats/image_file.h"
#include "formats/zipcode.h"
#include "ops/convert_context.h"

namespace vellum::ops {

namespace {

void add_rows(const std::vector<formats::PanelEntry>& rows, ConvertSide& side) {
    for (const formats::PanelEntry& row : rows) {
        // Rows come in untagged, with an empty host name and name_given false.
        side.rows.push_back(ConvertRow{row, {}, false});
    }
    // Row 0 is passed over as it is after ".." in read_host_side. With one row or none, the cursor
    // is -1.
    side.cursor = side.rows.size() > 1 ? 1 : -1;
}

}  // namespace

int read_host_side(const std::string& directory, ConvertSide& side) {
    // The reset comes before opendir, so a failure leaves a side with only its directory set.
    side = ConvertSide{};
    side.directory = directory;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        return errno;
    }
    std::vector<std::string> names;
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        struct stat st {};
        // lstat does not follow links, so symbolic links fail S_ISREG and are left out along with
        // directories and any entry lstat cannot read.
        if (name == "." || name == ".." || ::lstat(join_dir(directory, name).c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode)) {
            continue;
        }
        names.push_back(name);
    }
    ::closedir(dir);
    // The sort is by plain byte order of the names.
    std::sort(names.begin(), names.end());
    side.rows.push_back(ConvertRow{formats::parent_entry(), "..", false});
    for (const std::string& name : names) {
        struct stat st {};
        ::lstat(join_dir(directory, name).c_str(), &st);
        ConvertRow row;
        const std::size_t dot = name.rfind('.');
        // The split uses the last dot, and a dot at position 0 does not count. So "a.b.prg" gives
        // "a.b" and "prg", ".profile" keeps its whole name with no type, and "x." gives "x" with
        // an empty type.
        const bool has_ext = dot != std::string::npos && dot > 0;
        formats::set_field(row.entry.name, has_ext ? name.substr(0, dot) : name);
        formats::set_field(row.entry.type_text, has_ext ? name.substr(dot + 1) : "");
        row.entry.size = static_cast<std::uint64_t>(st.st_size);
        row.host_name = name;
        side.rows.push_back(std::move(row));
    }
    side.cursor = side.rows.size() > 1 ? 1 : -1;
    return 0;
}

int read_container_side(files::FileTable& table, const std::string& path,
                        const ConvertSettings& settings, formats::Prompter& prompter,
                        ConvertSide& side) {
    side = ConvertSide{};
    const std::size_t slash = path.rfind('/');
    // The directory is the path before the last slash. "disks/a.d64" gives "disks", "/a.d64" gives
    // "/", and a bare "a.d64" gives ".".
    side.directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    side.container_file = path;
    const formats::Detection detection = formats::detect_container(table, path.c_str());
    const std::uint8_t code = detection.type();
    if (detection.error != formats::DetectError::kNone || code == formats::kContainerNone) {
        prompter.message("", {"\xF7"
                              "CUnable to open source image file.",
                              path});
        return 1;
    }
    std::vector<formats::PanelEntry> rows;
    std::uint16_t error = 0;
    bool shown = false;
    formats::SectorBuffer buffer;
    formats::DiskOptions options = settings.disk;
    // DOS auto-detection is forced on, whatever the settings say.
    options.auto_detect_dos = true;
    side.container_type = code;
    switch (code) {
        case formats::kContainerT64: {
            formats::TapeListing listing;
            // A T64 read failure returns 1 with no message from this function.
            if (!formats::read_tape_file(table, path.c_str(), listing).ok()) {
                return 1;
            }
            formats::tell(prompter, formats::tape_listing_message(listing));
            add_rows(listing.rows, side);
            return 0;
        }
        case formats::kContainerLnx: {
            formats::LnxListing listing;
            const formats::LnxListResult read =
                formats::read_lnx_file(table, path.c_str(), listing);
            formats::tell(prompter, formats::lnx_listing_messages(read, shown));
            if (read.count == 0) {
                return 1;
            }
            add_rows(listing.rows, side);
            return 0;
        }
        case formats::kContainerPc64:
            if (!formats::read_pc64_file(table, path.c_str(), rows).ok()) {
                return 1;
            }
            add_rows(rows, side);
            return 0;
        case formats::kContainerZipFile: {
            const formats::ZipFileSetResult listed =
                formats::list_zipcode_file_set(table, path, rows);
            // A ZipCode file-set error is shown, but the listing is still used when it has more
            // than one row.
            if (listed.error != 0) {
                prompter.message("", formats::zipcode_file_set_error_lines(listed));
                if (rows.size() <= 1) {
                    return 1;
                }
            }
            side.image.type = formats::kContainerZipFile;
            add_rows(rows, side);
            return 0;
        }
        case formats::kContainerZipDisk: {
            const formats::ZipListResult listed = formats::list_zipcode_set(
                table, path, side.image, buffer, options, prompter, rows, error);
            formats::tell(prompter, formats::zipcode_list_message(listed));
            if (rows.empty()) {
                return 1;
            }
            add_rows(rows, side);
            return 0;
        }
        default:
            break;
    }
    if (formats::is_archive_kind(code)) {
        formats::ArchiveListing listing;
        const formats::ArchiveListResult read =
            formats::read_archive_file(table, path.c_str(), code, listing, prompter);
        // Only kCannotOpen fails an archive. Other results still list whatever was read, after
        // their messages.
        if (read.code == formats::ArchiveCode::kCannotOpen) {
            return 1;
        }
        formats::tell(prompter, formats::archive_listing_messages(read, shown));
        add_rows(listing.rows, side);
        return 0;
    }
    if (formats::is_disk_image_type(code) || code == formats::kContainerX64) {
        formats::prime_image_descriptor(side.image, detection.value);
        formats::set_image_geometry(side.image, side.image.type);
        // After geometry is set, container_type takes the image descriptor's type, which replaces
        // the detected code.
        side.container_type = side.image.type;
        const formats::DirectoryResult listed = formats::read_disk_directory(
            table, path.c_str(), side.image, buffer, options, prompter, rows);
        formats::tell(prompter, formats::directory_message(listed, side.image.type));
        // An opened image whose directory yielded no rows also fails.
        if (listed.code == formats::DirectoryCode::kCannotOpen || rows.empty()) {
            return 1;
        }
        add_rows(rows, side);
        return 0;
    }
    prompter.message("", {"\xF7"
                          "CCan't extract/convert from this image type!"});
    return 1;
}

}  // namespace vellum::ops
