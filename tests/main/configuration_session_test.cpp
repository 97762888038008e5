// The configuration dialog (Alt-F6) through vellum in script mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "frame_check.h"
#include "session_fixture.h"

namespace {

// Keys that open the Visual Options page and move to its "Fkey bar" box.
constexpr const char* kToKeyBarBox =
    "key Alt-F6\nkey 3\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\n";

class ConfigurationSession : public vellum::testing::SessionTest {
  protected:
    bool shows(const std::string& label, const std::string& text) const {
        return snapshot(label).find(text) != std::string::npos;
    }
    std::string ini_path() const { return dir_ + "/home/VELLUM.INI"; }
};

TEST_F(ConfigurationSession, AreaListAndPagesWrapWithNextAndPrev) {
    ASSERT_EQ(run("key Ctrl-Y\nkey Alt-F6\nsnap list\nkey 1\nsnap first\nkey P\nsnap last\n"
                  "key N\nsnap again\nkey N\nsnap second\nkey Esc\nkey Esc\n",
                  "/q"),
              0)
        << err_;
    EXPECT_TRUE(shows("list", " Program Configuration ")) << snapshot("list");
    EXPECT_TRUE(shows("list", "Select area to change"));
    EXPECT_TRUE(shows("list", "A - Disassembler Options"));
    EXPECT_TRUE(shows("list", "F9 SetDefault"));
    EXPECT_TRUE(shows("first", " Editors & Viewers ")) << snapshot("first");
    EXPECT_TRUE(shows("first", "Use external HEX editor :"));
    EXPECT_TRUE(shows("last", " Other Settings ")) << snapshot("last");
    EXPECT_TRUE(shows("last", "Auto-save settings on exit"));
    EXPECT_TRUE(shows("again", " Editors & Viewers "));
    EXPECT_TRUE(shows("second", " Keyboard & Mouse ")) << snapshot("second");
}

TEST_F(ConfigurationSession, OkSurvivesARestartAndCancelLeavesIt) {
    // Cancel on the page, then Ok in the list: nothing changed.
    ASSERT_EQ(run(std::string("key Ctrl-Y\n") + kToKeyBarBox + "key Space\nkey Esc\nkey O\n", "/q"),
              0)
        << err_;
    ASSERT_EQ(run("key Ctrl-Y\nkey Alt-F6\nkey 3\nsnap kept\n", "/q"), 0) << err_;
    EXPECT_TRUE(shows("kept", "[x] Fkey bar")) << snapshot("kept");
    // Ok on the page, Cancel in the list, its question answered Yes:
    // nothing changed either.
    ASSERT_EQ(run(std::string("key Ctrl-Y\n") + kToKeyBarBox +
                      "key Space\nkey Enter\nkey Esc\nsnap discard\nkey Y\n",
                  "/q"),
              0)
        << err_;
    EXPECT_TRUE(shows("discard", "Drop the changes made to the settings?")) << snapshot("discard");
    ASSERT_EQ(run("key Ctrl-Y\nkey Alt-F6\nkey 3\nsnap kept\n", "/q"), 0) << err_;
    EXPECT_TRUE(shows("kept", "[x] Fkey bar")) << snapshot("kept");
    // Ok twice: the bar goes at once and stays off in the next run.
    ASSERT_EQ(run(std::string("key Ctrl-Y\n") + kToKeyBarBox +
                      "key Space\nsnap off\nkey Enter\nkey O\nsnap applied\n",
                  "/q"),
              0)
        << err_;
    EXPECT_TRUE(shows("off", "[ ] Fkey bar")) << snapshot("off");
    EXPECT_FALSE(shows("applied", "F5 Copy Files")) << snapshot("applied");
    ASSERT_EQ(run("key Ctrl-Y\nsnap start\nkey Alt-F6\nkey 3\nsnap changed\n", "/q"), 0) << err_;
    EXPECT_FALSE(shows("start", "F5 Copy Files")) << snapshot("start");
    EXPECT_TRUE(shows("changed", "[ ] Fkey bar")) << snapshot("changed");
}

TEST_F(ConfigurationSession, EscWithChangesAsksAndNoGoesBackToTheList) {
    // The bar switched off on its page; Esc in the list asks, No returns to
    // the list, whose Ok then keeps the change. Without changes Esc asks
    // nothing.
    ASSERT_EQ(run(std::string("key Ctrl-Y\n") + kToKeyBarBox +
                      "key Space\nkey Enter\nkey Esc\nsnap ask\nkey N\nsnap back\nkey O\n"
                      "snap applied\nkey Alt-F6\nkey Esc\nsnap plain\n",
                  "/q"),
              0)
        << err_;
    EXPECT_TRUE(shows("ask", " Discard Changes ")) << snapshot("ask");
    EXPECT_TRUE(shows("back", "Select area to change")) << snapshot("back");
    EXPECT_FALSE(shows("back", " Discard Changes ")) << snapshot("back");
    EXPECT_FALSE(shows("applied", "F5 Copy Files")) << snapshot("applied");
    EXPECT_FALSE(shows("plain", " Discard Changes ")) << snapshot("plain");
    EXPECT_FALSE(shows("plain", "Select area to change")) << snapshot("plain");
}

TEST_F(ConfigurationSession, PageCancelUndoesOnlyThatPage) {
    // Visual Options: the bar off; Next to Image Creation: "Append error
    // block" on, then Cancel there; Ok in the list.
    ASSERT_EQ(run(std::string("key Ctrl-Y\n") + kToKeyBarBox +
                      "key Space\nkey N\nkey Tab\nkey Space\nsnap append\nkey Esc\nkey O\n"
                      "key Alt-F6\nkey 3\nsnap visual\nkey Esc\nkey 4\nsnap image\n"
                      "key Esc\nkey Esc\n",
                  "/q"),
              0)
        << err_;
    EXPECT_TRUE(shows("append", "[x] Append error block")) << snapshot("append");
    EXPECT_TRUE(shows("visual", "[ ] Fkey bar")) << snapshot("visual");
    EXPECT_TRUE(shows("image", "[ ] Append error block")) << snapshot("image");
}

TEST_F(ConfigurationSession, PathPromptWithOkRedrawsThePrompt) {
    ASSERT_EQ(run("key Ctrl-Y\nsnap before\nkey Alt-F6\nkey 3\nkey Tab\nkey Tab\nkey Tab\n"
                  "key Tab\nkey Tab\nkey Space\nkey Enter\nkey O\nsnap after\n",
                  "/q"),
              0)
        << err_;
    EXPECT_TRUE(shows("before", prompt_)) << snapshot("before");
    EXPECT_FALSE(shows("after", prompt_)) << snapshot("after");
}

TEST_F(ConfigurationSession, RestoreDefaultsKeepsHeightAndColourMode) {
    // Colour mode to Mono and the bar off, then F9 and Yes.
    ASSERT_EQ(run("key Ctrl-Y\nkey Alt-F6\nkey 3\nkey Tab\nkey Down\nkey Space\nkey Tab\nkey "
                  "Tab\nkey Tab\n"
                  "key Tab\nkey Tab\nkey Space\nsnap changed\nkey Enter\nkey F9\nsnap ask\nkey y\n"
                  "key 3\nsnap visual\nkey Esc\nkey Esc\n",
                  "/q"),
              0)
        << err_;
    EXPECT_TRUE(shows("changed", "[ ] Fkey bar")) << snapshot("changed");
    EXPECT_TRUE(shows("changed", "(\u2022) Mono/Laptop")) << snapshot("changed");
    EXPECT_TRUE(shows("ask", " Restore Defaults ")) << snapshot("ask");
    EXPECT_TRUE(shows("ask", "Restore all the program settings back to default?"));
    EXPECT_TRUE(shows("visual", "(\u2022) Mono/Laptop")) << snapshot("visual");
    EXPECT_TRUE(shows("visual", "[x] Fkey bar")) << snapshot("visual");
}

TEST_F(ConfigurationSession, SwitchingAutoSaveOffWritesTheFileAtOnce) {
    ASSERT_EQ(run("key Ctrl-Y\nkey Alt-F6\nkey B\nsnap other\nkey Space\nkey Enter\nkey O\n", "/q"),
              0)
        << err_;
    EXPECT_TRUE(shows("other", "[x] Auto-save settings on exit")) << snapshot("other");
    struct stat st = {};
    EXPECT_EQ(stat(ini_path().c_str(), &st), 0) << out_;
    // Not by the exit: saving there is off now.
    EXPECT_EQ(out_.find("Saving program settings"), std::string::npos) << out_;
    ASSERT_EQ(run("key Ctrl-Y\nkey Alt-F6\nkey B\nsnap other\nkey Esc\nkey Esc\n", "/q"), 0)
        << err_;
    EXPECT_TRUE(shows("other", "[ ] Auto-save settings on exit")) << snapshot("other");
}

}  // namespace

namespace {

// Every page at 80x25: no item runs over a group's frame, no group sits on
// the button separator, and no two items touch.
TEST_F(ConfigurationSession, EveryPageKeepsItsItemsInsideTheirFrames) {
    const std::string keys = "123456789AB";
    std::string script = "key Ctrl-Y\nkey Alt-F6\n";
    for (const char key : keys) {
        script += std::string("key ") + key + "\nsnap page" + key + "\nkey Esc\n";
    }
    script += "key Esc\n";
    ASSERT_EQ(run(script, "/q"), 0) << err_;
    for (const char key : keys) {
        const std::string page = snapshot(std::string("page") + key);
        ASSERT_FALSE(page.empty()) << key;
        EXPECT_EQ(vellum::testing::broken_frame(page, vellum::testing::kSingleFrame), "")
            << "page " << key << "\n"
            << page;
        EXPECT_EQ(page.find("]["), std::string::npos) << page;
        EXPECT_EQ(page.find("exit["), std::string::npos) << page;
    }
    EXPECT_TRUE(shows("page8", "Use CRSR-LEFT/RIGHT navigation")) << snapshot("page8");
    EXPECT_TRUE(shows("page5", " Convert Default Type ")) << snapshot("page5");
}

}  // namespace
