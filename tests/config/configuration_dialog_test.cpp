// The configuration dialog's change flags and Restore Defaults.
#include "config/configuration_dialog.h"

#include <gtest/gtest.h>

namespace vellum::config {
namespace {

// Each row clears one option from an all-ones config and expects exactly its flag. For put_back
// rows the call writes the option back to 1 in `after`, while the other rows keep the new value.
TEST(ConfigurationFlags, EachChangeSetsItsFlagAndToggledOptionsGoBack) {
    using loader::Option;
    const struct {
        size_t option;
        uint8_t value;
        uint16_t flag;
        bool put_back;
    } cases[] = {
        {static_cast<size_t>(Option::ShowHidden), 0, kChangeReadPanels, false},
        {static_cast<size_t>(Option::AltLayoutDisk), 0, kChangePanelDisplay, false},
        {static_cast<size_t>(Option::ColourMode), 0, kChangeColourMode, false},
        {static_cast<size_t>(Option::FullScreen), 0, kChangeFullScreen, true},
        {static_cast<size_t>(Option::PathPrompt), 0, kChangePathPrompt, true},
        {static_cast<size_t>(Option::KeyBar), 0, kChangeKeyBar, true},
        {static_cast<size_t>(Option::TallCursor), 0, kChangeTallCursor, true},
        {static_cast<size_t>(Option::ShowVideoMode), 0, kChangeShowMode, true},
        {static_cast<size_t>(Option::FileInfoLine), 0, kChangeStatusLines, false},
        {static_cast<size_t>(Option::ScrollBar), 0, kChangeScrollBars, false},
    };
    for (const auto& c : cases) {
        ConfigValues before;
        before.options.fill(1);
        ConfigValues after = before;
        after.options[c.option] = c.value;
        EXPECT_EQ(compute_change_flags(before, after, 25), c.flag) << c.option;
        EXPECT_EQ(after.options[c.option], c.put_back ? 1 : c.value) << c.option;
    }
    // Default-built values. The ScreenRows option is compared against the row count passed as the
    // third argument, so 25 against 25 raises nothing and 50 raises kChangeScreenHeight.
    ConfigValues before;
    ConfigValues after = before;
    after.options[static_cast<size_t>(Option::ScreenRows)] = 25;
    EXPECT_EQ(compute_change_flags(before, after, 25), 0);  // already 25 rows
    after.options[static_cast<size_t>(Option::ScreenRows)] = 50;
    EXPECT_EQ(compute_change_flags(before, after, 25), kChangeScreenHeight);
    after = before;
    // One mirrored setting can raise two flags: the clock change also asks for the panel display
    // to be redrawn.
    after.mirrored.clock_24_hour = 1;
    EXPECT_EQ(compute_change_flags(before, after, 25), kChangeClock | kChangePanelDisplay);
    after = before;
    after.file_filters[1] = "*.D64";
    EXPECT_EQ(compute_change_flags(before, after, 25), kChangeReadPanels);
    after = before;
    // FullScreen is 0 on both sides, so it is not a change; only PanelHeight counts.
    after.options[static_cast<size_t>(Option::PanelHeight)] = 50;
    after.options[static_cast<size_t>(Option::FullScreen)] = 0;
    before.options[static_cast<size_t>(Option::FullScreen)] = 0;
    EXPECT_EQ(compute_change_flags(before, after, 25), kChangePanelHeight);
}

// ScreenRows and ColourMode keep their 7, while other options, the filters and the mirrored
// settings go back to their defaults.
TEST(ConfigurationDefaults, RestoreKeepsHeightAndColourMode) {
    ConfigValues v;
    v.options.fill(7);
    v.file_filters = {"*.PRG", "*.SEQ"};
    v.mirrored.repeat_rate = 30;
    restore_default_values(v);
    const auto& defaults = loader::option_defaults();
    EXPECT_EQ(v.options[static_cast<size_t>(loader::Option::ScreenRows)], 7);
    EXPECT_EQ(v.options[static_cast<size_t>(loader::Option::ColourMode)], 7);
    EXPECT_EQ(v.options[static_cast<size_t>(loader::Option::SaveOnExit)],
              defaults[static_cast<size_t>(loader::Option::SaveOnExit)]);
    EXPECT_EQ(v.file_filters[0], "");
    EXPECT_EQ(v.mirrored.repeat_rate, loader::MirroredSettings{}.repeat_rate);
}

}  // namespace
}  // namespace vellum::config
