/*
 * Checks how the program chooses its home directory, where it finds companion programs and data
 * files, and how it makes a relative path in the environment absolute. The fixture gives each test
 * a fresh scratch tree. The home cases pass environment values straight into find_home_directory
 * rather than through the process environment. Those cases run in table order in one shared tree,
 * so directories made by an early case are already there for later ones, and the mode checks after
 * the loop depend on what the successful cases made.
 */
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

// Fixture that owns one scratch directory per test; the TempDir member removes it when the fixture
// is destroyed.
class HomeDirectoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed mkdtemp leaves the path empty, and this assertion then stops the test before
        // any mkdir runs on an empty prefix.
        ASSERT_TRUE(temp_.valid());
        dir_ = temp_.path();
        // Made at 0755; /xdg must still have that mode at the end, which shows that only what the
        // code itself makes is made private.
        for (const char* d : {"/programs", "/portable", "/user", "/chosen", "/xdg"})
            ASSERT_EQ(mkdir((dir_ + d).c_str(), 0755), 0);
        // VELLUM.INI marks /portable as a directory that keeps its own settings; /programs lacks
        // it, so it is passed over.
        std::ofstream(dir_ + "/portable/VELLUM.INI") << "x";
        // A plain file, used where $VELLUM names something that is not a directory.
        std::ofstream(dir_ + "/file") << "x";
    }
    vellum::testing::TempDir temp_;
    std::string dir_;
};

