/*
 * Tests HeadlessConsole, which reads scripted input events from a file descriptor and runs on a
 * VirtualClock instead of real time. Script lines give keys, typed text, mouse and resize events,
 * waits, comments and named snapshots. Snapshots append the screen and cursor to
 * settings_.snapshot_path, and the end of the script yields ScriptEnd with one final "end"
 * snapshot. A scripted wait advances virtual time only as far as each wait_input timeout, so a
 * program can give up partway through it. Sharing the descriptor and the clock's shared memory
 * lets a later console resume where an earlier one stopped, and prepare_script_for_children checks
 * a script and hands it on through environment variables.
 */
#include "platform/headless_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/key_codes.h"
#include "platform/script.h"
#include "tests/support/temp_dir.h"

namespace vellum::platform {
namespace {

// A script in a temporary file and a snapshot file next to it.
class HeadlessTest : public ::testing::Test {
  protected:
    // A fixed start of noon on 2000-01-01 gives VirtualTime known calendar fields.
    void SetUp() override {
        ASSERT_TRUE(temp_.valid());
        dir_ = temp_.path();
        settings_.snapshot_path = dir_ + "/snaps.txt";
        parse_iso_time("2000-01-01T12:00:00", settings_.start);
    }
    // The fixture closes the script descriptor. ARestartContinuesScriptAndClock reuses the same
    // descriptor after its first console is destroyed, so the console must not be what closes it.
    void TearDown() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // The temporary ofstream is flushed and closed at the end of its statement, before open reads
    // the file. Only one script per test is tracked in fd_.
    int open_script(const std::string& text) {
        const std::string path = dir_ + "/script";
        std::ofstream(path) << text;
        fd_ = ::open(path.c_str(), O_RDONLY);
        return fd_;
    }
    // Reads the whole snapshot file, giving "" if nothing has been written yet.
    std::string snapshots() const {
        std::ifstream file(settings_.snapshot_path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    vellum::testing::TempDir temp_;
    std::string dir_;
    int fd_ = -1;
    HeadlessSettings settings_;
};

// A 10 by 2 screen makes each snapshot two short rows followed by a cursor line. "snap first"
// shows the "Hi" drawn after the last key was read, so the snapshot is taken when a later
// wait_input reaches that line, not when it is parsed.
TEST_F(HeadlessTest, KeysSnapshotsAndTheEnd) {
    settings_.cols = 10;
    settings_.rows = 2;
    // Typed characters come as their CP437 code and as themselves; one CP437
    // lacks (l with stroke, the euro sign) or has only as a control code (the
    // smiley) has the code '?', a stray byte too.
    HeadlessConsole console(
        open_script(
            "key F1\ntype a\xc3\xa9\xc5\x82\xe2\x82\xac\xe2\x98\xba\xff\n# note\nsnap first\n"),
        false, VirtualClock(), settings_);
    // The type line becomes one key event per character. The "# note" line produces no event.
    EXPECT_EQ(console.wait_input(-1).code, kKeyF1);
    const struct {
        uint16_t code;
        char32_t text;
    } typed[] = {{'a', U'a'},      {0x82, U'\u00e9'}, {'?', U'\u0142'},
                 {'?', U'\u20ac'}, {'?', U'\u263a'},  {'?', U'?'}};
    for (const auto& expected : typed) {
        const InputEvent key = console.wait_input(-1);
        EXPECT_EQ(key.kind, InputKind::Key);
        EXPECT_EQ(key.code, expected.code);
        EXPECT_EQ(key.text, expected.text);
    }
    console.screen().at(0, 0).ch = 'H';
    console.screen().at(1, 0).ch = 'i';
    console.screen().set_cursor(2, 0);
    const InputEvent end = console.wait_input(-1);
    EXPECT_EQ(end.kind, InputKind::ScriptEnd);
    EXPECT_EQ(snapshots(),
              "--- snap first\nHi\n\ncursor 2 0 shown\n--- snap end\nHi\n\ncursor 2 0 shown\n");
    // The end stays the end, with one end snapshot only.
    EXPECT_EQ(console.wait_input(500).kind, InputKind::ScriptEnd);
    // The first and last positions of the end header match, so it was written exactly once.
    EXPECT_EQ(snapshots().find("--- snap end"), snapshots().rfind("--- snap end"));
}

// The 10000 ms wait is served in ten 1000 ms calls that each return None. The Esc key then arrives
// with under 10 ms of extra virtual time.
TEST_F(HeadlessTest, WaitPassesInTheChunksTheProgramWaitsFor) {
    HeadlessConsole console(open_script("wait 10000\nkey Esc\n"), false, VirtualClock(), settings_);
    const int64_t start = console.milliseconds();
    int empty_waits = 0;
    InputEvent event;
    while ((event = console.wait_input(1000)).kind == InputKind::None) {
        ++empty_waits;
        // Stops the loop if the wait never ends.
        ASSERT_LT(empty_waits, 20);
    }
    EXPECT_EQ(empty_waits, 10);
    EXPECT_EQ(event.code, kKeyEsc);
    const int64_t passed = console.milliseconds() - start;
    EXPECT_GE(passed, 10000);
    EXPECT_LT(passed, 10010);
}

// The caller gives up after just over 10000 ms. The remaining scripted wait still has to pass
// before Enter, so at least 15000 ms elapse in all.
TEST_F(HeadlessTest, AWindowTimeoutFiresDuringALongWait) {
    // The program waits in one-second steps and gives up after 10 seconds.
    HeadlessConsole console(open_script("wait 15000\nkey Enter\n"), false, VirtualClock(),
                            settings_);
    const int64_t start = console.milliseconds();
    bool timed_out = false;
    while (true) {
        const InputEvent event = console.wait_input(1000);
        if (event.kind != InputKind::None) {
            break;
        }
        if (console.milliseconds() - start > 10000) {
            timed_out = true;
            break;
        }
    }
    EXPECT_TRUE(timed_out);
    // The rest of the wait still passes before the key.
    EXPECT_EQ(console.wait_input(-1).code, kKeyEnter);
    EXPECT_GE(console.milliseconds() - start, 15000);
}

// A zero timeout returns a ready key but stops before a snapshot line. The snapshot is written
// only by the following blocking call, which then returns 'b'. Of the 100 ms wait, the 50 ms call
// uses half, and the 100 ms call covers the rest and returns 'c'. The final poll sees the end of
// the script without taking it, and a 10 ms wait then delivers ScriptEnd.
TEST_F(HeadlessTest, PollsStopAtWaitsSnapshotsAndTheEnd) {
    HeadlessConsole console(open_script("key a\nsnap s\nkey b\nwait 100\nkey c\n"), false,
                            VirtualClock(), settings_);
    EXPECT_EQ(console.wait_input(0).code, 'a');
    EXPECT_EQ(console.wait_input(0).kind, InputKind::None);
    EXPECT_EQ(snapshots(), "");
    EXPECT_EQ(console.wait_input(-1).code, 'b');
    EXPECT_NE(snapshots().find("--- snap s"), std::string::npos);
    EXPECT_EQ(console.wait_input(0).kind, InputKind::None);
    EXPECT_EQ(console.wait_input(50).kind, InputKind::None);
    EXPECT_EQ(console.wait_input(0).kind, InputKind::None);
    EXPECT_EQ(console.wait_input(100).code, 'c');
    EXPECT_EQ(console.wait_input(0).kind, InputKind::None);  // end of script, not yet taken
    EXPECT_EQ(console.wait_input(10).kind, InputKind::ScriptEnd);
}

TEST_F(HeadlessTest, MouseLines) {
    HeadlessConsole console(
        open_script("mouse press left 3 4\nmouse move left 5 4\nmouse release left 5 4\n"
                    "mouse dblclick right 1 2\n"),
        false, VirtualClock(), settings_);
    InputEvent e = console.wait_input(-1);
    EXPECT_EQ(e.kind, InputKind::Mouse);
    EXPECT_EQ(e.code, kEventMouse);
    EXPECT_EQ(e.action, MouseAction::Press);
    EXPECT_EQ(e.button, kMouseLeft);
    // A press sets the held-button mask, a move keeps it, and a release clears it to 0.
    EXPECT_EQ(e.buttons, kButtonLeftDown);
    EXPECT_EQ(e.col, 3);
    EXPECT_EQ(e.row, 4);
    e = console.wait_input(-1);
    EXPECT_EQ(e.action, MouseAction::Move);
    EXPECT_EQ(e.buttons, kButtonLeftDown);
    EXPECT_EQ(e.col, 5);
    e = console.wait_input(-1);
    EXPECT_EQ(e.action, MouseAction::Release);
    EXPECT_EQ(e.buttons, 0);
    // dblclick expands into press, release, press, release, with a virtual-time gap between the
    // two releases greater than 0 and under 250 ms.
    const MouseAction expected[] = {MouseAction::Press, MouseAction::Release, MouseAction::Press,
                                    MouseAction::Release};
    int64_t first_release = 0;
    for (int i = 0; i < 4; ++i) {
        e = console.wait_input(-1);
        EXPECT_EQ(e.action, expected[i]);
        EXPECT_EQ(e.button, kMouseRight);
        EXPECT_EQ(e.col, 1);
        EXPECT_EQ(e.row, 2);
        if (i == 1) {
            first_release = console.milliseconds();
        }
        if (i == 3) {
            const int64_t gap = console.milliseconds() - first_release;
            EXPECT_GT(gap, 0);
            EXPECT_LT(gap, 250);  // a double click at every double-click setting
        }
    }
}

// A resize line reports the new size in col and row and also resizes the console's screen.
TEST_F(HeadlessTest, ResizeLine) {
    HeadlessConsole console(open_script("resize 100 43\n"), false, VirtualClock(), settings_);
    const InputEvent e = console.wait_input(-1);
    EXPECT_EQ(e.kind, InputKind::Resize);
    EXPECT_EQ(e.col, 100);
    EXPECT_EQ(e.row, 43);
    EXPECT_EQ(console.screen().cols(), 100);
    EXPECT_EQ(console.screen().rows(), 43);
}

TEST_F(HeadlessTest, ARestartContinuesScriptAndClock) {
    // A zeroed shared block. Both consoles build their VirtualClock over it, so the second starts
    // at the first's time.
    unsigned char shared[VirtualClock::kSharedSize] = {};
    const int fd = open_script("key a\nwait 3000\nkey b\n");
    {
        HeadlessConsole first(fd, false, VirtualClock(shared), settings_);
        EXPECT_EQ(first.wait_input(-1).code, 'a');
        // Uses 1000 ms of the 3000 ms wait before the first console is destroyed.
        EXPECT_EQ(first.wait_input(1000).kind, InputKind::None);  // one second of three
    }
    HeadlessConsole second(fd, false, VirtualClock(shared), settings_);
    EXPECT_GE(second.milliseconds(), 1000);
    EXPECT_EQ(second.wait_input(-1).code, 'b');
    // The second console waits out the remaining 2000 ms, not a fresh 3000, so 'b' arrives between
    // 3000 and 3010 ms.
    EXPECT_GE(second.milliseconds(), 3000);
    EXPECT_LT(second.milliseconds(), 3010);
}

TEST_F(HeadlessTest, VirtualTime) {
    HeadlessConsole console(open_script(""), false, VirtualClock(), settings_);
    std::tm now = console.local_time();
    // tm_year counts from 1900, so 2000 is 100. After 90 s the clock reads 12:01:30.
    EXPECT_EQ(now.tm_year, 100);
    EXPECT_EQ(now.tm_hour, 12);
    EXPECT_EQ(now.tm_min, 0);
    console.sleep_ms(90 * 1000);
    now = console.local_time();
    EXPECT_EQ(now.tm_min, 1);
    EXPECT_EQ(now.tm_sec, 30);
    // A loop that counts clock reads until 18 ticks pass comes to an end.
    const uint32_t start = console.ticks();
    long reads = 0;
    while (console.ticks() - start < 18 && reads < 400000000L) {
        ++reads;
    }
    EXPECT_LT(reads, 400000000L);
    EXPECT_GT(reads, 1000);
}

}  // namespace
}  // namespace vellum::platform

namespace vellum::platform {
namespace {

// The loader's preparation: a bad script is refused before anything runs; a
// good one is shared with the processes that follow through its descriptor.
TEST_F(HeadlessTest, PreparedScriptIsSharedByLaterConsoles) {
    const std::string path = dir_ + "/script";
    std::string error;
    ::setenv("VELLUM_SCRIPT", (dir_ + "/none").c_str(), 1);
    // The script path points at a file that does not exist, so preparation fails with a "cannot
    // open script" message.
    EXPECT_EQ(prepare_script_for_children(error), -1);
    EXPECT_NE(error.find("cannot open script"), std::string::npos) << error;

    std::ofstream(path) << "key a\nbogus line\n";
    ::setenv("VELLUM_SCRIPT", path.c_str(), 1);
    error.clear();
    EXPECT_EQ(prepare_script_for_children(error), -1);
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;

    std::ofstream(path) << "key a\nkey b\n";
    ::setenv("VELLUM_SNAPSHOT", settings_.snapshot_path.c_str(), 1);
    // On success the descriptors for the script and the clock are published in VELLUM_SCRIPT_FD
    // and VELLUM_CLOCK_FD.
    ASSERT_EQ(prepare_script_for_children(error), 0) << error;
    const char* fd_text = std::getenv("VELLUM_SCRIPT_FD");
    ASSERT_NE(fd_text, nullptr);
    ASSERT_NE(std::getenv("VELLUM_CLOCK_FD"), nullptr);
    {
        // The first console reads 'a' and is destroyed at the end of the block. open_console then
        // picks up the same script and continues with 'b' and the end.
        std::unique_ptr<Console> first = open_headless_console(error);
        ASSERT_NE(first, nullptr) << error;
        EXPECT_TRUE(first->is_headless());
        EXPECT_EQ(first->wait_input(-1).code, 'a');
    }
    std::unique_ptr<Console> second = open_console(error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_EQ(second->wait_input(-1).code, 'b');
    EXPECT_EQ(second->wait_input(-1).kind, InputKind::ScriptEnd);
    ::close(std::atoi(fd_text));
    ::close(std::atoi(std::getenv("VELLUM_CLOCK_FD")));
    // Clears the variables so later tests in the same process do not pick up this script.
    for (const char* name :
         {"VELLUM_SCRIPT", "VELLUM_SCRIPT_FD", "VELLUM_CLOCK_FD", "VELLUM_SNAPSHOT"}) {
        ::unsetenv(name);
    }
}

}  // namespace
}  // namespace vellum::platform
