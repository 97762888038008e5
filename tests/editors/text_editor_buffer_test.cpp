// The text editor's buffer without a screen: loading and saving line ends,
// the line and buffer limits, the editing keys, the delete stack, word moves,
// paragraph formatting, the hex dump and the Norton key mapping.
#include "editors/text_editor_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/text_editor.h"
#include "platform/key_codes.h"

namespace vellum::editors {
namespace {

namespace pk = platform;

// Builds the byte vector from the string's full length, so embedded zero bytes such as those in
// std::string("a\0b\n", 4) reach the loader.
std::vector<std::uint8_t> bytes_of(const std::string& s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// Wraps load_text with no progress callback. The local byte vector stays alive until load_text
// returns, and capacity defaults to the full edit buffer.
LoadResult load(const std::string& text, int tab = 8, bool unicode = false,
                std::size_t capacity = kEditBufferSize) {
    const std::vector<std::uint8_t> bytes = bytes_of(text);
    LoadRequest request;
    request.bytes = bytes;
    request.tab_size = tab;
    request.unicode = unicode;
    request.capacity = capacity;
    return load_text(request);
}

// A capacity below kEditBufferSize lets a test fill the buffer with a few bytes, as the 12-byte
// model in FullBufferRefusesAndKeepsText does.
TextEditModel model_of(std::vector<std::string> lines, std::size_t capacity = kEditBufferSize) {
    TextEditModel m(capacity);
    m.set_lines(std::move(lines));
    return m;
}

// ---- loading ----

struct LoadCase {
    const char* name;
    std::string input;
    int tab;
    std::vector<std::string> lines;
};

// Every case must load with neither the truncated nor the incomplete flag set. In "ab\tc" with
// size 8, the tab fills columns 2 to 7 with six blanks, so 'c' lands on column 8. An empty input
// and a lone "\n" both give one empty line.
TEST(TextEditorLoad, LineEndsTabsAndZeros) {
    const std::vector<LoadCase> cases = {
        {"dos", "line one\r\nline two\r\n", 8, {"line one", "line two"}},
        {"unix", "a\nb\n", 8, {"a", "b"}},
        {"mac", "a\rb\r", 8, {"a", "b"}},
        {"no final end", "a\nb", 8, {"a", "b"}},
        {"empty lines kept", "a\n\n\nb\n", 8, {"a", "", "", "b"}},
        {"empty file", "", 8, {""}},
        {"lone line end", "\n", 8, {""}},
        {"cr then text", "a\rb", 8, {"a", "b"}},
        {"zero becomes blank", std::string("a\0b\n", 4), 8, {"a b"}},
        {"tab at start, size 4", "\tx\n", 4, {"    x"}},
        {"tab to next stop", "ab\tc\n", 8, {"ab      c"}},
        {"tab size 2", "a\tb\n", 2, {"a b"}},
    };
    for (const LoadCase& c : cases) {
        const LoadResult r = load(c.input, c.tab);
        EXPECT_EQ(r.lines, c.lines) << c.name;
        EXPECT_FALSE(r.truncated) << c.name;
        EXPECT_FALSE(r.incomplete) << c.name;
    }
}

TEST(TextEditorLoad, LongLineSplitsAt998) {
    // The 1500 characters split into a full 998-character line and a 502-character rest. The CR LF
    // after them ends the second piece, so no third, empty line appears.
    const LoadResult r = load(std::string(1500, 'x') + "\r\n");
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].size(), 998u);
    EXPECT_EQ(r.lines[1].size(), 502u);
    EXPECT_TRUE(r.truncated);
    // Exactly 998 characters need no split.
    const LoadResult exact = load(std::string(998, 'y') + "\n");
    EXPECT_EQ(exact.lines.size(), 1u);
    EXPECT_FALSE(exact.truncated);
}

TEST(TextEditorLoad, UnicodeTakesTheFirstByteOfEachPair) {
    // FF FE mark, then "hi\r\n" as UTF-16 and an odd last byte.
    const std::string text("\xFF\xFEh\0i\0\r\0\n\0!", 11);
    // The bytes after the FF FE mark are read in pairs, keeping the first byte of each, which
    // gives h, i, CR and LF. The lone trailing '!' forms no pair and does not appear.
    const LoadResult r = load(text, 8, true);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"hi"}));
}