TEST_F(HomeDirectoryTest, FirstUsablePlaceOrNone) {
    // The "-" marker lets a case tell an unset variable from one set to the empty string, and some
    // cases test the empty value on its own.
    struct Case {
        const char* name;
        std::string vellum;  // "-" = unset
        std::string home;    // "-" = unset
        std::string xdg;     // "-" = unset
        std::string programs;
        std::string expected;       // empty: no home
        std::string problem_names;  // a part of the one-line reason
    };
    const std::string programs = dir_ + "/programs";
    const std::string portable = dir_ + "/portable";
    const std::string user = dir_ + "/user";
    // The cases show this order of preference: a non-empty $VELLUM, then the programs' directory
    // if it holds VELLUM.INI, then an absolute $XDG_CONFIG_HOME/vellum, then HOME/.config/vellum.
    // A trailing slash is dropped from the result. A $VELLUM that fails ends the search with no
    // home rather than falling through to the other places.
    const Case cases[] = {
        {"$VELLUM wins", dir_ + "/chosen/", user, dir_ + "/xdg", portable, dir_ + "/chosen", ""},
        {"a portable copy keeps its settings", "-", user, dir_ + "/xdg", portable, portable, ""},
        {"empty $VELLUM counts as unset", "", "-", "-", portable, portable, ""},
        {"programs' directory without VELLUM.INI is passed over", "-", user, "-", programs,
         user + "/.config/vellum", ""},
        {"$XDG_CONFIG_HOME/vellum, made", "-", user, dir_ + "/xdg/", programs, dir_ + "/xdg/vellum",
         ""},
        {"$XDG_CONFIG_HOME without HOME", "-", "-", dir_ + "/xdg", programs, dir_ + "/xdg/vellum",
         ""},
        {"relative XDG_CONFIG_HOME counts as unset", "-", user, "xdg", programs,
         user + "/.config/vellum", ""},
        {"empty XDG_CONFIG_HOME counts as unset", "-", user, "", programs, user + "/.config/vellum",
         ""},
        {"no HOME: no home at all", "-", "-", "-", programs, "", "HOME is not set"},
        {"empty HOME", "-", "", "-", programs, "", "HOME is not set"},
        {"relative HOME", "-", "user", "-", programs, "", "HOME (user) is not an absolute path"},
        {"HOME that cannot hold .config", "-", dir_ + "/missing", "-", programs, "",
         dir_ + "/missing/.config/vellum cannot be made"},
        {".config a file", "-", dir_ + "/file-config", "-", programs, "",
         dir_ + "/file-config/.config/vellum cannot be made"},
        {".config/vellum a file", "-", dir_ + "/file-home", "-", programs, "",
         dir_ + "/file-home/.config/vellum is not a writable directory"},
        {"$VELLUM missing: nothing else tried", dir_ + "/gone", user, dir_ + "/xdg", portable, "",
         dir_ + "/gone ($VELLUM) is not a writable directory"},
        {"$VELLUM a file", dir_ + "/file", user, "-", portable, "", dir_ + "/file ($VELLUM)"},
    };
    // Two homes that fail in different ways. In file-config, .config is a file, so vellum cannot
    // be made under it. In file-home, .config/vellum exists but is a file, which gives the "is not
    // a writable directory" message instead.
    ASSERT_EQ(mkdir((dir_ + "/file-config").c_str(), 0755), 0);
    std::ofstream(dir_ + "/file-config/.config") << "x";
    ASSERT_EQ(mkdir((dir_ + "/file-home").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ + "/file-home/.config").c_str(), 0755), 0);
    std::ofstream(dir_ + "/file-home/.config/vellum") << "x";
    // Maps the "-" marker to null; otherwise the pointer is into the Case's own string, which
    // lives as long as cases and so outlasts each call.
    const auto value = [](const std::string& v) { return v == "-" ? nullptr : v.c_str(); };
    // Cases share one tree: the first case that uses user as HOME makes user/.config/vellum, and
    // later ones find it already there and must give the same answer.
    for (const Case& c : cases) {
        const HomeDirectory home =
            find_home_directory(value(c.vellum), value(c.home), value(c.xdg), c.programs);
        EXPECT_EQ(home.path, c.expected) << c.name;
        // Each failing case must leave the path empty and give a single-line problem that names
        // the cause and says settings and trace are off.
        if (c.expected.empty()) {
            EXPECT_NE(home.problem.find(c.problem_names), std::string::npos)
                << c.name << ": " << home.problem;
            EXPECT_NE(home.problem.find("settings and trace are off"), std::string::npos)
                << home.problem;
            EXPECT_EQ(home.problem.find('\n'), std::string::npos) << "one line";
        } else {
            // A home that was found must carry no problem text at all.
            EXPECT_EQ(home.problem, "") << c.name;
        }
    }
    // What was made is private; what was there keeps its mode.
    for (const std::string& made :
         {user + "/.config", user + "/.config/vellum", dir_ + "/xdg/vellum"}) {
        // Each directory the successful cases made must be a directory with mode 0700, whatever
        // mode its parent has.
        struct stat st = {};
        ASSERT_EQ(stat(made.c_str(), &st), 0) << made;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << made;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    // /xdg existed before the cases ran, so making xdg/vellum inside it must leave its 0755 alone.
    struct stat st = {};
    ASSERT_EQ(stat((dir_ + "/xdg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // Failed or passed-over places must be left as they were: no VELLUM.INI appears in the
    // programs' directory, and no directory is made for a missing HOME or a missing $VELLUM.
    EXPECT_NE(stat((dir_ + "/programs/VELLUM.INI").c_str(), &st), 0) << "nothing made there";
    EXPECT_NE(stat((dir_ + "/missing").c_str(), &st), 0) << "nothing made for a missing HOME";
    EXPECT_NE(stat((dir_ + "/gone").c_str(), &st), 0) << "nothing made for a missing $VELLUM";
}

// The installed layout (usr/bin, usr/libexec/vellum, usr/share/vellum) and
// the flat one of the build tree, seen from each program's directory.
TEST(ProgramFiles, InstalledLayoutThenOwnDirectory) {
    // One scratch tree holds both layouts side by side, so each lookup is checked from bin, from
    // libexec and from the flat build directory.
    vellum::testing::TempDir temp;
    ASSERT_TRUE(temp.valid());
    const std::string usr = temp.path() + "/usr";
    const std::string bin = usr + "/bin";
    const std::string libexec = usr + "/libexec/vellum";
    const std::string data = usr + "/share/vellum";
    const std::string flat = temp.path() + "/build/bin";
    for (const std::string& d :
         {usr, bin, usr + "/libexec", libexec, usr + "/share", data, temp.path() + "/build", flat})
        ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
    // Writes a one-byte file and sets its mode; the 0644 morlaken below shows that a file lacking
    // execute bits is not taken as a companion.
    const auto put = [](const std::string& path, mode_t mode) {
        std::ofstream(path) << "x";
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    };
    put(libexec + "/brante", 0755);
    put(libexec + "/morlaken", 0644);  // there, but no program
    put(data + "/VELLUM.HLP", 0644);
    put(flat + "/brante", 0755);
    put(flat + "/VELLUM.HLP", 0644);

    struct Companion {
        const char* name;
        const char* env;  // null = unset
        std::string from;
        std::string expected;
    };
    // The cases show this: a non-null env value wins, with its trailing slash dropped. From bin,
    // libexec/vellum is used when the program there is executable. Otherwise the caller's own
    // directory is returned as the fallback.
    const Companion companions[] = {
        {"brante", nullptr, bin, libexec},             // installed, from bin/
        {"brante", nullptr, libexec, libexec},         // installed, beside it
        {"morlaken", nullptr, bin, bin},               // not runnable there: own directory
        {"brante", nullptr, flat, flat},               // the build tree
        {"brante", "/elsewhere/", bin, "/elsewhere"},  // $VELLUM_LIBEXEC
    };
    for (const Companion& c : companions)
        EXPECT_EQ(companion_directory(c.name, c.env, c.from), c.expected)
            << c.name << " from " << c.from;

    struct Data {
        const char* env;
        std::string from;
        std::string expected;
    };
    // Data files are looked for in share/vellum beside the caller's bin or libexec, then in the
    // caller's own directory. When the file is found nowhere, the own-directory path is still
    // returned. An env value is joined without a doubled slash.
    const Data files[] = {
        {nullptr, bin, data + "/VELLUM.HLP"},
        {nullptr, libexec, data + "/VELLUM.HLP"},
        {nullptr, flat, flat + "/VELLUM.HLP"},
        {nullptr, temp.path(), temp.path() + "/VELLUM.HLP"},  // nowhere: where it belongs
        {"/data/", bin, "/data/VELLUM.HLP"},
    };
    for (const Data& d : files)
        EXPECT_EQ(data_file("VELLUM.HLP", d.env, d.from), d.expected) << d.from;
}

TEST(EnvironmentPath, RelativePathsBecomeAbsolute) {
    vellum::testing::TempDir temp;
    ASSERT_TRUE(temp.valid());
    // The expected absolute path is built from the resolved temp path, and the test changes into
    // that same resolved path, so symlinks along the temp directory's path cannot make the two
    // differ.
    char real[4096];
    ASSERT_NE(realpath(temp.path().c_str(), real), nullptr);
    char before[4096];
    // The working directory is process-wide, so it is saved here and restored at the end for the
    // tests that run after this one.
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(real), 0);
    struct Case {
        const char* value;  // null = unset
        const char* expected;
    };
    const std::string snap = std::string(real) + "/out/snap";
    // A relative value gains the working directory in front, an absolute one is left as it is, and
    // empty and unset values stay empty and unset.
    const Case cases[] = {
        {"out/snap", snap.c_str()},
        {"/abs/snap", "/abs/snap"},
        {"", ""},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Each case sets or clears the variable afresh, so no case sees the previous case's
        // result.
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
    // Clears the variable and returns to the saved directory so neither leaks into later tests.
    unsetenv("VELLUM_TEST_PATH");
    ASSERT_EQ(chdir(before), 0);
}

}  // namespace
}  // namespace vellum::platform
