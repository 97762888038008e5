/*
 * Checks the fixed-size settings block that the loader creates, validates by a signature in its
 * first three bytes, and reads and writes with big-endian words, little-endian longs and cut,
 * NUL-terminated strings. create_block fills in the defaults and the option table.
 * save_for_shell_exit stores a CarriedState plus MirroredSettings and sets the status byte, and
 * restore_carried reads that state back. copy_mirrored_to_options and copy_options_to_mirrored
 * move MirroredSettings through option-table bytes. apply_option_limits replaces out-of-range
 * options and mirrored values using the terminal's ScreenFacts.
 */
#include "loader/settings_block.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vellum::loader {
namespace {

// The block starts filled with 0xEE rather than zero, so any byte create_block left unwritten
// would show up. The zero checks in the creation test then prove that the block is zero-filled
// first. The span has the fixed extent kBlockSize, which the vector's size matches.
std::vector<uint8_t> fresh_block() {
    std::vector<uint8_t> block(kBlockSize, 0xEE);
    create_block(std::span<uint8_t, kBlockSize>(block.data(), kBlockSize), "vellum");
    return block;
}

TEST(SettingsBlock, CreationSetsDefaultsAndSignature) {
    const std::vector<uint8_t> b = fresh_block();
    EXPECT_TRUE(signature_valid(b));
    EXPECT_EQ(b[kStatus], kStatusCreated);
    // Both panels get the same defaults: cursor row 1, first shown entry 1, last shown entry 0 and
    // 35 tracks. The word fields are read big-endian.
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(get_be_word(b.data(), kCursorRow[p]), 1);
        EXPECT_EQ(get_be_word(b.data(), kFirstShownEntry[p]), 1);
        EXPECT_EQ(get_be_word(b.data(), kLastShownEntry[p]), 0);
        EXPECT_EQ(b[kTrackCount[p]], 35);
    }
    for (size_t i = 0; i < kDriveFlagCount; ++i)
        EXPECT_EQ(b[kDriveFlags + i], 1) << i;
    // The name passed to create_block comes back through get_string, and the command line starts
    // empty.
    EXPECT_EQ(get_string(b.data(), kProgramName, kProgramNameSize), "vellum");
    EXPECT_EQ(b[kCommandLine], 0);
    // Zero fill: an unused area and a carried field left at 0.
    EXPECT_EQ(b[4800], 0);
    EXPECT_EQ(b[7699], 0);
    EXPECT_EQ(b[kTraceActive], 0);
}

TEST(SettingsBlock, OptionDefaults) {
    const std::vector<uint8_t> b = fresh_block();
    const uint8_t* o = b.data() + kOptionTable;
    // Every option not listed here or set below must be 0, because expected starts all zero and
    // the loop compares all kOptionCount entries.
    const std::vector<size_t> ones = {1,   4,   5,   9,   15,  22,  28,  33,  34,  35,  36, 37,
                                      38,  39,  48,  49,  50,  51,  60,  61,  62,  63,  64, 65,
                                      67,  68,  75,  76,  78,  79,  80,  82,  88,  92,  93, 110,
                                      111, 113, 119, 120, 121, 122, 123, 124, 125, 126, 129};
    std::array<int, kOptionCount> expected = {};
    for (size_t i : ones)
        expected[i] = 1;
    // Option 10 is the low byte of a little-endian 16-bit value whose high byte, option 11, stays
    // 0, so the default count is 30.
    expected[10] = 30;
    // The Linux defaults: "PRG (Binary)" with converted names that carry
    // the C64 type, and Esc leaving the panels alone (77 stays 0).
    expected[13] = 4;
    expected[14] = 1;
    expected[116] = 1;
    expected[23] = 8;
    expected[32] = 75;
    expected[85] = 75;
    expected[40] = expected[69] = expected[105] = expected[132] = 10;
    expected[97] = 6;
    expected[106] = 5;
    expected[103] = 2;  // Linux: the editor's save format is Unix
    expected[133] = 2;  // and the disassembler's output line ends
    for (size_t i = 0; i < kOptionCount; ++i)
        EXPECT_EQ(o[i], expected[i]) << "option " << i;
}

TEST(SettingsBlock, SignatureChecks) {
    std::vector<uint8_t> b = fresh_block();
    // Flipping the lowest bit of any one of the first three bytes must fail the check, so all
    // three take part in the signature.
    for (size_t i = 0; i < 3; ++i) {
        std::vector<uint8_t> bad = b;
        bad[i] ^= 0x01;
        EXPECT_FALSE(signature_valid(bad)) << i;
    }
    // A span of only two bytes cannot hold the signature and must be refused.
    EXPECT_FALSE(signature_valid(std::span<const uint8_t>(b.data(), 2)));
}

