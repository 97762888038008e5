/*
 * Converts text bytes to host text in one of four styles. The two PETSCII styles map each byte
 * through a 256-entry table built by make_table. expanded then packs that table into entries of up
 * to two output bytes plus a count. DOS text and Unicode pass bytes through plain_byte, which
 * normalises line ends. detect_text_style guesses a style from counts of byte groups.
 * TextConverter keeps state across calls in after_cr_ and consumed_, so one stream must be fed to
 * one converter in order.
 */
#include "editors/petscii_convert.h"

#include <algorithm>

#include "editors/text_detect.h"
#include "loader/option_index.h"

namespace vellum::editors {

namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kShiftedSpace = 0xA0;
// Bytes of the byte order mark that style 3 skips.
constexpr std::uint64_t kMarkBytes = 2;

// Maps first..last onto consecutive outputs starting at to_first.
struct Range {
    std::uint8_t first;
    std::uint8_t last;
    std::uint16_t to_first;  // a byte, kLineEnd for line ends
};

PetsciiTable make_table(std::initializer_list<Range> ranges) {
    PetsciiTable table;
    // Bytes in no range keep kDropByte and produce no output.
    table.fill(kDropByte);
    for (const Range& r : ranges) {
        for (int b = r.first; b <= r.last; ++b) {
            table[static_cast<std::size_t>(b)] =
                r.to_first == kLineEnd ? kLineEnd
                                       : static_cast<std::uint16_t>(r.to_first + (b - r.first));
        }
    }
    return table;
}

using ExpansionTable = std::array<std::uint32_t, 256>;
// Bits 0-7 hold the first byte, bits 8-15 the second, and bits from 16 up the count.
constexpr int kCountShift = 16;

ExpansionTable expanded(const PetsciiTable& table, LineEndBytes line_end) {
    ExpansionTable out{};
    for (std::size_t b = 0; b < table.size(); ++b) {
        // Line-end entries carry the chosen line end, with a count of 1 or 2 taken from
        // line_end.count.
        if (table[b] == kLineEnd) {
            out[b] = static_cast<std::uint32_t>(line_end.first) |
                     static_cast<std::uint32_t>(line_end.second) << 8 |
                     static_cast<std::uint32_t>(line_end.count) << kCountShift;
        } else if (table[b] < kDropByte) {
            out[b] = table[b] | 1u << kCountShift;
        }
    }
    return out;
}

}  // namespace

LineEndBytes line_end_of_format(std::uint8_t format) {
    // Mac gives CR and Unix gives LF; any other value gives CRLF.
    switch (format) {
        case loader::kSaveFormatMac:
            return kCrEnd;
        case loader::kSaveFormatUnix:
            return kLfEnd;
        default:
            return kCrLfEnd;
    }
}

std::string_view text_style_name(TextStyle style) {
    switch (style) {
        case TextStyle::kDosText:
            return "DOS Text";
        case TextStyle::kStandardPetscii:
            return "Standard PETASCII";
        case TextStyle::kLowPetscii:
            return "Low PETASCII";
        case TextStyle::kUnicode:
            return "Unicode";
    }
    // A value outside the enum gives an empty view.
    return {};
}

// clang-format off
const PetsciiTable& standard_petscii_table() {
    static const PetsciiTable table = make_table({
        {0x0A, 0x0A, kLineEnd},
        {0x0D, 0x0D, kLineEnd},
        {0xFF, 0xFF, kLineEnd},
        {0x20, 0x40, 0x20},
        {0x41, 0x5A, 0x61},  // lower-case letters
        {0x5B, 0x60, 0x5B},
        {0x61, 0x7A, 0x41},  // capitals
        {0x85, 0x85, 0x84},  // a umlaut
        {0x86, 0x86, 0x94},  // o umlaut
        {0x87, 0x87, 0x81},  // u umlaut
        {0x88, 0x88, 0xE1},  // sharp s
        {0x89, 0x89, 0x8E},  // A umlaut
        {0x8A, 0x8A, 0x99},  // O umlaut
        {0x8B, 0x8B, 0x9A},  // U umlaut
        {0x8C, 0x8C, 0x15},  // section sign
        {0xA0, 0xA0, 0x20},
        {0xA4, 0xA4, 0x5F},
        {0xA5, 0xA5, 0xF8},  // degree sign
        {0xC1, 0xDA, 0x41},
        {0xDE, 0xDE, 0xE3},  // pi
    });
    return table;
}

