// Host text as the editor keeps it: the line ends a file was loaded with,
// a last line without a line end, and UTF-8 text edited one character a
// cell with its bytes kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/text_cells.h"
#include "editors/text_detect.h"
#include "editors/text_editor_buffer.h"

namespace vellum::editors {
namespace {

LoadResult load(const std::string& text, bool utf8, int tab = 8) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    LoadRequest request;
    request.bytes = bytes;
    request.utf8 = utf8;
    request.tab_size = tab;
    return load_text(request);
}

TextEditModel utf8_model(std::vector<std::string> lines) {
    TextEditModel m;
    m.utf8 = true;
    m.set_lines(std::move(lines));
    return m;
}

// "naïve café": ï and é take two bytes each.
const std::string kNaive = "na\xC3\xAFve caf\xC3\xA9";

// ---- line ends ----

TEST(TextLineEnds, TheFirstLineEndMetAndTheLastLineAreKept) {
    struct Case {
        const char* name;
        std::string text;
        bool has_line_end;
        std::uint8_t line_end;
        bool final_line_end;
    };
    const std::vector<Case> cases = {
        {"unix", "a\nb\n", true, kLineEndUnix, true},
        {"dos", "a\r\nb\r\n", true, kLineEndDos, true},
        {"mac", "a\rb\r", true, kLineEndMac, true},
        {"dos, last line open", "a\r\nb", true, kLineEndDos, false},
        {"one line, no end", "abc", false, kLineEndDos, false},
        {"empty", "", false, kLineEndDos, true},
        {"mixed: the first wins", "a\nb\r\nc\r\n", true, kLineEndUnix, true},
        {"a cr line end first", "a\rb\n", true, kLineEndMac, true},
    };
    for (const Case& c : cases) {
        const LoadResult r = load(c.text, false);
        EXPECT_EQ(r.has_line_end, c.has_line_end) << c.name;
        if (c.has_line_end) {
            EXPECT_EQ(r.line_end, c.line_end) << c.name;
        }
        EXPECT_EQ(r.final_line_end, c.final_line_end) << c.name;
    }
}

TEST(TextLineEnds, SavedWithTheLoadedLineEndsTheFileComesBackUnchanged) {
    for (const std::string& text :
         std::vector<std::string>{"x\ny\n", "x\r\n\r\ny", "x\ry\r", "only", kNaive + "\n"}) {
        const LoadResult r = load(text, valid_utf8(text));
        EXPECT_EQ(save_text(r.lines, r.line_end, r.final_line_end), text) << text;
    }
    // A line added after a last line without an end: the old last line gets one.
    EXPECT_EQ(save_text({"a", ""}, kLineEndUnix, false), "a\n");
    EXPECT_EQ(std::string(line_end_bytes(kLineEndMac)), "\r");
}

// ---- cells ----

TEST(TextCells, CountOffsetsAndValidity) {
    EXPECT_EQ(cell_count(kNaive, true), 10u);
    EXPECT_EQ(cell_count(kNaive, false), 12u);
    EXPECT_EQ(cell_offset(kNaive, 3, true), 4u);    // 'v' after ï
    EXPECT_EQ(cell_offset(kNaive, 12, true), 14u);  // two cells past the end
    EXPECT_EQ(cell_of_offset(kNaive, 4, true), 3u);
    EXPECT_EQ(whole_characters(kNaive, 3, true), 2u);  // ï is not cut
    EXPECT_TRUE(valid_utf8(kNaive));
    EXPECT_FALSE(valid_utf8(std::string("caf\x82")));  // CP437 é
    const std::string cut = "ab\xC3";
    const std::vector<std::uint8_t> cut_bytes(cut.begin(), cut.end());
    EXPECT_FALSE(valid_utf8(cut_bytes, false));
    EXPECT_TRUE(valid_utf8(cut_bytes, true));
    // A stray byte in a UTF-8 text is one cell of its own.
    EXPECT_EQ(cell_count(std::string("a\x82z"), true), 3u);
    std::size_t size = 0;
    EXPECT_EQ(cell_glyph(kNaive, 2, true, size), 0x8B);  // ï in CP437
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(cell_glyph("\xE2\x82\xAC", 0, true, size), '?');  // € has no CP437 glyph
    EXPECT_EQ(typed_character(0x82, true), "\xC3\xA9");
    EXPECT_EQ(typed_character(0x82, false), "\x82");
    EXPECT_EQ(as_utf8_text(std::string("\xC3\xA9 \x82", 4)), "\xC3\xA9 \xC3\xA9");
}

TEST(TextCells, Utf8TextIsNotTakenForBinary) {
    // Cyrillic: every letter two bytes of 0x80 and above.
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "\xD0\xBF\xD1\x80\xD0\xB8 ";
    }
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    EXPECT_TRUE(valid_utf8(bytes));
    EXPECT_FALSE(looks_binary(bytes, true));
    EXPECT_TRUE(looks_binary(bytes, false));
}

// ---- editing UTF-8 ----

TEST(TextUtf8Editing, TypedCharactersAreStoredAsUtf8) {
    TextEditModel m = utf8_model({kNaive});
    m.cursor.column = 10;
    EXPECT_EQ(m.type_char(0x82), EditStatus::kOk);  // é typed at the end
    EXPECT_EQ(m.lines[0], kNaive + "\xC3\xA9");
    EXPECT_EQ(m.cursor.column, 11u);
    m.cursor.column = 0;
    EXPECT_EQ(m.type_char('X'), EditStatus::kOk);
    EXPECT_EQ(m.lines[0], "X" + kNaive + "\xC3\xA9");
    // Overwrite replaces the whole character under the cursor.
    m.insert_mode = false;
    m.cursor.column = 3;  // ï
    EXPECT_EQ(m.type_char('i'), EditStatus::kOk);
    EXPECT_EQ(m.lines[0], "Xnaive caf\xC3\xA9\xC3\xA9");
    EXPECT_EQ(m.used_bytes(), 1 + m.lines[0].size() + 1);
}

