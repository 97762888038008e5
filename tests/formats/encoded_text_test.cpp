// UU, base64 and BinHex items decoded from text: what uuencode and binhex
// write comes back byte for byte; damaged text is padded, skipped or marked.
#include "formats/encoded_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interop_tools.h"
#include "tests/support/temp_dir.h"

namespace {

using vellum::formats::decode_text;
using vellum::formats::DecodedItem;
using vellum::formats::EncodedKind;
using vellum::formats::TextDecoder;
using vellum::formats::test::have_tool;
using vellum::formats::test::quote;
using vellum::formats::test::read_host_file;
using vellum::formats::test::run;
using vellum::formats::test::write_host_file;
using Bytes = std::vector<std::uint8_t>;

// Runs of one byte, the run marker itself, and plain varying bytes.
Bytes sample(std::size_t size, unsigned seed) {
    // Each byte belongs to a 37-byte block, and (i / 37 + seed) % 4 picks that block's kind: 0x90,
    // a run of the seed byte, or bytes that change with i. With seed 3, bytes 0 to 36 vary, 37 to
    // 73 are 0x90 and 74 to 110 repeat the byte 3.
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t block = (i / 37 + seed) % 4;
        b[i] = block == 0   ? 0x90
               : block == 1 ? static_cast<std::uint8_t>(seed)
                            : static_cast<std::uint8_t>(i * 131 + seed * 7);
    }
    return b;
}

