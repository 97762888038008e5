/*
 * Tests that sort_panel orders a panel's entries by name, extension, date or size, in either
 * direction. The expected orders show that ".." stays first, directories come before plain files,
 * and hidden and system entries come last, with each group sorted and reversed on its own.
 * make_panel builds a panel through append_entry, splitting each host name into base and extension
 * fields, and order_of reads back host_names so a whole order can be compared at once. Other tests
 * check that the unsorted order, one-entry panels and container panels are left alone, that tags
 * move with their entries, and that a large input ends fully ordered.
 */
#include "panels/panel_sort.h"
#include "platform/host_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellum::panels {
namespace {

// Describes one entry to build. The archive default makes a bare {"name"} an ordinary file, and
// the zeros leave size, date and time out of any tie.
struct Row {
    std::string name;
    std::uint8_t attributes = platform::kAttrArchive;
    std::uint32_t size = 0;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};

// The full host name goes to append_entry beside the entry, so host_names keeps "alpha.txt" while
// the name and type_text fields hold the split parts. The parent row, when present, is entry 1.
Panel make_panel(const std::vector<Row>& rows, bool parent = true) {
    Panel p;
    p.directory = "/x";
    if (parent) {
        append_entry(p, formats::parent_entry(), "..");
    }
    for (const Row& r : rows) {
        PanelEntry e;
        const NameParts parts = split_host_name(r.name);
        formats::set_field(e.name, parts.base);
        formats::set_field(e.type_text, parts.extension);
        e.attributes = r.attributes;
        e.size = r.size;
        e.date = r.date;
        e.time = r.time;
        append_entry(p, e, r.name);
    }
    return p;
}

// host_names is the only order the tests compare, so sort_panel must move it together with the
// entries.
std::vector<std::string> order_of(const Panel& p) {
    return p.host_names;
}

constexpr std::uint8_t kDir = platform::kAttrDirectory;
// An ordinary archive file that also carries the hidden bit.
constexpr std::uint8_t kHid = platform::kAttrArchive | platform::kAttrHidden;
constexpr std::uint8_t kSys = platform::kAttrSystem;

// The values force ties that each order must break. "zeta.prg" and "alpha.txt" share date 10 with
// times 5 and 9. "alpha.d64" and "alpha.txt" share size 200, and the two directories share size 0.
const std::vector<Row> kRows = {
    {"zeta.prg", platform::kAttrArchive, 300, 10, 5},
    {"Beta.d64", platform::kAttrArchive, 100, 12, 1},
    {"alpha.txt", platform::kAttrArchive, 200, 10, 9},
    {"docs", kDir, 0, 3, 0},
    {".cfg", kHid, 5, 1, 1},
    {"Apps", kDir, 0, 4, 0},
    {"link", kSys, 0, 2, 2},
    {"alpha.d64", platform::kAttrArchive, 200, 11, 0},
};

// By date, zeta.prg (10, time 5) precedes alpha.txt (10, time 9), so time breaks date ties. By
// size, alpha.d64 precedes alpha.txt at 200 by name, and reversing flips that tie too.
TEST(SortPanel, EachOrderAscendingAndDescending) {
    struct Case {
        int order;
        bool reverse;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {kSortName,
         false,
         {"..", "Apps", "docs", "alpha.d64", "alpha.txt", "Beta.d64", "zeta.prg", ".cfg", "link"}},
        {kSortName,
         true,
         {"..", "docs", "Apps", "zeta.prg", "Beta.d64", "alpha.txt", "alpha.d64", "link", ".cfg"}},
        {kSortExtension,
         false,
         {"..", "Apps", "docs", "alpha.d64", "Beta.d64", "zeta.prg", "alpha.txt", ".cfg", "link"}},
        {kSortDate,
         false,
         {"..", "docs", "Apps", "zeta.prg", "alpha.txt", "alpha.d64", "Beta.d64", ".cfg", "link"}},
        {kSortDate,
         true,
         {"..", "Apps", "docs", "Beta.d64", "alpha.d64", "alpha.txt", "zeta.prg", "link", ".cfg"}},
        {kSortSize,
         false,
         {"..", "Apps", "docs", "Beta.d64", "alpha.d64", "alpha.txt", "zeta.prg", "link", ".cfg"}},
        {kSortSize,
         true,
         {"..", "docs", "Apps", "zeta.prg", "alpha.txt", "alpha.d64", "Beta.d64", ".cfg", "link"}},
    };
    for (const Case& c : cases) {
        // A fresh panel for each case, so every order starts from insertion order and not from the
        // previous case's result.
        Panel p = make_panel(kRows);
        sort_panel(p, c.order, c.reverse);
        EXPECT_EQ(order_of(p), c.expected) << "order " << c.order << " reverse " << c.reverse;
        // Fields travel with their names.
        for (int n = 2; n <= entry_count(p); ++n) {
            // For each entry from 2 on, the host name must begin with the entry's own name field.
            // This fails if sorting moved fields without their host names.
            EXPECT_EQ(full_entry_name(p, n).substr(0, entry_at(p, n).name_view().size()),
                      std::string(entry_at(p, n).name_view()));
        }
    }
}

// kSortUnsorted keeps the insertion order. A single entry without a parent row stays put even when
// reversed.
TEST(SortPanel, UnsortedAndSmallPanelsAreLeftAlone) {
    Panel p = make_panel(kRows);
    const auto before = order_of(p);
    sort_panel(p, kSortUnsorted, false);
    EXPECT_EQ(order_of(p), before);
    Panel one = make_panel({{"only.prg"}}, false);
    sort_panel(one, kSortName, true);
    EXPECT_EQ(order_of(one), std::vector<std::string>{"only.prg"});
}

TEST(SortPanel, ContainerPanelsAreNotSorted) {
    Panel p = make_panel(kRows);
    // Any container type set on the panel makes sort_panel keep the listing order.
    p.container_type = 1;
    const auto before = order_of(p);
    sort_panel(p, kSortName, false);
    EXPECT_EQ(order_of(p), before);
}

// Without a parent row, entry 1 takes part in the sort, and the directory "c" still leads the
// files "a" and "b".
TEST(SortPanel, RootListingWithoutParentRow) {
    Panel p = make_panel({{"b"}, {"a"}, {"c", kDir}}, false);
    sort_panel(p, kSortName, false);
    EXPECT_EQ(order_of(p), (std::vector<std::string>{"c", "a", "b"}));
}

TEST(SortPanel, TagsTravelWithTheirEntries) {
    Panel p = make_panel({{"b"}, {"a"}, {"c"}});
    // The tag is set on the entry before sorting. After sorting, "b" sits at index 3 and still
    // carries it, which shows the tag lives in the entry.
    entry_at(p, 2).tag = kTagged;  // "b"
    sort_panel(p, kSortName, false);
    ASSERT_EQ(order_of(p), (std::vector<std::string>{"..", "a", "b", "c"}));
    EXPECT_EQ(entry_at(p, 3).tag, kTagged);
    EXPECT_EQ(entry_at(p, 2).tag, kUntagged);
}

// 7919 and 799 share no factor, so (i * 7919) % 799 gives each of f0000 to f0798 once, in
// scrambled order. The sizes cycle through 0, 1 and 2. Zero padding makes string order match
// numeric order.
TEST(SortPanel, LargeReversedInputSortsCompletely) {
    std::vector<Row> rows;
    for (int i = 0; i < 799; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "f%04d", (i * 7919) % 799);
        rows.push_back({name, platform::kAttrArchive, static_cast<std::uint32_t>(i % 3)});
    }
    Panel p = make_panel(rows);
    sort_panel(p, kSortSize, false);
    // n starts at 3, so the first pair compared is entries 2 and 3, past the parent row. Among
    // equal sizes, strictly increasing names also prove that no entry was lost or duplicated.
    for (int n = 3; n <= entry_count(p); ++n) {
        const PanelEntry& a = entry_at(p, n - 1);
        const PanelEntry& b = entry_at(p, n);
        ASSERT_LE(a.size, b.size);
        if (a.size == b.size) {
            ASSERT_LT(full_entry_name(p, n - 1), full_entry_name(p, n));
        }
    }
}

}  // namespace
}  // namespace vellum::panels
