// The 7700-byte settings block shared by vellum, brante and morlaken: every
// offset by name, the big-endian word and little-endian long accessors, the
// option defaults and limits, and the save/restore of the carried fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "loader/option_index.h"

namespace vellum::loader {

constexpr size_t kBlockSize = 7700;

// Header.
constexpr size_t kSignature = 0;  // 0x43, 5, 1
constexpr uint8_t kSignatureByte = 0x43;
constexpr uint8_t kLayoutVersion = 5;
constexpr uint8_t kLayoutRevision = 1;
constexpr size_t kStatus = 3;

// Status byte values.
constexpr uint8_t kStatusCreated = 0;
constexpr uint8_t kStatusRunCommand = 1;
constexpr uint8_t kStatusEnded = 2;
constexpr uint8_t kStatusRestarted = 3;

// Live areas.
constexpr size_t kCommandLine = 4;
constexpr size_t kCommandLineSize = 120;
constexpr size_t kHistory = 124;
constexpr size_t kHistoryEntries = 15;
constexpr size_t kHistoryEntrySize = 120;
constexpr size_t kUserMenu = 1924;
constexpr size_t kUserMenuEntries = 10;
constexpr size_t kUserMenuEntrySize = 120;
constexpr std::array<size_t, 2> kContainerFileName = {3130, 3385};
constexpr size_t kContainerFileNameSize = 255;
constexpr std::array<size_t, 2> kPanelDirectory = {3640, 3895};
constexpr size_t kPanelDirectorySize = 255;
constexpr std::array<size_t, 2> kPanelDrive = {4150, 4154};
constexpr size_t kPanelDriveSize = 4;
constexpr size_t kSelectPattern = 4158;
constexpr size_t kSelectPatternSize = 40;
constexpr size_t kProgramName = 4210;
constexpr size_t kProgramNameSize = 255;
constexpr size_t kTextEditorCommand = 4465;
constexpr size_t kHexEditorCommand = 4485;
constexpr size_t kFileViewerCommand = 4505;
constexpr size_t kExternalCommandSize = 20;
constexpr size_t kOptionTable = 4525;
constexpr size_t kOptionCount = kOptionTableSize;
constexpr std::array<size_t, 2> kFileFilter = {5037, 5057};
constexpr std::array<size_t, 2> kDirectoryFilter = {7488, 7508};
constexpr size_t kFilterSize = 20;
constexpr size_t kSeparatorDefinitions = 5798;
constexpr size_t kSeparatorDefinitionsSize = 180;
constexpr size_t kStoredMessages = 5978;
constexpr size_t kStoredMessagesSize = 405;
constexpr size_t kSeparatorGroups = 6383;
constexpr size_t kSeparatorGroupsSize = 1105;

// Carried fields.
constexpr size_t kActivePanel = 3124;
constexpr size_t kKeyBarShiftState = 3125;
constexpr std::array<size_t, 2> kContainerType = {3126, 3127};
constexpr std::array<size_t, 2> kHeaderSize = {3128, 3129};
constexpr std::array<size_t, 2> kCursorRow = {4198, 4200};        // big-endian words
constexpr std::array<size_t, 2> kFirstShownEntry = {4202, 4204};  // big-endian words
constexpr std::array<size_t, 2> kLastShownEntry = {4206, 4208};   // big-endian words
constexpr size_t kColourSets = 4825;
constexpr size_t kColourSetSize = 100;
constexpr size_t kVideoMode = 5025;
constexpr size_t kScreenRows = 5026;
constexpr size_t kPendingKey = 5027;  // high byte first
constexpr size_t kHistoryCount = 5029;
constexpr size_t kHistoryPosition = 5030;
constexpr size_t kMouseColumn = 5031;
constexpr size_t kMouseRow = 5032;
constexpr size_t kPauseValue = 5033;  // little-endian long
constexpr std::array<size_t, 2> kErrorBytes = {5077, 5078};
constexpr std::array<size_t, 2> kFortyTracks = {5079, 5080};
constexpr std::array<size_t, 2> kTrackCount = {5081, 5082};
constexpr std::array<size_t, 2> kArchiveWarningShown = {5083, 5084};
constexpr size_t kDriveFlags = 5085;
constexpr size_t kDriveFlagCount = 30;
constexpr std::array<size_t, 2> kDosKindDecided = {5115, 5116};
constexpr size_t kPanelLayouts = 5117;
constexpr size_t kPanelLayoutsSize = 510;  // 10 layouts x 3 rows x 17 bytes
constexpr std::array<size_t, 2> kDirectoryTrackStack = {5627, 5667};
constexpr std::array<size_t, 2> kPartitionSizeStack = {5707, 5747};
constexpr size_t kPartitionStackSize = 40;
constexpr std::array<size_t, 2> kPartitionFirstTrack = {5787, 5788};
constexpr std::array<size_t, 2> kPartitionLastTrack = {5789, 5790};
constexpr std::array<size_t, 2> kDosTypeLetter = {5791, 5792};
constexpr std::array<size_t, 2> kPartitionDepth = {5793, 5794};
constexpr std::array<size_t, 2> kDirectoryTrack = {5795, 5796};
constexpr size_t kTraceActive = 5797;
constexpr size_t kLongNamesDetected = 7528;
constexpr std::array<size_t, 2> kExtendedDosKind = {7529, 7530};

// The active panel as the block carries it between runs: 0 left, 1 right.
inline int active_side(const uint8_t* block) {
    return block != nullptr && block[kActivePanel] == 1 ? 1 : 0;
}

// Option table indices used by the block's own rules.
constexpr size_t kMirroredFirst = 200;
constexpr size_t kMirroredLast = 240;

// The 275 option defaults, identical in the loader and the main program.
const std::array<uint8_t, kOptionCount>& option_defaults();

// Byte helpers on any buffer; offsets are checked by the caller's layout.
int16_t get_be_word(const uint8_t* block, size_t offset);
void put_be_word(uint8_t* block, size_t offset, int16_t value);
uint32_t get_le_long(const uint8_t* block, size_t offset);
void put_le_long(uint8_t* block, size_t offset, uint32_t value);

// Copies a NUL-terminated string into a fixed area, cut to fit with its terminator.
void put_string(uint8_t* block, size_t offset, size_t area_size, std::string_view text);
// Reads a string from a fixed area; never runs past the area even without a NUL.
std::string_view get_string(const uint8_t* block, size_t offset, size_t area_size);

// Fills a zeroed 7700-byte block with the loader's defaults; the signature is
// written last so that a half-built block never validates.
void create_block(std::span<uint8_t, kBlockSize> block, std::string_view program_name);

// 1 when the first three bytes are 0x43, 5, 1.
bool signature_valid(std::span<const uint8_t> block);

// The screen saver modules' own defaults for options 220 to 236, in order
// (stars, star speed, worms, worm length, worm speed, PETSCII density, speed
// and trail, clock speed and date, READY blink and colours, Life density,
// speed, reseed and wrap; the last byte unused).
inline constexpr std::array<uint8_t, 17> kSaverParameterDefaults = {80, 3, 6, 15, 5, 40,  5, 8, 2,
                                                                    0,  1, 1, 35, 5, 200, 1, 0};

// Settings the program keeps in variables of their own and mirrors into
// option bytes 200 to 240 before a save or a shell exit.
struct MirroredSettings {
    uint8_t repeat_delay = 0;
    uint8_t repeat_rate = 0;
    uint8_t alt_opens_menu = 0;
    uint8_t mouse_speed = 0;
    uint8_t swap_mouse_buttons = 0;
    uint8_t saver_on = 1;
    uint8_t saver_delay_minutes = 3;
    uint8_t mouse_ends_saver = 1;
    uint8_t saver_module_minutes = 1;
    uint8_t saver_module_choice = 1;
    std::array<uint8_t, 7> saver_modules = {1, 1, 1, 1, 1, 1, 1};
    std::array<uint8_t, 17> saver_parameters = kSaverParameterDefaults;  // options 220 to 236
    uint8_t clock_shown = 1;
    uint8_t clock_24_hour = 0;
    uint8_t date_shown = 1;
    uint8_t sound_on = 1;
};

void copy_mirrored_to_options(const MirroredSettings& settings, uint8_t* options);
void copy_options_to_mirrored(const uint8_t* options, MirroredSettings& settings);

// The main program's variables that travel in the block across a shell exit.
struct CarriedPanel {
    uint8_t container_type = 0;
    uint8_t header_size = 0;
    int16_t cursor_row = 1;
    int16_t first_shown_entry = 1;
    int16_t last_shown_entry = 0;
    uint8_t error_bytes = 0;
    uint8_t forty_tracks = 0;
    uint8_t track_count = 35;
    uint8_t archive_warning_shown = 0;
    uint8_t dos_kind_decided = 0;
    std::array<uint8_t, kPartitionStackSize> directory_track_stack = {};
    std::array<uint8_t, kPartitionStackSize> partition_size_stack = {};
    uint8_t partition_first_track = 0;
    uint8_t partition_last_track = 0;
    uint8_t dos_type_letter = 0;
    uint8_t partition_depth = 0;
    uint8_t directory_track = 0;
    uint8_t extended_dos_kind = 0;
};

struct CarriedState {
    uint8_t active_panel = 0;
    uint8_t key_bar_shift_state = 0;
    std::array<CarriedPanel, 2> panels;
    std::array<uint16_t, 2 * kColourSetSize> colours = {};  // both sets, set 0 first
    uint8_t video_mode = 0;
    uint8_t screen_rows = 0;
    uint16_t pending_key = 0;
    uint8_t history_count = 0;
    uint8_t history_position = 0;
    uint8_t mouse_column = 0;
    uint8_t mouse_row = 0;
    uint32_t pause_value = 0;
    std::array<uint8_t, kDriveFlagCount> drive_flags = {};
    std::array<uint8_t, kPanelLayoutsSize> panel_layouts = {};
    uint8_t trace_active = 0;
    uint8_t long_names_detected = 0;
};

// Before a shell exit: mirrored settings into the option table, status byte 1,
// then every carried field (each colour as the low byte of its variable).
void save_for_shell_exit(uint8_t* block, const CarriedState& state,
                         const MirroredSettings& mirrored);

// At start, once the signature has been found valid: every carried field.
void restore_carried(const uint8_t* block, CarriedState& state);

// Start-up limits on single options; out-of-range values are replaced.
struct ScreenFacts {
    int columns = 80;
    int rows = 25;
    uint8_t colour_set_selector = 0;  // 1 on a monochrome screen
};
void apply_option_limits(uint8_t* options, const ScreenFacts& screen, MirroredSettings& mirrored);

}  // namespace vellum::loader
