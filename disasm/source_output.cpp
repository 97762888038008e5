/*
 * Turns a project into assembler source. render_source feeds each line from a LineGenerator to a
 * SourceBuilder, which writes it in the native or a chosen assembler's syntax. The text goes
 * through a Writer, which encodes it for the output format: PETSCII lines ending in 0x0D, a C64
 * program of linked numbered lines, or plain text with the chosen line ending. The builder must be
 * called in order: collect_names, preamble, equates, the lines, then finish. Once the Writer
 * fails, put writes nothing more and the run ends without the final link.
 */
#include "disasm/source_output.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_set>

namespace vellum::disasm {

namespace {

constexpr std::uint8_t kRowCutMark = 0x10;
constexpr int kCommentColumn = 53;
constexpr int kLabelColumnWidth = 9;
// A program file starts with this load address, and its first line's link is counted from it.
constexpr std::uint16_t kBasicStart = 0x0801;
constexpr unsigned kLastLineNumber = 63999;

std::string trim_left(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    return text.substr(i);
}

bool dialect_active(const OutputChoice& choice) {
    // Dialects apply only to text output in styles 0 to 2; every other choice is written in the
    // native form.
    return choice.dialect != kDialectNative && choice.format == kFormatText && choice.style <= 2;
}

// The dialect's form of a mnemonic.
std::string dialect_mnemonic(const std::string& mnemonic, int dialect) {
    // Reached only for non-native dialects, and each of them writes hlt as jam.
    if (mnemonic == "hlt") {
        return "jam";
    }
    if (dialect == kDialectAcme || dialect == kDialectCa65) {
        if (mnemonic == "shs") {
            return "tas";
        }
        if (mnemonic == "isb") {
            return "isc";
        }
    }
    if (dialect == kDialectCa65) {
        if (mnemonic == "asr") {
            return "alr";
        }
        if (mnemonic == "sbx") {
            return "axs";
        }
        if (mnemonic == "lxa") {
            return "lax";
        }
    }
    return mnemonic;
}

std::string bytes_op(int dialect) {
    return dialect == kDialectAcme ? "!byte" : ".byte";
}

// One item of a table in the dialect's number syntax.
std::string dialect_number(std::uint32_t value, int size, int base, int dialect) {
    // Only ACME gets octal, with a "&" prefix and the value masked to the item's size: 8 gives
    // "&10". Other dialects fall back to hex.
    if (base == kBaseOctal) {
        if (dialect == kDialectAcme) {
            char text[16];
            std::snprintf(text, sizeof text, "&%o", value & (size == 2 ? 0xFFFFu : 0xFFu));
            return text;
        }
        return format_number(value, size, kBaseHex);
    }
    if (base == kBaseSigned && dialect == kDialectCa65) {
        const std::string number = trim_left(format_number(value, size, base));
        // ca65 wraps a negative value to the item's size: "-3" as a byte becomes "<(-3)", and as a
        // word ".loword(-3)".
        if (number[0] == '-') {
            return size == 2 ? ".loword(" + number + ")" : "<(" + number + ")";
        }
        return number;
    }
    return trim_left(format_number(value, size, base));
}

// Encodes each line for the chosen output format. For a program file, it tracks the address of the
// next line link and the last line number used.
struct Writer {
    Project& project;
    const OutputChoice& choice;
    std::vector<std::uint8_t>& out;
    std::string& error;
    unsigned line_number = 0;
    std::uint32_t link = kBasicStart;
    bool first_line = true;
    bool failed = false;

