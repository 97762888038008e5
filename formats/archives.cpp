/*
 * Lists the members of read-only archive formats as panel rows, one reader per format, and maps
 * kinds to readers, extract support and method labels. Each reader resets the listing through
 * start_listing, so row 0 is the parent entry. It appends one row per member while at_limit
 * allows, and it finishes through result_of. Row fields are reused per format: offset is where a
 * member starts, size is its byte length, and track and sector carry values for ARC, ARK and LHA.
 * A reader stops quietly at the first short or malformed read and keeps the rows gathered so far.
 */
#include "formats/archives.h"

#include <algorithm>
#include <limits>
#include <new>

#include "formats/archive_messages.h"
#include "formats/byte_cursor.h"
#include "formats/cbm_layout.h"
#include "formats/container_type.h"
#include "formats/disk_directory.h"
#include "formats/image_file.h"
#include "formats/lnx.h"

namespace vellum::formats {
namespace {

// This is one below the panel capacity: with the parent row first, rows never exceed
// kMaxPanelEntries.
constexpr int kMaxFiles = kMaxPanelEntries - 1;

using Cursor = ByteCursor;

// The decimal number rule of LNX directories: spaces skipped, digits
// accumulate, a 0x0D ends the number and is consumed, anything else ends it.
std::uint64_t read_number(Cursor& c) {
    std::uint64_t value = 0;
    while (true) {
        const int ch = c.peek();
        if (ch == ' ') {
            ++c.pos;
        } else if (ch >= '0' && ch <= '9') {
            ++c.pos;
            // The value saturates at the 32-bit maximum instead of wrapping, and every digit is
            // still consumed. " 12\r" yields 12 with the cursor past the CR, while "12," yields 12
            // and leaves the comma unread.
            value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(ch - '0'),
                                            std::numeric_limits<std::uint32_t>::max());
        } else {
            if (ch == lnx::kCr) {
                ++c.pos;
            }
            return value;
        }
    }
}

std::string trim_pad(std::string name) {
    // Only trailing pad bytes are stripped, so a name made entirely of pad bytes becomes empty.
    while (!name.empty() && static_cast<std::uint8_t>(name.back()) == dir_entry::kNamePad) {
        name.pop_back();
    }
    return name;
}

std::uint32_t clamp32(std::uint64_t v) {
    // A position above the 32-bit range saturates at 0xFFFFFFFF instead of wrapping to a small,
    // wrong offset.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu));
}

PanelEntry row_with(std::string_view name, std::string_view type_text) {
    PanelEntry e;
    set_field(e.name, name);
    set_field(e.type_text, type_text);
    return e;
}

std::string_view type_name(std::uint8_t type) {
    // Only the bits under kFileTypeMask choose the name, so flag bits in the byte don't change it.
    return kFileTypeNames[type & dir_entry::kFileTypeMask];
}

// Another file would follow a full listing: mark it and stop.
bool at_limit(ArchiveListing& listing) {
    // This is checked before each push, and the parent row is counted. A push that would take rows
    // past kMaxFiles + 1 is refused and too_many is set. It is called only once another member's
    // entry has been read, so an archive of exactly kMaxFiles members is not flagged.
    if (static_cast<int>(listing.rows.size()) <= kMaxFiles) {
        return false;
    }
    listing.too_many = true;
    return true;
}

// The result of a finished listing, named by what is told first.
ArchiveListResult result_of(const ArchiveListing& listing) {
    ArchiveListResult r;
    r.count = static_cast<std::int64_t>(listing.rows.size());
    r.kind = listing.kind;
    r.too_many = listing.too_many;
    r.undefined_methods = listing.undefined_methods;
    // too_many decides the code over undefined_methods, but both are kept so
    // archive_listing_messages can show both boxes. With neither, the code keeps its default.
    if (r.too_many) {
        r.code = ArchiveCode::kTooManyFiles;
    } else if (r.undefined_methods > 0) {
        r.code = ArchiveCode::kUndefinedMethods;
    }
    return r;
}

void start_listing(ArchiveListing& listing, std::uint8_t kind) {
    // Resetting the whole listing clears rows and counters from any earlier read. The parent row
    // pushed here is why later loops over rows start at index 1.
    listing = ArchiveListing{};
    listing.kind = kind;
    listing.rows.push_back(parent_entry());
}

struct ArcLetter {
    std::string_view text;
    std::uint8_t attributes;
};
ArcLetter arc_letter(char letter) {
    // The letter is matched ignoring case. Any letter other than P, U or S, including R, becomes
    // REL.
    switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'P':
            return {"PRG", 0x82};
        case 'U':
            return {"USR", 0x83};
        case 'S':
            return {"SEQ", 0x81};
        default:
            return {"REL", 0x84};
    }
}

