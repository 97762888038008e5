/*
 * Tests how a host directory becomes a panel listing. classify_file puts names into classes,
 * pack_date_time folds a time into DOS date and time words, and read_host_directory fills a
 * Panel's entries and its parallel host_names. That read applies each side's class, hidden and
 * filter options. read_panel and read_both_panels build on it: they cap the listing at
 * env.host_entry_limit with a message, keep directories and the first files in sort order, fall
 * back from vanished directories and drives, and report unreadable ones. Reports go to the
 * fixture's prompter, whose messages the tests inspect. Entry numbers given to entry_at,
 * full_entry_name and column_text are 1-based.
 */
#include "panels/host_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "loader/option_index.h"
#include "panel_fixture.h"
#include "panels/columns.h"
#include "panels/panel_read.h"
#include "panels/panel_sort.h"
#include "panels/status_lines.h"
#include "platform/host_files.h"

namespace vellum::panels {
namespace {

using loader::Option;
using test::EnvFixture;
using test::ScratchDir;

// Gives an order-free view of the listing, for checks that do not depend on sort order.
std::set<std::string> names_of(const Panel& p) {
    return std::set<std::string>(p.host_names.begin(), p.host_names.end());
}

// Extensions match regardless of case. P, R and D followed by two digits count as images, and the
// digit-bang and letter-bang prefixes count only within the ranges these cases pin.
TEST(ClassifyFile, Classes) {
    EXPECT_EQ(classify_file("run.exe"), FileClass::kExecutable);
    EXPECT_EQ(classify_file("RUN.Bat"), FileClass::kExecutable);
    EXPECT_EQ(classify_file("game.d64"), FileClass::kImage);
    EXPECT_EQ(classify_file("game.P00"), FileClass::kImage);
    EXPECT_EQ(classify_file("game.r17"), FileClass::kImage);
    EXPECT_EQ(classify_file("game.p0x"), FileClass::kOther);
    EXPECT_EQ(classify_file("gone.D00"), FileClass::kImage);  // DEL files of other tools
    EXPECT_EQ(classify_file("gone.d0x"), FileClass::kOther);
    EXPECT_EQ(classify_file("1!zipped"), FileClass::kImage);
    EXPECT_EQ(classify_file("x!part"), FileClass::kImage);
    EXPECT_EQ(classify_file("y!part"), FileClass::kOther);  // only A to X
    EXPECT_EQ(classify_file("6!!six"), FileClass::kImage);
    EXPECT_EQ(classify_file("7!!six"), FileClass::kOther);
    EXPECT_EQ(classify_file("notes.txt"), FileClass::kOther);
    EXPECT_EQ(classify_file(".d64"), FileClass::kOther);  // a leading dot is no extension
}

// Worked example: 2001 is stored as year field 21, tm_mon 2 becomes month 3, and 31 seconds become
// 15 two-second units.
TEST(PackDateTime, FieldsAndLimits) {
    std::tm tm{};
    tm.tm_year = 2001 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 4;
    tm.tm_hour = 13;
    tm.tm_min = 45;
    tm.tm_sec = 31;
    tm.tm_isdst = -1;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    pack_date_time(std::mktime(&tm), date, time);
    EXPECT_EQ(date, (21 << 9) | (3 << 5) | 4);
    EXPECT_EQ(time, (13 << 11) | (45 << 5) | 15);
    // Epoch 0 lies before the earliest date the word can hold, so the date comes out as year field
    // 0, month 1, day 1.
    pack_date_time(0, date, time);  // 1970: before the word's range
    EXPECT_EQ(date, (0 << 9) | (1 << 5) | 1);
}

TEST(ReadHostDirectory, ParentRowNamesAndAttributes) {
    ScratchDir dir;
    dir.file("Game.D64", 174848);
    dir.file(".hidden");
    dir.file("a.b.c");
    dir.dir("sub");
    ::chmod(dir.file("locked.txt").c_str(), 0444);
    EnvFixture fx;
    Panel& p = fx.left();
    p.directory = dir.path();
    const HostReadResult r = read_host_directory(p, 0, fx.options);
    ASSERT_EQ(r.status, 0);
    // Only "." and ".." are left out; a dot name is a hidden entry.
    ASSERT_EQ(entry_count(p), 6);
    EXPECT_TRUE(is_parent_entry(p.entries[0]));
    EXPECT_EQ(names_of(p),
              (std::set<std::string>{"..", "Game.D64", ".hidden", "a.b.c", "sub", "locked.txt"}));
    // Entry numbers start at 1 while host_names starts at 0, hence n - 1.
    for (int n = 1; n <= entry_count(p); ++n) {
        const PanelEntry& e = entry_at(p, n);
        const std::string& host = p.host_names[static_cast<std::size_t>(n - 1)];
        // The name splits at the last dot: Game.D64 becomes Game and D64, and a.b.c becomes a.b
        // and c.
        if (host == "Game.D64") {
            EXPECT_EQ(e.name_view(), "Game");
            EXPECT_EQ(e.type_view(), "D64");
            EXPECT_EQ(e.size, 174848u);
            EXPECT_EQ(e.attributes, platform::kAttrArchive);
        } else if (host == "a.b.c") {
            EXPECT_EQ(e.name_view(), "a.b");
            EXPECT_EQ(e.type_view(), "c");
        } else if (host == "sub") {
            EXPECT_EQ(e.attributes, platform::kAttrDirectory);
        } else if (host == "locked.txt") {
            EXPECT_EQ(e.attributes, platform::kAttrArchive | platform::kAttrReadOnly);
        } else if (host == ".hidden") {
            EXPECT_EQ(e.name_view(), ".hidden");  // a leading dot is no extension
            EXPECT_EQ(e.type_view(), "");
            EXPECT_EQ(e.attributes, platform::kAttrArchive | platform::kAttrHidden);
        }
    }
}

// At "/" there is nowhere to go up to, so no parent row is added.
TEST(ReadHostDirectory, RootHasNoParentRow) {
    EnvFixture fx;
    Panel& p = fx.left();
    p.directory = "/";
    ASSERT_EQ(read_host_directory(p, 0, fx.options).status, 0);
    ASSERT_GT(entry_count(p), 0);
    for (const PanelEntry& e : p.entries) {
        EXPECT_FALSE(is_parent_entry(e));
    }
}

TEST(ReadHostDirectory, OptionsAndFilters) {
    ScratchDir dir;
    dir.file("run.exe");
    dir.file("game.d64");
    dir.file("notes.txt");
    dir.file(".profile");  // hidden: listed only with "Show hidden/system"
    // A FIFO is a system entry: listed only with "Show hidden/system".
    ASSERT_EQ(::mkfifo((dir.path() + "/pipe").c_str(), 0644), 0);
    dir.dir("games");
    dir.dir("music");
    struct Case {
        Option option;
        std::uint8_t value;
        std::set<std::string> expected;
    };
    // Each case turns one class option off for the right panel only. ShowOthers off also drops
    // .profile and pipe, which belong to the other class; ShowDirectories off still keeps the
    // parent row.
    const std::vector<Case> cases = {
        {Option::ShowHidden, 0, {"..", "run.exe", "game.d64", "notes.txt", "games", "music"}},
        {Option::ShowExecutables,
         0,
         {"..", "game.d64", "notes.txt", ".profile", "pipe", "games", "music"}},
        {Option::ShowImages,
         0,
         {"..", "run.exe", "notes.txt", ".profile", "pipe", "games", "music"}},
        {Option::ShowOthers, 0, {"..", "run.exe", "game.d64", "games", "music"}},
        {Option::ShowDirectories,
         0,
         {"..", "run.exe", "game.d64", "notes.txt", ".profile", "pipe"}},
    };
    for (const Case& c : cases) {
        EnvFixture fx;
        fx.options.at(c.option, 1) = c.value;  // the right panel's byte
        Panel& p = fx.set.panels[1];
        p.directory = dir.path();
        ASSERT_EQ(read_host_directory(p, 1, fx.options).status, 0);
        EXPECT_EQ(names_of(p), c.expected) << "option " << loader::option_index(c.option);
        // The left panel's options are not the right one's.
        Panel& l = fx.left();
        l.directory = dir.path();
        read_host_directory(l, 0, fx.options);
        // The left panel's bytes are untouched, so it still lists all eight rows: the parent row
        // and seven names.
        EXPECT_EQ(entry_count(l), 8);
    }
    // "Show all files" lists every class even with the class options off.
    EnvFixture fx;
    // These writes have no side argument, and the left panel below reads them.
    fx.options[Option::ShowAllFiles] = 1;
    fx.options[Option::ShowExecutables] = 0;
    fx.options[Option::ShowImages] = 0;
    fx.options[Option::ShowOthers] = 0;
    Panel& p = fx.left();
    p.directory = dir.path();
    read_host_directory(p, 0, fx.options);
    EXPECT_EQ(entry_count(p), 8);
    // Filters: files against the file filter, directories against the other one.
    fx.options[Option::FileFilterOn] = 1;
    fx.options[Option::DirectoryFilterOn] = 1;
    // Filters match regardless of case: *.D64 keeps game.d64 and G* keeps games but not music. The
    // parent row stays.
    p.file_filter = "*.D64";
    p.directory_filter = "G*";
    read_host_directory(p, 0, fx.options);
    EXPECT_EQ(names_of(p), (std::set<std::string>{"..", "game.d64", "games"}));
    // A filter that is not in force, or empty, filters nothing.
    fx.options[Option::FileFilterOn] = 0;
    p.directory_filter.clear();
    read_host_directory(p, 0, fx.options);
    EXPECT_EQ(entry_count(p), 8);
}

TEST(ReadHostDirectory, NonUtf8NamesKeepTheirBytes) {
    ScratchDir dir;
    // One name holds bytes that are not UTF-8, and the other holds a valid two-byte UTF-8
    // character.
    const std::string odd = std::string("bad\xff\xfe") + ".prg";
    const std::string umlaut = "m\xc3\xbcsli.seq";  // "müsli.seq"
    dir.file(odd);
    dir.file(umlaut);
    EnvFixture fx;
    Panel& p = fx.left();
    p.directory = dir.path();
    ASSERT_EQ(read_host_directory(p, 0, fx.options).status, 0);
    ASSERT_EQ(entry_count(p), 3);
    // Rows 2 and 3 are the two files; row 1 is the parent row.
    for (int n = 2; n <= 3; ++n) {
        const std::string host = full_entry_name(p, n);
        ASSERT_EQ(::access(join_path(dir.path(), host).c_str(), F_OK), 0)
            << "operations use the original bytes";
        if (host == odd) {
            // One replacement glyph per byte that is not UTF-8.
            EXPECT_EQ(entry_at(p, n).name_view(), "bad\xFE\xFE");
            EXPECT_EQ(shown_entry_name(p, n), "bad\xFE\xFE.prg");
        } else {
            EXPECT_EQ(host, umlaut);
            EXPECT_EQ(entry_at(p, n).name_view(), "m\x81sli");  // CP437 u-umlaut
        }
    }
}

// Two links point at each other, one points nowhere, one points at a real directory and one at its
// own directory.
TEST(ReadHostDirectory, SymlinksThatLoopOrDangleAreSystemEntries) {
    ScratchDir dir;
    const std::string a = dir.path() + "/loop_a";
    const std::string b = dir.path() + "/loop_b";
    ASSERT_EQ(::symlink(b.c_str(), a.c_str()), 0);
    ASSERT_EQ(::symlink(a.c_str(), b.c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir.path() + "/dangling").c_str()), 0);
    dir.dir("real");
    ASSERT_EQ(::symlink("real", (dir.path() + "/to_real").c_str()), 0);
    ASSERT_EQ(::symlink(".", (dir.path() + "/self").c_str()), 0);
    EnvFixture fx;
    Panel& p = fx.left();
    p.directory = dir.path();
    ASSERT_EQ(read_host_directory(p, 0, fx.options).status, 0);
    ASSERT_EQ(entry_count(p), 7);
    for (int n = 2; n <= entry_count(p); ++n) {
        const std::string host = full_entry_name(p, n);
        const std::uint8_t attr = entry_at(p, n).attributes;
        // Links that resolve to a directory get the directory bit; the looping and dangling ones
        // get the system bit.
        if (host == "to_real" || host == "real" || host == "self") {
            EXPECT_EQ(attr & platform::kAttrDirectory, platform::kAttrDirectory) << host;
        } else {
            EXPECT_EQ(attr & platform::kAttrSystem, platform::kAttrSystem) << host;
        }
    }
    // Hidden with "Show hidden/system" off.
    fx.options[Option::ShowHidden] = 0;
    read_host_directory(p, 0, fx.options);
    // With ShowHidden off the system entries drop out, leaving the parent row and the three
    // entries that resolve to directories.
    EXPECT_EQ(names_of(p), (std::set<std::string>{"..", "real", "to_real", "self"}));
}

// The limit is lowered to the DOS program's 800 here so that the rule
// around it is cheap to test; the real one is far larger.
TEST(ReadPanel, AtTheLimitRowsStopAndTheMessageNamesIt) {
    struct Case {
        int files;
        int rows;  // the parent row counts: 799 files fill the 800
        bool message;
    };
    ScratchDir dir;
    EnvFixture fx;
    fx.left().directory = dir.path();
    PanelEnv env = fx.env();
    // The limit is set on this env only, and read_panel counts rows against it.
    env.host_entry_limit = 800;
    int made = 0;
    // All cases share one directory: made counts the files present, and each case adds or deletes
    // files to reach its count. Worked: 805 files fill 800 rows and warn, 799 files plus the
    // parent row also fill 800 and warn, and 798 give 799 rows with no message.
    for (const Case& c : {Case{805, 800, true}, Case{799, 800, true}, Case{798, 799, false}}) {
        for (; made < c.files; ++made) {
            dir.file("f" + std::to_string(made));
        }
        while (made > c.files) {
            --made;
            ::unlink((dir.path() + "/f" + std::to_string(made)).c_str());
        }
        // Cleared so each case sees only its own messages.
        fx.prompter.messages.clear();
        EXPECT_EQ(read_panel(env, 0), 0) << c.files;
        EXPECT_EQ(entry_count(fx.left()), c.rows) << c.files;
        if (!c.message) {
            EXPECT_TRUE(fx.prompter.messages.empty()) << c.files;
            continue;
        }
        ASSERT_EQ(fx.prompter.messages.size(), 1u) << c.files;
        EXPECT_EQ(fx.prompter.messages[0],
                  (std::vector<std::string>{"\xF7"
                                            "CToo many files in directory!",
                                            "Only displaying the first 799!"}))
            << c.files;
    }
}

// Past 800 rows the kept ones must not depend on the order the file system
// hands the names out: ".." and the directories first, then the files that
// the panel's sort order puts first.
TEST(ReadPanel, AnOverfullDirectoryKeepsItsDirectoriesAndTheFirstFilesInSortOrder) {
    struct Case {
        const char* name;
        std::uint8_t order;
        std::uint8_t reverse;
        const char* kept_file;     // a file the order keeps
        const char* dropped_file;  // one it leaves out
    };
    // The directory has 900 files (f000 to f899) and three directories. The 800 rows hold the
    // parent row, the three directories and 796 files.
    ScratchDir dir;
    for (int i = 0; i < 900; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.prg", i);
        dir.file(name);
    }
    for (const char* sub : {"sub_a", "sub_b", "sub_c"}) {
        dir.dir(sub);
    }
    // Ascending order keeps f000 to f795 and drops f796; descending keeps f899 down to f104 and
    // drops f103. The unsorted case checks only the count and the directories.
    for (const Case& c : {Case{"name", kSortName, 0, "f000.prg", "f796.prg"},
                          Case{"name descending", kSortName, 1, "f899.prg", "f103.prg"},
                          Case{"unsorted", kSortUnsorted, 0, nullptr, nullptr}}) {
        EnvFixture fx;
        fx.left().directory = dir.path();
        fx.options.at(Option::SortOrder, 0) = c.order;
        fx.options.at(Option::ReverseSort, 0) = c.reverse;
        PanelEnv env = fx.env();
        env.host_entry_limit = 800;
        EXPECT_EQ(read_panel(env, 0), 0) << c.name;
        const Panel& p = fx.left();
        ASSERT_EQ(entry_count(p), 800) << c.name;
        EXPECT_EQ(fx.prompter.messages.size(), 1u) << c.name;
        EXPECT_EQ(p.host_names[0], "..") << c.name;
        const std::set<std::string> names = names_of(p);
        for (const char* sub : {"sub_a", "sub_b", "sub_c"}) {
            EXPECT_EQ(names.count(sub), 1u) << c.name << " " << sub;
        }
        if (c.kept_file != nullptr) {
            EXPECT_EQ(names.count(c.kept_file), 1u) << c.name;
            EXPECT_EQ(names.count(c.dropped_file), 0u) << c.name;
            // Sorted as usual: the directories straight after "..".
            EXPECT_EQ(p.host_names[1], c.reverse ? "sub_c" : "sub_a") << c.name;
            // Index 4 comes after the parent row and the three directories, so it holds the first
            // kept file.
            EXPECT_EQ(p.host_names[4], c.kept_file) << c.name;
        }
    }
}

// Both panels on one over-full directory (as at start-up) say so once; two
// different ones each say so.
TEST(ReadPanel, BothPanelsOnOneOverfullDirectoryTellItOnce) {
    ScratchDir one;
    ScratchDir two;
    // Each directory gets 805 files, more than the 800 limit set below.
    for (int i = 0; i < 805; ++i) {
        one.file("a" + std::to_string(i));
        two.file("b" + std::to_string(i));
    }
    struct Case {
        bool same;
        std::size_t messages;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 2}}) {
        EnvFixture fx;
        fx.set.panels[0].directory = one.path();
        fx.set.panels[1].directory = c.same ? one.path() : two.path();
        PanelEnv env = fx.env();
        env.host_entry_limit = 800;
        EXPECT_EQ(read_both_panels(env), 0);
        EXPECT_EQ(entry_count(fx.set.panels[0]), 800);
        EXPECT_EQ(entry_count(fx.set.panels[1]), 800);
        EXPECT_EQ(fx.prompter.messages.size(), c.messages) << c.same;
    }
}

