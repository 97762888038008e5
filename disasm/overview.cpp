/*
 * Reads and writes the overview file, which holds a project's settings, label and table entries
 * with their names and comments, and code regions. layout_of finds the marker and version.
 * parse_overview checks the CRC when version 3 asks for one, reads the stored program path, and
 * hands off to parse_modern for versions 2 and 3 or to parse_old for versions 0 and 1. Both
 * parsers fill the Project's records, pools and maps and leave them sorted. overview_bytes and
 * write_overview build and save version 2, or version 3 with a CRC, in the same field order that
 * parse_modern reads.
 */
#include "disasm/overview.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <set>

#include "files/safe_write.h"
#include "files/whole_file.h"

namespace vellum::disasm {

// Shown for versions above 3, for version 3 without the CRC layout, and for a CRC mismatch. All
// three return kBadFile.
const char* const kBadCrcText =
    "\xF7"
    "CThe OVV file is corrupted (bad CRC) and will not be used!";
// Shown whenever a read ran past the end. The partial project is still kept and kLoaded is
// returned.
const char* const kIncompleteOverviewText =
    "\xF7"
    "CThe OVV file ends too early.\nWhat could be read was loaded.";

namespace {

// Start of the marker in the CRC layout, after the four CRC bytes, and also the number of bytes
// the CRC skips.
constexpr std::size_t kCrcLayoutOffset = 4;
// At most 4 MiB (4 << 20 = 4194304 bytes) of a file is read.
constexpr std::size_t kMaxOverviewBytes = 4u << 20;
// Files are written as version 2, or as version 3 when the CRC layout is needed.
constexpr int kWrittenVersion = 2;
constexpr int kCrcVersion = 3;
constexpr std::array<std::uint8_t, 2> kMarker = {0xFF, 0xFF};
// The bytes of an overview besides its program path and tables, to reserve at once.
constexpr std::size_t kOverviewReserve = 64;
// Each old table record is 5 bytes. Bytes 1-2 hold the start offset and bytes 3-4 the end offset,
// both big-endian. Byte 0 is not read.
constexpr int kOldTableRecord = 5;
// One entry in the file is its record A followed by its record B, before any texts.
constexpr std::size_t kEntryBytes = 2 * kRecordSize;

// Reads bytes from an overview image; any read past the end marks it short.
struct Reader {
    const std::vector<std::uint8_t>& bytes;
    std::size_t at = 0;
    bool short_read = false;

    bool has(std::size_t count) const { return at + count <= bytes.size(); }
    // Past the end it returns 0 and sets short_read, so a truncated file reads as zeros from there
    // on instead of failing mid-field.
    int byte() {
        if (!has(1)) {
            short_read = true;
            return 0;
        }
        return bytes[at++];
    }
    // Big-endian: bytes $12 $34 give $1234. A short read gives zeros for the missing bytes.
    std::uint16_t word_be() {
        const int high = byte();
        const int low = byte();
        return static_cast<std::uint16_t>((high << 8) | low);
    }
    // A text up to its zero byte; false when the file ends first.
    bool text(std::string& out) {
        out.clear();
        while (at < bytes.size()) {
            const std::uint8_t c = bytes[at++];
            if (c == 0) {
                return true;
            }
            out.push_back(static_cast<char>(c));
        }
        short_read = true;
        return false;
    }
};

// The file's first bytes; false when it is missing or no regular file.
bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
    // Only a result of 0 from load_file_start counts as read, and at most kMaxOverviewBytes are
    // loaded.
    return files::load_file_start(path, bytes, kMaxOverviewBytes) == 0;
}

std::string lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// A usable name has at least one character and only printable ASCII without space ($21 to $7E). "A
// B" and "" are refused.
bool usable_name(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F) {
            return false;
        }
    }
    return true;
}

// version comes from the file, or is 0 when no marker is found. header is where the marker starts,
// 0 or 4, and crc_layout says the file starts with a CRC.
struct Layout {
    int version = 0;
    std::size_t header = 0;
    bool crc_layout = false;
};

// The CRC layout is tested first: FF FF at bytes 4-5 with a little-endian version at 6-7.
// Otherwise FF FF at bytes 0-1 with the version at 2-3. For example FF FF 02 00 gives version 2 at
// offset 0. A file with neither gets version 0 and no marker, and its path then starts at byte 0.
Layout layout_of(const std::vector<std::uint8_t>& b) {
    Layout layout;
    if (b.size() >= 8 && b[4] == 0xFF && b[5] == 0xFF) {
        layout.crc_layout = true;
        layout.header = kCrcLayoutOffset;
        layout.version = b[6] + 256 * b[7];
    } else if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xFF) {
        layout.version = b[2] + 256 * b[3];
    }
    return layout;
}

