/*
 * Tests tagging of panel entries: selecting and deselecting by wildcard patterns, toggling under
 * the cursor, inverting, clearing and summing tagged sizes, under the option table's include
 * settings. host_panel builds a host directory listing. disk_panel builds a D64 listing whose
 * entries at impossible track and sector positions count as separators. tagged renders the panel
 * as one character per entry, 'x' for tagged and '.' for untagged, so a whole state compares as
 * one string. Tests change options through the view between calls and see the effect on the next
 * call.
 */
#include "panels/tags.h"

#include <gtest/gtest.h>

#include "formats/container_type.h"
#include "loader/option_index.h"
#include "loader/settings_block.h"
#include "panels/cursor.h"
#include "platform/host_files.h"

namespace vellum::panels {
namespace {

using loader::Option;

// A default option table; `view` is what the panel functions take.
struct Options {
    // bytes is declared before view, so it is already filled with defaults when view is built over
    // it.
    std::array<std::uint8_t, loader::kOptionCount> bytes = loader::option_defaults();
    loader::OptionTable view{bytes};
};

Panel host_panel() {
    Panel p;
    p.directory = "/x";
    p.geometry.list_height = 11;  // ten list rows
    // Layout: ".." 1, games 2, a.prg 3, b.PRG 4, c.seq 5, noext 6, .hidden.prg 7. Every entry has
    // size 1000, so totals count in thousands.
    append_entry(p, formats::parent_entry(), "..");
    const auto add = [&p](const char* name, std::uint8_t attr) {
        PanelEntry e;
        const NameParts parts = split_host_name(name);
        formats::set_field(e.name, parts.base);
        formats::set_field(e.type_text, parts.extension);
        e.attributes = attr;
        e.size = 1000;
        append_entry(p, e, name);
    };
    add("games", platform::kAttrDirectory);
    add("a.prg", platform::kAttrArchive);
    add("b.PRG", platform::kAttrArchive);
    add("c.seq", platform::kAttrArchive);
    add("noext", platform::kAttrArchive);
    add(".hidden.prg", platform::kAttrArchive | platform::kAttrHidden);
    return p;
}

std::string tagged(const Panel& p) {
    std::string out;
    for (int n = 1; n <= entry_count(p); ++n) {
        out += entry_at(p, n).tag == kTagged ? 'x' : '.';
    }
    return out;
}

TEST(Tags, SelectAndDeselectByPatternsWithIncludeOptions) {
    Options defaults;
    const loader::OptionTable opt = defaults.view;
    Panel p = host_panel();
    // Host matching folds case, so "*.PRG" also tags "a.prg".
    select_by_patterns(p, 0, opt, "*.PRG", true);
    EXPECT_EQ(tagged(p), "..xx...");  // hidden excluded by default
    // Tags accumulate across calls. "*." adds only "noext", the one name without an extension.
    select_by_patterns(p, 0, opt, "*.", true);
    EXPECT_EQ(tagged(p), "..xx.x.");
    opt[Option::IncludeHiddenInTag] = 1;
    opt[Option::IncludeDirsInTag] = 1;
    select_by_patterns(p, 0, opt, "*.*", true);
    EXPECT_EQ(tagged(p), ".xxxxxx");  // ".." never
    opt[Option::IncludeHiddenInTag] = 0;
    opt[Option::IncludeDirsInTag] = 0;
    // The two space-separated patterns untag games and c.seq, while noext and .hidden.prg stay
    // tagged.
    select_by_patterns(p, 0, opt, "G* *.SEQ", false);  // deselect ignores the include options
    EXPECT_EQ(tagged(p), "..xx.xx");
    // Four entries remain tagged (a.prg, b.PRG, noext, .hidden.prg), so the total is 4 × 1000.
    update_tag_summary(p);
    EXPECT_EQ(p.tagged_count, 4);
    EXPECT_EQ(p.tagged_total, 4000u);
}

TEST(Tags, InsertTogglesAndMovesDownButNeverTagsParent) {
    Options defaults;
    const loader::OptionTable opt = defaults.view;
    Panel p = host_panel();
    reset_view(p);
    // Toggling on ".." returns 0 and tags nothing, yet the cursor still moves down to entry 2.
    EXPECT_EQ(toggle_tag(p, opt), 0);  // on ".."
    EXPECT_EQ(cursor_entry(p), 2);
    EXPECT_EQ(toggle_tag(p, opt), 1);
    EXPECT_EQ(tagged(p), ".x.....");
    EXPECT_EQ(cursor_entry(p), 3);
    // With cursor-down off, the two toggles tag and then untag entry 3 while the cursor stays on
    // it.
    opt[Option::CursorDownOnInsert] = 0;
    toggle_tag(p, opt);
    toggle_tag(p, opt);
    EXPECT_EQ(tagged(p), ".x.....");
    EXPECT_EQ(cursor_entry(p), 3);
    // set_tag refuses the parent row and reports 0.
    EXPECT_EQ(set_tag(p, 1, kTagged), 0);
}

TEST(Tags, InvertFlipsAllButParent) {
    Options defaults;
    const loader::OptionTable opt = defaults.view;
    Panel p = host_panel();
    entry_at(p, 3).tag = kTagged;
    // Every entry but ".." flips. That includes .hidden.prg, which pattern selection skips under
    // these same defaults.
    invert_selection(p, 0, opt);
    EXPECT_EQ(tagged(p), ".x.xxxx");
    clear_selections(p);
    EXPECT_EQ(tagged(p), ".......");
}

// The D64 geometry lets is_separator_entry test each track and sector against the image. Entry 2
// is a real file, entries 3 to 6 are impossible positions, and entry 7 sits on the last valid
// sector of its track.
Panel disk_panel() {
    Panel p;
    p.container_type = formats::kContainerD64;
    formats::set_image_geometry(p.image, formats::kContainerD64);
    append_entry(p, formats::parent_entry());
    const auto add = [&p](const char* name, int track, int sector, std::uint32_t size) {
        PanelEntry e;
        formats::set_field(e.name, name);
        formats::set_field(e.type_text, "PRG");
        e.attributes = 0x82;
        e.track = static_cast<std::uint8_t>(track);
        e.sector = static_cast<std::uint8_t>(sector);
        e.size = size;
        append_entry(p, e);
    };
    add("GAME", 17, 0, 10);
    add("----", 18, 0, 0);   // on the directory track, sector 0
    add("====", 0, 0, 0);    // no track
    add("BIG", 36, 0, 0);    // beyond the last track
    add("ODD", 20, 19, 0);   // beyond the track's sectors (19 on track 20)
    add("game", 19, 18, 3);  // last sector of track 19 is 18
    return p;
}

TEST(Tags, ContainerSeparatorsAndCaseSensitivePatterns) {
    Options defaults;
    const loader::OptionTable opt = defaults.view;
    Panel p = disk_panel();
    // Each of entries 3 to 6 fails a different position check. Entries 2 and 7 are the only real
    // files.
    for (int n = 3; n <= 6; ++n) {
        EXPECT_TRUE(is_separator_entry(p, n, true)) << n;
    }
    EXPECT_FALSE(is_separator_entry(p, 2, true));
    EXPECT_FALSE(is_separator_entry(p, 7, true));
    select_by_patterns(p, 0, opt, "*", true);  // separators included by default
    EXPECT_EQ(tagged(p), ".xxxxxx");
    clear_selections(p);
    opt[Option::IncludeSepsInTag] = 0;
    // With separators excluded, "*" tags only GAME and game.
    select_by_patterns(p, 0, opt, "*", true);
    EXPECT_EQ(tagged(p), ".x....x");
    clear_selections(p);
    // Container matching is case-sensitive, so "G*" leaves "game" untagged.
    select_by_patterns(p, 0, opt, "G*", true);
    EXPECT_EQ(tagged(p), ".x.....");
    // Inverting here leaves the separators untagged, because IncludeSepsInTag is still 0. Only
    // "game" ends up tagged.
    invert_selection(p, 0, opt);
    EXPECT_EQ(tagged(p), "......x");
    // One tagged entry, and its stored size of 3 is the total.
    update_tag_summary(p);
    EXPECT_EQ(p.tagged_count, 1);
    EXPECT_EQ(p.tagged_total, 3u);  // blocks as stored
}

TEST(Tags, D81UpperDirectorySectorsAreSeparatorsForSelectOnly) {
    Panel p;
    p.container_type = formats::kContainerD81;
    formats::set_image_geometry(p.image, formats::kContainerD81);
    append_entry(p, formats::parent_entry());
    PanelEntry e;
    formats::set_field(e.name, "SEP");
    e.track = 40;
    e.sector = 3;
    append_entry(p, e);
    // The last argument switches this case. On a D81, track 40 sector 3 counts as a separator with
    // true and not with false.
    EXPECT_TRUE(is_separator_entry(p, 2, true));
    EXPECT_FALSE(is_separator_entry(p, 2, false));
}

// T64 sizes are bytes, converted to blocks of 254 rounded up: 254 gives 1 and 255 gives 2.
// 30000000 bytes would be about 118111 blocks but is capped at 99999, so the tagged total is
// 100002.
TEST(Tags, ByteSizedContainersSumBlocks) {
    Panel p;
    p.container_type = formats::kContainerT64;
    append_entry(p, formats::parent_entry());
    for (std::uint32_t size : {254u, 255u, 30000000u}) {
        PanelEntry e;
        formats::set_field(e.name, "X");
        e.size = size;
        e.tag = kTagged;
        append_entry(p, e);
    }
    EXPECT_EQ(size_in_blocks(p, entry_at(p, 2)), 1u);
    EXPECT_EQ(size_in_blocks(p, entry_at(p, 3)), 2u);
    EXPECT_EQ(size_in_blocks(p, entry_at(p, 4)), 99999u);
    update_tag_summary(p);
    EXPECT_EQ(p.tagged_total, 1u + 2u + 99999u);
}

}  // namespace
}  // namespace vellum::panels
