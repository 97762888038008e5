/*
 * Holds the directory editor's table of raw entry rows and moves it between the disk image and the
 * editor. load_directory_table walks the directory chain into rows and pads them with empty rows
 * up to the room the directory track can hold. The row operations (insert, move, duplicate,
 * delete, swap) keep the row count fixed by trading rows with empty rows at the end. Name, type
 * and numeric column edits change single bytes of a row. save_directory_table writes back only the
 * parts flagged in `changes`, and a full entry rewrite picks fresh directory sectors and relinks
 * them.
 */
#include "editors/directory_editor_table.h"

#include <algorithm>

#include "formats/bam.h"
#include "formats/container_type.h"

namespace vellum::editors {

namespace fm = formats;
namespace de = formats::dir_entry;

namespace {

constexpr std::uint8_t kBlank = 0x20;

fm::BlockPos at(int track, int sector) {
    return fm::BlockPos{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)};
}

bool in_chain(std::span<const fm::BlockPos> chain, int track, int sector) {
    return std::find(chain.begin(), chain.end(), at(track, sector)) != chain.end();
}

// How far the directory grows from its last sector.
int growth_step(const fm::DiskImage& image) {
    return image.type == fm::kContainerD81 ? 1 : 3;
}

// The next directory sector after `last` by the growth rule: from the step
// on, the first free sector of the track that is no header or BAM sector.
int next_directory_sector(const fm::DiskImage& image, int last) {
    const int dir = image.directory_track;
    const int spt = image.sectors_per_track[dir];
    for (int step = 0; step < spt; ++step) {
        const int s = (last + growth_step(image) + step) % spt;
        if (fm::is_block_free(image, dir, s) != 0 && !is_header_sector(image, dir, s)) {
            return s;
        }
    }
    return -1;
}

std::vector<DirectoryRow> selected_rows(const std::vector<DirectoryRow>& rows,
                                        const std::vector<bool>& selected) {
    std::vector<DirectoryRow> out;
    for (std::size_t i = 0; i < rows.size() && i < selected.size(); ++i) {
        if (selected[i]) {
            out.push_back(rows[i]);
        }
    }
    return out;
}

// Writes the protection byte into sector 0 of the directory track. Turning it off writes back the
// DOS type letter, which load_directory_table treats as unprotected. kContainerD81 images also
// carry the byte in both BAM sectors, each with its complement stored beside it. Returns 1 at the
// first failed read or write.
int write_soft_protection(fm::ImageIo& io, const fm::DiskImage& image, bool on) {
    const std::uint8_t value = on ? kSoftProtectedValue : dos_type_letter(image);
    const int dir = image.directory_track;
    fm::SectorBuffer buffer;
    if (fm::read_sector(io, image, buffer, dir, 0) != 0) {
        return 1;
    }
    buffer.data[kSoftProtectionByte] = value;
    if (fm::write_sector(io, image, dir, 0, buffer.data) != 0) {
        return 1;
    }
    if (image.type != fm::kContainerD81) {
        return 0;
    }
    for (int s : {fm::d81_header::kBamSectorLow, fm::d81_header::kBamSectorHigh}) {
        if (fm::read_sector(io, image, buffer, dir, s) != 0) {
            return 1;
        }
        buffer.data[kSoftProtectionByte] = value;
        buffer.data[kSoftProtectionComplement] = static_cast<std::uint8_t>(0xFF - value);
        if (fm::write_sector(io, image, dir, s, buffer.data) != 0) {
            return 1;
        }
    }
    return 0;
}

// Read-modify-write of sector 0, so only the message bytes at kBamMessageOffset change.
int write_message(fm::ImageIo& io, const fm::DiskImage& image, const BamMessage& message) {
    fm::SectorBuffer buffer;
    const int dir = image.directory_track;
    if (fm::read_sector(io, image, buffer, dir, 0) != 0) {
        return 1;
    }
    std::copy(message.begin(), message.end(), buffer.data.begin() + kBamMessageOffset);
    return fm::write_sector(io, image, dir, 0, buffer.data);
}

// Frees and clears the loaded chain, then writes the rows in use into as
// many sectors as they need, chosen by the free-slot rule.
int rewrite_entries(fm::ImageIo& io, fm::DiskImage& image, const fm::DiskOptions& options,
                    DirectoryTable& table) {
    const int dir = image.directory_track;
    const std::array<std::uint8_t, fm::kSectorSize> cleared{};
    // The old chain is freed and zeroed first, so its sectors can be chosen again below.
    for (const fm::BlockPos& p : table.chain) {
        fm::free_block(image, options, p.track, p.sector);
        if (fm::write_sector(io, image, p.track, p.sector, cleared) != 0) {
            return 1;
        }
    }
    std::vector<const DirectoryRow*> used;
    for (const DirectoryRow& row : table.rows) {
        if (!row_empty(row)) {
            used.push_back(&row);
        }
    }
    // Always at least one sector, even with no used rows. Rows in use are packed together, so
    // empty rows between them are dropped; for example, one more used row than fits in a sector
    // needs two sectors.
    const std::size_t sectors =
        std::max<std::size_t>(1, (used.size() + fm::kSlotsPerSector - 1) / fm::kSlotsPerSector);
    std::vector<fm::BlockPos> chosen;
    int sector = image.first_directory_sector;
    // Each sector is allocated before the next search runs, so is_block_free stops
    // next_directory_sector from picking the same sector twice.
    for (std::size_t n = 0; n < sectors; ++n) {
        if (n > 0) {
            sector = next_directory_sector(image, sector);
            if (sector < 0) {
                return 1;
            }
        }
        fm::allocate_block(image, options, dir, sector);
        chosen.push_back(at(dir, sector));
    }
    for (std::size_t n = 0; n < sectors; ++n) {
        std::array<std::uint8_t, fm::kSectorSize> data{};
        for (int slot = 0; slot < fm::kSlotsPerSector; ++slot) {
            const std::size_t index = n * fm::kSlotsPerSector + static_cast<std::size_t>(slot);
            if (index >= used.size()) {
                break;
            }
            const DirectoryRow& row = *used[index];
            const std::size_t offset = static_cast<std::size_t>(slot) * fm::kDirectoryEntrySize;
            // Only bytes from kType onward are copied; the bytes before it stay zero, and the
            // sector link is written after the slots are filled.
            std::copy(row.begin() + de::kType, row.end(), data.begin() + offset + de::kType);
        }
        const bool last = n + 1 == sectors;
        // The last sector links to track 0, which is where load_directory_table's chain walk
        // stops.
        data[fm::block::kLinkTrack] = last ? 0 : chosen[n + 1].track;
        data[fm::block::kLinkSector] = last ? 0xFF : chosen[n + 1].sector;
        if (fm::write_sector(io, image, chosen[n].track, chosen[n].sector, data) != 0) {
            return 1;
        }
    }
    if (fm::write_bam(io, image, options) != 0) {
        return 1;
    }
    // The table's chain is replaced only after every write has succeeded.
    table.chain = chosen;
    return 0;
}

}  // namespace