    // `lower_first`: code, table and origin lines are lower-cased before the
    // PETSCII conversion.
    void put(const std::string& text, bool lower_first) {
        if (failed) {
            return;
        }
        switch (choice.format) {
            case kFormatSeq: {
                const std::string petscii = to_petscii(text, lower_first);
                out.insert(out.end(), petscii.begin(), petscii.end());
                out.push_back(0x0D);
                return;
            }
            case kFormatPrg: {
                // An empty line is written as ";", so that every program line has a body.
                const std::string body = text.empty() ? ";" : to_petscii(text, lower_first);
                const unsigned number = first_line
                                            ? static_cast<unsigned>(choice.start_line)
                                            : line_number + static_cast<unsigned>(choice.increment);
                // Each line takes 2 link bytes, 2 number bytes, its body and a closing 0. Example:
                // the first line at $0801 with an 8-byte body links to $0801 + 13 = $080E.
                const std::uint32_t next = link + static_cast<std::uint32_t>(body.size()) + 5;
                // Either limit fails the whole output, and `error` explains why; from then on, put
                // writes nothing.
                if (next > 0xFFFF || number > kLastLineNumber) {
                    error =
                        "\xF7"
                        "CThe C64 program would pass " +
                        std::string(next > 0xFFFF ? "$FFFF." : "line 63999.") +
                        "\nThe output was not written.";
                    failed = true;
                    return;
                }
                first_line = false;
                line_number = number;
                link = next;
                out.push_back(static_cast<std::uint8_t>(next & 0xFF));
                out.push_back(static_cast<std::uint8_t>(next >> 8));
                out.push_back(static_cast<std::uint8_t>(number & 0xFF));
                out.push_back(static_cast<std::uint8_t>(number >> 8));
                out.insert(out.end(), body.begin(), body.end());
                out.push_back(0);
                return;
            }
            default:
                out.insert(out.end(), text.begin(), text.end());
                // Line ending 0 writes CR LF, 1 writes CR alone, and anything else writes LF.
                if (choice.line_ending == 0) {
                    out.push_back('\r');
                    out.push_back('\n');
                } else if (choice.line_ending == 1) {
                    out.push_back('\r');
                } else {
                    out.push_back('\n');
                }
        }
    }
};

// Label field, body and comment joined by style, into `text`.
void compose_into(std::string& text, const std::string& label, const std::string& body,
                  const std::string& comment, int style) {
    text.clear();
    // Style 2 pads the label to 9 columns with at least one space after it: "loop" takes 9
    // characters, and a 10-character label takes 11. Style 1 indents unlabelled lines by two
    // spaces.
    if (style == 2) {
        text = label;
        text.resize(std::max<std::size_t>(kLabelColumnWidth, label.size() + 1), ' ');
    } else if (!label.empty()) {
        text = label;
        text += ' ';
    } else if (style == 1) {
        text = "  ";
    }
    text += body;
    if (!comment.empty()) {
        text += " ;";
        text += comment;
    }
}

std::string compose(const std::string& label, const std::string& body, const std::string& comment,
                    int style) {
    std::string text;
    compose_into(text, label, body, comment, style);
    return text;
}

// The names already defined in the source, without regard to case. Names
// of up to eight characters (all the entry table holds) are kept packed
// in one word each in an open table; longer ones in a set of their own.
class NameSet {
  public:
    // The slot count is a power of two, at least 64 and at least twice `expected`, so masking can
    // stand in for a modulo.
    explicit NameSet(std::size_t expected) {
        std::size_t size = 64;
        while (size < expected * 2) {
            size *= 2;
        }
        slots_.assign(size, 0);
    }
    // True when the name was not there yet.
    bool insert(const std::string& name) {
        // Names longer than a 64-bit word are lower-cased and kept in `longer_`.
        if (name.size() > sizeof(std::uint64_t)) {
            std::string folded = name;
            for (char& c : folded) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            return longer_.insert(folded).second;
        }
        std::uint64_t key = 0;
        for (char c : name) {
            // Packs the lower-cased bytes into one word. Only an empty name gives key 0, which
            // marks a free slot.
            key = (key << 8) |
                  static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (key == 0) {
            return false;  // no empty names
        }
        // Growing at half full keeps free slots in the table, so the linear probe in place always
        // ends.
        if (used_ * 2 >= slots_.size()) {
            grow();
        }
        return place(key);
    }

  private:
    bool place(std::uint64_t key) {
        const std::size_t mask = slots_.size() - 1;
        // A multiplicative hash, shifted and masked to the table size, then linear probing.
        for (std::size_t at = (key * 0x9E3779B97F4A7C15ull) >> 20 & mask;; at = (at + 1) & mask) {
            if (slots_[at] == key) {
                return false;
            }
            if (slots_[at] == 0) {
                slots_[at] = key;
                ++used_;
                return true;
            }
        }
    }
    // Doubles the table and places every stored key again, since each key's slot depends on the
    // mask.
    void grow() {
        std::vector<std::uint64_t> old = std::move(slots_);
        slots_.assign(old.size() * 2, 0);
        used_ = 0;
        for (std::uint64_t key : old) {
            if (key != 0) {
                place(key);
            }
        }
    }

    std::vector<std::uint64_t> slots_;
    std::size_t used_ = 0;
    std::unordered_set<std::string> longer_;
};

class SourceBuilder {
  public:
    SourceBuilder(Project& project, const OutputChoice& choice, Writer& writer)
        : project_(project),
          choice_(choice),
          writer_(writer),
          dialect_(dialect_active(choice) ? choice.dialect : kDialectNative),
          defined_(static_cast<std::size_t>(project.count)) {}