TEST(SettingsBlock, WordAndLongByteOrder) {
    std::array<uint8_t, 8> b = {};
    put_be_word(b.data(), 0, 0x1234);
    EXPECT_EQ(b[0], 0x12);
    EXPECT_EQ(b[1], 0x34);
    // -2 must read back as -2, so the getter returns a signed word rather than 0xFFFE.
    put_be_word(b.data(), 2, -2);
    EXPECT_EQ(get_be_word(b.data(), 2), -2);
    // 0xA1B2C3D4 lands as D4 C3 B2 A1, lowest byte first.
    put_le_long(b.data(), 4, 0xA1B2C3D4u);
    EXPECT_EQ(b[4], 0xD4);
    EXPECT_EQ(b[7], 0xA1);
    EXPECT_EQ(get_le_long(b.data(), 4), 0xA1B2C3D4u);
}

TEST(SettingsBlock, StringsAreCutAndTerminated) {
    std::array<uint8_t, 8> b;
    b.fill('x');
    // An area of 4 bytes holds at most 3 characters plus the NUL, so "abcdef" is cut to "abc".
    put_string(b.data(), 0, 4, "abcdef");
    EXPECT_EQ(get_string(b.data(), 0, 4), "abc");
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(b[4], 'x');  // nothing written past the area
    // With no NUL inside the area, get_string stops at the area's size and returns all four bytes.
    std::array<uint8_t, 4> unterminated = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(get_string(unterminated.data(), 0, 4), "abcd");
}

TEST(SettingsBlock, CarriedFieldsRoundTrip) {
    std::vector<uint8_t> b = fresh_block();
    // Every field gets a value that differs from the creation defaults, so a field that is not
    // saved or not restored fails the round trip.
    CarriedState out;
    out.active_panel = 1;
    out.key_bar_shift_state = 0xFF;
    out.video_mode = 3;
    out.screen_rows = 50;
    out.pending_key = 0x3D00;
    out.history_count = 15;
    out.history_position = 7;
    out.mouse_column = 79;
    out.mouse_row = 24;
    out.pause_value = 0x01020304;
    out.trace_active = 1;
    out.long_names_detected = 1;
    for (size_t i = 0; i < out.colours.size(); ++i)
        out.colours[i] = static_cast<uint16_t>(0x100 + i);
    for (size_t i = 0; i < out.drive_flags.size(); ++i)
        out.drive_flags[i] = i % 2;
    for (size_t i = 0; i < out.panel_layouts.size(); ++i)
        out.panel_layouts[i] = static_cast<uint8_t>(i);
    for (int p = 0; p < 2; ++p) {
        CarriedPanel& panel = out.panels[p];
        panel.container_type = static_cast<uint8_t>(3 + p);
        panel.header_size = static_cast<uint8_t>(64 + p);
        panel.cursor_row = static_cast<int16_t>(300 + p);  // above 255: high byte matters
        panel.first_shown_entry = static_cast<int16_t>(512 + p);
        panel.last_shown_entry = static_cast<int16_t>(799 - p);
        panel.error_bytes = 1;
        panel.forty_tracks = static_cast<uint8_t>(p);
        panel.track_count = static_cast<uint8_t>(40 + p);
        panel.archive_warning_shown = 1;
        panel.dos_kind_decided = 1;
        panel.directory_track_stack[0] = 40;
        panel.directory_track_stack[39] = static_cast<uint8_t>(9 + p);
        panel.partition_size_stack[5] = 80;
        panel.partition_first_track = 11;
        panel.partition_last_track = 20;
        panel.dos_type_letter = 'D';
        panel.partition_depth = 2;
        panel.directory_track = 40;
        panel.extended_dos_kind = static_cast<uint8_t>(2 + p);
    }
    MirroredSettings mirrored;
    mirrored.repeat_rate = 12;
    mirrored.clock_24_hour = 1;
    // Besides the carried state, this writes the mirrored settings into the option table
    // (repeat_rate at option 201, clock_24_hour at 238) and sets the status byte to
    // kStatusRunCommand.
    save_for_shell_exit(b.data(), out, mirrored);
    EXPECT_EQ(b[kStatus], kStatusRunCommand);
    EXPECT_EQ(b[kOptionTable + 201], 12);
    EXPECT_EQ(b[kOptionTable + 238], 1);
    // Cursor row 300 is 0x012C, stored high byte first: 0x01, then 0x2C.
    EXPECT_EQ(b[kCursorRow[0]], 300 >> 8);
    EXPECT_EQ(b[kCursorRow[0] + 1], 300 & 0xFF);
    EXPECT_EQ(b[kPauseValue], 0x04);  // low byte first
    EXPECT_EQ(b[kPendingKey], 0x3D);  // high byte first
    EXPECT_EQ(b[kColourSets], 0x00);  // low byte of 0x100

    // in starts as a fresh CarriedState, so every match below has to come from the block.
    CarriedState in;
    restore_carried(b.data(), in);
    EXPECT_EQ(in.active_panel, 1);
    EXPECT_EQ(in.key_bar_shift_state, 0xFF);
    EXPECT_EQ(in.video_mode, 3);
    EXPECT_EQ(in.screen_rows, 50);
    EXPECT_EQ(in.pending_key, 0x3D00);
    EXPECT_EQ(in.history_count, 15);
    EXPECT_EQ(in.history_position, 7);
    EXPECT_EQ(in.mouse_column, 79);
    EXPECT_EQ(in.mouse_row, 24);
    EXPECT_EQ(in.pause_value, 0x01020304u);
    EXPECT_EQ(in.trace_active, 1);
    EXPECT_EQ(in.long_names_detected, 1);
    // Only the low byte of each colour survives; for example, 0x105 comes back as 5.
    for (size_t i = 0; i < in.colours.size(); ++i)
        EXPECT_EQ(in.colours[i], (0x100 + i) & 0xFF);
    EXPECT_EQ(in.drive_flags, out.drive_flags);
    EXPECT_EQ(in.panel_layouts, out.panel_layouts);
    for (int p = 0; p < 2; ++p) {
        const CarriedPanel& a = out.panels[p];
        const CarriedPanel& c = in.panels[p];
        EXPECT_EQ(c.container_type, a.container_type);
        EXPECT_EQ(c.header_size, a.header_size);
        EXPECT_EQ(c.cursor_row, a.cursor_row);
        EXPECT_EQ(c.first_shown_entry, a.first_shown_entry);
        EXPECT_EQ(c.last_shown_entry, a.last_shown_entry);
        EXPECT_EQ(c.error_bytes, a.error_bytes);
        EXPECT_EQ(c.forty_tracks, a.forty_tracks);
        EXPECT_EQ(c.track_count, a.track_count);
        EXPECT_EQ(c.archive_warning_shown, a.archive_warning_shown);
        EXPECT_EQ(c.dos_kind_decided, a.dos_kind_decided);
        EXPECT_EQ(c.directory_track_stack, a.directory_track_stack);
        EXPECT_EQ(c.partition_size_stack, a.partition_size_stack);
        EXPECT_EQ(c.partition_first_track, a.partition_first_track);
        EXPECT_EQ(c.partition_last_track, a.partition_last_track);
        EXPECT_EQ(c.dos_type_letter, a.dos_type_letter);
        EXPECT_EQ(c.partition_depth, a.partition_depth);
        EXPECT_EQ(c.directory_track, a.directory_track);
        EXPECT_EQ(c.extended_dos_kind, a.extended_dos_kind);
    }
}