// Both panels on one directory: the right one lists what the left one read
// when their listing options agree, and reads for itself when they do not.
TEST(ReadPanel, BothPanelsOnOneDirectoryListItByTheirOwnOptions) {
    ScratchDir dir;
    dir.file("b.prg");
    dir.file("a.d64");
    dir.file(".dot");
    dir.dir("sub");
    struct Case {
        Option option;
        std::uint8_t right_value;
        std::vector<std::string> right;
    };
    const std::vector<Case> cases = {
        {Option::ShowHidden, 1, {"..", "sub", "a.d64", "b.prg", ".dot"}},
        {Option::ShowHidden, 0, {"..", "sub", "a.d64", "b.prg"}},
        {Option::ReverseSort, 1, {"..", "sub", "b.prg", "a.d64", ".dot"}},
        {Option::ShowImages, 0, {"..", "sub", "b.prg", ".dot"}},
    };
    for (const Case& c : cases) {
        EnvFixture fx;
        fx.set.panels[0].directory = dir.path();
        fx.set.panels[1].directory = dir.path();
        // The right panel starts with three old entries, one of them tagged, and no tag may
        // survive the read.
        fx.set.panels[1].entries.assign(3, PanelEntry{});  // an old listing, tagged
        fx.set.panels[1].entries[1].tag = kTagged;
        fx.options.at(c.option, 1) = c.right_value;
        PanelEnv env = fx.env();
        ASSERT_EQ(read_both_panels(env), 0);
        EXPECT_EQ(fx.set.panels[0].host_names,
                  (std::vector<std::string>{"..", "sub", "a.d64", "b.prg", ".dot"}));
        EXPECT_EQ(fx.set.panels[1].host_names, c.right) << loader::option_index(c.option);
        EXPECT_EQ(fx.set.panels[1].drive, fx.set.panels[0].drive);
        for (const PanelEntry& e : fx.set.panels[1].entries) {
            EXPECT_EQ(e.tag, kUntagged);
        }
    }
}

