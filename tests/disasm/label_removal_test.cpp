// Removing labels and tables: the references to a master, the questions
// asked in their order, and what is left afterwards.
#include "disasm/label_removal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disasm/label_editing.h"
#include "disasm_fixture.h"

namespace vellum::disasm {
namespace {

using testing::add_label;
using testing::add_table;
using testing::make_project;

// One-character string holding the marker byte that the question texts put before each 'C' or 'B'
// code; the expected texts are built from it.
const std::string kM(1, '\xF7');

// Program $c000-$c0ff. Master "master" at $c010 with links at $c011 and
// $c013 and partial labels at $c000 (nothing else) and $c002 (with a
// comment); master "other" at $c020 with a link at $c021 and a partial
// label at $c004.
class LabelRemoval : public ::testing::Test {
  protected:
    // Sets up the references counted later: "master" has four (links $C011 and $C013, partials
    // $C000 and $C002) and "other" has two (link $C021, partial $C004).
    void SetUp() override {
        make_project(p, 0xC000, std::vector<std::uint8_t>(0x100, 0xEA));
        ASSERT_TRUE(add_label(p, 0xC010, "master"));
        ASSERT_TRUE(add_label(p, 0xC020, "other"));
        ASSERT_TRUE(add_link(0xC011, "lnk1", 1));
        ASSERT_TRUE(add_link(0xC013, "lnk3", 3));
        ASSERT_TRUE(add_link(0xC021, "olnk", 1));
        ASSERT_TRUE(add_partial(0xC000, 0xC010, true, ""));
        ASSERT_TRUE(add_partial(0xC002, 0xC010, false, "keep me"));
        ASSERT_TRUE(add_partial(0xC004, 0xC020, false, ""));
    }
    // Stores the record and re-sorts, returning success from result. r is taken by value, so the
    // caller's record is not updated.
    bool keep(EntryRecord r) {
        store_entry(p, r);
        sort_entries(p);
        return r.result == 1;
    }
    // A link names its master by an offset back from its own address: $C011-1 and $C013-3 give
    // $C010, and $C021-1 gives $C020.
    bool add_link(std::uint16_t address, const std::string& name, std::uint16_t offset) {
        EntryRecord r;
        r.address = address;
        r.name = name;
        r.link = true;
        r.link_offset = offset;
        return keep(r);
    }
    // A partial label names its master through reference_address; high_half picks the high half
    // rather than the low one.
    bool add_partial(std::uint16_t address, std::uint16_t reference, bool high,
                     const std::string& comment) {
        EntryRecord r;
        r.address = address;
        r.partial = true;
        r.high_half = high;
        r.reference_address = reference;
        r.comment = comment;
        return keep(r);
    }
    // Returns the record found at the address; its result is 1 only when an entry exists there.
    EntryRecord at(std::uint16_t address) {
        EntryRecord r;
        find_entry_at(p, address, r);
        return r;
    }
    // Answers the questions in order (No once they run out) and records them.
    RemovalQuestion answering(std::vector<bool> answers) {
        // answers is captured by value, and n counts the questions asked so far, so the first
        // question gets answers[0] and so on. With {true} and two questions, the second one is
        // answered No.
        return [this, answers](const std::string& title, const std::string& text) {
            const std::size_t n = titles.size();
            titles.push_back(title);
            texts.push_back(text);
            return n < answers.size() && answers[n];
        };
    }
    // Every entry is found where the table says it is, in address order.
    void expect_sorted_and_findable() {
        // Indices run from 1 to count. Strictly rising addresses mean no address appears twice,
        // and at() must return the same index for each one.
        for (int i = 1; i <= p.count; ++i) {
            const std::uint16_t address = entry_address(p, i);
            if (i > 1) {
                EXPECT_LT(entry_address(p, i - 1), address);
            }
            EXPECT_EQ(at(address).index, i);
        }
    }
    Project p;
    std::vector<std::string> titles;
    std::vector<std::string> texts;
};

// Only masters have references counted: a link ($C011), an address with no entry ($C030) and a
// partial label ($C000) each have zero.
TEST_F(LabelRemoval, CountAndDropReferences) {
    struct Case {
        std::uint16_t address;
        int refs;
    };
    const Case counts[] = {{0xC010, 4}, {0xC020, 2}, {0xC011, 0}, {0xC030, 0}, {0xC000, 0}};
    for (const Case& c : counts) {
        EXPECT_EQ(count_label_refs(p, c.address), c.refs) << std::hex << c.address;
    }
    const int before = p.count;
    // drop_label_refs returns the number of references removed, here all four of master's.
    EXPECT_EQ(drop_label_refs(p, 0xC010), 4);
    // The partial label with nothing else is gone; the one with a comment
    // keeps the comment.
    EXPECT_EQ(p.count, before - 1);
    expect_sorted_and_findable();

    struct After {
        std::uint16_t address;
        bool exists;
        const char* name;
        bool link;
        bool partial;
        const char* comment;
    };
    // Links $C011 and $C013 keep their names but stop being links. $C002 loses its partial flag
    // but keeps its comment. $C004 and $C021 point at "other" and are left as they were.
    const After after[] = {
        {0xC000, false, "", false, false, ""},     {0xC002, true, "", false, false, "keep me"},
        {0xC004, true, "", false, true, ""},       {0xC010, true, "master", false, false, ""},
        {0xC011, true, "lnk1", false, false, ""},  {0xC013, true, "lnk3", false, false, ""},
        {0xC020, true, "other", false, false, ""}, {0xC021, true, "olnk", true, false, ""},
    };
    for (const After& a : after) {
        const EntryRecord r = at(a.address);
        ASSERT_EQ(r.result == 1, a.exists) << std::hex << a.address;
        if (!a.exists) {
            continue;
        }
        EXPECT_EQ(r.name, a.name) << std::hex << a.address;
        EXPECT_EQ(r.link, a.link) << std::hex << a.address;
        EXPECT_EQ(r.link_offset != 0, a.link) << std::hex << a.address;
        EXPECT_EQ(r.partial, a.partial) << std::hex << a.address;
        EXPECT_EQ(r.comment, a.comment) << std::hex << a.address;
        // The label map bit follows the name: it is set for named entries and clear for the
        // comment-only entry at $C002.
        EXPECT_EQ(bit_set(p.label_map, a.address), *a.name != 0) << std::hex << a.address;
    }
    // The dropped partial's half flag and reference are reset too, not only its partial flag.
    EXPECT_FALSE(at(0xC002).high_half);
    EXPECT_EQ(at(0xC002).reference_address, 0);
    EXPECT_EQ(count_label_refs(p, 0xC010), 0);
    EXPECT_EQ(count_label_refs(p, 0xC020), 2);
    // Nothing left to drop.
    EXPECT_EQ(drop_label_refs(p, 0xC010), 0);
}

// Every partial label removed leaves the last entries to be looked at again.
TEST_F(LabelRemoval, DropReachesEntriesMovedIntoFreedPlaces) {
    // Sixteen more partials at $C080-$C08F, with even addresses as high halves, raise master's
    // references from 4 to 20, so one drop call removes many entries in a row.
    for (std::uint16_t a = 0xC080; a < 0xC090; ++a) {
        ASSERT_TRUE(add_partial(a, 0xC010, a % 2 == 0, ""));
    }
    EXPECT_EQ(count_label_refs(p, 0xC010), 20);
    EXPECT_EQ(drop_label_refs(p, 0xC010), 20);
    EXPECT_EQ(count_label_refs(p, 0xC010), 0);
    for (std::uint16_t a = 0xC080; a < 0xC090; ++a) {
        EXPECT_EQ(at(a).result, 0) << std::hex << a;
    }
    expect_sorted_and_findable();
}

// In these texts kM is followed by 'C' at the start of each sentence, and highlighted names or
// numbers sit between a kM 'B' pair. Label questions print lowercase hex, table questions
// uppercase ($C0AB, $C0A0).
TEST_F(LabelRemoval, QuestionTexts) {
    EXPECT_EQ(remove_label_question("master", 0xC010, false),
              kM + "CLabel " + kM + "B\"master\"" + kM + "B selected.\n" + kM +
                  "CRemove this label at address $c010?");
    EXPECT_EQ(remove_label_question("zp_fb", 0xFB, true), kM + "CLabel " + kM + "B\"zp_fb\"" + kM +
                                                              "B selected.\n" + kM +
                                                              "CRemove this label at address $fb?");
    // The zero-page form only below $0100.
    EXPECT_NE(remove_label_question("x", 0x1FB, true).find("$01fb?"), std::string::npos);
    EXPECT_NE(remove_label_question("x", 0xFB, false).find("$00fb?"), std::string::npos);
    EXPECT_EQ(remove_label_with_table_question("tbl", 0xC0AB),
              kM + "CLabel " + kM + "B\"tbl\"" + kM + "B selected.\n" + kM +
                  "CThere is a table defined at address $C0AB.\n" +
                  "Should I remove the table as well?");
    EXPECT_EQ(remove_label_links_question(),
              kM + "COther " + kM + "Binvisible labels" + kM + "B and/or " + kM +
                  "Bpartial labels" + kM + "B are linked\n" +
                  "to this label. Removing this label will remove these links.\n\n" + kM +
                  "BRemove the label anyways?" + kM + "B");
    // The table question names the directive from table_type and the options: kTableText gives
    // ".asc", or ".text" when text_dot_text is 1, and kTableDoubleBytes gives ".dbyte".
    EntryRecord table;
    table.address = 0xC0A0;
    table.end_address = 0xC0AF;
    table.table_type = kTableText;
    EXPECT_EQ(remove_table_question(p, table), kM + "CRemove the " + kM + "B\".asc\"" + kM +
                                                   "B table entry that\nexists from address " + kM +
                                                   "B$C0A0" + kM + "B to " + kM + "B$C0AF" + kM +
                                                   "B?");
    p.options.text_dot_text = 1;
    EXPECT_NE(remove_table_question(p, table).find("\".text\""), std::string::npos);
    table.table_type = kTableDoubleBytes;
    EXPECT_NE(remove_table_question(p, table).find("\".dbyte\""), std::string::npos);
}

// The questions asked for each label and answers, and the project after.
TEST_F(LabelRemoval, RemoveLabelTable) {
    const std::string label = kRemoveLabelTitle;
    const std::string links = kRemoveLinksTitle;
    struct Case {
        const char* what;
        std::uint16_t address;
        std::vector<bool> answers;
        std::vector<std::string> asked;
        bool changed;
        bool name_left;   // the label at the address afterwards
        bool links_left;  // the references to it afterwards
        bool entry_left;  // any entry at the address afterwards
        bool table_left;  // a table starting there afterwards
    };
    const bool y = true;  // short names keep each case on one line
    const bool n = false;
    // Order of questions: no label at the address means no question and no change. Otherwise the
    // label question comes first, and No ends there; a label with references then gets the links
    // question. For the table start, Yes then No removes only the table, keeping the name and
    // link, while Yes and Yes removes everything. A commented label keeps its entry after its name
    // goes.
    const Case cases[] = {
        {"no label: a partial label only", 0xC004, {y}, {}, n, n, n, y, n},
        {"no entry at all", 0xC0F0, {y}, {}, n, n, n, n, n},
        {"plain label, No", 0xC0E0, {n}, {label}, n, y, n, y, n},
        {"plain label, Yes", 0xC0E0, {y}, {label}, y, n, n, n, n},
        {"label with a comment keeps it", 0xC0D0, {y}, {label}, y, n, n, y, n},
        {"master, No", 0xC010, {n}, {label}, n, y, y, y, n},
        {"master, Yes then No", 0xC010, {y, n}, {label, links}, n, y, y, y, n},
        {"master, Yes and Yes", 0xC010, {y, y}, {label, links}, y, n, n, n, n},
        {"a link itself", 0xC011, {y}, {label}, y, n, n, n, n},
        {"table start, No", 0xC040, {n}, {label}, n, y, y, y, y},
        {"table start, Yes then No: table only", 0xC040, {y, n}, {label, links}, y, y, y, y, n},
        {"table start, Yes and Yes", 0xC040, {y, y}, {label, links}, y, n, n, n, n},
    };
    for (const Case& c : cases) {
        // Each case restarts from the fixture, then adds a plain label at $C0E0, a commented label
        // at $C0D0, and a byte table $C040-$C04F named "tbl" with its own link at $C041, so the
        // table start has one reference.
        p = Project();
        SetUp();
        ASSERT_TRUE(add_label(p, 0xC0E0, "plain"));
        ASSERT_TRUE(add_label(p, 0xC0D0, "noted"));
        EntryRecord noted = at(0xC0D0);
        noted.comment = "a note";
        store_entry(p, noted);
        ASSERT_TRUE(add_table(p, 0xC040, 0xC04F, kTableBytes, kBaseHex, 0, "tbl"));
        ASSERT_TRUE(add_link(0xC041, "tlnk", 1));
        titles.clear();
        texts.clear();
        // References are counted before removal, so afterwards they must be either all still there
        // or all gone.
        const int refs_before = count_label_refs(p, c.address);
        EXPECT_EQ(remove_label(p, c.address, answering(c.answers)), c.changed) << c.what;
        EXPECT_EQ(titles, c.asked) << c.what;
        const EntryRecord r = at(c.address);
        EXPECT_EQ(r.result == 1, c.entry_left) << c.what;
        EXPECT_EQ(r.result == 1 && !r.name.empty(), c.name_left) << c.what;
        EXPECT_EQ(bit_set(p.label_map, c.address), c.name_left) << c.what;
        EXPECT_EQ(count_label_refs(p, c.address), c.links_left ? refs_before : 0) << c.what;
        EXPECT_EQ(r.result == 1 && r.table_type != 0, c.table_left) << c.what;
        // $C048 lies inside the table, so the table is found there unless the table-start case
        // removed it.
        EXPECT_EQ(find_table_at(p, 0xC048) != 0, c.address != 0xC040 || c.table_left) << c.what;
        // For the table start, the first question is the table variant; for any other label it is
        // the plain remove question.
        if (c.address == 0xC040 && !texts.empty()) {
            EXPECT_NE(texts[0].find("There is a table defined at address $C040."),
                      std::string::npos)
                << c.what;
        } else if (!texts.empty()) {
            EXPECT_NE(texts[0].find("Remove this label at address $"), std::string::npos) << c.what;
        }
        expect_sorted_and_findable();
    }
}

// Afterwards the former links are ordinary labels with their own names and
// the partial labels are gone; the other master keeps its own.
TEST_F(LabelRemoval, RemovedMasterLeavesOrdinaryLabels) {
    // Yes to both questions removes "master" and every reference to it.
    ASSERT_TRUE(remove_label(p, 0xC010, answering({true, true})));
    EXPECT_EQ(at(0xC010).result, 0);
    for (std::uint16_t a : {0xC011, 0xC013}) {
        const EntryRecord r = at(a);
        EXPECT_FALSE(r.link) << std::hex << a;
        EXPECT_EQ(r.link_offset, 0) << std::hex << a;
        EXPECT_TRUE(bit_set(p.label_map, a)) << std::hex << a;
    }
    EXPECT_EQ(at(0xC011).name, "lnk1");
    EXPECT_EQ(at(0xC013).name, "lnk3");
    EXPECT_EQ(at(0xC000).result, 0);
    EXPECT_FALSE(at(0xC002).partial);
    EXPECT_EQ(at(0xC002).comment, "keep me");
    EXPECT_TRUE(at(0xC021).link);
    EXPECT_TRUE(at(0xC004).partial);
    EXPECT_EQ(count_label_refs(p, 0xC020), 2);
}

TEST_F(LabelRemoval, ZeroPageLabelIsAskedWithTwoDigits) {
    EntryRecord r;
    r.address = 0xFB;
    r.name = "ptr";
    r.zero_page = true;
    ASSERT_TRUE(keep(r));
    // Answering No keeps the label and returns false; the one question asked shows $fb, not $00fb.
    ASSERT_FALSE(remove_label(p, 0xFB, answering({false})));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("at address $fb?"), std::string::npos) << texts[0];
}

// Any address in $C040-$C04F finds the table. It asks once, with kRemoveTableTitle and the text
// remove_table_question builds for the stored entry, and removes the table only on Yes. An address
// outside every table, a plain label included, asks nothing and returns false.
TEST_F(LabelRemoval, RemoveTableTable) {
    struct Case {
        const char* what;
        std::uint16_t address;
        bool answer;
        bool asked;
        bool removed;
    };
    const Case cases[] = {
        {"inside, Yes", 0xC048, true, true, true},
        {"start, Yes", 0xC040, true, true, true},
        {"end, No", 0xC04F, false, true, false},
        {"outside every table", 0xC050, true, false, false},
        {"a label without a table", 0xC010, true, false, false},
    };
    for (const Case& c : cases) {
        p = Project();
        SetUp();
        ASSERT_TRUE(add_table(p, 0xC040, 0xC04F, kTableWords, kBaseDecimal, 4, "tbl", true));
        // The table entry also gets a comment, so the test can see that removal spares both the
        // name and the comment.
        EntryRecord t = at(0xC040);
        t.comment = "data";
        store_entry(p, t);
        titles.clear();
        texts.clear();
        EXPECT_EQ(remove_table(p, c.address, answering({c.answer})), c.removed) << c.what;
        EXPECT_EQ(titles.size(), c.asked ? 1u : 0u) << c.what;
        if (c.asked) {
            EXPECT_EQ(titles[0], kRemoveTableTitle) << c.what;
            EXPECT_EQ(texts[0], remove_table_question(p, t)) << c.what;
        }
        const EntryRecord r = at(0xC040);
        ASSERT_EQ(r.result, 1) << c.what;
        // The label and comment stay either way.
        EXPECT_EQ(r.name, "tbl") << c.what;
        EXPECT_EQ(r.comment, "data") << c.what;
        EXPECT_EQ(r.table_type == 0, c.removed) << c.what;
        EXPECT_EQ(find_table_at(p, 0xC048) == 0, c.removed) << c.what;
        // Removal clears the table fields on the entry and leaves the project with no table at
        // all.
        if (c.removed) {
            EXPECT_EQ(r.end_address, 0) << c.what;
            EXPECT_EQ(r.width, 0) << c.what;
            EXPECT_EQ(r.base, 0) << c.what;
            EXPECT_FALSE(r.allow_labels) << c.what;
            EXPECT_EQ(p.tables.count, 0) << c.what;
        }
    }
}

}  // namespace
}  // namespace vellum::disasm