TEST(TextUtf8Editing, CharactersCp437LacksAreStoredAsTyped) {
    // The key's code is '?' for l with stroke and the euro sign; the
    // character comes with it.
    TextEditModel m = utf8_model({"ab"});
    m.cursor.column = 1;
    EXPECT_EQ(m.type_char('?', U'\u0142'), EditStatus::kOk);
    EXPECT_EQ(m.type_char('?', U'\u20AC'), EditStatus::kOk);
    EXPECT_EQ(m.lines[0],
              "a\xC5\x82\xE2\x82\xAC"
              "b");
    EXPECT_EQ(m.cursor.column, 3u);
    // A byte mode text keeps the CP437 code.
    TextEditModel bytes = utf8_model({"ab"});
    bytes.utf8 = false;
    bytes.cursor.column = 1;
    EXPECT_EQ(bytes.type_char('?', U'\u0142'), EditStatus::kOk);
    EXPECT_EQ(bytes.lines[0], "a?b");
}

TEST(TextUtf8Editing, CursorAndDeletionTakeWholeCharacters) {
    TextEditModel m = utf8_model({kNaive, "x"});
    m.end();
    EXPECT_EQ(m.cursor.column, 10u);
    EXPECT_EQ(m.backspace(), EditStatus::kOk);  // é goes whole
    EXPECT_EQ(m.lines[0], "na\xC3\xAFve caf");
    m.cursor.column = 2;
    EXPECT_EQ(m.delete_char(), EditStatus::kOk);  // ï goes whole
    EXPECT_EQ(m.lines[0], "nave caf");
    // Past the end: padding counts cells, the join keeps the bytes.
    TextEditModel j = utf8_model({"\xC3\xA9", "z"});
    j.cursor.column = 3;
    EXPECT_EQ(j.delete_char(), EditStatus::kOk);
    EXPECT_EQ(j.lines, std::vector<std::string>{"\xC3\xA9  z"});
    // Words: é is a word character.
    TextEditModel w = utf8_model({"\xC3\xA9t\xC3\xA9 deux"});
    w.word_right();
    EXPECT_EQ(w.cursor.column, 4u);
    // Enter splits at the cell.
    TextEditModel e = utf8_model({kNaive});
    e.cursor.column = 5;
    EXPECT_EQ(e.enter(), EditStatus::kOk);
    EXPECT_EQ(e.lines, (std::vector<std::string>{"na\xC3\xAFve", "caf\xC3\xA9"}));
}

TEST(TextUtf8Editing, BlocksAndSearchCountCells) {
    TextEditModel m = utf8_model({kNaive});
    EXPECT_TRUE(m.find("caf\xC3\xA9", true, {0, 0}));
    EXPECT_EQ(m.block_start, (TextPos{0, 6}));
    EXPECT_EQ(m.block_end, (TextPos{0, 10}));
    EXPECT_EQ(m.block_text(), "caf\xC3\xA9");
    EXPECT_EQ(m.replace_block("tea"), EditStatus::kOk);
    EXPECT_EQ(m.lines[0], "na\xC3\xAFve tea");
    m.block_start = {0, 2};
    m.block_end = {0, 3};
    m.has_block = true;
    EXPECT_EQ(m.block_text(), "\xC3\xAF");
    m.cursor = {0, 0};
    EXPECT_EQ(m.copy_block(), EditStatus::kOk);
    EXPECT_EQ(m.lines[0], "\xC3\xAFna\xC3\xAFve tea");
    EXPECT_EQ(m.block_end, (TextPos{0, 1}));
    EXPECT_EQ(m.delete_block(), EditStatus::kOk);
    EXPECT_EQ(m.lines[0], "na\xC3\xAFve tea");
}

TEST(TextUtf8Editing, ParagraphWidthCountsCharacters) {
    // Ten characters of two bytes each fit a width of ten.
    const std::string ten = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    const std::vector<std::string> out = format_paragraph({ten + " " + ten}, true, 10, false, true);
    EXPECT_EQ(out, (std::vector<std::string>{ten, ten}));
    EXPECT_EQ(shown_width("\xC3\xB7"
                          "Bx\xC3\xB7"
                          "B",
                          true),
              1u);  // a markup pair takes none
    EXPECT_EQ(shown_width(ten, false), 10u);
}

TEST(TextUtf8Loading, TabsCountCellsAndLongLinesAreNotCutInsideACharacter) {
    const LoadResult tabbed = load("\xC3\xA9\tx\n", true, 4);
    EXPECT_EQ(tabbed.lines[0], "\xC3\xA9   x");
    // 997 bytes and a two-byte character: the character starts the next line.
    const LoadResult cut = load(std::string(997, 'a') + "\xC3\xA9" + "\n", true);
    ASSERT_EQ(cut.lines.size(), 2u);
    EXPECT_EQ(cut.lines[0], std::string(997, 'a'));
    EXPECT_EQ(cut.lines[1], "\xC3\xA9");
    EXPECT_TRUE(cut.truncated);
}

}  // namespace
}  // namespace vellum::editors