std::uint8_t dos_type_letter(const fm::DiskImage& image) {
    return image.type == fm::kContainerD81 ? 'D' : 'A';
}

// Sector 0 of the directory track is always a header. kContainerD81 images add their two BAM
// sectors. kContainerD71 images add sector 0 of the second side's BAM track.
bool is_header_sector(const fm::DiskImage& image, int track, int sector) {
    if (track == image.directory_track) {
        if (sector == 0) {
            return true;
        }
        if (image.type == fm::kContainerD81 &&
            (sector == fm::d81_header::kBamSectorLow || sector == fm::d81_header::kBamSectorHigh)) {
            return true;
        }
    }
    return image.type == fm::kContainerD71 && track == fm::d64_header::kSide2BamTrack &&
           sector == 0;
}

// Chain sectors are skipped so that load_directory_table, which adds the chain length separately,
// does not count them twice.
int free_directory_sectors(const fm::DiskImage& image, std::span<const fm::BlockPos> chain) {
    const int dir = image.directory_track;
    int count = 0;
    for (int s = 0; s < image.sectors_per_track[dir]; ++s) {
        if (fm::is_block_free(image, dir, s) != 0 && !is_header_sector(image, dir, s) &&
            !in_chain(chain, dir, s)) {
            ++count;
        }
    }
    return count;
}

