// The settings file (.INI): one checked framing shared by all the settings
// files (a CRC-32 of everything after the first four bytes, stored low byte
// first, then a two-byte version) and the .INI body in both directions.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vellum::config {

// Load problem bits, one per settings file.
inline constexpr uint8_t kIniFileBit = 0x01;
inline constexpr uint8_t kColourFileBit = 0x02;
inline constexpr uint8_t kUserMenuFileBit = 0x08;
inline constexpr uint8_t kPanelFileBit = 0x10;
inline constexpr uint8_t kSeparatorFileBit = 0x40;

struct LoadProblems {
    uint8_t bad = 0;            // corrupt or of the wrong version
    uint8_t wrong_version = 0;  // of the wrong version (or a missing .PAN/.DIR)
};

// Framing byte positions.
inline constexpr size_t kCrcOffset = 0;
inline constexpr size_t kCrcSize = 4;
inline constexpr size_t kVersionOffset = 4;
inline constexpr size_t kVersionSize = 2;
inline constexpr size_t kBodyOffset = kVersionOffset + kVersionSize;
// Anything larger is not one of ours.
inline constexpr size_t kMaxSettingsFileSize = 64 * 1024;

inline constexpr std::array<uint8_t, 2> kIniVersion = {0x2C, 0x01};

// CRC-32 (the zip polynomial) of `bytes`.
uint32_t crc32_of(std::span<const uint8_t> bytes);
// Whether the stored CRC matches the bytes from offset 4 on.
bool check_file_crc(std::span<const uint8_t> file);
// Stores the CRC of the bytes from offset 4 on into the first four.
void put_file_crc(std::span<uint8_t> file);

inline constexpr size_t kIniStringCount = 11;
inline constexpr size_t kIniOptionCount = 275;
inline constexpr size_t kIniDriveFlagCount = 30;
inline constexpr size_t kIniHistoryLimit = 15;
inline constexpr size_t kIniStringLimit = 255;  // longest string kept, terminator included

// The 11 strings of the .INI file, in their order.
enum IniString : size_t {
    kActiveDrive,
    kActiveDirectory,
    kOtherDrive,
    kOtherDirectory,
    kTextEditor,
    kHexEditor,
    kFileViewer,
    kFileFilter0,
    kFileFilter1,
    kDirectoryFilter0,
    kDirectoryFilter1,
};

struct IniContents {
    std::array<std::string, kIniStringCount> strings;
    uint32_t pause_value = 0;
    std::array<uint8_t, kIniOptionCount> options = {};
    std::array<uint8_t, kIniDriveFlagCount> drive_flags = {};
    uint8_t history_position = 0;
    std::vector<std::string> history;  // oldest first, at most 15
    // The slot after the newest entry, written after the history.
    std::string history_next;
};

enum class ReadStatus { kRead, kMissing, kCorrupt, kWrongVersion };

// The whole file, framing included.
std::vector<uint8_t> encode_ini(const IniContents& contents);
// Fills `contents` only when the answer is kRead.
ReadStatus decode_ini(std::span<const uint8_t> file, IniContents& contents);

// A file's bytes: kMissing when absent, kCorrupt when it is not a regular
// file or is over the size limit.
ReadStatus load_settings_file(const std::string& path, std::vector<uint8_t>& bytes);

// Replaces or creates `path` atomically (a link stays a link; a new file
// gets `new_mode`). 0 done, else the errno; the old file is kept on failure.
int store_settings_file(const std::string& path, std::span<const uint8_t> bytes, unsigned new_mode);

using TraceLine = std::function<void(const char* text)>;

inline constexpr std::array<uint8_t, 2> kColourVersion = {6, 1};
inline constexpr std::array<uint8_t, 2> kUserMenuVersion = {1, 1};
inline constexpr size_t kColourFileBytes = 200;  // colour set, then monochrome set
inline constexpr size_t kUserMenuCount = 10;

using ColourBytes = std::array<uint8_t, kColourFileBytes>;
using UserMenu = std::array<std::string, kUserMenuCount>;

