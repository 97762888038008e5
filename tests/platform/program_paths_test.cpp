#include "platform/program_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace vellum::platform {
namespace {

class HomeDirectoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.valid());
        dir_ = temp_.path();
        ASSERT_EQ(mkdir((dir_ + "/programs").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir_ + "/user").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir_ + "/chosen").c_str(), 0755), 0);
        std::ofstream(dir_ + "/file") << "x";
    }
    vellum::testing::TempDir temp_;
    std::string dir_;
};

TEST_F(HomeDirectoryTest, FirstUsablePlaceOrNone) {
    // A directory that does not exist stands for one that cannot be
    // written: the test may run as root, for whom modes do not count.
    const std::string unwritable = dir_ + "/no-such-programs";
    struct Case {
        const char* name;
        std::string vellum;  // "-" = unset
        std::string home;    // "-" = unset
        std::string programs;
        std::string expected;       // empty: no home
        std::string problem_names;  // a part of the one-line reason
    };
    const Case cases[] = {
        {"$VELLUM wins", dir_ + "/chosen/", dir_ + "/user", dir_ + "/programs", dir_ + "/chosen",
         ""},
        {"programs' directory", "-", dir_ + "/user", dir_ + "/programs", dir_ + "/programs", ""},
        {"empty $VELLUM counts as unset", "", "-", dir_ + "/programs", dir_ + "/programs", ""},
        {"$HOME/.vellum, made", "-", dir_ + "/user", unwritable, dir_ + "/user/.vellum", ""},
        {"no HOME: no home at all", "-", "-", unwritable, "", "HOME is not set"},
        {"empty HOME", "-", "", unwritable, "", "HOME is not set"},
        {"relative HOME", "-", "user", unwritable, "", "HOME (user) is not an absolute path"},
        {"HOME that cannot hold .vellum", "-", dir_ + "/missing", unwritable, "",
         dir_ + "/missing/.vellum cannot be made"},
        {"HOME/.vellum a file", "-", dir_ + "/file-home", unwritable, "",
         dir_ + "/file-home/.vellum is not a writable directory"},
        {"$VELLUM missing: nothing else tried", dir_ + "/gone", dir_ + "/user", dir_ + "/programs",
         "", dir_ + "/gone ($VELLUM) is not a writable directory"},
        {"$VELLUM a file", dir_ + "/file", dir_ + "/user", dir_ + "/programs", "",
         dir_ + "/file ($VELLUM)"},
    };
    ASSERT_EQ(mkdir((dir_ + "/file-home").c_str(), 0755), 0);
    std::ofstream(dir_ + "/file-home/.vellum") << "x";
    for (const Case& c : cases) {
        const HomeDirectory home =
            find_home_directory(c.vellum == "-" ? nullptr : c.vellum.c_str(),
                                c.home == "-" ? nullptr : c.home.c_str(), c.programs);
        EXPECT_EQ(home.path, c.expected) << c.name;
        if (c.expected.empty()) {
            EXPECT_NE(home.problem.find(c.problem_names), std::string::npos)
                << c.name << ": " << home.problem;
            EXPECT_NE(home.problem.find("settings and trace are off"), std::string::npos)
                << home.problem;
            EXPECT_EQ(home.problem.find('\n'), std::string::npos) << "one line";
        } else {
            EXPECT_EQ(home.problem, "") << c.name;
        }
    }
    struct stat st = {};
    ASSERT_EQ(stat((dir_ + "/user/.vellum").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(stat((dir_ + "/missing").c_str(), &st), 0) << "nothing made for a missing HOME";
    EXPECT_NE(stat((dir_ + "/gone").c_str(), &st), 0) << "nothing made for a missing $VELLUM";
}

TEST(EnvironmentPath, RelativePathsBecomeAbsolute) {
    vellum::testing::TempDir temp;
    ASSERT_TRUE(temp.valid());
    char real[4096];
    ASSERT_NE(realpath(temp.path().c_str(), real), nullptr);
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(real), 0);
    struct Case {
        const char* value;  // null = unset
        const char* expected;
    };
    const std::string snap = std::string(real) + "/out/snap";
    const Case cases[] = {
        {"out/snap", snap.c_str()},
        {"/abs/snap", "/abs/snap"},
        {"", ""},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        if (c.value == nullptr)
            unsetenv("VELLUM_TEST_PATH");
        else
            setenv("VELLUM_TEST_PATH", c.value, 1);
        make_environment_path_absolute("VELLUM_TEST_PATH");
        const char* got = getenv("VELLUM_TEST_PATH");
        if (c.expected == nullptr)
            EXPECT_EQ(got, nullptr);
        else
            EXPECT_STREQ(got, c.expected) << c.value;
    }
    unsetenv("VELLUM_TEST_PATH");
    ASSERT_EQ(chdir(before), 0);
}

}  // namespace
}  // namespace vellum::platform
