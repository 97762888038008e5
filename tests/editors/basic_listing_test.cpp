// The listing loop on hand-tokenised programs and on damaged ones: what is
// written, when the rest of the file is offered, and how Esc and a stopped
// page end it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editors/basic_listing.h"
#include "formats/image_io.h"

namespace {

using vellum::editors::BasicLister;
using vellum::editors::ListingChunk;
using vellum::editors::ListingEnd;
using vellum::editors::ListingOutput;
using vellum::formats::MemoryImage;
using Bytes = std::vector<std::uint8_t>;

// The output as the file destination writes it, with the questions counted.
class Recorder final : public ListingOutput {
  public:
    bool write_chunk(const ListingChunk& chunk) override {
        // stop_at_chunk is compared with the number of chunks already kept. A value of 1 lets the
        // first chunk through and refuses the second, and -1 never matches.
        if (stop_at_chunk == static_cast<int>(chunks.size())) {
            return false;
        }
        // The line number and a space go before the text only for chunks marked with_number, so
        // one split line carries its number once.
        chunks.push_back((chunk.with_number ? std::string(chunk.number) + " " : "") +
                         std::string(chunk.text));
        text += chunks.back();
        return true;
    }
    void end_line() override { text += "\r\n"; }
    bool decode_rest() override {
        // Counts each time the lister offers the rest of the file, and answers with the preset
        // reply.
        ++questions;
        return answer;
    }
    void progress(std::uint64_t count, std::uint64_t length) override {
        // The count may run up to 4 past the file length before this fails.
        EXPECT_LE(count, length + 4);
        last_count = count;
    }
    bool cancel_requested() override {
        ++cancel_looks;
        // Returns true only on the poll whose number equals cancel_at_look; the default of -1
        // never cancels.
        return cancel_at_look == cancel_looks;
    }