// A host directory is not held to the DOS program's 800 entries.
TEST(ReadPanel, ThousandsOfFilesAreAllListedWithoutAMessage) {
    ScratchDir dir;
    // Seven shares no factor with 3000, so (i * 7) % 3000 makes each name from g0000 to g2999
    // once, in scrambled order.
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "g%04d.prg", (i * 7) % kFiles);
        dir.file(name);
    }
    EnvFixture fx;
    fx.left().directory = dir.path();
    // The env's own limit is not lowered, so all 3000 files and the parent row are listed with no
    // message.
    PanelEnv env = fx.env();
    EXPECT_EQ(read_panel(env, 0), 0);
    const Panel& p = fx.left();
    ASSERT_EQ(entry_count(p), kFiles + 1);
    EXPECT_TRUE(fx.prompter.messages.empty());
    EXPECT_EQ(p.host_names[1], "g0000.prg");
    EXPECT_EQ(p.host_names[kFiles], "g2999.prg");
}

// Reading far past the limit cuts the panel back on the way (at twice the
// limit) and still keeps exactly the entries that come first in sort order.
TEST(ReadHostDirectory, CuttingBackOnTheWayKeepsTheFirstInSortOrder) {
    ScratchDir dir;
    for (int i = 0; i < 500; ++i) {
        char name[16];
        // Thirty-seven shares no factor with 500, so h000 to h499 are each made once, out of
        // order. The name zdir sorts after every file by name, so finding it second shows that
        // directories come first.
        std::snprintf(name, sizeof name, "h%03d", (i * 37) % 500);
        dir.file(name);
    }
    dir.dir("zdir");
    for (const bool reverse : {false, true}) {
        EnvFixture fx;
        fx.options[Option::ReverseSort] = reverse ? 1 : 0;
        Panel& p = fx.left();
        p.directory = dir.path();
        // A limit of 40 against 500 files passes twice the limit while reading, so the panel is
        // cut back along the way; too_many reports that the cap was reached.
        const HostReadResult r = read_host_directory(p, 0, fx.options, 40);
        EXPECT_TRUE(r.too_many);
        ASSERT_EQ(entry_count(p), 40);
        // The rows are sorted before checking. The expected order is the parent row, zdir, then 38
        // files: h000 to h037, or h499 down to h462 in reverse.
        sort_panel(p, kSortName, reverse);
        EXPECT_EQ(p.host_names[0], "..");
        EXPECT_EQ(p.host_names[1], "zdir");
        for (int i = 0; i < 38; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "h%03d", reverse ? 499 - i : i);
            EXPECT_EQ(p.host_names[static_cast<std::size_t>(i + 2)], name) << reverse;
        }
    }
}

