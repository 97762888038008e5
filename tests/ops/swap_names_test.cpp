// Swap names on the host: the exchange and the temporary-name way it falls
// back to, which must leave the directory as it was when a step fails.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <string>

#include "ops/swap_names.h"
#include "tests/support/temp_dir.h"

namespace {

using vellum::testing::read_file;
using vellum::testing::TempDir;

// Checks both ways of swapping two host file names, the direct exchange and the way through a
// temporary name, against the same expectations. The contents must end up swapped with no extra
// names left over. When one name is missing, the result must be ENOENT and the directory
// unchanged. names_in lists a directory without . and .., so a stray temporary would show up.
std::set<std::string> names_in(const std::string& directory) {
    std::set<std::string> names;
    DIR* d = ::opendir(directory.c_str());
    if (d == nullptr) {
        return names;
    }
    // readdir also returns . and .., which are skipped so only real entries are compared.
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") {
            names.insert(name);
        }
    }
    ::closedir(d);
    return names;
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

using SwapFunction = int (*)(const std::string&, const std::string&, const std::string&);

struct SwapWay {
    const char* label;
    SwapFunction swap;
};

// Both functions take the directory and then the two names, so each test runs over this one table.
constexpr SwapWay kWays[] = {
    {"exchange", vellum::ops::swap_host_names},
    {"temporary name", vellum::ops::swap_host_names_parked},
};

TEST(SwapHostNames, BothWaysExchangeTheContentsAndLeaveNoTemporary) {
    for (const SwapWay& way : kWays) {
        SCOPED_TRACE(way.label);
        TempDir dir;
        write_text(dir / "first.prg", "AAAA");
        write_text(dir / "second name.prg", "BB");
        ASSERT_EQ(way.swap(dir.path(), "first.prg", "second name.prg"), 0);
        EXPECT_EQ(read_file(dir / "first.prg"), "BB");
        EXPECT_EQ(read_file(dir / "second name.prg"), "AAAA");
        // Only the two names remain, so no temporary was left behind.
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"first.prg", "second name.prg"}));
    }
}

TEST(SwapHostNames, AFailedStepPutsTheNamesBack) {
    for (const SwapWay& way : kWays) {
        SCOPED_TRACE(way.label);
        TempDir dir;
        write_text(dir / "only.prg", "AAAA");
        EXPECT_EQ(way.swap(dir.path(), "only.prg", "missing.prg"), ENOENT);
        EXPECT_EQ(read_file(dir / "only.prg"), "AAAA");
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"only.prg"});
    }
}

TEST(SwapHostNames, TheTemporaryNameAvoidsFilesAlreadyThere) {
    TempDir dir;
    write_text(dir / "a", "1");
    write_text(dir / "b", "2");
    // A file already using the name .vellum-swap.0 must keep its contents, and the count of three
    // names afterwards shows the temporary was removed.
    write_text(dir / ".vellum-swap.0", "keep");
    ASSERT_EQ(vellum::ops::swap_host_names_parked(dir.path(), "a", "b"), 0);
    EXPECT_EQ(read_file(dir / "a"), "2");
    EXPECT_EQ(read_file(dir / "b"), "1");
    EXPECT_EQ(read_file(dir / ".vellum-swap.0"), "keep");
    EXPECT_EQ(names_in(dir.path()).size(), 3u);
}

}  // namespace