// The loop skips the whole test at the first missing tool, because every case runs one of them.
TEST(EncodedTextInterop, ToolOutputDecodesToTheSameBytes) {
    for (const char* tool : {"uuencode", "binhex"}) {
        if (!have_tool(tool)) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    vellum::testing::TempDir dir;
    struct Case {
        const char* command;  // %s: the input file
        EncodedKind kind;
    };
    // Each command prints its encoded text to standard output, which run() captures, and %s
    // becomes the quoted input path. The BinHex command first changes into the file's directory,
    // so the name it stores is in.bin and not the uu name item.prg.
    const Case cases[] = {{"uuencode %s item.prg", EncodedKind::kUu},
                          {"uuencode -m %s item.prg", EncodedKind::kBase64},
                          {"cd $(dirname %s) && binhex -d in.bin", EncodedKind::kBinHex}};
    for (const Case& c : cases) {
        // Sizes 0 to 3 cover empty input and every base64 padding case. Sizes 44 to 46 sit around
        // the 45 bytes of a full uuencode line. Sizes 300 and 20000 need many lines.
        for (const std::size_t size : {0u, 1u, 2u, 3u, 44u, 45u, 46u, 300u, 20000u}) {
            SCOPED_TRACE(std::string(c.command) + " size " + std::to_string(size));
            // The seed size % 251 gives each size its own pattern.
            const Bytes data = sample(size, static_cast<unsigned>(size % 251));
            const std::string in = dir / "in.bin";
            write_host_file(in, data);
            char command[256];
            std::snprintf(command, sizeof command, c.command, quote(in).c_str());
            const std::string text = run(command);
            const std::vector<DecodedItem> items = decode_text(text);
            ASSERT_EQ(items.size(), 1u) << text.substr(0, 200);
            EXPECT_EQ(items[0].kind, c.kind);
            EXPECT_FALSE(items[0].damaged) << items[0].damage;
            EXPECT_EQ(items[0].name, c.kind == EncodedKind::kBinHex ? "in.bin" : "item.prg");
            EXPECT_EQ(items[0].data, data);
            EXPECT_TRUE(items[0].resource.empty());
        }
    }
}

// A BinHex item made here: header, forks and CRCs, with runs compressed.
std::string binhex_of(const std::string& name, const Bytes& data, const Bytes& resource) {
    // The header is built in this order: a length byte, the name, a zero byte, ten zero bytes, the
    // data and resource lengths as 4 bytes each, and then a CRC over everything before it.
    Bytes raw;
    raw.push_back(static_cast<std::uint8_t>(name.size()));
    raw.insert(raw.end(), name.begin(), name.end());
    raw.push_back(0);
    raw.insert(raw.end(), 10, 0);  // type, creator, flags
    // Writes v high byte first, so 500 becomes 00 00 01 F4.
    auto put32 = [&raw](std::size_t v) {
        for (int s = 24; s >= 0; s -= 8) {
            raw.push_back(static_cast<std::uint8_t>(v >> s));
        }
    };
    // Appends, high byte first, the CRC of the bytes from `from` to the current end. Each call
    // therefore covers only its own section.
    auto put_crc = [&raw](std::size_t from) {
        const std::uint16_t crc =
            vellum::formats::binhex_crc(0, raw.data() + from, raw.size() - from);
        raw.push_back(static_cast<std::uint8_t>(crc >> 8));
        raw.push_back(static_cast<std::uint8_t>(crc));
    };
    put32(data.size());
    put32(resource.size());
    put_crc(0);
    // The data fork and its CRC come first, then the resource fork and its CRC. An empty fork
    // still gets a CRC over no bytes.
    std::size_t from = raw.size();
    raw.insert(raw.end(), data.begin(), data.end());
    put_crc(from);
    from = raw.size();
    raw.insert(raw.end(), resource.begin(), resource.end());
    put_crc(from);
    // Runs: 0x90 literal as 0x90 0x00; no other compression needed.
    Bytes packed;
    for (const std::uint8_t b : raw) {
        packed.push_back(b);
        if (b == 0x90) {
            packed.push_back(0);
        }
    }
    // The position of each character in this 64-character string is the six-bit value it stands
    // for.
    static const std::string alphabet =
        "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
    std::string out = "(This file must be converted with BinHex 4.0)\n:";
    // bits keeps the unread input in its low `count` bits. Each byte adds 8 bits and each
    // character takes the top 6, so 3 bytes give exactly 4 characters. Bits shifted past bit 31
    // have already been written.
    std::uint32_t bits = 0;
    int count = 0;
    // The count starts at 1 because the opening colon takes the first column. Every output line is
    // therefore 64 characters wide.
    int column = 1;
    for (const std::uint8_t b : packed) {
        bits = (bits << 8) | b;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += alphabet[(bits >> count) & 63];
            if (++column == 64) {
                out += '\n';
                column = 0;
            }
        }
    }
    // A leftover of 2 or 4 bits is shifted to the top of one last character and filled with zeros.
    // After a single byte, count is 2, so bits is shifted left by 4.
    if (count > 0) {
        out += alphabet[(bits << (6 - count)) & 63];
    }
    return out + ":\n";
}

// The text before and after the item checks that the decoder passes over lines before the BinHex
// header and after the closing colon.
TEST(EncodedText, BinHexWithAResourceFork) {
    const Bytes data = sample(500, 3);
    const Bytes resource = sample(77, 9);
    const auto items = decode_text("junk before\n" + binhex_of("Game", data, resource) + "after\n");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FALSE(items[0].damaged) << items[0].damage;
    EXPECT_EQ(items[0].name, "Game");
    EXPECT_EQ(items[0].data, data);
    EXPECT_EQ(items[0].resource, resource);
}

TEST(EncodedText, SeveralItemsOneAfterTheOther) {
    // Three items of three kinds are separated by stray text. The uuencode body ends with its
    // zero-length backquote line and the base64 body with its ==== line.
    const std::string text =
        "begin 644 a\n#86)C\n`\nend\nsome text\nbegin-base64 600 b\nZGVm\n====\n" +
        binhex_of("c", {'g', 'h'}, {});
    const auto items = decode_text(text);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].data, (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(items[1].data, (Bytes{'d', 'e', 'f'}));
    // The mode is read as octal from the begin line.
    EXPECT_EQ(items[1].mode, 0600u);
    EXPECT_EQ(items[2].data, (Bytes{'g', 'h'}));
    for (const auto& item : items) {
        EXPECT_FALSE(item.damaged) << item.name << ": " << item.damage;
    }
}