// The first member of an ARC file or a self-dissolving one; false when the
// start lies outside the file.
bool arc_first_member(std::span<const std::uint8_t> head, std::uint64_t length,
                      std::uint64_t& start) {
    start = 0;
    // The self-dissolving form needs at least kSdaVariant + 1 bytes read, a first byte other than
    // 2, and the BASIC token at kSdaSysToken. Otherwise start stays 0 and a plain ARC begins at
    // byte 0.
    if (head.size() > arc::kSdaVariant && head[0] != 2 &&
        head[arc::kSdaSysToken] == arc::kSysToken) {
        std::uint32_t line = le16(head, arc::kSdaLine);
        if (head[arc::kSdaVariant] == '7') {
            line = arc::kSdaVariantLine;
        }
        if (line < arc::kSdaLineBias) {
            return false;
        }
        start = (line - arc::kSdaLineBias) * arc::kBlockSize;
    }
    return start < length;
}

}  // namespace

ArchiveListResult read_arc_directory(ImageIo& io, ArchiveListing& listing) {
    start_listing(listing, kContainerArc);
    const std::uint64_t length = io.size();
    std::array<std::uint8_t, arc::kHeadRead> head{};
    const std::size_t got = io.read_at(0, head);
    std::uint64_t pos = 0;
    if (!arc_first_member(std::span(head.data(), got), length, pos)) {
        return result_of(listing);
    }
    while (pos < length) {
        // Zeroing first makes the bytes past a short read zeros, not the previous member's header,
        // so the name and version-2 bytes are never stale.
        head.fill(0);
        const std::size_t n = io.read_at(pos, head);
        if (n <= arc::kName) {
            break;
        }
        const int version = head[arc::kVersion];
        const int method = head[arc::kMethod];
        const std::uint16_t blocks = le16(head, arc::kBlocks);
        const std::uint8_t letter = head[arc::kTypeLetter];
        const std::size_t name_length = head[arc::kNameLength];
        // A zero block count would never advance pos, so it ends the walk, as does a missing type
        // letter or an unknown version.
        if (blocks == 0 || letter == 0 || (version != 1 && version != 2)) {
            break;
        }
        // The block count includes the header, so next is the following member's header. For
        // example, 3 blocks at pos 0 give 762.
        const std::uint64_t next = pos + static_cast<std::uint64_t>(blocks) * arc::kBlockSize;
        const std::size_t extra = version == 2 ? arc::kVersion2Extra : 0;
        // Version 2 needs three bytes after the name. With a 16-byte name that is 11 + 16 + 3 = 30
        // of the 32 bytes read.
        if (name_length <= arc::kMaxName && n < arc::kName + name_length + extra) {
            break;  // the header is cut off by the file's end
        }
        // An overlong name skips its member with no row and no count, unlike an undefined method.
        if (name_length > arc::kMaxName) {
            pos = next;
            continue;
        }
        // Version 1 allows methods 0 to 2 and version 2 allows up to 5. Other methods are counted
        // for the undefined-methods box and get no row.
        if ((version == 1 && method > arc::kMaxMethodV1) || method > arc::kMaxMethod) {
            ++listing.undefined_methods;
            pos = next;
            continue;
        }
        if (at_limit(listing)) {
            break;
        }
        const ArcLetter type = arc_letter(static_cast<char>(letter));
        PanelEntry e = row_with(
            std::string_view(reinterpret_cast<const char*>(head.data() + arc::kName), name_length),
            type.text);
        e.attributes = type.attributes;
        e.size = static_cast<std::uint64_t>(blocks) * arc::kBlockSize;
        // archive_method_name indexes its ARC names with the method held in sector.
        e.track = static_cast<std::uint8_t>(version);
        e.sector = static_cast<std::uint8_t>(method);
        e.offset = clamp32(pos);
        if (version == 2 && (type.attributes & dir_entry::kFileTypeMask) == kFileTypeRel) {
            e.record_length = head[arc::kName + name_length];
        }
        listing.rows.push_back(e);
        pos = next;
    }
    return result_of(listing);
}

