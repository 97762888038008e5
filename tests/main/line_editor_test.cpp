/*
 * Tests the command-line editor on EditLine, a text with a byte cursor, and on History, a list of
 * entries with a position. parse and show turn a string with "|" at the cursor into an EditLine
 * and back, so each case states its before and after in one string. The tests cover editing keys,
 * the insertion limit and trimming. They also cover history recall and recording, completion from
 * history, entry removal, and storing history in a settings block.
 */
#include "main/line_editor.h"

#include <gtest/gtest.h>

#include <array>

#include "loader/settings_block.h"
#include "platform/key_codes.h"

namespace vellum::main {
namespace {

namespace pk = platform;

// "|" marks the cursor in the before and after texts.
EditLine parse(std::string_view marked) {
    // The marked string must hold one '|'. The text is the string without it, and the cursor is
    // its byte offset: "ab|c" gives text "abc", cursor 2.
    EditLine line;
    const size_t bar = marked.find('|');
    line.text = std::string(marked.substr(0, bar)) + std::string(marked.substr(bar + 1));
    line.cursor = static_cast<int>(bar);
    return line;
}

// The cursor is a byte offset, so in the two-byte cases the expected bar always falls on a
// character boundary.
std::string show(const EditLine& line) {
    std::string text = line.text;
    text.insert(static_cast<size_t>(line.cursor), "|");
    return text;
}

TEST(LineEditor, EditingKeys) {
    const struct {
        uint16_t key;
        const char* before;
        const char* after;
    } cases[] = {
        {pk::kKeyLeft, "ab|c", "a|bc"},
        {pk::kKeyLeft, "|abc", "|abc"},
        {pk::kKeyRight, "a|bc", "ab|c"},
        {pk::kKeyCtrlD, "abc|", "abc|"},
        {pk::kKeyCtrlHome, "ab|c", "|abc"},
        {pk::kKeyCtrlEnd, "a|bc", "abc|"},
        {pk::kKeyCtrlLeft, "copy a.prg b|", "copy a.prg |b"},
        {pk::kKeyCtrlLeft, "copy a.prg |b", "copy a.|prg b"},
        {pk::kKeyCtrlLeft, "copy  |x", "|copy  x"},
        {pk::kKeyCtrlLeft, "|copy", "|copy"},
        {pk::kKeyCtrlRight, "co|py a.prg", "copy |a.prg"},
        {pk::kKeyCtrlRight, "copy |a.prg", "copy a.|prg"},
        {pk::kKeyCtrlRight, "copy a.|prg", "copy a.prg|"},
        {pk::kKeyDel, "a|bc", "a|c"},
        {0x0007, "abc|", "abc|"},
        {pk::kKeyBackspace, "ab|c", "a|c"},
        {pk::kKeyCtrlH, "|abc", "|abc"},
        {0x0014, "copy| . a.prg", "copy|.prg"},
        {0x9300, "copy |a.prg", "copy |.prg"},
        {0x0017, "copy a.prg |x", "copy a.|x"},
        {pk::kKeyCtrlBackspace, "copy a|", "copy |"},
        {0x0017, "|copy", "|copy"},
        {0x000B, "copy| a.prg", "copy|"},
        // One character of two bytes moves and goes as a whole.
        {pk::kKeyLeft, "a\xC3\xA4|", "a|\xC3\xA4"},
        {pk::kKeyRight, "a|\xC3\xA4z", "a\xC3\xA4|z"},
        {pk::kKeyBackspace, "a\xC3\xA4|", "a|"},
        {pk::kKeyDel, "a|\xC3\xA4z", "a|z"},
    };
    // Every row must return true even when nothing changes, such as Left at the start, because the
    // key is still an editing key. Navigation is off here.
    for (const auto& c : cases) {
        EditLine line = parse(c.before);
        EXPECT_TRUE(apply_editing_key(line, c.key, false)) << c.before;
        EXPECT_EQ(show(line), c.after) << std::hex << c.key << " on " << c.before;
    }
}

// Alt-Left and Alt-Right are refused without navigation and leave the line as it was. With
// navigation they move like Left and Right. Plain characters and Enter are never taken.
TEST(LineEditor, AltArrowsOnlyWithNavigation) {
    EditLine line = parse("ab|c");
    EXPECT_FALSE(apply_editing_key(line, pk::kKeyAltLeft, false));
    EXPECT_FALSE(apply_editing_key(line, pk::kKeyAltRight, false));
    EXPECT_EQ(show(line), "ab|c");
    EXPECT_TRUE(apply_editing_key(line, pk::kKeyAltLeft, true));
    EXPECT_EQ(show(line), "a|bc");
    EXPECT_TRUE(apply_editing_key(line, pk::kKeyAltRight, true));
    EXPECT_EQ(show(line), "ab|c");
    EXPECT_FALSE(apply_editing_key(line, 'x', true));
    EXPECT_FALSE(apply_editing_key(line, pk::kKeyEnter, true));
}

// 110 plus 8 gives 118 bytes and is accepted. One more would make 119 and is refused, leaving the
// text at 118.
TEST(LineEditor, InsertStopsBelowTheLimit) {
    EditLine line = parse("ab|");
    EXPECT_TRUE(insert_text(line, "xy "));
    EXPECT_EQ(show(line), "abxy |");
    line = parse(std::string(110, 'a') + "|");
    EXPECT_TRUE(insert_text(line, std::string(8, 'b')));  // 118
    EXPECT_FALSE(insert_text(line, "c"));                 // would be 119
    EXPECT_EQ(line.text.size(), 118u);
}

// The cursor moves left by the number of blanks removed: in "   ab|c" it goes from 5 to 2. An
// all-blank line becomes empty with the cursor at 0.
TEST(LineEditor, TrimKeepsTheCursorOnItsCharacter) {
    EditLine line = parse("   ab|c");
    trim_leading_blanks(line);
    EXPECT_EQ(show(line), "ab|c");
    line = parse(" | ");
    trim_leading_blanks(line);
    EXPECT_EQ(show(line), "|");
}

// Entries run cmd0 to cmdN-1, so an expected index also names the recalled text; position equal to
// count means past the newest.
History history_of(int count, int position) {
    History h;
    for (int i = 0; i < count; ++i)
        h.entries.push_back("cmd" + std::to_string(i));
    h.position = position;
    return h;
}

// Traced rows: from position 3 of 3, up gives 2, the newest. Up from 0 wraps to 2. Down from 3 or
// 2 gives 0, wrapping to the oldest, and down from 0 gives 1. An empty history recalls nothing and
// leaves the typed line.
TEST(LineEditor, RecallWrapRules) {
    const struct {
        int count, position;
        bool up;
        int expected;  // -1: nothing recalled
    } cases[] = {
        {0, 0, true, -1}, {0, 0, false, -1}, {3, 3, true, 2},  {3, 2, true, 1},
        {3, 0, true, 2},  {3, 3, false, 0},  {3, 2, false, 0}, {3, 0, false, 1},
        {1, 1, true, 0},  {1, 0, true, 0},   {1, 0, false, 0},
    };
    for (const auto& c : cases) {
        History h = history_of(c.count, c.position);
        EditLine line = parse("typed|");
        const bool done = c.up ? recall_previous(h, line) : recall_next(h, line);
        if (c.expected < 0) {
            EXPECT_FALSE(done);
            EXPECT_EQ(show(line), "typed|");
            continue;
        }
        EXPECT_TRUE(done);
        EXPECT_EQ(h.position, c.expected) << c.count << "/" << c.position << " up " << c.up;
        EXPECT_EQ(show(line), "cmd" + std::to_string(c.expected) + "|");
    }
}

// In these rows an empty line is not recorded, nor is a line equal to the entry at position or,
// with position past the end, the newest entry. Matching is case-sensitive, so CMD2 is recorded.
// After recording, position equals the entry count, and the count never exceeds 15.
TEST(LineEditor, RecordingRules) {
    const struct {
        int count, position;
        const char* line;
        bool recorded;
    } cases[] = {
        {0, 0, "", false},    {0, 0, "dir", true},  {3, 1, "cmd1", false}, {3, 3, "cmd2", false},
        {3, 0, "cmd1", true}, {3, 3, "CMD2", true}, {15, 15, "new", true}, {15, 2, "cmd2", false},
    };
    for (const auto& c : cases) {
        History h = history_of(c.count, c.position);
        EXPECT_EQ(record_line(h, c.line), c.recorded) << c.line;
        if (!c.recorded)
            continue;
        EXPECT_EQ(h.entries.back(), c.line);
        EXPECT_EQ(h.position, static_cast<int>(h.entries.size()));
        EXPECT_LE(h.entries.size(), 15u);
    }
}

// The sixteenth record drops the oldest, c0. Recall from the end gives c15, and next then wraps to
// the oldest left, c1.
TEST(LineEditor, SixteenCommandsLeaveFifteen) {
    History h;
    for (int i = 0; i < 16; ++i)
        record_line(h, "c" + std::to_string(i));
    ASSERT_EQ(h.entries.size(), 15u);
    EXPECT_EQ(h.entries.front(), "c1");
    EXPECT_EQ(h.entries.back(), "c15");
    EditLine line;
    recall_previous(h, line);
    EXPECT_EQ(line.text, "c15");
    recall_next(h, line);
    EXPECT_EQ(line.text, "c1");
}

// The search runs from the oldest entry and ignores case: "co" matches "Copy a b" at 1 before the
// entry "co" at 2. A prefix longer than every entry, or one that matches none, gives -1.
TEST(LineEditor, CompletionFromTheOldest) {
    History h;
    h.entries = {"dir", "Copy a b", "co", "copy c d"};
    EXPECT_EQ(complete_from_history(h, "co"), 1);
    EXPECT_EQ(complete_from_history(h, "COPY C"), 3);
    EXPECT_EQ(complete_from_history(h, "copy a b c"), -1);  // longer than every entry
    EXPECT_EQ(complete_from_history(h, "x"), -1);
}

// Removing the first of three entries at position 3 leaves position 1. An index past the end
// changes nothing, and emptying the list leaves position 0.
TEST(LineEditor, RemovingEntries) {
    History h = history_of(3, 3);
    remove_history_entry(h, 0);
    EXPECT_EQ(h.entries, (std::vector<std::string>{"cmd1", "cmd2"}));
    EXPECT_EQ(h.position, 1);
    remove_history_entry(h, 5);
    EXPECT_EQ(h.entries.size(), 2u);
    remove_history_entry(h, 1);
    remove_history_entry(h, 0);
    EXPECT_TRUE(h.entries.empty());
    EXPECT_EQ(h.position, 0);
}

// Counts read back from a block are clamped: 200 entries become 15, and position 99 becomes 15.
// Position 9 with count 2 becomes 2, so position never passes the entry count.
TEST(LineEditor, HistoryInTheBlockIsClamped) {
    std::array<uint8_t, loader::kBlockSize> block{};
    History h = history_of(4, 2);
    uint8_t count = 0, position = 0;
    store_history(block.data(), h, count, position);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(position, 2);
    const History back = load_history(block.data(), count, position);
    EXPECT_EQ(back.entries, h.entries);
    EXPECT_EQ(back.position, 2);
    const History wild = load_history(block.data(), 200, 99);
    EXPECT_EQ(wild.entries.size(), 15u);
    EXPECT_EQ(wild.position, 15);
    EXPECT_EQ(load_history(block.data(), 2, 9).position, 2);
}

}  // namespace
}  // namespace vellum::main