// Writes big-endian, matching the record fields that word_be and the sort read.
void set_word(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value & 0xFF);
}

// Removes later entries at an address already taken (the first is kept),
// after a sort that keeps the file order of equal addresses.
void sort_keep_first(Project& project) {
    struct Raw {
        std::array<std::uint8_t, kRecordSize> a;
        std::array<std::uint8_t, kRecordSize> b;
    };
    std::vector<Raw> raw(static_cast<std::size_t>(project.count));
    for (int i = 0; i < project.count; ++i) {
        std::copy_n(&project.record_a[static_cast<std::size_t>(i) * kRecordSize], kRecordSize,
                    raw[static_cast<std::size_t>(i)].a.begin());
        std::copy_n(&project.record_b[static_cast<std::size_t>(i) * kRecordSize], kRecordSize,
                    raw[static_cast<std::size_t>(i)].b.begin());
    }
    std::stable_sort(raw.begin(), raw.end(), [](const Raw& x, const Raw& y) {
        return ((x.a[0] << 8) | x.a[1]) < ((y.a[0] << 8) | y.a[1]);
    });
    std::fill(project.record_a.begin(), project.record_a.end(), 0);
    std::fill(project.record_b.begin(), project.record_b.end(), 0);
    int kept = 0;
    int last_address = -1;
    for (const Raw& r : raw) {
        const int address = (r.a[0] << 8) | r.a[1];
        if (address == last_address) {
            continue;
        }
        last_address = address;
        std::copy(r.a.begin(), r.a.end(),
                  &project.record_a[static_cast<std::size_t>(kept) * kRecordSize]);
        std::copy(r.b.begin(), r.b.end(),
                  &project.record_b[static_cast<std::size_t>(kept) * kRecordSize]);
        ++kept;
    }
    project.count = kept;
    // Marks the table as sorted and changed, so later code can rely on order and treats the tables
    // as needing a save.
    project.sorted_but_last = true;
    project.tables_changed = true;
}

// Both bitmaps are cleared first and rebuilt only from entries 1 to count. An address gets a label
// bit when its entry has a name, and a note bit when it has a comment or a separator.
void rebuild_maps(Project& project) {
    std::fill(project.label_map.begin(), project.label_map.end(), 0);
    std::fill(project.note_map.begin(), project.note_map.end(), 0);
    for (int i = 1; i <= project.count; ++i) {
        EntryRecord record;
        get_entry(project, i, record);
        if (!record.name.empty()) {
            set_bit(project.label_map, record.address);
        }
        if (!record.comment.empty() || record.separator) {
            set_bit(project.note_map, record.address);
        }
    }
}

// Entries whose pooled name is unusable or taken by an earlier one get a
// generated name.
void replace_refused_names(Project& project) {
    // Duplicates are compared in lower case, so "Loop" followed by "LOOP" keeps the first and
    // gives the second a generated label name. That new name is added to seen as well.
    std::set<std::string> seen;
    for (int i = 1; i <= project.count; ++i) {
        EntryRecord record;
        get_entry(project, i, record);
        if (record.name.empty()) {
            continue;
        }
        if (usable_name(record.name) && seen.insert(lower(record.name)).second) {
            continue;
        }
        record.label_kind = kKindLabel;
        make_label_name(project, record);
        store_entry(project, record);  // the old name's space is freed
        seen.insert(lower(record.name));
    }
}

