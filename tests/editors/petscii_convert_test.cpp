// The PETSCII conversion: both tables row by row, the line ends of every
// style, the stream split anywhere, and the style guess.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "editors/petscii_convert.h"
#include "formats/image_io.h"

namespace {

using vellum::editors::detect_text_style;
using vellum::editors::TextConverter;
using vellum::editors::TextStyle;
using Bytes = std::vector<std::uint8_t>;

std::string convert(TextStyle style, const Bytes& in, std::size_t piece = 0) {
    TextConverter converter(style);
    std::vector<std::uint8_t> out;
    // Zero means one piece holding the whole input, since in.size() + 1 exceeds any remainder; an
    // empty input makes no convert call at all.
    if (piece == 0) {
        piece = in.size() + 1;
    }
    for (std::size_t at = 0; at < in.size(); at += piece) {
        const std::size_t n = std::min(piece, in.size() - at);
        // The same converter is used for every piece, so any state held between calls, such as a
        // pending line end, is tested across cuts.
        converter.convert(std::span<const std::uint8_t>(in.data() + at, n), out);
    }
    return std::string(out.begin(), out.end());
}

std::string one(TextStyle style, int byte) {
    // Feeds a single byte through a fresh converter, so no earlier byte can affect the result.
    return convert(style, {static_cast<std::uint8_t>(byte)});
}

struct ByteRow {
    int byte;
    const char* result;
};

TEST(PetsciiConvert, StandardTableRowByRow) {
    // Three different bytes give a line end; rows with an empty result are bytes that are dropped.
    const ByteRow rows[] = {{0x0A, "\r\n"}, {0x0D, "\r\n"}, {0xFF, "\r\n"}, {0x20, " "},
                            {0x3F, "?"},    {0x40, "@"},    {0x41, "a"},    {0x5A, "z"},
                            {0x5B, "["},    {0x5F, "_"},    {0x60, "`"},    {0x61, "A"},
                            {0x7A, "Z"},    {0x85, "\x84"}, {0x86, "\x94"}, {0x87, "\x81"},
                            {0x88, "\xE1"}, {0x89, "\x8E"}, {0x8A, "\x99"}, {0x8B, "\x9A"},
                            {0x8C, "\x15"}, {0xA0, " "},    {0xA4, "_"},    {0xA5, "\xF8"},
                            {0xC1, "A"},    {0xDA, "Z"},    {0xDE, "\xE3"}, {0x00, ""},
                            {0x1F, ""},     {0x7B, ""},     {0x84, ""},     {0x8D, ""},
                            {0xA1, ""},     {0xC0, ""},     {0xDB, ""},     {0xFE, ""}};
    for (const ByteRow& r : rows) {
        EXPECT_EQ(one(TextStyle::kStandardPetscii, r.byte), r.result) << r.byte;
    }
    // Everything not listed is left out: 132 bytes give something.
    int kept = 0;
    for (int b = 0; b < 256; ++b) {
        // Covers every byte value, so the count also catches output from bytes the table above
        // does not list.
        kept += one(TextStyle::kStandardPetscii, b).empty() ? 0 : 1;
    }
    EXPECT_EQ(kept, 132);
}

TEST(PetsciiConvert, LowTableRowByRow) {
    const ByteRow rows[] = {
        {0x01, "a"},    {0x1A, "z"}, {0x1F, "\r\n"}, {0xDC, "\r\n"}, {0xFF, "\r\n"}, {0x20, " "},
        {0x5F, "_"},    {0x41, "A"}, {0x60, "`"},    {0x61, "A"},    {0x64, "D"},    {0x65, "\x84"},
        {0x76, "\x94"}, {0x77, "W"}, {0x78, "\x81"}, {0x79, "\x8E"}, {0x7A, "\x99"}, {0x7B, "\x9A"},
        {0x7C, "\xE1"}, {0xA0, " "}, {0xA4, "_"},    {0xC1, "A"},    {0xDA, "Z"},    {0xDB, "\t"},
        {0xDD, "\t"},   {0x00, ""},  {0x1B, ""},     {0x1E, ""},     {0x7D, ""},     {0xA5, ""},
        {0xDE, ""}};
    for (const ByteRow& r : rows) {
        EXPECT_EQ(one(TextStyle::kLowPetscii, r.byte), r.result) << r.byte;
    }
    int kept = 0;
    for (int b = 0; b < 256; ++b) {
        kept += one(TextStyle::kLowPetscii, b).empty() ? 0 : 1;
    }
    // The low table keeps 152 of the 256 byte values.
    EXPECT_EQ(kept, 152);
}

TEST(PetsciiConvert, Styles) {
    struct Case {
        const char* name;
        TextStyle style;
        Bytes in;
        std::string out;
    };
    const Case cases[] = {
        {"standard letters", TextStyle::kStandardPetscii, {0x48, 0x45, 0x4C, 0x4C, 0x4F}, "hello"},
        {"shifted letters", TextStyle::kStandardPetscii, {0xC8, 0xC5, 0xCC, 0xCC, 0xCF}, "HELLO"},
        {"dos line ends",
         TextStyle::kDosText,
         {'a', 13, 10, 'b', 13, 'c', 10, 'd'},
         "a\r\nb\r\nc\r\nd"},
        {"dos cr cr lf", TextStyle::kDosText, {13, 13, 10, 10}, "\r\n\r\n\r\n"},
        {"dos blanks and zeros",
         TextStyle::kDosText,
         {'x', 0xA0, 0, 0xE1, 'y'},
         std::string("x \xE1y")},
        {"unicode", TextStyle::kUnicode, {0xFF, 0xFE, 'H', 0, 'i', 0, 13, 0, 10, 0}, "Hi\r\n"},
        {"unicode without a mark", TextStyle::kUnicode, {'a', 0, 'b', 0, 'c', 0}, "bc"},
        {"unicode odd length", TextStyle::kUnicode, {0xFF, 0xFE, 'a', 0, 0xA0}, "a "},
        {"low petscii", TextStyle::kLowPetscii, {0x08, 0x05, 0x0C, 0x0C, 0x0F, 0x1F}, "hello\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convert(c.style, c.in), c.out) << c.name;
        // Split into single bytes: the line-end and pair state carry over.
        EXPECT_EQ(convert(c.style, c.in, 1), c.out) << c.name;
    }
}

Bytes repeated(std::uint8_t first, std::uint8_t last, std::size_t count) {
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) {
        // Cycles through first..last again and again, for count bytes in all.
        out.push_back(static_cast<std::uint8_t>(first + i % (last - first + 1)));
    }
    return out;
}

TEST(PetsciiConvert, StyleDetection) {
    struct Case {
        const char* name;
        Bytes head;
        std::uint64_t length;
        TextStyle style;
    };
    Bytes dos = repeated('a', 'z', 300);
    // Lower-case letters with blanks must be read as DOS text.
    dos.insert(dos.end(), 100, ' ');
    Bytes low = repeated(0x01, 0x1A, 300);
    low.insert(low.end(), 200, ' ');
    Bytes standard = repeated(0x41, 0x5A, 300);
    // Codes 0x41 to 0x5A with CRs mark standard PETSCII.
    standard.insert(standard.end(), 30, 0x0D);
    // FF FE followed by 100 little-endian pairs, each a letter and a zero.
    Bytes unicode = {0xFF, 0xFE};
    for (int i = 0; i < 100; ++i) {
        unicode.push_back(static_cast<std::uint8_t>('a' + i % 26));
        unicode.push_back(0);
    }
    // Beyond the first 4096 bytes nothing counts.
    Bytes late = repeated(0x41, 0x5A, 4096);
    Bytes late_tail = repeated('a', 'z', 8000);
    // The whole 12096 bytes are passed as the head, so the 4096-byte limit must lie inside
    // detect_text_style itself.
    late.insert(late.end(), late_tail.begin(), late_tail.end());
    const Case cases[] = {
        {"lower-case DOS text", dos, dos.size(), TextStyle::kDosText},
        {"low PETSCII", low, low.size(), TextStyle::kLowPetscii},
        {"standard PETSCII", standard, standard.size(), TextStyle::kStandardPetscii},
        {"empty", {}, 0, TextStyle::kStandardPetscii},
        {"unicode", unicode, unicode.size(), TextStyle::kUnicode},
        {"unicode of odd length", unicode, unicode.size() + 1, TextStyle::kLowPetscii},
        {"only the head counts", late, late.size(), TextStyle::kStandardPetscii},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detect_text_style(c.head, c.length), c.style) << c.name;
    }
}