    // Only 64tass renames names, and needs them all for that.
    void collect_names() {
        if (dialect_ != kDialect64tass) {
            return;
        }
        for (int i = 1; i <= project_.count; ++i) {
            EntryRecord record;
            get_entry(project_, i, record);
            if (!record.name.empty()) {
                // Names are stored lower-cased, so renames avoid clashes that differ only in case.
                all_names_.insert(lower(record.name));
            }
        }
    }

    // 64tass takes a leading "_" as a local name: such names get a prefix.
    std::string name(const std::string& text) {
        if (dialect_ != kDialect64tass || text.empty() || text[0] != '_') {
            return text;
        }
        auto found = renamed_.find(text);
        if (found != renamed_.end()) {
            return found->second;
        }
        // Adds "g" until the lower-cased name is free, so "_x" becomes "g_x", or "gg_x" when that
        // is taken. The result is remembered, so every use gets the same name, and it is added to
        // the set so no later rename reuses it.
        std::string candidate = "g" + text;
        while (all_names_.count(lower(candidate)) != 0) {
            candidate = "g" + candidate;
        }
        all_names_.insert(lower(candidate));
        renamed_[text] = candidate;
        return candidate;
    }

    // A symbol text: a name, name+N, or "<name"/">name".
    std::string symbol(const std::string& text) {
        if (text.empty() || dialect_ != kDialect64tass) {
            return text;
        }
        // Example: "<_tab+2" is split into "<", "_tab" and "+2", and becomes "<g_tab+2" once the
        // base name is renamed.
        std::size_t start = (text[0] == '<' || text[0] == '>') ? 1 : 0;
        const std::size_t plus = text.find('+', start);
        const std::string base =
            text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        return text.substr(0, start) + name(base) +
               (plus == std::string::npos ? "" : text.substr(plus));
    }

    void equates() {
        for (int i = 1; i <= project_.count; ++i) {
            if (!outside_regions(project_, entry_address(project_, i))) {
                continue;  // the program's own labels are written on their lines
            }
            EntryRecord record;
            get_entry(project_, i, record);
            if (record.name.empty() || record.link) {
                continue;
            }
            // ACME takes leading zeros as a wish for 16-bit addressing, which
            // the zero-page and indirect modes refuse: a zero-page address
            // is given in two digits there whatever its flag says.
            const bool short_form =
                record.address < 0x100 && (record.zero_page || dialect_ == kDialectAcme);
            // Padding applies only to style 2 outside program files.
            const bool padded = choice_.style == 2 && choice_.format != kFormatPrg;
            const std::string shown = name(record.name);
            char text[64];
            if (padded) {
                std::snprintf(text, sizeof text, short_form ? "%-9s= $%2.2x" : "%-9s= $%4.4x",
                              shown.c_str(), record.address);
            } else {
                std::snprintf(text, sizeof text, short_form ? "%s = $%2.2x" : "%s = $%4.4x",
                              shown.c_str(), record.address);
            }
            // The name is recorded as defined, so a program line that carries the same label does
            // not define it again.
            defined_.insert(record.name);
            writer_.put(text, false);
        }
        // The block of equates always ends with a blank line, even when no equate was written.
        writer_.put("", false);
    }

