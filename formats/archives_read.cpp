// Reading archive members: the ARC decoders (stored, run-length, Huffman,
// LZW) with their checksum, and CPK's run-length code.
#include <algorithm>
#include <new>

#include "formats/archives.h"
#include "formats/cbm_layout.h"
#include "formats/container_type.h"

namespace vellum::formats {
namespace {

// Code 256 ends the stream and next_lzw refuses 257 as damage, so the first string added to the
// table gets code 258.
constexpr int kLzwEnd = 256;
constexpr int kLzwFirstFree = 258;
constexpr int kLzwMaxWidth = 12;
// A 12-bit code gives 4096 slots; prefix and suffix are allocated at this size, and next_lzw stops
// adding strings once next_code reaches it.
constexpr int kLzwEntries = 1 << kLzwMaxWidth;
// Widths of the method-5 trailer after the end code: a 16-bit checksum, then a 24-bit length, each
// read highest bit first.
constexpr std::uint32_t kLengthBits = 24;
constexpr std::uint32_t kChecksumBits = 16;
// A method-5 member states its length after its data; none is longer than this.
constexpr std::size_t kMaxArcLength = 0xFFFFFF;

// Returns the next byte of [pos, end), or -1, from a cached window that is refilled from pos
// whenever pos lies outside it. A refill asks for at most the bytes left before end, and a read
// that returns nothing ends the input. A short read only makes the window smaller, so the next
// byte past it triggers another refill.
int get_byte(ImageIo& io, ArcState& s) {
    if (s.pos >= s.end) {
        return -1;
    }
    if (s.pos < s.window_start || s.pos >= s.window_start + s.window_size) {
        s.window_start = s.pos;
        const std::uint64_t want = std::min<std::uint64_t>(s.window.size(), s.end - s.pos);
        s.window_size =
            io.read_at(s.pos, std::span(s.window.data(), static_cast<std::size_t>(want)));
        if (s.window_size == 0) {
            return -1;
        }
    }
    return s.window[static_cast<std::size_t>(s.pos++ - s.window_start)];
}

// One bit, least significant bit of each byte first; -1 at the end.
int get_bit(ImageIo& io, ArcState& s) {
    // The buffer holds the unread bits of one byte, so a new byte is fetched only when all eight
    // are used.
    if (s.bit_count == 0) {
        const int b = get_byte(io, s);
        if (b < 0) {
            return -1;
        }
        s.bit_buffer = static_cast<std::uint32_t>(b);
        s.bit_count = 8;
    }
    const int bit = static_cast<int>(s.bit_buffer & 1);
    s.bit_buffer >>= 1;
    --s.bit_count;
    return bit;
}

// `n` bits, the first read the lowest; -1 at the end.
std::int64_t get_bits_low_first(ImageIo& io, ArcState& s, int n) {
    std::int64_t value = 0;
    for (int i = 0; i < n; ++i) {
        const int bit = get_bit(io, s);
        if (bit < 0) {
            return -1;
        }
        // Bits 1, 1, 0 read in that order give 3 here, but 6 from get_bits_high_first.
        value |= static_cast<std::int64_t>(bit) << i;
    }
    return value;
}

// `n` bits, the first read the highest; -1 at the end.
std::int64_t get_bits_high_first(ImageIo& io, ArcState& s, int n) {
    std::int64_t value = 0;
    for (int i = 0; i < n; ++i) {
        const int bit = get_bit(io, s);
        if (bit < 0) {
            return -1;
        }
        value = (value << 1) | bit;
    }
    return value;
}

// Keeps only the first error, so a later failure cannot hide its cause, and returns kArcEnd so a
// decoder can return fail(...) directly.
int fail(ArcState& s, ArcError error) {
    if (s.error == ArcError::kNone) {
        s.error = error;
    }
    return kArcEnd;
}

// Each of the 256 byte values gets a 5-bit length and then a code of that many bits, both lowest
// bit first; length 0 leaves the value out. The stable sort groups codes by length and orders them
// by code, keeping equal codes in value order.
ArcError read_huffman_table(ImageIo& io, ArcState& s) {
    constexpr int kLengthWidth = 5;
    s.codes.clear();
    for (int value = 0; value < 256; ++value) {
        const std::int64_t length = get_bits_low_first(io, s, kLengthWidth);
        if (length < 0 || length > arc::kMaxCodeLength) {
            return ArcError::kBadHeader;
        }
        const std::int64_t code = get_bits_low_first(io, s, static_cast<int>(length));
        if (code < 0) {
            return ArcError::kBadHeader;
        }
        if (length > 0) {
            s.codes.push_back({static_cast<std::uint8_t>(length), static_cast<std::uint32_t>(code),
                               static_cast<std::uint8_t>(value)});
        }
    }
    std::stable_sort(s.codes.begin(), s.codes.end(), [](const auto& a, const auto& b) {
        return a.length != b.length ? a.length < b.length : a.code < b.code;
    });
    // Unused lengths start at codes.size(), and the backward min pass gives each of them the start
    // of the next longer length, so its range is empty. With two codes of length 2 and one of
    // length 3 the result is 0, 0, 0, 2, 3, ..., giving length 2 the range [0,2) and length 3 the
    // range [2,3).
    s.first_of_length.fill(static_cast<int>(s.codes.size()));
    for (int i = static_cast<int>(s.codes.size()) - 1; i >= 0; --i) {
        s.first_of_length[s.codes[static_cast<std::size_t>(i)].length] = i;
    }
    for (int len = arc::kMaxCodeLength; len >= 0; --len) {
        s.first_of_length[static_cast<std::size_t>(len)] =
            std::min(s.first_of_length[static_cast<std::size_t>(len)],
                     s.first_of_length[static_cast<std::size_t>(len) + 1]);
    }
    return ArcError::kNone;
}

// Gathers bits lowest first, as the codes were stored, and after each bit searches only the
// entries of that length. upper_bound finds the first larger code, so the entry before it is the
// last one not above the bits read. Running out of input is damage; no match within kMaxCodeLength
// bits is a Huffman error.
int next_huffman(ImageIo& io, ArcState& s) {
    std::uint32_t code = 0;
    for (int length = 1; length <= arc::kMaxCodeLength; ++length) {
        const int bit = get_bit(io, s);
        if (bit < 0) {
            return fail(s, ArcError::kDamaged);
        }
        code |= static_cast<std::uint32_t>(bit) << (length - 1);
        const auto begin = s.codes.begin() + s.first_of_length[static_cast<std::size_t>(length)];
        const auto end = s.codes.begin() + s.first_of_length[static_cast<std::size_t>(length) + 1];
        // Of equal codes the later entry wins.
        const auto it = std::upper_bound(begin, end, code,
                                         [](std::uint32_t c, const auto& e) { return c < e.code; });
        if (it != begin && (it - 1)->code == code) {
            return (it - 1)->value;
        }
    }
    return fail(s, ArcError::kHuffman);
}

bool push(ArcState& s, std::uint8_t byte) {
    if (s.stack_size >= static_cast<int>(s.stack.size())) {
        return false;
    }
    s.stack[static_cast<std::size_t>(s.stack_size++)] = byte;
    return true;
}

// Decodes one code into a string whose bytes are pushed last first, returns its first byte at once
// and pops the rest on later calls before reading another code. The first code must be a literal;
// each later one adds the previous string plus its own first byte to the table.
int next_lzw(ImageIo& io, ArcState& s) {
    if (s.stack_size > 0) {
        return s.stack[static_cast<std::size_t>(--s.stack_size)];
    }
    if (s.lzw_done) {
        return kArcEnd;
    }
    const std::int64_t read = get_bits_high_first(io, s, s.code_width);
    if (read < 0) {
        return fail(s, ArcError::kDamaged);
    }
    int code = static_cast<int>(read);
    if (code == kLzwEnd) {
        s.lzw_done = true;
        if (s.method == 5) {
            const std::int64_t sum = get_bits_high_first(io, s, kChecksumBits);
            const std::int64_t length = get_bits_high_first(io, s, kLengthBits);
            if (sum < 0 || length < 0) {
                return fail(s, ArcError::kDamaged);
            }
            s.checksum = static_cast<std::uint16_t>(sum);
            s.length = static_cast<std::uint32_t>(length);
        }
        return kArcEnd;
    }
    if (s.previous < 0) {
        if (code > 255) {
            return fail(s, ArcError::kDamaged);
        }
        s.previous = code;
        s.first_byte = static_cast<std::uint8_t>(code);
        return code;
    }
    // code is overwritten while walking the chain, but the next entry must hang off the code as
    // read.
    const int incoming = code;
    // Codes above next_code are undefined; next_code itself is allowed and decoded from the
    // previous string.
    if (code > s.next_code || code == kLzwEnd + 1 || code >= kLzwEntries) {
        return fail(s, ArcError::kDamaged);
    }
    if (code == s.next_code) {
        // Not yet defined: the previous string and its own first byte.
        if (!push(s, s.first_byte)) {
            return fail(s, ArcError::kStackOverflow);
        }
        code = s.previous;
    }
    // Follows prefix links down to a literal while pushing suffixes, so the literal left in code
    // is the string's first byte.
    while (code > 255) {
        if (!push(s, s.suffix[static_cast<std::size_t>(code)])) {
            return fail(s, ArcError::kStackOverflow);
        }
        code = s.prefix[static_cast<std::size_t>(code)];
    }
    s.first_byte = static_cast<std::uint8_t>(code);
    // Once all 4096 slots are used, the table stays fixed and the width stays at 12.
    if (s.next_code < kLzwEntries) {
        s.prefix[static_cast<std::size_t>(s.next_code)] = static_cast<std::uint16_t>(s.previous);
        s.suffix[static_cast<std::size_t>(s.next_code)] = s.first_byte;
        ++s.next_code;
        // Wider after 254 codes read, then after 512 and 1024 more.
        if (s.next_code == (1 << s.code_width) - 1 && s.code_width < kLzwMaxWidth) {
            ++s.code_width;
        }
    }
    s.previous = incoming;
    return s.first_byte;
}

}  // namespace

// Parses and checks the member header and resets the decoder state, so one ArcState can serve
// several members. Fields come from the zero-filled buffer even after a short read. n then rejects
// a header shorter than the name, the version-2 extra and, for method 1, the marker byte. The
// length is three bytes low first: 0x10, 0x02, 0x00 gives 528.
ArcError start_arc_member(ImageIo& io, std::uint64_t offset, ArcState& s) {
    s.error = ArcError::kNone;
    std::array<std::uint8_t, arc::kHeadRead> head{};
    const std::size_t n = io.read_at(offset, head);
    s.version = head[arc::kVersion];
    s.method = head[arc::kMethod];
    s.checksum = le16(head, arc::kChecksum);
    s.length = static_cast<std::uint32_t>(head[arc::kLength] | (head[arc::kLength + 1] << 8) |
                                          (head[arc::kLength + 2] << 16));
    s.blocks = le16(head, arc::kBlocks);
    s.type = static_cast<char>(std::toupper(head[arc::kTypeLetter]));
    const std::size_t name_length = head[arc::kNameLength];
    const std::size_t extra = s.version == 2 ? arc::kVersion2Extra : 0;
    const bool method_ok = (s.version == 1 && s.method <= arc::kMaxMethodV1) ||
                           (s.version == 2 && s.method <= arc::kMaxMethod);
    std::size_t data = arc::kName + name_length + extra;
    if (!method_ok || name_length > arc::kMaxName || s.blocks == 0 ||
        n < data + (s.method == 1 ? 1 : 0)) {
        s.error = ArcError::kBadHeader;
        return s.error;
    }
    s.name.assign(reinterpret_cast<const char*>(head.data() + arc::kName), name_length);
    s.record_length = s.version == 2 ? head[arc::kName + name_length] : 0;
    s.marker = arc::kDefaultMarker;
    if (s.method == 1) {
        s.marker = head[data++];
    }
    s.pos = offset + data;
    // blocks counts the whole member from offset, header included; the end is clipped to the file
    // size.
    s.end = std::min<std::uint64_t>(
        io.size(), offset + static_cast<std::uint64_t>(s.blocks) * arc::kBlockSize);
    s.window_size = 0;
    s.bit_count = 0;
    s.sum = 0;
    s.counter = 0;
    s.stack_size = 0;
    s.code_width = 9;
    s.next_code = kLzwFirstFree;
    s.previous = -1;
    s.lzw_done = false;
    // The Huffman table comes before the data, so reading it here leaves the bit reader at the
    // first coded bit.
    if (s.method == 2 || s.method == 4) {
        s.error = read_huffman_table(io, s);
    }
    if (s.method == 3 || s.method == 5) {
        // The LZW tables are allocated once and kept for later members.
        if (!s.prefix) {
            s.prefix.reset(new (std::nothrow) std::uint16_t[kLzwEntries]);
            s.suffix.reset(new (std::nothrow) std::uint8_t[kLzwEntries]);
        }
        if (!s.prefix || !s.suffix) {
            s.error = ArcError::kNoMemory;
        }
    }
    return s.error;
}

// Returns one byte before run expansion. After any error it returns only kArcEnd.
int next_arc_byte(ImageIo& io, ArcState& s) {
    if (s.error != ArcError::kNone) {
        return kArcEnd;
    }
    switch (s.method) {
        case 0:
        case 1: {
            const int b = get_byte(io, s);
            return b < 0 ? fail(s, ArcError::kDamaged) : b;
        }
        case 2:
        case 4:
            return next_huffman(io, s);
        default:
            return next_lzw(io, s);
    }
}

// Version 1 sums the bytes in 16 bits. Later versions first XOR each byte with a count starting at
// 1, so bytes 0x41, 0x41 add 0x40 + 0x43 = 0x83.
void update_arc_checksum(ArcState& s, std::uint8_t byte) {
    if (s.version == 1) {
        s.sum = static_cast<std::uint16_t>(s.sum + byte);
        return;
    }
    ++s.counter;
    s.sum = static_cast<std::uint16_t>(s.sum + (byte ^ s.counter));
}

// Passes bytes through until cpk::kRunMark, which is followed by a count and a value; the value is
// returned now and count - 1 more times. A count of 0 ends the member normally. A failed read
// anywhere ends it with cut set, and there is no other end.
int next_cpk_byte(ImageIo& io, CpkState& s) {
    if (s.ended) {
        return -1;
    }
    if (s.run_left > 0) {
        --s.run_left;
        return s.run_value;
    }
    const auto get = [&]() {
        std::array<std::uint8_t, 1> b{};
        if (io.read_at(s.pos, b) != 1) {
            return -1;
        }
        ++s.pos;
        return static_cast<int>(b[0]);
    };
    const int b = get();
    if (b < 0) {
        s.ended = s.cut = true;
        return -1;
    }
    if (b != cpk::kRunMark) {
        return b;
    }
    const int n = get();
    if (n == 0) {
        s.ended = true;
        return -1;
    }
    const int v = n < 0 ? -1 : get();
    if (v < 0) {
        s.ended = s.cut = true;
        return -1;
    }
    s.run_value = static_cast<std::uint8_t>(v);
    s.run_left = n - 1;
    return v;
}

// For methods other than 5, left_ is the header's length and bytes are decoded as next_block asks
// for them. A header failure leaves the reader done and damaged before any byte.
ArcMemberReader::ArcMemberReader(ImageIo& io, std::uint64_t offset)
    : io_(io), state_(std::make_unique<ArcState>()) {
    if (start_arc_member(io_, offset, *state_) != ArcError::kNone) {
        done_ = true;
        status_ = ReadStatus::kDamaged;
        return;
    }
    left_ = state_->length;
    if (state_->method == 5) {
        // The length comes after the data: decode it all first.
        while (pending_.size() <= kMaxArcLength) {
            const int b = next_expanded();
            if (b < 0) {
                break;
            }
            pending_.push_back(static_cast<std::uint8_t>(b));
        }
        if (state_->error == ArcError::kNone && !state_->lzw_done) {
            state_->error = ArcError::kDamaged;  // longer than any length it could state
        }
        // Fewer bytes than the trailer states is damage; the resize drops any extra bytes.
        if (state_->error == ArcError::kNone && pending_.size() < state_->length) {
            state_->error = ArcError::kDamaged;
        }
        pending_.resize(std::min<std::size_t>(pending_.size(), state_->length));
        left_ = static_cast<std::uint32_t>(pending_.size());
    }
    if (left_ == 0 || state_->error != ArcError::kNone) {
        finish();
    }
}

// Adds run expansion to every method except 0 and 2: the marker, a count and a value stand for
// count copies of the value, where count 0 means 255 in version 1 and 256 otherwise. Marker, 3,
// 0x41 gives 0x41 once now and twice more from run_left_.
int ArcMemberReader::next_expanded() {
    ArcState& s = *state_;
    if (run_left_ > 0) {
        --run_left_;
        return run_value_;
    }
    const int b = next_arc_byte(io_, s);
    if (b < 0 || s.method == 0 || s.method == 2 || b != s.marker) {
        return b;
    }
    const int count = next_arc_byte(io_, s);
    const int value = count < 0 ? kArcEnd : next_arc_byte(io_, s);
    if (value < 0) {
        return fail(s, ArcError::kDamaged);
    }
    run_left_ = (count == 0 ? (s.version == 1 ? 255 : 256) : count) - 1;
    run_value_ = static_cast<std::uint8_t>(value);
    return value;
}

// The checksum is compared only when no other error came first. With no error, status_ keeps its
// earlier value.
void ArcMemberReader::finish() {
    done_ = true;
    ArcState& s = *state_;
    if (s.error == ArcError::kNone && s.sum != s.checksum) {
        s.error = ArcError::kChecksum;
    }
    if (s.error == ArcError::kChecksum) {
        status_ = ReadStatus::kChecksum;
    } else if (s.error != ArcError::kNone) {
        status_ = ReadStatus::kDamaged;
    }
}

// Fills block_ until it is full or left_ reaches 0, checksumming each byte as it is handed out, so
// the sum covers exactly the bytes delivered. A call can return a partial block and also mark the
// reader done.
std::span<const std::uint8_t> ArcMemberReader::next_block() {
    if (done_) {
        return {};
    }
    std::size_t used = 0;
    while (used < block_.size() && left_ > 0) {
        int b;
        if (state_->method == 5) {
            // In range, because left_ started at pending_.size() and both counters move together.
            b = pending_[pending_at_++];
        } else {
            b = next_expanded();
            if (b < 0) {
                state_->error =
                    state_->error == ArcError::kNone ? ArcError::kDamaged : state_->error;
                break;
            }
        }
        update_arc_checksum(*state_, static_cast<std::uint8_t>(b));
        block_[used++] = static_cast<std::uint8_t>(b);
        --left_;
    }
    if (left_ == 0 || state_->error != ArcError::kNone) {
        finish();
    }
    return std::span<const std::uint8_t>(block_.data(), used);
}

// CPK states no length, so blocks stop only when next_cpk_byte reports the end, and cut then
// decides truncated or ok.
std::span<const std::uint8_t> CpkMemberReader::next_block() {
    if (done_) {
        return {};
    }
    std::size_t used = 0;
    while (used < block_.size()) {
        const int b = next_cpk_byte(io_, state_);
        if (b < 0) {
            done_ = true;
            status_ = state_.cut ? ReadStatus::kTruncated : ReadStatus::kOk;
            break;
        }
        block_[used++] = static_cast<std::uint8_t>(b);
    }
    return std::span<const std::uint8_t>(block_.data(), used);
}

// ARC and CPK members are decoded. ARK, LBR and SPY members are read as row.size bytes at
// row.offset, and other kinds give nullptr.
std::unique_ptr<MemberReader> open_archive_member(ImageIo& io, std::uint8_t kind,
                                                  const PanelEntry& row) {
    switch (kind) {
        case kContainerArc:
            return std::make_unique<ArcMemberReader>(io, row.offset);
        case kContainerCpk:
            return std::make_unique<CpkMemberReader>(io, row.offset);
        case kContainerArk:
        case kContainerLbr:
        case kContainerSpy:
            return std::make_unique<RangeReader>(io, row.offset, row.size);
        default:
            return nullptr;
    }
}

}  // namespace vellum::formats
