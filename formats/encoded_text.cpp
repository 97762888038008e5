/*
 * Decodes uuencoded, base64 and BinHex 4.0 items out of lines of text. TextDecoder is a
 * line-driven state machine: line() spots a header, start() resets the per-item state, and each
 * state hands its lines to its own decoder until an end line or closing colon makes close() move
 * the item into the done list. Damage is recorded by mark() without stopping decoding. BinHex text
 * is gathered as run-expanded bytes and split into header and forks only by binhex_end.
 */
#include "formats/encoded_text.h"

#include <algorithm>
#include <array>

namespace vellum::formats {

namespace {

// Each character's position is its 6-bit value, 0 to 63; binhex_values inverts this into a lookup
// table.
constexpr std::string_view kBinHexAlphabet =
    "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
constexpr std::string_view kBinHexStart = "(This file must be converted";
constexpr std::uint8_t kBinHexRun = 0x90;
constexpr std::size_t kMaxBinHexBytes = std::size_t{1} << 28;

// The BinHex 4.0 header: name length, name, version, then these fields.
struct BinHexHeader {
    static constexpr std::size_t kVersion = 1;  // after the name
    static constexpr std::size_t kType = 4;
    static constexpr std::size_t kCreator = 4;
    static constexpr std::size_t kFlags = 2;
    static constexpr std::size_t kDataLength = 4;
    static constexpr std::size_t kResourceLength = 4;
    static constexpr std::size_t kCrc = 2;
    // Bytes after the name up to the data length.
    static constexpr std::size_t kBeforeLengths = kVersion + kType + kCreator + kFlags;
};

// Built once on first use; each byte not in the alphabet maps to -1, which binhex_line uses to
// reject or skip characters.
const std::array<int8_t, 256>& binhex_values() {
    static const std::array<int8_t, 256> table = [] {
        std::array<int8_t, 256> t{};
        t.fill(-1);
        for (std::size_t i = 0; i < kBinHexAlphabet.size(); ++i) {
            t[static_cast<std::uint8_t>(kBinHexAlphabet[i])] = static_cast<int8_t>(i);
        }
        return t;
    }();
    return table;
}

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

std::string_view trimmed_right(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// "MODE NAME" of a begin line; false when it has no octal mode.
bool parse_begin(std::string_view rest, unsigned& mode, std::string& name) {
    std::size_t i = 0;
    unsigned value = 0;
    // At most 6 octal digits are read, so 100644 is taken whole, while a seventh digit leaves no
    // space after the digits and fails the check below.
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '7' && i < 6) {
        value = value * 8 + static_cast<unsigned>(rest[i] - '0');
        ++i;
    }
    if (i == 0 || i >= rest.size() || rest[i] != ' ') {
        return false;
    }
    // Only permission bits are kept: 100644 reads as octal 0100644 and becomes 0644.
    mode = value & 0777;
    name = std::string(rest.substr(i + 1));
    return true;
}

// Reads count bytes most significant first, so 00 00 01 02 gives 258; at + count must lie within
// the vector.
std::uint32_t big_endian(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t count) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        v = (v << 8) | b[at + i];
    }
    return v;
}

// The data line's byte count and its characters, when the line is one.
// `exact`: the line must hold every character (no cut blanks).
bool uu_data_line(std::string_view text, bool exact, std::size_t& count) {
    if (text.empty()) {
        count = 0;
        return !exact;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x60) {
            // Characters past the groups (a check character) may be anything.
            const std::size_t n = (static_cast<unsigned char>(text[0]) - 0x20u) & 63u;
            if (i > (n + 2) / 3 * 4) {
                break;
            }
            return false;
        }
    }
    count = (static_cast<unsigned char>(text[0]) - 0x20u) & 63u;
    const std::size_t needed = (count + 2) / 3 * 4;
    // When exact, no trailing blanks may be missing: 45 bytes need 60 characters after the length
    // character.
    return !exact || text.size() - 1 >= needed;
}

}  // namespace