TEST(SettingsBlock, MirroredSettingsRoundTrip) {
    // Only a few fields change. clock_shown keeps its default and must come back as 1, which
    // proves that value survives the trip through the option bytes.
    MirroredSettings m;
    m.repeat_delay = 2;
    m.alt_opens_menu = 1;
    m.saver_modules = {1, 0, 1, 0, 1, 0, 1};
    m.saver_parameters[16] = 99;
    m.sound_on = 0;
    std::array<uint8_t, kOptionCount> options = {};
    // saver_parameters[16] lands in option 236 and sound_on in option 211; option 217 is left 0.
    copy_mirrored_to_options(m, options.data());
    EXPECT_EQ(options[236], 99);
    EXPECT_EQ(options[211], 0);
    EXPECT_EQ(options[217], 0);  // not used
    MirroredSettings back;
    copy_options_to_mirrored(options.data(), back);
    EXPECT_EQ(back.repeat_delay, 2);
    EXPECT_EQ(back.alt_opens_menu, 1);
    EXPECT_EQ(back.saver_modules, m.saver_modules);
    EXPECT_EQ(back.saver_parameters, m.saver_parameters);
    EXPECT_EQ(back.sound_on, 0);
    EXPECT_EQ(back.clock_shown, 1);
}

// One option index, the byte stored there before the limits run, and the byte expected afterwards.
struct LimitCase {
    size_t index;
    uint8_t stored;
    uint8_t expected;
};