ArchiveListResult read_ark_directory(ImageIo& io, ArchiveListing& listing) {
    start_listing(listing, kContainerArk);
    std::array<std::uint8_t, 1> count_byte{};
    if (io.read_at(0, count_byte) != 1) {
        return result_of(listing);
    }
    const int count = count_byte[0];
    // Data begins at the block boundary after the count byte and all 29-byte entries. For example,
    // 9 entries take 1 + 261 = 262 bytes, which rounds up to 508.
    std::uint64_t data = ark::data_start(static_cast<std::uint64_t>(count));
    for (int i = 0; i < count; ++i) {
        std::array<std::uint8_t, ark::kEntrySize> entry{};
        // Entry i sits at 1 + i x 29. A short read ends the listing with the entries read so far.
        if (io.read_at(1 + static_cast<std::uint64_t>(i) * ark::kEntrySize, entry) !=
            entry.size()) {
            break;
        }
        if (at_limit(listing)) {
            break;
        }
        const std::uint8_t type = entry[ark::kType];
        const std::uint32_t last = entry[ark::kLast];
        const std::uint32_t blocks = le16(entry, ark::kBlocks);
        const std::uint32_t side = entry[ark::kSideCount];
        const bool rel = (type & dir_entry::kFileTypeMask) == kFileTypeRel;
        PanelEntry e =
            row_with(trim_pad(std::string(reinterpret_cast<const char*>(entry.data() + ark::kName),
                                          ark::kNameSize)),
                     type_name(type));
        e.attributes = type;
        e.record_length = rel ? entry[ark::kRecordLength] : 0;
        e.track = static_cast<std::uint8_t>(last);
        e.sector = entry[ark::kSideLast];
        e.offset = clamp32(data);
        // A REL member stores its data, then only the last of its side-sector
        // blocks, though the block count takes them all.
        std::uint32_t data_blocks = blocks;
        std::uint64_t stored_blocks = blocks;
        // This applies only when the side count fits inside the block count. For example, 10
        // blocks with 2 side sectors give 8 data blocks and 9 stored blocks, so the next member
        // starts 9 x 254 = 2286 bytes on. Otherwise both counts stay at the full block count.
        if (rel && side > 0 && side <= blocks) {
            data_blocks = blocks - side;
            stored_blocks = data_blocks + 1;
        }
        // The byte size comes from the data blocks only, so REL side sectors don't inflate it.
        e.size = lnx_size_for_blocks(data_blocks, last);
        listing.rows.push_back(e);
        data += stored_blocks * ark::kBlockSize;
    }
    return result_of(listing);
}

ArchiveListResult read_lbr_directory(ImageIo& io, ArchiveListing& listing) {
    start_listing(listing, kContainerLbr);
    Cursor c(io);
    c.pos = 3;
    const std::uint64_t count = read_number(c);
    std::vector<PanelEntry> rows;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string name;
        // Each entry is a name of up to 16 bytes ended by CR, a type letter, one skipped byte, and
        // then a decimal size. The peek refuses an entry whose size would start at the end of the
        // data.
        if (!c.read_until(lnx::kCr, name, 16)) {
            break;
        }
        const int letter = c.get();
        if (letter < 0 || c.get() < 0 || c.peek() < 0) {
            break;
        }
        const std::uint64_t size = read_number(c);
        if (at_limit(listing)) {
            break;
        }
        // Letters are matched with case here, unlike arc_letter. An unknown letter leaves the type
        // column empty.
        std::string_view type;
        switch (letter) {
            case 'P':
                type = "PRG";
                break;
            case 'U':
                type = "USR";
                break;
            case 'S':
                type = "SEQ";
                break;
            case 'R':
                type = "REL";
                break;
            default:
                break;
        }
        PanelEntry e = row_with(name, type);
        e.size = size;
        listing.rows.push_back(e);
    }
    // Members are stored back to back after the directory, so offsets add up the sizes from where
    // the cursor stopped. A directory ending at 60 with sizes 100 and 30 gives offsets 60 and 160.
    std::uint64_t offset = c.pos;
    for (std::size_t i = 1; i < listing.rows.size(); ++i) {
        listing.rows[i].offset = clamp32(offset);
        offset += listing.rows[i].size;
    }
    return result_of(listing);
}