// The table is reset first, so a failed load leaves a partly filled table. A link leaving the
// directory track gives kOffTrack. A sector number past the track or a failed read gives kDamaged.
// A sector seen twice, or a header sector in the chain, gives kCircular.
DirectoryLoad load_directory_table(fm::ImageIo& io, const fm::DiskImage& image,
                                   DirectoryTable& table) {
    table = DirectoryTable{};
    const int dir = image.directory_track;
    const int spt = image.sectors_per_track[dir];
    std::vector<bool> visited(static_cast<std::size_t>(spt), false);
    fm::SectorBuffer buffer;
    int track = dir;
    int sector = image.first_directory_sector;
    while (track != 0) {
        if (track != dir) {
            return DirectoryLoad::kOffTrack;
        }
        if (sector >= spt) {
            return DirectoryLoad::kDamaged;
        }
        if (visited[static_cast<std::size_t>(sector)] || is_header_sector(image, track, sector)) {
            return DirectoryLoad::kCircular;
        }
        visited[static_cast<std::size_t>(sector)] = true;
        if (fm::read_sector(io, image, buffer, track, sector) != 0) {
            return DirectoryLoad::kDamaged;
        }
        table.chain.push_back(at(track, sector));
        // Every slot is kept, empty ones included, so row positions match slot positions on disk.
        fm::for_each_slot(buffer.data, [&](int, auto entry) {
            DirectoryRow row;
            std::copy(entry.begin(), entry.end(), row.begin());
            table.rows.push_back(row);
            return true;
        });
        track = buffer.next_track;
        sector = buffer.next_sector;
    }
    // Capacity is the slots in the chain plus those in free directory-track sectors, capped at
    // kMaxDirectoryRows; for example, two chain sectors and three free ones give five sectors'
    // worth of rows.
    const int slots = fm::kSlotsPerSector * (static_cast<int>(table.chain.size()) +
                                             free_directory_sectors(image, table.chain));
    table.rows.resize(static_cast<std::size_t>(std::min(slots, kMaxDirectoryRows)), DirectoryRow{});
    if (fm::read_sector(io, image, buffer, dir, 0) != 0) {
        return DirectoryLoad::kDamaged;
    }
    std::copy_n(buffer.data.begin() + kBamMessageOffset, kBamMessageSize, table.message.begin());
    const std::uint8_t protection = buffer.data[kSoftProtectionByte];
    // A byte of zero or the DOS type letter counts as unprotected; any other value counts as
    // protected.
    table.soft_protected = protection != 0 && protection != dos_type_letter(image);
    return DirectoryLoad::kLoaded;
}

// Steps run in a fixed order, and each runs only if the steps before it succeeded. On failure, the
// in-memory BAM and free-block count are restored, but sectors already written stay as written.
int save_directory_table(fm::ImageIo& io, fm::DiskImage& image, const fm::DiskOptions& options,
                         DirectoryTable& table, std::uint8_t changes) {
    const auto kept_bam = image.bam;
    const std::uint16_t kept_free = image.blocks_free;
    int status = 0;
    if ((changes & kChangedMessage) != 0) {
        status |= write_message(io, image, table.message);
    }
    if (status == 0 && (changes & kChangedBlocksFree) != 0) {
        status |= fm::write_bam(io, image, options);
    }
    if (status == 0 && (changes & kChangedSoftProtection) != 0) {
        status |= write_soft_protection(io, image, table.soft_protected);
    }
    if (status == 0 && (changes & kChangedEntries) != 0) {
        status |= rewrite_entries(io, image, options, table);
    }
    if (status != 0) {
        image.bam = kept_bam;
        image.blocks_free = kept_free;
    }
    return status;
}

