/*
 * Turns the program bytes into listing lines, one per call, and holds the number and text helpers
 * the listing uses. LineGenerator::start sets the file offset. Each next_line call then yields a
 * pending blank, one step of a region header, a table line or a code line, and advances the offset
 * by the line's bytes until an end-of-file line finishes the run. The region of the previous line
 * is cached between calls, so later addresses inside it need no lookup. In auto-label mode
 * code_line stores a label for each operand target through add_operand_label_checked instead of
 * building text, and auto_label_program drives that scan over the whole program.
 */
#include "disasm/line_generator.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "formats/c64_names.h"

namespace vellum::disasm {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// What the generator needs of an opcode, worked out once: the mnemonic as
// shown (lower case), the length, whether a blank line follows ("rts" and
// "jmp") and the label kind of an absolute operand.
struct ShownOpcode {
    std::string mnemonic;
    int length = 1;
    bool ends_block = false;
    int absolute_kind = kKindLabel;
};

// Built on first use and kept for the process's life; each entry copies the mnemonic from
// opcode_table in lower case, so "JSR" becomes "jsr" and its absolute operand kind becomes
// kKindSub.
const std::array<ShownOpcode, 256>& shown_opcodes() {
    static const std::array<ShownOpcode, 256> table = [] {
        std::array<ShownOpcode, 256> out;
        for (std::size_t i = 0; i < out.size(); ++i) {
            ShownOpcode& o = out[i];
            o.mnemonic = opcode_table()[i].mnemonic;
            for (char& c : o.mnemonic) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            o.length = opcode_length(static_cast<std::uint8_t>(i));
            o.ends_block = o.mnemonic == "rts" || o.mnemonic == "jmp";
            o.absolute_kind = o.mnemonic == "jsr"   ? kKindSub
                              : o.mnemonic == "jmp" ? kKindGoto
                                                    : kKindLabel;
        }
        return out;
    }();
    return table;
}

bool is_link(const Project& project, int index) {
    return (entry_flags(project, index) & kFlagLink) != 0;
}

// A label that is not a label link sits at the address.
bool plain_label_at(const Project& project, std::uint32_t address) {
    // Callers pass address + i, which can go past $FFFF; such addresses never have a label.
    if (address > 0xFFFF || !bit_set(project.label_map, static_cast<std::uint16_t>(address))) {
        return false;
    }
    const int index = entry_index_at(project, static_cast<std::uint16_t>(address));
    return index != 0 && !is_link(project, index);
}

// A named entry exists at the address: the label map says so.
bool named_entry_at(const Project& project, std::uint16_t address) {
    return bit_set(project.label_map, address);
}

// A line as new, but its texts and lists keep their room from one line to
// the next (every field of Line is set here).
void reset_line(Line& line) {
    line.kind = LineKind::kBlank;
    line.address = 0;
    line.offset = 0;
    line.region_number = 0;
    line.region_type = 0;
    line.bytes.clear();
    line.data.clear();
    line.label.clear();
    line.mnemonic.clear();
    line.prefix.clear();
    line.operand.clear();
    line.suffix.clear();
    line.comment.clear();
    line.blank_after = false;
    line.region_start = false;
    line.first_region = false;
    line.opcode = 0;
    line.mode = Mode::kImplied;
    line.has_target = false;
    line.target = 0;
    line.wraps = false;
    line.label_kind = -1;
    line.symbol.clear();
    line.table_type = 0;
    line.base = 0;
    line.items.clear();
    line.table_start = false;
    line.table_end = 0;
}

bool table_at(const Project& project, std::uint32_t address) {
    // The same 16-bit bound as plain_label_at, then the table map's bit.
    return address <= 0xFFFF && bit_set(project.table_map, static_cast<std::uint16_t>(address));
}

// The most items a byte table line holds per base: 8 in decimal, 4 in binary, 6 in octal or
// signed, 10 in hex and any other base.
int byte_table_width(int base) {
    switch (base) {
        case kBaseDecimal:
            return 8;
        case kBaseBinary:
            return 4;
        case kBaseOctal:
        case kBaseSigned:
            return 6;
        default:
            return 10;
    }
}

}  // namespace

