// The real terminal path: vellum in a tmux pane, read back with capture-pane.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include "tests/support/temp_dir.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "loader/settings_block.h"
#include "tests/support/tools.h"

namespace {

using vellum::loader::Option;
using vellum::loader::option_index;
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

class TerminalSession : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!vellum::testing::have_tool("tmux"))
            GTEST_SKIP() << "tmux missing";
        ASSERT_TRUE(temp_.valid());
        dir_ = temp_.path();
        mkdir((dir_ + "/home").c_str(), 0700);
        tmux_ = "tmux -f /dev/null -S '" + dir_ + "/socket' ";
    }
    void TearDown() override {
        if (dir_.empty())
            return;
        std::system((tmux_ + "kill-server > /dev/null 2>&1").c_str());
    }

    std::string capture(bool with_attributes = false) {
        return run_output(tmux_ + "capture-pane -p " + (with_attributes ? "-e " : "") +
                          "-t vellum");
    }
    // Polls the pane until `text` shows; the limit only keeps a broken run from hanging.
    bool wait_for(const std::string& text) {
        for (int i = 0; i < 600; ++i) {
            if (capture().find(text) != std::string::npos)
                return true;
            usleep(50 * 1000);
        }
        return false;
    }
    // Polls until `text` shows and `gone` does not.
    bool wait_for_without(const std::string& text, const std::string& gone) {
        for (int i = 0; i < 600; ++i) {
            const std::string screen = capture();
            if (screen.find(text) != std::string::npos && screen.find(gone) == std::string::npos)
                return true;
            usleep(50 * 1000);
        }
        return false;
    }
    bool wait_for_exit() {
        for (int i = 0; i < 600; ++i) {
            if (std::system((tmux_ + "has-session -t vellum > /dev/null 2>&1").c_str()) != 0)
                return true;
            usleep(50 * 1000);
        }
        return false;
    }

    // F10 asks "Quit VELLUM?"; "y" ends the session.
    void quit_with_f10() {
        std::system((tmux_ + "send-keys -t vellum F10").c_str());
        ASSERT_TRUE(wait_for("Quit VELLUM?")) << capture();
        std::system((tmux_ + "send-keys -t vellum y").c_str());
        ASSERT_TRUE(wait_for_exit()) << capture();
    }

    // Polls until `done` holds; the limit only keeps a broken run from hanging.
    template <typename Done>
    static bool wait_until(Done done) {
        for (int i = 0; i < 600; ++i) {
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

TEST_F(TerminalSession, WelcomeBoxThenCommandThenF10Quits) {
    const std::string start =
        tmux_ + "new-session -d -s vellum -x 80 -y 25 \"cd '" + dir_ + "' && TERM=screen VELLUM='" +
        dir_ + "/home' '" VELLUM_BIN_DIR "/vellum'; echo loader-ended > '" + dir_ + "/ended'\"";
    ASSERT_EQ(std::system(start.c_str()), 0);
    ASSERT_TRUE(wait_for(" Welcome To... ")) << capture();
    const std::string screen = capture();
    EXPECT_NE(screen.find("VELLUM V4.00b3"), std::string::npos) << screen;
    EXPECT_NE(screen.find("(Standard disclaimers apply)"), std::string::npos);
    EXPECT_NE(screen.find("[ Come on! Let me at it! ]"), std::string::npos);
    EXPECT_NE(screen.find("F10Quit"), std::string::npos);
    // The box is drawn in the program's colours: the info kind's frame on cyan.
    const std::string coloured = capture(true);
    EXPECT_NE(coloured.find("46m"), std::string::npos) << coloured;

    // Any key but Enter or Esc closes the box and is typed.
    std::system((tmux_ + "send-keys -t vellum -l 'echo marker-$((6*7))'").c_str());
    ASSERT_TRUE(wait_for(">echo marker-$((6*7))")) << capture();
    EXPECT_EQ(capture().find(" Welcome To... "), std::string::npos);
    std::system((tmux_ + "send-keys -t vellum Enter").c_str());
    // Back after the command: the key bar with the command line emptied (the
    // bar alone is still there before the command has run).
    ASSERT_TRUE(wait_for_without("F10Quit", "echo marker-$((6*7))")) << capture();
    EXPECT_EQ(capture().find(" Welcome To... "), std::string::npos);

    ASSERT_NO_FATAL_FAILURE(quit_with_f10());
    struct stat st;
    EXPECT_EQ(stat((dir_ + "/ended").c_str(), &st), 0);
}

TEST_F(TerminalSession, PanelsShownThenIntoADiskImageAndOutAndF10) {
    if (!vellum::testing::have_tool("cc1541"))
        GTEST_SKIP() << "cc1541 missing";
    const std::string work = dir_ + "/w";
    mkdir(work.c_str(), 0755);
    { std::ofstream(work + "/a.prg", std::ios::binary) << std::string(3000, 'x'); }
    const std::string make = "cd '" + work +
                             "' && timeout 20 cc1541 -q -n 'tmux disk' -i 'tm' -f demo -w a.prg "
                             "game.d64 > /dev/null 2>&1 && rm a.prg";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string start =
        tmux_ + "new-session -d -s vellum -x 80 -y 25 \"cd '" + work + "' && TERM=screen VELLUM='" +
        dir_ + "/home' '" VELLUM_BIN_DIR "/vellum' /Q; echo loader-ended > '" + dir_ + "/ended'\"";
    ASSERT_EQ(std::system(start.c_str()), 0);
    // Both panels list the directory: frames, column titles, the image file.
    ASSERT_TRUE(wait_for("game     d64")) << capture();
    std::string screen = capture();
    EXPECT_NE(screen.find("\u2554"), std::string::npos) << screen;
    EXPECT_NE(screen.find("  Name   Ext\u2502   Size  \u2502  Date  \u2502 Time "),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("F10Quit"), std::string::npos);
    // End, Enter: the image's directory with its label.
    std::system((tmux_ + "send-keys -t vellum End Enter").c_str());
    ASSERT_TRUE(wait_for("\"DEMO\"")) << capture();
    screen = capture();
    EXPECT_NE(screen.find("Trk/Sec"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Label: \"TMUX DISK"), std::string::npos) << screen;
    EXPECT_NE(screen.find("blocks free"), std::string::npos);
    // Home, Enter on "..": back to the directory.
    std::system((tmux_ + "send-keys -t vellum Home Enter").c_str());
    ASSERT_TRUE(wait_for("game.d64     ")) << capture();
    EXPECT_EQ(capture().find("Trk/Sec"), std::string::npos) << capture();
    ASSERT_NO_FATAL_FAILURE(quit_with_f10());
    struct stat st;
    EXPECT_EQ(stat((dir_ + "/ended").c_str(), &st), 0);
}

TEST_F(TerminalSession, PauseAfterACommandShowsTheCommandsOutput) {
    // A block as the loader leaves it after a command launched with Enter,
    // with the pause of option 17 on.
    std::vector<uint8_t> block(vellum::loader::kBlockSize);
    vellum::loader::create_block(
        std::span<uint8_t, vellum::loader::kBlockSize>(block.data(), block.size()), "vellum");
    block[vellum::loader::kStatus] = vellum::loader::kStatusRestarted;
    block[vellum::loader::kOptionTable + option_index(Option::PauseOnReturn)] = 1;
    block[vellum::loader::kPendingKey] = 0x1C;
    block[vellum::loader::kPendingKey + 1] = 0x0D;
    std::ofstream(dir_ + "/block", std::ios::binary) << std::string(block.begin(), block.end());
    const std::string start = tmux_ + "new-session -d -s vellum -x 80 -y 25 \"cd '" + dir_ +
                              "' && echo output-of-the-$((6*7))-command && TERM=screen VELLUM='" +
                              dir_ + "/home' '" VELLUM_BIN_DIR "/brante' /B 3 0 3<>block\"";
    ASSERT_EQ(std::system(start.c_str()), 0);
    ASSERT_TRUE(wait_for("*** Press a key to return to VELLUM ***")) << capture();
    // The pause stands under what the command printed, which stays readable.
    EXPECT_NE(capture().find("output-of-the-42-command"), std::string::npos) << capture();
    std::system((tmux_ + "send-keys -t vellum x").c_str());
    ASSERT_TRUE(wait_for("F10Quit")) << capture();
    const std::string screen = capture();
    EXPECT_EQ(screen.find("Press a key"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("output-of-the-42-command"), std::string::npos) << screen;
    EXPECT_EQ(screen.find(">x"), std::string::npos) << screen;  // the key only ends the pause
    ASSERT_NO_FATAL_FAILURE(quit_with_f10());
}

// brante killed under the loader: the loader puts the terminal back as it
// found it and reports the failure.
TEST_F(TerminalSession, KilledMainProgramLeavesTheTerminalAsFound) {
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
    // The shell creates the file before stty has written into it.
    ASSERT_TRUE(wait_until([&] { return !read_file(dir_ + "/after").empty(); }))
        << "the loader did not end";

    EXPECT_EQ(read_file(dir_ + "/rc"), "1\n");
    EXPECT_FALSE(read_file(dir_ + "/before").empty());
    EXPECT_EQ(read_file(dir_ + "/after"), read_file(dir_ + "/before"));
    EXPECT_EQ(run_output(modes), "000");
    const std::string screen = run_output(tmux_ + "capture-pane -p -t vellum");
    EXPECT_NE(screen.find("Can't load MAIN program!"), std::string::npos) << screen;
}

// A command runs on a terminal of its own that the keys reach; with the
// panels off (Ctrl-O) its prompt, command and output stand above the
// command line.
TEST_F(TerminalSession, CtrlOShowsTheCommandAndItsOutput) {
    const std::string start = tmux_ + "new-session -d -s vellum -x 80 -y 25 \"cd '" + dir_ +
                              "' && TERM=screen VELLUM='" + dir_ +
                              "/home' '" VELLUM_BIN_DIR "/vellum' /q\"";
    ASSERT_EQ(std::system(start.c_str()), 0);
    ASSERT_TRUE(wait_for("F10Quit")) << capture();
    std::system((tmux_ + "send-keys -t vellum -l 'read x; echo MARK-$x-$((6*7))'").c_str());
    std::system((tmux_ + "send-keys -t vellum Enter").c_str());
    ASSERT_TRUE(wait_for_without("read x", "F10Quit")) << capture();
    std::system((tmux_ + "send-keys -t vellum -l typed").c_str());
    std::system((tmux_ + "send-keys -t vellum Enter").c_str());
    ASSERT_TRUE(wait_for_without("F10Quit", "MARK-typed-42")) << capture();
    std::system((tmux_ + "send-keys -t vellum C-o").c_str());
    ASSERT_TRUE(wait_for("MARK-typed-42")) << capture();
    const std::string screen = capture();
    const std::string directory = run_output("cd '" + dir_ + "' && pwd -P");
    const size_t at = screen.find(directory + ">read x");
    ASSERT_NE(at, std::string::npos) << screen;
    ASSERT_GE(at, 2u) << screen;
    // The prompt: the host's drive letter and colon, the directory and ">".
    const std::string prompt = screen.substr(at - 2, 2) + directory + ">";
    const std::string expected =
        prompt + "read x; echo MARK-$x-$((6*7))\ntyped\nMARK-typed-42\n" + prompt;
    EXPECT_EQ(screen.substr(at - 2, expected.size()), expected) << screen;
    EXPECT_EQ(screen.find("\u2554"), std::string::npos) << screen;  // no panel frame
    ASSERT_NO_FATAL_FAILURE(quit_with_f10());
}

}  // namespace

// After the pane was made larger while the program ran, quitting leaves the
// host screen as it was: none of the program's full-width rows shows on it
// (tmux kept a full-width row of a resized alternate screen otherwise).
TEST_F(TerminalSession, QuitAfterAResizeLeavesTheHostScreenClean) {
    const std::string start =
        tmux_ + "new-session -d -s vellum -x 80 -y 25 \"cd '" + dir_ + "' && TERM=screen VELLUM='" +
        dir_ + "/home' '" VELLUM_BIN_DIR "/vellum' /q; echo host-screen-back; sleep 20\"";
    ASSERT_EQ(std::system(start.c_str()), 0);
    ASSERT_TRUE(wait_for("F10Quit")) << capture();
    std::system((tmux_ + "resize-window -t vellum -x 100 -y 30").c_str());
    ASSERT_TRUE(wait_for("100x30 Color")) << capture();
    std::system((tmux_ + "send-keys -t vellum F10").c_str());
    ASSERT_TRUE(wait_for("Quit VELLUM?")) << capture();
    std::system((tmux_ + "send-keys -t vellum y").c_str());
    ASSERT_TRUE(wait_for("host-screen-back")) << capture();
    const std::string screen = capture();
    EXPECT_NE(screen.find("Launching VELLUM"), std::string::npos) << screen;
    for (const char* text : {"100x30 Color", "F10Quit", "Quit VELLUM?", "\u2550\u2550\u2550"})
        EXPECT_EQ(screen.find(text), std::string::npos) << text << "\n" << screen;
}
