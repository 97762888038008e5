// The text viewer: the line table's pass over DOS, Unix, Mac and UTF-16
// text, and the screen a run shows for keys.
#include "editors/text_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "formats/image_io.h"
#include "platform/key_codes.h"
#include "tests/ui/ui_fixture.h"
#include "ui/window.h"

namespace vellum::editors {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace pk = platform;

Bytes bytes_of(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes utf16_of(const std::string& s, bool odd_tail = false) {
    Bytes out = {0xFF, 0xFE};
    for (const char c : s) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    if (odd_tail) {
        out.push_back('!');
    }
    return out;
}

std::vector<std::uint16_t> table_for(const Bytes& bytes, bool unicode = false, int tab = 8,
                                     std::size_t capacity = kLineTableEntries,
                                     LineTableEnd* end = nullptr) {
    formats::MemoryImage io(bytes, false);
    LineTableRequest request;
    request.unicode = unicode;
    request.tab_size = tab;
    request.capacity = capacity;
    LineTable table;
    const LineTableEnd e = build_line_table(io, request, table);
    if (end != nullptr) {
        *end = e;
    }
    std::uint64_t sum = 0;
    for (const std::uint16_t n : table.lengths) {
        sum += n;
    }
    EXPECT_EQ(sum, table.total);
    return table.lengths;
}

struct TableCase {
    const char* label;
    Bytes bytes;
    bool unicode;
    std::vector<std::uint16_t> lengths;
};

TEST(LineTable, LineEndsWrapsTabsAndUnicode) {
    const std::string long_line = std::string(199, 'x') + "\n";
    const std::vector<TableCase> cases = {
        {"DOS", bytes_of("one\r\ntwo\r\n\r\nend"), false, {5, 5, 2, 3}},
        {"Unix", bytes_of("one\ntwo\n\nend"), false, {4, 4, 1, 3}},
        {"Mac", bytes_of("one\rtwo\r\rend"), false, {4, 4, 1, 3}},
        {"CR only", Bytes(5, '\r'), false, {1, 1, 1, 1, 1}},
        {"200 characters wrap as 79, 79, 42", bytes_of(long_line), false, {79, 79, 42}},
        {"79 characters and their line end stay one line",
         bytes_of(std::string(79, 'y') + "\r\n"),
         false,
         {81}},
        {"a tab at column 71 takes 71 and 72",
         bytes_of(std::string(70, 'a') + "\tbcdefghij\n"),
         false,
         {78, 3}},
        {"UTF-16: line 0 after the mark", utf16_of("ab\r\ncd"), true, {8, 4}},
        {"odd-length UTF-16: the lone last byte is left out", utf16_of("ab\n", true), true, {6}},
        {"empty", {}, false, {}},
    };
    for (const TableCase& c : cases) {
        EXPECT_EQ(table_for(c.bytes, c.unicode), c.lengths) << c.label;
    }
}

// Bytes that take no cell (C64 control codes) can make a line longer than
// its table entry holds: it is broken there, and every byte after it is
// still counted and shown.
TEST(LineTable, ALineOfCelllessBytesIsBrokenWhereItsEntryIsFull) {
    for (const ViewCharset charset : {ViewCharset::kPetsciiUpper, ViewCharset::kPetsciiLower}) {
        Bytes bytes = bytes_of("HELLO\n");
        bytes.insert(bytes.end(), 70000, 0x05);
        const Bytes tail = bytes_of("WORLD\nLINE THREE\n");
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        formats::MemoryImage io(bytes, false);
        LineTableRequest request;
        request.charset = charset;
        LineTable table;
        ASSERT_EQ(build_line_table(io, request, table), LineTableEnd::kDone);
        std::uint64_t sum = 0;
        for (const std::uint16_t n : table.lengths) {
            sum += n;
        }
        EXPECT_EQ(sum, bytes.size());
        EXPECT_EQ(table.total, bytes.size());
        ASSERT_GE(table.lengths.size(), 4u);
        EXPECT_EQ(table.lengths.front(), 6);
        EXPECT_EQ(table.lengths.back(), 11);  // "LINE THREE" and its line end
    }
}

// In UTF-8 text only the rest of a character takes no cell: continuation
// bytes that follow no lead byte take a cell each, and wrap.
TEST(LineTable, StrayContinuationBytesTakeCells) {
    Bytes bytes(100, 0x80);
    const Bytes tail = bytes_of("\xC3\xA9\n");  // e acute: one cell
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    formats::MemoryImage io(bytes, false);
    LineTableRequest request;
    request.charset = ViewCharset::kUtf8;
    LineTable table;
    ASSERT_EQ(build_line_table(io, request, table), LineTableEnd::kDone);
    EXPECT_EQ(table.lengths, (std::vector<std::uint16_t>{79, 24}));
}

TEST(LineTable, LongInputsFillOrStopTheTable) {
    LineTableEnd end = LineTableEnd::kDone;
    // 1 MB without a line end: rows of 79.
    const auto no_ends = table_for(Bytes(1 << 20, 'z'), false, 8, kLineTableEntries, &end);
    EXPECT_EQ(end, LineTableEnd::kDone);
    EXPECT_EQ(no_ends.size(), ((1u << 20) + 78) / 79);
    EXPECT_EQ(no_ends.back(), (1u << 20) % 79);
    // 70,000 lines: the table stops at its capacity.
    std::string many;
    for (int i = 0; i < 70000; ++i) {
        many += "line\n";
    }
    const auto full = table_for(bytes_of(many), false, 8, kLineTableEntries, &end);
    EXPECT_EQ(end, LineTableEnd::kFull);
    EXPECT_EQ(full.size(), kLineTableEntries);
}

TEST(LineTable, RawRowsAndTheUnicodeMarkWidth) {
    EXPECT_EQ(raw_line_count(0, 79), 0u);
    EXPECT_EQ(raw_line_count(79, 79), 1u);
    EXPECT_EQ(raw_line_count(80, 79), 2u);
    EXPECT_EQ(raw_line_count(std::uint64_t{2} << 30, 79), ((std::uint64_t{2} << 30) + 78) / 79);
}

// ---- Runs on a screen ----

class TextViewerRun : public ::testing::Test {
  protected:
    std::uint16_t view(const Bytes& bytes, const std::vector<std::uint16_t>& keys) {
        // Keys come later than the loading pass's polls, which take an Esc.
        for (const std::uint16_t k : keys) {
            h.console.key(k, 100);
        }
        h.console.key(pk::kKeyEsc, 100);
        h.scr().clear();
        formats::MemoryImage io(bytes, false);
        ViewedFile file;
        file.io = &io;
        file.shown_name = "TEST.TXT";
        h.console.on_wait = [this](ui::test::FakeConsole&) {
            const auto now = rows();
            all.push_back(now);
            // The viewer's own screen, drawn and waiting (not a poll while loading).
            const bool loading = std::any_of(now.begin(), now.end(), [](const std::string& row) {
                return row.find("Viewer Loading") != std::string::npos;
            });
            if (now[0].find("View File") != std::string::npos && !loading &&
                (screens.empty() || screens.back() != now)) {
                screens.push_back(now);
            }
        };
        return text_viewer(h.ui, file, state);
    }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        // Rows without the scroll bar's column, trailing blanks cut.
        for (int r = 0; r < 25; ++r) {
            std::string row = h.text(r, 0, 79);
            row.erase(row.find_last_not_of(' ') + 1);
            out.push_back(row);
        }
        return out;
    }
    ui::test::UiHarness h;
    ViewerState state;
    std::vector<std::vector<std::string>> screens;  // the viewer's, each change once
    std::vector<std::vector<std::string>> all;      // every wait
};

TEST_F(TextViewerRun, DosUnixAndMacTextShowTheSameLines) {
    std::vector<std::string> texts;
    for (const std::string eol : {"\r\n", "\n", "\r"}) {
        screens.clear();
        view(bytes_of("first" + eol + "second" + eol + eol + "fourth" + eol), {});
        ASSERT_FALSE(screens.empty());
        const auto& s = screens.front();
        EXPECT_EQ(s[3], "first");
        EXPECT_EQ(s[4], "second");
        EXPECT_EQ(s[5], "");
        EXPECT_EQ(s[6], "fourth");
        EXPECT_NE(s[1].find("Mode:Text"), std::string::npos);
        std::string body;
        for (int r = 3; r < 22; ++r) {
            body += s[static_cast<std::size_t>(r)] + "|";
        }
        texts.push_back(body);
    }
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(texts[1], texts[2]);
}

TEST_F(TextViewerRun, SixDigitRowCountsLeaveTheCounterAndPercentApart) {
    // Binary bytes show raw, 79 to a row: 123,456 rows.
    view(Bytes(79 * 123456, 0x90), {pk::kKeyEnd});
    ASSERT_GE(screens.size(), 2u);
    EXPECT_NE(screens.front()[2].find("     1/123456 (0%)"), std::string::npos)
        << screens.front()[2];
    // (The helper reads 79 columns: the last one, the percentage's ")", is left out.)
    EXPECT_NE(screens.back()[2].find("/123456 (100%"), std::string::npos) << screens.back()[2];
}

TEST_F(TextViewerRun, BinaryOpensRawAndF12ShowsTextLines) {
    Bytes bytes(300, 0x90);
    bytes[0] = 'A';
    bytes[100] = '\n';
    view(bytes, {pk::kKeyF12});
    ASSERT_GE(screens.size(), 2u);
    EXPECT_NE(screens[0][1].find("Mode:Raw"), std::string::npos);
    EXPECT_NE(screens[0][2].find("1/4"), std::string::npos);  // 300 bytes in rows of 79
    EXPECT_NE(screens[1][1].find("Mode:Text"), std::string::npos);
    EXPECT_EQ(screens[1][3].size(), 79u);                         // the first text line wraps
    EXPECT_EQ(screens[1][4], std::string(101 - 79 - 1, '\x90'));  // then ends at the line feed
}

TEST_F(TextViewerRun, ShowBlanksMarksTabsBlanksAndLineEnds) {
    view(bytes_of("\tb c\n"), {pk::kKeyF11});
    ASSERT_GE(screens.size(), 2u);
    EXPECT_EQ(screens[0][3], "        b c");
    EXPECT_EQ(screens[1][3],
              "\x1A\xFA\xFA\xFA\xFA\xFA\xFA\xFA"
              "b\xFA"
              "c\x14");
    EXPECT_TRUE(state.text_show_blanks);
}

TEST_F(TextViewerRun, UnicodeAskedUnlessAutoConvert) {
    const Bytes text = utf16_of("Hi\r\nthere");
    h.ui.options[loader::Option::AutoConvertUnicode] = 0;
    // Yes: read as characters.
    view(text, {'Y'});
    bool saw_question = false;
    for (const auto& s : all) {
        for (const auto& row : s) {
            saw_question = saw_question || row.find("Unicode format") != std::string::npos;
        }
    }
    EXPECT_TRUE(saw_question);
    EXPECT_EQ(screens.back()[3], "Hi");
    EXPECT_EQ(screens.back()[4], "there");
    EXPECT_NE(screens.back()[2].find("Unicode"), std::string::npos);
    // No: every byte, the zero high bytes as blanks.
    screens.clear();
    view(text, {'N'});
    // The zeros make it binary: raw rows of every byte.
    EXPECT_EQ(screens.back()[3], " \xFEH i \r \n t h e r e");
    EXPECT_NE(screens.back()[1].find("Mode:Raw"), std::string::npos);
    // Auto-convert: no question.
    screens.clear();
    h.ui.options[loader::Option::AutoConvertUnicode] = 1;
    view(text, {});
    for (const auto& row : screens.front()) {
        EXPECT_EQ(row.find("Unicode format"), std::string::npos);
    }
    EXPECT_EQ(screens.front()[3], "Hi");
}

TEST_F(TextViewerRun, GoToLineAndSearchTwice) {
    std::string text;
    for (int i = 1; i <= 100; ++i) {
        text += "line " + std::to_string(i) + (i % 10 == 0 ? " mark" : "") + "\n";
    }
    std::vector<std::uint16_t> keys = {pk::kKeyF9, '5', '0', pk::kKeyEnter};
    keys.push_back(pk::kKeyHome);
    keys.push_back(pk::kKeyF5);
    for (const char c : std::string("MARK")) {
        keys.push_back(static_cast<std::uint8_t>(c));
    }
    keys.push_back(pk::kKeyEnter);
    keys.push_back(pk::kKeyF5);  // again at once: the second occurrence
    keys.push_back(pk::kKeyF9);  // preset with the match's line
    keys.push_back(pk::kKeyEsc);
    keys.push_back(pk::kKeyF9);
    keys.push_back('0');
    keys.push_back(pk::kKeyEnter);  // line 0 is out of range
    keys.push_back(pk::kKeyEnter);
    keys.push_back(pk::kKeyEsc);
    view(bytes_of(text), keys);
    bool top_50 = false;
    bool found_10 = false;
    bool found_20 = false;
    bool preset_20 = false;
    bool out_of_range = false;
    for (const auto& s : all) {
        top_50 = top_50 || s[3] == "line 50 mark";
        found_10 = found_10 || (s[3] == "line 1" && s[12] == "line 10 mark");
        for (const auto& row : s) {
            preset_20 = preset_20 || (row.find(" 20 ") != std::string::npos &&
                                      s[0].find("Goto Line") == std::string::npos &&
                                      row.find("Enter line") == std::string::npos &&
                                      row.find("line 20") == std::string::npos);
            out_of_range =
                out_of_range || row.find("Line number out of range!") != std::string::npos;
        }
        found_20 = found_20 || s[2].find("20/100") != std::string::npos ||
                   s[22].find("line 20 mark") != std::string::npos;
    }
    EXPECT_TRUE(top_50);
    EXPECT_TRUE(found_10);
    EXPECT_TRUE(found_20);
    EXPECT_TRUE(preset_20);
    EXPECT_TRUE(out_of_range);
}

TEST_F(TextViewerRun, RefusesEmptyFilesAndLeavesNoWindow) {
    const int before = ui::open_window_count(h.ui);
    h.console.key(pk::kKeyEnter);
    EXPECT_EQ(view({}, {}), 0);
    EXPECT_EQ(ui::open_window_count(h.ui), before);
    bool said = false;
    for (const auto& s : all) {
        for (const auto& row : s) {
            said = said || row.find("File has zero length") != std::string::npos;
        }
    }
    EXPECT_TRUE(said);
}

// A file of 4 GiB or more, as a sparse one reports it: refused before any read.
class HugeImage final : public formats::ImageIo {
  public:
    explicit HugeImage(std::uint64_t size) : size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool writable() const override { return false; }
    std::size_t read_at(std::uint64_t, std::span<std::uint8_t> out) override {
        ++reads;
        std::fill(out.begin(), out.end(), 0);
        return out.size();
    }
    std::size_t write_at(std::uint64_t, std::span<const std::uint8_t>) override { return 0; }
    int reads = 0;

