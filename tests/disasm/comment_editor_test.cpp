// The comment editor's store: trimming, "Remove Comnt", the separator,
// entries left empty, and full pools and tables.
#include "disasm/comment_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disasm/line_generator.h"
#include "disasm_fixture.h"
#include "editor_fixture.h"

namespace vellum::disasm {
namespace {

using testing::add_label;
using testing::make_project;

class CommentEditing : public testing::EditorTest {
  protected:
    void SetUp() override {
        make_project(p, 0xC000, std::vector<std::uint8_t>(0x100, 0xEA));
        keep_messages(p);
    }
};

TEST_F(CommentEditing, StoreCases) {
    struct Case {
        const char* name;         // a label at the address first ("" none)
        const char* old_comment;  // stored before ("" none)
        bool old_separator;
        const char* typed;
        bool separator;
        bool remove;
        bool kept;  // an entry remains at the address
        const char* comment;
    };
    const Case cases[] = {
        {"", "", false, "  set colour  ", false, false, true, "set colour"},
        {"", "", false, "", true, false, true, ""},  // a separator only
        {"", "", false, "   ", false, false, false, ""},
        {"", "old", false, "new one", false, false, true, "new one"},
        {"", "old", false, "typed", false, true, false, ""},  // Remove Comnt
        {"", "old", false, "typed", true, true, true, ""},
        {"", "old", true, "old", false, false, true, "old"},
        {"", "old", true, "", false, false, false, ""},
        {"loop", "old", false, "", false, true, true, ""},  // the label stays
        {"loop", "", false, "x", true, false, true, "x"},
    };
    std::uint16_t address = 0xC000;
    for (const Case& c : cases) {
        const std::string what = std::string(c.typed) + " at " + std::to_string(address);
        if (c.name[0] != '\0') {
            ASSERT_TRUE(add_label(p, address, c.name));
        }
        if (c.old_comment[0] != '\0' || c.old_separator) {
            CommentForm old{c.old_comment, c.old_separator};
            ASSERT_TRUE(store_comment(p, address, old, false));
            const CommentForm shown = comment_form_at(p, address);
            EXPECT_EQ(shown.comment, c.old_comment) << what;
            EXPECT_EQ(shown.separator, c.old_separator) << what;
        }
        const CommentForm form{c.typed, c.separator};
        EXPECT_TRUE(store_comment(p, address, form, c.remove)) << what;
        const EntryRecord r = at(address);
        EXPECT_EQ(r.result == 1, c.kept) << what;
        EXPECT_EQ(r.comment, c.comment) << what;
        EXPECT_EQ(r.separator, c.kept && c.separator) << what;
        EXPECT_EQ(r.name, c.name) << what;
        EXPECT_EQ(bit_set(p.note_map, address), c.comment[0] != '\0' || c.separator) << what;
        address = static_cast<std::uint16_t>(address + 0x10);
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(CommentEditing, TheFieldHoldsAtMost250Characters) {
    const std::string typed(300, 'c');
    ASSERT_TRUE(store_comment(p, 0xC000, CommentForm{typed, false}, false));
    EXPECT_EQ(at(0xC000).comment, std::string(kCommentLength, 'c'));
}

// 258 comments of 250 characters (251 bytes each with the terminator)
// leave 242 bytes of the pool: the next long comment is not set, and the
// entry is stored without it.
TEST_F(CommentEditing, AFullCommentPoolStoresWithoutTheComment) {
    const std::string long_comment(kCommentLength, 'x');
    for (int i = 0; i < 258; ++i) {
        ASSERT_TRUE(store_comment(p, static_cast<std::uint16_t>(0x1000 + i),
                                  CommentForm{long_comment, false}, false))
            << i;
    }
    ASSERT_TRUE(messages.empty());
    EXPECT_TRUE(store_comment(p, 0xC000, CommentForm{long_comment, true}, false));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "\xF7"
              "CNo room left for more comments.\nThe comment entered will not be set.");
    const EntryRecord kept = at(0xC000);
    EXPECT_EQ(kept.result, 1);
    EXPECT_TRUE(kept.separator);
    EXPECT_EQ(kept.comment, "");
    // Without a separator nothing is left to keep; a short comment still fits.
    messages.clear();
    EXPECT_TRUE(store_comment(p, 0xC001, CommentForm{long_comment, false}, false));
    EXPECT_EQ(at(0xC001).result, 0);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(store_comment(p, 0xC002, CommentForm{"short", false}, false));
    EXPECT_EQ(at(0xC002).comment, "short");
}

TEST_F(CommentEditing, AFullEntryTableFailsWithTheCommentMessage) {
    for (int i = 0; i < kMaxEntries; ++i) {
        EntryRecord r = clear_entry_record();
        r.address = static_cast<std::uint16_t>(i);
        r.separator = true;
        store_entry(p, r);
        ASSERT_EQ(r.result, 1) << i;
    }
    sort_entries(p);
    EXPECT_FALSE(store_comment(p, 0xC000, CommentForm{"one more", false}, false));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], kArrayFullText);
    EXPECT_EQ(messages[1],
              "\xF7"
              "CNo room left for more comments!");
    EXPECT_EQ(at(0xC000).result, 0);
    // An existing entry still takes a comment.
    messages.clear();
    EXPECT_TRUE(store_comment(p, 5, CommentForm{"fits", true}, false));
    EXPECT_EQ(at(5).comment, "fits");
    EXPECT_TRUE(messages.empty());
}

// The listing shows the comment on its row and the separator as a blank
// row after it.
TEST_F(CommentEditing, TheListingShowsCommentAndSeparator) {
    ASSERT_TRUE(store_comment(p, 0xC001, CommentForm{"here", true}, false));
    LineGenerator g(p, LineMode::kScreen);
    g.start(first_offset(p));
    std::vector<Line> lines;
    Line line;
    while (g.next_line(line) && lines.size() < 8) {
        lines.push_back(line);
    }
    // Blank, origin, blank, $C000, $C001, blank, $C002.
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[4].address, 0xC001);
    EXPECT_EQ(lines[4].comment, "here");
    EXPECT_EQ(lines[5].kind, LineKind::kBlank);
    EXPECT_EQ(lines[6].address, 0xC002);
    EXPECT_EQ(lines[6].comment, "");
}

}  // namespace
}  // namespace vellum::disasm
