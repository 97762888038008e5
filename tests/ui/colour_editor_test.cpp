// The colour scheme editor's keys on its working state.
#include "ui/colour_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/key_codes.h"

namespace {

using vellum::ui::colour_editor_key;
using vellum::ui::ColourEditorState;
using vellum::ui::ColourEditorStep;
using vellum::ui::edited_attribute;
using vellum::ui::kColourCount;

// Puts the cursor on entry 5 of the first set, so each case edits one known slot while slot
// kColourCount + 5 of the second set must stay 0.
ColourEditorState state_with(uint8_t attribute) {
    ColourEditorState state;
    state.index = 5;
    state.sets[5] = attribute;
    return state;
}

struct AttributeCase {
    uint8_t before;
    uint16_t key;
    uint8_t after;
};

// The cases show Left and Right stepping the low nibble with wrap, 0x1F to 0x10, while the high
// nibble stays. Ctrl-Left and Ctrl-Right step bits 4 to 6 with wrap, 0x7B to 0x0B, while bit 7 and
// the low nibble stay. 'b' or 'B' flips bit 7 alone.
TEST(ColourEditorKeys, PaletteKeysWrapAndKeepTheOtherParts) {
    namespace pk = vellum::platform;
    const AttributeCase cases[] = {
        {0x1B, pk::kKeyRight, 0x1C},
        {0x1F, pk::kKeyRight, 0x10},
        {0x10, pk::kKeyLeft, 0x1F},
        {0x9E, pk::kKeyLeft, 0x9D},
        {0x1B, pk::kKeyCtrlRight, 0x2B},
        {0x7B, pk::kKeyCtrlRight, 0x0B},
        {0x0B, pk::kKeyCtrlLeft, 0x7B},
        {0x8B, '+', 0x9B},
        {0x8B, '-', 0xFB},
        {0x1B, 'b', 0x9B},
        {0x9B, 'B', 0x1B},
    };
    for (const AttributeCase& c : cases) {
        ColourEditorState state = state_with(c.before);
        EXPECT_EQ(colour_editor_key(state, c.key, 16), ColourEditorStep::kGoOn);
        EXPECT_EQ(edited_attribute(state), c.after)
            << std::hex << int{c.before} << " key " << c.key;
        EXPECT_EQ(state.sets[kColourCount + 5], 0) << "the other set stays";
    }
}

TEST(ColourEditorKeys, IndexMovesStayInRangeAndScrollTheList) {
    namespace pk = vellum::platform;
    // With 16 as the last argument, PgDn from 0 lands on 16 and sets top to 1, which leaves the
    // cursor on the last of 16 rows. End gives top kColourCount - 16 by the same rule, and Up and
    // Down stop at the ends.
    ColourEditorState state;
    colour_editor_key(state, pk::kKeyUp, 16);
    EXPECT_EQ(state.index, 0);
    colour_editor_key(state, pk::kKeyPgDn, 16);
    EXPECT_EQ(state.index, 16);
    EXPECT_EQ(state.top, 1);
    colour_editor_key(state, pk::kKeyEnd, 16);
    EXPECT_EQ(state.index, kColourCount - 1);
    EXPECT_EQ(state.top, kColourCount - 16);
    colour_editor_key(state, pk::kKeyDown, 16);
    EXPECT_EQ(state.index, kColourCount - 1);
    colour_editor_key(state, pk::kKeyHome, 16);
    EXPECT_EQ(state.index, 0);
    EXPECT_EQ(state.top, 0);
}

TEST(ColourEditorKeys, SetSwitchDefaultsAndEndings) {
    namespace pk = vellum::platform;
    // 's' selects the monochrome set, whose fresh slot 5 reads 0, and Right then edits that set
    // only. 'd' restores both sets from their default tables, and only Enter and Esc end the
    // editor.
    ColourEditorState state = state_with(0x42);
    colour_editor_key(state, 's', 16);
    EXPECT_EQ(state.set, vellum::ui::kMonochromeSelector);
    EXPECT_EQ(edited_attribute(state), 0);
    colour_editor_key(state, pk::kKeyRight, 16);
    EXPECT_EQ(state.sets[kColourCount + 5], 1);
    colour_editor_key(state, 'd', 16);
    EXPECT_EQ(state.sets[5], vellum::ui::kDefaultColourSet[5]);
    EXPECT_EQ(state.sets[kColourCount + 5], vellum::ui::kDefaultMonochromeSet[5]);
    EXPECT_EQ(colour_editor_key(state, pk::kKeyEnter, 16), ColourEditorStep::kOk);
    EXPECT_EQ(colour_editor_key(state, pk::kKeyEsc, 16), ColourEditorStep::kCancel);
}

TEST(ColourEditorKeys, EveryIndexHasAUseName) {
    EXPECT_EQ(vellum::ui::colour_use_name(0), "Panel file");
    EXPECT_EQ(vellum::ui::colour_use_name(11), "Window frame");
    EXPECT_EQ(vellum::ui::colour_use_name(65), "Shadow");
    EXPECT_EQ(vellum::ui::colour_use_name(61), "Command line");
    // Each index below kColourCount must have a non-empty name.
    for (int i = 0; i < kColourCount; ++i)
        EXPECT_FALSE(vellum::ui::colour_use_name(i).empty()) << i;
}

}  // namespace