    void preamble() {
        switch (dialect_) {
            case kDialectAcme:
                writer_.put(compose("", "!cpu 6510", "", choice_.style), true);
                break;
            case kDialect64tass:
                writer_.put(compose("", ".cpu \"6502i\"", "", choice_.style), true);
                break;
            case kDialectCa65:
                writer_.put(compose("", ".setcpu \"6502X\"", "", choice_.style), true);
                break;
            default:
                // The native dialect writes no CPU line and no blank line.
                return;
        }
        writer_.put("", false);
    }

    void line(const Line& line) {
        switch (line.kind) {
            case LineKind::kBlank:
                writer_.put("", false);
                return;
            case LineKind::kEndOfFile:
                return;
            case LineKind::kOrigin:
                origin(line);
                return;
            default:
                break;
        }
        // Style 3 writes the line as it appears on the screen, 80 columns wide.
        if (choice_.style == 3) {
            writer_.put(screen_row_text(line, 80), true);
            return;
        }
        std::string label;
        // A label is written only at its first definition; later lines with the same label leave
        // the label field empty.
        if (!line.label.empty() && defined_.insert(line.label)) {
            label = name(line.label);
            if (dialect_ == kDialectCa65) {
                label += ":";
            }
        }
        std::string comment = line.comment;
        std::string body;
        if (line.kind == LineKind::kTable) {
            body = table_body(line);
        } else {
            body = code_body(line, comment);
        }
        compose_into(text_, label, body, comment, choice_.style);
        writer_.put(text_, true);
    }

    void finish() {
        close_block();
        // SEQ output gets two bare 0x0D bytes; other formats get a blank line through put.
        if (choice_.format == kFormatSeq) {
            writer_.out.push_back(0x0D);
            writer_.out.push_back(0x0D);
        } else {
            writer_.put("", false);
        }
        std::string end = dialect_ == kDialectAcme ? "!eof" : ".end";
        // In style 2 the end directive is indented past the 9-column label field.
        if (choice_.style == 2 && choice_.format != kFormatPrg) {
            end = "         " + end;
        }
        writer_.put(end, false);
    }

  private:
    static std::string lower(const std::string& text) {
        std::string out = text;
        for (char& c : out) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return out;
    }

    void close_block() {
        if (!block_open_) {
            return;
        }
        block_open_ = false;
        // ACME closes a pseudo-pc block with "}" and 64tass closes it with ".here"; ca65 opens no
        // block, so it has nothing to close.
        if (dialect_ == kDialectAcme) {
            writer_.put(compose("", "}", "", choice_.style), true);
        } else if (dialect_ == kDialect64tass) {
            writer_.put(compose("", ".here", "", choice_.style), true);
        }
    }

    void origin(const Line& line) {
        const std::string address = line.operand;
        if (dialect_ == kDialectNative) {
            std::string text = line.label + " = " + address;
            if (!line.comment.empty()) {
                text += " ;" + line.comment;
            }
            writer_.put(text, true);
            return;
        }
        std::string body;
        // The first region's first origin sets the assembly address directly. Every later origin
        // closes the open block and opens a new one at the region's code address, so the bytes
        // stay in file order.
        if (line.first_region && !origin_given_) {
            body = dialect_ == kDialectCa65 ? ".org " + address : "*= " + address;
        } else {
            close_block();
            if (dialect_ == kDialectAcme) {
                body = "!pseudopc " + address + " {";
                block_open_ = true;
            } else if (dialect_ == kDialect64tass) {
                body = ".logical " + address;
                block_open_ = true;
            } else {
                body = ".org " + address;
            }
        }
        origin_given_ = true;
        writer_.put(compose("", body, line.comment, choice_.style), true);
    }