// After the path, the header holds a configured byte, a big-endian start address, illegal and skip
// bytes, three ignored bytes and a big-endian entry count. Then come the entries and a region
// list. Every read stops cleanly at a short read.
OverviewRead parse_modern(Project& project, Reader& in, int version) {
    project.configured = in.byte() != 0;
    project.start_address = in.word_be();
    project.illegal = in.byte() != 0;
    project.skip_load_address = in.byte() != 0;
    in.byte();
    in.byte();
    in.byte();
    // A nonzero start address marks the project configured even when the configured byte is 0.
    if (project.start_address != 0) {
        project.configured = true;
    }
    const int count = in.word_be();
    // Both pools are filled from offset 1, so a stored offset of 0 can mean no text.
    std::size_t name_at = 1;
    std::size_t comment_at = 1;
    int loaded = 0;
    for (int n = 0; n < count && !in.short_read; ++n) {
        if (!in.has(kEntryBytes)) {
            in.short_read = true;
            break;
        }
        std::array<std::uint8_t, kRecordSize> a{};
        std::array<std::uint8_t, kRecordSize> b{};
        for (auto& v : a) {
            v = static_cast<std::uint8_t>(in.byte());
        }
        for (auto& v : b) {
            v = static_cast<std::uint8_t>(in.byte());
        }
        std::string name;
        std::string comment;
        // The file's pool fields are only tested for nonzero. Their values are replaced by offsets
        // into this project's pools.
        const bool has_name = ((a[kAName] << 8) | a[kAName + 1]) != 0;
        const bool has_comment = ((b[kBComment] << 8) | b[kBComment + 1]) != 0;
        // A text cut off by the end of the file drops this entry; short_read is already set by
        // text().
        if (has_name && !in.text(name)) {
            break;
        }
        if (has_comment && !in.text(comment)) {
            break;
        }
        // Entries beyond kMaxEntries still have their texts read, so the reader stays aligned for
        // the region list.
        if (loaded >= kMaxEntries) {
            continue;  // counted past the table: read over, not loaded
        }
        set_word(&a[kAName], 0);
        set_word(&b[kBComment], 0);
        if (has_name) {
            // A name is cut to kMaxNameLength and stored only if it ends below kPoolSize. name_at
            // still advances by the full length plus one. For example, "LOOP" at offset 1 is
            // stored at 1 and the next name starts at 6.
            const std::size_t copied = std::min<std::size_t>(name.size(), kMaxNameLength);
            if (copied > 0 && name_at + copied < static_cast<std::size_t>(kPoolSize)) {
                std::copy_n(name.begin(), copied,
                            project.names.begin() + static_cast<long>(name_at));
                set_word(&a[kAName], static_cast<std::uint16_t>(name_at));
            }
            name_at += name.size() + 1;
        }
        if (has_comment) {
            if (!comment.empty() &&
                comment_at + comment.size() < static_cast<std::size_t>(kPoolSize)) {
                std::copy(comment.begin(), comment.end(),
                          project.comments.begin() + static_cast<long>(comment_at));
                // The comment field holds the offset plus one, so a comment at offset 1 is stored
                // as 2 and 0 still means none. overview_bytes subtracts the one again.
                set_word(&b[kBComment], static_cast<std::uint16_t>(comment_at + 1));
            }
            comment_at += comment.size() + 1;
        }
        std::copy(a.begin(), a.end(),
                  &project.record_a[static_cast<std::size_t>(loaded) * kRecordSize]);
        std::copy(b.begin(), b.end(),
                  &project.record_b[static_cast<std::size_t>(loaded) * kRecordSize]);
        ++loaded;
    }
    project.count = loaded;
    if (!in.short_read) {
        // A one-byte count, then 12 bytes per region: a 4-byte big-endian file offset, a
        // big-endian code address, flags, number and the kept bytes. Regions past kMaxRegions are
        // read over but not kept.
        const int regions = in.byte();
        for (int r = 0; r < regions && !in.short_read; ++r) {
            if (!in.has(12)) {
                in.short_read = true;
                break;
            }
            Region region;
            std::uint32_t offset = 0;
            for (int i = 0; i < 4; ++i) {
                offset = (offset << 8) | static_cast<std::uint32_t>(in.byte());
            }
            region.file_offset = offset;
            region.code_address = in.word_be();
            region.flags = static_cast<std::uint8_t>(in.byte());
            region.number = static_cast<std::uint8_t>(in.byte());
            for (auto& v : region.kept) {
                v = static_cast<std::uint8_t>(in.byte());
            }
            if (static_cast<int>(project.regions.size()) < kMaxRegions) {
                project.regions.push_back(region);
            }
        }
    }
    (void)version;
    // Duplicates go first, then the maps and the name index are built from the kept entries, then
    // refused names are renamed. The final sorts leave entries and regions ordered.
    sort_keep_first(project);
    rebuild_maps(project);
    rebuild_name_index(project);
    replace_refused_names(project);
    sort_entries(project);
    sort_regions(project);
    if (in.short_read) {
        project.show(kIncompleteOverviewText);
    }
    return OverviewRead::kLoaded;
}