// A 5 GiB file (sparse: it takes no room) keeps its whole size through
// reading, sorting by size, the size column, the info line and the tagged total.
TEST(ReadPanel, SizesOfFourGibibytesAndMoreStayWhole) {
    // 5 << 30 is 5,368,709,120 bytes, more than 32 bits can hold.
    constexpr std::uint64_t kBig = 5ull << 30;
    ScratchDir dir;
    const std::string big = dir.file("big.img");
    // truncate extends the file without writing data; where the file system refuses, the test is
    // skipped.
    if (::truncate(big.c_str(), static_cast<off_t>(kBig)) != 0) {
        GTEST_SKIP() << "no sparse files of 5 GiB here";
    }
    dir.file("small.img", 4096);
    EnvFixture fx;
    fx.left().directory = dir.path();
    fx.options[Option::SortOrder] = kSortSize;
    PanelEnv env = fx.env();
    ASSERT_EQ(read_panel(env, 0), 0);
    Panel& p = fx.left();
    ASSERT_EQ(entry_count(p), 3);
    EXPECT_EQ(p.host_names[1], "small.img");  // 4 KiB sorts before 5 GiB, not after "1 GiB"
    ASSERT_EQ(p.host_names[2], "big.img");
    EXPECT_EQ(p.entries[2].size, kBig);
    const ColumnStyle style;
    // Worked: 5,368,709,120 / 1024 = 5,242,880, which row 3's size column shows in K.
    EXPECT_EQ(column_text(p, 3, kColumnSize, style), " 5242880K");
    p.cursor_row = 3;
    EXPECT_NE(file_info_text(p, default_layouts()[0], false, style).find(" 5242880K"),
              std::string::npos);
    // Tagging both files and clearing summary_valid makes file_info_text total the tags again:
    // 5,368,709,120 + 4,096 = 5,368,713,216.
    p.entries[1].tag = kTagged;
    p.entries[2].tag = kTagged;
    p.summary_valid = false;
    EXPECT_EQ(file_info_text(p, default_layouts()[0], false, style),
              "5,368,713,216 bytes in 2 files");
}