// The loading box advances every 500 characters (byte pairs of UTF-16) and
// Esc polled there stops the load at once.
TEST(TextEditorLoad, ProgressEvery500CharactersAndEscStops) {
    struct Case {
        const char* name;
        std::string input;
        bool unicode;
        int stop_at_call;  // 0: never
        std::vector<std::size_t> calls;
        // Bytes taken from the input when load_text returned: the whole input when the load runs
        // to the end, otherwise the point where the progress call answered Esc.
        std::size_t consumed;
    };
    // The mark plus 1200 UTF-16 pairs makes 2402 bytes, yet progress counts the 1200 characters,
    // so it still fires at 500 and 1000.
    std::string utf16("\xFF\xFE", 2);
    for (int k = 0; k < 1200; ++k) {
        utf16 += std::string("u\0", 2);
    }
    const std::vector<Case> cases = {
        {"short file: no call", std::string(499, 'x'), false, 0, {}, 499},
        {"bytes", std::string(1200, 'x'), false, 0, {500, 1000}, 1200},
        {"utf-16 counts pairs", utf16, true, 0, {500, 1000}, utf16.size()},
        {"Esc at the first call", std::string(1200, 'x'), false, 1, {500}, 500},
        {"Esc at the second call", std::string(3000, 'x') + "\n", false, 2, {500, 1000}, 1000},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = bytes_of(c.input);
        std::vector<std::size_t> calls;
        std::size_t total = 0;
        LoadRequest request;
        request.bytes = bytes;
        request.unicode = c.unicode;
        // Records each done value and the last total. Returning true on call number stop_at_call
        // stands for Esc; a stop_at_call of 0 never matches, because the first call already makes
        // the count 1.
        request.progress = [&](std::size_t done, std::size_t all) {
            calls.push_back(done);
            total = all;
            return static_cast<int>(calls.size()) == c.stop_at_call;
        };
        const LoadResult r = load_text(request);
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_EQ(r.cancelled, c.stop_at_call != 0) << c.name;
        // With Esc on the second call of the 3001-byte input, the loader has taken exactly 1000
        // bytes, so the progress point is where the load stops.
        EXPECT_EQ(r.consumed, c.consumed) << c.name;
        if (!calls.empty()) {
            // The total is reported in characters: for UTF-16 the 2-byte mark is left out and the
            // pairs are halved, (2402 - 2) / 2 = 1200.
            EXPECT_EQ(total, c.unicode ? (c.input.size() - 2) / 2 : c.input.size()) << c.name;
        }
    }
}

TEST(TextEditorLoad, StopsWithinTheReserveOfAFullBuffer) {
    std::string text;
    // Each 71-byte source line (69 'a' plus CR LF) costs 70 bytes in the buffer, its text and one
    // terminating zero, until the text passes 70000 bytes.
    while (text.size() < 70000) {
        text += std::string(69, 'a') + "\r\n";
    }
    const LoadResult r = load(text);
    EXPECT_TRUE(r.incomplete);
    // Starts at 1 for the buffer's leading zero and adds each line plus its zero. This is the same
    // count used_bytes gives, e.g. 1 + 8 for the single line "XYbc  Z".
    std::size_t used = 1;
    for (const std::string& l : r.lines) {
        used += l.size() + 1;
    }
    // The load stops once fewer than kLoadReserve bytes would stay free. The second bound, 80
    // more, shows it stopped within one 70-byte line of that limit rather than early.
    EXPECT_LE(used + kLoadReserve, kEditBufferSize);
    EXPECT_GT(used + kLoadReserve + 80, kEditBufferSize);
    EXPECT_LT(r.consumed, text.size());
}

// ---- saving ----

TEST(TextEditorSave, RoundTripsAreByteIdentical) {
    struct Case {
        const char* text;
        std::uint8_t format;
    };
    // Loading strips each line end and saving appends the given one after every line, so each text
    // must come back byte for byte. A lone "\r\n" loads as one empty line and saves back as
    // "\r\n".
    const Case cases[] = {{"line one\r\nline two\r\n", kLineEndDos},
                          {"a\n\nb\n", kLineEndUnix},
                          {"x\ry\r", kLineEndMac},
                          {"\r\n", kLineEndDos}};
    for (const Case& c : cases) {
        const LoadResult r = load(c.text);
        EXPECT_EQ(save_text(r.lines, c.format), c.text) << c.text;
    }
    EXPECT_EQ(save_text({"a", "b"}, kLineEndUnix), "a\nb\n");
    EXPECT_EQ(std::string(line_end_format_name(kLineEndUnix)), "Unix");
}

TEST(TextEditorSave, BlockTextGetsALineEndAfterEachLine) {
    // Zero bytes separate the block's lines. Each zero becomes a line end and the last line gets
    // one too, while a trailing zero yields no extra empty line: "ab\0" gives only "ab\n".
    EXPECT_EQ(save_block_text(std::string("ab\0cd", 5), kLineEndDos), "ab\r\ncd\r\n");
    EXPECT_EQ(save_block_text(std::string("ab\0", 3), kLineEndUnix), "ab\n");
}

