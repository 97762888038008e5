// Where the programs write: the trace through a link, no usable home, and
// script paths given relative to where vellum was started.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/main/session_fixture.h"

namespace {

using vellum::testing::read_file;

class HostPathsSession : public vellum::testing::SessionTest {
  protected:
    // Runs vellum from `cwd` with the environment given before it; answers
    // the exit status, stdout and stderr in out_ and err_.
    int run_with(const std::string& cwd, const std::string& environment, const std::string& args) {
        const std::string line = "cd '" + cwd + "' && env -u VELLUM " + environment +
                                 " VELLUM_TIME=2026-12-12T10:30:00 '" VELLUM_BIN_DIR "/vellum' " +
                                 args + " > '" + dir_ + "/out' 2> '" + dir_ + "/err'";
        const int status = std::system(line.c_str());
        out_ = read_file(dir_ + "/out");
        err_ = read_file(dir_ + "/err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static bool exists(const std::string& path) {
        struct stat st = {};
        return lstat(path.c_str(), &st) == 0;
    }
};

TEST_F(HostPathsSession, TraceThroughALinkTouchesNothing) {
    const std::string victim = dir_ + "/victim";
    const std::string link = dir_ + "/home/VELLUM.dbg";
    std::ofstream(victim) << "precious\n";
    ASSERT_EQ(chmod(victim.c_str(), 0644), 0);
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_EQ(run("snap a\n", "/Q /log"), 0) << err_;
    EXPECT_NE(snapshots().find("--- snap a"), std::string::npos);
    EXPECT_EQ(read_file(victim), "precious\n");
    struct stat st = {};
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // A dangling link: its target is not created.
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink((dir_ + "/created").c_str(), link.c_str()), 0);
    ASSERT_EQ(run("snap a\n", "/Q /log"), 0) << err_;
    EXPECT_FALSE(exists(dir_ + "/created"));
}

TEST_F(HostPathsSession, UnusableVellumHomeTurnsSettingsAndTraceOff) {
    std::ofstream(dir_ + "/script") << "snap a\n";
    std::ofstream(dir_ + "/a-file") << "x";
    for (const std::string& home : {dir_ + "/missing", dir_ + "/a-file"}) {
        std::remove((dir_ + "/snap").c_str());
        ASSERT_EQ(run_with(work_,
                           "VELLUM='" + home + "' VELLUM_SCRIPT='" + dir_ +
                               "/script' VELLUM_SNAPSHOT='" + dir_ + "/snap'",
                           "/Q /log"),
                  0)
            << err_;
        // The session runs; one line says why nothing is kept.
        EXPECT_NE(read_file(dir_ + "/snap").find("--- snap a"), std::string::npos);
        EXPECT_EQ(err_, "The settings home " + home +
                            " ($VELLUM) is not a writable directory - settings and trace are "
                            "off.\n");
        EXPECT_FALSE(exists(dir_ + "/missing"));
        EXPECT_FALSE(exists(work_ + "/VELLUM.dbg"));
        EXPECT_FALSE(exists(work_ + ".dbg"));
        EXPECT_FALSE(exists(dir_ + "/VELLUM.dbg"));
        EXPECT_EQ(read_file(dir_ + "/a-file"), "x");
    }
}

TEST_F(HostPathsSession, RelativeScriptPathsAreTakenFromTheStartDirectory) {
    // The named file makes the program change to its directory, and the
    // command runs and the program restarts there: the snapshot still lands
    // where vellum was started.
    const std::string start = dir_ + "/start";
    ASSERT_EQ(mkdir(start.c_str(), 0755), 0);
    std::ofstream(work_ + "/x.txt") << "x";
    std::ofstream(start + "/script") << "snap a\ntype echo \"[$VELLUM_SCRIPT][$VELLUM_SNAPSHOT]\"\n"
                                        "key Enter\nsnap b\n";
    ASSERT_EQ(mkdir((start + "/out").c_str(), 0755), 0);
    ASSERT_EQ(
        run_with(start, "VELLUM='" + dir_ + "/home' VELLUM_SCRIPT=script VELLUM_SNAPSHOT=out/snap",
                 "/Q '" + work_ + "/x.txt'"),
        0)
        << err_;
    const std::string snaps = read_file(start + "/out/snap");
    EXPECT_NE(snaps.find("--- snap a"), std::string::npos) << snaps;
    EXPECT_NE(snaps.find("--- snap b"), std::string::npos) << snaps;
    EXPECT_FALSE(exists(work_ + "/out"));
    // The programs and the command see absolute paths.
    EXPECT_NE(out_.find("[" + start + "/script][" + start + "/out/snap]"), std::string::npos)
        << out_;
}

}  // namespace