TEST(EncodedText, AnItemGoesOnInTheNextFile) {
    TextDecoder decoder;
    // "abcdef" as two data lines, the second part after mail headers.
    for (const char* line : {"begin 644 two", "#86)C"}) {
        decoder.line(line);
    }
    // next_file() marks the end of one input file. The item still open carries on into the next
    // file, where the mail headers and the blank line are passed over. finish() then closes
    // whatever is still open, and take_items() hands over the results.
    decoder.next_file();
    for (const char* line : {"From: someone", "Subject: part 2/2", "", "#9&5F", "`", "end"}) {
        decoder.line(line);
    }
    decoder.finish();
    const auto items = decoder.take_items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FALSE(items[0].damaged) << items[0].damage;
    EXPECT_EQ(items[0].data, (Bytes{'a', 'b', 'c', 'd', 'e', 'f'}));
}

TEST(EncodedText, DamagedInputTable) {
    const Bytes good_binhex_data = sample(200, 5);
    std::string bad_crc = binhex_of("x", good_binhex_data, {});
    // One character of the data changed: a fork CRC no longer holds.
    bad_crc[bad_crc.find(':') + 40] = bad_crc[bad_crc.find(':') + 40] == 'A' ? 'B' : 'A';
    std::string cut = binhex_of("x", good_binhex_data, {});
    // Keeping half the text drops the closing colon, part of the data fork and every later CRC.
    cut = cut.substr(0, cut.size() / 2) + "\n";
    struct Case {
        const char* what;
        std::string text;
        std::size_t items;
        bool damaged;
        Bytes data;  // checked when not empty
        std::string name;
    };
    const std::vector<Case> cases = {
        // "abc def" with the trailing blanks of the last group cut: padded.
        {"cut trailing blanks", "begin 644 t\n$86)C\n`\nend\n", 1, false, {'a', 'b', 'c', 0}, "t"},
        {"bad characters", "begin 644 t\n#86)C\n#8~~~\n`\nend\n", 1, true, {'a', 'b', 'c'}, "t"},
        {"no end", "begin 644 t\n#86)C\n", 1, true, {'a', 'b', 'c'}, "t"},
        {"base64 no end", "begin-base64 644 t\nYWJj\n", 1, true, {'a', 'b', 'c'}, "t"},
        {"BinHex bad CRC", bad_crc, 1, true, {}, "x"},
        {"BinHex truncated", cut, 1, true, {}, "x"},
        {"BinHex named ../x", binhex_of("../x", {1}, {}), 1, false, {1}, "../x"},
        {"BinHex named nothing", binhex_of("", {2}, {}), 1, false, {2}, ""},
        {"UU named ../../etc", "begin 644 ../../etc\n!80``\nend\n", 1, false, {'a'}, "../../etc"},
        {"begin without a mode", "begin here we go\n#86)C\nend\n", 0, false, {}, ""},
        {"BinHex header line only", "(This file must be converted\nno colon\n", 0, false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto items = decode_text(c.text);
        ASSERT_EQ(items.size(), c.items);
        // Cases that expect no item stop after the count, because there is no item to look at.
        if (c.items == 0) {
            continue;
        }
        EXPECT_EQ(items[0].damaged, c.damaged) << items[0].damage;
        EXPECT_EQ(items[0].name, c.name);
        // An empty expected vector leaves the bytes unchecked. The BinHex damage cases use this,
        // since their data after damage is not pinned.
        if (!c.data.empty()) {
            EXPECT_EQ(items[0].data, c.data);
        }
    }
}

// The nine-digit check string pins which CRC-16 variant binhex_crc computes. The first argument is
// the starting value.
TEST(EncodedText, BinHexCrcIsXmodem) {
    const std::string check = "123456789";
    EXPECT_EQ(vellum::formats::binhex_crc(0, reinterpret_cast<const std::uint8_t*>(check.data()),
                                          check.size()),
              0x31C3);
}

}  // namespace
