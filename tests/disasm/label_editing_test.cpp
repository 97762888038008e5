/*
 * Checks the label, partial-label and table editors against a Project: names are prepared and
 * checked, forms are applied with one of the outcomes kAgain, kStored or kNotStored, and the table
 * editor proposes its starting fields. Most tests use the LabelEditing fixture, whose project
 * holds 256 bytes at $C000 with one label, "taken", at $C010, and whose message hook collects
 * every message the editors send. Each message begins with one marker byte, so expected texts are
 * compared from index 1. Table-driven tests that need a fresh state for each case reset p and call
 * SetUp again.
 */
#include "disasm/label_editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disasm_fixture.h"

namespace vellum::disasm {
namespace {

using testing::add_label;
using testing::add_table;
using testing::make_prg;
using testing::make_project;

class LabelEditing : public ::testing::Test {
  protected:
    void SetUp() override {
        // $EA fills $C000-$C0FF; the hook stores messages instead of showing them, so tests can
        // count and read them.
        make_project(p, 0xC000, std::vector<std::uint8_t>(0x100, 0xEA));
        p.message = [this](const std::string& text) { messages.push_back(text); };
        // ASSERT inside SetUp stops the test if the one label every case relies on cannot be
        // added.
        ASSERT_TRUE(add_label(p, 0xC010, "taken"));
    }
    // A copy of the entry at address; when find_entry_at finds nothing the default record comes
    // back, and the tests read result 0 as no entry.
    EntryRecord at(std::uint16_t address) {
        EntryRecord r;
        find_entry_at(p, address, r);
        return r;
    }
    Project p;
    std::vector<std::string> messages;
};

TEST(LabelNamePreparation, LowerCaseTrimBlanksAndLength) {
    struct Case {
        const char* typed;
        const char* prepared;
    };
    // Names are lower-cased, trimmed at both ends, each inner blank turned into its own underscore
    // and cut to eight characters; all blanks give an empty name.
    const Case cases[] = {
        {"Loop 1", "loop_1"}, {"  Start  ", "start"}, {"abcdefghij", "abcdefgh"},
        {"   ", ""},          {"A B  C", "a_b__c"},   {"x", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(prepare_label_name(c.typed), c.prepared) << c.typed;
    }
}

TEST_F(LabelEditing, CheckLabelNameErrorTable) {
    struct Case {
        const char* name;
        std::uint16_t address;
        int error;
    };
    // The single letters a and y count as opcode names while ab does not; duplicates match
    // regardless of case, and a name is no duplicate of itself at its own address.
    const Case cases[] = {
        {"1abc", 0xC000, kNameStartsWithDigit},
        {"9", 0xC000, kNameStartsWithDigit},
        {"my-lbl", 0xC000, kNameIllegalCharacters},
        {"a+1", 0xC000, kNameIllegalCharacters},
        {"my_lbl", 0xC000, kNameValid},
        {"lda", 0xC000, kNameIsOpcode},
        {"LAX", 0xC000, kNameIsOpcode},
        {"jam", 0xC000, kNameIsOpcode},
        {"a", 0xC000, kNameIsOpcode},
        {"y", 0xC000, kNameIsOpcode},
        {"ab", 0xC000, kNameValid},
        {"taken", 0xC000, kNameDuplicate},
        {"TAKEN", 0xC000, kNameDuplicate},
        {"taken", 0xC010, kNameValid},  // its own name
        // Digit first wins over illegal characters, illegal over opcode.
        {"1-x", 0xC000, kNameStartsWithDigit},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check_label_name(p, c.name, c.address), c.error) << c.name;
    }
}

TEST(LabelNameErrorText, EachEndsWithTheReenterRequest) {
    // The marker byte that opens each part of an editor message; the fixture's tests compare
    // messages from the character after it.
    const std::string m(1, '\xF7');
    EXPECT_EQ(label_name_error_text(kNameStartsWithDigit),
              m + "CThe label " + m + "Bcannot start with a number" + m +
                  "B, only letters.\n\nPlease re-enter the label name.");
    EXPECT_EQ(label_name_error_text(kNameDuplicate), m + "CThe label is a " + m +
                                                         "Bduplicate of an existing label" + m +
                                                         "B.\n\nPlease re-enter the label name.");
    EXPECT_EQ(label_name_error_text(kNameIsOpcode), m + "CThe label " + m + "Bcannot be an opcode" +
                                                        m +
                                                        "B.\n\nPlease re-enter the label name.");
    // Only a part of the illegal-characters text is pinned down.
    EXPECT_NE(label_name_error_text(kNameIllegalCharacters).find("(no spaces please)."),
              std::string::npos);
    EXPECT_EQ(label_name_error_text(kNameValid), "");
}

TEST_F(LabelEditing, RefusedFormsStoreNothingAndAskAgain) {
    struct Case {
        LabelForm form;
        const char* message_start;
    };
    // LabelForm holds the address, the name, the link address and the link name, in that order; an
    // empty address, a non-hex one and one of five digits are all refused.
    const Case cases[] = {
        {{"", "x1", "", ""}, "CLabel address is not a HEX value."},
        {{"g1", "x1", "", ""}, "CLabel address is not a HEX value."},
        {{"12345", "x1", "", ""}, "CLabel address is not a HEX value."},
        {{"c020", "1abc", "", ""}, "CThe label "},
        {{"c020", "Taken", "", ""}, "CThe label is a "},
        {{"c020", "ok", "zz", ""}, "CLink address is not a HEX value."},
        {{"c020", "ok", "c000", "lda"}, "CThe label "},
    };
    for (const Case& c : cases) {
        messages.clear();
        const int before = p.count;
        LabelForm form = c.form;
        EXPECT_EQ(apply_label_form(p, form, false), FormResult::kAgain) << c.message_start;
        EXPECT_EQ(p.count, before) << c.message_start;
        ASSERT_EQ(messages.size(), 1u) << c.message_start;
        // substr(1, ...) skips the marker byte and compares only as many characters as
        // message_start has.
        EXPECT_EQ(messages[0].substr(1, std::string(c.message_start).size()), c.message_start);
    }
}

TEST_F(LabelEditing, StoresPreparedNameAndGeneratedName) {
    // A leading $ is accepted; a blank name becomes lbl_ plus the four hex digits, and a one-byte
    // address marks the entry as zero page.
    LabelForm form{"c020", "Loop 1", "", ""};
    ASSERT_EQ(apply_label_form(p, form, false), FormResult::kStored);
    EXPECT_EQ(at(0xC020).name, "loop_1");
    LabelForm blank{"$c030", "   ", "", ""};
    ASSERT_EQ(apply_label_form(p, blank, false), FormResult::kStored);
    EXPECT_EQ(at(0xC030).name, "lbl_c030");
    LabelForm zero{"fb", "ptr", "", ""};
    ASSERT_EQ(apply_label_form(p, zero, false), FormResult::kStored);
    EXPECT_TRUE(at(0xFB).zero_page);
    EXPECT_TRUE(messages.empty());
}

TEST_F(LabelEditing, NewFromListRefusesANamedAddress) {
    LabelForm form{"c010", "other", "", ""};
    // true means a new label from the label list, which may not take an address that already has
    // one; false edits the existing label in place.
    EXPECT_EQ(apply_label_form(p, form, true), FormResult::kAgain);
    EXPECT_EQ(at(0xC010).name, "taken");
    LabelForm edit{"c010", "other", "", ""};
    EXPECT_EQ(apply_label_form(p, edit, false), FormResult::kStored);
    EXPECT_EQ(at(0xC010).name, "other");
}

// The link rules: which master the label ends up linked to and what stays.
TEST_F(LabelEditing, LinkTable) {
    struct Case {
        const char* what;
        LabelForm form;
        std::uint16_t label_address;
        std::uint16_t link_offset;
        const char* master_name;  // name at label_address - link_offset
        const char* message_start;
    };
    // The master sits at label_address - link_offset. When the typed address is below the link
    // target, as $C060 with $C061, the two swap: the higher address becomes the linked label and
    // the lower one the master carrying the typed name. A master made at an unnamed address gets
    // lbl_ or, on zero page, zp_ plus its hex digits.
    const Case cases[] = {
        {"link by address to a named master", {"c011", "", "c010", ""}, 0xC011, 1, "taken", ""},
        {"link by name", {"c012", "", "", "taken"}, 0xC012, 2, "taken", ""},
        {"address and name of the same master",
         {"c013", "", "c010", "taken"},
         0xC013,
         3,
         "taken",
         ""},
        {"new master generated at the address",
         {"c041", "", "c040", ""},
         0xC041,
         1,
         "lbl_c040",
         ""},
        {"new master with the typed name", {"c051", "", "c050", "tab"}, 0xC051, 1, "tab", ""},
        {"zero page master", {"fc", "", "fb", ""}, 0xFC, 1, "zp_fb", ""},
        {"higher link address swaps", {"c060", "low", "c061", ""}, 0xC061, 1, "low", ""},
        {"higher master by name swaps", {"c00f", "under", "", "taken"}, 0xC010, 1, "under", ""},
        {"unknown name",
         {"c070", "nolink", "", "nosuch"},
         0xC070,
         0,
         "nolink",
         "CLink entry not a valid label reference."},
    };
    for (const Case& c : cases) {
        // Rebuilt for each case so links stored by earlier cases do not carry over.
        p = Project();  // each case on a fresh project
        SetUp();
        messages.clear();
        LabelForm form = c.form;
        ASSERT_EQ(apply_label_form(p, form, false), FormResult::kStored) << c.what;
        const EntryRecord label = at(c.label_address);
        ASSERT_EQ(label.result, 1) << c.what;
        EXPECT_EQ(label.link_offset, c.link_offset) << c.what;
        // link is set exactly when an offset is; an unknown link name stores the label unlinked
        // with offset 0 and one message.
        EXPECT_EQ(label.link, c.link_offset != 0) << c.what;
        const EntryRecord master = at(static_cast<std::uint16_t>(c.label_address - c.link_offset));
        EXPECT_EQ(master.name, c.master_name) << c.what;
        if (*c.message_start == 0) {
            EXPECT_TRUE(messages.empty()) << c.what;
        } else {
            ASSERT_EQ(messages.size(), 1u) << c.what;
            EXPECT_EQ(messages[0].substr(1, std::string(c.message_start).size()), c.message_start)
                << c.what;
        }
    }
}

TEST_F(LabelEditing, RefusedLinksStoreTheLabelWithoutOne) {
    // A linked label at $C011 with master $C010, the state the refusals below run into.
    LabelForm link{"c011", "lnk", "c010", ""};
    ASSERT_EQ(apply_label_form(p, link, false), FormResult::kStored);
    ASSERT_TRUE(add_label(p, 0xC020, "second"));
    ASSERT_TRUE(add_table(p, 0xC030, 0xC03F, kTableBytes, kBaseHex, 0, "tbl"));
    struct Case {
        LabelForm form;
        std::uint16_t address;
        const char* message_start;
    };
    // Refused: a link to a label that is itself linked, by address or by name; an address and a
    // name naming two different masters; and a table start as the linked label. Each still stores
    // the label, unlinked, with one message.
    const Case cases[] = {
        {{"c012", "l2", "c011", ""}, 0xC012, "CA linked label cannot reference"},
        {{"c013", "l3", "", "lnk"}, 0xC013, "CA linked label cannot reference"},
        {{"c025", "l4", "c010", "second"}, 0xC025, "CThe link entries reference two"},
        {{"c030", "tbl", "c020", ""}, 0xC030, "CYou can't create a label link from the"},
    };
    for (const Case& c : cases) {
        messages.clear();
        LabelForm form = c.form;
        ASSERT_EQ(apply_label_form(p, form, false), FormResult::kStored) << c.message_start;
        const EntryRecord r = at(c.address);
        EXPECT_FALSE(r.link) << c.message_start;
        EXPECT_EQ(r.link_offset, 0) << c.message_start;
        ASSERT_EQ(messages.size(), 1u) << c.message_start;
        EXPECT_EQ(messages[0].substr(1, std::string(c.message_start).size()), c.message_start);
    }
    // Only the first link counts against $C010 and none against $C020, so no refused link left a
    // reference behind.
    EXPECT_EQ(count_label_refs(p, 0xC010), 1);
    EXPECT_EQ(count_label_refs(p, 0xC020), 0);
}

TEST_F(LabelEditing, PartialLabelTable) {
    struct Case {
        const char* what;
        PartialForm form;
        FormResult result;
        bool partial;
        std::uint16_t reference;
        const char* reference_name;  // name at the reference afterwards
        const char* message_start;
    };
    // PartialForm holds the source address, the reference address, the reference name and the
    // high-half flag; a name matches regardless of case, and an address without a label gets a
    // generated one. An unknown name gives kNotStored rather than kAgain.
    const Case cases[] = {
        {"by name", {"c000", "", "Taken", true}, FormResult::kStored, true, 0xC010, "taken", ""},
        {"by address with a label",
         {"c000", "c010", "", false},
         FormResult::kStored,
         true,
         0xC010,
         "taken",
         ""},
        {"by address, label generated",
         {"c000", "c080", "", false},
         FormResult::kStored,
         true,
         0xC080,
         "lbl_c080",
         ""},
        {"unknown name",
         {"c000", "", "nosuch", false},
         FormResult::kNotStored,
         false,
         0,
         "",
         "CReference label not found."},
        {"bad source",
         {"zz", "c010", "", false},
         FormResult::kAgain,
         false,
         0,
         "",
         "CSource address is not a HEX value."},
        {"bad reference",
         {"c000", "q", "", false},
         FormResult::kAgain,
         false,
         0,
         "",
         "CReference address is not a HEX value."},
    };
    for (const Case& c : cases) {
        p = Project();
        SetUp();
        messages.clear();
        PartialForm form = c.form;
        EXPECT_EQ(apply_partial_form(p, form), c.result) << c.what;
        const EntryRecord r = at(0xC000);
        // Both result and partial must hold, so a plain entry at $C000 does not count as a
        // partial.
        EXPECT_EQ(r.result == 1 && r.partial, c.partial) << c.what;
        if (c.partial) {
            EXPECT_EQ(r.reference_address, c.reference) << c.what;
            EXPECT_EQ(r.high_half, c.form.high_half) << c.what;
            EXPECT_EQ(at(c.reference).name, c.reference_name) << c.what;
            // Each stored partial adds exactly one reference to its target.
            EXPECT_EQ(count_label_refs(p, c.reference), 1) << c.what;
        }
        if (*c.message_start == 0) {
            EXPECT_TRUE(messages.empty()) << c.what;
        } else {
            ASSERT_EQ(messages.size(), 1u) << c.what;
            EXPECT_EQ(messages[0].substr(1, std::string(c.message_start).size()), c.message_start)
                << c.what;
        }
    }
}

TEST_F(LabelEditing, EmptyReferenceFieldsClearThePartialLabel) {
    // Stored with high_half set, then cleared with both reference fields empty.
    PartialForm form{"c000", "c010", "", true};
    ASSERT_EQ(apply_partial_form(p, form), FormResult::kStored);
    ASSERT_TRUE(at(0xC000).partial);
    const int with_partial = p.count;
    PartialForm clear{"c000", "", "", false};
    EXPECT_EQ(apply_partial_form(p, clear), FormResult::kStored);
    EXPECT_EQ(at(0xC000).result, 0);  // nothing else was there
    // The entry is removed, not just emptied, and its reference to $C010 goes with it.
    EXPECT_EQ(p.count, with_partial - 1);
    EXPECT_EQ(count_label_refs(p, 0xC010), 0);
}

// The program covers $c000-$c0ff.
TEST_F(LabelEditing, TableRefusalTable) {
    struct Case {
        const char* what;
        TableForm form;
        const char* message_start;
    };
    // opened_type equals type, so no case counts as a change of type.
    auto form = [](const char* start, const char* end, const char* size, int type) {
        TableForm f;
        f.start = start;
        f.end = end;
        f.size = size;
        f.type = type;
        f.opened_type = type;
        return f;
    };
    // Sizes are decimal: 65536 is too large by itself and a non-number gets the same message,
    // while 20000 from $C000 reaches 69152, past $FFFF. WORD and DBYTE tables need an even length,
    // so 15 bytes and $C000-$C002 (three bytes) fail, as do a 16-byte sprite and a 12-byte font.
    const Case cases[] = {
        {"bad start", form("g1", "c010", "", kTableBytes), "CAddress is not a HEX value."},
        {"empty end", form("c000", "", "", kTableBytes), "CAddress is not a HEX value."},
        {"start too long", form("12345", "c010", "", kTableBytes), "CAddress is not a HEX"},
        {"size 0", form("c000", "", "0", kTableBytes), "CTables cannot be 0 bytes long."},
        {"size 65536", form("c000", "", "65536", kTableBytes), "CTables size is too large."},
        {"size x", form("c000", "", "x", kTableBytes), "CTables size is too large."},
        {"size past $ffff", form("c000", "", "20000", kTableBytes), "CTable end address outside"},
        {"end before start", form("c010", "c000", "", kTableBytes), "CThe table end lies below"},
        {"start outside", form("b000", "c010", "", kTableBytes), "CTable start address outside"},
        {"end outside", form("c000", "c100", "", kTableBytes), "CTable end address outside"},
        {"odd word table", form("c000", "", "15", kTableWords), "CWORD and DBYTE tables"},
        {"odd dbyte table", form("c000", "c002", "", kTableDoubleBytes), "CWORD and DBYTE"},
        {"sprite of 16", form("c000", "", "16", kTableSprite), "CSPRITE tables must be"},
        {"font of 12", form("c000", "", "12", kTableFont), "CFONT tables must be"},
    };
    for (const Case& c : cases) {
        messages.clear();
        const int before = p.count;
        TableForm f = c.form;
        // Every refusal returns kAgain, stores nothing and sends exactly one message.
        EXPECT_EQ(apply_table_form(p, f), FormResult::kAgain) << c.what;
        EXPECT_EQ(p.count, before) << c.what;
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_EQ(messages[0].substr(1, std::string(c.message_start).size()), c.message_start)
            << c.what;
    }
}

TEST_F(LabelEditing, TablesAreStoredNormalised) {
    TableForm font;
    font.start = "c020";
    // Size 16 from $C020 gives the inclusive end $C02F; the name is generated from the start
    // address.
    font.size = "16";
    font.type = kTableFont;
    font.opened_type = kTableFont;
    ASSERT_EQ(apply_table_form(p, font), FormResult::kStored);
    EntryRecord r = at(0xC020);
    EXPECT_EQ(r.table_type, kTableFont);
    EXPECT_EQ(r.end_address, 0xC02F);
    EXPECT_EQ(r.name, "tablc020");
    EXPECT_EQ(r.base, kBaseBinary);  // fonts are shown in binary
    EXPECT_EQ(r.width, 1);
    // A changed type with the width left as it was takes the widest.
    TableForm words;
    words.start = "c010";
    words.end = "c01f";
    words.name = "Words";
    // The width equals opened_width and the type moves from kTableBytes to kTableWords, so the
    // width is replaced: 12 rather than 4. The typed name is stored lower-cased.
    words.width = "4";
    words.opened_width = "4";
    words.opened_type = kTableBytes;
    words.type = kTableWords;
    ASSERT_EQ(apply_table_form(p, words), FormResult::kStored);
    r = at(0xC010);
    EXPECT_EQ(r.name, "words");
    EXPECT_EQ(r.table_type, kTableWords);
    EXPECT_EQ(r.width, 12);
    EXPECT_TRUE(messages.empty());
}

// The store's limits seen through the editors: a full entry table, a full
// name pool and a full comment pool.
TEST_F(LabelEditing, StoreLimitTable) {
    enum class Full { kEntries, kNames, kComments };
    enum class Edit { kLabel, kGeneratedLabel, kTable, kPartial, kRelabelNoted, kNewComment };
    struct Case {
        const char* what;
        Full full;
        Edit edit;
        FormResult result;
        std::vector<const char*> messages;  // in order, each found in its message
    };
    // Each case's texts are matched as substrings of the messages, in order.
    const char* array_full = "Array full, cannot add any more labels.";
    const char* no_name_room = "There is no more room in the name array.";
    const char* no_comment_room = "No room left for more comments.";
    const char* cant_set = "Unknown error. Can't set label.";
    const Case cases[] = {
        {"label, table full",
         Full::kEntries,
         Edit::kLabel,
         FormResult::kNotStored,
         {array_full, cant_set}},
        {"table, table full", Full::kEntries, Edit::kTable, FormResult::kNotStored, {array_full}},
        {"partial, table full",
         Full::kEntries,
         Edit::kPartial,
         FormResult::kNotStored,
         {array_full, "Can't create partial label (unknown error)."}},
        {"existing label, table full",
         Full::kEntries,
         Edit::kRelabelNoted,
         FormResult::kStored,
         {}},
        {"label, names full",
         Full::kNames,
         Edit::kLabel,
         FormResult::kNotStored,
         {no_name_room, cant_set}},
        {"generated name, names full",
         Full::kNames,
         Edit::kGeneratedLabel,
         FormResult::kNotStored,
         {no_name_room, cant_set}},
        {"table, names full", Full::kNames, Edit::kTable, FormResult::kNotStored, {no_name_room}},
        {"partial with a new reference label, names full",
         Full::kNames,
         Edit::kPartial,
         FormResult::kNotStored,
         {no_name_room, "Unable to add reference label."}},
        {"new comment, comments full",
         Full::kComments,
         Edit::kNewComment,
         FormResult::kStored,
         {no_comment_room}},
        {"label on a noted entry, comments full",
         Full::kComments,
         Edit::kRelabelNoted,
         FormResult::kStored,
         {}},
    };
    for (const Case& c : cases) {
        p = Project();
        SetUp();
        // $c0f0 carries a comment before the pools fill up.
        EntryRecord noted;
        noted.address = 0xC0F0;
        noted.name = "noted";
        noted.comment = "old note";
        store_entry(p, noted);
        sort_entries(p);
        // The note is stored before the pools fill, so it must survive every case, as the last
        // check of the loop confirms.
        ASSERT_EQ(noted.result, 1) << c.what;
        // pool is bound even in the entries case, where it goes unused.
        std::vector<std::uint8_t>& pool = c.full == Full::kNames ? p.names : p.comments;
        if (c.full == Full::kEntries) {
            // Separator-only entries at addresses 0, 1, 2 and on, until the count reaches
            // kMaxEntries.
            for (std::uint16_t a = 0; p.count < kMaxEntries; ++a) {
                EntryRecord r;
                r.address = a;
                r.separator = true;
                store_entry(p, r);
                ASSERT_EQ(r.result, 1) << c.what;
                sort_entries(p);
            }
        } else {
            // Every free run shorter than the shortest text, around what is there.
            for (std::size_t i = 0; i + 2 < pool.size(); ++i) {
                // Any three zeros get an x in the middle; a run of six zeros becomes 0 x 0 x 0 0,
                // since each x is skipped as i moves on, leaving no run longer than two.
                if (pool[i] == 0 && pool[i + 1] == 0 && pool[i + 2] == 0) {
                    pool[i + 1] = 'x';
                }
            }
        }
        messages.clear();
        const int before = p.count;
        // Starts as kAgain, which no case expects, so an edit that never sets it fails.
        FormResult result = FormResult::kAgain;
        switch (c.edit) {
            case Edit::kLabel:
            case Edit::kGeneratedLabel: {
                // An empty name makes the editor generate one, which needs room in the name pool
                // too.
                LabelForm form{"c020", c.edit == Edit::kLabel ? "fresh" : "", "", ""};
                result = apply_label_form(p, form, false);
                break;
            }
            case Edit::kTable: {
                TableForm form;
                form.start = "c030";
                form.end = "c03f";
                // Type and base are left as TableForm's defaults.
                result = apply_table_form(p, form);
                break;
            }
            case Edit::kPartial: {
                // A full table fails on the partial label itself; a full name
                // pool on the label made at a new reference address.
                PartialForm form{"c000", c.full == Full::kEntries ? "c010" : "c080", "", false};
                result = apply_partial_form(p, form);
                break;
            }
            case Edit::kRelabelNoted: {
                // Renaming an existing entry needs no new slot, so it succeeds even with the entry
                // table full.
                LabelForm form{"c0f0", "renamed", "", ""};
                result = apply_label_form(p, form, false);
                break;
            }
            case Edit::kNewComment: {
                EntryRecord r = at(0xC010);
                r.comment = "new note";
                store_entry(p, r);
                sort_entries(p);
                // A direct store reports through r.result, mapped here onto the form outcomes.
                result = r.result == 1 ? FormResult::kStored : FormResult::kNotStored;
                break;
            }
        }
        EXPECT_EQ(result, c.result) << c.what;
        ASSERT_EQ(messages.size(), c.messages.size()) << c.what;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            EXPECT_NE(messages[i].find(c.messages[i]), std::string::npos)
                << c.what << ": " << messages[i];
        }
        if (c.result == FormResult::kNotStored) {
            // Nothing stored: no new entry, and none at the edited address.
            EXPECT_EQ(p.count, before) << c.what;
            // $C080 covers the partial case with a fresh reference, whose generated label must not
            // stay behind.
            EXPECT_EQ(at(0xC020).result, 0) << c.what;
            EXPECT_EQ(at(0xC030).result, 0) << c.what;
            EXPECT_EQ(at(0xC080).result, 0) << c.what;
            EXPECT_FALSE(at(0xC000).partial) << c.what;
        }
        switch (c.edit) {
            case Edit::kRelabelNoted:
                // The entry keeps its comment under the new name.
                EXPECT_EQ(at(0xC0F0).name, "renamed") << c.what;
                EXPECT_EQ(at(0xC0F0).comment, "old note") << c.what;
                break;
            case Edit::kNewComment:
                // Stored without the comment; the name stays.
                EXPECT_EQ(at(0xC010).name, "taken") << c.what;
                EXPECT_EQ(at(0xC010).comment, "") << c.what;
                // note_map has no bit for $C010 either.
                EXPECT_FALSE(bit_set(p.note_map, 0xC010)) << c.what;
                break;
            default:
                break;
        }
        // Whatever the case, the earlier note at $C0F0 survives.
        EXPECT_EQ(at(0xC0F0).comment, "old note") << c.what;
    }
}

// F7 on an address: the end the table editor proposes. The programs hold 32
// code bytes at $c000, after a skipped load address or without one.
TEST(TableEditorOpening, ProposedEndTable) {
    struct Label {
        std::uint16_t address;
        const char* name;
        std::uint16_t link_offset;  // 0: a plain label
    };
    struct Case {
        const char* what;
        bool load_address;
        std::vector<Label> labels;
        bool second_region;  // the bytes from $c010 on are code at $e000
        std::uint16_t at;
        const char* end;
        bool editing;
        const char* name;
    };
    // The proposed end is the byte before the next plain label after at, else the last byte of the
    // region holding at; links and entries outside the program are passed over. With no entry at
    // at, the end equals the start and the name is generated; editing is false in every case.
    const Case cases[] = {
        {"last label, load address skipped",
         true,
         {{0xC010, "mid", 0}},
         false,
         0xC010,
         "c01f",
         false,
         "mid"},
        {"last label, no load address",
         false,
         {{0xC010, "mid", 0}},
         false,
         0xC010,
         "c01f",
         false,
         "mid"},
        {"next label",
         true,
         {{0xC008, "a", 0}, {0xC010, "b", 0}},
         false,
         0xC008,
         "c00f",
         false,
         "a"},
        {"a link is passed over",
         true,
         {{0xC008, "a", 0}, {0xC009, "b", 1}},
         false,
         0xC008,
         "c01f",
         false,
         "a"},
        {"an entry past the program",
         true,
         {{0xC008, "a", 0}, {0xFFD2, "chrout", 0}},
         false,
         0xC008,
         "c01f",
         false,
         "a"},
        {"the region's last byte", true, {{0xC004, "a", 0}}, true, 0xC004, "c00f", false, "a"},
        {"no entry", true, {}, false, 0xC00C, "c00c", false, "tablc00c"},
    };
    for (const Case& c : cases) {
        Project p;
        // 32 bytes, so the program ends at $C01F with or without a load address.
        const std::vector<std::uint8_t> body(32, 0xEA);
        if (c.load_address) {
            make_prg(p, 0xC000, body);
        } else {
            make_project(p, 0xC000, body);
        }
        if (c.second_region) {
            Region second;
            // The second region begins 16 bytes into the code, so the region holding $C004 ends at
            // $C00F.
            second.file_offset = first_offset(p) + 0x10;
            second.code_address = 0xE000;
            second.number = 2;
            p.regions.push_back(second);
        }
        for (const Label& l : c.labels) {
            // clear_entry_record gives an empty record to fill.
            EntryRecord r = clear_entry_record();
            r.address = l.address;
            r.name = l.name;
            r.link = l.link_offset != 0;
            r.link_offset = l.link_offset;
            store_entry(p, r);
            ASSERT_EQ(r.result, 1) << c.what;
            sort_entries(p);
        }
        // Starts true so the test sees open_table_form clear it.
        bool editing = true;
        const TableForm form = open_table_form(p, c.at, false, editing);
        EXPECT_EQ(form.end, c.end) << c.what;
        EXPECT_EQ(editing, c.editing) << c.what;
        EXPECT_EQ(form.name, c.name) << c.what;
        EXPECT_EQ(form.type, kTableBytes) << c.what;
    }
}

// An existing table opens for editing with its own end; the label list's
// new table opens empty.
TEST_F(LabelEditing, TableEditorOpensOnItsTable) {
    ASSERT_TRUE(add_table(p, 0xC020, 0xC02F, kTableWords, kBaseDecimal, 4, "words"));
    bool editing = false;
    // false: opened on an address, so the existing table fills the form and editing is set.
    TableForm form = open_table_form(p, 0xC020, false, editing);
    EXPECT_TRUE(editing);
    EXPECT_EQ(form.start, "c020");
    EXPECT_EQ(form.end, "c02f");
    EXPECT_EQ(form.type, kTableWords);
    EXPECT_EQ(form.base, kBaseDecimal);
    EXPECT_EQ(form.width, "4");
    EXPECT_EQ(form.name, "words");
    // true: a new table from the label list opens empty, with editing cleared.
    form = open_table_form(p, 0xC020, true, editing);
    EXPECT_FALSE(editing);
    EXPECT_EQ(form.start, "");
    EXPECT_EQ(form.end, "");
    EXPECT_EQ(form.name, "");
}

}  // namespace
}  // namespace vellum::disasm