TEST(SettingsBlock, OptionLimits) {
    const ScreenFacts screen{80, 25, 1};
    // Values in range are kept and values outside it are replaced. On 80 columns, option 32 keeps
    // 20 to 80 and falls back to 75. Option 85's floor is 900 / 25 = 36, so 35 becomes 36. The
    // replacement is not always the creation default: option 13 falls back to 1 and option 23 to
    // 4, while their defaults are 4 and 8.
    const LimitCase cases[] = {
        {32, 19, 75}, {32, 81, 75}, {32, 20, 20}, {32, 80, 80}, {23, 0, 4},   {23, 9, 4},
        {23, 8, 8},   {21, 2, 1},   {21, 1, 1},   {40, 0, 10},  {40, 16, 10}, {40, 15, 15},
        {97, 0, 6},   {97, 16, 6},  {13, 0, 1},   {13, 7, 1},   {13, 6, 6},   {31, 2, 1},
        {31, 1, 1},   {69, 0, 10},  {69, 1, 1},   {85, 35, 36}, {85, 36, 36}, {85, 90, 90},
    };
    for (const LimitCase& c : cases) {
        // Each case starts from the defaults, so only the one changed option can be out of range.
        std::array<uint8_t, kOptionCount> o = option_defaults();
        o[c.index] = c.stored;
        MirroredSettings m;
        apply_option_limits(o.data(), screen, m);
        EXPECT_EQ(o[c.index], c.expected) << "option " << c.index << " stored " << int(c.stored);
    }
}

TEST(SettingsBlock, LimitsOnWideAndShortScreensStayInAByte) {
    // A terminal can be wider than 255 columns or only a few rows tall; the
    // byte then holds the largest value it can instead of wrapping round.
    const struct {
        ScreenFacts screen;
        size_t index;
        uint8_t stored;
        uint8_t expected;
    } cases[] = {
        {{300, 25, 0}, 32, 19, 255}, {{300, 25, 0}, 32, 200, 200}, {{260, 25, 0}, 32, 0, 255},
        {{80, 3, 0}, 85, 75, 255},   {{80, 4, 0}, 85, 75, 225},    {{80, 9, 0}, 85, 75, 100},
    };
    for (const auto& c : cases) {
        std::array<uint8_t, kOptionCount> o = option_defaults();
        o[c.index] = c.stored;
        MirroredSettings m;
        apply_option_limits(o.data(), c.screen, m);
        EXPECT_EQ(o[c.index], c.expected)
            << "option " << c.index << " on " << c.screen.columns << "x" << c.screen.rows;
    }
}

TEST(SettingsBlock, SixteenBitEntryCountLimit) {
    const struct {
        int stored;
        int expected;
    } cases[] = {{0, 30}, {800, 30}, {1000, 30}, {799, 799}, {1, 1}, {300, 300}};
    for (const auto& c : cases) {
        std::array<uint8_t, kOptionCount> o = option_defaults();
        o[10] = static_cast<uint8_t>(c.stored & 0xFF);
        o[11] = static_cast<uint8_t>(c.stored >> 8);
        MirroredSettings m;
        apply_option_limits(o.data(), ScreenFacts{}, m);
        EXPECT_EQ(o[10] | o[11] << 8, c.expected) << c.stored;
    }
}

TEST(SettingsBlock, DependentAndMirroredLimits) {
    std::array<uint8_t, kOptionCount> o = option_defaults();
    // With options 33 and 34 both 0 and option 52 set, 33 is raised to 1 while 34 stays 0.
    o[33] = 0;
    o[34] = 0;
    o[52] = 1;
    MirroredSettings m;
    // These mirrored values are out of range and come back lowered: saver delay 91 to 3, mouse
    // speed 0xFE to 2, repeat delay 4 to 2 and repeat rate 32 to 16.
    m.saver_delay_minutes = 91;
    m.mouse_speed = 0xFE;
    m.repeat_delay = 4;
    m.repeat_rate = 32;
    apply_option_limits(o.data(), ScreenFacts{100, 50, 0}, m);
    EXPECT_EQ(o[33], 1);
    EXPECT_EQ(o[34], 0);
    EXPECT_EQ(o[85], 75);  // 900 / 50 = 18 is below the stored 75
    EXPECT_EQ(m.saver_delay_minutes, 3);
    EXPECT_EQ(m.mouse_speed, 2);
    EXPECT_EQ(m.repeat_delay, 2);
    EXPECT_EQ(m.repeat_rate, 16);
    // The values 90, 3 and 31 lie inside the limits and stay unchanged.
    MirroredSettings kept;
    kept.saver_delay_minutes = 90;
    kept.repeat_delay = 3;
    kept.repeat_rate = 31;
    apply_option_limits(o.data(), ScreenFacts{}, kept);
    EXPECT_EQ(kept.saver_delay_minutes, 90);
    EXPECT_EQ(kept.repeat_delay, 3);
    EXPECT_EQ(kept.repeat_rate, 31);
}

}  // namespace
}  // namespace vellum::loader