std::string hex_byte(unsigned value) {
    // Only the low 8 bits are shown, in lower case: 0x1A5 gives "$a5".
    return {'$', kHexDigits[(value >> 4) & 0xF], kHexDigits[value & 0xF]};
}

std::string hex_word(unsigned value) {
    return {'$', kHexDigits[(value >> 12) & 0xF], kHexDigits[(value >> 8) & 0xF],
            kHexDigits[(value >> 4) & 0xF], kHexDigits[value & 0xF]};
}

void auto_label_program(Project& project) {
    // The address index stays open for the whole scan; the loop ends at the end-of-file line or at
    // the first label that could not be stored.
    open_address_index(project);
    LineGenerator generator(project, LineMode::kAutoLabel);
    generator.start(first_offset(project));
    Line line;
    while (generator.next_line(line) && !generator.label_failed()) {
    }
    close_address_index(project);
}

std::string format_number(std::uint32_t value, int size, int base) {
    char text[24];
    const bool word = size == 2;
    // The value is cut to its size first, so 0x1FF as a byte is treated as $FF.
    value &= word ? 0xFFFFu : 0xFFu;
    switch (base) {
        case kBaseDecimal:
            std::snprintf(text, sizeof text, " %u", value);
            return text;
        case kBaseBinary: {
            std::string out = "%";
            for (int bit = word ? 15 : 7; bit >= 0; --bit) {
                out.push_back(((value >> bit) & 1u) != 0 ? '1' : '0');
            }
            return out;
        }
        case kBaseOctal:
            // Byte $FF gives "@377" and word $FFFF gives "@177777".
            std::snprintf(text, sizeof text, word ? "@%6.6o" : "@%3.3o", value);
            return text;
        case kBaseSigned: {
            // Values above $7F (bytes) or $7FFF (words) show as negative two's complement: byte
            // $FE gives magnitude $100 - $FE = 2, shown " -2"; non-negative decimal forms carry a
            // leading blank instead of a sign.
            const bool negative = value > (word ? 0x7FFFu : 0x7Fu);
            const unsigned magnitude = negative ? (word ? 0x10000u : 0x100u) - value : value;
            std::snprintf(text, sizeof text, " %s%u", negative ? "-" : "", magnitude);
            return text;
        }
        default:
            return word ? hex_word(value) : hex_byte(value);
    }
}

// Works on the record in place and returns true when width, base or allow_labels differ from what
// the record held on entry.
bool normalise_table(EntryRecord& record) {
    const EntryRecord before = record;
    // Any base past kBaseSigned is taken as hex.
    if (record.base > kBaseSigned) {
        record.base = kBaseHex;
    }
    if (record.table_type == kTableFont) {
        record.width = 1;
        record.base = kBaseBinary;
    } else if (record.table_type == kTableSprite) {
        record.width = 3;
        record.base = kBaseBinary;
    }
    const bool words = record.table_type == kTableWords || record.table_type == kTableDoubleBytes;
    if (!words) {
        record.allow_labels = false;
    }
    int maximum = 0;
    if (record.table_type == kTableBytes) {
        maximum = byte_table_width(record.base);
    } else if (record.table_type == kTableText) {
        maximum = 30;
    } else if (words) {
        if (record.allow_labels) {
            maximum = 6;
        } else if (record.base == kBaseHex) {
            maximum = 12;
        } else if (record.base == kBaseBinary) {
            maximum = 4;
        } else {
            maximum = 10;
        }
        // Word tables round an odd width up to whole words before the cap, so width 5 in hex
        // becomes 6; every word maximum is even, so the result stays even.
        if (record.width % 2 != 0) {
            ++record.width;
        }
    }
    // A width of 0 or above the maximum takes the maximum, so a decimal byte table with width 0
    // gets 8; font and sprite tables have no maximum and keep 1 and 3.
    if (maximum != 0 && (record.width == 0 || record.width > maximum)) {
        record.width = maximum;
    }
    return record.width != before.width || record.base != before.base ||
           record.allow_labels != before.allow_labels;
}

