// brante killed under the loader in a real terminal (a tmux pane): the loader
// puts the terminal back as it found it and reports the failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

using vellum::testing::read_file;
using vellum::testing::TempDir;

std::string run_output(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    pclose(pipe);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

class TerminalKill : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v tmux > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "tmux missing";
        ASSERT_TRUE(temp_.valid());
        dir_ = temp_.path();
        mkdir((dir_ + "/home").c_str(), 0700);
        tmux_ = "tmux -f /dev/null -S '" + dir_ + "/socket' ";
    }
    void TearDown() override {
        if (!dir_.empty())
            std::system((tmux_ + "kill-server > /dev/null 2>&1").c_str());
    }

    // Polls until `done` holds; the limit only keeps a broken run from hanging.
    template <typename Done>
    static bool wait_until(Done done) {
        for (int i = 0; i < 200; ++i) {
            if (done())
                return true;
            usleep(50 * 1000);
        }
        return false;
    }
    bool exists(const std::string& name) const {
        struct stat st = {};
        return stat((dir_ + "/" + name).c_str(), &st) == 0;
    }

    TempDir temp_;
    std::string dir_;
    std::string tmux_;
};

TEST_F(TerminalKill, KilledMainProgramLeavesTheTerminalAsFound) {
    // The pane's shell notes the terminal modes before and after vellum and
    // the loader's exit status, then stays so that the pane can be asked.
    const std::string script = "stty -g > '" + dir_ + "/before'; cd '" + dir_ +
                               "' && TERM=xterm-256color VELLUM='" + dir_ +
                               "/home' '" VELLUM_BIN_DIR "/vellum' /Q; echo $? > '" + dir_ +
                               "/rc'; stty -g > '" + dir_ + "/after'; exec sleep 60";
    {
        std::FILE* file = std::fopen((dir_ + "/run.sh").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(script.c_str(), file);
        std::fclose(file);
    }
    ASSERT_EQ(
        std::system(
            (tmux_ + "new-session -d -s vellum -x 80 -y 25 \"sh '" + dir_ + "/run.sh'\"").c_str()),
        0);
    // brante is up once it has taken the screen with the mouse on.
    const std::string modes = tmux_ +
                              "display -p -t vellum "
                              "'#{alternate_on}#{mouse_any_flag}#{mouse_all_flag}'";
    ASSERT_TRUE(wait_until([&] { return run_output(modes) == "111"; })) << run_output(modes);
    const std::string pane = run_output(tmux_ + "display -p -t vellum '#{pane_pid}'");
    std::string brante;
    ASSERT_TRUE(wait_until([&] {
        const std::string loader = run_output("pgrep -P " + pane + " -x vellum");
        brante = loader.empty() ? "" : run_output("pgrep -P " + loader + " -x brante");
        return !brante.empty();
    }));
    ASSERT_EQ(kill(std::stoi(brante), SIGKILL), 0);
    ASSERT_TRUE(wait_until([&] { return exists("after"); })) << "the loader did not end";

    EXPECT_EQ(read_file(dir_ + "/rc"), "1\n");
    EXPECT_FALSE(read_file(dir_ + "/before").empty());
    EXPECT_EQ(read_file(dir_ + "/after"), read_file(dir_ + "/before"));
    EXPECT_EQ(run_output(modes), "000");
    const std::string screen = run_output(tmux_ + "capture-pane -p -t vellum");
    EXPECT_NE(screen.find("Can't load MAIN program!"), std::string::npos) << screen;
}

}  // namespace
