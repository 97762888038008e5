#pragma once
// Commodore text to host text: the four source styles, their byte tables,
// the line ends, and the guess of a file's style from its first bytes. The
// conversion streams: any number of pieces in, the result appended.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "formats/image_io.h"

namespace vellum::editors {

enum class TextStyle : std::uint8_t {
    kDosText = 0,          // copied; only line ends, 0xA0 and 0 change
    kStandardPetscii = 1,  // the upper/lower-case character set
    kLowPetscii = 2,       // letters in 0x01-0x1A
    kUnicode = 3,          // UTF-16: one byte of each pair after the mark
};
inline constexpr int kTextStyles = 4;

// "DOS Text", "Standard PETASCII", "Low PETASCII", "Unicode".
std::string_view text_style_name(TextStyle style);

// A table result: a byte, a line end, or nothing.
inline constexpr std::uint16_t kDropByte = 0x100;
inline constexpr std::uint16_t kLineEnd = 0x200;
using PetsciiTable = std::array<std::uint16_t, 256>;
const PetsciiTable& standard_petscii_table();
const PetsciiTable& low_petscii_table();

// Bytes the style guess looks at.
inline constexpr std::size_t kStyleTestBytes = 4096;

// The style of a file from its first bytes (`head`, up to 4096) and its length.
TextStyle detect_text_style(std::span<const std::uint8_t> head, std::uint64_t file_length);

// The line ends a conversion writes: one or two bytes.
struct LineEndBytes {
    std::uint8_t first = 0x0D;
    std::uint8_t second = 0x0A;
    std::uint8_t count = 2;
};
inline constexpr LineEndBytes kCrLfEnd{0x0D, 0x0A, 2};
inline constexpr LineEndBytes kLfEnd{0x0A, 0, 1};
inline constexpr LineEndBytes kCrEnd{0x0D, 0, 1};
// The line ends of a save format (option 103: DOS, Mac, Unix).
LineEndBytes line_end_of_format(std::uint8_t format);

// Converts a stream piece by piece; a line end is written as `line_end`.
class TextConverter {
  public:
    explicit TextConverter(TextStyle style, LineEndBytes line_end = kCrLfEnd);
    // Writes at most two bytes for each byte in to `out`; answers the count.
    std::size_t convert(std::span<const std::uint8_t> in, std::uint8_t* out);
    void convert(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out);

  private:
    // Styles 0 and 3: one byte with its line ends; answers the next free place.
    std::uint8_t* plain_byte(std::uint8_t b, std::uint8_t* out);

    TextStyle style_;
    LineEndBytes line_end_;
    // Styles 1 and 2: the bytes each source byte writes (none, one or the
    // line end): the first in bits 0-7, the second in bits 8-15, the count
    // from bit 16.
    std::array<std::uint32_t, 256> expansion_{};
    bool after_cr_ = false;       // styles 0 and 3
    std::uint64_t consumed_ = 0;  // style 3: bytes of the stream seen
};

// Reads `source` from the start and hands `sink` each converted piece;
// `progress` gets the bytes read so far. Answers the bytes read.
template <class Sink, class Progress>
std::uint64_t convert_text_stream(formats::ImageIo& source, TextStyle style, Sink&& sink,
                                  Progress&& progress, LineEndBytes line_end = kCrLfEnd) {
    constexpr std::size_t kBlock = 64 * 1024;
    std::vector<std::uint8_t> in(kBlock);
    std::vector<std::uint8_t> out(kBlock * 2);
    TextConverter converter(style, line_end);
    std::uint64_t offset = 0;
    const std::uint64_t length = source.size();
    while (offset < length) {
        const std::size_t n = source.read_at(offset, std::span<std::uint8_t>(in));
        if (n == 0) {
            break;
        }
        offset += n;
        const std::size_t made =
            converter.convert(std::span<const std::uint8_t>(in.data(), n), out.data());
        sink(std::span<const std::uint8_t>(out.data(), made));
        progress(offset, length);
    }
    return offset;
}

}  // namespace vellum::editors