long parse_hex(const std::string& text) {
    std::size_t i = 0;
    // Leading blanks and dollar signs are skipped in any mix, so "  $c000" gives 49152; an empty
    // remainder, any other character (trailing blanks included) or a value over $FFFF gives -1.
    while (i < text.size() && (text[i] == ' ' || text[i] == '$')) {
        ++i;
    }
    if (i == text.size()) {
        return -1;
    }
    long value = 0;
    for (; i < text.size(); ++i) {
        const int c = std::tolower(static_cast<unsigned char>(text[i]));
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return -1;
        }
        value = value * 16 + digit;
        // Checked after each digit, so the value never grows past five hex digits.
        if (value > 0xFFFF) {
            return -1;  // addresses are 16 bits
        }
    }
    return value;
}

// Looks for the pattern at every position of the line, case-insensitively, with '?' matching any
// one character; reaching the pattern's end or a '*' ends the comparison as a match, so "lda*"
// matches any line containing "lda". An empty line matches only an empty pattern, and an empty
// pattern matches any non-empty line at its first position.
bool match_pattern(const std::string& line, const std::string& pattern) {
    if (line.empty()) {
        return pattern.empty();
    }
    for (std::size_t start = 0; start < line.size(); ++start) {
        std::size_t l = start;
        std::size_t p = 0;
        bool matched = false;
        while (true) {
            if (p == pattern.size() || pattern[p] == '*') {
                matched = true;
                break;
            }
            if (l == line.size()) {
                break;
            }
            if (pattern[p] != '?' && std::tolower(static_cast<unsigned char>(pattern[p])) !=
                                         std::tolower(static_cast<unsigned char>(line[l]))) {
                break;
            }
            ++p;
            ++l;
        }
        if (matched) {
            return true;
        }
    }
    return false;
}

// Font and sprite tables are written as bytes; text_option 1 picks ".text" and any other value
// ".asc"; an unknown type gives an empty string, which table_line replaces with ".byte".
std::string table_pseudo_op(int type, int text_option) {
    switch (type) {
        case kTableBytes:
        case kTableFont:
        case kTableSprite:
            return ".byte";
        case kTableText:
            return text_option == 1 ? ".text" : ".asc";
        case kTableWords:
            return ".word";
        case kTableDoubleBytes:
            return ".dbyte";
        default:
            return "";
    }
}

std::string region_type_name(int type) {
    if (type == kRegionC64) {
        return "C64 memory";
    }
    if (type == kRegionDrive) {
        return "1541 drive code";
    }
    return "";
}

// Returns false as soon as a store fails (result not 1), which the auto-label scan uses to stop.
// An address that is already named is left as it is; an unnamed entry found there, such as a
// comment, gets a name and keeps its other fields.
bool add_operand_label_checked(Project& project, std::uint16_t address, int kind, bool zero_page,
                               bool pointer) {
    EntryRecord record;
    if (!named_entry_at(project, address)) {
        find_entry_at(project, address, record);
        if (record.result != 1) {
            record = clear_entry_record();
            record.address = address;
        }
        record.label_kind = kind;
        make_label_name(project, record);
        record.zero_page = zero_page;
        record.link = false;
        record.link_offset = 0;
        store_entry(project, record);
        if (record.result != 1) {
            return false;
        }
        sort_entries(project);
    }
    if (!pointer) {
        return true;
    }
    // For a pointer operand the byte after the target gets a link entry of offset 1, so
    // operand_label shows it as name+1: jmp ($0300) also makes the entry at $0301 a link to $0300.
    // The address wraps from $FFFF to $0000.
    const std::uint16_t next = static_cast<std::uint16_t>(address + 1);
    const int at_next = named_entry_at(project, next) ? entry_index_at(project, next) : 0;
    // A link already there is kept as it is, whatever its offset.
    if (at_next != 0 && is_link(project, at_next)) {
        return true;
    }
    find_entry_at(project, next, record);
    // An entry that already has a name keeps that name and is only turned into a link.
    if (record.result != 1 || record.name.empty()) {
        if (record.result != 1) {
            record = clear_entry_record();
            record.address = next;
        }
        record.label_kind = kind;
        make_label_name(project, record);
        record.zero_page = zero_page;
    }
    record.link = true;
    record.link_offset = 1;
    store_entry(project, record);
    if (record.result != 1) {
        return false;
    }
    sort_entries(project);
    return true;
}