namespace {

constexpr std::uint16_t kCrcPolynomial = 0x1021;

// The CRC of each byte value, so that a byte costs one look-up, not 8 shifts.
constexpr std::array<std::uint16_t, 256> make_crc_table() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        auto crc = static_cast<std::uint16_t>(value << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ kCrcPolynomial
                                                                 : crc << 1);
        }
        table[value] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = make_crc_table();

}  // namespace

std::uint16_t binhex_crc(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // The high byte of the running CRC combined with the next input byte selects the table
        // entry, which is folded into the CRC shifted left by 8.
        crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[(crc >> 8) ^ bytes[i]]);
    }
    return crc;
}

void TextDecoder::mark(const char* why) {
    if (!item_.damaged) {
        item_.damaged = true;
        item_.damage = why;
    }
}

// The item is stored whatever its damage; binhex_bytes_ is left for binhex_end to clear.
void TextDecoder::close(bool damaged, const char* why) {
    if (damaged) {
        mark(why);
    }
    done_.push_back(std::move(item_));
    item_ = DecodedItem{};
    state_ = State::kOutside;
    between_files_ = false;
}

void TextDecoder::start(EncodedKind kind, std::string_view rest) {
    item_ = DecodedItem{};
    item_.kind = kind;
    if (kind != EncodedKind::kBinHex) {
        unsigned mode = 0644;
        std::string name;
        if (!parse_begin(rest, mode, name)) {
            return;
        }
        item_.mode = mode;
        item_.name = name;
        state_ = kind == EncodedKind::kUu ? State::kUu : State::kBase64;
    } else {
        state_ = State::kBinHexWait;
    }
    between_files_ = false;
    base64_done_ = false;
    bits_ = 0;
    bit_count_ = 0;
    binhex_bytes_.clear();
    run_marker_ = false;
    have_last_ = false;
}

void TextDecoder::line(std::string_view text) {
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    // A new item header ends one left open.
    const bool uu_begin = starts_with(text, "begin ");
    const bool base64_begin = starts_with(text, "begin-base64 ");
    // The BinHex marker may appear anywhere in a line, while the other two headers must start it;
    // "begin-base64 " never matches "begin " because its sixth character is a hyphen.
    const bool binhex_begin = text.find(kBinHexStart) != std::string_view::npos;
    if (uu_begin || base64_begin || binhex_begin) {
        unsigned mode = 0;
        std::string name;
        // 6 and 13 are the lengths of "begin " and "begin-base64 ". A header without a valid mode
        // falls through and is treated as an ordinary line of the current state.
        const bool valid = binhex_begin || parse_begin(text.substr(uu_begin ? 6 : 13), mode, name);
        if (valid) {
            // An open item is ended first: BinHex is decoded from the bytes gathered so far, while
            // uu and base64 are stored as damaged. An item still waiting for its colon is simply
            // replaced.
            if (state_ == State::kUu || state_ == State::kBase64 || state_ == State::kBinHex) {
                if (state_ == State::kBinHex) {
                    binhex_end();
                } else {
                    close(true, "no end line");
                }
            }
            if (binhex_begin) {
                start(EncodedKind::kBinHex, {});
            } else {
                start(uu_begin ? EncodedKind::kUu : EncodedKind::kBase64,
                      text.substr(uu_begin ? 6 : 13));
            }
            return;
        }
    }
    switch (state_) {
        case State::kOutside:
            return;
        case State::kUu:
            uu_line(text);
            return;
        case State::kBase64:
            base64_line(text);
            return;
        case State::kBinHexWait:
            if (!text.empty() && text.front() == ':') {
                state_ = State::kBinHex;
                binhex_line(text.substr(1));
            }
            return;
        case State::kBinHex:
            binhex_line(text);
            return;
    }
}

