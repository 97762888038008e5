#pragma once
// Reading a disk image's directory into panel rows.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/cbm_layout.h"
#include "formats/disk_session.h"
#include "formats/panel_entry.h"
#include "formats/result.h"

namespace vellum::formats {

inline constexpr std::array<std::string_view, 8> kFileTypeNames = {"DEL", "SEQ", "PRG", "USR",
                                                                   "REL", "!!!", "!!!", "!!!"};

using DirectoryEntryBytes = std::span<const std::uint8_t, kDirectoryEntrySize>;

// Rows a listing may hold, the ".." row included.
int directory_row_limit(std::uint8_t type);

// GEOS flag byte of a directory entry: kGeosVlir and kGeosInfoBlock mark a
// GEOS file; the other values say why an entry is none.
inline constexpr std::uint8_t kGeosNotC64Type = 1;  // REL or beyond
inline constexpr std::uint8_t kGeosPlainFile = 2;   // no GEOS type and no structure
inline constexpr std::uint8_t kGeosBadStructure = 4;
inline constexpr std::uint8_t kGeosVlir = 0x80;
inline constexpr std::uint8_t kGeosInfoBlock = 0x40;
std::uint8_t classify_geos_entry(DirectoryEntryBytes entry, const DiskImage& image);

// A D81 type-5 entry that is a usable sub-directory: first block at sector 0,
// a whole number of tracks, at least three of them.
bool is_d81_subdirectory_entry(DirectoryEntryBytes entry, const DiskImage& image);

// Where the label (name, fill bytes, identifier and DOS type) starts in the
// directory track's sector 0.
std::size_t disk_label_offset(const DiskImage& image);

// The two parts of the label a user edits, PETSCII without their 0xA0
// padding: the disk name (16 bytes) and the identifier with the DOS type
// (5 bytes, the shifted space between them kept).
struct DiskLabelFields {
    std::string name;
    std::string id;
};
DiskLabelFields disk_label_fields(std::span<const std::uint8_t, kSectorSize> header,
                                  const DiskImage& image);
// Writes both parts (cut, padded with 0xA0) where the label is read from;
// the fill bytes between them stay.
void set_disk_label_fields(std::span<std::uint8_t, kSectorSize> header, const DiskImage& image,
                           const DiskLabelFields& fields);

// The disk label from the directory track's sector 0.
std::string disk_label_from_header(std::span<const std::uint8_t, kSectorSize> header,
                                   const DiskImage& image);

// The name of an entry as a panel row holds it: up to its first zero byte,
// without its 0xA0 padding.
std::string entry_name(DirectoryEntryBytes entry);

// Fills the error map from the error bytes, or with 1 when the image has none.
void read_error_map(ImageIo& io, DiskImage& image);

// What a listing came to; directory_message() has the text of each.
enum class DirectoryCode {
    kDone,
    kCannotOpen,    // the image file cannot be opened (no rows)
    kTooManyFiles,  // more entries than the kind holds: the rows stop there
    kDamaged,       // the directory chain is broken: the rows stop there
};
// count: the rows (".." included).
struct DirectoryResult : Result<DirectoryCode> {
    // Set when the DOS-type question was asked: the auto-detect check box as
    // the user left it, for the caller to keep as the setting.
    std::optional<bool> auto_detect_dos;
};

// Lists the directory (and the GEOS border directory) into rows, row 0 being
// "..". Never writes to the image; asks only the DOS type of a 40-track D64.
DirectoryResult read_disk_directory(DiskSession& session, std::vector<PanelEntry>& rows);

}  // namespace vellum::formats
