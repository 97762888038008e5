/*
 * Builds test archives as byte vectors in memory; each function returns a fresh image and no state
 * is shared between calls. mixed_bytes supplies repeatable input data. ARC images come from
 * arc_file, which concatenates arc_member images. arc_member writes each header and pads it to
 * blocks, and arc_payload picks the coder for the method, chaining arc_rle into arc_squeeze (codes
 * from huffman_codes) or arc_crunch, both of which write through BitWriter. Each other format has
 * one builder taking a member list, with optional counts, stubs or flags that produce damaged or
 * unusual layouts.
 */
#pragma once
// Archives built byte by byte from their layouts for the archive tests: an
// ARC encoder for every method, and ARK, LBR, LHA, SPY, CPK, WRAptor and CRT
// files.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/archives.h"
#include "formats/lnx.h"

namespace vellum::formats::test {

using Bytes = std::vector<std::uint8_t>;

// Copies the characters one for one as bytes with no terminator added, so an empty view gives an
// empty vector.
inline Bytes text_bytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// Bytes with runs, repeats and noise, so that every coder has work.
inline Bytes mixed_bytes(std::size_t size, std::uint32_t seed) {
    Bytes out;
    // Only this state drives the choices, so the same size and seed always give the same bytes.
    std::uint32_t x = seed * 2654435761u + 1;
    const std::string words[] = {"LOAD", "PRINT", "GOTO 10", "POKE 53280,0", "SYS 49152"};
    while (out.size() < size) {
        // A linear congruential step; each pass takes its choices from bits of the new state.
        x = x * 1103515245u + 12345u;
        // There are four outcomes: 0 adds a run of 3 to 42 copies of one byte, 1 adds one of the
        // five words, and 2 or 3 add a single byte, so single bytes make about half the picks.
        const std::uint32_t pick = (x >> 16) % 4;
        if (pick == 0) {
            out.insert(out.end(), 3 + (x >> 8) % 40, static_cast<std::uint8_t>(x >> 24));
        } else if (pick == 1) {
            const std::string& w = words[(x >> 20) % 5];
            out.insert(out.end(), w.begin(), w.end());
        } else {
            out.push_back(static_cast<std::uint8_t>(x >> 24));
        }
    }
    // A run or word can overshoot the target, so the result is cut back to exactly size; a size of
    // 0 skips the loop and returns empty.
    out.resize(size);
    return out;
}

// ---- ARC ----

class BitWriter {
  public:
    // Bits fill each byte from its lowest bit up, and a new zero byte starts only after the
    // previous one holds 8 bits, so the last byte may have zero high bits.
    void bit(int b) {
        if (count_ == 0) {
            bytes.push_back(0);
        }
        if (b) {
            bytes.back() |= static_cast<std::uint8_t>(1 << count_);
        }
        count_ = (count_ + 1) % 8;
    }
    // Sends bit 0 of v first; squeeze lengths and the bit-reversed codes use this order.
    void low_first(std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            bit((v >> i) & 1);
        }
    }
    // Sends bit n-1 first; LZW codes and the crunch trailer use this order.
    void high_first(std::uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            bit((v >> i) & 1);
        }
    }
    Bytes bytes;

  private:
    // Counts the bits already in the last byte, 0 to 7.
    int count_ = 0;
};

// Version 1 is a plain byte sum; other versions XOR each byte with a 1-based 8-bit counter that
// wraps to 0 after 255, and sums wrap modulo 65536. For example, {1, 1} gives 2 for version 1 and
// (1^1)+(1^2) = 3 otherwise.
inline std::uint16_t arc_checksum(const Bytes& data, int version) {
    std::uint16_t sum = 0;
    std::uint8_t counter = 0;
    for (std::uint8_t b : data) {
        if (version == 1) {
            sum = static_cast<std::uint16_t>(sum + b);
        } else {
            ++counter;
            sum = static_cast<std::uint16_t>(sum + (b ^ counter));
        }
    }
    return sum;
}