ArchiveListResult read_lha_directory(ImageIo& io, ArchiveListing& listing, bool sfx) {
    start_listing(listing, kContainerLha);
    const std::uint64_t length = io.size();
    std::uint64_t pos = 0;
    if (sfx) {
        std::array<std::uint8_t, 1> probe{};
        io.read_at(lha::kSfxProbe, probe);
        // The byte at kSfxProbe chooses between the two fixed starts of a self-extracting stub.
        pos = probe[0] == lha::kSfxAltMark ? lha::kSfxStartAlt : lha::kSfxStart;
    }
    // The header is two fixed bytes plus at most 255 more, because the size byte caps it, so the
    // second read always fits.
    std::array<std::uint8_t, 2 + 255> header{};
    while (pos < length) {
        header.fill(0);
        if (io.read_at(pos, std::span(header.data(), 2)) != 2) {
            break;
        }
        const std::size_t size = header[lha::kHeaderSize];
        if (size == 0) {
            break;
        }
        if (io.read_at(pos + 2, std::span(header.data() + 2, size)) != size) {
            break;
        }
        // The low 8 bits of the sum of the size bytes from offset 2 must equal byte 1. Header
        // levels above 1 and a name running past the header are refused as well.
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < size; ++i) {
            sum = static_cast<std::uint8_t>(sum + header[lha::kSummedFrom + i]);
        }
        if (sum != header[lha::kHeaderSum] || header[lha::kLevel] > 1 ||
            lha::kName + header[lha::kNameLength] > 2 + size) {
            break;
        }
        if (at_limit(listing)) {
            break;
        }
        const auto le32 = [&](std::size_t at) {
            // The top byte is widened before the shift so that a value of 0x80 or more is not
            // shifted into an int's sign bit.
            return static_cast<std::uint32_t>(header[at] | (header[at + 1] << 8) |
                                              (header[at + 2] << 16) |
                                              (static_cast<std::uint32_t>(header[at + 3]) << 24));
        };
        const std::string_view stored(reinterpret_cast<const char*>(header.data() + lha::kName),
                                      header[lha::kNameLength]);
        // A NUL inside the stored name is followed by a type letter: S, U or D choose other
        // attributes, and any other letter keeps the default.
        const std::size_t zero = stored.find('\0');
        std::uint8_t attributes = 0x82;
        if (zero != std::string_view::npos && zero + 1 < stored.size()) {
            switch (std::toupper(static_cast<unsigned char>(stored[zero + 1]))) {
                case 'S':
                    attributes = 0x81;
                    break;
                case 'U':
                    attributes = 0x83;
                    break;
                case 'D':
                    attributes = 0x80;
                    break;
                default:
                    break;
            }
        }
        PanelEntry e =
            row_with(stored.substr(0, std::min<std::size_t>(zero, 16)), type_name(attributes));
        e.attributes = attributes;
        const std::string_view method(reinterpret_cast<const char*>(header.data() + lha::kMethod),
                                      5);
        // sector becomes the method index plus one, or stays 0 when the five bytes match no known
        // method.
        for (std::size_t m = 0; m < lha::kMethods.size(); ++m) {
            if (method == lha::kMethods[m]) {
                e.sector = static_cast<std::uint8_t>(m + 1);
            }
        }
        e.size = le32(lha::kOriginalSize);
        e.offset = clamp32(pos);
        listing.rows.push_back(e);
        // The next header follows this header's 2 + size bytes and its packed data.
        pos += 2 + size + le32(lha::kPackedSize);
    }
    return result_of(listing);
}

ArchiveListResult read_spy_directory(ImageIo& io, ArchiveListing& listing) {
    start_listing(listing, kContainerSpy);
    std::uint64_t pos = spy::kDirectoryStart;
    while (true) {
        std::array<std::uint8_t, spy::kEntrySize> entry{};
        if (io.read_at(pos, entry) != entry.size()) {
            break;
        }
        pos += spy::kEntrySize;
        // Entries are 30 bytes with a 2-byte gap, except where one ends on a block boundary.
        // Starting at 3810, entries sit 32 bytes apart and the eighth ends at 4064, one 254-byte
        // block on, so no gap follows it.
        if (pos % spy::kBlockSize != 0) {
            pos += spy::kEntryGap;
        }
        if (at_limit(listing)) {
            break;
        }
        const std::uint8_t type = entry[spy::kType];
        PanelEntry e =
            row_with(trim_pad(std::string(reinterpret_cast<const char*>(entry.data() + spy::kName),
                                          spy::kNameSize)),
                     type_name(type));
        e.attributes = type & dir_entry::kKeptTypeBits;
        e.size = lnx_size_for_blocks(le16(entry, spy::kBlocks), entry[spy::kLast]);
        listing.rows.push_back(e);
        // Anything but kMoreMark ends the directory after this row.
        if (entry[spy::kMore] != spy::kMoreMark) {
            break;
        }
    }
    const std::uint64_t files = listing.rows.size() - 1;
    if (files == 0) {
        return result_of(listing);
    }
    std::uint64_t data =
        spy::kDirectoryStart + ((files - 1) / spy::kEntriesPerBlock + 1) * spy::kBlockSize;
    for (std::size_t i = 1; i < listing.rows.size(); ++i) {
        // Each member starts on a block boundary. A first member of 300 bytes at 4318 ends at
        // 4618, which rounds up to 4826 for the next member.
        data = (data + spy::kBlockSize - 1) / spy::kBlockSize * spy::kBlockSize;
        listing.rows[i].offset = clamp32(data);
        data += listing.rows[i].size;
    }
    return result_of(listing);
}