// ---- typing and line keys ----

TEST(TextEditorKeys, TypingInsertAndOverwrite) {
    TextEditModel m = model_of({"abc"});
    // type_char puts the character at the cursor and moves the cursor one to the right. That is
    // why the overwrite below replaces the 'a' at column 1 and not the 'X'.
    EXPECT_EQ(m.type_char('X'), EditStatus::kOk);
    EXPECT_EQ(m.lines[0], "Xabc");
    EXPECT_TRUE(m.modified);
    m.insert_mode = false;
    EXPECT_EQ(m.type_char('Y'), EditStatus::kOk);
    EXPECT_EQ(m.lines[0], "XYbc");
    // Beyond the end of the line: padded with blanks first.
    m.cursor.column = 6;
    // From column 6 of the four-character line, two blanks fill columns 4 and 5 before 'Z', giving
    // 7 characters. Used bytes are the leading zero, plus 7, plus the line's zero.
    EXPECT_EQ(m.type_char('Z'), EditStatus::kOk);
    EXPECT_EQ(m.lines[0], "XYbc  Z");
    EXPECT_EQ(m.used_bytes(), 1 + 8u);
}

TEST(TextEditorKeys, LineOf999RefusesMore) {
    TextEditModel m = model_of({std::string(999, 'a')});
    m.cursor.column = 5;
    // 999 characters is the limit: inserting would make 1000, so the line is left untouched.
    EXPECT_EQ(m.type_char('b'), EditStatus::kLineTooLong);
    EXPECT_EQ(m.lines[0], std::string(999, 'a'));
    m.insert_mode = false;
    EXPECT_EQ(m.type_char('b'), EditStatus::kOk);  // overwriting adds nothing
    TextEditModel t = model_of({std::string(995, 'a')});
    t.cursor.column = 1;
    t.tab_size = 8;
    // A tab from column 1 at size 8 would add 7 blanks, and 995 + 7 = 1002 > 999, so it is refused
    // whole rather than partly inserted.
    EXPECT_EQ(t.tab(), EditStatus::kTabTooLong);
    EXPECT_EQ(t.lines[0].size(), 995u);
}

TEST(TextEditorKeys, TabMovesOrInserts) {
    TextEditModel m = model_of({"abcdef"});
    m.tab_size = 4;
    m.cursor.column = 1;
    // In insert mode, a tab from column 1 at size 4 inserts three blanks to reach stop 4. In
    // overwrite mode it only moves the cursor, from 4 to 8, and the text stays.
    EXPECT_EQ(m.tab(), EditStatus::kOk);
    EXPECT_EQ(m.lines[0], "a   bcdef");
    EXPECT_EQ(m.cursor.column, 4u);
    m.insert_mode = false;
    EXPECT_EQ(m.tab(), EditStatus::kOk);
    EXPECT_EQ(m.lines[0], "a   bcdef");
    EXPECT_EQ(m.cursor.column, 8u);
}

TEST(TextEditorKeys, EnterSplitsWithAndWithoutIndent) {
    TextEditModel m = model_of({"    one   two"});
    m.cursor.column = 10;
    // Splitting "    one   two" at column 10 drops the blanks left at the end of the first part.
    // The new line starts with the old line's four-blank indent, and the cursor lands after it at
    // column 4.
    EXPECT_EQ(m.enter(), EditStatus::kOk);
    EXPECT_EQ(m.lines, (std::vector<std::string>{"    one", "    two"}));
    EXPECT_EQ(m.cursor, (TextPos{1, 4}));
    TextEditModel plain = model_of({"    one two"});
    plain.auto_indent = false;
    plain.cursor.column = 8;
    // Without auto indent, the rest "two" starts at column 0. The blank at column 7, before the
    // cursor, is still trimmed from "    one".
    plain.enter();
    EXPECT_EQ(plain.lines, (std::vector<std::string>{"    one", "two"}));
    TextEditModel over = model_of({"a", "b"});
    over.insert_mode = false;
    // In overwrite mode Enter splits nothing and only moves the cursor to column 0 of the next
    // line.
    over.enter();
    EXPECT_EQ(over.lines.size(), 2u);
    EXPECT_EQ(over.cursor, (TextPos{1, 0}));
}