std::vector<uint8_t> encode_colours(const ColourBytes& colours);
ReadStatus decode_colours(std::span<const uint8_t> file, ColourBytes& colours);
std::vector<uint8_t> encode_user_menu(const UserMenu& menu);
ReadStatus decode_user_menu(std::span<const uint8_t> file, UserMenu& menu);

// The start-up report of the files in the bad set, one line each.
std::string load_problems_text(const LoadProblems& problems);

// Reads the .INI file with its traces and load problem bits.
ReadStatus read_ini_file(const std::string& path, IniContents& contents, LoadProblems& problems,
                         const TraceLine& trace);
// Writes the .INI file with its traces; true when saved.
bool write_ini_file(const std::string& path, const IniContents& contents, const TraceLine& trace);

// The colour (.CLR) and user menu (.MNU) files, as the .INI file.
ReadStatus read_colour_file(const std::string& path, ColourBytes& colours, LoadProblems& problems,
                            const TraceLine& trace);
bool write_colour_file(const std::string& path, const ColourBytes& colours, const TraceLine& trace);
ReadStatus read_user_menu_file(const std::string& path, UserMenu& menu, LoadProblems& problems,
                               const TraceLine& trace);
bool write_user_menu_file(const std::string& path, const UserMenu& menu, const TraceLine& trace);

// The panel layout file (.PAN): the ten layouts in their 510-byte form.
inline constexpr std::array<uint8_t, 2> kPanelVersion = {2, 1};
inline constexpr std::array<uint8_t, 2> kSeparatorVersion = {2, 1};
inline constexpr size_t kPanelLayoutCount = 10;
inline constexpr size_t kPanelLayoutListSize = 17;  // a count, then 8 pairs of kind and x
inline constexpr size_t kPanelLayoutRecordSize = 3 * kPanelLayoutListSize;
inline constexpr size_t kPanelFileBodyBytes = kPanelLayoutCount * kPanelLayoutRecordSize;
inline constexpr size_t kPanelLayoutItemLimit = 8;
inline constexpr uint8_t kPanelLayoutKindLimit = 10;  // kinds 1 to 10
inline constexpr uint8_t kPanelLayoutLastX = 37;      // positions 0 to 37

using PanelLayoutBytes = std::array<uint8_t, kPanelFileBodyBytes>;

std::vector<uint8_t> encode_panel_layouts(const PanelLayoutBytes& layouts);
ReadStatus decode_panel_layouts(std::span<const uint8_t> file, PanelLayoutBytes& layouts);
// Whether one 51-byte layout record can be used as it is: counts up to 8,
// known kinds, positions inside the panel.
bool panel_layout_usable(std::span<const uint8_t> record);

// The directory-separator file (.DIR).
inline constexpr size_t kSeparatorTextSize = 16;  // characters kept
inline constexpr size_t kDiskMessageSize = 80;
inline constexpr size_t kGroupNameSize = 50;
inline constexpr size_t kDiskMessageCount = 5;
inline constexpr size_t kSeparatorGroupCount = 5;
inline constexpr size_t kGroupSeparatorCount = 10;

struct SeparatorGroup {
    std::string name;
    std::array<std::string, kGroupSeparatorCount> separators;
};

struct SeparatorTexts {
    std::string custom;
    std::array<std::string, kDiskMessageCount> messages;
    std::array<SeparatorGroup, kSeparatorGroupCount> groups;
};

std::vector<uint8_t> encode_separators(const SeparatorTexts& texts);
// Strings are cut to their fields; strings past the areas are read and dropped.
ReadStatus decode_separators(std::span<const uint8_t> file, SeparatorTexts& texts);

// A missing .PAN or .DIR sets its bit in the wrong-version set only.
ReadStatus read_panel_file(const std::string& path, PanelLayoutBytes& layouts,
                           LoadProblems& problems, const TraceLine& trace);
bool write_panel_file(const std::string& path, const PanelLayoutBytes& layouts,
                      const TraceLine& trace);
ReadStatus read_separator_file(const std::string& path, SeparatorTexts& texts,
                               LoadProblems& problems, const TraceLine& trace);
bool write_separator_file(const std::string& path, const SeparatorTexts& texts,
                          const TraceLine& trace);

}  // namespace vellum::config
