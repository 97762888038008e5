#include "loader/option_index.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "loader/settings_block.h"

namespace vellum::loader {
namespace {

// Each name reaches the byte whose default the option's own description
// gives: a wrong index shows as a wrong default. Pairs give both panels'.
TEST(OptionIndex, NamesReachTheBytesOfTheirDefaults) {
    struct Case {
        Option option;
        int left;
        int right;  // -1: one byte for both panels
    };
    const std::vector<Case> cases = {
        {Option::PutFilesOnDirTrack, 0, -1},
        {Option::ConfirmOnExit, 1, -1},
        {Option::IncludeHiddenInTag, 0, 0},
        {Option::ShowHidden, 1, 1},
        {Option::IncludeDirsInTag, 0, 0},
        {Option::WelcomeBox, 1, -1},
        {Option::ConvertDefaultType, 4, -1},
        {Option::SaveOnExit, 1, -1},
        {Option::TallCursor, 1, -1},
        {Option::TabSize, 8, -1},
        {Option::SortOrder, 0, 0},
        {Option::ReverseSort, 0, 0},
        {Option::KeyBar, 1, -1},
        {Option::BlockFormatWidth, 75, -1},
        {Option::PanelShown, 1, 1},
        {Option::FullScreen, 1, -1},
        {Option::FileInfoLine, 1, 1},
        {Option::PathPrompt, 1, -1},
        {Option::ShowVideoMode, 1, -1},
        {Option::InterleaveD64, 10, -1},
        {Option::AltLayoutHost, 0, 0},
        {Option::DiskFreeLine, 1, 1},
        {Option::PanelVisibleOnStart, 0, 0},
        {Option::IncludeSepsInTag, 1, 1},
        {Option::RetryCount, 10, -1},
        {Option::ShowAllFiles, 0, 0},
        {Option::CursorDownOnInsert, 1, -1},
        {Option::LongNameOnly, 1, 1},
        {Option::PanelHeight, 75, -1},
        {Option::ScrollBar, 1, 1},
        {Option::InterleaveD71, 6, -1},
        {Option::DisassemblyStartLine, 10, -1},
        {Option::DisassemblyIncrement, 5, -1},
        {Option::SaveInactivePath, 1, -1},
        {Option::AssignRomLabels, 1, -1},
        {Option::FileFilterOn, 0, 0},
        {Option::ShowExecutables, 1, 1},
        {Option::ShowDirectories, 1, 1},
        {Option::ShowImages, 1, 1},
        {Option::ShowOthers, 1, 1},
        {Option::DirectoryFilterOn, 0, 0},
        {Option::AutoConvertUnicode, 1, -1},
        {Option::SyncBits, 10, -1},
    };
    std::array<std::uint8_t, kOptionTableSize> bytes = option_defaults();
    const OptionTable table(bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(option_index(c.option));
        EXPECT_EQ(table[c.option], c.left);
        EXPECT_EQ(table.at(c.option, 0), c.left);
        if (c.right >= 0) {
            EXPECT_EQ(table.at(c.option, 1), c.right);
        }
    }
    // The T64 directory size: one 16-bit value, low byte first.
    const std::size_t t64 = option_index(Option::T64DirectorySize);
    EXPECT_EQ(bytes[t64] | bytes[t64 + 1] << 8, 30);
}

TEST(OptionIndex, ThePanelsOfAPairAreNeighbours) {
    std::array<std::uint8_t, kOptionTableSize> bytes = {};
    const OptionTable table(bytes);
    table.at(Option::SortOrder, 0) = 3;
    table.at(Option::SortOrder, 1) = 4;
    table[Option::ReverseSort] = 1;
    EXPECT_EQ(bytes[24], 3);
    EXPECT_EQ(bytes[25], 4);
    EXPECT_EQ(bytes[26], 1);
    EXPECT_EQ(bytes[27], 0);
    EXPECT_EQ(table.bytes().data(), bytes.data());
    // An option held once has no right panel's byte: side 1 is the option
    // itself, never the next option's byte.
    table[Option::TallCursor] = 7;
    table.at(Option::TallCursor, 1) = 9;
    EXPECT_EQ(bytes[option_index(Option::TallCursor)], 9);
    EXPECT_EQ(bytes[option_index(Option::TallCursor) + 1], 0);
    // The 16-bit option is written and read low byte first.
    table.set_word(Option::T64DirectorySize, 799);
    EXPECT_EQ(bytes[option_index(Option::T64DirectorySize)], 799 & 0xFF);
    EXPECT_EQ(bytes[option_index(Option::T64DirectorySize) + 1], 799 >> 8);
    EXPECT_EQ(table.word(Option::T64DirectorySize), 799);
    EXPECT_EQ(table.at(Option::T64DirectorySize, 1), 799 & 0xFF);
}

TEST(OptionIndex, WidthsFollowTheKindOfOption) {
    struct Case {
        int value;
        std::size_t width;
    };
    const std::vector<Case> cases = {
        {22, 1},   // tall cursor
        {33, 2},   // panel shown, a pair
        {10, 2},   // the 16-bit T64 directory size
        {210, 7},  // screen saver module flags
        {220, 1},  // a screen saver parameter
        {236, 0},  // the parameter byte no module uses
        {240, 1},  // sound
        {34, 0},   // the right byte of a pair names nothing
        {11, 0},   // the high byte of the T64 directory size
        {41, 0},   // an index no option uses
        {275, 0},  // past the table
    };
    for (const Case& c : cases) {
        EXPECT_EQ(option_width(static_cast<Option>(c.value)), c.width) << c.value;
    }
}

}  // namespace
}  // namespace vellum::loader