OverviewRead parse_old(Project& project, Reader& in, const std::vector<std::uint8_t>& bytes,
                       int version) {
    // Only version 1 has the configured byte; version 0 starts with the start address.
    if (version == 1) {
        project.configured = in.byte() != 0;
    }
    project.start_address = in.word_be();
    project.illegal = in.byte() != 0;
    if (project.start_address != 0) {
        project.configured = true;
    }
    // The table records are skipped for now and read by position after the labels, so the reader
    // can go on to the bitmap. A count running past the end marks the read short.
    const int tables = in.word_be();
    const std::size_t tables_at = in.at;
    in.at = std::min(bytes.size(), in.at + static_cast<std::size_t>(tables) * kOldTableRecord);
    if (tables_at + static_cast<std::size_t>(tables) * kOldTableRecord > bytes.size()) {
        in.short_read = true;
    }
    // The run-length coded label bitmap, one bit per address from the start.
    std::vector<std::uint8_t> bitmap;
    // Reads pairs (b, next). When b is 0, next is a run of zero bytes, with 0 meaning 256;
    // otherwise next is one literal bitmap byte. For example 00 03 gives three zero bytes and 01
    // 81 gives $81. Output stops at kBitmapBytes.
    while (bitmap.size() < static_cast<std::size_t>(kBitmapBytes) && in.has(1)) {
        const int b = in.byte();
        const int next = in.byte();
        if (in.short_read) {
            break;
        }
        if (b == 0) {
            const int run = next == 0 ? 256 : next;
            for (int i = 0; i < run && bitmap.size() < static_cast<std::size_t>(kBitmapBytes);
                 ++i) {
                bitmap.push_back(0);
            }
        } else {
            bitmap.push_back(static_cast<std::uint8_t>(next));
        }
    }
    bool full = false;
    // Bit `bit` of byte j labels start + 8*j + bit, with bit 0 the lowest address. With start
    // $0801, byte 2 bit 3 labels $0814.
    for (std::size_t j = 0; j < bitmap.size() && !full; ++j) {
        for (int bit = 0; bit < 8; ++bit) {
            if ((bitmap[j] & (1u << bit)) == 0) {
                continue;
            }
            EntryRecord record;
            // The sum is cut to 16 bits, so addresses past $FFFF wrap to low addresses.
            record.address = static_cast<std::uint16_t>(project.start_address + 8 * j +
                                                        static_cast<unsigned>(bit));
            record.label_kind = kKindLabel;
            make_label_name(project, record);
            store_entry(project, record);
            // A result other than 1 means the entry could not be stored. Labeling stops, and the
            // tables below are skipped.
            if (record.result != 1) {
                full = true;
                break;
            }
        }
    }
    // Labels past $FFFF wrap to the bottom, so more than the last may be out
    // of order: the whole table is sorted.
    project.sorted_but_last = false;
    sort_entries(project);
    struct OldTable {
        std::uint16_t start;
        std::uint16_t end;
    };
    std::vector<OldTable> list;
    for (int t = 0; t < tables; ++t) {
        const std::size_t at = tables_at + static_cast<std::size_t>(t) * kOldTableRecord;
        if (at + kOldTableRecord > bytes.size()) {
            break;
        }
        list.push_back({static_cast<std::uint16_t>((bytes[at + 1] << 8) | bytes[at + 2]),
                        static_cast<std::uint16_t>((bytes[at + 3] << 8) | bytes[at + 4])});
    }
    std::sort(list.begin(), list.end(),
              [](const OldTable& x, const OldTable& y) { return x.start < y.start; });
    for (const OldTable& t : list) {
        if (full) {
            break;
        }
        // Old table offsets are relative to the start address. An existing entry there gets the
        // table added and keeps its label.
        const std::uint16_t start = static_cast<std::uint16_t>(project.start_address + t.start);
        EntryRecord record;
        find_entry_at(project, start, record);
        if (record.result != 1) {
            record = clear_entry_record();
            record.address = start;
        }
        record.table_type = kTableBytes;
        record.end_address = static_cast<std::uint16_t>(project.start_address + t.end);
        // An end below the start, which wrapping can cause, is raised to the start, so the table
        // spans one byte.
        if (record.end_address < start) {
            record.end_address = start;
        }
        // A generated table name is used only when no label already names that address.
        if (record.name.empty()) {
            record.label_kind = kKindTable;
            make_label_name(project, record);
        }
        store_entry(project, record);
        if (record.result != 1) {
            full = true;
            break;
        }
        sort_entries(project);
    }
    sort_entries(project);
    if (in.short_read) {
        project.show(kIncompleteOverviewText);
    }
    return OverviewRead::kLoaded;
}

}  // namespace