  private:
    std::uint64_t size_;
};

TEST_F(TextViewerRun, FourGigabytesOrMoreAreTooLargeToDisplay) {
    HugeImage huge(std::uint64_t{1} << 32);
    ViewedFile file;
    file.io = &huge;
    h.console.key(pk::kKeyEnter, 100);
    bool said = false;
    h.console.on_wait = [&](ui::test::FakeConsole&) {
        for (int r = 0; r < 25; ++r) {
            said = said || h.trimmed(r).find("File too large to display!") != std::string::npos;
        }
    };
    EXPECT_EQ(text_viewer(h.ui, file, state), 0);
    EXPECT_TRUE(said);
    EXPECT_EQ(huge.reads, 0);
}

TEST_F(TextViewerRun, AltFunctionKeysSwitchTools) {
    for (const std::uint16_t key : {pk::kKeyAltF1, pk::kKeyAltF2, pk::kKeyAltF3, pk::kKeyAltF4}) {
        h.console.queue.clear();
        EXPECT_EQ(view(bytes_of("text\n"), {key}), key);
    }
}

// ---- character sets ----

std::vector<std::uint16_t> charset_table(const Bytes& bytes, ViewCharset charset, int width,
                                         std::uint64_t start = 0) {
    formats::MemoryImage io(bytes, false);
    LineTableRequest request;
    request.width = width;
    request.charset = charset;
    request.start = start;
    LineTable table;
    EXPECT_EQ(build_line_table(io, request, table), LineTableEnd::kDone);
    return table.lengths;
}

TEST(TextViewerCharsets, Utf8LinesWrapAfterWidthCharactersNeverInsideOne) {
    // Six characters of two bytes in a width of four: a line of four, then two.
    const Bytes text = bytes_of("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n");
    EXPECT_EQ(charset_table(text, ViewCharset::kUtf8, 4), (std::vector<std::uint16_t>{8, 5}));
    // The same bytes one by one: twelve bytes wrap at four.
    EXPECT_EQ(charset_table(text, ViewCharset::kBytes, 4), (std::vector<std::uint16_t>{4, 4, 5}));
}

TEST(TextViewerCharsets, PetsciiControlCodesTakeNoCellAndReturnEndsLines) {
    // A colour code, "ABCDE", shifted RETURN, "AB", RETURN.
    const Bytes text = {0x05, 0x41, 0x42, 0x43, 0x44, 0x45, 0x8D, 0x41, 0x42, 0x0D};
    EXPECT_EQ(charset_table(text, ViewCharset::kPetsciiUpper, 5),
              (std::vector<std::uint16_t>{7, 3}));
    // From a start offset (the data after a PC64 header).
    EXPECT_EQ(charset_table(text, ViewCharset::kPetsciiUpper, 5, 7),
              (std::vector<std::uint16_t>{3}));
    EXPECT_EQ(petscii_glyph(0x41, false), 'A');
    EXPECT_EQ(petscii_glyph(0x41, true), 'a');
    EXPECT_EQ(petscii_glyph(0xC1, true), 'A');
    EXPECT_EQ(petscii_glyph(0x0D, false), kPetsciiLineEnd);
    EXPECT_EQ(petscii_glyph(0x8D, true), kPetsciiLineEnd);
    EXPECT_EQ(petscii_glyph(0x1C, false), kPetsciiHidden);
    EXPECT_EQ(petscii_glyph(0x93, false), kPetsciiHidden);
    EXPECT_EQ(petscii_glyph(0xA0, false), ' ');
}

}  // namespace
}  // namespace vellum::editors