TEST(PetsciiConvert, StreamsThroughTheImageInBlocks) {
    // Longer than one read block, with a CR LF pair across the block edge.
    Bytes bytes(64 * 1024 - 1, 'a');
    bytes.push_back(13);
    bytes.push_back(10);
    bytes.insert(bytes.end(), 10, 'b');
    vellum::formats::MemoryImage image(bytes, false);
    std::string out;
    std::uint64_t last = 0;
    const std::uint64_t read = vellum::editors::convert_text_stream(
        image, TextStyle::kDosText,
        [&out](std::span<const std::uint8_t> piece) { out.append(piece.begin(), piece.end()); },
        [&last](std::uint64_t done, std::uint64_t) { last = done; });
    EXPECT_EQ(read, bytes.size());
    // The last progress call reports every byte read.
    EXPECT_EQ(last, bytes.size());
    // The pair split across the edge still becomes one CR LF, not two line ends.
    EXPECT_EQ(out, std::string(64 * 1024 - 1, 'a') + "\r\n" + std::string(10, 'b'));
}

TEST(PetsciiLineEnds, EveryStyleWritesTheLineEndAsked) {
    using vellum::editors::line_end_of_format;
    const Bytes petscii = {0x48, 0x49, 0x0D, 0x4A};
    const Bytes host = {'a', '\r', '\n', 'b', '\n', 'c', '\r'};
    struct Case {
        std::uint8_t format;
        const char* standard;
        const char* dos;
    };
    const Case cases[] = {
        {0, "hi\r\nj", "a\r\nb\r\nc\r\n"}, {1, "hi\rj", "a\rb\rc\r"}, {2, "hi\nj", "a\nb\nc\n"}};
    for (const Case& c : cases) {
        for (const auto& [style, in, want] :
             {std::tuple{TextStyle::kStandardPetscii, petscii, c.standard},
              std::tuple{TextStyle::kDosText, host, c.dos}}) {
            TextConverter converter(style, line_end_of_format(c.format));
            std::vector<std::uint8_t> out;
            converter.convert(std::span<const std::uint8_t>(in), out);
            EXPECT_EQ(std::string(out.begin(), out.end()), want) << int{c.format};
        }
    }
}

}  // namespace