TEST(TextEditorKeys, BackspaceAndDeleteJoinLines) {
    TextEditModel m = model_of({"ab", "cd"});
    m.cursor = {1, 0};
    // Backspace at column 0 joins the line to the one above and leaves the cursor at the join
    // point, column 2 of "ab".
    EXPECT_EQ(m.backspace(), EditStatus::kOk);
    EXPECT_EQ(m.lines, (std::vector<std::string>{"abcd"}));
    EXPECT_EQ(m.cursor, (TextPos{0, 2}));
    EXPECT_EQ(m.backspace(), EditStatus::kOk);
    EXPECT_EQ(m.lines[0], "acd");
    TextEditModel d = model_of({"ab", "cd"});
    d.cursor = {0, 4};  // beyond the end: padded, then joined
    // From column 4 of "ab", two blanks are added before "cd" is joined on, making 6 characters,
    // so used bytes are 1 + 6 + 1.
    EXPECT_EQ(d.delete_char(), EditStatus::kOk);
    EXPECT_EQ(d.lines, (std::vector<std::string>{"ab  cd"}));
    EXPECT_EQ(d.used_bytes(), 1 + 7u);
    TextEditModel far = model_of({std::string(600, 'a'), std::string(600, 'b')});
    far.cursor = {1, 0};
    // Joining two 600-character lines would make 1200 > 999 characters, so both lines stay as they
    // were.
    EXPECT_EQ(far.backspace(), EditStatus::kLineTooLong);
    EXPECT_EQ(far.lines.size(), 2u);
}

TEST(TextEditorKeys, FullBufferRefusesAndKeepsText) {
    // 1 leading zero + "abcd" and its zero = 6 bytes used of 12: 6 free.
    TextEditModel m = model_of({"abcd"}, 12);
    EXPECT_EQ(m.free_bytes(), 6u);
    EXPECT_EQ(m.type_char('x'), EditStatus::kOk);  // 5 left
    // Refused although 5 bytes are still free, so typing needs more room than the one byte it
    // adds. The empty line and the two-character insert below are refused too, and the text stays
    // "xabcd".
    EXPECT_EQ(m.type_char('y'), EditStatus::kBufferFull);
    EXPECT_EQ(m.insert_empty_line(), EditStatus::kBufferFull);
    EXPECT_EQ(m.lines, (std::vector<std::string>{"xabcd"}));
    EXPECT_EQ(m.insert_text("zz"), EditStatus::kBufferFull);
    EXPECT_EQ(m.lines, (std::vector<std::string>{"xabcd"}));
}

TEST(TextEditorKeys, InsertLineDeleteToEndAndUndo) {
    TextEditModel m = model_of({"one", "two", "three"});
    m.cursor = {1, 1};
    // insert_empty_line puts an empty line before the cursor line and does not split "two" at
    // column 1.
    m.insert_empty_line();
    EXPECT_EQ(m.lines, (std::vector<std::string>{"one", "", "two", "three"}));
    m.cursor = {2, 1};
    // Cuts "wo" from column 1. The final kNothing below shows this text is not pushed on the
    // delete stack; only the two whole deleted lines are.
    m.delete_to_line_end();
    EXPECT_EQ(m.lines[2], "t");
    m.cursor = {3, 0};
    m.delete_line();
    m.cursor = {0, 0};
    m.delete_line();
    EXPECT_EQ(m.lines, (std::vector<std::string>{"", "t"}));
    // Most recent first.
    EXPECT_EQ(m.undo_delete(), EditStatus::kOk);
    EXPECT_EQ(m.lines[0], "one");
    EXPECT_EQ(m.undo_delete(), EditStatus::kOk);
    EXPECT_EQ(m.lines[0], "three");
    EXPECT_EQ(m.undo_delete(), EditStatus::kNothing);
}

// ---- delete stack ----

TEST(TextEditorDeleteStack, DropsAsManyOldBytesAsTheNewTextIsLong) {
    DeleteStack s;
    // Entries are stored with their zero, so the two pushes make 3001 + 1501 = 4502 bytes.
    s.push(std::string(3000, 'a') + '\0');
    s.push(std::string(1500, 'b') + '\0');
    EXPECT_EQ(s.bytes().size(), 4502u);
    s.push(std::string(999, 'c') + '\0');  // 1000 bytes do not fit: 1000 dropped
    // With a 5000-byte stack, 4502 + 1000 overflows by only 502, yet 1000 old bytes go from the
    // front. The size therefore stays 4502, and the oldest entry loses 1000 of its 'a' bytes.
    EXPECT_EQ(s.bytes().size(), 4502u);
    std::string line;
    ASSERT_TRUE(s.pop(line));
    EXPECT_EQ(line, std::string(999, 'c'));
    ASSERT_TRUE(s.pop(line));
    EXPECT_EQ(line, std::string(1500, 'b'));
    ASSERT_TRUE(s.pop(line));
    EXPECT_EQ(line, std::string(2000, 'a'));  // lost its beginning
    EXPECT_FALSE(s.pop(line));
}

