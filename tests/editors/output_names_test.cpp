// Output names from panel entries and typed paths.
#include <gtest/gtest.h>

#include <string>

#include "editors/output_names.h"

namespace {

using vellum::editors::join_directory;
using vellum::editors::output_base_name;
using vellum::editors::typed_output_path;

TEST(OutputNames, HostFilesLoseTheirLastExtension) {
    struct Case {
        const char* host_name;
        const char* base;
    };
    // Only the last dot's suffix goes: a name starting with a dot is kept whole, and a trailing
    // dot is simply dropped.
    const Case cases[] = {{"game.prg", "game"},   {"a.b.c", "a.b"}, {"noext", "noext"},
                          {".hidden", ".hidden"}, {"x.", "x"},      {"long name.seq", "long name"}};
    for (const Case& c : cases) {
        vellum::formats::EntryLocation where;
        where.host_name = c.host_name;
        // Host entries are named by host_name alone; the second argument is left empty.
        EXPECT_EQ(output_base_name(where, {}), c.base) << c.host_name;
    }
}

TEST(OutputNames, ContainerEntriesBecomeHostNames) {
    vellum::formats::EntryLocation where;
    where.container_type = 1;
    vellum::formats::set_field(where.entry.name, "A/B");
    const std::string base = output_base_name(where, {});
    EXPECT_FALSE(base.empty());
    // A slash in the entry's name must not reach the host name, where it would split the path.
    EXPECT_EQ(base.find('/'), std::string::npos) << base;
}

TEST(OutputNames, TypedPaths) {
    EXPECT_EQ(typed_output_path("out.BAS", "/w"), "/w/out.BAS");
    // A trailing slash on the directory gives no doubled separator.
    EXPECT_EQ(typed_output_path("sub/out.BAS", "/w/"), "/w/sub/out.BAS");
    // Absolute typed paths ignore the working directory.
    EXPECT_EQ(typed_output_path("/elsewhere/out.BAS", "/w"), "/elsewhere/out.BAS");
    // The name box keeps host names in UTF-8: a character CP437 lacks stays.
    EXPECT_EQ(typed_output_path("\u00FC\u20AC.DOS", "/w"), "/w/\u00FC\u20AC.DOS");
    // With an empty directory the name comes back unchanged, with no leading separator.
    EXPECT_EQ(join_directory("", "a"), "a");
}

}  // namespace
