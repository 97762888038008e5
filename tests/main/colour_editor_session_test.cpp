// The colour scheme editor through vellum in script mode: Ok keeps a change
// across a restart (through the .CLR file), Cancel and Esc leave the old one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings_files.h"
#include "session_fixture.h"
#include "ui/colours.h"

namespace {

class ColourEditorSession : public vellum::testing::SessionTest {
  protected:
    // The colour file's sets after the last run; false when it does not read.
    bool saved_colours(vellum::config::ColourBytes& colours) const {
        const std::string clr = vellum::testing::read_file(dir_ + "/home/VELLUM.CLR");
        const std::vector<uint8_t> bytes(clr.begin(), clr.end());
        return vellum::config::decode_colours(bytes, colours) == vellum::config::ReadStatus::kRead;
    }
    bool shows(const std::string& label, const std::string& text) const {
        return snapshot(label).find(text) != std::string::npos;
    }
};

TEST_F(ColourEditorSession, OkSurvivesARestartAndCancelKeepsTheOldColours) {
    // Index 0 is 1B by default: Right makes its foreground C.
    ASSERT_EQ(
        run("key Ctrl-Y\nkey Ctrl-F6\nsnap editor\nkey Right\nsnap changed\nkey Enter\n", "/q"), 0)
        << err_;
    EXPECT_TRUE(shows("editor", "Color Scheme")) << snapshot("editor");
    EXPECT_TRUE(shows("editor", "Panel file")) << snapshot("editor");
    EXPECT_TRUE(shows("editor", "Attribute: 1B")) << snapshot("editor");
    EXPECT_TRUE(shows("changed", "Attribute: 1C")) << snapshot("changed");
    vellum::config::ColourBytes colours = {};
    ASSERT_TRUE(saved_colours(colours));
    EXPECT_EQ(colours[0], 0x1C);
    EXPECT_EQ(colours[1], vellum::ui::kDefaultColourSet[1]);
    EXPECT_EQ(colours[vellum::ui::kColourCount], vellum::ui::kDefaultMonochromeSet[0]);

    // The next run starts with it; a change left with Esc is dropped.
    ASSERT_EQ(run("key Ctrl-Y\nkey Ctrl-F6\nsnap kept\nkey Right\nkey b\nsnap edited\nkey "
                  "Esc\nkey Ctrl-F6\nsnap after\nkey Esc\n",
                  "/q"),
              0)
        << err_;
    EXPECT_TRUE(shows("kept", "Attribute: 1C")) << snapshot("kept");
    EXPECT_TRUE(shows("edited", "Attribute: 9D")) << snapshot("edited");
    EXPECT_TRUE(shows("after", "Attribute: 1C")) << snapshot("after");
    ASSERT_TRUE(saved_colours(colours));
    EXPECT_EQ(colours[0], 0x1C);
}

TEST_F(ColourEditorSession, DefaultsAndTheMonochromeSet) {
    // S edits the other set; D puts both back to the built-in ones.
    ASSERT_EQ(run("key Ctrl-Y\nkey Ctrl-F6\nkey s\nsnap mono\nkey Right\nkey Enter\n", "/q"), 0)
        << err_;
    EXPECT_TRUE(shows("mono", "Set: Monochrome")) << snapshot("mono");
    vellum::config::ColourBytes colours = {};
    ASSERT_TRUE(saved_colours(colours));
    EXPECT_EQ(colours[0], vellum::ui::kDefaultColourSet[0]);
    EXPECT_EQ(colours[vellum::ui::kColourCount], 0x08);

    ASSERT_EQ(run("key Ctrl-Y\nkey Ctrl-F6\nkey d\nkey Enter\n", "/q"), 0) << err_;
    ASSERT_TRUE(saved_colours(colours));
    EXPECT_EQ(colours[vellum::ui::kColourCount], vellum::ui::kDefaultMonochromeSet[0]);
}

}  // namespace
