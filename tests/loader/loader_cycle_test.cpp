// The loader's loop driven against a stand-in brante that follows a plan.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using vellum::testing::read_file;
using vellum::testing::TempDir;

class LoaderCycle : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.valid());
        dir_ = temp_.path();
        ASSERT_EQ(std::system(("cp '" VELLUM_BIN_DIR "/vellum' '" + dir_ + "/vellum'").c_str()), 0);
        ASSERT_EQ(
            std::system(("cp '" VELLUM_TEST_BIN_DIR "/fake_brante' '" + dir_ + "/brante'").c_str()),
            0);
        mkdir((dir_ + "/panel").c_str(), 0755);
        std::ofstream shell(dir_ + "/shell.sh");
        shell << "#!/bin/sh\necho \"shell [$1] [$2] in $(pwd)\" >> '" << dir_
              << "/log'\nexec /bin/sh -c \"$2\"\n";
        shell.close();
        chmod((dir_ + "/shell.sh").c_str(), 0755);
    }

    // Runs the loader with `args`, the stand-in following `plan`; answers its exit code.
    int run(const std::string& plan, const std::string& args) {
        std::ofstream(dir_ + "/plan") << plan;
        const std::string line = "cd '" + dir_ + "' && FAKE_BRANTE_PLAN='" + dir_ +
                                 "/plan' FAKE_BRANTE_LOG='" + dir_ +
                                 "/log' FAKE_BRANTE_PANEL_DIR='" + dir_ + "/panel' COMSPEC='" +
                                 dir_ + "/shell.sh' ./vellum " + args + " > out 2>&1";
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string log() { return read_file(dir_ + "/log"); }
    std::string output() { return read_file(dir_ + "/out"); }

    TempDir temp_;
    std::string dir_;
};

const std::string kBanner = "\rLaunching VELLUM V4.00b3...\r\n\r\n\r\n";

TEST_F(LoaderCycle, ArgumentsOnFirstStartOnlyAndStatusSequence) {
    ASSERT_EQ(run("run echo one\nrun\nend\n", "image.d64 /q third"), 0);
    const std::string expected =
        "args [/B] [3] [0] [image.d64] [/q]\n"
        "status 0 signature ok cwd " +
        dir_ +
        "\n"
        "shell [-c] [echo one] in " +
        dir_ +
        "/panel\n"
        "args [/B] [3] [0]\n"
        "status 3 signature ok cwd " +
        dir_ +
        "/panel\n"
        "shell [-c] [] in " +
        dir_ +
        "/panel\n"
        "args [/B] [3] [0]\n"
        "status 3 signature ok cwd " +
        dir_ + "/panel\n";
    // The descriptor number is the loader's; compare everything else.
    std::string got = log();
    const std::string fd_marker = "[/B] [";
    for (size_t at = got.find(fd_marker); at != std::string::npos;
         at = got.find(fd_marker, at + 1)) {
        const size_t close = got.find(']', at + fd_marker.size());
        got.replace(at + fd_marker.size(), close - at - fd_marker.size(), "3");
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(output(), kBanner + "one\n");
}

TEST_F(LoaderCycle, NormalEndRunsNothing) {
    ASSERT_EQ(run("end\n", ""), 0);
    const std::string got = log();
    EXPECT_EQ(got.find("shell"), std::string::npos);
    EXPECT_EQ(output(), kBanner);
}

TEST_F(LoaderCycle, ACommandIsNotRunWhenThePanelDirectoryCannotBeEntered) {
    // The panel's directory went away: running the command where the loader
    // happens to be would act on the wrong files.
    ASSERT_EQ(rmdir((dir_ + "/panel").c_str()), 0);
    ASSERT_EQ(run("run touch marker\nend\n", ""), 0);
    const std::string got = log();
    EXPECT_EQ(got.find("shell"), std::string::npos) << got;
    EXPECT_NE(got.find("status 3"), std::string::npos) << got;
    struct stat st {};
    EXPECT_NE(stat((dir_ + "/marker").c_str(), &st), 0);
    EXPECT_EQ(output(), kBanner + "Can't enter " + dir_ + "/panel - command not run.\r\n");
}

TEST_F(LoaderCycle, FailuresReportMainProgram) {
    // An abnormal end is a failure of the loader too: exit status 1. Output
    // that is no terminal gets no terminal sequences.
    const std::string failure = "\r\nCan't load MAIN program!\n";
    EXPECT_EQ(run("exit 254\n", ""), 1);
    EXPECT_EQ(output(), kBanner + failure);
    EXPECT_EQ(run("kill\n", ""), 1);
    EXPECT_EQ(output(), kBanner + failure);
    // A failure after a command is reported the same way.
    EXPECT_EQ(run("run true\nexit 1\n", ""), 1);
    EXPECT_EQ(output(), kBanner + failure);
    std::remove((dir_ + "/brante").c_str());
    EXPECT_EQ(run("end\n", ""), 1);
    EXPECT_EQ(output(), kBanner + failure);
}

TEST_F(LoaderCycle, NoRoomForTheSettingsBlockIsAFailure) {
    // A file-size limit of 0 keeps the settings block from growing; the
    // output goes through a pipe, which the limit does not touch.
    const std::string line = "cd '" + dir_ +
                             "' && (ulimit -f 0; ./vellum < /dev/null; echo \" status $?\") 2>&1 "
                             "| cat > out";
    ASSERT_EQ(std::system(line.c_str()), 0);
    EXPECT_EQ(output(), kBanner + "Memory low. Exiting! status 1\n");
}

}  // namespace

// The loader finds brante beside itself (the build tree), in the installed
// layout's libexec/vellum, or in $VELLUM_LIBEXEC, which may be relative.
TEST(LoaderFindsBrante, InEveryLayout) {
    struct Layout {
        const char* name;
        const char* vellum;  // where the loader sits
        const char* brante;
        const char* libexec_env;  // null = unset
    };
    const Layout layouts[] = {
        {"flat", "vellum", "brante", nullptr},
        {"installed", "usr/bin/vellum", "usr/libexec/vellum/brante", nullptr},
        {"override", "usr/bin/vellum", "alt/brante", "alt"},
    };
    for (const Layout& l : layouts) {
        TempDir temp;
        ASSERT_TRUE(temp.valid());
        const std::string dir = temp.path();
        const std::string script =
            "cd '" + dir + "' && mkdir -p \"$(dirname '" + l.vellum + "')\" \"$(dirname '" +
            l.brante + "')\" && cp '" VELLUM_BIN_DIR "/vellum' '" + l.vellum +
            "' && cp '" VELLUM_TEST_BIN_DIR "/fake_brante' '" + l.brante + "'";
        ASSERT_EQ(std::system(script.c_str()), 0) << l.name;
        std::ofstream(dir + "/plan") << "end\n";
        const std::string line =
            "cd '" + dir + "' && FAKE_BRANTE_PLAN='" + dir + "/plan' FAKE_BRANTE_LOG='" + dir +
            "/log' " +
            (l.libexec_env ? "VELLUM_LIBEXEC=" + std::string(l.libexec_env) : std::string("")) +
            " './" + l.vellum + "' > out 2>&1";
        const int status = std::system(line.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << l.name << "\n"
                                                                   << read_file(dir + "/out");
        EXPECT_EQ(read_file(dir + "/log").rfind("args [/B] [", 0), 0u) << l.name;
    }
}
