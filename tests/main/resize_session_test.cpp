// A terminal resized while a menu or a dialog is open: once it closes, the
// main screen must be the one a resize with nothing open gives.
#include <gtest/gtest.h>

#include <string>

#include "tests/main/session_fixture.h"

namespace {

class ResizeSession : public vellum::testing::SessionTest {
  protected:
    // The screen after `script`, which ends with the snapshot "after".
    std::string after(const std::string& script) {
        EXPECT_EQ(run(script, "/q"), 0) << err_;
        return snapshot("after");
    }
};

struct ResizeCase {
    const char* name;
    const char* open;   // keys that open something
    const char* close;  // keys that close it again
};

class ResizeWhileOpen : public ResizeSession, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeWhileOpen, LeavesTheSameScreenAsAResizeWithNothingOpen) {
    const ResizeCase& c = GetParam();
    for (const char* size : {"100 30", "80 25\nresize 64 20"}) {
        const std::string plain = after(std::string("resize ") + size + "\nsnap after\n");
        ASSERT_FALSE(plain.empty());
        const std::string opened =
            after(std::string(c.open) + "resize " + size + "\n" + c.close + "snap after\n");
        EXPECT_EQ(opened, plain) << c.name << " at " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Main, ResizeWhileOpen,
    ::testing::Values(ResizeCase{"menu", "key F9\n", "key Esc\n"},
                      ResizeCase{"pulled-down menu", "key F9\nkey Down\n", "key Esc\n"},
                      ResizeCase{"select box", "key Grey+\n", "key Esc\n"},
                      ResizeCase{"select box typed into", "key Grey+\n", "type ab\nkey Esc\n"},
                      ResizeCase{"quit question", "key F10\n", "key n\n"}));

// Shrunk to 20 x 5 and grown back while a box waits for its answer: the
// screen and the box are drawn again, as they were before.
class ResizeUnderABox : public ResizeSession, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeUnderABox, TheScreenAndTheBoxComeBackAtTheNewSize) {
    const ResizeCase& c = GetParam();
    ASSERT_EQ(run(std::string("key Esc\n") + c.open +
                      "snap before\nresize 20 5\nsnap small\nresize 80 25\nsnap back\n" + c.close +
                      "snap closed\nresize 20 5\nresize 80 25\nsnap plain\n",
                  "/q"),
              0)
        << err_;
    const std::string before = snapshot("before");
    ASSERT_NE(before.find(c.name), std::string::npos) << before;
    EXPECT_EQ(snapshot("back"), before) << c.name;
    // At 20 x 5 the box, centred or cut, is there too.
    EXPECT_NE(snapshot("small").find(std::string(c.name).substr(0, 6)), std::string::npos)
        << snapshot("small");
    EXPECT_EQ(snapshot("closed"), snapshot("plain")) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Main, ResizeUnderABox,
                         ::testing::Values(ResizeCase{" Quit? ", "key F10\n", "key n\n"},
                                           ResizeCase{" Change Drive ", "key Alt-F1\n",
                                                      "key Esc\n"}));

// A resize that ends the screen saver while a menu is open: the menu comes
// back over the screen it covered, as after a resize with no saver running.
TEST_F(ResizeSession, ResizeDuringTheScreenSaverBringsTheScreenBack) {
    const std::string plain = after("wait 400000\nkey Esc\nkey F9\nresize 100 30\nsnap after\n");
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(after("key F9\nwait 400000\nresize 100 30\nsnap after\n"), plain);
}

// A resize is no key: the welcome box stays until one comes, and that key is
// then passed on as usual.
TEST_F(ResizeSession, TheWelcomeBoxOutlivesAResize) {
    ASSERT_EQ(run("resize 100 30\nsnap resized\nkey x\nsnap typed\n"), 0) << err_;
    EXPECT_NE(snapshot("resized").find(" Welcome To... "), std::string::npos)
        << snapshot("resized");
    const std::string typed = snapshot("typed");
    EXPECT_EQ(typed.find(" Welcome To... "), std::string::npos) << typed;
    EXPECT_NE(typed.find(prompt_ + "x\n"), std::string::npos) << typed;
}

// The terminal's size is the user's once they changed it: quitting must not
// ask the terminal to go back to the height the program started with.
TEST_F(ResizeSession, QuitAfterTheUserResizedLeavesTheTerminalAlone) {
    ASSERT_EQ(run("resize 100 30\nkey F10\nkey y\n", "/q /log"), 0) << err_;
    const std::string trace = trace_file();
    ASSERT_NE(trace.find("EXIT routine started"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("Changing video height"), std::string::npos) << trace;
}

}  // namespace
