// The panel layout editor (1047) through vellum in script mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "frame_check.h"
#include "session_fixture.h"

namespace {

// The Options menu's "pAnel layout..." item.
constexpr const char* kOpenEditor = "key F9\nkey Right\nkey Right\nkey Right\nkey Right\ntype a\n";

// Session tests of the panel layout editor, driven by key scripts and checked through the
// snapshots a script saves by label.
class LayoutEditorSession : public vellum::testing::SessionTest {
  protected:
    // True when the snapshot saved under label contains text.
    bool shows(const std::string& label, const std::string& text) const {
        return snapshot(label).find(text) != std::string::npos;
    }
    // One F4 placement using the keys 1 and 3. The first test repeats it to count columns against
    // the editor's limit.
    static std::string place_attribute_column() { return "key F4\nkey 1\nkey 3\n"; }
};

// The script clears the panel with F12 and confirms with y, places eight columns, and tries a
// ninth. Enter dismisses the refusal, F10 leaves the editor, and y keeps the change.
TEST_F(LayoutEditorSession, NinthColumnIsRefusedAndAKeptChangeSurvives) {
    std::string script = std::string("key Ctrl-Y\n") + kOpenEditor + "snap editor\n" +
                         "key F12\nsnap clear\nkey y\n";
    for (int i = 0; i < 8; ++i)
        script += place_attribute_column();
    script += "snap eight\n" + place_attribute_column() + "snap ninth\nkey Enter\n" +
              "key F10\nsnap changed\nkey y\nsnap after\n";
    ASSERT_EQ(run(script, "/q"), 0) << err_;
    EXPECT_TRUE(shows("editor", " Panel Layout Editor ")) << snapshot("editor");
    EXPECT_TRUE(shows("editor", "DOS standard"));
    EXPECT_TRUE(shows("editor", "F4 PlaceObjct"));
    EXPECT_TRUE(shows("editor", "F12ClearPanel"));
    EXPECT_TRUE(shows("clear", " Clear Panel ")) << snapshot("clear");
    EXPECT_TRUE(shows("clear", "Clear the whole panel (and start over)?"));
    EXPECT_TRUE(shows("ninth", "Can't place more than 8 columns of data!")) << snapshot("ninth");
    EXPECT_TRUE(shows("changed", " Panel Layout Changed ")) << snapshot("changed");
    EXPECT_TRUE(shows("changed", "Some panel layouts have changed..."));
    EXPECT_TRUE(shows("changed", "Retain the new panel layout?"));
    // The panels follow at once: no titles are left.
    EXPECT_FALSE(shows("after", "Name   Ext")) << snapshot("after");

    struct stat st = {};
    // Keeping the layout writes VELLUM.PAN under the session's home directory; the test expects
    // exactly 516 bytes.
    ASSERT_EQ(stat((dir_ + "/home/VELLUM.PAN").c_str(), &st), 0) << out_;
    EXPECT_EQ(st.st_size, 516);
    // A second run starts from the saved file, so the column titles stay gone.
    ASSERT_EQ(run("key Ctrl-Y\nsnap next\n", "/q"), 0) << err_;
    EXPECT_FALSE(shows("next", "Name   Ext")) << snapshot("next");
}

// After clearing and leaving with Esc, answering n drops the change and the default titles return.
TEST_F(LayoutEditorSession, DroppedChangesLeaveTheLayouts) {
    ASSERT_EQ(run(std::string("key Ctrl-Y\n") + kOpenEditor +
                      "key F12\nkey y\nkey Esc\nsnap changed\nkey n\nsnap after\n",
                  "/q"),
              0)
        << err_;
    EXPECT_TRUE(shows("changed", "Retain the new panel layout?")) << snapshot("changed");
    EXPECT_TRUE(shows("after", "Name   Ext")) << snapshot("after");
}

// F2 opens the list of layouts, and key 6 selects the entry shown as ARC/SDA standard.
TEST_F(LayoutEditorSession, SelectNewLayoutListsTheTen) {
    ASSERT_EQ(run(std::string("key Ctrl-Y\n") + kOpenEditor +
                      "key F2\nsnap list\nkey 6\nsnap sixth\nkey F10\n",
                  "/q"),
              0)
        << err_;
    EXPECT_TRUE(shows("list", " Select New Layout ")) << snapshot("list");
    EXPECT_TRUE(shows("list", "9 - P00/LNX alternate"));
    EXPECT_TRUE(shows("sixth", "ARC/SDA standard")) << snapshot("sixth");
}

// The choice boxes of F4 hold their buttons inside the frame.
TEST_F(LayoutEditorSession, PlaceNewBoxesHoldTheirButtons) {
    ASSERT_EQ(run(std::string("key Ctrl-Y\n") + kOpenEditor +
                      "key F4\nsnap place\nkey 1\nsnap column\nkey Esc\nkey F10\n",
                  "/q"),
              0)
        << err_;
    // broken_frame returns an empty string when the single-line frame is whole, so a non-empty
    // result names where the box is broken.
    for (const char* label : {"place", "column"}) {
        const std::string box = snapshot(label);
        EXPECT_TRUE(box.find("[ Cancel ]") != std::string::npos) << box;
        EXPECT_EQ(vellum::testing::broken_frame(box, vellum::testing::kSingleFrame), "")
            << label << "\n"
            << box;
    }
    EXPECT_TRUE(shows("place", " Place New ")) << snapshot("place");
    EXPECT_TRUE(shows("place", "3 - Line")) << snapshot("place");
}

}  // namespace

namespace {

// Uses the plain fixture; only the files put into the work directory differ.
class HostAliasSession : public vellum::testing::SessionTest {};

// Two long names that once showed alike get aliases of their own.
TEST_F(HostAliasSession, LongNamesShowAliasesInTheDosPanel) {
    // Both long names share their first eight characters and must show as distinct ~1 and ~2
    // aliases. short.prg fits and shows unchanged, and the cut form "many-fil" must not appear.
    // The test does not check which file gets which alias.
    std::ofstream(work_ + "/many-files-2019.d81") << "x";
    std::ofstream(work_ + "/many-files-2020.d81") << "y";
    std::ofstream(work_ + "/short.prg") << "z";
    ASSERT_EQ(run("key Ctrl-Y\nsnap list\n", "/q"), 0) << err_;
    const std::string list = snapshot("list");
    EXPECT_NE(list.find("many-f~1 d81"), std::string::npos) << list;
    EXPECT_NE(list.find("many-f~2 d81"), std::string::npos) << list;
    EXPECT_NE(list.find("short    prg"), std::string::npos) << list;
    EXPECT_EQ(list.find("many-fil d81"), std::string::npos) << list;
}

}  // namespace
