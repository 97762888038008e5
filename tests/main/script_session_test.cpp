// The real programs driven headless through the loader by a script.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vellum::testing::read_file;
using vellum::testing::TempDir;

class ScriptSession : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.valid());
        dir_ = temp_.path();
        mkdir((dir_ + "/home").c_str(), 0700);
    }

    // Runs vellum with `script`; answers the exit status, stdout in out_, stderr in err_.
    int run(const std::string& script, const std::string& args = "",
            const std::string& extra_env = "") {
        std::ofstream(dir_ + "/script") << script;
        const std::string line = "cd '" + dir_ + "' && VELLUM='" + dir_ + "/home' VELLUM_SCRIPT='" +
                                 dir_ + "/script' VELLUM_SNAPSHOT='" + dir_ +
                                 "/snap' VELLUM_TIME=2026-12-12T10:30:00 " + extra_env +
                                 " '" VELLUM_BIN_DIR "/vellum' " + args + " > out 2> err";
        const int status = std::system(line.c_str());
        out_ = read_file(dir_ + "/out");
        err_ = read_file(dir_ + "/err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string snapshots() { return read_file(dir_ + "/snap"); }

    TempDir temp_;
    std::string dir_;
    std::string out_;
    std::string err_;
};

// The minimal main screen: a frame, the prompt line and the key bar.
std::string frame_snapshot(const std::string& label, const std::string& prompt_line) {
    std::string s = "--- snap " + label + "\n";
    std::string top = "\u2554";
    for (int i = 0; i < 35; ++i)
        top += "\u2550";
    top += " VELLUM ";
    for (int i = 0; i < 35; ++i)
        top += "\u2550";
    top += "\u2557";
    s += top + "\n";
    for (int row = 1; row < 22; ++row)
        s += "\u2551" + std::string(78, ' ') + "\u2551\n";
    std::string bottom = "\u255a";
    for (int i = 0; i < 78; ++i)
        bottom += "\u2550";
    s += bottom + "\u255d\n";
    s += prompt_line + "\n";
    s += "10Quit\n";
    s += "cursor " + std::to_string(prompt_line.size()) + " 23 shown\n";
    return s;
}

TEST_F(ScriptSession, CommandRunsThroughTheLoaderAndTheScriptContinues) {
    const std::string script =
        "# a command typed, run by the loader, and the session goes on\n"
        "snap start\n"
        "type echo hello\n"
        "snap typed\n"
        "key Enter\n"
        "snap restarted\n"
        "key F10\n";
    ASSERT_EQ(run(script), 0) << err_;
    const std::string prompt = dir_ + ">";
    EXPECT_EQ(snapshots(), frame_snapshot("start", prompt) +
                               frame_snapshot("typed", prompt + "echo hello") +
                               frame_snapshot("restarted", prompt));
    EXPECT_NE(out_.find("hello\n"), std::string::npos);
    EXPECT_EQ(out_.find("Can't load MAIN program!"), std::string::npos);
}

TEST_F(ScriptSession, ScriptEndTakesAFinalSnapshot) {
    ASSERT_EQ(run("type abc\n"), 0) << err_;
    EXPECT_EQ(snapshots(), frame_snapshot("end", dir_ + ">abc"));
}

TEST_F(ScriptSession, BadScriptsStopBeforeAnyScreen) {
    EXPECT_NE(run("key NoSuchKey\n"), 0);
    EXPECT_FALSE(err_.empty());
    EXPECT_EQ(snapshots(), "");
    std::remove((dir_ + "/script").c_str());
    const std::string line = "cd '" + dir_ + "' && VELLUM='" + dir_ + "/home' VELLUM_SCRIPT='" +
                             dir_ + "/missing' VELLUM_SNAPSHOT='" + dir_ +
                             "/snap' '" VELLUM_BIN_DIR "/vellum' > out 2> err";
    const int status = std::system(line.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    EXPECT_FALSE(read_file(dir_ + "/err").empty());
}

TEST_F(ScriptSession, WrongBlockIsRefused) {
    // A descriptor that is not a settings block: standard input from /dev/null.
    const std::string line =
        "cd '" + dir_ + "' && '" VELLUM_BIN_DIR "/brante' /B 0 0 < /dev/null > out 2>&1";
    const int status = std::system(line.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(dir_ + "/out"), "\rLoader error: program loader version incorrect.\r\n");

    // A read-write block of the right size whose signature is wrong: refused, left untouched.
    const std::string zeros(7700, '\0');
    std::ofstream(dir_ + "/block", std::ios::binary) << zeros;
    const std::string wrong =
        "cd '" + dir_ + "' && '" VELLUM_BIN_DIR "/brante' /B 3 0 3<>block > out 2>&1";
    const int wrong_status = std::system(wrong.c_str());
    EXPECT_TRUE(WIFEXITED(wrong_status) && WEXITSTATUS(wrong_status) == 0);
    EXPECT_EQ(read_file(dir_ + "/out"), "\rLoader error: program loader version incorrect.\r\n");
    EXPECT_EQ(read_file(dir_ + "/block"), zeros);
}

}  // namespace
