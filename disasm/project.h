// The disassembly project held in memory: header values, the entry table
// (two 6-byte records per entry, big-endian words), the name and comment
// pools, the label, note and table bitmaps and the region table.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vellum::disasm {

inline constexpr int kMaxEntries = 6000;
inline constexpr int kRecordSize = 6;
inline constexpr int kPoolSize = 65000;
inline constexpr int kBitmapBytes = 8192;
inline constexpr int kMaxRegions = 12;
inline constexpr int kMaxNameLength = 8;
inline constexpr std::uint32_t kMaxProgramLength = 63999;
inline constexpr int kQuickJumpSlots = 10;

// Record A field offsets.
inline constexpr int kAAddress = 0;
inline constexpr int kASecond = 2;
inline constexpr int kAName = 4;
// Record B field offsets and bits.
inline constexpr int kBFlags = 0;
inline constexpr int kBTableShape = 1;
inline constexpr int kBComment = 2;
inline constexpr int kBMarks = 4;
inline constexpr int kBRegion = 5;
inline constexpr std::uint8_t kFlagPartial = 0x80;
inline constexpr std::uint8_t kFlagHighHalf = 0x40;
inline constexpr std::uint8_t kFlagLink = 0x20;
inline constexpr std::uint8_t kFlagZeroPage = 0x10;
inline constexpr std::uint8_t kMaskTableType = 0x0F;
inline constexpr std::uint8_t kMarkKept = 0x04;
inline constexpr std::uint8_t kMarkSeparator = 0x02;
inline constexpr std::uint8_t kMarkAllowLabels = 0x01;

// Table types.
inline constexpr int kTableBytes = 1;
inline constexpr int kTableText = 2;
inline constexpr int kTableWords = 3;
inline constexpr int kTableDoubleBytes = 4;
inline constexpr int kTableFont = 14;
inline constexpr int kTableSprite = 15;
// Table number bases.
inline constexpr int kBaseHex = 0;
inline constexpr int kBaseDecimal = 1;
inline constexpr int kBaseBinary = 2;
inline constexpr int kBaseOctal = 3;
inline constexpr int kBaseSigned = 4;

// Region types and flags.
inline constexpr std::uint8_t kRegionTypeMask = 0x0F;
inline constexpr std::uint8_t kRegionC64 = 0;
inline constexpr std::uint8_t kRegionDrive = 8;
inline constexpr std::uint8_t kRegionIsolate = 0x10;
inline constexpr std::uint8_t kRegionGlobals = 0x20;

// Label kinds of generated names.
enum LabelKind : int {
    kKindLabel = 0,
    kKindLoop,
    kKindSkip,
    kKindZeroPage,
    kKindGoto,
    kKindSub,
    kKindTable
};

// The decoded form of one entry.
struct EntryRecord {
    std::uint16_t address = 0;
    std::uint16_t end_address = 0;
    int index = 0;  // 1..count; 0 = new or none
    int operation = 1;
    int result = 0;
    int table_type = 0;
    int base = 0;
    int width = 0;
    bool allow_labels = false;
    bool link = false;
    std::uint16_t link_offset = 0;
    bool partial = false;
    bool high_half = false;
    std::uint16_t reference_address = 0;
    std::uint16_t name_offset = 0;
    std::string name;
    bool zero_page = false;
    std::uint16_t comment_index = 0;
    std::string comment;
    int label_kind = 0;
    bool separator = false;
    int region_number = 1;
    bool kept_flag = true;
    int kept_nibble = 0;
};

struct Region {
    std::uint32_t file_offset = 0;
    std::uint16_t code_address = 0;
    std::uint8_t flags = 0;
    std::uint8_t number = 0;
    std::array<std::uint8_t, 4> kept{};
};

struct TableSummary {
    int count = 0;
    int first_index = 0;
    std::uint16_t lowest_start = 0;
    std::uint16_t highest_end = 0;
};

// The module options kept in the main program's option table.
struct DisasmOptions {
    int output_format = 0;   // 104: 0 Text, 1 C64 SEQ, 2 C64 PRG
    int start_line = 10;     // 105
    int increment = 5;       // 106
    int origin_star = 0;     // 107: 0 "org", 1 "*"
    int text_dot_text = 0;   // 108: 0 ".asc", 1 ".text"
    int auto_rom = 0;        // 113
    int short_rom = 0;       // 114: 0 predefined names, 1 "_d012"
    int line_ending = 0;     // 133: 0 DOS, 1 Mac, 2 Unix
    int style = 0;           // 134
    int dialect = 0;         // 135: 0 native, 1 ACME, 2 64tass, 3 ca65
    int show_lowercase = 0;  // 96: text tables on screen in the lower-case set
};

// Shows a message (lines joined by '\n', with markup); the screen shows a
// box, the batch form keeps the text.
using MessageSink = std::function<void(const std::string&)>;

struct Project {
    Project();

    // Header values.
    bool configured = false;
    std::uint16_t start_address = 0;
    bool illegal = false;
    bool skip_load_address = false;

    int count = 0;
    std::vector<std::uint8_t> record_a;
    std::vector<std::uint8_t> record_b;
    std::vector<std::uint8_t> names;
    std::vector<std::uint8_t> comments;
    std::vector<std::uint8_t> label_map;
    std::vector<std::uint8_t> note_map;
    std::vector<std::uint8_t> table_map;
    TableSummary tables;
    std::vector<Region> regions;

    // The program file's bytes; the length is at most kMaxProgramLength.
    std::vector<std::uint8_t> program;