    std::string data_bytes(const std::vector<std::uint8_t>& bytes) {
        std::string text = dialect_ == kDialectNative ? ".byte" : bytes_op(dialect_);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            text += (i == 0 ? " " : ",") + hex_byte(bytes[i]);
        }
        return text;
    }

    static std::string instruction_text(const Line& line) {
        std::string text = line.mnemonic;
        if (!line.operand.empty()) {
            text += ' ';
            text += line.prefix;
            text += line.operand;
            text += line.suffix;
        }
        return text;
    }

    std::string code_body(const Line& line, std::string& comment) {
        if (line.kind == LineKind::kUnknown) {
            return data_bytes(line.bytes);
        }
        // This opcode is always written as data bytes, native dialect included, with the
        // instruction kept in the comment.
        if (line.opcode == 0x42) {
            comment = instruction_text(line) + (comment.empty() ? "" : " " + comment);
            return data_bytes(line.bytes);
        }
        if (dialect_ == kDialectNative) {
            return instruction_text(line);
        }
        // Duplicate encodings and wrapping operands are written as bytes, so that assembling gives
        // back the same bytes; the instruction stays in the comment.
        if (is_duplicate_encoding(line.opcode) || line.wraps) {
            comment = instruction_text(line) + (comment.empty() ? "" : " " + comment);
            return data_bytes(line.bytes);
        }
        std::string mnemonic = dialect_mnemonic(line.mnemonic, dialect_);
        const std::string sym = symbol(line.symbol);
        std::string operand;
        switch (line.mode) {
            case Mode::kImplied:
                return mnemonic;
            case Mode::kAccumulator:
                return dialect_ == kDialectAcme ? mnemonic : mnemonic + " a";
            case Mode::kImmediate:
                // The immediate operand comes from the instruction's second byte unless a symbol
                // replaces it.
                return mnemonic + " #" + (sym.empty() ? hex_byte(line.bytes[1]) : sym);
            case Mode::kRelative:
                return mnemonic + " " + (sym.empty() ? hex_word(line.target) : sym);
            default:
                break;
        }
        const bool word = is_word_mode(line.mode);
        operand = sym.empty() ? (word ? hex_word(line.target) : hex_byte(line.target)) : sym;
        // Keep the encoding's size where the assembler would pick another.
        std::string force;
        // Example: an absolute-mode target of $12 would be assembled as zero page, so ACME writes
        // "lda+2", 64tass "lda @w" and ca65 "lda a:". A zero-page operand given by a symbol is
        // forced to one byte in the same way.
        if (word && line.mode != Mode::kIndirect && line.target < 0x100) {
            force = dialect_ == kDialectAcme ? "+2" : dialect_ == kDialect64tass ? "@w " : "a:";
        } else if (!sym.empty() && (line.mode == Mode::kZeroPage || line.mode == Mode::kZeroPageX ||
                                    line.mode == Mode::kZeroPageY)) {
            force = dialect_ == kDialectAcme ? "+1" : dialect_ == kDialect64tass ? "@b " : "z:";
        }
        // ACME takes its size suffix on the mnemonic, not on the operand.
        if (dialect_ == kDialectAcme) {
            mnemonic += force;
            force.clear();
        }
        return mnemonic + " " + line.prefix + force + operand + line.suffix;
    }