bool row_empty(const DirectoryRow& row) {
    // A zero type byte marks a row as empty, which is why settled_type never leaves a typed entry
    // at zero.
    return row[de::kType] == 0;
}

int rows_in_use(const std::vector<DirectoryRow>& rows) {
    return static_cast<int>(std::count_if(rows.begin(), rows.end(),
                                          [](const DirectoryRow& r) { return !row_empty(r); }));
}

int trailing_empty_rows(const std::vector<DirectoryRow>& rows) {
    int count = 0;
    for (auto it = rows.rbegin(); it != rows.rend() && row_empty(*it); ++it) {
        ++count;
    }
    return count;
}

// Only an empty row is touched, so an existing entry keeps its type and track.
void make_entry(DirectoryRow& row, const fm::DiskImage& image) {
    if (row_empty(row)) {
        row[de::kType] = kNewEntryType;
        row[de::kFirstTrack] = image.directory_track;
    }
}

// Inserting fails unless at least `count` empty rows sit at the end. The resize then drops exactly
// those empty rows; for example, 10 rows ending in 3 empties, with 2 inserted at row 4, grow to 12
// and are cut back to 10.
bool insert_rows(std::vector<DirectoryRow>& rows, int at_row,
                 const std::vector<DirectoryRow>& added) {
    const int count = static_cast<int>(added.size());
    if (count == 0 || trailing_empty_rows(rows) < count) {
        return false;
    }
    const std::size_t size = rows.size();
    const auto where = rows.begin() + std::clamp(at_row, 0, static_cast<int>(size));
    rows.insert(where, added.begin(), added.end());
    rows.resize(size);
    return true;
}

bool move_rows(std::vector<DirectoryRow>& rows, std::vector<bool>& selected, int at_row) {
    std::vector<DirectoryRow> moved = selected_rows(rows, selected);
    if (moved.empty()) {
        return false;
    }
    // Counts selected rows above the target, because deleting them shifts the target up; for
    // example, a target of 5 with rows 1 and 3 selected inserts at 3. The delete frees enough
    // empty rows at the end for the insert to fit.
    int before = 0;
    for (int i = 0; i < at_row && i < static_cast<int>(selected.size()); ++i) {
        before += selected[static_cast<std::size_t>(i)] ? 1 : 0;
    }
    delete_rows(rows, selected);
    insert_rows(rows, at_row - before, moved);
    return true;
}

bool duplicate_rows(std::vector<DirectoryRow>& rows, const std::vector<bool>& selected,
                    int at_row) {
    return insert_rows(rows, at_row, selected_rows(rows, selected));
}

// Unselected rows keep their order, and empty rows are added at the end, so the row count stays
// the same.
void delete_rows(std::vector<DirectoryRow>& rows, const std::vector<bool>& selected) {
    const std::size_t size = rows.size();
    std::vector<DirectoryRow> kept;
    for (std::size_t i = 0; i < size; ++i) {
        if (i >= selected.size() || !selected[i]) {
            kept.push_back(rows[i]);
        }
    }
    kept.resize(size, DirectoryRow{});
    rows = std::move(kept);
}

// Works only when exactly two rows are selected; any other count changes nothing.
bool swap_rows(std::vector<DirectoryRow>& rows, const std::vector<bool>& selected) {
    std::vector<std::size_t> picked;
    for (std::size_t i = 0; i < rows.size() && i < selected.size(); ++i) {
        if (selected[i]) {
            picked.push_back(i);
        }
    }
    if (picked.size() != 2) {
        return false;
    }
    std::swap(rows[picked[0]], rows[picked[1]]);
    return true;
}

