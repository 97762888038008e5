#pragma once
// The directory editor's row table without the screen: loading every slot
// the directory has or could grow into, the edits the keys make on the rows,
// and the compact save. A later tool inserts separators through the same
// load and save.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editors/disk_search.h"
#include "formats/cbm_layout.h"
#include "formats/disk_image.h"
#include "formats/disk_options.h"

namespace vellum::editors {

inline constexpr int kMaxDirectoryRows = 320;
using DirectoryRow = std::array<std::uint8_t, formats::kDirectoryEntrySize>;

// Change bits: what a save writes.
inline constexpr std::uint8_t kChangedEntries = 0x01;
inline constexpr std::uint8_t kChangedMessage = 0x02;
inline constexpr std::uint8_t kChangedBlocksFree = 0x04;
inline constexpr std::uint8_t kChangedSoftProtection = 0x08;

// The message kept in the directory track's sector 0.
inline constexpr std::size_t kBamMessageOffset = 0xB0;
inline constexpr std::size_t kBamMessageSize = 80;
using BamMessage = std::array<std::uint8_t, kBamMessageSize>;

// Soft write-protection: the DOS type byte of the header (and, on a D81, of
// both BAM sectors with its complement beside it).
inline constexpr std::size_t kSoftProtectionByte = 2;
inline constexpr std::size_t kSoftProtectionComplement = 3;
inline constexpr std::uint8_t kSoftProtectedValue = 0x01;

inline constexpr std::uint8_t kNewEntryType = 0x80;  // a closed DEL
inline constexpr int kSeparatorKinds = 10;
inline constexpr int kCustomSeparatorKind = 9;
inline constexpr std::size_t kSeparatorLength = 16;

struct DirectoryTable {
    std::vector<DirectoryRow> rows;
    std::vector<formats::BlockPos> chain;  // the directory sectors as loaded
    BamMessage message{};
    bool soft_protected = false;
};

enum class DirectoryLoad {
    kLoaded,
    kCircular,  // a sector seen twice, or a link into the header or BAM sectors
    kOffTrack,  // a link to another track
    kDamaged,   // a link past the track's sectors, or a sector the file lacks
};

// The DOS type letter the header holds when the disk is not soft protected.
std::uint8_t dos_type_letter(const formats::DiskImage& image);
// The directory track's header and BAM sectors (D71 also 53/0).
bool is_header_sector(const formats::DiskImage& image, int track, int sector);
// Free sectors of the directory track outside the chain that a directory
// may grow into.
int free_directory_sectors(const formats::DiskImage& image,
                           std::span<const formats::BlockPos> chain);

// Reads the chain, 8 rows per sector, then the empty rows it could grow into
// (at most kMaxDirectoryRows). The image's BAM must be read first.
DirectoryLoad load_directory_table(formats::ImageIo& io, const formats::DiskImage& image,
                                   DirectoryTable& table);

// Writes what the change bits name in the order message, blocks free, soft
// write-protection, entries. 0 done; 1 a write failed (the caller restores the
// image bytes; the BAM in memory is put back here). On success the chain is
// the one written.
int save_directory_table(formats::ImageIo& io, formats::DiskImage& image,
                         const formats::DiskOptions& options, DirectoryTable& table,
                         std::uint8_t changes);

// Row edits. The selection holds one flag per row.
int rows_in_use(const std::vector<DirectoryRow>& rows);
bool row_empty(const DirectoryRow& row);
// Empty rows at the end of the table.
int trailing_empty_rows(const std::vector<DirectoryRow>& rows);
// Makes an empty row an entry: a closed DEL on the directory track.
void make_entry(DirectoryRow& row, const formats::DiskImage& image);

// Inserts rows at `at`, the rows below moving down into the empty rows at the
// end. False (table unchanged) when there are not enough empty rows there.
bool insert_rows(std::vector<DirectoryRow>& rows, int at, const std::vector<DirectoryRow>& added);
// Takes the selected rows out and inserts them at `at` (a row index of the
// table before the move). False when nothing is selected.
bool move_rows(std::vector<DirectoryRow>& rows, std::vector<bool>& selected, int at);
bool duplicate_rows(std::vector<DirectoryRow>& rows, const std::vector<bool>& selected, int at);
// Removes the rows; empty rows appear at the end.
void delete_rows(std::vector<DirectoryRow>& rows, const std::vector<bool>& selected);
// Swaps the two selected rows; false unless exactly two are selected.
bool swap_rows(std::vector<DirectoryRow>& rows, const std::vector<bool>& selected);
// The selected rows' 32 bytes, in table order.
std::vector<std::uint8_t> copy_rows(const std::vector<DirectoryRow>& rows,
                                    const std::vector<bool>& selected);
// Whole 32-byte records of a clipboard as rows to insert: 30 bytes each, the
// two link bytes of the slot left alone (taken as 0 here).
std::vector<DirectoryRow> rows_from_records(std::span<const std::uint8_t> bytes);
// A separator entry: closed DEL, directory track, sector 0, the name bytes.
DirectoryRow separator_row(const formats::DiskImage& image, std::span<const std::uint8_t> name);

// The built-in separator names (kinds 0-8).
std::array<std::uint8_t, kSeparatorLength> builtin_separator(int kind);
// Typed text as PETSCII, character by character (typed_to_petscii).
std::vector<std::uint8_t> text_to_petscii(std::string_view text);

// Cell edits; each answers true when the row changed.
// Name: stores the character at `position` (0-15); the 0x00/0xA0 run before
// it becomes blanks, trailing zeros become padding.
bool type_name_character(DirectoryRow& row, int position, std::uint8_t petscii);
// Removes the character at `position`, the rest moving left.
bool delete_name_character(DirectoryRow& row, int position);
// Type letters L < C * D S P U R !; `defaulted` is set when the result was an
// open unlocked DEL and became a closed DEL.
bool type_type_key(DirectoryRow& row, std::uint8_t key, bool& defaulted);
// The type byte a new value leaves, with the DEL default.
std::uint8_t settled_type(std::uint8_t type, bool& defaulted);

// The number columns: 2 size, 3 track, 4 sector, 5-7 side track, side sector,
// record length.
inline constexpr int kNameColumn = 0;
inline constexpr int kTypeColumn = 1;
inline constexpr int kSizeColumn = 2;
inline constexpr int kLastColumn = 7;
int column_digits(int column);
std::uint32_t column_limit(int column);
std::uint32_t column_value(const DirectoryRow& row, int column);
void set_column_value(DirectoryRow& row, int column, std::uint32_t value);
// A digit over the digit at `position` of the column's zero-padded display.
// `clipped` is set when the value was over the column's limit and was cut.
std::uint32_t replace_digit(std::uint32_t value, int digits, int position, int digit,
                            std::uint32_t limit, bool& clipped);

}  // namespace vellum::editors