    std::string table_body(const Line& line) {
        if (dialect_ == kDialectNative) {
            return line.mnemonic + " " + line.operand;
        }
        if (line.table_type == kTableText) {
            return text_body(line);
        }
        const bool words = line.table_type == kTableWords || line.table_type == kTableDoubleBytes;
        std::string op;
        if (!words) {
            op = bytes_op(dialect_);
            if (dialect_ == kDialect64tass && line.base == kBaseSigned) {
                op = ".char";
            }
        } else if (line.table_type == kTableWords) {
            op = dialect_ == kDialectAcme ? "!word" : ".word";
            if (dialect_ == kDialect64tass && line.base == kBaseSigned) {
                op = ".sint";
            }
        } else {
            op = dialect_ == kDialectAcme ? "!be16" : dialect_ == kDialectCa65 ? ".dbyt" : ".byte";
        }
        std::string text = op;
        for (std::size_t i = 0; i < line.items.size(); ++i) {
            const TableItem& item = line.items[i];
            std::string value = item.symbol.empty()
                                    ? dialect_number(item.value, item.size, line.base, dialect_)
                                    : symbol(item.symbol);
            // 64tass has no big-endian word directive, so each double-byte item is written as its
            // high byte, then its low byte. Signed values are written in decimal for this.
            if (words && line.table_type == kTableDoubleBytes && dialect_ == kDialect64tass) {
                if (item.symbol.empty() && line.base == kBaseSigned) {
                    value = std::to_string(item.value);
                }
                value = ">" + value + ",<" + value;
            }
            text += (i == 0 ? " " : ",") + value;
        }
        return text;
    }

    std::string text_body(const Line& line) {
        std::string text = dialect_ == kDialectAcme     ? "!text"
                           : dialect_ == kDialect64tass ? ".text"
                                                        : ".byte";
        bool open = false;
        bool first = true;
        for (const TableItem& item : line.items) {
            const std::uint8_t c = static_cast<std::uint8_t>(item.value);
            // ACME treats a backslash as an escape, so there it is written as a byte.
            const bool plain =
                c >= 0x20 && c < 0x7F && c != '"' && !(c == '\\' && dialect_ == kDialectAcme);
            if (plain) {
                if (!open) {
                    // Printable characters are gathered into quoted runs; other bytes go between
                    // them in hex. Example: 'H', 'I', 0x0D gives "HI" followed by the byte in hex.
                    text += first ? " \"" : ",\"";
                    open = true;
                }
                text.push_back(static_cast<char>(c));
            } else {
                if (open) {
                    text += "\"";
                    open = false;
                }
                text += (first ? " " : ",") + hex_byte(c);
            }
            first = false;
        }
        if (open) {
            text += "\"";
        }
        return text;
    }

    Project& project_;
    const OutputChoice& choice_;
    Writer& writer_;
    int dialect_;
    NameSet defined_;
    std::string text_;  // the line being written, its room kept
    std::set<std::string> all_names_;
    std::map<std::string, std::string> renamed_;
    bool block_open_ = false;
    bool origin_given_ = false;
};

}  // namespace

// True for opcodes whose operation also has the encoding named in each group's comment.
bool is_duplicate_encoding(std::uint8_t opcode) {
    switch (opcode) {
        case 0x12:
        case 0x22:
        case 0x32:
        case 0x42:
        case 0x52:
        case 0x62:
        case 0x72:
        case 0x92:
        case 0xB2:
        case 0xD2:
        case 0xF2:  // hlt: $02
        case 0x1A:
        case 0x3A:
        case 0x5A:
        case 0x7A:
        case 0xDA:
        case 0xFA:  // nop: $EA
        case 0x82:
        case 0x89:
        case 0xC2:
        case 0xE2:  // nop #: $80
        case 0x44:
        case 0x64:  // nop zp: $04
        case 0x34:
        case 0x54:
        case 0x74:
        case 0xD4:
        case 0xF4:  // nop zp,x: $14
        case 0x3C:
        case 0x5C:
        case 0x7C:
        case 0xDC:
        case 0xFC:  // nop abs,x: $1C
        case 0x2B:  // anc #: $0B
        case 0xEB:  // sbc #: $E9
            return true;
        default:
            return false;
    }
}

std::string to_petscii(const std::string& text, bool lower_first) {
    std::string out = text;
    for (char& ch : out) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Lower-casing first turns every letter into the 0x41-0x5A range; otherwise upper-case
        // letters map to 0xC1-0xDA. Example: 'a' becomes 0x41 and 'A' becomes 0xC1. Other bytes
        // pass unchanged.
        if (lower_first) {
            c = static_cast<unsigned char>(std::tolower(c));
        }
        if (c >= 'a' && c <= 'z') {
            c = static_cast<unsigned char>(c - 'a' + 0x41);
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<unsigned char>(c - 'A' + 0xC1);
        }
        ch = static_cast<char>(c);
    }
    return out;
}