TEST(ReadPanel, VanishedDirectoryFallsBackToItsParent) {
    ScratchDir dir;
    const std::string sub = dir.dir("gone");
    dir.file("stay.txt");
    EnvFixture fx;
    // The path below sub does not exist, so the panel falls back to sub.
    fx.left().directory = sub + "/deeper";
    PanelEnv env = fx.env();
    EXPECT_EQ(read_panel(env, 0), 0);
    EXPECT_EQ(fx.left().directory, sub);
    ::rmdir(sub.c_str());
    read_panel(env, 0);
    EXPECT_EQ(fx.left().directory, dir.path());
    EXPECT_EQ(fx.left().drive, "C:");
    EXPECT_EQ(names_of(fx.left()), (std::set<std::string>{"..", "stay.txt"}));
}

TEST(ReadPanel, VanishedDriveAsksForAnotherOne) {
    ScratchDir dir;
    const std::string mount = dir.dir("usb");
    EnvFixture fx;
    // There are two drives: C at "/" and D at the mount directory, which is removed next.
    fx.drives = parse_mount_table("rootfs / ext4 rw 0 0\n/dev/sdb1 " + mount + " vfat rw 0 0\n");
    ASSERT_EQ(fx.drives.drives.size(), 2u);
    fx.left().directory = mount;
    ::rmdir(mount.c_str());  // the medium is gone
    int asked = 0;
    PanelEnv env = fx.env();
    // read_panel reports the unreadable drive and then asks choose_drive once, for side 0.
    // Returning 'C' moves the panel to "/".
    env.choose_drive = [&](PanelEnv&, int side) {
        EXPECT_EQ(side, 0);
        ++asked;
        return 'C';
    };
    read_panel(env, 0);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(fx.prompter.messages.size(), 1u);
    EXPECT_EQ(fx.prompter.messages[0][0],
              "\xF7"
              "CUnable to read drive D:");
    EXPECT_EQ(fx.left().directory, "/");
    EXPECT_GT(entry_count(fx.left()), 0);
    // Esc in the dialog: the panel still ends up somewhere readable.
    fx.left().directory = mount;
    // Returning '\0' makes no choice, and the panel still ends up at "/".
    env.choose_drive = [](PanelEnv&, int) { return '\0'; };
    read_panel(env, 0);
    EXPECT_EQ(fx.left().directory, "/");
}

TEST(ReadPanel, UnreadableDirectoryIsReportedAndLeavesTheParentRow) {
    ScratchDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const std::string locked = dir.dir("locked");
    ::chmod(locked.c_str(), 0);
    // The checks run inside run_unprivileged's callback, so each return code from 1 to 3 names the
    // check that failed and 0 means all passed.
    const int result = test::run_unprivileged([&] {
        EnvFixture fx;
        fx.left().directory = locked;
        PanelEnv env = fx.env();
        // read_panel returns 1 for a directory it could not read.
        if (read_panel(env, 0) != 1) {
            return 1;
        }
        if (fx.prompter.messages.size() != 1 || fx.prompter.messages[0][0] !=
                                                    "\xF7"
                                                    "CUnknown I/O error C:") {
            return 2;
        }
        // The panel stays usable: ".." is there to go back up.
        if (entry_count(fx.left()) != 1 || !is_parent_entry(fx.left().entries[0])) {
            return 3;
        }
        return 0;
    });
    ASSERT_NE(result, -1);
    EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace vellum::panels