const PetsciiTable& low_petscii_table() {
    static const PetsciiTable table = make_table({
        {0x01, 0x1A, 0x61},
        {0x1F, 0x1F, kLineEnd},
        {0xDC, 0xDC, kLineEnd},
        {0xFF, 0xFF, kLineEnd},
        {0x20, 0x60, 0x20},
        {0x61, 0x7A, 0x41},
        {0x65, 0x65, 0x84},  // a umlaut
        {0x76, 0x76, 0x94},  // o umlaut
        {0x78, 0x78, 0x81},  // u umlaut
        {0x79, 0x79, 0x8E},  // A umlaut
        {0x7A, 0x7A, 0x99},  // O umlaut
        {0x7B, 0x7B, 0x9A},  // U umlaut
        {0x7C, 0x7C, 0xE1},  // sharp s
        {0xA0, 0xA0, 0x20},
        {0xA4, 0xA4, 0x5F},
        {0xC1, 0xDA, 0x41},
        {0xDB, 0xDB, 0x09},
        {0xDD, 0xDD, 0x09},
    });
    return table;
}
// clang-format on

TextStyle detect_text_style(std::span<const std::uint8_t> head, std::uint64_t file_length) {
    const std::span<const std::uint8_t> part = head.first(std::min(head.size(), kStyleTestBytes));
    std::array<std::size_t, 8> groups{};
    for (const std::uint8_t b : part) {
        // b >> 5 sorts bytes into groups of 32: group 0 is 0x00-0x1F, 2 is 0x40-0x5F and 3 is
        // 0x60-0x7F.
        ++groups[b >> 5];
    }
    TextStyle style = TextStyle::kStandardPetscii;
    // Later tests override earlier ones. Counts g0=10 and g2=5 give low PETSCII, but a g3 of 20
    // that is also above g1 turns that into DOS text. A Unicode match beats both.
    if (groups[0] > groups[2]) {
        style = TextStyle::kLowPetscii;
    }
    if (groups[3] > groups[0] && groups[3] > groups[1]) {
        style = TextStyle::kDosText;
    }
    if (looks_like_unicode(part, file_length)) {
        style = TextStyle::kUnicode;
    }
    return style;
}

TextConverter::TextConverter(TextStyle style, LineEndBytes line_end)
    : style_(style), line_end_(line_end) {
    if (style == TextStyle::kStandardPetscii) {
        expansion_ = expanded(standard_petscii_table(), line_end);
    } else if (style == TextStyle::kLowPetscii) {
        expansion_ = expanded(low_petscii_table(), line_end);
    }
}

std::uint8_t* TextConverter::plain_byte(std::uint8_t b, std::uint8_t* out) {
    // after_cr_ makes CR LF yield one line end. A lone LF yields one, and LF LF yields two.
    const bool after_cr = after_cr_;
    after_cr_ = b == kCr;
    if (b == kCr || (b == kLf && !after_cr)) {
        *out++ = line_end_.first;
        if (line_end_.count > 1) {
            *out++ = line_end_.second;
        }
    } else if (b == kShiftedSpace) {
        *out++ = ' ';
    } else if (b != 0 && b != kLf) {
        *out++ = b;
    }
    return out;
}

std::size_t TextConverter::convert(std::span<const std::uint8_t> in, std::uint8_t* out) {
    std::uint8_t* p = out;
    switch (style_) {
        case TextStyle::kDosText:
            for (const std::uint8_t b : in) {
                p = plain_byte(b, p);
            }
            break;
        case TextStyle::kUnicode:
            for (const std::uint8_t b : in) {
                // consumed_ counts across calls. The first two bytes are skipped, then bytes at
                // offsets 2, 4, 6 are kept and 3, 5 dropped.
                const std::uint64_t at = consumed_++;
                if (at >= kMarkBytes && (at - kMarkBytes) % 2 == 0) {
                    p = plain_byte(b, p);
                }
            }
            break;
        case TextStyle::kStandardPetscii:
        case TextStyle::kLowPetscii: {
            // Both bytes are always stored; the length says how many count.
            for (const std::uint8_t b : in) {
                const std::uint32_t e = expansion_[b];
                // Two bytes are written even for count 0, so out needs room for two bytes per
                // input byte.
                p[0] = static_cast<std::uint8_t>(e);
                p[1] = static_cast<std::uint8_t>(e >> 8);
                p += e >> kCountShift;
            }
            break;
        }
    }
    return static_cast<std::size_t>(p - out);
}

void TextConverter::convert(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
    const std::size_t start = out.size();
    // The vector grows to the worst case and then shrinks to the real size: 100 input bytes make
    // room for 200.
    out.resize(start + 2 * in.size());
    out.resize(start + convert(in, out.data() + start));
}

}  // namespace vellum::editors