    bool modified = false;
    DisasmOptions options;
    MessageSink message;
    std::uint32_t random_state = 12345;
    // Where the first-fit scans of the pools may start: no run of zero bytes
    // long enough for the shortest text lies below (kept by store_entry).
    std::size_t name_scan_from = 1;
    std::size_t comment_scan_from = 0;
    // Entries 1..count-1 are in address order (a new entry is then taken
    // in by shifting instead of a full sort).
    bool sorted_but_last = true;
    // A store touched a table: the table map must be built again.
    bool tables_changed = false;
    // How many entries carry each name (lower case), so that a name check
    // does not walk the table.
    std::unordered_map<std::string, int> name_uses;
    // During a pass over the whole program (the auto-label scan, the source
    // output): the entry index of every address, so that a lookup needs no
    // search; entries stored meanwhile stay where they were appended until
    // the pass ends. Empty outside such a pass.
    std::vector<std::uint16_t> index_of;

    // Set by offset_to_address.
    int current_region_type = 0;
    int current_region_number = 0;

    void show(const std::string& text) const {
        if (message) {
            message(text);
        }
    }
};

// Address bitmaps.
inline bool bit_set(const std::vector<std::uint8_t>& map, std::uint16_t address) {
    return (map[address >> 3] & (1u << (address & 7))) != 0;
}
void set_bit(std::vector<std::uint8_t>& map, std::uint16_t address);
void clear_bit(std::vector<std::uint8_t>& map, std::uint16_t address);

// Counts the names again after the pools were filled directly.
void rebuild_name_index(Project& project);

// Entry operations; the record's result field is 1 when done, 0 otherwise.
EntryRecord clear_entry_record();
void get_entry(const Project& project, int index, EntryRecord& record);
void find_entry_at(const Project& project, std::uint16_t address, EntryRecord& record);
void find_entry_named(const Project& project, EntryRecord& record);
// 1 when no entry carries `name`, or only the entry at `own_address` when
// `allow_own` is set.
bool name_is_free(const Project& project, const std::string& name, std::uint16_t own_address,
                  bool allow_own);
void store_entry(Project& project, EntryRecord& record);
void sort_entries(Project& project);
// A pass looking entries up by address through `index_of`; the end sorts in
// what was stored meanwhile.
void open_address_index(Project& project);
void close_address_index(Project& project);
// Index of the table entry covering `address`, or 0.
int find_table_at(const Project& project, std::uint16_t address);
std::uint16_t entry_address(const Project& project, int index);
// The same lookups without decoding a whole record, for the line generator:
// the index of the entry at `address` (binary search) or 0; the name and
// comment as they lie in their pools (empty when none); record B's flag
// byte and record A's second address.
int search_entry_index(const Project& project, std::uint16_t address);
inline int entry_index_at(const Project& project, std::uint16_t address) {
    return project.index_of.empty() ? search_entry_index(project, address)
                                    : project.index_of[address];
}
inline std::string_view entry_name(const Project& project, int index) {
    const std::uint8_t* a = &project.record_a[static_cast<std::size_t>(index - 1) * kRecordSize];
    const std::size_t at = static_cast<std::size_t>((a[kAName] << 8) | a[kAName + 1]);
    if (at == 0 || at >= project.names.size()) {
        return {};
    }
    const char* text = reinterpret_cast<const char*>(project.names.data()) + at;
    return {text, ::strnlen(text, project.names.size() - at)};
}
std::string_view entry_comment(const Project& project, int index);
inline std::uint8_t entry_flags(const Project& project, int index) {
    return project.record_b[static_cast<std::size_t>(index - 1) * kRecordSize + kBFlags];
}
inline bool entry_separator(const Project& project, int index) {
    return (project.record_b[static_cast<std::size_t>(index - 1) * kRecordSize + kBMarks] &
            kMarkSeparator) != 0;
}
inline std::uint16_t entry_second(const Project& project, int index) {
    const std::uint8_t* a = &project.record_a[static_cast<std::size_t>(index - 1) * kRecordSize];
    return static_cast<std::uint16_t>((a[kASecond] << 8) | a[kASecond + 1]);
}
std::string pool_text(const std::vector<std::uint8_t>& pool, std::size_t position);

// Region operations.
void ensure_default_region(Project& project);
// Byte count of region i (up to the next region's offset or the file end).
std::uint32_t region_length(const Project& project, std::size_t i);
struct Placement {
    std::uint16_t address = 0;
    bool region_start = false;
    bool found = false;
    int region = -1;  // index into the region table
};
Placement offset_to_address(Project& project, std::uint32_t offset);
// File offset of a code address, or -1.
long address_to_offset(Project& project, std::uint16_t address);
// True when the address lies in no region.
bool outside_regions(const Project& project, std::uint16_t address);
std::uint32_t first_offset(const Project& project);
void sort_regions(Project& project);

// Label operations.
void make_label_name(Project& project, EntryRecord& record);
struct MemoryMapName {
    std::uint16_t address;
    const char* name;
};
const std::array<MemoryMapName, 157>& memory_map_names();
// 0 nothing added, 1 added, 2 failed.
int assign_rom_labels(Project& project);

// Relocation after the configuration window: moves every entry inside the
// old program range by `shift`.
void relocate_entries(Project& project, std::uint16_t old_start, int shift);

// The "Array full" message and the other texts of the entry operations.
extern const char* const kArrayFullText;
extern const char* const kNoNameRoomText;
extern const char* const kNoCommentRoomText;
extern const char* const kRomLabelsFailedText;

}  // namespace vellum::disasm