ArchiveListResult read_cpk_directory(ImageIo& io, ArchiveListing& listing, Prompter& prompter) {
    start_listing(listing, kContainerCpk);
    // The box stays up for the whole scan, because each size is found by decoding the member's
    // data. Every way out of the loop reaches end_work.
    prompter.begin_work(kDisplayCpkTitle, kObtainingListingText);
    Cursor c(io);
    c.pos = 1;
    while (true) {
        std::string name;
        if (!c.read_until(0, name, 64)) {
            break;
        }
        if (at_limit(listing)) {
            break;
        }
        char letter = 'P';
        if (name.size() >= 2 && name[name.size() - 2] == ',') {
            letter = name.back();
            name.resize(name.size() - 2);
        }
        std::string_view type = "???";
        switch (letter) {
            case 'P':
                type = "PRG";
                break;
            case 'U':
                type = "USR";
                break;
            case 'S':
                type = "SEQ";
                break;
            default:
                break;
        }
        PanelEntry e = row_with(name, type);
        e.offset = clamp32(c.pos);
        std::uint64_t size = 0;
        while (true) {
            const int b = c.get();
            if (b < 0) {
                break;
            }
            // Size is the decoded length. A plain byte counts one; a run mark is followed by a
            // count and a value, and adds the count; a count of 0 ends the member. For example,
            // 41, F7 05 20, F7 00 gives 1 + 5 = 6.
            if (b != cpk::kRunMark) {
                ++size;
                continue;
            }
            const int n = c.get();
            if (n <= 0) {
                break;  // the end code, or the file's end
            }
            if (c.get() < 0) {
                break;
            }
            size += static_cast<std::uint64_t>(n);
        }
        e.size = size;
        listing.rows.push_back(e);
    }
    prompter.end_work();
    return result_of(listing);
}

ArchiveListResult read_wra_directory(ImageIo& io, ArchiveListing& listing, Prompter& prompter) {
    start_listing(listing, kContainerWra);
    // The scan reads each member's data to find its end marker, which is why the box is shown.
    prompter.begin_work(kDisplayWraTitle, kObtainingListingText);
    Cursor c(io);
    c.pos = wra::kHeaderSize;
    while (true) {
        std::string name;
        if (!c.read_until(0, name, wra::kMaxName)) {
            break;
        }
        const int type = c.get();
        if (type < 0) {
            break;
        }
        if (at_limit(listing)) {
            break;
        }
        static constexpr std::array<std::string_view, 5> kTypes = {"???", "SEQ", "PRG", "USR",
                                                                   "GEO"};
        PanelEntry e = row_with(name, kTypes[type >= 1 && type <= 4 ? type : 0]);
        e.offset = clamp32(c.pos);
        // Find the marker; the byte that breaks a partial match may begin
        // the next one.
        std::size_t matched = 0;
        bool found = false;
        while (!found) {
            const int b = c.get();
            if (b < 0) {
                break;
            }
            if (b == wra::kMarker[matched]) {
                found = ++matched == wra::kMarker.size();
            } else {
                // Take FF 42 FF 42 4C FF: the second FF breaks the match where 4C was expected,
                // but it is the marker's first byte, so matching resumes at 1 and completes on the
                // last FF.
                matched = b == wra::kMarker[0] ? 1 : 0;
            }
        }
        if (found) {
            // The size runs from the offset to the start of the four marker bytes, which the
            // cursor has already passed.
            e.size = c.pos - wra::kMarker.size() - e.offset;
        } else {
            // Without a marker the member runs to two bytes before the file's end, or has size 0
            // when fewer bytes remain. It is then the last row.
            e.size = c.length() >= e.offset + 2 ? c.length() - e.offset - 2 : 0;
        }
        listing.rows.push_back(e);
        if (!found) {
            break;
        }
    }
    prompter.end_work();
    return result_of(listing);
}

