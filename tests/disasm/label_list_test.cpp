// The label list: its rows column by column, the entry it opens on, its
// page, and the list run on a screen without a configured project.
#include "disasm/label_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "disasm/session.h"
#include "platform/key_codes.h"
#include "tests/disasm/disasm_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui/fkey_bar.h"

namespace vellum::disasm {
namespace {

using testing::add_label;
using testing::make_project;

// '|' stands for the column separator.
std::string bars(std::string text) {
    // Swaps every '|' for kListSeparator, so an expected row can be written with visible bars. For
    // example, "ab|cd" becomes "ab", the separator, then "cd".
    std::replace(text.begin(), text.end(), '|', kListSeparator);
    return text;
}

// Looks the address up with find_entry_at and returns the entry's table index, or 0 when result is
// not 1. Tests can then name the expected entry by its address, and "no entry" compares as 0.
int index_at(const Project& p, std::uint16_t address) {
    EntryRecord r;
    find_entry_at(p, address, r);
    return r.result == 1 ? r.index : 0;
}

// The column widths set the separator positions: AddrRange 9, Sep 3, Label Name 16, Table/Base 12,
// Link 5, Reg 3, each followed by one separator, which puts separators at 9, 13, 30, 43, 49 and
// 53. The seven letters of Comment end at column 60, and columns 61 to 79 must all be spaces so
// the header fills the full 80.
TEST(LabelListHeader, ColumnsAndPadding) {
    const std::string header = label_list_header(80);
    ASSERT_EQ(header.size(), 80u);
    EXPECT_EQ(header.substr(0, 61),
              bars("AddrRange|Sep|Label Name      |Table/Base  |Link |Reg|Comment"));
    EXPECT_EQ(header.find_first_not_of(' ', 61), std::string::npos);
    for (std::size_t col : {9u, 13u, 30u, 43u, 49u, 53u}) {
        EXPECT_EQ(header[col], kListSeparator) << col;
    }
}

// One row scenario: ColumnByColumn copies each field onto the entry at address before rendering
// it. The defaults give a label in region 1 with no table, link, separator or comment, drawn 80
// columns wide. text_option goes into options.text_dot_text and cols is the row width.
struct RowCase {
    const char* what;
    std::uint16_t address = 0;
    const char* name = "";
    bool zero_page = false;
    int type = 0;
    std::uint16_t end = 0;
    int base = 0;
    bool separator = false;
    int region = 1;
    std::uint16_t link_offset = 0;
    bool partial = false;
    bool high = false;
    std::uint16_t reference = 0;
    const char* comment = "";
    int text_option = 0;
    int cols = 80;
    const char* expected = "";
};

// A zero-page entry shows two hex digits right-aligned in the four-digit slot ("  02"), while
// $0003 without the flag shows "0003". A table appends "-end" after its start. A link shows the
// master's address, its own address minus the offset: $FC-1 gives " fb" and $C002-2 gives "c000".
// A partial label shows '<' or '>' before its reference. Region 0 prints "---". In the last case
// the columns before the comment take 54 characters, so a 60-column row keeps five comment letters
// plus one final character.
const RowCase kRowCases[] = {
    {.what = "plain label",
     .address = 0xC010,
     .name = "plain",
     .expected = "c010     |   |plain           |            |     |  1|"},
    {.what = "zero page flag",
     .address = 0x0002,
     .name = "zp2",
     .zero_page = true,
     .expected = "  02     |   |zp2             |            |     |  1|"},
    {.what = "below $100 without the flag",
     .address = 0x0003,
     .name = "nozp",
     .expected = "0003     |   |nozp            |            |     |  1|"},
    {.what = "byte table",
     .address = 0xC020,
     .name = "bytes",
     .type = kTableBytes,
     .end = 0xC02F,
     .expected = "c020-c02f|   |bytes           |byte  Hex   |     |  1|"},
    {.what = "zero page table",
     .address = 0x0010,
     .name = "zptab",
     .zero_page = true,
     .type = kTableBytes,
     .end = 0x001F,
     .base = kBaseDecimal,
     .expected = "  10-001f|   |zptab           |byte  Dec+  |     |  1|"},
    {.what = "text table, .asc",
     .address = 0xC030,
     .name = "text",
     .type = kTableText,
     .end = 0xC033,
     .expected = "c030-c033|   |text            |asc   Hex   |     |  1|"},
    {.what = "text table, .text",
     .address = 0xC030,
     .name = "text",
     .type = kTableText,
     .end = 0xC033,
     .text_option = 1,
     .expected = "c030-c033|   |text            |text  Hex   |     |  1|"},
    {.what = "word table",
     .address = 0xC040,
     .name = "words",
     .type = kTableWords,
     .end = 0xC043,
     .base = kBaseDecimal,
     .expected = "c040-c043|   |words           |word  Dec+  |     |  1|"},
    {.what = "dbyte table",
     .address = 0xC050,
     .name = "dbytes",
     .type = kTableDoubleBytes,
     .end = 0xC053,
     .base = kBaseOctal,
     .expected = "c050-c053|   |dbytes          |dbyte Octal |     |  1|"},
    {.what = "font",
     .address = 0xC060,
     .name = "font",
     .type = kTableFont,
     .end = 0xC067,
     .base = kBaseBinary,
     .expected = "c060-c067|   |font            |Font  Binary|     |  1|"},
    {.what = "sprite",
     .address = 0xC080,
     .name = "sprite",
     .type = kTableSprite,
     .end = 0xC0BF,
     .base = kBaseSigned,
     .expected = "c080-c0bf|   |sprite          |SpriteDec+/-|     |  1|"},
    {.what = "separator",
     .address = 0xC0C0,
     .name = "sep",
     .separator = true,
     .expected = "c0c0     |yes|sep             |            |     |  1|"},
    {.what = "link to a zero-page master",
     .address = 0x00FC,
     .name = "zplink",
     .zero_page = true,
     .link_offset = 1,
     .expected = "  fc     |   |zplink          |            | fb  |  1|"},
    {.what = "link to an absolute master",
     .address = 0xC002,
     .name = "link",
     .link_offset = 2,
     .expected = "c002     |   |link            |            | c000|  1|"},
    {.what = "partial label, low half",
     .address = 0xC0D0,
     .partial = true,
     .reference = 0xC000,
     .expected = "c0d0     |   |                |            |<c000|  1|"},
    {.what = "partial label, high half",
     .address = 0xC0D2,
     .partial = true,
     .high = true,
     .reference = 0xC000,
     .expected = "c0d2     |   |                |            |>c000|  1|"},
    {.what = "region 0",
     .address = 0xFFD2,
     .name = "chrout",
     .region = 0,
     .expected = "ffd2     |   |chrout          |            |     |---|"},
    {.what = "region 12",
     .address = 0xC0E0,
     .name = "r12",
     .region = 12,
     .expected = "c0e0     |   |r12             |            |     | 12|"},
    {.what = "comment",
     .address = 0xC0F0,
     .name = "noted",
     .comment = "hello there",
     .expected = "c0f0     |   |noted           |            |     |  1|hello there"},
    {.what = "comment cut at the screen width",
     .address = 0xC0F0,
     .comment = "abcdefghij",
     .cols = 60,
     .expected = "c0f0     |   |                |            |     |  1|abcde\x10"},
};

// Each case gets a fresh project: 256 bytes of 0xEA from $C000, a label "master" at $C000 and a
// zero-page "zpmast" at $FB. With these in place, both link cases point at a master that exists.
TEST(LabelListRow, ColumnByColumn) {
    for (const RowCase& c : kRowCases) {
        SCOPED_TRACE(c.what);
        Project p;
        make_project(p, 0xC000, std::vector<std::uint8_t>(0x100, 0xEA));
        p.options.text_dot_text = c.text_option;
        ASSERT_TRUE(add_label(p, 0xC000, "master"));
        EntryRecord zp = clear_entry_record();
        zp.address = 0x00FB;
        zp.name = "zpmast";
        zp.zero_page = true;
        store_entry(p, zp);
        sort_entries(p);
        // Starts from the stored entry if the address already has one, otherwise from a cleared
        // record at that address; every case field then overwrites it.
        EntryRecord r;
        find_entry_at(p, c.address, r);
        if (r.result != 1) {
            r = clear_entry_record();
            r.address = c.address;
        }
        r.name = c.name;
        r.zero_page = c.zero_page;
        r.table_type = c.type;
        r.end_address = c.end;
        r.base = c.base;
        r.separator = c.separator;
        r.region_number = c.region;
        // The link flag is set exactly when the case gives a nonzero offset.
        r.link = c.link_offset != 0;
        r.link_offset = c.link_offset;
        r.partial = c.partial;
        r.high_half = c.high;
        r.reference_address = c.reference;
        r.comment = c.comment;
        store_entry(p, r);
        // store_entry reports success through the record's result field.
        ASSERT_EQ(r.result, 1);
        // Sorts again before the lookup, because the row is fetched by table index and index_at
        // finds that index afresh after the store.
        sort_entries(p);
        const std::string row = label_list_row(p, index_at(p, c.address), c.cols);
        EXPECT_EQ(row, bars(c.expected));
        // Besides matching, no row may be wider than the requested columns; the cut-comment case
        // checks this at 60.
        EXPECT_LE(row.size(), static_cast<std::size_t>(c.cols));
    }
}

// Indices are 1-based. Index 1 is out of range with no entries, index 2 with one entry, and index
// 0 always; each of these yields an empty string.
TEST(LabelListRow, OutsideTheTableIsEmpty) {
    Project p;
    make_project(p, 0xC000, {0xEA});
    EXPECT_EQ(label_list_row(p, 1, 80), "");
    ASSERT_TRUE(add_label(p, 0xC000, "x1"));
    EXPECT_EQ(label_list_row(p, 2, 80), "");
    EXPECT_EQ(label_list_row(p, 0, 80), "");
}

// $c000 named, $c003 a comment only, a table $c010-$c01f named "tabl",
// $c020 named.
class LabelListStart : public ::testing::Test {
  protected:
    // The entries end up at $C000, $C003, $C010 and $C020. The comment-only record at $C003 is
    // stored directly and sorted before the table and the last label are added.
    void SetUp() override {
        make_project(p_, 0xC000, std::vector<std::uint8_t>(0x40, 0xEA));
        ASSERT_TRUE(add_label(p_, 0xC000, "first"));
        EntryRecord note = clear_entry_record();
        note.address = 0xC003;
        note.comment = "a note";
        store_entry(p_, note);
        sort_entries(p_);
        ASSERT_TRUE(testing::add_table(p_, 0xC010, 0xC01F, kTableBytes, kBaseHex, 0, "tabl"));
        ASSERT_TRUE(add_label(p_, 0xC020, "last"));
    }
    Project p_;
};

// The cases fill ListOpening as a source flag and address, then a destination flag and address.
// The rules are tried in this order: a named entry at the source; any entry at the destination,
// named or not; a table covering the source; otherwise the first entry. For example, neither $C015
// nor $9000 has an entry, but $C010-$C01F covers $C015, so the list opens on $C010.
TEST_F(LabelListStart, TheRuleInItsOrder) {
    struct Case {
        const char* what;
        ListOpening opening;
        std::uint16_t expected;  // address of the entry opened on
    };
    const Case cases[] = {
        {"named entry at the source", {true, 0xC000, true, 0xC020}, 0xC000},
        {"unnamed source: the destination's entry", {true, 0xC003, true, 0xC020}, 0xC020},
        {"unnamed destination entry counts too", {true, 0xC005, true, 0xC003}, 0xC003},
        {"no destination entry: the table over the source", {true, 0xC015, true, 0x9000}, 0xC010},
        {"no destination: the table over the source", {true, 0xC01F, false, 0}, 0xC010},
        {"nothing at all: the first entry", {true, 0xC030, true, 0x9000}, 0xC000},
        {"unnamed source, no target: the first entry", {true, 0xC003, false, 0}, 0xC000},
        {"an origin row: the first entry", {false, 0, false, 0}, 0xC000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compared as table indices, because label_list_start returns an index, not an address.
        EXPECT_EQ(label_list_start(p_, c.opening), index_at(p_, c.expected));
    }
}

TEST(LabelListStartEmpty, NoEntriesOpensNothing) {
    Project p;
    make_project(p, 0xC000, {0xEA});
    // With no entries at all, the result is 0 even though both a source and a destination are
    // given.
    EXPECT_EQ(label_list_start(p, {true, 0xC000, true, 0xC000}), 0);
}

// fit_label_list_view clamps selected into 1..count (1 when empty) and moves top just enough to
// keep selected within rows lines of top, never past count-rows+1. Selecting 30 from top 1 with 20
// rows gives top 30-20+1 = 11. Selecting 101 of 100 clamps to 100 with top 81. Top 95 is pulled
// back to 81 so the last page stays full.
TEST(LabelListView, SelectionStaysOnThePage) {
    struct Case {
        LabelListView in;
        int count;
        int rows;
        int top;
        int selected;
    };
    const Case cases[] = {
        {{1, 1}, 0, 20, 1, 1},          // empty
        {{1, 5}, 10, 20, 1, 5},         // fits on one page
        {{1, 30}, 100, 20, 11, 30},     // below the page: last row
        {{40, 30}, 100, 20, 30, 30},    // above the page: first row
        {{1, 0}, 100, 20, 1, 1},        // Up on the first entry
        {{90, 101}, 100, 20, 81, 100},  // Down on the last entry
        {{95, 99}, 100, 20, 81, 99},    // the last page stays full
        {{1, 6000}, 6000, 20, 5981, 6000},
    };
    for (const Case& c : cases) {
        LabelListView v = c.in;
        fit_label_list_view(v, c.count, c.rows);
        EXPECT_EQ(v.top, c.top) << c.in.top << "/" << c.in.selected;
        EXPECT_EQ(v.selected, c.selected) << c.in.top << "/" << c.in.selected;
    }
}

// The list on a screen: an unconfigured project shows its entries, refuses
// the editing keys with the configuration message, and F3 gives the
// listing its keys back.
TEST(LabelListScreen, WorksWithoutAConfiguredProjectButEditingNeedsOne) {
    // The session borrows the harness UI and options. The project has one label and is marked
    // unconfigured and unmodified, so any change the list made would show up.
    ui::test::UiHarness h;
    Session s;
    s.ui = &h.ui;
    s.options = h.options.data();
    make_project(s.project, 0xC000, {0xA9, 0x00, 0x60});
    ASSERT_TRUE(add_label(s.project, 0xC002, "done"));
    s.project.configured = false;
    s.project.modified = false;
    // Gives F5 in the plain set a label of its own, which must be back in place after the list
    // exits.
    ui::define_function_key(h.ui, ui::kSetPlain, 5, "F5", "SetSrcLabl", platform::kKeyF5);
    // Snapshot of every key label, compared after the run.
    const auto before = h.ui.fkeys.keys;
    bool edited = false;
    // Records whether the clear-label hook is ever reached; without a configured project it must
    // not be.
    s.editing.list_clear_label = [&edited](Session&, std::uint16_t) { return edited = true; };

    std::vector<std::string> screens;
    std::string f5_label;
    // Runs each time the list waits for a key: it stores the 25 screen lines and the label of the
    // fifth key in set 0.
    h.console.on_wait = [&](ui::test::FakeConsole&) {
        std::string screen;
        for (int r = 0; r < 25; ++r) {
            screen += h.text(r) + "\n";
        }
        screens.push_back(screen);
        f5_label = h.ui.fkeys.keys[0][4].label;
    };
    // Queued keys: F5 and Alt-F5 each raise the configuration message, the Enter after each
    // dismisses it, and F3 leaves the list.
    h.console.key(platform::kKeyF5);
    h.console.key(platform::kKeyEnter);
    h.console.key(platform::kKeyAltF5);
    h.console.key(platform::kKeyEnter);
    h.console.key(platform::kKeyF3);
    run_label_list(s);

    // screens[0] is the list before any key. screens[1] and screens[3] are the waits after F5 and
    // Alt-F5, both showing the message, with the list redrawn in between.
    ASSERT_GE(screens.size(), 5u);
    EXPECT_NE(screens[0].find(bars("c002     |   |done            |")), std::string::npos)
        << screens[0];
    EXPECT_NE(screens[0].find(bars("AddrRange|Sep|")), std::string::npos) << screens[0];
    EXPECT_NE(screens[1].find("program starting address"), std::string::npos) << screens[1];
    EXPECT_NE(screens[3].find("program starting address"), std::string::npos) << screens[3];
    // The refused edits leave no trace: the hook was never called, the project stays unmodified
    // and it still holds one entry.
    EXPECT_FALSE(edited);
    EXPECT_FALSE(s.project.modified);
    EXPECT_EQ(s.project.count, 1);
    EXPECT_EQ(h.ui.fkeys.keys[0][4].label, "SetSrcLabl");
    // Every set's labels match the snapshot, not just F5 of the plain set.
    for (int set = 0; set < ui::kFkeySets; ++set) {
        for (int key = 0; key < ui::kFkeysPerSet; ++key) {
            EXPECT_EQ(h.ui.fkeys.keys[set][key].label, before[set][key].label);
        }
    }
}

// The list's key bar and the editing hooks on the selected entry.
TEST(LabelListScreen, KeyBarAndHooksOnTheSelectedEntry) {
    ui::test::UiHarness h;
    Session s;
    s.ui = &h.ui;
    s.options = h.options.data();
    make_project(s.project, 0xC000, {0xA9, 0x00, 0x60});
    ASSERT_TRUE(add_label(s.project, 0xC000, "start"));
    ASSERT_TRUE(add_label(s.project, 0xC002, "done"));
    std::vector<std::pair<int, std::uint16_t>> calls;
    // Builds a hook that logs which hook ran and on which address. Only the clear-label hook (1)
    // reports a change, by returning true.
    auto hook = [&calls](int which) {
        return [&calls, which](Session&, std::uint16_t address) {
            calls.emplace_back(which, address);
            return which == 1;
        };
    };
    s.editing.list_edit_comment = hook(0);
    s.editing.list_clear_label = hook(1);
    std::vector<std::string> labels;
    // Reads the key bar once, at the first wait, from sets 0 and 2, twelve keys each, giving the
    // 24 expected labels.
    h.console.on_wait = [&](ui::test::FakeConsole&) {
        if (labels.empty()) {
            for (int set : {0, 2}) {
                for (const ui::FunctionKey& k : h.ui.fkeys.keys[static_cast<std::size_t>(set)]) {
                    labels.push_back(k.label);
                }
            }
        }
    };
    // Opens on the first entry; Down to "done", F11, Alt-F5, Alt-F7 (empty).
    h.console.key(platform::kKeyDown);
    h.console.key(platform::kKeyF11);
    h.console.key(platform::kKeyAltF5);
    h.console.key(platform::kKeyAltF7);
    h.console.key(platform::kKeyF3);
    run_label_list(s);
    // Set 0 comes first, then set 2. F5 is "Edit Label" in set 0 and "ClearLabel" in set 2, and
    // F11 is "EditCommnt".
    const std::vector<std::string> expected = {
        "Help",       "RegionEdtr", "ExitEditor", "", "Edit Label", "SetNewLabl",
        "Edit Table", "SetNewTabl", "Goto Addr",  "", "EditCommnt", "",
        "",           "",           "",           "", "ClearLabel", "",
        "ClearTable", "",           "",           "", "Config",     ""};
    EXPECT_EQ(labels, expected);
    // Exactly two hooks ran, both on $C002, the entry that Down moved to from the first entry at
    // $C000.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(0, std::uint16_t{0xC002}));  // comment, on "done"
    EXPECT_EQ(calls[1], std::make_pair(1, std::uint16_t{0xC002}));  // clear label, on "done"
    EXPECT_TRUE(s.project.modified);  // the clear-label hook reported a change
}

}  // namespace
}  // namespace vellum::disasm