void TextDecoder::uu_line(std::string_view text) {
    if (trimmed_right(text) == "end") {
        close(false, "");
        return;
    }
    std::size_t count = 0;
    // After next_file, between_files_ makes the check exact, so short or foreign lines such as
    // mail headers are skipped silently until a full data line resumes the item.
    if (!uu_data_line(text, between_files_, count)) {
        if (!between_files_) {
            mark("a line with bad characters skipped");
        }
        return;
    }
    between_files_ = false;
    // Blanks cut from the line's end are put back.
    std::array<std::uint8_t, 4> group{};
    // Index 0 is the length character, so groups start at 1. A count of 5 reads two groups of 4
    // characters and keeps 5 of the 6 bytes they give.
    std::size_t at = 1;
    for (std::size_t made = 0; made < count; made += 3) {
        for (std::size_t k = 0; k < 4; ++k, ++at) {
            const char c = at < text.size() ? text[at] : ' ';
            group[k] = static_cast<std::uint8_t>((static_cast<unsigned char>(c) - 0x20u) & 63u);
        }
        const std::array<std::uint8_t, 3> bytes = {
            static_cast<std::uint8_t>(group[0] << 2 | group[1] >> 4),
            static_cast<std::uint8_t>(group[1] << 4 | group[2] >> 2),
            static_cast<std::uint8_t>(group[2] << 6 | group[3])};
        for (std::size_t k = 0; k < 3 && made + k < count; ++k) {
            item_.data.push_back(bytes[k]);
        }
    }
}

void TextDecoder::base64_line(std::string_view text) {
    text = trimmed_right(text);
    // bit_count_ can only be 0, 2, 4 or 6 between characters; 6 means a lone character that made
    // no byte.
    if (text == "====") {
        if (bit_count_ >= 6) {
            mark("bits left over");
        }
        close(false, "");
        return;
    }
    for (const char c : text) {
        // The whole line is checked before any bit is taken, so a rejected line leaves bits_ and
        // the item untouched.
        if (c != '=' && base64_value(c) < 0) {
            if (!between_files_) {
                mark("a line with bad characters skipped");
            }
            return;
        }
    }
    if (!text.empty()) {
        between_files_ = false;
    }
    for (const char c : text) {
        if (c == '=') {
            base64_done_ = true;
            continue;
        }
        if (base64_done_) {
            mark("data after the padding");
        }
        bits_ = (bits_ << 6) | static_cast<std::uint32_t>(base64_value(c));
        bit_count_ += 6;
        if (bit_count_ >= 8) {
            bit_count_ -= 8;
            item_.data.push_back(static_cast<std::uint8_t>(bits_ >> bit_count_));
            bits_ &= (1u << bit_count_) - 1;
        }
    }
    // Bits left after padding are the padding's unused low bits; they are dropped so they never
    // join the next line's characters.
    if (base64_done_) {
        bits_ = 0;
        bit_count_ = 0;
    }
}

void TextDecoder::binhex_line(std::string_view text) {
    const auto& values = binhex_values();
    for (const char c : text) {
        if (c != ':' && c != ' ' && c != '\t' && values[static_cast<std::uint8_t>(c)] < 0) {
            if (!between_files_) {
                mark("a line with bad characters skipped");
            }
            return;
        }
    }
    if (!text.empty()) {
        between_files_ = false;
    }
    for (const char c : text) {
        if (c == ':') {
            binhex_end();
            return;
        }
        const int8_t v = values[static_cast<std::uint8_t>(c)];
        if (v < 0) {
            continue;
        }
        bits_ = (bits_ << 6) | static_cast<std::uint32_t>(v);
        bit_count_ += 6;
        if (bit_count_ < 8) {
            continue;
        }
        bit_count_ -= 8;
        const auto b = static_cast<std::uint8_t>(bits_ >> bit_count_);
        bits_ &= (1u << bit_count_) - 1;
        // The byte after 0x90 is a count. A count of 0 stands for a literal 0x90; any other count
        // repeats the previous byte until the run holds that many, so A 0x90 0x04 gives AAAA.
        if (run_marker_) {
            run_marker_ = false;
            if (b == 0) {
                binhex_bytes_.push_back(kBinHexRun);
                last_ = kBinHexRun;
                have_last_ = true;
            } else if (!have_last_) {
                mark("a run with nothing to repeat");
            } else {
                binhex_bytes_.insert(binhex_bytes_.end(), b - 1u, last_);
            }
        } else if (b == kBinHexRun) {
            run_marker_ = true;
        } else {
            binhex_bytes_.push_back(b);
            last_ = b;
            have_last_ = true;
        }
        // Runs let a little text make many bytes; an item stops at this size.
        if (binhex_bytes_.size() > kMaxBinHexBytes) {
            mark("too large");
            binhex_end();
            return;
        }
    }
}