bool is_archive_kind(std::uint8_t kind) {
    switch (kind) {
        case kContainerArk:
        case kContainerSrk:
        case kContainerLbr:
        case kContainerArc:
        case kContainerLha:
        case kContainerSpy:
        case kContainerCpk:
        case kContainerWra:
            return true;
        default:
            return false;
    }
}

ArchiveListResult read_archive_directory(ImageIo& io, std::uint8_t kind, bool sfx,
                                         ArchiveListing& listing, Prompter& prompter) {
    switch (kind) {
        case kContainerArc:
            return read_arc_directory(io, listing);
        case kContainerArk:
        case kContainerSrk: {
            // ARK and SRK share one reader. The kind is set again afterwards so both the listing
            // and the result name SRK when that was asked for.
            ArchiveListResult result = read_ark_directory(io, listing);
            listing.kind = kind;
            result.kind = kind;
            return result;
        }
        case kContainerLbr:
            return read_lbr_directory(io, listing);
        case kContainerLha:
            return read_lha_directory(io, listing, sfx);
        case kContainerSpy:
            return read_spy_directory(io, listing);
        case kContainerCpk:
            return read_cpk_directory(io, listing, prompter);
        case kContainerWra:
            return read_wra_directory(io, listing, prompter);
        default: {
            // An unknown kind gets an empty listing with no parent row and kind 0; only the result
            // carries the kind.
            listing = ArchiveListing{};
            ArchiveListResult result;
            result.code = ArchiveCode::kNotArchive;
            result.kind = kind;
            return result;
        }
    }
}

ArchiveListResult read_archive_file(files::FileTable& table, const char* path, std::uint8_t kind,
                                    ArchiveListing& listing, Prompter& prompter) {
    OpenFile file(table, path, "RB");
    if (!file.ok()) {
        listing = ArchiveListing{};
        listing.kind = kind;
        ArchiveListResult result;
        result.code = ArchiveCode::kCannotOpen;
        result.kind = kind;
        return result;
    }
    const std::string_view name(path);
    const std::size_t dot = name.rfind('.');
    bool sfx = false;
    // sfx is true only for exactly three characters after the last dot that upper-case to SFX,
    // such as "game.sfx" with the dot at 4 and length 8. Only the LHA reader uses it.
    if (dot != std::string_view::npos && name.size() - dot == 4) {
        std::string ext(name.substr(dot + 1));
        for (char& ch : ext) {
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        sfx = ext == "SFX";
    }
    FileImage io(table, file.handle(), false);
    return read_archive_directory(io, kind, sfx, listing, prompter);
}

bool archive_can_extract(std::uint8_t kind) {
    switch (kind) {
        case kContainerArk:
        case kContainerLbr:
        case kContainerArc:
        case kContainerSpy:
        case kContainerCpk:
            return true;
        default:
            return false;
    }
}

std::string_view archive_method_name(std::uint8_t kind, const PanelEntry& row) {
    static constexpr std::array<std::string_view, 6> kArc = {"nothing", "packRLE", "squeezd",
                                                             "crunchd", "sqz&RLE", "crunch1"};
    static constexpr std::array<std::string_view, 10> kLha = {
        "unknown", " -lh0- ", " -lh1- ", " -lh2- ", " -lh3- ",
        " -lh4- ", " -lh5- ", " -lzs- ", " -lz5- ", " -lz4- "};
    if (row.name_view() == "..") {
        return {};
    }
    switch (kind) {
        case kContainerArc:
            // A value past the six ARC method names gives an empty label.
            return row.sector < kArc.size() ? kArc[row.sector] : std::string_view{};
        case kContainerLha:
            // LHA sector 0, meaning no method matched, and any out-of-range value both show
            // "unknown".
            return kLha[row.sector < kLha.size() ? row.sector : 0];
        case kContainerWra:
            return "LempZiv";
        case kContainerArk:
        case kContainerSrk:
            // ARK and SRK rows keep the raw type byte as attributes, and its bit 0x10 chooses the
            // label.
            return (row.attributes & 0x10) != 0 ? "comprss" : "no comp";
        default:
            return {};
    }
}

}  // namespace vellum::formats
