/*
 * Keeps a project's labelled addresses as 1-based parallel records in record_a and record_b. Names
 * and comments are packed as zero-terminated texts in two zero-filled byte pools, and the label,
 * note and table maps hold one bit per address. store_entry creates, rewrites or removes one entry
 * and appends new ones after the last. Callers then run sort_entries, or close_address_index after
 * a pass that opened the address index, to restore address order and rebuild the table map and
 * summary. These steps share sorted_but_last, tables_changed, the pools' scan-start hints and the
 * name_uses counts, while regions map program file offsets to load addresses and back.
 */
#include "disasm/project.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vellum::disasm {

// Each of these texts is handed to project.show when a store or the ROM labelling cannot go on.
const char* const kArrayFullText =
    "\xF7"
    "CArray full, cannot add any more labels.";
const char* const kNoNameRoomText =
    "\xF7"
    "CCannot set any more custom labels/tables.\nThere is no more room in the name array.";
const char* const kNoCommentRoomText =
    "\xF7"
    "CNo room left for more comments.\nThe comment entered will not be set.";
const char* const kRomLabelsFailedText =
    "\xF7"
    "CCan't assign ROM labels. Unknown error.";

namespace {

// Label-name prefixes indexed by label_kind; make_label_name turns any kind outside 0 to 6 into
// index 0.
constexpr const char* kKindPrefixes[] = {"lbl_", "loop", "skip", "zp_", "goto", "sub_", "tabl"};

// Words in the records are big-endian: the bytes 0x12, 0x34 read as 0x1234.
std::uint16_t get_word(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// Inverse of get_word: 0x1234 is stored as 0x12 followed by 0x34.
void put_word(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value & 0xFF);
}

// Entry indices count from 1: index 1 is the first kRecordSize bytes, so callers must never pass
// 0.
std::uint8_t* rec_a(Project& project, int index) {
    return &project.record_a[static_cast<std::size_t>(index - 1) * kRecordSize];
}
const std::uint8_t* rec_a(const Project& project, int index) {
    return &project.record_a[static_cast<std::size_t>(index - 1) * kRecordSize];
}
std::uint8_t* rec_b(Project& project, int index) {
    return &project.record_b[static_cast<std::size_t>(index - 1) * kRecordSize];
}
const std::uint8_t* rec_b(const Project& project, int index) {
    return &project.record_b[static_cast<std::size_t>(index - 1) * kRecordSize];
}

// ASCII-only case folding, with no call into the C locale, so names fold the same way everywhere.
unsigned char ascii_lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Case-blind comparison of a pool name with `name`.
bool pool_name_equals(const std::vector<std::uint8_t>& pool, std::size_t at,
                      const std::string& name) {
    // Stops at the pool text's terminator. A pool text longer than name fails inside the loop, and
    // a shorter one fails the final length test: pool "loop" against name "loop1" ends with i at
    // 4, not 5.
    std::size_t i = 0;
    for (; at + i < pool.size() && pool[at + i] != 0; ++i) {
        if (i >= name.size() ||
            ascii_lower(pool[at + i]) != ascii_lower(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return i == name.size();
}

// The keys of name_uses are in this folded form, so "Loop" and "LOOP" count as one name.
std::string folded(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Adds change to the folded name's use count and erases the key once the count drops to zero or
// below, so count_name leaves only positive counts behind; empty names are never counted.
void count_name(Project& project, const std::string& name, int change) {
    if (name.empty()) {
        return;
    }
    const std::string key = folded(name);
    const int uses = (project.name_uses[key] += change);
    if (uses <= 0) {
        project.name_uses.erase(key);
    }
}

// The shortest text needs a run of three zero bytes (one character).
constexpr std::size_t kShortestRun = 3;

// First run of `needed` zero bytes from `from`; the run's first offset or
// -1. `first_short` gets the start of the first run of kShortestRun zero
// bytes met on the way (or the found run's start).
long find_free_run(const std::vector<std::uint8_t>& pool, std::size_t from, std::size_t needed,
                   std::size_t& first_short) {
    // A text of n bytes needs n+2 zeros: one to part it from the text before, the text itself and
    // its terminator. Example: needed 5 from 0, with zeros at 0 to 2, a text byte at 3 and zeros
    // from 4 on. The first run sets first_short to 0 and breaks at 3, and the second run reaches 5
    // at index 8, so the call returns 4.
    std::size_t run = 0;
    first_short = pool.size();
    for (std::size_t i = from; i < pool.size(); ++i) {
        if (pool[i] == 0) {
            ++run;
            if (run == kShortestRun && first_short == pool.size()) {
                first_short = i + 1 - run;
            }
            if (run >= needed) {
                return static_cast<long>(i + 1 - run);
            }
        } else {
            run = 0;
        }
    }
    return -1;
}

// Zero bytes from `at` on, counted up to kShortestRun.
std::size_t zero_run_length(const std::vector<std::uint8_t>& pool, std::size_t at) {
    // Capped at kShortestRun because the caller only asks whether a one-character text would still
    // fit at at.
    std::size_t n = 0;
    while (n < kShortestRun && at + n < pool.size() && pool[at + n] == 0) {
        ++n;
    }
    return n;
}

// The start of the zero run holding `at` (not below `floor`).
std::size_t run_start(const std::vector<std::uint8_t>& pool, std::size_t at, std::size_t floor) {
    // Walks back over the zeros before at, so the gap a freed text joins with its neighbours' free
    // bytes becomes the lowest place the next scan has to look.
    while (at > floor && pool[at - 1] == 0) {
        --at;
    }
    return at;
}

// Frees a text by zeroing it up to its terminator, so its bytes merge into the surrounding zero
// run.
void zero_text(std::vector<std::uint8_t>& pool, std::size_t at) {
    for (; at < pool.size() && pool[at] != 0; ++at) {
        pool[at] = 0;
    }
}

// Linear congruential step that returns bits 16 to 30 of the state, a value from 0 to 32767; the
// state lives in the project, so the sequence continues across calls.
std::uint32_t next_random(Project& project) {
    project.random_state = project.random_state * 1103515245u + 12345u;
    return (project.random_state >> 16) & 0x7FFF;
}

}  // namespace

// Every table starts zero-filled: no records, empty pools and all map bits clear.
Project::Project()
    : record_a(static_cast<std::size_t>(kMaxEntries) * kRecordSize),
      record_b(static_cast<std::size_t>(kMaxEntries) * kRecordSize),
      names(kPoolSize),
      comments(kPoolSize),
      label_map(kBitmapBytes),
      note_map(kBitmapBytes),
      table_map(kBitmapBytes) {}

// An address is bit address&7 of byte address>>3: 0x1234 is bit 4 of byte 0x246. The maps must
// hold 8192 bytes for every 16-bit address to fit.
void set_bit(std::vector<std::uint8_t>& map, std::uint16_t address) {
    map[address >> 3] = static_cast<std::uint8_t>(map[address >> 3] | (1u << (address & 7)));
}
void clear_bit(std::vector<std::uint8_t>& map, std::uint16_t address) {
    map[address >> 3] = static_cast<std::uint8_t>(map[address >> 3] & ~(1u << (address & 7)));
}

// Copies up to the first zero or the pool's end; a position holding a zero gives an empty string.
std::string pool_text(const std::vector<std::uint8_t>& pool, std::size_t position) {
    std::string text;
    for (std::size_t i = position; i < pool.size() && pool[i] != 0; ++i) {
        text.push_back(static_cast<char>(pool[i]));
    }
    return text;
}

EntryRecord clear_entry_record() {
    return EntryRecord{};
}

// No range check: index must lie between 1 and count.
std::uint16_t entry_address(const Project& project, int index) {
    return get_word(rec_a(project, index) + kAAddress);
}

// Unpacks both records of one entry; an index outside 1 to count leaves a cleared record with
// result 0. Comments sit at comment_index minus 1 in their pool, so an index of 0 means none.
void get_entry(const Project& project, int index, EntryRecord& record) {
    record = clear_entry_record();
    if (index < 1 || index > project.count) {
        record.result = 0;
        return;
    }
    const std::uint8_t* a = rec_a(project, index);
    const std::uint8_t* b = rec_b(project, index);
    record.index = index;
    record.address = get_word(a + kAAddress);
    const std::uint16_t second = get_word(a + kASecond);
    record.name_offset = get_word(a + kAName);
    record.partial = (b[kBFlags] & kFlagPartial) != 0;
    record.high_half = (b[kBFlags] & kFlagHighHalf) != 0;
    record.link = (b[kBFlags] & kFlagLink) != 0;
    record.zero_page = (b[kBFlags] & kFlagZeroPage) != 0;
    record.table_type = b[kBFlags] & kMaskTableType;
    record.width = b[kBTableShape] >> 3;
    record.base = b[kBTableShape] & 0x07;
    record.comment_index = get_word(b + kBComment);
    record.kept_flag = (b[kBMarks] & kMarkKept) != 0;
    record.separator = (b[kBMarks] & kMarkSeparator) != 0;
    record.allow_labels = (b[kBMarks] & kMarkAllowLabels) != 0;
    record.kept_nibble = b[kBRegion] >> 4;
    record.region_number = b[kBRegion] & 0x0F;
    // The second word has one meaning, picked by the flags: table end, partial reference or link
    // offset. Each field is filled only when its flag is set, so with several flags set they all
    // show the same word.
    record.end_address = record.table_type != 0 ? second : 0;
    record.reference_address = record.partial ? second : 0;
    record.link_offset = record.link ? second : 0;
    if (record.name_offset != 0) {
        record.name = pool_text(project.names, record.name_offset);
    }
    if (record.comment_index != 0) {
        record.comment = pool_text(project.comments, record.comment_index - 1u);
    }
    record.result = 1;
}

// Binary search over entries 1 to count that is correct only while addresses ascend, so an entry
// appended since the last sort can be missed; 0 means not found.
int search_entry_index(const Project& project, std::uint16_t address) {
    int low = 1;
    int high = project.count;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const std::uint16_t at = entry_address(project, mid);
        if (at == address) {
            return mid;
        }
        if (at < address) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return 0;
}

namespace {

// The view points into the pool rather than a copy, so a later store that rewrites these bytes
// changes what it shows.
std::string_view pool_view(const std::vector<std::uint8_t>& pool, std::size_t position) {
    // Names are a few bytes: a plain loop beats a library call here.
    std::size_t end = position;
    while (end < pool.size() && pool[end] != 0) {
        ++end;
    }
    if (position >= end) {
        return {};
    }
    return {reinterpret_cast<const char*>(pool.data()) + position, end - position};
}

}  // namespace

// Uses the same layout as get_entry, with the pool offset one below the stored index and 0 meaning
// no comment; there is no range check on index.
std::string_view entry_comment(const Project& project, int index) {
    const std::uint16_t at = get_word(rec_b(project, index) + kBComment);
    return at == 0 ? std::string_view() : pool_view(project.comments, at - 1u);
}

// On a miss the record is cleared but keeps the searched address, with result 0.
void find_entry_at(const Project& project, std::uint16_t address, EntryRecord& record) {
    const int index = entry_index_at(project, address);
    if (index != 0) {
        get_entry(project, index, record);
        return;
    }
    record = clear_entry_record();
    record.address = address;
    record.result = 0;
}

// Linear, case-blind scan in index order where the first match wins. The name is copied first
// because get_entry and clear_entry_record overwrite record, and on a miss it is put back.
void find_entry_named(const Project& project, EntryRecord& record) {
    const std::string name = record.name;
    for (int i = 1; i <= project.count; ++i) {
        const std::uint16_t offset = get_word(rec_a(project, i) + kAName);
        if (offset != 0 && pool_name_equals(project.names, offset, name)) {
            get_entry(project, i, record);
            return;
        }
    }
    record = clear_entry_record();
    record.name = name;
    record.result = 0;
}

// A name is free when no entry uses it. With allow_own, a name used exactly once is also free when
// the entry labelled at own_address is the one holding it. Example: "Loop" held only by the entry
// at 0x1000 is free for 0x1000, so that entry can keep or re-case its name.
bool name_is_free(const Project& project, const std::string& name, std::uint16_t own_address,
                  bool allow_own) {
    const auto found = project.name_uses.find(folded(name));
    if (found == project.name_uses.end() || found->second == 0) {
        return true;
    }
    if (!allow_own || found->second > 1 || !bit_set(project.label_map, own_address)) {
        return false;
    }
    EntryRecord own;
    find_entry_at(project, own_address, own);
    return own.result == 1 && folded(own.name) == folded(name);
}

// Recounts name_uses from every record with a nonzero name offset, replacing any counts held
// before.
void rebuild_name_index(Project& project) {
    project.name_uses.clear();
    for (int i = 1; i <= project.count; ++i) {
        const std::uint16_t offset = get_word(rec_a(project, i) + kAName);
        if (offset != 0) {
            ++project.name_uses[folded(pool_text(project.names, offset))];
        }
    }
}

// Writes record as entry record.index, or appends it when index is 0. result stays 0 when the
// array is full, the index is out of range or no name room is left, while a comment with no room
// is only dropped. An entry left with no name, reference, comment or separator is removed (or
// never added) with result 1. New entries go to count+1 unsorted, so sort_entries must run before
// lookups that need address order.
void store_entry(Project& project, EntryRecord& record) {
    record.result = 0;
    const bool is_new = record.index == 0;
    if (is_new && project.count >= kMaxEntries) {
        project.show(kArrayFullText);
        return;
    }
    if (!is_new && (record.index < 1 || record.index > project.count)) {
        return;
    }
    if (record.name.size() > kMaxNameLength) {
        record.name.resize(kMaxNameLength);
    }
    EntryRecord stored;
    if (!is_new) {
        get_entry(project, record.index, stored);
    }
    // Name: free the old one first so that it may be reused in place.
    std::uint16_t name_offset = 0;
    // Kept so the test below can tell whether freeing the old name lowered the hint.
    const std::size_t scan_before = project.name_scan_from;
    if (!stored.name.empty()) {
        // Lowering the hint to the start of the freed gap lets the search below find that same
        // place again.
        zero_text(project.names, stored.name_offset);
        clear_bit(project.label_map, stored.address);
        count_name(project, stored.name, -1);
        project.name_scan_from =
            std::min(project.name_scan_from, run_start(project.names, stored.name_offset, 1));
    }
    if (!record.name.empty()) {
        std::size_t first_short = 0;
        // needed is the name's size plus 2, and the name goes at run+1, so a stored name offset is
        // never 0.
        const long run = find_free_run(project.names, project.name_scan_from,
                                       record.name.size() + 2, first_short);
        if (run >= 0) {
            // The next hint is an earlier short gap when the search passed one, else the zero just
            // after the new name. Example: "ab" placed in a run at 10 takes bytes 11 and 12, so
            // the hint becomes 13.
            std::size_t next = first_short < static_cast<std::size_t>(run)
                                   ? first_short
                                   : static_cast<std::size_t>(run) + record.name.size() + 1;
            // The run the old name left was then the only long one below the
            // scan's old start: once the new name takes it up, the next scan
            // may begin there again instead of walking every name above.
            if (next < scan_before && first_short >= static_cast<std::size_t>(run) &&
                zero_run_length(project.names, next) < kShortestRun) {
                next = scan_before;
            }
            project.name_scan_from = next;
        }
        // The old name's place is still zero, so copying its bytes back restores the name along
        // with its label bit and count; the records themselves were not touched yet.
        if (run < 0) {
            if (!stored.name.empty()) {
                std::copy(stored.name.begin(), stored.name.end(),
                          project.names.begin() + stored.name_offset);
                set_bit(project.label_map, stored.address);
                count_name(project, stored.name, 1);
            }
            project.show(kNoNameRoomText);
            return;
        }
        name_offset = static_cast<std::uint16_t>(run + 1);
    }
    // Comment.
    std::uint16_t comment_index = 0;
    // The old comment's pool offset is its comment_index minus 1.
    if (!stored.comment.empty()) {
        zero_text(project.comments, stored.comment_index - 1u);
        project.comment_scan_from = std::min(
            project.comment_scan_from, run_start(project.comments, stored.comment_index - 1u, 0));
    }
    // The note bit stands for a comment or a separator and is set again below when the new record
    // has either.
    if (stored.index != 0 && (!stored.comment.empty() || stored.separator)) {
        clear_bit(project.note_map, stored.address);
    }
    if (!record.comment.empty()) {
        std::size_t first_short = 0;
        const long run = find_free_run(project.comments, project.comment_scan_from,
                                       record.comment.size() + 2, first_short);
        // Unlike a missing name room, this does not stop the store: the entry is saved without its
        // comment.
        if (run < 0) {
            project.show(kNoCommentRoomText);
            record.comment.clear();
        } else {
            // The comment starts at run+1 like a name, but its index is kept as offset+1 so that 0
            // can mean none.
            comment_index = static_cast<std::uint16_t>(run + 2);
            project.comment_scan_from =
                first_short < static_cast<std::size_t>(run)
                    ? first_short
                    : static_cast<std::size_t>(run) + record.comment.size() + 1;
        }
    }
    // Any table added, changed or removed makes the next sort rebuild the table map and summary.
    if (record.table_type != 0 || stored.table_type != 0) {
        project.tables_changed = true;
    }
    // partial counts as content, so an entry holding only a reference is kept.
    const bool empty =
        record.name.empty() && !record.partial && record.comment.empty() && !record.separator;
    if (empty) {
        // Removal moves the last record into the hole, which breaks address order. That is why
        // sorted_but_last is cleared, and an open address index is pointed at the moved entry's
        // new place.
        if (!is_new) {
            const int last = project.count;
            project.sorted_but_last = false;
            if (record.index != last) {
                std::copy_n(rec_a(project, last), kRecordSize, rec_a(project, record.index));
                std::copy_n(rec_b(project, last), kRecordSize, rec_b(project, record.index));
            }
            std::fill_n(rec_a(project, last), kRecordSize, 0);
            std::fill_n(rec_b(project, last), kRecordSize, 0);
            --project.count;
            if (!project.index_of.empty()) {
                project.index_of[stored.address] = 0;
                if (record.index != last) {
                    project.index_of[entry_address(project, record.index)] =
                        static_cast<std::uint16_t>(record.index);
                }
            }
        }
        record.result = 1;
        return;
    }
    // An existing entry keeps its place even when its address changes, and only sorting moves it.
    const int index = is_new ? project.count + 1 : record.index;
    std::uint8_t* a = rec_a(project, index);
    std::uint8_t* b = rec_b(project, index);
    std::uint16_t second = 0;
    // Only one meaning fits the second word: a table end wins over a partial reference, which wins
    // over a link offset.
    if (record.table_type != 0) {
        second = record.end_address;
    } else if (record.partial) {
        second = record.reference_address;
    } else if (record.link) {
        second = record.link_offset;
    }
    // A changed address breaks the order among existing entries, whereas an append is already
    // covered by sorted_but_last.
    if (!is_new && stored.address != record.address) {
        project.sorted_but_last = false;
    }
    put_word(a + kAAddress, record.address);
    put_word(a + kASecond, second);
    put_word(a + kAName, name_offset);
    b[kBFlags] = static_cast<std::uint8_t>(
        (record.partial ? kFlagPartial : 0) | (record.high_half ? kFlagHighHalf : 0) |
        (record.link ? kFlagLink : 0) | (record.zero_page ? kFlagZeroPage : 0) |
        (record.table_type & kMaskTableType));
    // width keeps 5 bits and base 3: width 8 with base 2 packs to 0x42.
    b[kBTableShape] =
        static_cast<std::uint8_t>(((record.width & 0x1F) << 3) | (record.base & 0x07));
    put_word(b + kBComment, comment_index);
    b[kBMarks] = static_cast<std::uint8_t>((record.kept_flag ? kMarkKept : 0) |
                                           (record.separator ? kMarkSeparator : 0) |
                                           (record.allow_labels ? kMarkAllowLabels : 0));
    // Both nibbles are masked to 4 bits, with kept_nibble in the high half and region_number in
    // the low half.
    b[kBRegion] = static_cast<std::uint8_t>(((record.kept_nibble & 0x0F) << 4) |
                                            (record.region_number & 0x0F));
    if (!record.name.empty()) {
        // The terminator needs no write because the found run was all zeros and is two bytes
        // longer than the name.
        std::copy(record.name.begin(), record.name.end(), project.names.begin() + name_offset);
        set_bit(project.label_map, record.address);
        count_name(project, record.name, 1);
    }
    if (comment_index != 0) {
        const std::size_t at = comment_index - 1u;
        std::copy(record.comment.begin(), record.comment.end(), project.comments.begin() + at);
        project.comments[at + record.comment.size()] = 0;
    }
    if (comment_index != 0 || record.separator) {
        set_bit(project.note_map, record.address);
    }
    if (is_new) {
        ++project.count;
    }
    // When the address index is open it follows every store: a moved entry's old address is
    // cleared and the new address points at the entry's place.
    if (!project.index_of.empty()) {
        if (!is_new && stored.address != record.address) {
            project.index_of[stored.address] = 0;
        }
        project.index_of[record.address] = static_cast<std::uint16_t>(index);
    }
    record.index = index;
    record.name_offset = name_offset;
    record.comment_index = comment_index;
    record.result = 1;
}

// A table sorted but for its last entry (a store just added it) takes the
// entry in by shifting, to place `at` (the last place when it stays);
// answers false when the table needs the full sort.
bool insert_last(Project& project, int& at) {
    const int last = project.count;
    at = last;
    if (!project.sorted_but_last) {
        return false;
    }
    // Upper-bound search over 1 to last-1, so at ends on the first entry above the new address and
    // an equal address stays after the existing ones. Example: 0x1000, 0x2000, 0x3000 with 0x1800
    // appended gives at 2, and the order becomes 0x1000, 0x1800, 0x2000, 0x3000.
    const std::uint16_t address = entry_address(project, last);
    int low = 1;  // the first entry above the address goes up one place
    int high = last;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (entry_address(project, mid) > address) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    at = low;
    if (at == last) {
        return true;
    }
    // The last record goes to place `at`; the ones from there move up one.
    auto shift_in = [&](std::vector<std::uint8_t>& records) {
        // The last record is saved first because the memmove overwrites its slot.
        std::array<std::uint8_t, kRecordSize> moved{};
        std::uint8_t* base = records.data();
        const std::size_t from = static_cast<std::size_t>(at - 1) * kRecordSize;
        const std::size_t end = static_cast<std::size_t>(last - 1) * kRecordSize;
        std::memcpy(moved.data(), base + end, kRecordSize);
        std::memmove(base + from + kRecordSize, base + from, end - from);
        std::memcpy(base + from, moved.data(), kRecordSize);
    };
    shift_in(project.record_a);
    shift_in(project.record_b);
    return true;
}

void sort_entries(Project& project) {
    // While the address index holds every entry, plain entries wait for the
    // end of the pass; tables are sorted in at once for the table map.
    if (!project.index_of.empty()) {
        // Only table changes force work now. The index is closed for the recursive full sort and
        // opened again because record places changed.
        if (!project.tables_changed) {
            return;
        }
        project.sorted_but_last = false;
        project.index_of.clear();
        sort_entries(project);
        open_address_index(project);
        return;
    }
    // A plain entry taken in by shifting leaves the table map as it is; the
    // first table entry moves up one place when the entry went before it.
    if (project.count >= 1 && project.sorted_but_last && !project.tables_changed) {
        int at = project.count;
        if (project.count >= 2) {
            insert_last(project, at);
        }
        if (project.tables.count > 0 && at < project.count && project.tables.first_index >= at) {
            ++project.tables.first_index;
        }
        return;
    }
    // With sorted_but_last set the appended entry is shifted in, and otherwise the whole range is
    // quicksorted; fewer than two entries need no sorting.
    int at = 0;
    if (project.count >= 2 && !insert_last(project, at)) {
        auto swap_entries = [&project](int i, int j) {
            std::swap_ranges(rec_a(project, i), rec_a(project, i) + kRecordSize, rec_a(project, j));
            std::swap_ranges(rec_b(project, i), rec_b(project, i) + kRecordSize, rec_b(project, j));
        };
        // Explicit stack of pending ranges; the smaller side is pushed last
        // so the stack stays logarithmic.
        std::vector<std::pair<int, int>> pending;
        pending.emplace_back(1, project.count);
        while (!pending.empty()) {
            auto [low, high] = pending.back();
            pending.pop_back();
            if (low >= high) {
                continue;
            }
            // The middle entry becomes the pivot at high. Lower addresses gather from low up, and
            // the pivot lands at store between them and the rest, with equal addresses on the
            // right side.
            swap_entries((low + high) / 2, high);
            const std::uint16_t pivot = entry_address(project, high);
            int store = low;
            for (int i = low; i < high; ++i) {
                if (entry_address(project, i) < pivot) {
                    if (i != store) {
                        swap_entries(i, store);
                    }
                    ++store;
                }
            }
            swap_entries(store, high);
            if (store - low < high - store) {
                pending.emplace_back(store + 1, high);
                pending.emplace_back(low, store - 1);
            } else {
                pending.emplace_back(low, store - 1);
                pending.emplace_back(store + 1, high);
            }
        }
    }
    // The records are now fully sorted, so the next appended entry can be shifted in.
    project.sorted_but_last = true;
    project.tables_changed = false;
    std::fill(project.table_map.begin(), project.table_map.end(), 0);
    project.tables = TableSummary{};
    // Each table marks start through its end word, or start alone when the end is lower, and the
    // 32-bit counter lets a table ending at 0xFFFF finish. first_index ends up as the
    // lowest-numbered table entry, where find_table_at stops.
    for (int i = 1; i <= project.count; ++i) {
        const std::uint8_t* b = rec_b(project, i);
        if ((b[kBFlags] & kMaskTableType) == 0) {
            continue;
        }
        const std::uint16_t start = entry_address(project, i);
        const std::uint16_t end = std::max(start, get_word(rec_a(project, i) + kASecond));
        for (std::uint32_t address = start; address <= end; ++address) {
            set_bit(project.table_map, static_cast<std::uint16_t>(address));
        }
        TableSummary& t = project.tables;
        if (t.count == 0) {
            t.first_index = i;
            t.lowest_start = start;
            t.highest_end = end;
        }
        t.lowest_start = std::min(t.lowest_start, start);
        t.highest_end = std::max(t.highest_end, end);
        ++t.count;
    }
}

// Index 0 marks no entry because entries count from 1; when two entries share an address, the
// higher index wins.
void open_address_index(Project& project) {
    project.index_of.assign(0x10000, 0);
    for (int i = 1; i <= project.count; ++i) {
        project.index_of[entry_address(project, i)] = static_cast<std::uint16_t>(i);
    }
}

void close_address_index(Project& project) {
    if (project.index_of.empty()) {
        return;
    }
    project.index_of.clear();
    // The entries appended during the pass go to their places in one sort of
    // the addresses; the records then move once each.
    std::vector<std::pair<std::uint16_t, int>> order;
    order.reserve(static_cast<std::size_t>(project.count));
    bool in_order = true;
    // The records are rearranged only when some address is lower than the one before it.
    for (int i = 1; i <= project.count; ++i) {
        const std::uint16_t address = entry_address(project, i);
        in_order = in_order && (order.empty() || order.back().first <= address);
        order.emplace_back(address, i);
    }
    if (!in_order) {
        // The stable sort keeps entries at equal addresses in their current order. Records are
        // copied from snapshots, so no slot is overwritten before it is read.
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        const std::vector<std::uint8_t> a(project.record_a);
        const std::vector<std::uint8_t> b(project.record_b);
        for (std::size_t place = 0; place < order.size(); ++place) {
            const std::size_t from =
                static_cast<std::size_t>(order[place].second - 1) * kRecordSize;
            std::copy_n(&a[from], kRecordSize, &project.record_a[place * kRecordSize]);
            std::copy_n(&b[from], kRecordSize, &project.record_b[place * kRecordSize]);
        }
    }
    project.sorted_but_last = true;
    // With the index closed, sort_entries takes its full path: insert_last finds the last entry
    // already in place, and the table map and summary are rebuilt.
    if (!in_order || project.tables_changed) {
        project.tables_changed = true;  // the table entries' places changed: map and summary again
        sort_entries(project);
    }
}

// Cheap rejects come first: no tables, an address outside the lowest start to highest end span, or
// a clear map bit. The scan then runs from the last entry down to first_index, so the covering
// table with the highest index wins, which in sorted records is the one starting nearest below
// address.
int find_table_at(const Project& project, std::uint16_t address) {
    const TableSummary& t = project.tables;
    if (t.count == 0 || address < t.lowest_start || address > t.highest_end ||
        !bit_set(project.table_map, address)) {
        return 0;
    }
    for (int i = project.count; i >= t.first_index; --i) {
        const std::uint8_t* b = rec_b(project, i);
        if ((b[kBFlags] & kMaskTableType) == 0) {
            continue;
        }
        const std::uint16_t start = entry_address(project, i);
        const std::uint16_t end = get_word(rec_a(project, i) + kASecond);
        if (address >= start && address <= std::max(start, end)) {
            return i;
        }
    }
    return 0;
}

// Stable, so regions at the same file offset keep their order; region_length takes each region's
// end from the next region, so this order matters.
void sort_regions(Project& project) {
    std::stable_sort(
        project.regions.begin(), project.regions.end(),
        [](const Region& x, const Region& y) { return x.file_offset < y.file_offset; });
}

// Only a configured project with no regions gets this single region. It starts past the two
// load-address bytes when skip_load_address is set and is mapped to start_address.
void ensure_default_region(Project& project) {
    if (!project.configured || !project.regions.empty()) {
        return;
    }
    Region region;
    region.file_offset = project.skip_load_address ? 2 : 0;
    region.code_address = project.start_address;
    region.number = 1;
    region.flags = 0x20;
    project.regions.push_back(region);
}

// A region runs to the next region's file offset or the program's end, whichever is lower, and has
// length 0 when it starts at or past that point. Example: offsets 2 and 0x102 in a 0x300-byte
// program give lengths 0x100 and 0x1FE.
std::uint32_t region_length(const Project& project, std::size_t i) {
    const std::uint32_t from = project.regions[i].file_offset;
    std::uint32_t to = static_cast<std::uint32_t>(project.program.size());
    if (i + 1 < project.regions.size()) {
        to = std::min(to, project.regions[i + 1].file_offset);
    }
    return to > from ? to - from : 0;
}

// Takes the last region in vector order whose file offset is at or below offset, which is the
// containing region when regions are sorted. The address wraps at 16 bits: a region at offset 2
// loaded at 0x0801 maps offset 10 to 0x0809. It also stores that region's type and number in the
// project.
Placement offset_to_address(Project& project, std::uint32_t offset) {
    ensure_default_region(project);
    Placement place;
    for (std::size_t i = 0; i < project.regions.size(); ++i) {
        if (project.regions[i].file_offset <= offset) {
            place.region = static_cast<int>(i);
        }
    }
    if (place.region < 0) {
        return place;
    }
    const Region& region = project.regions[static_cast<std::size_t>(place.region)];
    place.found = true;
    place.address = static_cast<std::uint16_t>(region.code_address + (offset - region.file_offset));
    place.region_start = offset == region.file_offset;
    project.current_region_type = region.flags & kRegionTypeMask;
    project.current_region_number = region.number;
    return place;
}

// Returns the first region whose address span holds address, or -1 when none does; with the region
// above, 0x0809 maps back to offset 10.
long address_to_offset(Project& project, std::uint16_t address) {
    ensure_default_region(project);
    for (std::size_t i = 0; i < project.regions.size(); ++i) {
        const Region& region = project.regions[i];
        const std::uint32_t length = region_length(project, i);
        if (address >= region.code_address &&
            static_cast<std::uint32_t>(address) < region.code_address + length) {
            return static_cast<long>(region.file_offset + (address - region.code_address));
        }
    }
    return -1;
}

// Uses the same test as address_to_offset but adds no default region, so with no regions every
// address counts as outside.
bool outside_regions(const Project& project, std::uint16_t address) {
    for (std::size_t i = 0; i < project.regions.size(); ++i) {
        const Region& region = project.regions[i];
        if (address >= region.code_address &&
            static_cast<std::uint32_t>(address) < region.code_address + region_length(project, i)) {
            return false;
        }
    }
    return true;
}

// Without regions this is the program's first byte, or its third when the load address is skipped.
std::uint32_t first_offset(const Project& project) {
    if (project.regions.empty()) {
        return project.skip_load_address ? 2 : 0;
    }
    return project.regions.front().file_offset;
}

void make_label_name(Project& project, EntryRecord& record) {
    if (record.label_kind < 0 || record.label_kind > 6) {
        record.label_kind = 0;
    }
    const char* prefix = kKindPrefixes[record.label_kind];
    // The prefix and the address in at least two ("zp_") or four hex digits.
    static constexpr char kDigits[] = "0123456789abcdef";
    // Leading zero digits are dropped down to least: 0x0042 gives "0042", or "42" when the kind is
    // kKindZeroPage.
    const int least = record.label_kind == kKindZeroPage ? 2 : 4;
    int digits = 4;
    while (digits > least && (record.address >> ((digits - 1) * 4)) == 0) {
        --digits;
    }
    std::string name = prefix;
    for (int d = digits - 1; d >= 0; --d) {
        name.push_back(kDigits[(record.address >> (d * 4)) & 0xF]);
    }
    if (name.size() > kMaxNameLength) {
        name.resize(kMaxNameLength);
    }
    // While another entry holds the name, the prefix is padded to kMaxNameLength with random
    // decimal digits and tried again. allow_own lets the entry at this address keep its own name.
    while (!name_is_free(project, name, record.address, true)) {
        name = prefix;
        while (name.size() < kMaxNameLength) {
            name.push_back(static_cast<char>('0' + next_random(project) % 10));
        }
    }
    record.name = name;
}

// Gives each memory-map row's address its map name, or with short_rom an underscore and four
// lowercase hex digits (0x1234 as "_1234"). Rows are skipped when the address already has a name
// or another entry uses the name. Returns 0 when nothing was named, 1 when some were and 2 when a
// store failed.
int assign_rom_labels(Project& project) {
    int result = 0;
    for (const MemoryMapName& row : memory_map_names()) {
        EntryRecord record;
        find_entry_at(project, row.address, record);
        if (record.result == 1 && !record.name.empty()) {
            continue;
        }
        std::string name;
        if (project.options.short_rom != 0) {
            char text[16];
            std::snprintf(text, sizeof text, "_%4.4x", row.address);
            name = text;
        } else {
            name = row.name;
        }
        if (!name_is_free(project, name, row.address, false)) {
            continue;
        }
        // An existing entry without a name keeps its comment and other fields; otherwise a fresh
        // record at the row's address is used.
        if (record.result != 1) {
            record = clear_entry_record();
            record.address = row.address;
        }
        record.name = name;
        record.zero_page = row.address < 0x100;
        record.region_number = 0;
        record.kept_flag = true;
        store_entry(project, record);
        if (record.result != 1) {
            project.show(kRomLabelsFailedText);
            sort_entries(project);
            return 2;
        }
        // Sorting after each store puts the appended entry in its place before the next row's
        // lookup.
        sort_entries(project);
        result = 1;
    }
    sort_entries(project);
    if (result == 1) {
        project.modified = true;
    }
    return result;
}

// Moves each entry whose address lies in the program's old span, old_start up to old_start plus
// the program size, by shift with 16-bit wrap, along with table end words. Partial references into
// the old span move too, whether their entry moves or not, but a moving entry whose target holds
// an entry outside the span stays put. The label and note maps are then rebuilt and a sort
// follows.
void relocate_entries(Project& project, std::uint16_t old_start, int shift) {
    if (shift == 0) {
        return;
    }
    const std::uint32_t length = static_cast<std::uint32_t>(project.program.size());
    auto inside = [&](std::uint16_t address) {
        return address >= old_start && static_cast<std::uint32_t>(address) < old_start + length;
    };
    std::vector<bool> moving(static_cast<std::size_t>(project.count) + 1, false);
    // staying_at is filled before any move, so the check sees where the unmoved entries stand.
    std::vector<bool> staying_at(0x10000, false);
    for (int i = 1; i <= project.count; ++i) {
        moving[static_cast<std::size_t>(i)] = inside(entry_address(project, i));
        if (!moving[static_cast<std::size_t>(i)]) {
            staying_at[entry_address(project, i)] = true;
        }
    }
    for (int i = 1; i <= project.count; ++i) {
        std::uint8_t* a = rec_a(project, i);
        const std::uint8_t* b = rec_b(project, i);
        const std::uint16_t address = get_word(a + kAAddress);
        if (moving[static_cast<std::size_t>(i)]) {
            const std::uint16_t target = static_cast<std::uint16_t>(address + shift);
            if (staying_at[target]) {
                continue;  // never onto an entry outside the program
            }
            put_word(a + kAAddress, target);
            if ((b[kBFlags] & kMaskTableType) != 0) {
                put_word(a + kASecond, static_cast<std::uint16_t>(get_word(a + kASecond) + shift));
            }
        }
        if ((b[kBFlags] & kFlagPartial) != 0 && inside(get_word(a + kASecond))) {
            put_word(a + kASecond, static_cast<std::uint16_t>(get_word(a + kASecond) + shift));
        }
    }
    // With sorted_but_last cleared and the address index closed, sort_entries quicksorts every
    // record and rebuilds the table map.
    project.sorted_but_last = false;
    std::fill(project.label_map.begin(), project.label_map.end(), 0);
    std::fill(project.note_map.begin(), project.note_map.end(), 0);
    for (int i = 1; i <= project.count; ++i) {
        const std::uint8_t* a = rec_a(project, i);
        const std::uint8_t* b = rec_b(project, i);
        if (get_word(a + kAName) != 0) {
            set_bit(project.label_map, get_word(a + kAAddress));
        }
        if (get_word(b + kBComment) != 0 || (b[kBMarks] & kMarkSeparator) != 0) {
            set_bit(project.note_map, get_word(a + kAAddress));
        }
    }
    sort_entries(project);
    project.modified = true;
}

}  // namespace vellum::disasm