// Runs of three or more, and every marker byte, as marker, count, value.
inline Bytes arc_rle(const Bytes& data, std::uint8_t marker, int max_run = 255) {
    Bytes out;
    for (std::size_t i = 0; i < data.size();) {
        std::size_t run = 1;
        // A run grows while the byte repeats, up to max_run bytes.
        while (i + run < data.size() && data[i + run] == data[i] &&
               run < static_cast<std::size_t>(max_run)) {
            ++run;
        }
        // With marker 0xFE, "AAAAB" becomes FE 04 41 then 42, and a lone FE becomes FE 01 FE.
        if (run >= 3 || data[i] == marker) {
            out.push_back(marker);
            // A run of 256 bytes, possible only when max_run is 256, is written with count 0.
            out.push_back(static_cast<std::uint8_t>(run == 256 ? 0 : run));
            out.push_back(data[i]);
        } else {
            // Runs of one or two ordinary bytes are copied as they are.
            out.insert(out.end(), run, data[i]);
        }
        i += run;
    }
    return out;
}

// Code lengths per byte value that never grow with the value.
inline std::array<int, 256> falling_lengths() {
    std::array<int, 256> l{};
    for (int v = 0; v < 256; ++v) {
        // This gives 128 values of length 10, 64 of length 9, 48 of length 8 and 16 of length 5.
        l[static_cast<std::size_t>(v)] = v < 128 ? 10 : v < 192 ? 9 : v < 240 ? 8 : 5;
    }
    return l;
}

// Canonical codes for the lengths, stored with the first sent bit lowest.
inline std::array<std::uint32_t, 256> huffman_codes(const std::array<int, 256>& lengths) {
    std::array<std::uint32_t, 256> codes{};
    std::vector<int> order;
    // Values of length 0 get no code and keep 0.
    for (int v = 0; v < 256; ++v) {
        if (lengths[static_cast<std::size_t>(v)] > 0) {
            order.push_back(v);
        }
    }
    // A stable sort by length keeps equal lengths in value order, which is what makes the codes
    // canonical.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return lengths[static_cast<std::size_t>(a)] < lengths[static_cast<std::size_t>(b)];
    });
    std::uint64_t code = 0;
    int length = 0;
    for (int v : order) {
        const int l = lengths[static_cast<std::size_t>(v)];
        // The running code shifts left when the length grows. With falling_lengths, values 240 to
        // 255 take the 5-bit codes 0 to 15, then code 16 shifted by 3 gives 128 as the 8-bit code
        // of value 192.
        code <<= (l - length);
        length = l;
        std::uint32_t reversed = 0;
        // Reverses the l bits so that low_first sends the canonical code's top bit first.
        for (int i = 0; i < l; ++i) {
            reversed |= static_cast<std::uint32_t>((code >> (l - 1 - i)) & 1) << i;
        }
        codes[static_cast<std::size_t>(v)] = reversed;
        ++code;
    }
    return codes;
}

inline Bytes arc_squeeze(const Bytes& data, const std::array<int, 256>& lengths) {
    const auto codes = huffman_codes(lengths);
    BitWriter w;
    // The table holds, for each of the 256 values, a 5-bit length followed by that value's code;
    // lengths above 31 do not fit the 5 bits.
    for (int v = 0; v < 256; ++v) {
        w.low_first(static_cast<std::uint32_t>(lengths[static_cast<std::size_t>(v)]), 5);
        w.low_first(codes[static_cast<std::size_t>(v)], lengths[static_cast<std::size_t>(v)]);
    }
    // Codes follow with no end marker, and a length-0 value in the data writes nothing.
    for (std::uint8_t b : data) {
        w.low_first(codes[b], lengths[b]);
    }
    return w.bytes;
}