TEST(TextEditorDeleteStack, TextOf5000OrMoreKeepsItsLast5000) {
    DeleteStack s;
    // A 4-byte entry is pushed first. The oversize push below leaves nothing of it, so only one
    // pop succeeds.
    s.push(std::string("old\0", 4));
    std::string big(5999, 'x');
    big[500] = 'y';  // among the bytes dropped
    big += '\0';
    s.push(big);
    // Of the 6000 bytes pushed, only the last kDeleteStackSize survive: 4999 'x' and the zero. The
    // 'y' at offset 500 is gone.
    EXPECT_EQ(s.bytes().size(), kDeleteStackSize);
    EXPECT_EQ(s.bytes().back(), '\0');
    std::string line;
    ASSERT_TRUE(s.pop(line));
    EXPECT_EQ(line.size(), 4999u);
    EXPECT_EQ(line.find_first_not_of('x'), std::string::npos);
    EXPECT_FALSE(s.pop(line));
}

TEST(TextEditorDeleteStack, CutBlockOf6000BytesKeepsTheBufferSound) {
    std::vector<std::string> lines(100, std::string(59, 'q'));
    TextEditModel m = model_of(lines);
    m.block_start = {0, 0};
    // The block runs from the first character to column 59, the end of the last line, so it covers
    // all the text.
    m.block_end = {100 - 1, 59};
    m.has_block = true;
    const std::string text = m.block_text();
    // 100 lines of 59 characters joined by 99 zero separators: 5900 + 99 = 5999 = 100 * 60 - 1.
    EXPECT_EQ(text.size(), 100u * 60 - 1);
    // The block plus its zero is 6000 bytes, more than the stack holds, so only its tail is kept.
    m.deleted.push(text + '\0');
    EXPECT_EQ(m.delete_block(), EditStatus::kOk);
    EXPECT_EQ(m.lines, (std::vector<std::string>{""}));
    // With all text gone, one empty line remains: the leading zero and that line's zero, 2 bytes.
    EXPECT_EQ(m.used_bytes(), 2u);
    EXPECT_EQ(m.deleted.bytes().size(), kDeleteStackSize);
}

// ---- moves ----

TEST(TextEditorMoves, WordsCrossLinesAndStopAtPunctuation) {
    TextEditModel m = model_of({"foo, bar.baz", "  \xE4qux"});
    const std::vector<TextPos> right = {{0, 5}, {0, 9}, {1, 2}, {1, 6}};
    for (const TextPos& want : right) {
        m.word_right();
        EXPECT_EQ(m.cursor, want);
    }
    const std::vector<TextPos> left = {{1, 2}, {0, 9}, {0, 5}, {0, 0}, {0, 0}};
    for (const TextPos& want : left) {
        m.word_left();
        EXPECT_EQ(m.cursor, want);
    }
    EXPECT_TRUE(is_word_character(0x80));
    EXPECT_FALSE(is_word_character('@'));
    EXPECT_FALSE(is_word_character('~'));
    // '_' is not a word character either.
    EXPECT_TRUE(is_word_character('_') == false);
}

TEST(TextEditorMoves, LeftWrapsToTheLineAboveOnlyWhenAsked) {
    TextEditModel m = model_of({"abc", "de"});
    m.cursor = {1, 0};
    m.left();
    EXPECT_EQ(m.cursor, (TextPos{1, 0}));
    // Only with true does left at column 0 move to the end of the line above, column 3 of "abc".
    m.left(true);
    EXPECT_EQ(m.cursor, (TextPos{0, 3}));
    m.cursor = {0, 0};
    m.left(true);  // nothing above the first line
    EXPECT_EQ(m.cursor, (TextPos{0, 0}));
}

TEST(TextEditorMoves, PagesAndWindowEdges) {
    std::vector<std::string> lines(50, "x");
    TextEditModel m = model_of(lines);
    m.window_rows = 10;
    m.cursor = {3, 0};
    // page_down moves both the top line and the cursor by window_rows: top 0 to 10 and cursor 3 to
    // 13.
    m.page_down();
    EXPECT_EQ(m.top, 10u);
    EXPECT_EQ(m.cursor.line, 13u);
    m.page_up();
    EXPECT_EQ(m.top, 0u);
    EXPECT_EQ(m.cursor.line, 3u);
    m.page_up();  // the first line is shown: to it
    EXPECT_EQ(m.cursor.line, 0u);
    // The cursor goes to the window's last row: top 0 + 10 rows - 1 = 9.
    m.window_bottom();
    EXPECT_EQ(m.cursor.line, 9u);
    m.text_end();
    EXPECT_EQ(m.cursor, (TextPos{49, 1}));
    EXPECT_EQ(m.top, 40u);
    m.page_down();  // the line below the window is past the last one
    EXPECT_EQ(m.cursor.line, 49u);
    // The top drops from 40 to 39 and the cursor from 49 to 48.
    m.scroll_up();
    EXPECT_EQ(m.top, 39u);
    EXPECT_EQ(m.cursor.line, 48u);
    m.text_start();
    m.scroll_up();
    EXPECT_EQ(m.cursor.line, 0u);
}