void add_operand_label(Project& project, std::uint16_t address, int kind, bool zero_page,
                       bool pointer) {
    add_operand_label_checked(project, address, kind, zero_page, pointer);
}

LineGenerator::LineGenerator(Project& project, LineMode mode) : project_(project), mode_(mode) {}

void LineGenerator::start(std::uint32_t offset) {
    offset_ = offset;
    blank_pending_ = false;
    last_blank_ = false;
    header_step_ = 0;
    // All-ones values: no offset equals header_offset_ and none is above region_from_, so the
    // first next_line looks its region up and starts a fresh header.
    header_offset_ = 0xFFFFFFFF;
    region_from_ = 0xFFFFFFFF;
    region_to_ = 0;
    finished_ = false;
    label_failed_ = false;
}

// The region's data runs to the next region start in the file, or to the end of the program: with
// regions at file offsets 2 and 300 and a 500-byte program, offset 10 gives 300 and offset 300
// gives 500.
std::uint32_t LineGenerator::region_limit(std::uint32_t offset) const {
    std::uint32_t limit = static_cast<std::uint32_t>(project_.program.size());
    for (const Region& region : project_.regions) {
        if (region.file_offset > offset && region.file_offset < limit) {
            limit = region.file_offset;
        }
    }
    return limit;
}

// Gives the operand's label text: the plain name, "master+distance" for a label link, or an empty
// string when the map has no bit there, the entry has no name, or a link chain breaks.
std::string LineGenerator::operand_label(std::uint16_t address) {
    if (!bit_set(project_.label_map, address)) {
        return "";
    }
    const int index = entry_index_at(project_, address);
    if (index == 0) {
        return "";
    }
    const std::string_view name = entry_name(project_, index);
    if (name.empty()) {
        return "";
    }
    if (!is_link(project_, index)) {
        return std::string(name);
    }
    // A link whose master is a link itself counts from that one's master.
    unsigned distance = 0;
    int master = index;
    // At most 16 steps, with the distances added up: $0302 linked by 1 to $0301, which is linked
    // by 1 to $0300 named "vec", gives "vec+2"; a chain still on a link after 16 steps gives an
    // empty string.
    for (int step = 0;
         step < 16 && is_link(project_, master) && entry_second(project_, master) != 0; ++step) {
        distance += entry_second(project_, master);
        const std::uint16_t at = static_cast<std::uint16_t>(address - distance);
        master = entry_index_at(project_, at);
        if (master == 0 || entry_name(project_, master).empty()) {
            return "";
        }
    }
    if (is_link(project_, master) || distance > 0xFFFF) {
        return "";
    }
    std::string text(entry_name(project_, master));
    text += '+';
    text += std::to_string(distance);
    return text;
}