// Selected rows are joined end to end into one byte run, which rows_from_records can split back
// into rows.
std::vector<std::uint8_t> copy_rows(const std::vector<DirectoryRow>& rows,
                                    const std::vector<bool>& selected) {
    std::vector<std::uint8_t> out;
    for (const DirectoryRow& row : selected_rows(rows, selected)) {
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Records are read at a stride of kDirectoryEntrySize, and any partial record at the end is
// ignored. Bytes before kType are left zero.
std::vector<DirectoryRow> rows_from_records(std::span<const std::uint8_t> bytes) {
    std::vector<DirectoryRow> out;
    const std::size_t records = bytes.size() / fm::kDirectoryEntrySize;
    for (std::size_t r = 0; r < records; ++r) {
        DirectoryRow row{};
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(r * fm::kDirectoryEntrySize);
        std::copy(first + de::kType, first + fm::kDirectoryEntrySize, row.begin() + de::kType);
        out.push_back(row);
    }
    return out;
}

// The name is filled with kNamePad first, so a short name is padded and a long one is cut at
// kNameLength.
DirectoryRow separator_row(const fm::DiskImage& image, std::span<const std::uint8_t> name) {
    DirectoryRow row{};
    row[de::kType] = kNewEntryType;
    row[de::kFirstTrack] = image.directory_track;
    row[de::kFirstSector] = 0;
    std::fill_n(row.begin() + de::kName, de::kNameLength, de::kNamePad);
    std::copy_n(name.begin(), std::min(name.size(), de::kNameLength), row.begin() + de::kName);
    return row;
}

// Kinds 5 to 8 use framed, which sets both end bytes and fills the middle. Kind 4 repeats one
// 8-byte pattern twice from the start. Unknown kinds give a name made only of pad bytes.
std::array<std::uint8_t, kSeparatorLength> builtin_separator(int kind) {
    std::array<std::uint8_t, kSeparatorLength> name{};
    auto framed = [&](std::uint8_t left, std::uint8_t middle, std::uint8_t right) {
        name.fill(middle);
        name.front() = left;
        name.back() = right;
    };
    switch (kind) {
        case 0:
            name.fill(0x2D);
            break;
        case 1:
            name.fill(0xA6);
            break;
        case 2:
            name.fill(0x3D);
            break;
        case 3:
            name.fill(0xC0);
            break;
        case 4: {
            constexpr std::array<std::uint8_t, 8> kHalf = {0xC4, 0xC0, 0xC6, 0xD2,
                                                           0xC6, 0xC0, 0xC4, 0xC5};
            std::copy(kHalf.begin(), kHalf.end(), name.begin());
            std::copy(kHalf.begin(), kHalf.end(), name.begin() + kHalf.size());
            break;
        }
        case 5:
            framed(0xB0, 0xC0, 0xAE);
            break;
        case 6:
            framed(0x7D, kBlank, 0x7D);
            break;
        case 7:
            framed(0xAB, 0xC0, 0xB3);
            break;
        case 8:
            framed(0xAD, 0xC0, 0xBD);
            break;
        default:
            name.fill(de::kNamePad);
            break;
    }
    return name;
}

std::vector<std::uint8_t> text_to_petscii(std::string_view text) {
    std::vector<std::uint8_t> out;
    for (char c : text) {
        out.push_back(typed_to_petscii(static_cast<std::uint8_t>(c)));
    }
    return out;
}

// Zero or pad bytes before the cursor become blanks, so typing past the end leaves no gap. Zero
// bytes after it, counted back from the end, become pad bytes. For example, typing at position 3
// of an all-pad name blanks positions 0 to 2. Returns whether the row changed.
bool type_name_character(DirectoryRow& row, int position, std::uint8_t petscii) {
    const DirectoryRow before = row;
    const int last = static_cast<int>(de::kNameLength) - 1;
    const int p = std::clamp(position, 0, last);
    std::uint8_t* name = row.data() + de::kName;
    name[p] = petscii;
    for (int i = p - 1; i >= 0 && (name[i] == 0x00 || name[i] == de::kNamePad); --i) {
        name[i] = kBlank;
    }
    for (int i = last; i > p && name[i] == 0x00; --i) {
        name[i] = de::kNamePad;
    }
    return row != before;
}

// Characters after the position shift left by one, and the last byte becomes a pad byte.
bool delete_name_character(DirectoryRow& row, int position) {
    const DirectoryRow before = row;
    const int last = static_cast<int>(de::kNameLength) - 1;
    const int p = std::clamp(position, 0, last);
    std::uint8_t* name = row.data() + de::kName;
    for (int i = p; i < last; ++i) {
        name[i] = name[i + 1];
    }
    name[last] = de::kNamePad;
    return row != before;
}

// A type of zero would read as an empty row, so it becomes kNewEntryType, and `defaulted` reports
// that this happened.
std::uint8_t settled_type(std::uint8_t type, bool& defaulted) {
    defaulted = type == 0;
    return defaulted ? kNewEntryType : type;
}

// Bits outside kFileTypeMask are kept when a new file type is chosen. The lock and closed keys
// toggle their bits. The D key keeps only those bits, so a type with none of them set becomes zero
// and is replaced by kNewEntryType. Keys are compared after PETSCII conversion with the top bit
// cleared. Unknown keys return false and leave the row unchanged.
bool type_type_key(DirectoryRow& row, std::uint8_t key, bool& defaulted) {
    constexpr std::uint8_t kLocked = 0x40;
    constexpr std::uint8_t kClosed = 0x80;
    defaulted = false;
    std::uint8_t type = row[de::kType];
    const std::uint8_t kept = static_cast<std::uint8_t>(type & ~de::kFileTypeMask);
    switch (typed_to_petscii(key) & 0x7F) {
        case 'L':
        case '<':
            type ^= kLocked;
            break;
        case 'C':
        case '*':
            type ^= kClosed;
            break;
        case 'D':
            type = kept;
            break;
        case 'S':
            type = kept | 1;
            break;
        case 'P':
            type = kept | 2;
            break;
        case 'U':
            type = kept | 3;
            break;
        case 'R':
            type = kept | static_cast<std::uint8_t>(fm::kFileTypeRel);
            break;
        case '!':
            type = kept | static_cast<std::uint8_t>(fm::kFileTypeCbm);
            break;
        default:
            return false;
    }
    row[de::kType] = settled_type(type, defaulted);
    return true;
}

int column_digits(int column) {
    return column == kSizeColumn ? 5 : 3;
}

std::uint32_t column_limit(int column) {
    return column == kSizeColumn ? 65535u : 255u;
}

namespace {
constexpr std::array<std::size_t, 8> kColumnByte = {
    de::kName,        de::kType,      de::kSize,       de::kFirstTrack,
    de::kFirstSector, de::kSideTrack, de::kSideSector, de::kRecordLength};
}  // namespace

// Size is read as a little-endian 16-bit value. Every other column is one byte through
// kColumnByte, with the column clamped; the name column gives its first byte.
std::uint32_t column_value(const DirectoryRow& row, int column) {
    if (column == kSizeColumn) {
        return fm::le16(row, de::kSize);
    }
    return row[kColumnByte[static_cast<std::size_t>(std::clamp(column, 0, kLastColumn))]];
}

// Values are capped at the column limit. Columns up to kSizeColumn, other than size itself, are
// ignored.
void set_column_value(DirectoryRow& row, int column, std::uint32_t value) {
    if (column == kSizeColumn) {
        fm::put_le16(row, de::kSize, std::min<std::uint32_t>(value, 65535));
    } else if (column > kSizeColumn && column <= kLastColumn) {
        row[kColumnByte[static_cast<std::size_t>(column)]] =
            static_cast<std::uint8_t>(std::min<std::uint32_t>(value, 255));
    }
}

// Position counts from the left within `digits`; for example, 123 with 3 digits, position 1 and
// digit 7 gives place 10 and result 173. A result over the limit is clipped: 250 with position 0
// and digit 9 becomes 950, so 255 is returned and clipped is set.
std::uint32_t replace_digit(std::uint32_t value, int digits, int position, int digit,
                            std::uint32_t limit, bool& clipped) {
    std::uint32_t place = 1;
    for (int i = position + 1; i < digits; ++i) {
        place *= 10;
    }
    const std::uint32_t old_digit = (value / place) % 10;
    const std::uint32_t result =
        value - old_digit * place + static_cast<std::uint32_t>(digit) * place;
    clipped = result > limit;
    return clipped ? limit : result;
}

}  // namespace vellum::editors