// ---- block ----

TEST(TextEditorBlock, MarksCopyAndMove) {
    TextEditModel m = model_of({"hello world", "second"});
    m.cursor = {0, 6};
    m.tag_begin();
    m.cursor = {0, 11};
    // The end mark's column is exclusive: marks at columns 6 and 11 of "hello world" give "world".
    m.tag_end();
    ASSERT_TRUE(m.has_block);
    EXPECT_EQ(m.block_text(), "world");
    m.cursor = {1, 10};  // beyond the end: padded
    // The copy goes in at the cursor after "second" is padded to 10 characters, and the block
    // marks now point at the copy.
    EXPECT_EQ(m.copy_block(), EditStatus::kOk);
    EXPECT_EQ(m.lines[1], "second    world");
    EXPECT_EQ(m.block_start, (TextPos{1, 10}));
    m.cursor = {0, 0};
    EXPECT_EQ(m.move_block(), EditStatus::kOk);
    EXPECT_EQ(m.lines, (std::vector<std::string>{"worldhello world", "second    "}));
    // A mark set on the other mark removes the block.
    m.cursor = m.block_end;
    m.tag_begin();
    EXPECT_FALSE(m.has_block);
}

TEST(TextEditorBlock, MultiLineInsertBecomesTheBlock) {
    TextEditModel m = model_of({"abcd"});
    m.cursor = {0, 2};
    // Zero bytes in the inserted text split the line: "ab" gets "X", "Y" becomes its own line, and
    // "Z" is joined to the old rest "cd".
    EXPECT_EQ(m.insert_text(std::string("X\0Y\0Z", 5)), EditStatus::kOk);
    EXPECT_EQ(m.lines, (std::vector<std::string>{"abX", "Y", "Zcd"}));
    EXPECT_EQ(m.block_text(), std::string("X\0Y\0Z", 5));
    // Lines "abX", "Y" and "Zcd" each cost their length plus a zero, after the leading zero: 1 + 4
    // + 2 + 4.
    EXPECT_EQ(m.used_bytes(), 1 + 4 + 2 + 4u);
}

TEST(TextEditorBlock, FindAndReplaceGoOnAfterTheInsertedText) {
    TextEditModel m = model_of({"a banana", "A"});
    int replaced = 0;
    TextPos from{0, 0};
    // With false, the search also matches 'A'. Each search starts from the cursor after the
    // inserted "aa", so the new 'a's are not found again; the limit of 100 stops the loop if that
    // ever fails.
    while (m.find("a", false, from) && replaced < 100) {
        ASSERT_EQ(m.replace_block("aa"), EditStatus::kOk);
        from = m.cursor;
        ++replaced;
    }
    EXPECT_EQ(replaced, 5);
    EXPECT_EQ(m.lines, (std::vector<std::string>{"aa baanaanaa", "aa"}));
    TextEditModel c = model_of({"Abc abc"});
    // With true the search is case-sensitive: "Abc" at column 0 is skipped, and the cursor lands
    // on the match at 4.
    ASSERT_TRUE(c.find("abc", true, {0, 0}));
    EXPECT_EQ(c.cursor, (TextPos{0, 4}));
    // A search from column 5 finds nothing, since the only lower-case match starts at 4.
    EXPECT_FALSE(c.find("abc", true, {0, 5}));
}

// ---- formatting ----

TEST(TextEditorFormat, BreaksAtTheWidthAndIndentsLikeTheSecondLine) {
    const std::vector<std::string> para = {"  The quick   brown fox",
                                           "    jumps over the lazy dog"};
    // Blanks between words collapse to one. The first line keeps its two-blank indent and the
    // others take the second line's four. "  The quick brown" would be 17 > 16, while "    the
    // lazy dog" fits at exactly 16.
    EXPECT_EQ(format_paragraph(para, false, 16, false),
              (std::vector<std::string>{"  The quick", "    brown fox", "    jumps over",
                                        "    the lazy dog"}));
    // A blank one column past the width still cuts there.
    EXPECT_EQ(format_paragraph({"abcde fgh"}, true, 5, false),
              (std::vector<std::string>{"abcde", "fgh"}));
    // Markup pairs and 0xFE take no width.
    EXPECT_EQ(shown_width("\xF7"
                          "Bab\xF7"
                          "B\xFE"),
              2u);
    // "ab cd" shows as 5 columns, so with width 5 it stays on one line.
    EXPECT_EQ(format_paragraph({"\xF7"
                                "Bab\xF7"
                                "B cd"},
                               true, 5, false)
                  .size(),
              1u);
}