    std::string text;
    std::vector<std::string> chunks;
    int questions = 0;
    bool answer = false;
    int stop_at_chunk = -1;
    int cancel_at_look = -1;
    int cancel_looks = 0;
    std::uint64_t last_count = 0;
};

// A program at $0801: each line is its text bytes; links are plausible.
Bytes program(const std::vector<std::pair<int, Bytes>>& lines) {
    Bytes out = {0x01, 0x08};
    int address = 0x0801;
    for (const auto& [number, text] : lines) {
        // Each line takes 2 link bytes, 2 number bytes, its text and a zero. The link is therefore
        // the address of the next header: a one-byte line at $0801 links to $0801 + 4 + 1 + 1 =
        // $0807.
        address += 4 + static_cast<int>(text.size()) + 1;
        out.push_back(static_cast<std::uint8_t>(address & 0xFF));
        out.push_back(static_cast<std::uint8_t>(address >> 8));
        out.push_back(static_cast<std::uint8_t>(number & 0xFF));
        out.push_back(static_cast<std::uint8_t>(number >> 8));
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
    // The two zero bytes form a zero link that ends the program.
    out.push_back(0);
    out.push_back(0);
    return out;
}

Bytes with(Bytes bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

struct Listed {
    std::string text;
    int questions = 0;
    ListingEnd end = ListingEnd::kFinished;
    std::uint16_t load_address = 0;
};

Listed list(const Bytes& bytes, bool answer = false) {
    MemoryImage image(bytes, false);
    BasicLister lister(image);
    Recorder out;
    out.answer = answer;
    Listed listed;
    // run returns how the listing ended, and the load address is read after it has run.
    listed.end = lister.run(out);
    listed.text = out.text;
    listed.questions = out.questions;
    listed.load_address = lister.load_address();
    return listed;
}

// Lists as PRINT"<CLS>HI", as the first case below shows.
const Bytes kPrintCls = {0x99, 0x22, 0x93, 0x48, 0x49, 0x22};

TEST(BasicListing, HandTokenisedLines) {
    struct Case {
        const char* name;
        Bytes text;
        const char* listed;
    };
    // Outside quotes a token becomes its keyword, and inside quotes the same byte becomes its
    // control name or its decimal code. <PI> is written in both places.
    const Case cases[] = {
        {"keyword outside, name inside quotes", kPrintCls, "10 PRINT\"<CLS>HI\"\r\n"},
        {"token meaning outside quotes", {0x93, 0x22, 0x41}, "10 LOAD\"A\r\n"},
        {"pi everywhere", {0xFF, 0x22, 0xFF, 0x22}, "10 <PI>\"<PI>\"\r\n"},
        {"plain characters copied", {0x5C, 0x5B, 0x5D, 0x40}, "10 \\[]@\r\n"},
        {"quotes end at the line", {0x22, 0x99}, "10 \"<LTGRN>\r\n"},
        {"codes without names", {0x60, 0xCC, 0x22, 0x80, 0x01}, "10 <96><204>\"<128><1>\r\n"},
        {"empty line", {}, "10 \r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list(program({{10, c.text}})).text, c.listed) << c.name;
    }
}

TEST(BasicListing, QuoteFlagIsClearedAtEveryLine) {
    // The 0x99 after a line that ended inside quotes still lists as PRINT, and 65535, the largest
    // 16-bit number, is printed in full.
    const Listed listed = list(program({{10, {0x22, 0x99}}, {65535, {0x99}}}));
    EXPECT_EQ(listed.text, "10 \"<LTGRN>\r\n65535 PRINT\r\n");
    EXPECT_EQ(listed.load_address, 0x0801);
}

TEST(BasicListing, LinksAreNeverFollowed) {
    // Garbage links that are not zero still list the next line in file order.
    Bytes bytes = {0x00, 0x10, 0x34, 0x12, 0x0A, 0x00, 0x80, 0x00,
                   0xFF, 0xFF, 0x14, 0x00, 0x81, 0x00, 0x00, 0x00};
    EXPECT_EQ(list(bytes).text, "10 END\r\n20 FOR\r\n");
}

TEST(BasicListing, TheRestOfTheFileIsOfferedOnlyWithTwoBytesLeft) {
    const Bytes base = program({{10, {0x80}}});
    struct Case {
        Bytes after;
        bool answer;
        int questions;
        const char* listed;
    };
    // The question comes only when at least two bytes follow the end link. With a yes to 0x60
    // 0x60, those bytes become a line number, 0x6060 = 24672, and that line has no text.
    const Case cases[] = {
        {{}, false, 0, "10 END\r\n"},
        {{0x60}, false, 0, "10 END\r\n"},
        {{0x60, 0x60}, false, 1, "10 END\r\n"},
        // Yes: the zero link is taken as a line's link and decoding goes on
        // with its number; a further zero link does not stop it, and a
        // header cut by the end holds no line.
        {{0x14, 0x00, 0x81, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x82, 0x00, 0x07},
         true,
         1,
         "10 END\r\n20 FOR\r\n30 NEXT\r\n"},
        {{0x60, 0x60}, true, 1, "10 END\r\n24672 \r\n"},
    };
    for (const Case& c : cases) {
        const Listed listed = list(with(base, c.after), c.answer);
        EXPECT_EQ(listed.text, c.listed) << c.after.size();
        EXPECT_EQ(listed.questions, c.questions) << c.after.size();
    }
}

TEST(BasicListing, BadInputEndsCleanly) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* listed;
    };
    std::string long_text = "10 ";
    // The link here is arbitrary and not where the line ends, and the three trailing zeros are a
    // terminator plus an end link.
    Bytes long_line = {0x01, 0x08, 0x01, 0x01, 0x0A, 0x00};
    for (int i = 0; i < 400; ++i) {
        long_line.push_back(static_cast<std::uint8_t>('A' + i % 26));
        long_text += static_cast<char>('A' + i % 26);
    }
    long_line.insert(long_line.end(), {0x00, 0x00, 0x00});
    long_text += "\r\n";
    std::string all_ff = "65535 ";
    for (int i = 0; i < 94; ++i) {
        all_ff += "<PI>";
    }
    all_ff += "\r\n";
    const Case cases[] = {
        {"empty file", {}, ""},
        {"load address cut", {0x01}, ""},
        {"load address only", {0x01, 0x08}, ""},
        {"lone trailing byte", {0x01, 0x08, 0x0B}, ""},
        {"link and half a number", {0x01, 0x08, 0x0B, 0x08, 0x0A}, ""},
        {"no terminator", {0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x99, 0x41}, "10 PRINTA\r\n"},
        {"zero link and two bytes", {0x01, 0x08, 0x00, 0x00, 0x41, 0x42}, ""},
        {"400-character line", long_line, long_text.c_str()},
        {"all $FF", Bytes(100, 0xFF), all_ff.c_str()},
    };
    for (const Case& c : cases) {
        const Listed listed = list(c.bytes);
        EXPECT_EQ(listed.text, c.listed) << c.name;
        EXPECT_EQ(listed.end, ListingEnd::kFinished) << c.name;
    }
}

TEST(BasicListing, ALongLineIsWrittenInPiecesWithOneNumber) {
    Bytes text;
    // 400 tokens give 2000 characters. 320 is a multiple of 5, so the text first exceeds 320 at
    // 325 characters, after 65 tokens. Six pieces of 325 leave 2000 − 1950 = 50 for the seventh.
    for (int i = 0; i < 400; ++i) {
        text.push_back(0x99);  // "PRINT": 5 characters each
    }
    MemoryImage image(program({{7, text}}), false);
    BasicLister lister(image);
    Recorder out;
    lister.run(out);
    // A piece goes out once the text holds more than 320 characters.
    ASSERT_EQ(out.chunks.size(), 7u);
    EXPECT_EQ(out.chunks[0], "7 " + std::string(out.chunks[0].substr(2)));
    EXPECT_EQ(out.chunks[0].size(), 2u + 325u);
    for (std::size_t i = 1; i + 1 < out.chunks.size(); ++i) {
        EXPECT_EQ(out.chunks[i].size(), 325u) << i;
        EXPECT_EQ(out.chunks[i].substr(0, 5), "PRINT") << i;
    }
    EXPECT_EQ(out.chunks.back().size(), 2000u - 6u * 325u);
    // One line: a single line end at the very end.
    EXPECT_EQ(out.text.find("\r\n"), out.text.size() - 2);
}

TEST(BasicListing, EscWritesTheLineSoFarAndEnds) {
    Bytes text(200, 0x41);
    MemoryImage image(program({{10, text}, {20, {0x80}}}), false);
    BasicLister lister(image);
    Recorder out;
    // Looks come at counts 100 and 200 (the header counts 4).
    out.cancel_at_look = 1;
    // Cancelling still ends with kFinished and writes the partial line with its line end.
    EXPECT_EQ(lister.run(out), ListingEnd::kFinished);
    EXPECT_EQ(out.text, "10 " + std::string(96, 'A') + "\r\n");
    EXPECT_EQ(out.last_count, 100u);
}

TEST(BasicListing, AStoppedOutputEndsAtOnce) {
    MemoryImage image(program({{10, {0x80}}, {20, {0x81}}, {30, {0x82}}}), false);
    BasicLister lister(image);
    Recorder out;
    out.stop_at_chunk = 1;
    EXPECT_EQ(lister.run(out), ListingEnd::kStopped);
    EXPECT_EQ(out.text, "10 END\r\n");
}

TEST(BasicListing, ProgressCountsHeadersTextAndTerminators) {
    MemoryImage image(program({{10, {0x80, 0x81}}}), false);
    BasicLister lister(image);
    Recorder out;
    lister.run(out);
    // 4 for the header, 2 text bytes; the terminator is counted after the
    // last report.
    EXPECT_EQ(out.last_count, 6u);
}

}  // namespace
