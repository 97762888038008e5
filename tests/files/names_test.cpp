// The shared name helpers at their edges: trailing and lone slashes, names
// without a directory, and bytes that are not ASCII letters.
#include "files/names.h"

#include <gtest/gtest.h>

namespace vellum::files {
namespace {

TEST(Names, BaseNameIsWhatFollowsTheLastSlash) {
    const struct {
        const char* path;
        const char* base;
    } cases[] = {
        {"name", "name"}, {"a/b", "b"}, {"/abs/dir/file.d64", "file.d64"}, {"a/b/", ""},
        {"/", ""},        {"", ""},     {"dir/.hidden", ".hidden"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base_name(c.path), c.base) << c.path;
}

TEST(Names, UpperChangesOnlyAsciiLetters) {
    EXPECT_EQ(upper("abc.d64"), "ABC.D64");
    EXPECT_EQ(upper("MiXeD_z{}@`"), "MIXED_Z{}@`");
    EXPECT_EQ(upper(std::string("\xE4\xFF\0a", 4)), std::string("\xE4\xFF\0A", 4));
    EXPECT_EQ(upper(""), "");
}

}  // namespace
}  // namespace vellum::files