TEST(TextEditorFormat, JustifyWidensCutLinesFromTheEnd) {
    // "aa bb cc" is 8 columns, so 2 blanks go into its two gaps to reach 10. The last line "gg" is
    // not widened.
    const std::vector<std::string> out = format_paragraph({"aa bb cc dd ee ff gg"}, true, 10, true);
    EXPECT_EQ(out, (std::vector<std::string>{"aa  bb  cc", "dd  ee  ff", "gg"}));
    const std::vector<std::string> one =
        format_paragraph({"a b c d"}, true, 6, true);  // "a b c" + 1 blank, last gap first
    EXPECT_EQ(one, (std::vector<std::string>{"a b  c", "d"}));
}

TEST(TextEditorFormat, ALongWordAlwaysMakesProgress) {
    // A 300-character word with no blank is cut every 20 characters: 300 / 20 = 15 full lines.
    const std::vector<std::string> out = format_paragraph({std::string(300, 'w')}, true, 20, true);
    ASSERT_EQ(out.size(), 15u);
    for (const std::string& l : out) {
        EXPECT_EQ(l.size(), 20u);
    }
    // An eight-blank indent wider than the width of 4 must still end. Fewer than 10 lines shows
    // each pass takes some text.
    const std::vector<std::string> deep = format_paragraph({"        abc def"}, true, 4, false);
    ASSERT_FALSE(deep.empty());
    EXPECT_LT(deep.size(), 10u);
}

TEST(TextEditorFormat, ModelFormatsToTheNextEmptyLine) {
    TextEditModel m = model_of({"one two three", "four", "", "keep"});
    // "one two three" and "four" reflow at width 9, and "three four" would be 10, so "four" gets
    // its own line. Formatting stops at the empty line, leaves "keep" alone, and puts the cursor
    // on that empty line, index 3.
    EXPECT_EQ(m.format(9, false), EditStatus::kOk);
    EXPECT_EQ(m.lines, (std::vector<std::string>{"one two", "three", "four", "", "keep"}));
    EXPECT_EQ(m.cursor.line, 3u);
}

// ---- hex dump ----

TEST(TextEditorHexDump, TwentyBytesAt1234) {
    std::vector<std::uint8_t> bytes(20);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Bytes run from 0x41 upward, with byte 3 set to zero below so the dump shows how a zero
        // appears.
        bytes[i] = static_cast<std::uint8_t>(0x41 + i);
    }
    bytes[3] = 0x00;
    HexDumpOptions o;
    o.start = 0x1234;
    // The dump's rows are separated by zero bytes, which the loop splits on.
    const std::string dump = hex_dump(bytes, o);
    std::vector<std::string> lines;
    std::string line;
    for (const char c : dump) {
        if (c == '\0') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "      00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F       ASCII");
    EXPECT_EQ(lines[1], "      " + std::string(47, '-') + "  ----------------");
    // Each row is a 4-digit address, ": ", then 16 hex bytes of 3 characters each, so the
    // character column starts at 6 + 48 + 1 = 55.
    EXPECT_EQ(lines[2].substr(0, 18), "1234: 41 42 43 00 ");
    // The zero byte shows as 0xFA in the character column.
    EXPECT_EQ(lines[2].substr(55),
              "ABC\xFA"
              "EFGHIJKLMNOP");
    EXPECT_EQ(lines[3].substr(0, 6), "1244: ");
    // The 4-byte last row keeps the full row length, and its 12 empty character places are dots.
    EXPECT_EQ(lines[3].substr(55), "QRST............");
    EXPECT_EQ(lines[3].size(), lines[2].size());
}

TEST(TextEditorHexDump, AddressWidthsAndCommaList) {
    const std::vector<std::uint8_t> bytes(9, 0xAB);
    HexDumpOptions o;
    o.start = 0xFFFC;  // the last address passes 0xFFFF
    o.header = false;
    o.ascii = false;
    // The last address, 0xFFFC + 8, passes 0xFFFF, so every address gets six digits. Past 0xFFFFFF
    // they get eight.
    EXPECT_EQ(hex_dump(bytes, o).substr(0, 8), "00FFFC: ");
    o.start = 0xFFFFFC;
    EXPECT_EQ(hex_dump(bytes, o).substr(0, 10), "00FFFFFC: ");
    o.start = 0;
    o.comma_list = true;
    o.header = true;
    using namespace std::string_literals;
    // The comma list puts 8 bytes on a row, each with "0x" and commas between them. No header line
    // appears even with header set, and each row ends with a zero.
    EXPECT_EQ(hex_dump(bytes, o),
              "0000: 0xAB,0xAB,0xAB,0xAB,0xAB,0xAB,0xAB,0xAB\0"
              "0008: 0xAB\0"s);
    o.address = false;
    // Without addresses, the row begins at the first byte.
    EXPECT_EQ(hex_dump(bytes, o).substr(0, 5), "0xAB,");
}

