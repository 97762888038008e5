// The help compiler: every page of help/ read back byte-exact from the
// compiled file (scrambled or not, and the shipped bin/VELLUM.HLP), the
// source conversion, and the build errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/help_build.h"
#include "ui/help_file.h"

namespace vellum::tools {
namespace {

const std::string kHelpDir = VELLUM_SOURCE_DIR "/help";

struct SourcePage {
    int topic;
    int page;
    ui::HelpPageSource source;
};

// Gathers every page file in help/ with its topic and page from the file name, converted to the
// byte form and parsed. Files whose names do not parse, such as INDEX, are skipped. A conversion
// error fails the test, but the page is still kept.
std::vector<SourcePage> read_sources() {
    std::vector<SourcePage> pages;
    for (const auto& e : std::filesystem::directory_iterator(kHelpDir)) {
        SourcePage p{};
        std::string error;
        if (!parse_help_source_name(e.path().filename().string(), p.topic, p.page, error)) {
            continue;
        }
        std::vector<std::string> lines;
        EXPECT_TRUE(
            convert_help_source(vellum::testing::read_file(e.path().string()), lines, error))
            << error;
        p.source = ui::parse_page_source(lines);
        pages.push_back(std::move(p));
    }
    return pages;
}

// Every source page decodes from the file exactly as converted.
void expect_pages_read_back(const std::vector<uint8_t>& bytes,
                            const std::vector<SourcePage>& pages) {
    // The same source serves both loading and page reads, since read_help_page takes the source as
    // well as the loaded file.
    ui::MemoryHelpSource source(bytes);
    ui::HelpFile file;
    ASSERT_EQ(ui::load_help_file(source, file), ui::HelpStatus::kOk);
    for (const SourcePage& p : pages) {
        SCOPED_TRACE("topic " + std::to_string(p.topic) + " page " + std::to_string(p.page));
        ui::HelpPage read;
        ASSERT_TRUE(ui::read_help_page(source, file, p.topic, p.page, read));
        EXPECT_EQ(read.fkey, p.source.fkey);
        EXPECT_EQ(read.body, p.source.body);
        // For every page, the stored line count is two more than the number of body lines.
        EXPECT_EQ(read.stored_lines, p.source.body.size() + 2);
        // The title is checked through the file's entry table, looked up by topic and page, rather
        // than through the page read back.
        const int entry = file.find_entry(p.topic, p.page);
        ASSERT_GE(entry, 0);
        EXPECT_EQ(file.title(static_cast<size_t>(entry)), p.source.title);
    }
}

TEST(HelpCompiler, EveryPageReadsBackExactly) {
    const std::vector<SourcePage> pages = read_sources();
    // Requiring more than 60 pages keeps a wrong or empty directory from passing the read-back
    // loop with nothing to check.
    ASSERT_GT(pages.size(), 60u);
    HelpBuildResult plain;
    ASSERT_TRUE(compile_help_directory(kHelpDir, {}, plain)) << plain.error;
    expect_pages_read_back(plain.bytes, pages);
    HelpBuildResult keyed;
    // Scrambled with key 0x9D: the first two bytes record that the file is scrambled and with
    // which key. The scrambled bytes differ from the plain build, yet every page still decodes the
    // same.
    ASSERT_TRUE(compile_help_directory(kHelpDir, {true, 0x9D}, keyed)) << keyed.error;
    EXPECT_EQ(keyed.bytes[0], 1);
    EXPECT_EQ(keyed.bytes[1], 0x9D);
    EXPECT_NE(keyed.bytes, plain.bytes);
    expect_pages_read_back(keyed.bytes, pages);
    // The file the build put beside the programs.
    const std::string shipped = vellum::testing::read_file(VELLUM_BIN_DIR "/VELLUM.HLP");
    expect_pages_read_back(std::vector<uint8_t>(shipped.begin(), shipped.end()), pages);
}

TEST(HelpCompiler, CompressesTheText) {
    HelpBuildResult r;
    ASSERT_TRUE(compile_help_directory(kHelpDir, {}, r)) << r.error;
    // The counts come from the build result; the printout below is for information and does not
    // affect the outcome.
    EXPECT_GT(r.words, 100);
    EXPECT_LT(r.bytes.size(), r.expanded_bytes);
    std::printf(
        "help file: %zu bytes from %zu bytes of text (%.0f%%)\n", r.bytes.size(), r.expanded_bytes,
        100.0 * static_cast<double>(r.bytes.size()) / static_cast<double>(r.expanded_bytes));
}

TEST(HelpCompiler, CompressedStringsExpandBack) {
    // The third word overlaps the first two, so "the help " can be matched either as one long word
    // or as two short ones.
    const std::vector<std::string> words = {"the ", "help ", "the help "};
    // Covers plain words, raw control bytes, a long run, an empty string and text with no word to
    // match.
    const std::string texts[] = {
        "the help file", "\x01\x02\x03\x04\x05", "-----------", std::string(300, 'x'), "",
        "nothing here"};
    for (const std::string& t : texts) {
        const std::string packed = compress_help_string(t, words, 3);
        // Expand through the reader with a file holding only those words.
        std::vector<uint8_t> file = {0, 0, ui::kHelpVersionMajor, ui::kHelpVersionMinor};
        size_t dict = 0;
        for (const std::string& w : words) {
            // Each word takes its length plus its NUL, so here 5 + 6 + 10 = 21 bytes.
            dict += w.size() + 1;
        }
        file.push_back(static_cast<uint8_t>(dict));
        file.push_back(0);
        file.push_back(static_cast<uint8_t>(words.size()));
        file.push_back(0);
        for (const std::string& w : words) {
            file.insert(file.end(), w.begin(), w.end());
            file.push_back(0);
        }
        // Zero-filled room for every topic record plus six more bytes comes next. The packed
        // string starts right after it, and its offset is kept for the seek.
        file.resize(file.size() + ui::kHelpTopics * ui::kTopicRecordSize + 6, 0);
        const size_t string_at = file.size();
        file.insert(file.end(), packed.begin(), packed.end());
        file.push_back(0);
        ui::MemoryHelpSource source(file);
        ui::HelpFile f;
        ASSERT_EQ(ui::load_help_file(source, f), ui::HelpStatus::kOk);
        // Reads without scrambling and then jumps to the packed string.
        ui::HelpStream in(source, false, 0);
        in.seek(static_cast<uint32_t>(string_at));
        std::string out;
        // 1000 bounds the expanded length, and the full text must come back unchanged.
        ASSERT_EQ(ui::expand_help_string(in, f, 3, 1000, false, out), ui::ExpandStatus::kOk);
        EXPECT_EQ(out, t);
        // Even text that does not compress grows by at most five bytes when packed.
        EXPECT_LE(packed.size(), t.size() + 5);
    }
    // The whole string equals the third word, so it packs to two bytes.
    EXPECT_EQ(compress_help_string("the help ", words, 3).size(), 2u);
    // Ten dashes match no word and pack to three bytes: 0x01, the count 10 and the dash.
    EXPECT_EQ(compress_help_string(std::string(10, '-'), words, 3), std::string("\x01\x0A-"));
}

TEST(HelpCompiler, SourceConversion) {
    struct Case {
        std::string source;
        bool ok;
        std::vector<std::string> lines;
    };
    // A ÷ before a markup letter becomes the 0xF7 markup byte, while a ÷ before a space becomes
    // 0xF6. Box characters map to their CP437 bytes, CR LF ends a line, and a final newline adds
    // no empty line. A ÷ before an unknown letter, a character with no CP437 byte, or a tab is an
    // error.
    const Case cases[] = {
        {"a \xC3\xB7"
         "Bbold\xC3\xB7"
         "b\n",
         true,
         {"a \xF7"
          "Bbold\xF7"
          "b"}},
        {"\xC3\xB7 sign\r\nnext", true, {"\xF6 sign", "next"}},
        {"box \xE2\x94\x80\xE2\x96\xBA", true, {"box \xC4\x10"}},
        {"\xC3\xB7Xbad", false, {}},
        {"snow \xE2\x98\x83", false, {}},
        {"tab\there", false, {}},
        // Not UTF-8: taken as CP437, the markup byte as it is.
        {"caf\x82 \xF7"
         "B",
         true,
         {"caf\x82 \xF7"
          "B"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        std::string error;
        EXPECT_EQ(convert_help_source(c.source, lines, error), c.ok) << c.source;
        if (c.ok) {
            EXPECT_EQ(lines, c.lines) << c.source;
        } else {
            // A failed conversion must also say why.
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(HelpCompiler, BuildErrors) {
    // Every built page is topic 10 page 0, so row10 is the index row that matches it.
    const auto source = [](std::string title, std::vector<std::string> body,
                           bool has_title = true) {
        HelpSourcePage p;
        p.topic = 10;
        p.page = 0;
        p.source.has_title = has_title;
        p.source.title = std::move(title);
        p.source.has_body = true;
        p.source.body = std::move(body);
        return p;
    };
    struct Case {
        const char* what;
        std::vector<HelpSourcePage> pages;
        std::vector<HelpIndexRow> rows;
        std::string error;
    };
    const std::vector<HelpIndexRow> row10 = {{10, 0, false}};
    HelpSourcePage big = source("Big", {"x"});
    big.topic = 300;
    // The 144-byte line is 72 markup bytes and 72 letters, over the 143-byte limit even though
    // markup takes no width. The 68-cell line is 72 bytes, because its two markup pairs take no
    // cells, and it passes where 69 plain cells fail. Topic 300 is over 255, and a 62-character
    // title does not fit its row.
    const Case cases[] = {
        {"good", {source("T", {"line"})}, row10, ""},
        {"no title", {source("", {"line"}, false)}, row10, "no <title>"},
        {"144 bytes",
         {source("T", {std::string(72, '\xF7') + std::string(72, 'B')})},
         row10,
         "longer than 143"},
        {"69 cells", {source("T", {std::string(69, 'x')})}, row10, "wider than 68"},
        {"68 cells with markup",
         {source("T", {"\xF7"
                       "B" +
                       std::string(68, 'x') +
                       "\xF7"
                       "B"})},
         row10,
         ""},
        {"unknown markup",
         {source("T", {"a \xF7"
                       "Q"})},
         row10,
         "unknown markup"},
        {"page missing from INDEX", {source("T", {"x"})}, {}, "not in INDEX"},
        {"INDEX row without page",
         {source("T", {"x"})},
         {{10, 0, false}, {11, 0, false}},
         "has no page"},
        {"number over 255", {big}, row10, "over 255"},
        {"title row too wide", {source(std::string(62, 't'), {"x"})}, row10, "do not fit"},
    };
    for (const Case& c : cases) {
        HelpBuildResult r;
        const bool ok = build_help_file(c.pages, c.rows, {}, r);
        EXPECT_EQ(ok, c.error.empty()) << c.what;
        // An empty expected error is found at position 0 of any string, so the good case always
        // passes this check and is judged by ok alone.
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
    }
}

TEST(HelpCompiler, IndexAndNames) {
    std::vector<HelpIndexRow> rows;
    std::string error;
    // A line is topic/page with an optional heading word, and a bare topic means page 0. Comments
    // after # and blank lines are skipped, which leaves three rows here.
    ASSERT_TRUE(parse_help_index("# comment\n200/0 heading\n1\n3/2  # more\n\n", rows, error));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].heading);
    EXPECT_EQ(rows[1].topic, 1);
    EXPECT_EQ(rows[1].page, 0);
    EXPECT_EQ(rows[2].page, 2);
    // Topic 256, a page that is not a number, and an unknown word after the number are each
    // rejected.
    EXPECT_FALSE(parse_help_index("256/0\n", rows, error));
    EXPECT_FALSE(parse_help_index("1/x\n", rows, error));
    EXPECT_FALSE(parse_help_index("1/0 bold\n", rows, error));
    int topic = 0;
    int page = 0;
    error.clear();
    EXPECT_TRUE(parse_help_source_name("T019_001.TOP", topic, page, error));
    EXPECT_EQ(topic, 19);
    EXPECT_EQ(page, 1);
    EXPECT_TRUE(error.empty());
    // Names are case-insensitive. Topic 300 still parses but leaves a complaint in error, so the
    // return value alone does not show the problem.
    EXPECT_TRUE(parse_help_source_name("t300_000.top", topic, page, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    // INDEX and a topic with a letter in it are rejected.
    EXPECT_FALSE(parse_help_source_name("INDEX", topic, page, error));
    EXPECT_FALSE(parse_help_source_name("T01a_000.TOP", topic, page, error));
}

TEST(HelpCompiler, CommandLineToolWritesTheFile) {
    vellum::testing::TempDir dir;
    const std::string out = dir / "OUT.HLP";
    // -k 7 sets the key, which the test finds as the file's second byte. Output and errors go to a
    // log so a failure can print it.
    const std::string cmd = "'" VELLUM_BIN_DIR "/help_compiler' -k 7 -o '" + out + "' '" +
                            kHelpDir + "' > '" + (dir / "log") + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << vellum::testing::read_file(dir / "log");
    EXPECT_NE(vellum::testing::read_file(dir / "log").find("bytes of text"), std::string::npos);
    const std::string bytes = vellum::testing::read_file(out);
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 7);
    // A bad source directory fails with a message and writes nothing.
    std::filesystem::create_directory(dir / "bad");
    // A page listed in INDEX but with no title line must make the build fail before any output
    // file is written.
    std::ofstream(dir / "bad/INDEX") << "5/0\n";
    std::ofstream(dir / "bad/T005_000.TOP") << "no title here\n";
    const std::string bad = "'" VELLUM_BIN_DIR "/help_compiler' -o '" + (dir / "BAD.HLP") + "' '" +
                            (dir / "bad") + "' > '" + (dir / "log2") + "' 2>&1";
    EXPECT_NE(std::system(bad.c_str()), 0);
    EXPECT_NE(vellum::testing::read_file(dir / "log2").find("no <title>"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "BAD.HLP"));
}

}  // namespace
}  // namespace vellum::tools