std::string screen_row_text(const Line& line, int width) {
    char text[256];
    std::string row;
    switch (line.kind) {
        case LineKind::kBlank:
            return "";
        case LineKind::kEndOfFile:
            return "End of file.";
        case LineKind::kOrigin:
            std::snprintf(text, sizeof text, "              %-8.8s %-3s %s%s%s", line.label.c_str(),
                          line.mnemonic.c_str(), line.prefix.c_str(), line.operand.c_str(),
                          line.suffix.c_str());
            row = text;
            break;
        default: {
            std::string data = line.data;
            // The data field is padded to 8 characters before formatting, and %-8.8s trims the
            // label to 8.
            data.resize(8, ' ');
            std::snprintf(text, sizeof text, "%4.4x:%4.4x:%-2i %s %-8.8s %-3s ", line.address,
                          line.offset & 0xFFFFu, line.region_number, data.c_str(),
                          line.label.c_str(), line.mnemonic.c_str());
            row = text + line.prefix + line.operand + line.suffix;
        }
    }
    if (!line.comment.empty()) {
        // Comments start at column 53, or one space after a longer row.
        if (row.size() < static_cast<std::size_t>(kCommentColumn)) {
            row.resize(kCommentColumn, ' ');
        }
        row += " ;" + line.comment;
    }
    // A row over `width` is cut to it, and its last character becomes kRowCutMark. A width of 0 or
    // less leaves the row uncut.
    if (width > 0 && row.size() > static_cast<std::size_t>(width)) {
        row.resize(static_cast<std::size_t>(width));
        row.back() = static_cast<char>(kRowCutMark);
    }
    return row;
}

bool render_source(Project& project, const OutputChoice& choice, std::vector<std::uint8_t>& out,
                   std::string& error, const std::function<void(int)>& progress) {
    out.clear();
    // Some thirty bytes a program byte, so that the text is not moved as it grows.
    out.reserve(project.program.size() * 32);
    error.clear();
    Writer writer{project, choice, out, error};
    if (choice.format == kFormatPrg) {
        out.push_back(kBasicStart & 0xFF);
        out.push_back(kBasicStart >> 8);
    }
    // The builder and generator expect at least one region, and ensure_default_region makes sure
    // one is there.
    ensure_default_region(project);
    SourceBuilder builder(project, choice, writer);
    builder.collect_names();
    builder.preamble();
    builder.equates();
    // The address index is open only while the lines are generated, and closed again before
    // finish.
    open_address_index(project);
    LineGenerator generator(project, LineMode::kFile);
    const std::uint32_t from = first_offset(project);
    const std::uint32_t size = static_cast<std::uint32_t>(project.program.size());
    generator.start(from);
    Line line;
    int shown = -1;
    // Generation stops early once the writer fails.
    while (generator.next_line(line) && !writer.failed) {
        builder.line(line);
        if (progress && size > from) {
            // The offset is clamped to the file size. Example: from 2 with size 102, offset 52
            // gives 50%. progress is called only when the percentage changes.
            const int percent = static_cast<int>((std::min(generator.offset(), size) - from) *
                                                 100ull / (size - from));
            if (percent != shown) {
                shown = percent;
                progress(percent);
            }
        }
    }
    close_address_index(project);
    builder.finish();
    // A program file ends with a zero link, written only when the output did not fail.
    if (choice.format == kFormatPrg && !writer.failed) {
        out.push_back(0);
        out.push_back(0);
    }
    return !writer.failed;
}

}  // namespace vellum::disasm