bool LineGenerator::next_line(Line& line) {
    reset_line(line);
    if (finished_) {
        return false;
    }
    const std::uint32_t size = static_cast<std::uint32_t>(project_.program.size());
    // A pending blank is a line of its own and does not move the offset; setting last_blank_ keeps
    // a following region header from adding a second blank.
    if (blank_pending_) {
        blank_pending_ = false;
        last_blank_ = true;
        line.kind = LineKind::kBlank;
        line.offset = offset_;
        return true;
    }
    Placement place;
    // offset_ must be strictly above region_from_, so a region's first byte always goes through
    // offset_to_address, which reports region_start for the header. Otherwise the address is
    // derived: a region at file offset 2 loading at $0801 gives $0809 for offset 10.
    if (offset_ < size && offset_ > region_from_ && offset_ < region_to_) {
        // Inside the region of the line before, past its first byte.
        place.found = true;
        place.region = region_index_;
        place.address = static_cast<std::uint16_t>(region_address_ + (offset_ - region_from_));
        project_.current_region_type = region_type_;
        project_.current_region_number = region_number_;
    } else if (offset_ < size) {
        place = offset_to_address(project_, offset_);
        // An offset outside every region restarts at first_offset, the first offset that belongs
        // to a region.
        if (!place.found) {
            offset_ = first_offset(project_);
            if (offset_ < size) {
                place = offset_to_address(project_, offset_);
            }
        }
        if (place.found) {
            const Region& region = project_.regions[static_cast<std::size_t>(place.region)];
            region_index_ = place.region;
            region_from_ = region.file_offset;
            region_to_ = region_limit(offset_);
            region_address_ = region.code_address;
            region_type_ = project_.current_region_type;
            region_number_ = project_.current_region_number;
        }
    }
    // The end-of-file line comes only once; every later call returns false.
    if (offset_ >= size || !place.found) {
        line.kind = LineKind::kEndOfFile;
        line.offset = offset_;
        finished_ = true;
        return true;
    }
    line.offset = offset_;
    line.address = place.address;
    line.region_number = project_.current_region_number;
    line.region_type = project_.current_region_type;
    // The header takes up to three calls at the same offset, since none of them advances it: a
    // blank (left out when the line before was blank), the origin line, then a blank. header_step_
    // restarts only when a different region-start offset arrives.
    if (place.region_start) {
        if (header_offset_ != offset_) {
            header_offset_ = offset_;
            header_step_ = 0;
        }
        if (header_step_ == 0) {
            header_step_ = 1;
            if (!last_blank_) {
                last_blank_ = true;
                line.kind = LineKind::kBlank;
                return true;
            }
        }
        if (header_step_ == 1) {
            header_step_ = 2;
            const Region& region = project_.regions[static_cast<std::size_t>(place.region)];
            line.kind = LineKind::kOrigin;
            line.region_start = true;
            line.first_region = place.region == 0;
            // The origin line reads "* = $0801" when origin_star is 1, else "org = $0801".
            line.label = project_.options.origin_star == 1 ? "*" : "org";
            line.mnemonic = "=";
            line.operand = hex_word(region.code_address);
            line.comment = region_type_name(region.flags & kRegionTypeMask);
            last_blank_ = false;
            return true;
        }
        if (header_step_ == 2) {
            header_step_ = 3;
            last_blank_ = true;
            line.kind = LineKind::kBlank;
            return true;
        }
    }
    // Lines never reach past the region's data, so the next region's bytes always start their own
    // line.
    const std::uint32_t limit = region_to_;
    const int table = find_table_at(project_, place.address);
    if (table != 0) {
        table_line(line, table, place.address, limit);
    } else {
        code_line(line, place.address, limit);
    }
    // The auto-label scan shows nothing: no label or comment texts.
    const bool shown = mode_ != LineMode::kAutoLabel;
    const bool labelled = shown && bit_set(project_.label_map, place.address);
    const bool noted = shown && bit_set(project_.note_map, place.address);
    const int entry = labelled || noted ? entry_index_at(project_, place.address) : 0;
    if (labelled && entry != 0) {
        line.label = entry_name(project_, entry);
    }
    if (noted && entry != 0) {
        line.comment = entry_comment(project_, entry);
        if (entry_separator(project_, entry)) {
            line.blank_after = true;
        }
    }
    // The offset moves only here, by the bytes the line took; a blank_after from the code, the
    // table or the comment's separator becomes a pending blank line for the next call.
    offset_ += static_cast<std::uint32_t>(line.bytes.size());
    last_blank_ = false;
    blank_pending_ = line.blank_after;
    return true;
}