TEST(TextEditorHexDump, LargerThanTheFreeBufferIsRefusedWhole) {
    const std::vector<std::uint8_t> bytes(4000, 1);
    const std::string dump = hex_dump(bytes, HexDumpOptions{});
    // The dump alone fills the whole capacity and "keep" already uses 6 bytes, so the insert
    // cannot fit and none of it is added.
    TextEditModel m = model_of({"keep"}, dump.size());
    EXPECT_EQ(m.insert_text(dump), EditStatus::kBufferFull);
    EXPECT_EQ(m.lines, (std::vector<std::string>{"keep"}));
}

// ---- keys and names ----

TEST(TextEditorNorton, KeyMapping) {
    struct Case {
        std::uint16_t key;
        NortonState state;
        std::uint16_t want;
    };
    NortonState none;
    NortonState marking;
    marking.marking = true;
    NortonState block;
    block.block = true;
    NortonState replace;
    replace.last_replace = true;
    NortonState top;
    top.at_page_top = true;
    // F3 and F8 depend on marking and block, Shift+F7 on last_replace, and PgUp and PgDn on
    // at_page_top. Several keys map to 0, and Left, which the table leaves alone, comes back as it
    // was.
    const std::vector<Case> cases = {
        {pk::kKeyF5, none, pk::kKeyAltC},
        {pk::kKeyF6, none, pk::kKeyAltM},
        {pk::kKeyF7, none, pk::kKeyAltF5},
        {pk::kKeyAltF7, none, pk::kKeyAltF6},
        {pk::kKeyShiftF7, none, pk::kKeyF5},
        {pk::kKeyShiftF7, replace, pk::kKeyF6},
        {pk::kKeyAltF8, none, pk::kKeyF9},
        {pk::kKeyShiftF5, none, pk::kKeyAltF11},
        {pk::kKeyF3, none, kNortonMarkStart},
        {pk::kKeyF3, marking, kNortonMarkEnd},
        {pk::kKeyShiftF3, none, kNortonMarkOff},
        {pk::kKeyF8, block, kNortonDeleteBlock},
        {pk::kKeyF8, none, pk::kKeyF3},
        {pk::kKeyF2, none, kNortonSave},
        {pk::kKeyShiftF2, none, pk::kKeyF4},
        {pk::kKeyShiftF10, none, kNortonSaveAndQuit},
        {pk::kKeyCtrlHome, none, pk::kKeyCtrlPgUp},
        {pk::kKeyCtrlEnd, none, pk::kKeyCtrlPgDn},
        {pk::kKeyPgDn, top, pk::kKeyCtrlEnd},
        {pk::kKeyPgDn, none, pk::kKeyPgDn},
        {pk::kKeyPgUp, none, pk::kKeyCtrlHome},
        {pk::kKeyPgUp, top, pk::kKeyPgUp},
        {pk::kKeyAltX, none, 0},
        {pk::kKeyF4, none, 0},
        {pk::kKeyF12, none, 0},
        {pk::kKeyAltM, none, 0},
        {pk::kKeyAltF1, none, 0},
        {pk::kKeyLeft, none, pk::kKeyLeft},
    };
    for (const Case& c : cases) {
        // std::hex prints the failing key code in hexadecimal.
        EXPECT_EQ(norton_key(c.key, c.state), c.want) << std::hex << c.key;
    }
}

TEST(TextEditorNames, HelpTopicSources) {
    int topic = 0;
    int page = 0;
    // Topic and page are read as decimal from their digits, "019" giving 19.
    EXPECT_TRUE(help_topic_source("T019_001.TOP", topic, page));
    EXPECT_EQ(topic, 19);
    EXPECT_EQ(page, 1);
    EXPECT_TRUE(help_topic_source("x123_045.top", topic, page));
    EXPECT_EQ(topic, 123);
    EXPECT_EQ(page, 45);
    // Rejected here: a dash in place of '_', another extension, a non-digit, a two- or four-digit
    // page, and no dot before TOP. The lower-case "x123_045.top" above is accepted.
    for (const char* no : {"T019-001.TOP", "T019_001.TXT", "T01X_001.TOP", "T019_01.TOP",
                           "T019_0011.TOP", "T019_001TOP"}) {
        EXPECT_FALSE(help_topic_source(no, topic, page)) << no;
    }
}

}  // namespace
}  // namespace vellum::editors