// LZW with the decoder's width rule; method 5 appends checksum and length.
inline Bytes arc_crunch(const Bytes& data, bool one_pass, std::uint16_t checksum,
                        std::uint32_t length) {
    BitWriter w;
    // Maps (prefix code, next byte) to a code. Codes 0 to 255 are the bytes themselves, 256 ends
    // the stream and new entries start at 258.
    std::map<std::pair<int, int>, int> dict;
    int next_enc = 258;
    // The decoder's count lags the encoder's because it adds no entry after the first code, so
    // first keeps that code from advancing next_dec.
    int next_dec = 258;
    int width = 9;
    bool first = true;
    const auto emit = [&](int code) {
        w.high_first(static_cast<std::uint32_t>(code), width);
        if (!first && next_dec < 4096) {
            ++next_dec;
            // Width grows after the code is written, once next_dec reaches 2^width - 1, up to 12
            // bits. For example, at 9 bits, next_dec reaching 511 switches later codes to 10 bits.
            if (next_dec == (1 << width) - 1 && width < 12) {
                ++width;
            }
        }
        first = false;
    };
    int current = -1;
    for (std::uint8_t b : data) {
        if (current < 0) {
            current = b;
            continue;
        }
        const auto it = dict.find({current, b});
        if (it != dict.end()) {
            current = it->second;
            continue;
        }
        emit(current);
        // The dictionary stops growing at code 4096, and later strings reuse existing entries.
        if (next_enc < 4096) {
            dict[{current, b}] = next_enc++;
        }
        current = b;
    }
    // Flushes the last pending string. Empty data leaves current at -1, so only the 9-bit end code
    // is written.
    if (current >= 0) {
        emit(current);
    }
    w.high_first(256, width);
    if (one_pass) {
        // The one-pass trailer is a 16-bit checksum then a 24-bit length, both sent top bit first.
        w.high_first(checksum, 16);
        w.high_first(length, 24);
    }
    return w.bytes;
}

// Holds one ARC member's inputs: version selects the checksum, the maximum run and the extra
// version-2 header bytes, and method selects the coder in arc_payload.
struct ArcMember {
    std::string name;
    char letter = 'P';
    int version = 2;
    int method = 0;
    Bytes data{};
    // Written only in version 2 headers.
    std::uint8_t record_length = 0;
    // Used only by method 1, which also writes it after the header.
    std::uint8_t marker = 0xFE;
    // Code lengths used by methods 2 and 4.
    std::array<int, 256> lengths = falling_lengths();
    // Overrides for damaged members (-1: computed).
    int checksum = -1;
    // header_length replaces the stored length and blocks replaces the block count.
    int header_length = -1;
    int blocks = -1;
};

inline Bytes arc_payload(const ArcMember& m) {
    // Methods other than 1 always escape with 0xFE.
    const std::uint8_t marker = m.method == 1 ? m.marker : 0xFE;
    // Version 1 caps runs at 255; other versions allow 256, stored as count 0.
    const int max_run = m.version == 1 ? 255 : 256;
    // The checksum of the unpacked data, which methods 5 and above write in the trailer even when
    // the header checksum is overridden.
    const std::uint16_t sum = arc_checksum(m.data, m.version);
    switch (m.method) {
        case 0:
            return m.data;
        case 1:
            return arc_rle(m.data, marker, max_run);
        case 2:
            return arc_squeeze(m.data, m.lengths);
        case 3:
            // Method 3 crunches the run-length output without a trailer, and method 4 squeezes it.
            return arc_crunch(arc_rle(m.data, marker, max_run), false, 0, 0);
        case 4:
            return arc_squeeze(arc_rle(m.data, marker, max_run), m.lengths);
        // Every method from 5 up is crunched with the checksum and the unpacked length appended.
        default:
            return arc_crunch(arc_rle(m.data, marker, max_run), true, sum,
                              static_cast<std::uint32_t>(m.data.size()));
    }
}

// One member padded to whole 254-byte blocks.
inline Bytes arc_member(const ArcMember& m) {
    // The header holds version, method, checksum, 24-bit length and block count, all
    // little-endian, then the letter, the name length and the name.
    Bytes h(11, 0);
    h[0] = static_cast<std::uint8_t>(m.version);
    h[1] = static_cast<std::uint8_t>(m.method);
    const std::uint16_t sum =
        m.checksum >= 0 ? static_cast<std::uint16_t>(m.checksum) : arc_checksum(m.data, m.version);
    h[2] = sum & 0xFF;
    h[3] = sum >> 8;
    const std::uint32_t len =
        m.header_length >= 0 ? static_cast<std::uint32_t>(m.header_length) : m.data.size();
    h[4] = len & 0xFF;
    h[5] = (len >> 8) & 0xFF;
    h[6] = (len >> 16) & 0xFF;
    h[9] = static_cast<std::uint8_t>(m.letter);
    h[10] = static_cast<std::uint8_t>(m.name.size());
    h.insert(h.end(), m.name.begin(), m.name.end());
    // Version 2 adds the record length and two fixed bytes.
    if (m.version == 2) {
        h.push_back(m.record_length);
        h.push_back(0x21);
        h.push_back(0x43);
    }
    if (m.method == 1) {
        h.push_back(m.marker);
    }
    const Bytes payload = arc_payload(m);
    h.insert(h.end(), payload.begin(), payload.end());
    // Blocks are counted only after the payload is added, since they cover header and payload. For
    // example, 300 bytes round up to 2 blocks and are padded to 508.
    const std::size_t blocks =
        m.blocks >= 0 ? static_cast<std::size_t>(m.blocks) : (h.size() + 253) / 254;
    h[7] = blocks & 0xFF;
    h[8] = static_cast<std::uint8_t>(blocks >> 8);
    // The max keeps a block count smaller than the content from cutting the member short.
    h.resize(std::max(h.size(), blocks * 254), 0);
    return h;
}

