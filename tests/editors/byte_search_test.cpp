// The shared search: typed hex patterns, and the loop over buffers that must
// not lose a match across a read boundary nor read past the end.
#include "editors/byte_search.h"

#include <gtest/gtest.h>

#include "editors/text_detect.h"

namespace vellum::editors {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct HexCase {
    const char* typed;
    HexPatternError error;
    Bytes bytes;
};

TEST(HexPattern, PairsBlanksAndIllegalCharacters) {
    // Blanks separate groups of digits, and each group must have an even count. "4 142" therefore
    // fails although it has four digits in all, while "4142" gives two bytes. Only blanks gives an
    // empty pattern.
    const std::vector<HexCase> cases = {
        {"41 42", HexPatternError::kNone, {0x41, 0x42}},
        {"4142", HexPatternError::kNone, {0x41, 0x42}},
        {"  4a  ff ", HexPatternError::kNone, {0x4A, 0xFF}},
        {"414", HexPatternError::kOddDigits, {}},
        {"4 142", HexPatternError::kOddDigits, {}},
        {"4G", HexPatternError::kIllegal, {}},
        {"41:42", HexPatternError::kIllegal, {}},
        {"   ", HexPatternError::kNone, {}},
    };
    for (const HexCase& c : cases) {
        // Preset to 0x99 so that a successful parse must replace the contents, not add to them.
        Bytes bytes = {0x99};
        EXPECT_EQ(parse_hex_pattern(c.typed, bytes), c.error) << c.typed;
        if (c.error == HexPatternError::kNone) {
            EXPECT_EQ(bytes, c.bytes) << c.typed;
        }
    }
}

// An image that counts its reads and refuses writes.
class CountingImage final : public formats::ImageIo {
  public:
    explicit CountingImage(Bytes bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool writable() const override { return false; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        ++reads;
        // Past the end nothing is read, and near the end the count is cut to what is left, so the
        // search sees short reads.
        if (offset >= bytes_.size()) {
            return 0;
        }
        const std::size_t n = std::min<std::size_t>(out.size(), bytes_.size() - offset);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
        return n;
    }
    std::size_t write_at(std::uint64_t, std::span<const std::uint8_t>) override {
        // Counts the attempt and writes nothing; each case below expects no attempt at all.
        ++writes;
        return 0;
    }
    int reads = 0;
    int writes = 0;

  private:
    Bytes bytes_;
};

struct SearchCase {
    const char* label;
    std::size_t size;
    std::size_t match_at;  // where the pattern is put; SIZE_MAX for none
    std::uint64_t start;
    bool fold;
    std::size_t buffer;
    SearchEnd end;
    std::string in_file = "Needle";
};

TEST(ByteSearch, FindsMatchesAtBoundariesAndTheLastByte) {
    const std::string word = "Needle";
    const std::size_t none = SIZE_MAX;
    // With a 2000-byte buffer a match at 1997 covers bytes 1997–2002 and crosses the first read's
    // end. A start of 101 passes the match at 100, and a start of 4995 leaves only 5 bytes for a
    // 6-byte pattern.
    const std::vector<SearchCase> cases = {
        {"at the start", 5000, 0, 0, false, 2000, SearchEnd::kFound},
        {"across a read boundary", 5000, 1997, 0, false, 2000, SearchEnd::kFound},
        {"ending at the last byte", 5000, 5000 - 6, 0, false, 2000, SearchEnd::kFound},
        {"ending at the last byte of a full buffer", 4000, 4000 - 6, 0, false, 2000,
         SearchEnd::kFound},
        {"before the start", 5000, 100, 101, false, 2000, SearchEnd::kNotFound},
        {"start within the pattern's length of the end", 5000, 4994, 4995, false, 2000,
         SearchEnd::kNotFound},
        {"folded", 5000, 3000, 0, true, 16384, SearchEnd::kFound},
        {"folded, lower-case first letter", 5000, 3000, 0, true, 2000, SearchEnd::kFound, "nEEDLE"},
        {"folded, an earlier upper-case candidate", 5000, 10, 0, true, 2000, SearchEnd::kFound,
         "neEdLe"},
        {"case sensitive refuses another case", 5000, 3000, 0, false, 2000, SearchEnd::kNotFound,
         "needle"},
        {"absent", 5000, none, 0, false, 16384, SearchEnd::kNotFound},
        {"file shorter than the pattern", 3, none, 0, false, 16384, SearchEnd::kNotFound},
    };
    for (const SearchCase& c : cases) {
        Bytes bytes(c.size, 'x');
        if (c.match_at != none) {
            std::copy(c.in_file.begin(), c.in_file.end(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(c.match_at));
        }
        CountingImage io(bytes);
        // Folded cases type the word in upper case and put mixed case in the file. In "neEdLe" at
        // 10 the lower-case first letter still matches.
        const std::string typed = c.fold ? "NEEDLE" : word;
        const Bytes pattern = character_pattern(typed, !c.fold);
        SearchRequest request;
        request.pattern = pattern;
        request.fold_case = c.fold;
        request.start = c.start;
        request.buffer_size = c.buffer;
        const SearchResult r = search_bytes(io, request);
        EXPECT_EQ(r.end, c.end) << c.label;
        if (c.end == SearchEnd::kFound) {
            EXPECT_EQ(r.offset, c.match_at) << c.label;
        }
        EXPECT_EQ(io.writes, 0) << c.label;
    }
}

TEST(ByteSearch, CancelStopsBeforeTheNextRead) {
    CountingImage io(Bytes(100000, 0));
    const Bytes pattern = {1, 2};
    int polls = 0;
    SearchRequest request;
    request.pattern = pattern;
    request.buffer_size = 2000;
    // Returns true on the third poll. The two reads seen mean the cancel check runs before each
    // read, so the third read never happens.
    request.cancel = [&polls]() { return ++polls == 3; };
    EXPECT_EQ(search_bytes(io, request).end, SearchEnd::kCancelled);
    EXPECT_EQ(io.reads, 2);
}

TEST(TextDetect, UnicodeTestAndDisplayMode) {
    Bytes utf16 = {0xFF, 0xFE};
    for (char c : std::string("Hello")) {
        utf16.push_back(static_cast<std::uint8_t>(c));
        utf16.push_back(0);
    }
    EXPECT_TRUE(looks_like_unicode(utf16, utf16.size()));
    // One byte more makes the length odd, and that alone fails the test.
    EXPECT_FALSE(looks_like_unicode(utf16, utf16.size() + 1));  // odd length
    Bytes no_mark = utf16;
    no_mark[0] = 'H';
    EXPECT_FALSE(looks_like_unicode(no_mark, no_mark.size()));
    // After the FF FE mark the pairs are ab, cd, ef and g0. One zero in four pairs is too few,
    // while two in five, after h0 is added, is enough.
    Bytes few_zeros = {0xFF, 0xFE, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0};  // 1 of 4 pairs
    EXPECT_FALSE(looks_like_unicode(few_zeros, few_zeros.size()));
    few_zeros.insert(few_zeros.end(), {'h', 0});  // 2 of 5
    EXPECT_TRUE(looks_like_unicode(few_zeros, few_zeros.size()));

    const std::string text = "plain text\r\nwith lines\n";
    EXPECT_FALSE(looks_binary(Bytes(text.begin(), text.end())));
    EXPECT_TRUE(looks_binary(Bytes(100, 0x80)));
    // Tab bytes are counted as binary even though they are common in text, while 0x7E counts for
    // neither side, so 100 of them do not look binary.
    EXPECT_TRUE(looks_binary(Bytes(100, '\t')));   // tabs count as binary
    EXPECT_FALSE(looks_binary(Bytes(100, 0x7E)));  // counted for neither side
    Bytes late(9000, 'a');
    std::fill(late.begin() + 8192, late.end(), 0x80);  // only the first 8192 count
    EXPECT_FALSE(looks_binary(late));
}

}  // namespace
}  // namespace vellum::editors