// The standard reflected CRC-32: polynomial $EDB88320, start value all ones, result inverted.
// "123456789" gives $CBF43926. Empty input gives 0.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return ~crc;
}

// Reads only the version and the stored path. exists is set for any readable file, even one that
// would later fail to parse, and stored_path is left partial if the file ends inside it.
OverviewHeader peek_overview(const std::string& path) {
    OverviewHeader header;
    std::vector<std::uint8_t> bytes;
    if (!read_file(path, bytes)) {
        return header;
    }
    header.exists = true;
    const Layout layout = layout_of(bytes);
    header.version = layout.version;
    header.header_offset = layout.header;
    Reader in{bytes};
    // The path follows the marker and the two version bytes: offset 0 with no marker, 4 in the
    // plain layout, 8 in the CRC layout.
    in.at = layout.version == 0 && !layout.crc_layout ? 0 : layout.header + 4;
    in.text(header.stored_path);
    return header;
}

OverviewRead parse_overview(Project& project, const std::vector<std::uint8_t>& bytes,
                            std::string& stored_path, int& version) {
    const Layout layout = layout_of(bytes);
    version = layout.version;
    // Versions above 3 get the CRC message too and are not parsed.
    if (layout.version > 3) {
        project.show(kBadCrcText);
        return OverviewRead::kBadFile;
    }
    if (layout.version == 3) {
        if (!layout.crc_layout || bytes.size() < kCrcLayoutOffset) {
            project.show(kBadCrcText);
            return OverviewRead::kBadFile;
        }
        // The CRC is stored little-endian in bytes 0-3 and covers everything from byte 4 to the
        // end.
        const std::uint32_t stored = static_cast<std::uint32_t>(bytes[0]) |
                                     (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                     (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                     (static_cast<std::uint32_t>(bytes[3]) << 24);
        if (crc32(bytes.data() + kCrcLayoutOffset, bytes.size() - kCrcLayoutOffset) != stored) {
            project.show(kBadCrcText);
            return OverviewRead::kBadFile;
        }
    }
    Reader in{bytes};
    in.at = layout.version == 0 && !layout.crc_layout ? 0 : layout.header + 4;
    // With no terminated path nothing more is read. The project stays as it was and kLoaded is
    // still returned after the message.
    if (!in.text(stored_path)) {
        project.show(kIncompleteOverviewText);
        return OverviewRead::kLoaded;
    }
    if (layout.version >= 2) {
        return parse_modern(project, in, layout.version);
    }
    return parse_old(project, in, bytes, layout.version);
}

OverviewRead read_overview(Project& project, const std::string& path, std::string& stored_path,
                           int& version) {
    std::vector<std::uint8_t> bytes;
    if (!read_file(path, bytes)) {
        return OverviewRead::kNone;
    }
    return parse_overview(project, bytes, stored_path, version);
}

std::vector<std::uint8_t> overview_bytes(const Project& project, const std::string& program_path) {
    // A path starting with the two marker bytes would put them at offset 4,
    // where the reader sees the CRC layout: such a file gets that layout.
    const bool crc_layout =
        program_path.size() >= kMarker.size() &&
        std::equal(kMarker.begin(), kMarker.end(), program_path.begin(),
                   [](std::uint8_t m, char c) { return m == static_cast<std::uint8_t>(c); });
    // Built up from empty: GCC 12 takes an insert into a vector of known size
    // for a write past its end.
    std::vector<std::uint8_t> out;
    // Room for the CRC, the path and the fixed fields, so the appends that follow rarely
    // reallocate.
    out.reserve(kCrcLayoutOffset + program_path.size() + kOverviewReserve);
    if (crc_layout) {
        out.resize(kCrcLayoutOffset);  // the CRC, set at the end
    }
    out.insert(out.end(), kMarker.begin(), kMarker.end());
    // The version is little-endian: the low byte is 2 or 3 and the high byte is 0.
    out.push_back(static_cast<std::uint8_t>(crc_layout ? kCrcVersion : kWrittenVersion));
    out.push_back(0);
    out.insert(out.end(), program_path.begin(), program_path.end());
    out.push_back(0);
    // Same field order that parse_modern reads: configured, big-endian start, illegal, skip, three
    // zero bytes, big-endian count.
    out.push_back(project.configured ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(project.start_address >> 8));
    out.push_back(static_cast<std::uint8_t>(project.start_address & 0xFF));
    out.push_back(project.illegal ? 1 : 0);
    out.push_back(project.skip_load_address ? 1 : 0);
    out.insert(out.end(), {0, 0, 0});
    out.push_back(static_cast<std::uint8_t>(project.count >> 8));
    out.push_back(static_cast<std::uint8_t>(project.count & 0xFF));
    for (int i = 0; i < project.count; ++i) {
        const std::uint8_t* a = &project.record_a[static_cast<std::size_t>(i) * kRecordSize];
        const std::uint8_t* b = &project.record_b[static_cast<std::size_t>(i) * kRecordSize];
        out.insert(out.end(), a, a + kRecordSize);
        out.insert(out.end(), b, b + kRecordSize);
        // Name fields are pool offsets and comment fields are offset plus one. Each text follows
        // its records, zero-terminated, only when its field is nonzero, matching what the reader
        // expects.
        const std::uint16_t name_offset =
            static_cast<std::uint16_t>((a[kAName] << 8) | a[kAName + 1]);
        const std::uint16_t comment_index =
            static_cast<std::uint16_t>((b[kBComment] << 8) | b[kBComment + 1]);
        if (name_offset != 0) {
            const std::string name = pool_text(project.names, name_offset);
            out.insert(out.end(), name.begin(), name.end());
            out.push_back(0);
        }
        if (comment_index != 0) {
            const std::string comment = pool_text(project.comments, comment_index - 1u);
            out.insert(out.end(), comment.begin(), comment.end());
            out.push_back(0);
        }
    }
    // The region count is written as a single byte.
    out.push_back(static_cast<std::uint8_t>(project.regions.size()));
    for (const Region& region : project.regions) {
        out.push_back(static_cast<std::uint8_t>(region.file_offset >> 24));
        out.push_back(static_cast<std::uint8_t>(region.file_offset >> 16));
        out.push_back(static_cast<std::uint8_t>(region.file_offset >> 8));
        out.push_back(static_cast<std::uint8_t>(region.file_offset));
        out.push_back(static_cast<std::uint8_t>(region.code_address >> 8));
        out.push_back(static_cast<std::uint8_t>(region.code_address & 0xFF));
        out.push_back(region.flags);
        out.push_back(region.number);
        out.insert(out.end(), region.kept.begin(), region.kept.end());
    }
    // The CRC covers every byte after the first four and fills them little-endian, as
    // parse_overview expects.
    if (crc_layout) {
        const std::uint32_t crc =
            crc32(out.data() + kCrcLayoutOffset, out.size() - kCrcLayoutOffset);
        for (std::size_t i = 0; i < kCrcLayoutOffset; ++i) {
            out[i] = static_cast<std::uint8_t>(crc >> (8 * i));
        }
    }
    return out;
}

// Returns 0 on success or a nonzero status. modified is cleared only after both the write and the
// commit succeed.
int write_overview(Project& project, const std::string& path, const std::string& program_path) {
    const std::vector<std::uint8_t> bytes = overview_bytes(project, program_path);
    files::NewFileWrite file(path);
    if (!file.ok()) {
        // A failed open with no recorded error code still reports 1, never 0.
        return file.last_error() != 0 ? file.last_error() : 1;
    }
    int status = file.write_at(0, bytes.data(), bytes.size());
    if (status == 0) {
        status = file.commit(true);
    }
    if (status == 0) {
        project.modified = false;
    }
    return status;
}

// Two passes. The first drops regions whose file offset is not inside the program, and the second
// drops those whose bytes would pass $FFFF. For example, code at $FF00 with length $200 reaches
// $10100 and is dropped. region_length takes an index into the list, so the first pass must finish
// before the second runs.
void drop_bad_regions(Project& project) {
    const std::uint32_t size = static_cast<std::uint32_t>(project.program.size());
    std::vector<Region> kept;
    for (const Region& region : project.regions) {
        if (region.file_offset >= size) {
            continue;
        }
        kept.push_back(region);
    }
    project.regions = kept;
    // Each region's bytes must stay below $10000.
    std::vector<Region> fitting;
    for (std::size_t i = 0; i < project.regions.size(); ++i) {
        if (project.regions[i].code_address + region_length(project, i) <= 0x10000u) {
            fitting.push_back(project.regions[i]);
        }
    }
    project.regions = fitting;
}

}  // namespace vellum::disasm