// Members are concatenated with nothing between or around them, so an empty list gives no bytes.
inline Bytes arc_file(const std::vector<ArcMember>& members) {
    Bytes out;
    for (const ArcMember& m : members) {
        const Bytes b = arc_member(m);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// A self-dissolving stub whose BASIC line number puts the first member at
// (line - 6) x 254; `variant_seven` uses the fixed start of line 15.
inline Bytes sda_stub(int line, bool variant_seven = false) {
    const int start = (variant_seven ? 15 : line) - 6;
    // Keeps at least one block, so lines below 7 still leave room for the bytes written below.
    Bytes b(static_cast<std::size_t>(std::max(start, 1)) * 254, 0xEA);
    b[0] = 0x01;
    b[1] = 0x08;
    b[2] = 0x0B;
    b[3] = 0x08;
    b[4] = static_cast<std::uint8_t>(line & 0xFF);
    b[5] = static_cast<std::uint8_t>(line >> 8);
    b[6] = 0x9E;
    b[7] = '2';
    // This is the only byte of the text that variant_seven changes.
    b[8] = variant_seven ? '7' : '0';
    return b;
}

// ---- ARK ----

struct ArkFile {
    std::string name;
    std::uint8_t type = 0x82;
    Bytes data;
    std::uint8_t record_length = 0;
};

// Laid out as real archives hold REL files: data, then one side-sector block.
inline Bytes ark_file(const std::vector<ArkFile>& files, int count = -1) {
    // count changes only the stored count and the directory size; entries are still written for
    // every file.
    const std::size_t n = count >= 0 ? static_cast<std::size_t>(count) : files.size();
    Bytes out(ark::data_start(n), 0);
    out[0] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ArkFile& f = files[i];
        const LnxBlocks b = lnx_blocks_for_size(f.data.size());
        std::uint8_t* e = out.data() + 1 + i * ark::kEntrySize;
        e[ark::kType] = f.type;
        e[ark::kLast] = static_cast<std::uint8_t>(b.last);
        for (std::size_t k = 0; k < 16; ++k) {
            // Names are padded with 0xA0 to 16 bytes, and characters beyond 16 are dropped.
            e[ark::kName + k] = k < f.name.size() ? static_cast<std::uint8_t>(f.name[k]) : 0xA0;
        }
        std::uint32_t blocks = b.blocks;
        Bytes data = f.data;
        // Data is zero-padded to whole 254-byte blocks.
        data.resize(b.blocks * 254, 0);
        if ((f.type & 7) == 4) {
            // There is one side sector per 120 data blocks, rounded up. For example, 5 data blocks
            // give 1 side sector, a side-last byte of 15 + 2 × 5 = 25 and 6 blocks in the entry.
            const std::uint32_t side = (b.blocks + 119) / 120;
            e[ark::kRecordLength] = f.record_length;
            e[ark::kSideCount] = static_cast<std::uint8_t>(side);
            e[ark::kSideLast] = static_cast<std::uint8_t>(15 + 2 * (b.blocks % 120));
            blocks += side;
            Bytes ss(254, 0);
            ss[0] = static_cast<std::uint8_t>(side - 1);
            ss[1] = f.record_length;
            // Only one side-sector block is appended, whatever the side count.
            data.insert(data.end(), ss.begin(), ss.end());
        }
        // The little-endian block count includes side sectors.
        e[ark::kBlocks] = blocks & 0xFF;
        e[ark::kBlocks + 1] = static_cast<std::uint8_t>(blocks >> 8);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// ---- LBR, LHA, SPY, CPK, WRAptor ----

struct NamedData {
    std::string name;
    char letter = 'P';
    Bytes data;
};

inline Bytes lbr_file(const std::vector<NamedData>& files, int count = -1) {
    // The text directory is "DWB", the count, then name, letter and size for each file, every
    // field ending in a carriage return. Data follows back to back with no padding, and count
    // overrides only the number written.
    std::string dir =
        "DWB " + std::to_string(count >= 0 ? count : static_cast<int>(files.size())) + " \r";
    for (const NamedData& f : files) {
        dir += f.name + "\r" + f.letter + "\r " + std::to_string(f.data.size()) + " \r";
    }
    Bytes out = text_bytes(dir);
    for (const NamedData& f : files) {
        out.insert(out.end(), f.data.begin(), f.data.end());
    }
    return out;
}

struct LhaMember {
    std::string name;  // may hold the 0x00 and type letter
    std::string method = "-lh0-";
    Bytes data;  // stored as packed data
    // A value of 0 stores the data size as the original size.
    std::uint32_t original = 0;
    int level = 0;
    bool extended = false;  // level 1: one extended header (a comment)
    // Added to the header checksum; 0 leaves the checksum right.
    int bad_sum = 0;
};

// Writes v little-endian over four existing bytes, so b must already hold at + 4 bytes.
inline void put_le32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Computes the reflected CRC-16 with polynomial 0xA001 and start value 0, taken over data as
// stored.
inline std::uint16_t crc16(const Bytes& data) {
    std::uint16_t crc = 0;
    for (std::uint8_t b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) {
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
        }
    }
    return crc;
}

inline Bytes lha_member(const LhaMember& m) {
    // In the fixed part, bytes 0 and 1 hold the header size and checksum and 2 to 6 the method,
    // followed by packed and original sizes, a fixed timestamp, attribute 0x20, the level and the
    // name length.
    Bytes h(22, 0);
    std::copy(m.method.begin(), m.method.end(), h.begin() + 2);
    Bytes ext;
    if (m.level == 1 && m.extended) {
        const std::string comment = "C64 archive";
        // ext begins with a two-byte size that is never written; the bytes kept are type 0x3F and
        // the comment.
        ext.push_back(static_cast<std::uint8_t>(3 + comment.size()));
        ext.push_back(0);
        ext.push_back(0x3F);
        ext.insert(ext.end(), comment.begin(), comment.end());
    }
    // The bytes written after the header are ext minus its two size bytes plus a two-byte zero
    // terminator, exactly ext.size(), so the packed size includes them.
    const std::uint32_t packed = static_cast<std::uint32_t>(m.data.size() + ext.size());
    put_le32(h, 7, packed);
    put_le32(h, 11, m.original != 0 ? m.original : static_cast<std::uint32_t>(m.data.size()));
    put_le32(h, 15, 0x5A2E6000);
    h[19] = 0x20;
    h[20] = static_cast<std::uint8_t>(m.level);
    h[21] = static_cast<std::uint8_t>(m.name.size());
    h.insert(h.end(), m.name.begin(), m.name.end());
    const std::uint16_t crc = crc16(m.data);
    h.push_back(crc & 0xFF);
    h.push_back(crc >> 8);
    if (m.level == 1) {
        h.push_back('U');
        // The first extended header's size, then the chain.
        const std::size_t first = ext.empty() ? 0 : ext.size();
        h.push_back(static_cast<std::uint8_t>(first & 0xFF));
        h.push_back(static_cast<std::uint8_t>(first >> 8));
    }
    // The header size counts the bytes after the first two, without the extended header.
    h[0] = static_cast<std::uint8_t>(h.size() - 2);
    std::uint8_t sum = 0;
    // The checksum is the 8-bit sum of those same bytes, taken before the extended header is
    // appended.
    for (std::size_t i = 2; i < h.size(); ++i) {
        sum = static_cast<std::uint8_t>(sum + h[i]);
    }
    h[1] = static_cast<std::uint8_t>(sum + m.bad_sum);
    if (!ext.empty()) {
        // The extended header ends with the next one's size (0: none).
        Bytes e(ext.begin() + 2, ext.end());
        e.push_back(0);
        e.push_back(0);
        h.insert(h.end(), e.begin(), e.end());
    }
    h.insert(h.end(), m.data.begin(), m.data.end());
    return h;
}

inline Bytes lha_file(const std::vector<LhaMember>& members, std::size_t stub = 0,
                      bool alt_stub = false) {
    // stub zero bytes come before the first member; alt_stub sets byte 0x67 only when the stub is
    // long enough to hold it.
    Bytes out(stub, 0x00);
    if (alt_stub && stub > 0x67) {
        out[0x67] = 0xCE;
    }
    for (const LhaMember& m : members) {
        const Bytes b = lha_member(m);
        out.insert(out.end(), b.begin(), b.end());
    }
    // A zero header-size byte ends the member list.
    out.push_back(0);
    return out;
}

struct SpyFile {
    std::string name;
    std::uint8_t type = 0x82;
    Bytes data;
};

inline Bytes spy_file(const std::vector<SpyFile>& files, bool more_on_last = false) {
    // 3810 zero bytes, 15 blocks of 254, come before the directory.
    Bytes out(3810, 0x00);
    // Eight 32-byte entries fit in a 254-byte block, so 9 files need 2 blocks, and an empty list
    // still gets one.
    const std::size_t blocks = files.empty() ? 1 : (files.size() - 1) / 8 + 1;
    out.resize(3810 + blocks * 254, 0);
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::uint8_t* e = out.data() + 3810 + (i / 8) * 254 + (i % 8) * 32;
        const LnxBlocks b = lnx_blocks_for_size(files[i].data.size());
        e[spy::kType] = files[i].type;
        for (std::size_t k = 0; k < 16; ++k) {
            e[spy::kName + k] =
                k < files[i].name.size() ? static_cast<std::uint8_t>(files[i].name[k]) : 0xA0;
        }
        e[spy::kLast] = static_cast<std::uint8_t>(b.last);
        // Every entry but the last flags more entries, and more_on_last sets the flag on the last
        // one too.
        e[spy::kMore] = (i + 1 < files.size() || more_on_last) ? 0xFF : 0x00;
        e[spy::kBlocks] = static_cast<std::uint8_t>(b.blocks & 0xFF);
        e[spy::kBlocks + 1] = static_cast<std::uint8_t>(b.blocks >> 8);
    }
    for (const SpyFile& f : files) {
        // Each file's data starts on a 254-byte boundary; nothing pads the last file.
        out.resize((out.size() + 253) / 254 * 254, 0);
        out.insert(out.end(), f.data.begin(), f.data.end());
    }
    return out;
}

// CPK members: name (with its suffix), then raw run-length code.
inline Bytes cpk_file(const std::vector<std::pair<std::string, Bytes>>& members) {
    Bytes out = {0x00};
    for (const auto& [name, code] : members) {
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        out.insert(out.end(), code.begin(), code.end());
    }
    return out;
}

// Runs of three or more and every 0xF7 byte become F7, count, value, with runs capped at 255. For
// example, AAAA gives F7 04 41, and the stream always ends with F7 00.
inline Bytes cpk_code(const Bytes& data) {
    Bytes out;
    for (std::size_t i = 0; i < data.size();) {
        std::size_t run = 1;
        while (i + run < data.size() && data[i + run] == data[i] && run < 255) {
            ++run;
        }
        if (run >= 3 || data[i] == 0xF7) {
            out.insert(out.end(), {0xF7, static_cast<std::uint8_t>(run), data[i]});
        } else {
            out.insert(out.end(), run, data[i]);
        }
        i += run;
    }
    out.insert(out.end(), {0xF7, 0x00});
    return out;
}

inline Bytes wra_file(const std::vector<std::tuple<std::string, std::uint8_t, Bytes>>& members,
                      std::size_t tail = 2) {
    Bytes out = {0xFF, 0x42, 0x4C, 0xFF};  // the header detection looks for
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) {
            // Each member after the first gets its own copy of the four-byte signature in front.
            out.insert(out.end(), {0xFF, 0x42, 0x4C, 0xFF});
        }
        const auto& [name, type, data] = members[i];
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        out.push_back(type);
        out.insert(out.end(), data.begin(), data.end());
    }
    // The file ends with tail zero bytes, after each member's name, its zero byte, the type byte
    // and the data.
    out.insert(out.end(), tail, 0x00);
    return out;
}

}  // namespace vellum::formats::test