void LineGenerator::code_line(Line& line, std::uint16_t address, std::uint32_t limit) {
    const std::vector<std::uint8_t>& program = project_.program;
    const std::uint8_t opcode = program[offset_];
    const Opcode& op = opcode_table()[opcode];
    const ShownOpcode& shown = shown_opcodes()[opcode];
    int length = shown.length;
    bool unknown = false;
    // If an operand byte carries a plain label or a table-map bit, it would be hidden inside the
    // instruction, so the opcode is shown as one unknown byte and that address starts its own
    // line.
    if (length > 1) {
        for (int i = 1; i < length; ++i) {
            if (plain_label_at(project_, address + static_cast<std::uint32_t>(i)) ||
                table_at(project_, address + static_cast<std::uint32_t>(i))) {
                unknown = true;
            }
        }
        if (unknown) {
            length = 1;
        }
    }
    if (!unknown) {
        if (mode_ != LineMode::kAutoLabel) {
            line.mnemonic = shown.mnemonic;
        }
        line.blank_after = shown.ends_block;
        // Undocumented opcodes are decoded only when project_.illegal is set.
        if (!project_.illegal && op.undocumented) {
            unknown = true;
            length = 1;
            line.blank_after = false;
        }
    }
    // An instruction running past the region's data is shown as unknown, holding all the bytes
    // left in the region.
    const std::uint32_t available = limit - offset_;
    if (!unknown && static_cast<std::uint32_t>(length) > available) {
        unknown = true;
        length = static_cast<int>(available);
        line.blank_after = false;
    }
    line.opcode = opcode;
    for (int i = 0; i < length; ++i) {
        const std::uint8_t byte = program[offset_ + static_cast<std::uint32_t>(i)];
        line.bytes.push_back(byte);
        if (mode_ == LineMode::kAutoLabel) {
            continue;
        }
        if (i != 0) {
            line.data.push_back(' ');
        }
        line.data.push_back(kHexDigits[byte >> 4]);
        line.data.push_back(kHexDigits[byte & 0xF]);
    }
    if (unknown) {
        line.kind = LineKind::kUnknown;
        line.mnemonic = "???";
        line.mode = Mode::kImplied;
        return;
    }
    line.kind = LineKind::kCode;
    line.mode = op.mode;
    const std::uint8_t low = length > 1 ? line.bytes[1] : 0;
    const std::uint16_t word =
        length > 2 ? static_cast<std::uint16_t>(low | (line.bytes[2] << 8)) : low;
    switch (op.mode) {
        case Mode::kAccumulator:
            line.operand = "a";
            return;
        case Mode::kImplied:
            return;
        case Mode::kImmediate: {
            line.prefix = "#";
            line.operand = hex_byte(low);
            const int entry = entry_index_at(project_, address);
            // A partial label on the instruction's own address replaces the immediate byte with a
            // half of its reference: lda #$c0 with a high-half partial label referring to $c000
            // named "screen" shows "#>screen". The referred entry must have a name and the half
            // must still equal the operand byte.
            if (entry != 0 && (entry_flags(project_, entry) & kFlagPartial) != 0) {
                const bool high_half = (entry_flags(project_, entry) & kFlagHighHalf) != 0;
                const std::uint16_t reference = entry_second(project_, entry);
                const int target = entry_index_at(project_, reference);
                const std::uint8_t half =
                    static_cast<std::uint8_t>(high_half ? reference >> 8 : reference & 0xFF);
                if (target != 0 && !entry_name(project_, target).empty() && half == low) {
                    line.symbol = high_half ? ">" : "<";
                    line.symbol += entry_name(project_, target);
                    line.operand = line.symbol;
                }
            }
            return;
        }
        default:
            break;
    }
    bool zero_page = false;
    bool pointer = false;
    int kind = kKindLabel;
    std::uint16_t target = word;
    switch (op.mode) {
        case Mode::kAbsolute:
            // Only absolute mode takes the mnemonic's kind, so jsr gives a subroutine label and
            // jmp a goto label; jmp ($xxxx) is indirect and keeps the plain label kind.
            kind = shown.absolute_kind;
            break;
        case Mode::kAbsoluteX:
            line.suffix = ",x";
            break;
        case Mode::kAbsoluteY:
            line.suffix = ",y";
            break;
        case Mode::kIndirect:
            line.prefix = "(";
            line.suffix = ")";
            pointer = true;
            break;
        case Mode::kZeroPage:
            zero_page = true;
            kind = kKindZeroPage;
            break;
        case Mode::kZeroPageX:
            zero_page = true;
            kind = kKindZeroPage;
            line.suffix = ",x";
            break;
        case Mode::kZeroPageY:
            zero_page = true;
            kind = kKindZeroPage;
            line.suffix = ",y";
            break;
        case Mode::kIndirectX:
            zero_page = true;
            pointer = true;
            kind = kKindZeroPage;
            line.prefix = "(";
            line.suffix = ",x)";
            break;
        case Mode::kIndirectY:
            zero_page = true;
            pointer = true;
            kind = kKindZeroPage;
            line.prefix = "(";
            line.suffix = "),y";
            break;
        case Mode::kRelative: {
            // The branch counts from the next instruction: at $1000 an offset of $FE (-2) reaches
            // $1000 and is a loop, while $10 reaches $1012 and is a skip; a reach outside
            // $0000-$FFFF wraps and sets wraps.
            const long reach = static_cast<long>(address) + 2 + static_cast<std::int8_t>(low);
            line.wraps = reach < 0 || reach > 0xFFFF;
            target = static_cast<std::uint16_t>(reach & 0xFFFF);
            kind = target <= address ? kKindLoop : kKindSkip;
            break;
        }
        default:
            break;
    }
    line.has_target = true;
    line.target = target;
    line.label_kind = kind;
    if (mode_ == LineMode::kAutoLabel) {
        // The scan keeps no text: the labels are all it makes.
        if (!label_failed_ &&
            !add_operand_label_checked(project_, target, kind, zero_page, pointer)) {
            // Only the first failure is recorded; auto_label_program stops the scan when it sees
            // it.
            label_failed_ = true;
        }
        return;
    }
    line.symbol = operand_label(target);
    if (!line.symbol.empty()) {
        line.operand = line.symbol;
    } else {
        // Without a label, zero-page operands show two hex digits and the others four.
        line.operand = zero_page ? hex_byte(target) : hex_word(target);
    }
}