void TextDecoder::binhex_end() {
    const std::vector<std::uint8_t>& b = binhex_bytes_;
    item_.kind = EncodedKind::kBinHex;
    if (b.empty()) {
        close(true, "no data");
        return;
    }
    const std::size_t name_length = b[0];
    // With a name length of 5, the data length sits at 1 + 5 + 11 = 17, the resource length at 21,
    // the header CRC at 25 and the data fork at 27.
    const std::size_t lengths = 1 + name_length + BinHexHeader::kBeforeLengths;
    const std::size_t header_end =
        lengths + BinHexHeader::kDataLength + BinHexHeader::kResourceLength;
    if (b.size() < header_end + BinHexHeader::kCrc) {
        item_.name.assign(b.begin() + 1,
                          b.begin() + static_cast<long>(std::min(b.size(), 1 + name_length)));
        close(true, "the header is cut short");
        return;
    }
    item_.name.assign(b.begin() + 1, b.begin() + 1 + static_cast<long>(name_length));
    // The header CRC covers everything from the name length up to the resource length; a mismatch
    // only marks the item.
    if (binhex_crc(0, b.data(), header_end) != big_endian(b, header_end, BinHexHeader::kCrc)) {
        mark("the header CRC differs");
    }
    const std::uint32_t data_length = big_endian(b, lengths, BinHexHeader::kDataLength);
    const std::uint32_t resource_length =
        big_endian(b, lengths + BinHexHeader::kDataLength, BinHexHeader::kResourceLength);
    std::size_t at = header_end + BinHexHeader::kCrc;
    auto fork = [&](std::uint32_t length, std::vector<std::uint8_t>& out, const char* cut,
                    const char* bad) {
        const std::size_t have = std::min<std::size_t>(length, b.size() - at);
        out.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + have));
        at += have;
        // Each fork also needs its 2 CRC bytes, even when empty. When a fork is cut short, at
        // moves to the end so the resource fork is found cut as well; mark keeps only the first
        // reason.
        if (have < length || b.size() - at < BinHexHeader::kCrc) {
            mark(cut);
            at = b.size();
            return;
        }
        if (binhex_crc(0, out.data(), out.size()) != big_endian(b, at, BinHexHeader::kCrc)) {
            mark(bad);
        }
        at += BinHexHeader::kCrc;
    };
    fork(data_length, item_.data, "the data fork is cut short", "the data fork CRC differs");
    fork(resource_length, item_.resource, "the resource fork is cut short",
         "the resource fork CRC differs");
    close(false, "");
    binhex_bytes_.clear();
}

// This has no effect between items. Inside one, lines of another kind are then passed over until
// the item's data resumes.
void TextDecoder::next_file() {
    if (state_ != State::kOutside) {
        between_files_ = true;
    }
}

void TextDecoder::finish() {
    switch (state_) {
        case State::kOutside:
            return;
        case State::kBinHexWait:
            state_ = State::kOutside;
            return;
        case State::kBinHex:
            mark("no closing colon");
            binhex_end();
            return;
        case State::kUu:
        case State::kBase64:
            close(true, "no end line");
            return;
    }
}

std::vector<DecodedItem> TextDecoder::take_items() {
    std::vector<DecodedItem> items = std::move(done_);
    done_.clear();
    return items;
}

std::vector<DecodedItem> decode_text(std::string_view text) {
    TextDecoder decoder;
    // Lines are split on '\n' and passed without it. A final line without a newline is passed too,
    // but an empty tail after the last newline is not. next_file is never called, so the whole
    // text counts as one file.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        decoder.line(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    decoder.finish();
    return decoder.take_items();
}

}  // namespace vellum::formats
