/*
 * Lays out, fills and reads the fixed 7700-byte settings block. create_block builds a fresh block
 * from the option defaults, save_for_shell_exit writes the carried state and mirrored settings
 * before a shell command, and restore_carried reads those fields back at the next start. Carried
 * words are big-endian and the pause value is a little-endian long, so such fields go through the
 * get/put helpers here. copy_mirrored_to_options and copy_options_to_mirrored move option bytes
 * 200 to 240 to and from MirroredSettings, and apply_option_limits repairs out-of-range option
 * bytes. put_panel and restore_carried must stay field-for-field in step, since both rely only on
 * the shared offset tables.
 */
#include "loader/settings_block.h"

#include <algorithm>
#include <cstring>

namespace vellum::loader {

namespace {

// "PRG (Binary)", the fourth destination of the convert list.
constexpr uint8_t kConvertToProgramFiles = 4;

// Built once by option_defaults, and every index not set below stays 0. The raw index writes come
// first and the Option-named writes last, so a named default wins if its index coincides with one
// set earlier.
std::array<uint8_t, kOptionCount> build_option_defaults() {
    std::array<uint8_t, kOptionCount> table = {};
    // Both bounds are inclusive: set_range(33, 39, 1) sets seven bytes, 33 through 39.
    const auto set_range = [&table](size_t first, size_t last, uint8_t value) {
        for (size_t i = first; i <= last; ++i)
            table[i] = value;
    };
    for (size_t i : {1, 4, 5, 9, 15, 22, 28, 67, 68, 82, 88, 92, 93, 110, 111, 113, 129})
        table[i] = 1;
    set_range(33, 39, 1);
    set_range(48, 51, 1);
    set_range(60, 65, 1);
    set_range(75, 80, 1);
    set_range(119, 126, 1);
    table[10] = 30;  // with index 11: a 16-bit value, low byte first
    table[13] = 2;
    table[23] = 8;
    table[32] = 75;
    table[85] = 75;
    for (size_t i : {40, 69, 105, 132})
        table[i] = 10;
    table[97] = 6;
    table[106] = 5;
    // Linux defaults, where a first start should behave as a Linux user
    // expects (settings files keep what they hold): copying out of a
    // container gives plain program files with the C64 type in their names,
    // and Esc on an empty command line leaves the panels alone.
    const auto set = [&table](Option option, uint8_t value) {
        // option_index maps the enum to its byte in the table, so these defaults do not depend on
        // raw index numbers.
        table[option_index(option)] = value;
    };
    set(Option::ConvertDefaultType, kConvertToProgramFiles);
    set(Option::AutoConvertNames, 1);
    set(Option::AddTypeToName, 1);
    set(Option::EscTogglesPanels, 0);
    // New text gets Unix line ends, disassembly sources too.
    set(Option::SaveFormat, kSaveFormatUnix);
    set(Option::DisassemblyLineEnd, kSaveFormatUnix);
    return table;
}

// Writes one panel's carried fields at the offsets for side p, which is 0 or 1. restore_carried
// reads the same offsets back, so a field added here needs a matching read there.
void put_panel(uint8_t* block, int p, const CarriedPanel& panel) {
    block[kContainerType[p]] = panel.container_type;
    block[kHeaderSize[p]] = panel.header_size;
    // Row and entry numbers are signed 16-bit values stored high byte first; for example, -2 is
    // stored as 0xFF, 0xFE.
    put_be_word(block, kCursorRow[p], panel.cursor_row);
    put_be_word(block, kFirstShownEntry[p], panel.first_shown_entry);
    put_be_word(block, kLastShownEntry[p], panel.last_shown_entry);
    block[kErrorBytes[p]] = panel.error_bytes;
    block[kFortyTracks[p]] = panel.forty_tracks;
    block[kTrackCount[p]] = panel.track_count;
    block[kArchiveWarningShown[p]] = panel.archive_warning_shown;
    block[kDosKindDecided[p]] = panel.dos_kind_decided;
    // Both stacks are copied whole, kPartitionStackSize bytes each, whatever the current partition
    // depth is.
    std::memcpy(block + kDirectoryTrackStack[p], panel.directory_track_stack.data(),
                kPartitionStackSize);
    std::memcpy(block + kPartitionSizeStack[p], panel.partition_size_stack.data(),
                kPartitionStackSize);
    block[kPartitionFirstTrack[p]] = panel.partition_first_track;
    block[kPartitionLastTrack[p]] = panel.partition_last_track;
    block[kDosTypeLetter[p]] = panel.dos_type_letter;
    block[kPartitionDepth[p]] = panel.partition_depth;
    block[kDirectoryTrack[p]] = panel.directory_track;
    block[kExtendedDosKind[p]] = panel.extended_dos_kind;
}

}  // namespace

// The function-local static is built on the first call, and every later call returns a reference
// to the same table.
const std::array<uint8_t, kOptionCount>& option_defaults() {
    static const std::array<uint8_t, kOptionCount> table = build_option_defaults();
    return table;
}

int16_t get_be_word(const uint8_t* block, size_t offset) {
    // The shift and OR build the unsigned value, and the cast then reinterprets it as signed:
    // bytes 0x01, 0x2C give 300, while bytes 0xFF, 0xFE give -2.
    return static_cast<int16_t>(static_cast<uint16_t>(block[offset] << 8 | block[offset + 1]));
}

void put_be_word(uint8_t* block, size_t offset, int16_t value) {
    const auto v = static_cast<uint16_t>(value);
    block[offset] = static_cast<uint8_t>(v >> 8);
    block[offset + 1] = static_cast<uint8_t>(v & 0xFF);
}

// The value is read low byte first, so bytes 01 02 03 04 read as 0x04030201. Each byte is widened
// to 32 bits before shifting, so the top byte never shifts into an int's sign bit.
uint32_t get_le_long(const uint8_t* block, size_t offset) {
    return static_cast<uint32_t>(block[offset]) | static_cast<uint32_t>(block[offset + 1]) << 8 |
           static_cast<uint32_t>(block[offset + 2]) << 16 |
           static_cast<uint32_t>(block[offset + 3]) << 24;
}

void put_le_long(uint8_t* block, size_t offset, uint32_t value) {
    // Byte i takes bits 8i to 8i+7, which makes this the inverse of get_le_long.
    for (size_t i = 0; i < 4; ++i)
        block[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void put_string(uint8_t* block, size_t offset, size_t area_size, std::string_view text) {
    // A zero-size area has no room even for the terminator, so nothing is written.
    if (area_size == 0)
        return;
    // One byte is kept for the NUL: with area_size 4, "ABCDE" stores "ABC" followed by one zero.
    const size_t n = std::min(text.size(), area_size - 1);
    std::memcpy(block + offset, text.data(), n);
    // Everything from the end of the text to the end of the area is zeroed, so no bytes of a
    // longer earlier string remain.
    std::memset(block + offset + n, 0, area_size - n);
}

std::string_view get_string(const uint8_t* block, size_t offset, size_t area_size) {
    const auto* start = reinterpret_cast<const char*>(block + offset);
    // strnlen stops at the first NUL or after area_size bytes. The view points into the block, so
    // it stays valid only while the block's storage does.
    return std::string_view(start, strnlen(start, area_size));
}

// The whole block is cleared first, so the earlier contents of the caller's buffer do not matter.
void create_block(std::span<uint8_t, kBlockSize> block, std::string_view program_name) {
    uint8_t* b = block.data();
    std::memset(b, 0, kBlockSize);
    // Each of these bytes is the low byte of a big-endian word, so each of the four words reads as
    // 1.
    b[4199] = 1;  // cursor rows and first shown entries of both panels
    b[4201] = 1;
    b[4203] = 1;
    b[4205] = 1;
    // Every drive flag starts at 1, and both panels start at 35 tracks, the same as CarriedPanel's
    // default track_count.
    std::memset(b + kDriveFlags, 1, kDriveFlagCount);
    b[kTrackCount[0]] = 35;
    b[kTrackCount[1]] = 35;
    // The defaults from build_option_defaults, not the zeroed block, decide each option's first
    // value.
    std::memcpy(b + kOptionTable, option_defaults().data(), kOptionCount);
    put_string(b, kProgramName, kProgramNameSize, program_name);
    b[kSignature] = kSignatureByte;
    b[kSignature + 1] = kLayoutVersion;
    b[kSignature + 2] = kLayoutRevision;
}

// The size check lets a span shorter than three bytes fail instead of being indexed past its end.
bool signature_valid(std::span<const uint8_t> block) {
    return block.size() >= 3 && block[0] == kSignatureByte && block[1] == kLayoutVersion &&
           block[2] == kLayoutRevision;
}

// Bytes 210 to 216 hold the seven module flags and bytes 220 to 236 hold the seventeen parameters;
// bytes 217 to 219 are not written here.
void copy_mirrored_to_options(const MirroredSettings& m, uint8_t* o) {
    o[200] = m.repeat_delay;
    o[201] = m.repeat_rate;
    o[202] = m.alt_opens_menu;
    o[203] = m.mouse_speed;
    o[204] = m.swap_mouse_buttons;
    o[205] = m.saver_on;
    o[206] = m.saver_delay_minutes;
    o[207] = m.mouse_ends_saver;
    o[208] = m.saver_module_minutes;
    o[209] = m.saver_module_choice;
    std::copy(m.saver_modules.begin(), m.saver_modules.end(), o + 210);
    std::copy(m.saver_parameters.begin(), m.saver_parameters.end(), o + 220);
    o[237] = m.clock_shown;
    o[238] = m.clock_24_hour;
    o[239] = m.date_shown;
    o[240] = m.sound_on;
}

// This is the inverse of copy_mirrored_to_options over the same bytes, so o must hold at least 241
// bytes.
void copy_options_to_mirrored(const uint8_t* o, MirroredSettings& m) {
    m.repeat_delay = o[200];
    m.repeat_rate = o[201];
    m.alt_opens_menu = o[202];
    m.mouse_speed = o[203];
    m.swap_mouse_buttons = o[204];
    m.saver_on = o[205];
    m.saver_delay_minutes = o[206];
    m.mouse_ends_saver = o[207];
    m.saver_module_minutes = o[208];
    m.saver_module_choice = o[209];
    std::copy(o + 210, o + 217, m.saver_modules.begin());
    std::copy(o + 220, o + 237, m.saver_parameters.begin());
    m.clock_shown = o[237];
    m.clock_24_hour = o[238];
    m.date_shown = o[239];
    m.sound_on = o[240];
}

// The mirrored settings go into the option table first, so the options stored with the carried
// state match the live variables.
void save_for_shell_exit(uint8_t* block, const CarriedState& s, const MirroredSettings& mirrored) {
    copy_mirrored_to_options(mirrored, block + kOptionTable);
    // kStatusRunCommand records that this block was saved for a shell exit, rather than being
    // created, ended or restarted.
    block[kStatus] = kStatusRunCommand;
    block[kActivePanel] = s.active_panel;
    block[kKeyBarShiftState] = s.key_bar_shift_state;
    for (int p = 0; p < 2; ++p)
        put_panel(block, p, s.panels[p]);
    for (size_t i = 0; i < s.colours.size(); ++i)
        block[kColourSets + i] = static_cast<uint8_t>(s.colours[i] & 0xFF);
    block[kVideoMode] = s.video_mode;
    block[kScreenRows] = s.screen_rows;
    // The key is stored high byte first, matching the read at the end of restore_carried.
    block[kPendingKey] = static_cast<uint8_t>(s.pending_key >> 8);
    block[kPendingKey + 1] = static_cast<uint8_t>(s.pending_key & 0xFF);
    block[kHistoryCount] = s.history_count;
    block[kHistoryPosition] = s.history_position;
    block[kMouseColumn] = s.mouse_column;
    block[kMouseRow] = s.mouse_row;
    put_le_long(block, kPauseValue, s.pause_value);
    std::memcpy(block + kDriveFlags, s.drive_flags.data(), kDriveFlagCount);
    std::memcpy(block + kPanelLayouts, s.panel_layouts.data(), kPanelLayoutsSize);
    block[kTraceActive] = s.trace_active;
    block[kLongNamesDetected] = s.long_names_detected;
}

// This applies no limits and checks no signature: every field comes back exactly as stored, and
// the caller must have validated the block already.
void restore_carried(const uint8_t* block, CarriedState& s) {
    s.history_count = block[kHistoryCount];
    s.history_position = block[kHistoryPosition];
    s.mouse_column = block[kMouseColumn];
    s.mouse_row = block[kMouseRow];
    s.active_panel = block[kActivePanel];
    s.key_bar_shift_state = block[kKeyBarShiftState];
    for (int p = 0; p < 2; ++p) {
        CarriedPanel& panel = s.panels[p];
        panel.container_type = block[kContainerType[p]];
        panel.header_size = block[kHeaderSize[p]];
        panel.cursor_row = get_be_word(block, kCursorRow[p]);
        panel.first_shown_entry = get_be_word(block, kFirstShownEntry[p]);
        panel.last_shown_entry = get_be_word(block, kLastShownEntry[p]);
        panel.error_bytes = block[kErrorBytes[p]];
        panel.forty_tracks = block[kFortyTracks[p]];
        panel.track_count = block[kTrackCount[p]];
        std::memcpy(panel.directory_track_stack.data(), block + kDirectoryTrackStack[p],
                    kPartitionStackSize);
        std::memcpy(panel.partition_size_stack.data(), block + kPartitionSizeStack[p],
                    kPartitionStackSize);
        panel.dos_type_letter = block[kDosTypeLetter[p]];
        panel.partition_first_track = block[kPartitionFirstTrack[p]];
        panel.partition_last_track = block[kPartitionLastTrack[p]];
        panel.partition_depth = block[kPartitionDepth[p]];
        panel.directory_track = block[kDirectoryTrack[p]];
        panel.archive_warning_shown = block[kArchiveWarningShown[p]];
        panel.extended_dos_kind = block[kExtendedDosKind[p]];
        panel.dos_kind_decided = block[kDosKindDecided[p]];
    }
    s.trace_active = block[kTraceActive];
    s.long_names_detected = block[kLongNamesDetected];
    s.pause_value = get_le_long(block, kPauseValue);
    for (size_t i = 0; i < s.colours.size(); ++i)
        s.colours[i] = block[kColourSets + i];
    std::memcpy(s.panel_layouts.data(), block + kPanelLayouts, kPanelLayoutsSize);
    std::memcpy(s.drive_flags.data(), block + kDriveFlags, kDriveFlagCount);
    s.video_mode = block[kVideoMode];
    s.screen_rows = block[kScreenRows];
    // Rebuilds the 16-bit key with the high byte first, the inverse of save_for_shell_exit.
    s.pending_key = static_cast<uint16_t>(block[kPendingKey] << 8 | block[kPendingKey + 1]);
}

// o is the option table. Each check replaces one out-of-range byte with a fixed fallback or a
// value taken from screen, and the mirrored settings are clamped the same way.
void apply_option_limits(uint8_t* o, const ScreenFacts& screen, MirroredSettings& m) {
    // Wide and short terminals: the byte keeps the largest value it can hold.
    if (o[32] < 20 || o[32] > screen.columns)
        o[32] = static_cast<uint8_t>(std::clamp(screen.columns - 5, 0, 255));
    if (o[23] == 0 || o[23] >= 9)
        o[23] = 4;
    if (o[21] >= 2)
        o[21] = screen.colour_set_selector;
    if (o[40] == 0 || o[40] >= 16)
        o[40] = 10;
    if (o[97] == 0 || o[97] >= 16)
        o[97] = 6;
    // Options 10 and 11 form one value, low byte first: 30 and 0 give 30, while 0x20 and 3 give
    // 800, which is reset to 30.
    const int entries = o[10] | o[11] << 8;
    if (entries == 0 || entries >= 800) {
        o[10] = 30;
        o[11] = 0;
    }
    if (o[13] == 0 || o[13] >= 7)
        o[13] = 1;
    if (o[31] >= 2)
        o[31] = 1;
    if (o[69] == 0)
        o[69] = 10;
    // The row check keeps a zero row count from dividing by zero. With 25 rows the minimum is 900
    // / 25 = 36, and with 3 rows the result of 300 is cut to 255.
    if (screen.rows > 0 && o[85] < 900 / screen.rows)
        o[85] = static_cast<uint8_t>(std::min(900 / screen.rows, 255));
    // A nonzero option 52 forces option 33 on, and a nonzero option 53 forces option 34 on.
    if (o[52])
        o[33] = 1;
    if (o[53])
        o[34] = 1;
    if (m.saver_delay_minutes > 90)
        m.saver_delay_minutes = 3;
    // Masking keeps only the low two bits, so the speed ends up between 0 and 3; for example, 6
    // becomes 2.
    m.mouse_speed &= 3;
    if (m.repeat_delay > 3)
        m.repeat_delay = 2;
    if (m.repeat_rate > 31)
        m.repeat_rate = 16;
}

}  // namespace vellum::loader
