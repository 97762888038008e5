// Short names of host entries that do not fit the Name and Ext columns.
#include "panels/host_alias.h"

#include <gtest/gtest.h>

namespace vellum::panels {
namespace {

TEST(HostAlias, LongNamesGetNumberedAliasesInNameOrder) {
    const std::vector<std::string> names = {
        "many-files-2020.d81", "GAMES.D64",      "many-files-2019.d81", "readme",
        "archive.tar.gz",      "Notes.markdown", "many-f~1.d81"};
    const struct {
        size_t index;
        const char* base;
        const char* ext;
    } cases[] = {
        {1, "GAMES", "D64"},     // fits: as it is
        {3, "readme", ""},       // fits without an extension
        {6, "many-f~1", "d81"},  // a real short name stays
        {2, "many-f~2", "d81"},  // the family's first by name, ~1 being taken
        {0, "many-f~3", "d81"}, {4, "archiv~1", "gz"},  // the last dot splits
        {5, "Notes~1", "mar"},                          // a long extension alone is enough
    };
    for (const auto& c : cases) {
        const ShortName s = host_short_name(names, c.index);
        EXPECT_EQ(s.base, c.base) << names[c.index];
        EXPECT_EQ(s.ext, c.ext) << names[c.index];
    }
    EXPECT_EQ(host_short_name(names, 99).base, "");
}

TEST(HostAlias, TenOrMoreShortenThePrefix) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i)
        names.push_back("longname-" + std::string(1, static_cast<char>('a' + i)) + ".prg");
    EXPECT_EQ(host_short_name(names, 0).base, "longna~1");
    EXPECT_EQ(host_short_name(names, 9).base, "longn~10");
    EXPECT_EQ(host_short_name(names, 11).base, "longn~12");
}

TEST(HostAlias, WideColumnsShowTheWholeNameCutWithATilde) {
    const ShortName s{"many-f~1", "d81"};
    EXPECT_EQ(base_for_column("many-files-2019", s, 8), "many-f~1");
    EXPECT_EQ(base_for_column("many-files-2019", s, 12), "many-files-~");
    EXPECT_EQ(base_for_column("many-files-2019", s, 15), "many-files-2019");
    EXPECT_EQ(base_for_column("GAMES", ShortName{"GAMES", "D64"}, 18), "GAMES");
}

// A table is built once on first use, and copies made before that share
// what it builds; a cleared copy goes its own way.
TEST(HostAlias, CopiesShareTheTableUntilOneIsCleared) {
    const std::vector<std::string> names = {"many-files-2020.d81", "many-files-2019.d81",
                                            "GAMES.D64"};
    AliasTable first;
    AliasTable second = first;
    AliasTable third = first;
    third.clear();
    EXPECT_EQ(host_short_name(names, names[0], first).base, "many-f~2");
    ASSERT_TRUE(second.shared->built);
    EXPECT_EQ(second.shared->by_name.count("many-files-2019.d81"), 1u);
    EXPECT_FALSE(third.shared->built);
    EXPECT_EQ(host_short_name(names, names[1], third).base, "many-f~1");
    // A name that fits needs no table.
    AliasTable fresh;
    EXPECT_EQ(host_short_name(names, names[2], fresh).base, "GAMES");
    EXPECT_FALSE(fresh.shared->built);
}

// Characters CP437 lacks and bytes that are not UTF-8 are one replacement
// glyph each; the ones it has are themselves.
TEST(HostAlias, NamesThroughCp437) {
    EXPECT_EQ(host_name_cp437("m\xC3\xBCsli?"), "m\x81sli?");
    EXPECT_EQ(host_name_cp437("\xE6\x97\xA5\xE6\x9C\xAC.txt"), "\xFE\xFE.txt");
    EXPECT_EQ(host_name_cp437("bad\xFF\xFE"), "bad\xFE\xFE");
    EXPECT_EQ(cut_with_marker("abcdef", 4), "abc~");
    EXPECT_EQ(cut_with_marker("abcd", 4), "abcd");
    EXPECT_EQ(cut_with_marker("abcd", 0), "");
}

}  // namespace
}  // namespace vellum::panels