void LineGenerator::table_line(Line& line, int table_index, std::uint16_t address,
                               std::uint32_t limit) {
    EntryRecord table;
    get_entry(project_, table_index, table);
    // The entry is normalised in a local copy for this line only; nothing is stored back here.
    normalise_table(table);
    const std::vector<std::uint8_t>& program = project_.program;
    line.kind = LineKind::kTable;
    line.table_type = table.table_type;
    line.base = table.base;
    line.table_end = table.end_address;
    line.table_start = address == table.address;
    if (line.table_start) {
        char text[12];
        // The table's first line carries "tab-" and its end address in hex as its data text.
        std::snprintf(text, sizeof text, "tab-%4.4x", table.end_address);
        line.data = text;
    }
    int type = table.table_type;
    // Font and sprite tables are emitted as bytes; their own types still set the 8- and 64-byte
    // breaks below.
    if (type != kTableText && type != kTableWords && type != kTableDoubleBytes) {
        type = kTableBytes;
    }
    int width = table.width;
    if (width == 0) {
        width = byte_table_width(table.base);
    }
    std::uint32_t offset = offset_;
    std::uint32_t at = address;
    std::string text;
    bool quote_open = false;
    bool ended_by_zero = false;
    auto append_item = [&](const std::string& item) {
        if (quote_open) {
            text += "\"";
            quote_open = false;
        }
        if (!text.empty()) {
            text += ",";
        }
        text += item;
    };
    // Each pass takes one item; the line ends at the end of the region's data, past $FFFF, or at
    // one of the breaks below.
    while (offset < limit && at <= 0xFFFF) {
        // A plain label inside the table starts a new line, with a blank after this one; on the
        // line's first byte the label is the line's own.
        if (!line.bytes.empty() && plain_label_at(project_, at)) {
            line.blank_after = true;
            break;
        }
        const std::uint8_t value = program[offset];
        if (type == kTableWords || type == kTableDoubleBytes) {
            // A word that would pass the table's end, the region's data or a label on its second
            // byte cannot be formed: it ends the line when items are already there, and otherwise
            // this line becomes a one-byte .byte line.
            const bool short_item = at + 1 > table.end_address || offset + 1 >= limit ||
                                    plain_label_at(project_, at + 1);
            if (short_item) {
                if (!line.items.empty()) {
                    break;
                }
                type = kTableBytes;
                line.table_type = kTableBytes;
                line.items.push_back(TableItem{value, 1, ""});
                line.bytes.push_back(value);
                append_item(format_number(value, 1, table.base));
                ++offset;
                ++at;
            } else {
                const std::uint8_t second = program[offset + 1];
                // Words are little-endian and double bytes big-endian, so bytes $00 $c0 give .word
                // $c000 but .dbyte $00c0.
                const std::uint16_t word = type == kTableWords
                                               ? static_cast<std::uint16_t>(value | (second << 8))
                                               : static_cast<std::uint16_t>((value << 8) | second);
                TableItem item{word, 2, ""};
                if (table.allow_labels) {
                    item.symbol = operand_label(word);
                }
                append_item(item.symbol.empty() ? format_number(word, 2, table.base) : item.symbol);
                line.items.push_back(item);
                line.bytes.push_back(value);
                line.bytes.push_back(second);
                offset += 2;
                at += 2;
            }
        } else if (type == kTableText) {
            line.items.push_back(TableItem{value, 1, ""});
            line.bytes.push_back(value);
            ++offset;
            ++at;
            // A zero byte is written as the item "$00" and ends the line; bytes below $20 and the
            // double quote become hex items; any other byte joins an open quoted run.
            if (value == 0) {
                append_item("$00");
                ended_by_zero = true;
            } else if (value < 0x20 || value == '"') {
                append_item(hex_byte(value));
            } else {
                if (!quote_open) {
                    if (!text.empty()) {
                        text += ",";
                    }
                    text += "\"";
                    quote_open = true;
                }
                text.push_back(static_cast<char>(value));
            }
        } else {
            line.items.push_back(TableItem{value, 1, ""});
            line.bytes.push_back(value);
            append_item(format_number(value, 1, table.base));
            ++offset;
            ++at;
        }
        const std::uint32_t done = at - table.address;
        // at is one past the last byte taken and end_address is inclusive, so a table from $2000
        // to $2003 ends after its fourth byte, when at is $2004.
        if (at - 1 >= table.end_address) {
            line.blank_after = true;
            break;
        }
        if (ended_by_zero) {
            break;
        }
        // done counts bytes from the table's start, so font lines break every 8 bytes and sprite
        // lines every 64, aligned to the table rather than to the line.
        if (table.table_type == kTableFont && done % 8 == 0) {
            line.blank_after = true;
            break;
        }
        if (table.table_type == kTableSprite && done % 64 == 0) {
            line.blank_after = true;
            break;
        }
        // Text lines are measured by their characters, quotes and commas included, and end once
        // they pass the width; other lines end when their byte count reaches it.
        if (type == kTableText ? text.size() > static_cast<std::size_t>(width)
                               : line.bytes.size() >= static_cast<std::size_t>(width)) {
            break;
        }
    }
    if (quote_open) {
        text += "\"";
    }
    line.mnemonic = table_pseudo_op(line.table_type, project_.options.text_dot_text);
    if (line.mnemonic.empty()) {
        line.mnemonic = ".byte";
    }
    // On the screen, text is mapped through the display table after quoting, so every character of
    // the operand text, quotes and commas included, goes through it.
    if (mode_ == LineMode::kScreen && line.table_type == kTableText) {
        const std::array<std::uint8_t, 256>& shown =
            formats::display_table(project_.options.show_lowercase != 0);
        for (char& c : text) {
            c = static_cast<char>(shown[static_cast<std::uint8_t>(c)]);
        }
    }
    line.operand = text;
    if (line.bytes.empty()) {
        // A table line that could not take a byte: fall back to one data byte.
        line.bytes.push_back(program[offset_]);
        line.items.push_back(TableItem{program[offset_], 1, ""});
        line.operand = format_number(program[offset_], 1, table.base);
        line.table_type = kTableBytes;
        line.mnemonic = ".byte";
    }
}

}  // namespace vellum::disasm
