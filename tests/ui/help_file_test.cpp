// The help file reader against files written byte by byte: the compression
// rows, scrambling, the topic table, index and pages, and a table of damaged
// files that must answer their message (or "Topic unknown") without reading
// past the end.
#include "ui/help_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vellum::ui {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters unchanged; no terminator is appended.
Bytes bytes_of(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// A help file described by its parts; the layout is computed as the format
// lays it out, and any count or size can be overridden to damage it.
struct FileSpec {
    // A non-zero flag makes build() XOR every body byte with key. The version bytes are XORed with
    // key whatever the flag is.
    uint8_t flag = 0;
    uint8_t key = 0;
    uint8_t major = kHelpVersionMajor;
    uint8_t minor = kHelpVersionMinor;
    std::vector<Bytes> words;      // compressed, without terminator
    // Each -1 field is computed by build() from the parts. Any other value is written as given,
    // which is how damaged files are made.
    int64_t dictionary_size = -1;  // -1: the expanded sizes given below
    // When this is 0, build() adds each word's size plus one for its terminator. That total is
    // right only for words without references to other words; WordsMayUseEarlierWords sets the
    // value itself.
    uint32_t expanded_words = 0;
    int64_t word_count = -1;
    struct Entry {
        uint8_t topic;
        uint8_t page;
        Bytes title;
    };
    std::vector<Entry> index;
    int64_t pool_size = -1;  // -1: the titles' sizes
    int64_t index_count = -1;
    // topic -> pages (page number, lines); lines compressed.
    std::map<int, std::vector<std::pair<int, std::vector<Bytes>>>> pages;
    std::map<int, bool> heading;
    // Overrides: a topic's directory offset, a page's stored line count.
    std::map<int, uint32_t> directory_override;
    // Applies only to the first page listed for the topic.
    std::map<int, uint16_t> n_override;  // by topic, first page
};

// Appends v little-endian in n bytes. For example, put(b, 0x0102, 2) appends 0x02 then 0x01. Bits
// above 8*n are dropped.
void put(Bytes& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// Overwrites n bytes at at, little-endian. The caller must have sized b so that at + n fits.
void set(Bytes& b, size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Lays out a header of flag, key and two version bytes, then a body: dictionary size (2 bytes),
// word count (2), the zero-terminated words, the topic table with every directory preset to
// kNoDirectory, pool size (4), index count (2), the index entries (topic, page, title, 0), and
// finally for each topic a directory followed by its pages. Each page is a line count (2) followed
// by zero-terminated lines.
Bytes build(const FileSpec& s) {
    Bytes body;
    uint32_t dict = s.expanded_words;
    if (dict == 0) {
        for (const Bytes& w : s.words) {
            dict += static_cast<uint32_t>(w.size()) + 1;  // plain words expand to themselves
        }
    }
    put(body, s.dictionary_size >= 0 ? static_cast<uint32_t>(s.dictionary_size) : dict, 2);
    put(body,
        s.word_count >= 0 ? static_cast<uint32_t>(s.word_count)
                          : static_cast<uint32_t>(s.words.size()),
        2);
    for (const Bytes& w : s.words) {
        body.insert(body.end(), w.begin(), w.end());
        body.push_back(0);
    }
    const size_t table = body.size();
    body.resize(body.size() + kHelpTopics * kTopicRecordSize, 0);
    for (int t = 0; t < kHelpTopics; ++t) {
        set(body, table + static_cast<size_t>(t) * kTopicRecordSize, kNoDirectory, 3);
    }
    // For good_spec this is "Five" 5 + "Five, more" 11 + "Seven" 6 = 22 bytes.
    uint32_t pool = 0;
    for (const auto& e : s.index) {
        pool += static_cast<uint32_t>(e.title.size()) + 1;
    }
    put(body, s.pool_size >= 0 ? static_cast<uint32_t>(s.pool_size) : pool, 4);
    put(body,
        s.index_count >= 0 ? static_cast<uint32_t>(s.index_count)
                           : static_cast<uint32_t>(s.index.size()),
        2);
    for (const auto& e : s.index) {
        body.push_back(e.topic);
        body.push_back(e.page);
        body.insert(body.end(), e.title.begin(), e.title.end());
        body.push_back(0);
    }
    // std::map walks topics in ascending order, so directories and pages follow topic order in the
    // file.
    for (const auto& [topic, list] : s.pages) {
        const size_t record = table + static_cast<size_t>(topic) * kTopicRecordSize;
        const size_t dir = body.size();
        set(body, record, kHelpHeaderSize + static_cast<uint32_t>(dir), 3);
        if (s.directory_override.count(topic)) {
            set(body, record, s.directory_override.at(topic), 3);
        }
        body[record + kTopicPagesAt] = static_cast<uint8_t>(list.size());
        body[record + kTopicHeadingAt] = s.heading.count(topic) && s.heading.at(topic) ? 1 : 0;
        // The directory space is reserved before its pages are written, so that each entry can
        // hold the offset where its page's line count is about to be put.
        body.resize(body.size() + list.size() * kDirectoryEntrySize, 0);
        for (size_t i = 0; i < list.size(); ++i) {
            const size_t entry = dir + i * kDirectoryEntrySize;
            body[entry] = static_cast<uint8_t>(list[i].first);
            set(body, entry + 1, kHelpHeaderSize + static_cast<uint32_t>(body.size()), 3);
            // The count covers every stored line, including the first (function-key) line and the
            // empty last one. Topic 5 page 0 stores 3 lines, but its body is only "help one".
            uint16_t n = static_cast<uint16_t>(list[i].second.size());
            if (i == 0 && s.n_override.count(topic)) {
                n = s.n_override.at(topic);
            }
            put(body, n, 2);
            for (const Bytes& line : list[i].second) {
                body.insert(body.end(), line.begin(), line.end());
                body.push_back(0);
            }
        }
    }
    // The header itself is never XORed byte by byte. Only the version bytes carry the key, so a
    // reader must undo that even when the flag is clear.
    Bytes file = {s.flag, s.key, static_cast<uint8_t>(s.major ^ s.key),
                  static_cast<uint8_t>(s.minor ^ s.key)};
    for (uint8_t b : body) {
        file.push_back(s.flag != 0 ? static_cast<uint8_t>(b ^ s.key) : b);
    }
    return file;
}

// A small good file: two words, topic 5 with pages 0 and 1, topic 7 with one.
FileSpec good_spec() {
    FileSpec s;
    s.words = {bytes_of("help "), bytes_of("page ")};
    s.index = {{5, 0, bytes_of("Five")}, {5, 1, bytes_of("Five, more")}, {7, 0, bytes_of("Seven")}};
    // Bytes{2, 2, 'o', 'n', 'e'} reads back as "help one", and Bytes{2, 3, 2, 2} as "page help ".
    // By the compression cases, 2 followed by 2 names word 0 and 2 followed by 3 names word 1.
    s.pages[5] = {{0, {bytes_of("F5"), Bytes{2, 2, 'o', 'n', 'e'}, Bytes{}}},
                  {1, {bytes_of(""), bytes_of("second"), Bytes{}}}};
    s.pages[7] = {{0, {bytes_of("F7"), Bytes{2, 3, 2, 2}, bytes_of("x"), Bytes{}}}};
    s.heading[7] = true;
    return s;
}

// Members initialise in declaration order: source views bytes, so bytes must come first, and
// status is computed last from the filled file. Reordering the fields would hand the source an
// empty vector.
struct Loaded {
    Bytes bytes;
    MemoryHelpSource source;
    HelpFile file;
    HelpStatus status;
    explicit Loaded(Bytes b)
        : bytes(std::move(b)), source(bytes), status(load_help_file(source, file)) {}
};

TEST(HelpFile, GoodFileLoadsItsTablesAndPages) {
    Loaded l(build(good_spec()));
    ASSERT_EQ(l.status, HelpStatus::kOk);
    EXPECT_EQ(l.file.word_count, 2);
    EXPECT_EQ(l.file.word(0), "help ");
    EXPECT_EQ(l.file.word(1), "page ");
    EXPECT_EQ(l.file.topics[5].pages, 2);
    EXPECT_FALSE(l.file.topics[5].heading);
    EXPECT_TRUE(l.file.topics[7].heading);
    // Topic 6 has no pages, so its record keeps the preset kNoDirectory.
    EXPECT_EQ(l.file.topics[6].directory, kNoDirectory);
    ASSERT_EQ(l.file.index.size(), 3u);
    EXPECT_EQ(l.file.title(1), "Five, more");
    // find_entry answers the entry's position in the index: (7, 0) is the third entry, so 2. A
    // missing pair answers -1.
    EXPECT_EQ(l.file.find_entry(7, 0), 2);
    EXPECT_EQ(l.file.find_entry(7, 1), -1);
    // The dictionary block: word offsets high byte first, the first at 2048.
    EXPECT_EQ(l.file.dictionary[0], kWordTableBytes >> 8);
    EXPECT_EQ(l.file.dictionary[1], kWordTableBytes & 0xFF);
    HelpPage p;
    ASSERT_TRUE(read_help_page(l.source, l.file, 5, 0, p));
    EXPECT_EQ(p.fkey, "F5");
    EXPECT_EQ(p.stored_lines, 3u);
    EXPECT_EQ(p.body, std::vector<std::string>{"help one"});
    ASSERT_TRUE(read_help_page(l.source, l.file, 7, 0, p));
    EXPECT_EQ(p.body, (std::vector<std::string>{"page help ", "x"}));
}

// The compression rows, word 254 included: 255 words "w0".."w254".
TEST(HelpFile, CompressionRowsExpandAsTheTableSays) {
    FileSpec s;
    // Words w0 to w254 exist so that the highest reference in the cases, {3, 2} for w254,
    // resolves.
    for (int i = 0; i < 255; ++i) {
        s.words.push_back(bytes_of("w" + std::to_string(i)));
    }
    s.index = {{1, 0, bytes_of("T")}};
    const struct {
        Bytes stored;
        std::string expanded;
    } cases[] = {
        {{1, 1}, "\x01"},
        {{2, 1}, "\x02"},
        {{5, 1}, "\x05"},
        {{1, 5, 0x2D}, "-----"},
        {{1, 2, 1}, "\x01\x01"},
        {{3, 2}, "w254"},
        {{2, 2}, "w0"},
        {{2, 255}, "w253"},
        {{'a', 2, 3, 'b'}, "aw1b"},
        {{0xF7, 'B', 'x'},
         "\xF7"
         "Bx"},
    };
    for (const auto& c : cases) {
        // Each case puts the stored line between an empty function-key line and the empty last
        // line, so the body is exactly that one expanded line.
        s.pages[1] = {{0, {Bytes{}, c.stored, Bytes{}}}};
        Loaded l(build(s));
        ASSERT_EQ(l.status, HelpStatus::kOk);
        HelpPage p;
        ASSERT_TRUE(read_help_page(l.source, l.file, 1, 0, p));
        ASSERT_EQ(p.body.size(), 1u);
        EXPECT_EQ(p.body[0], c.expanded);
    }
}

TEST(HelpFile, WordsMayUseEarlierWords) {
    FileSpec s;
    s.words = {bytes_of("ab"), Bytes{2, 2, 'c'}, Bytes{2, 3, 2, 3}};
    // Each size includes the word's terminator: "ab" 3, "abc" 4, "abcabc" 7. Word 1 expands word 0
    // and adds 'c'; word 2 expands word 1 twice.
    s.expanded_words = 3 + 4 + 7;
    Loaded l(build(s));
    ASSERT_EQ(l.status, HelpStatus::kOk);
    EXPECT_EQ(l.file.word(1), "abc");
    EXPECT_EQ(l.file.word(2), "abcabc");
}

TEST(HelpFile, ScrambledAndPlainFilesReadAlike) {
    FileSpec plain = good_spec();
    FileSpec scrambled = good_spec();
    scrambled.flag = 1;
    scrambled.key = 0xA5;
    // A key byte with the flag clear only changes the version bytes.
    FileSpec keyed = good_spec();
    // The flag stays clear, so the body is written plainly, and only the version bytes carry the
    // key.
    keyed.key = 0x33;
    for (const FileSpec& s : {plain, scrambled, keyed}) {
        Loaded l(build(s));
        ASSERT_EQ(l.status, HelpStatus::kOk);
        HelpPage p;
        ASSERT_TRUE(read_help_page(l.source, l.file, 7, 0, p));
        EXPECT_EQ(p.body, (std::vector<std::string>{"page help ", "x"}));
        EXPECT_EQ(l.file.title(2), "Seven");
    }
    // Guards against scrambling that leaves the bytes unchanged, which would let the loop above
    // pass trivially.
    EXPECT_NE(build(plain), build(scrambled));
}

TEST(HelpFile, LinesAreCutAt143Bytes) {
    FileSpec s = good_spec();
    // The stored row asks for 200 'x' and then 100 'y'. The line stops at 143 bytes, so no 'y' is
    // kept.
    s.pages[7] = {{0, {Bytes{}, Bytes{1, 200, 'x', 1, 100, 'y'}, Bytes{}}}};
    Loaded l(build(s));
    HelpPage p;
    ASSERT_TRUE(read_help_page(l.source, l.file, 7, 0, p));
    EXPECT_EQ(p.body[0], std::string(143, 'x'));
}

TEST(HelpFile, PagesWithoutIndexRowsStillRead) {
    FileSpec s = good_spec();
    // With no index, pages are still reached through the topic table; only find_entry loses them.
    s.index.clear();
    Loaded l(build(s));
    ASSERT_EQ(l.status, HelpStatus::kOk);
    EXPECT_EQ(l.file.find_entry(5, 0), -1);
    HelpPage p;
    EXPECT_TRUE(read_help_page(l.source, l.file, 5, 0, p));
}

// Damaged files: each answers its status; none reads past the end.
TEST(HelpFile, DamagedFilesAnswerTheirMessage) {
    // The cut lengths follow build(): header 4, sizes 4, the words "help \0page \0" 12, and a
    // 2304-byte topic table. So +3 cuts inside the pool size and count, and +6+4 cuts inside the
    // first index entry.
    const Bytes good = build(good_spec());
    const auto with = [](auto change) {
        FileSpec s = good_spec();
        change(s);
        return build(s);
    };
    const struct {
        const char* name;
        Bytes bytes;
        HelpStatus status;
    } cases[] = {
        {"empty", {}, HelpStatus::kDamaged},
        {"3 bytes", Bytes(good.begin(), good.begin() + 3), HelpStatus::kDamaged},
        {"wrong version", with([](FileSpec& s) { s.minor = 2; }), HelpStatus::kWrongVersion},
        {"wrong major", with([](FileSpec& s) { s.major = 23; }), HelpStatus::kWrongVersion},
        {"cut in the dictionary sizes", Bytes(good.begin(), good.begin() + 6),
         HelpStatus::kDamaged},
        {"cut in a word", Bytes(good.begin(), good.begin() + 10), HelpStatus::kDamaged},
        {"cut in the topic table", Bytes(good.begin(), good.begin() + 500), HelpStatus::kDamaged},
        {"cut before the index", Bytes(good.begin(), good.begin() + 4 + 4 + 12 + 2304 + 3),
         HelpStatus::kDamaged},
        {"cut in the index", Bytes(good.begin(), good.begin() + 4 + 4 + 12 + 2304 + 6 + 4),
         HelpStatus::kDamaged},
        {"self-referring word", with([](FileSpec& s) {
             // Word 1 then names itself.
             s.words[1] = Bytes{2, 3};
         }),
         HelpStatus::kDamaged},
        {"forward reference", with([](FileSpec& s) {
             // Word 0 then names word 1, which comes after it.
             s.words[0] = Bytes{2, 3};
         }),
         HelpStatus::kDamaged},
        {"W = 2000", with([](FileSpec& s) { s.word_count = 2000; }), HelpStatus::kDamaged},
        {"W = 1017", with([](FileSpec& s) { s.word_count = 1017; }), HelpStatus::kDamaged},
        {"dictionary size too small", with([](FileSpec& s) { s.dictionary_size = 8; }),
         HelpStatus::kDamaged},
        {"pool of 70,000", with([](FileSpec& s) { s.pool_size = 70000; }), HelpStatus::kDamaged},
        {"pool too small", with([](FileSpec& s) { s.pool_size = 6; }), HelpStatus::kDamaged},
        {"index past the end", with([](FileSpec& s) { s.index_count = 60000; }),
         HelpStatus::kDamaged},
        {"title names a missing word", with([](FileSpec& s) {
             // The title names word 7, but only words 0 and 1 exist.
             s.index[0].title = Bytes{2, 9};
         }),
         HelpStatus::kDamaged},
    };
    for (const auto& c : cases) {
        // Names the case in any failure reported inside this iteration.
        SCOPED_TRACE(c.name);
        Loaded l(c.bytes);
        EXPECT_EQ(l.status, c.status);
    }
}

// A pool of 70,000 is whole, not its low 16 bits: enough entries make it good.
TEST(HelpFile, TitlePoolUsesItsWholeSize) {
    FileSpec s = good_spec();
    // The 500 titles take 139 bytes each, 69,500 in all, plus the good spec's 22. A size cut to
    // its low 16 bits would be 70,000 - 65,536 = 4,464, too small for these titles.
    for (int i = 0; i < 500; ++i) {
        s.index.push_back({9, 0, bytes_of(std::string(138, 'a'))});
    }
    s.pool_size = 70000;
    Loaded l(build(s));
    ASSERT_EQ(l.status, HelpStatus::kOk);
    EXPECT_EQ(l.file.title_pool.size(), 70000u);
    // Entries 0 to 2 come from good_spec, so 502 is the last added title.
    EXPECT_EQ(l.file.title(502), std::string(138, 'a'));
}

TEST(HelpFile, BadPagesAreTopicUnknown) {
    // Builds good_spec with one change, requires that it still loads, and answers whether that
    // page reads. A file that loads but has a bad page must fail the read rather than the load.
    const auto page_of = [](auto change, int topic = 5, int page = 0) {
        FileSpec s = good_spec();
        change(s);
        Loaded l(build(s));
        EXPECT_EQ(l.status, HelpStatus::kOk);
        HelpPage p;
        return read_help_page(l.source, l.file, topic, page, p);
    };
    EXPECT_TRUE(page_of([](FileSpec&) {}));
    EXPECT_FALSE(page_of([](FileSpec&) {}, 6));     // no directory
    EXPECT_FALSE(page_of([](FileSpec&) {}, 5, 9));  // page not in the directory
    EXPECT_FALSE(page_of([](FileSpec&) {}, 300));   // no such topic
    EXPECT_FALSE(page_of([](FileSpec& s) { s.directory_override[5] = 0xFFFFFF; }));
    EXPECT_FALSE(page_of([](FileSpec& s) { s.directory_override[5] = 0xFFFF00; }));
    // These counts disagree with the three lines stored for topic 5 page 0.
    EXPECT_FALSE(page_of([](FileSpec& s) { s.n_override[5] = 65535; }));
    EXPECT_FALSE(page_of([](FileSpec& s) { s.n_override[5] = 0; }));
    EXPECT_FALSE(page_of([](FileSpec& s) { s.n_override[5] = 1; }));
    EXPECT_FALSE(page_of([](FileSpec& s) { s.pages[5][0].second[1] = Bytes{5, 255}; }));
    // A directory entry pointing past the end of the file.
    FileSpec s = good_spec();
    Bytes b = build(s);
    Loaded l(b);
    // The loaded directory offset is a file offset, so it indexes b directly. The three bytes
    // after the page number hold the page offset, here set to 0x7FFFF0, far past the end.
    const uint32_t dir = l.file.topics[5].directory;
    b[dir + 1] = 0xF0;
    b[dir + 2] = 0xFF;
    b[dir + 3] = 0x7F;
    Loaded cut(b);
    HelpPage p;
    EXPECT_FALSE(read_help_page(cut.source, cut.file, 5, 0, p));
}

TEST(HelpFile, EveryCutOfAGoodFileIsSafe) {
    const Bytes good = build(good_spec());
    // Every prefix is loaded. A prefix that still loads must also survive page reads; the pass
    // condition is that nothing reads out of bounds.
    for (size_t n = 0; n < good.size(); ++n) {
        Loaded l(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
        if (l.status == HelpStatus::kOk) {
            for (int topic : {5, 7}) {
                HelpPage p;
                read_help_page(l.source, l.file, topic, 0, p);
            }
        }
    }
}

TEST(HelpFile, MemoryLimitAnswersNoMemory) {
    const Bytes good = build(good_spec());
    MemoryHelpSource source(good);
    HelpFile f;
    // The same source serves both loads: a 100-byte limit is refused, while 1 << 20 bytes is
    // enough for this file.
    EXPECT_EQ(load_help_file(source, f, 100), HelpStatus::kNoMemory);
    EXPECT_EQ(load_help_file(source, f, 1 << 20), HelpStatus::kOk);
}

TEST(HelpFile, StreamReadsAcrossItsBuffer) {
    Bytes data(1000);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 7);
    }
    MemoryHelpSource source(data);
    HelpStream in(source, true, 0x3C);
    // The starts straddle 256 and include the last byte. Every byte reads back XORed with 0x3C,
    // and next answers false once the data ends.
    for (uint32_t start : {0u, 250u, 255u, 256u, 700u, 999u}) {
        in.seek(start);
        for (uint32_t i = start; i < data.size(); ++i) {
            uint8_t b = 0;
            ASSERT_TRUE(in.next(b));
            ASSERT_EQ(b, static_cast<uint8_t>(data[i] ^ 0x3C));
        }
        uint8_t b = 0;
        EXPECT_FALSE(in.next(b));
    }
}

TEST(HelpPageSource, ParsesTitleKeyAndBody) {
    const std::vector<std::string> lines = {"<title>",     "Copying", "<fkey>", "F5",
                                            "<bodystart>", "one",     "",       "three"};
    // Markers are whole lines, and everything after "<bodystart>" is body, empty lines included.
    const HelpPageSource s = parse_page_source(lines);
    EXPECT_TRUE(s.has_title);
    EXPECT_EQ(s.title, "Copying");
    EXPECT_EQ(s.fkey, "F5");
    EXPECT_TRUE(s.has_body);
    EXPECT_EQ(s.body, (std::vector<std::string>{"one", "", "three"}));
    const std::vector<std::string> bare = {"just text"};
    const HelpPageSource none = parse_page_source(bare);
    EXPECT_FALSE(none.has_title);
    EXPECT_FALSE(none.has_body);
    EXPECT_EQ(none.fkey, "");
    // The final zero only ends "b"; no empty item follows it.
    EXPECT_EQ(split_zero_terminated(std::string_view("a\0\0b\0", 5)),
              (std::vector<std::string>{"a", "", "b"}));
}

}  // namespace
}  // namespace vellum::ui
