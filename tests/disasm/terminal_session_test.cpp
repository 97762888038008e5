// Shift-F4 in a real terminal: vellum in a tmux pane starts the disassembler
// through the loader and comes back to the panels.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

// Each test gets a temporary directory with a private home, a working directory and a tmux socket.
// The tmux server it starts is therefore separate from any other tmux on the machine, and TearDown
// kills it.
class DisasmTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping here leaves tmux_ empty, and TearDown checks for that before it runs
        // kill-server.
        if (!vellum::testing::have_tool("tmux")) {
            GTEST_SKIP() << "tmux missing";
        }
        ASSERT_TRUE(temp_.valid());
        dir_ = temp_.path();
        // home is handed to vellum through the VELLUM variable when the session starts; w becomes
        // its working directory and holds the program file.
        mkdir((dir_ + "/home").c_str(), 0700);
        mkdir((dir_ + "/w").c_str(), 0755);
        // -f /dev/null keeps any user tmux configuration out. Every later tmux command appends to
        // this prefix, so all of them reach the server on the socket inside the temp directory.
        tmux_ = "tmux -f /dev/null -S '" + dir_ + "/socket' ";
    }
    void TearDown() override {
        if (!tmux_.empty()) {
            // Runs even when an assertion ended the test early, so no session with vellum is left
            // behind. Output is discarded because the server may already have exited after
            // quitting.
            std::system((tmux_ + "kill-server > /dev/null 2>&1").c_str());
        }
    }
    std::string screen() {
        std::string text;
        // capture-pane -p prints the visible cells of the pane as plain text. A failed popen
        // yields an empty string, which makes shows() keep polling until it gives up.
        FILE* pipe = popen((tmux_ + "capture-pane -p -t vellum").c_str(), "r");
        if (pipe == nullptr) {
            return text;
        }
        char buffer[4096];
        std::size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            text.append(buffer, n);
        }
        pclose(pipe);
        return text;
    }
    // Polls until `text` shows; the limit only keeps a broken run from hanging.
    bool shows(const std::string& text) {
        // 600 polls 50 ms apart allow about 30 seconds.
        for (int i = 0; i < 600; ++i) {
            if (screen().find(text) != std::string::npos) {
                return true;
            }
            usleep(50 * 1000);
        }
        return false;
    }
    void keys(const std::string& names) {
        // names goes through the shell unquoted, so one call can send several space-separated tmux
        // key names, e.g. "Home Down S-F4" sends three keys.
        std::system((tmux_ + "send-keys -t vellum " + names).c_str());
    }

    vellum::testing::TempDir temp_;
    std::string dir_;
    std::string tmux_;
};

TEST_F(DisasmTerminal, ShiftF4AndBack) {
    // The panel lists this file as p with type prg, and its disassembly is expected to contain
    // "jsr chrout" further down.
    std::ofstream(dir_ + "/w/p.prg", std::ios::binary)
        << std::string("\x01\x08\xA9\x00\x20\xD2\xFF\x60", 8);
    // The pane is 80 by 25. VELLUM_BIN_DIR is a string macro joined to the literals around it, and
    // TERM and VELLUM are set only for the vellum process.
    const std::string start = tmux_ + "new-session -d -s vellum -x 80 -y 25 \"cd '" + dir_ +
                              "/w' && TERM=screen VELLUM='" + dir_ +
                              "/home' '" VELLUM_BIN_DIR "/vellum' /Q\"";
    // new-session -d returns once the session exists, not once vellum has drawn, which is why each
    // check below polls.
    ASSERT_EQ(std::system(start.c_str()), 0);
    ASSERT_TRUE(shows("p        prg")) << screen();
    // Moves the cursor from the top entry one row down to the file; S-F4 is tmux's name for
    // Shift-F4.
    keys("Home Down S-F4");
    // The home directory is fresh, so a first-run notice appears. The first Enter passes it and
    // the second passes the config dialog.
    ASSERT_TRUE(shows("This is the first time")) << screen();
    keys("Enter");
    ASSERT_TRUE(shows("Disassembler Config")) << screen();
    keys("Enter");
    ASSERT_TRUE(shows("Disassemble 6502 (beta)")) << screen();
    EXPECT_NE(screen().find("jsr chrout"), std::string::npos) << screen();
    keys("F10");
    ASSERT_TRUE(shows("Save the overview (.OVV) file?")) << screen();
    // Answering y writes p.OVV next to the program, and the stat below checks for it.
    keys("y");
    // The disassembler has a bar of its own: the main screen's cells tell it is back.
    ASSERT_TRUE(shows("F5 Copy Files")) << screen();
    EXPECT_EQ(screen().find("Disassemble 6502"), std::string::npos) << screen();
    struct stat st {};
    // stat returns 0 only when the file exists.
    EXPECT_EQ(stat((dir_ + "/w/p.OVV").c_str(), &st), 0);
    // F10 on the panels asks to quit, and y ends vellum, so the pane closes before TearDown kills
    // the server.
    keys("F10");
    ASSERT_TRUE(shows("Quit VELLUM?")) << screen();
    keys("y");
}

}  // namespace
