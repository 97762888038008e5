// The configuration dialog (Alt-F6): the area list, its eleven pages of
// options, Restore Defaults, and the change flags that tell the caller what
// to bring up to date on the screen.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "loader/settings_block.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::config {

// Change flags, in the order their effects are applied.
inline constexpr uint16_t kChangeReadPanels = 0x0001;
inline constexpr uint16_t kChangePanelDisplay = 0x0002;
inline constexpr uint16_t kChangeColourMode = 0x0004;
inline constexpr uint16_t kChangeScreenHeight = 0x0008;
inline constexpr uint16_t kChangeClock = 0x0010;
inline constexpr uint16_t kChangeFullScreen = 0x0020;
inline constexpr uint16_t kChangePathPrompt = 0x0040;
inline constexpr uint16_t kChangeKeyBar = 0x0080;
inline constexpr uint16_t kChangeTallCursor = 0x0100;
inline constexpr uint16_t kChangeShowMode = 0x0200;
inline constexpr uint16_t kChangeStatusLines = 0x0400;
inline constexpr uint16_t kChangePanelHeight = 0x0800;
inline constexpr uint16_t kChangeScrollBars = 0x1000;

inline constexpr int kConfigurationAreas = 11;

// Everything the dialog edits. The caller fills it from the running program
// and takes it back when the dialog answers with Ok.
struct ConfigValues {
    std::array<uint8_t, loader::kOptionCount> options = {};
    loader::MirroredSettings mirrored;
    std::array<std::string, 3> external_commands;  // text editor, hex editor, viewer
    std::array<std::string, 2> file_filters;
    std::array<std::string, 2> directory_filters;
    std::string copy_log_path;
    uint8_t double_click = 0;  // 0 to 3
    // The disassembler's own choices, kept while the program runs.
    uint16_t disassembly_start = 0;
    uint8_t skip_load_address = 1;
    uint8_t illegal_opcodes = 0;
};

// What the dialog asks of the running program.
struct ConfigHooks {
    // Writes the .INI file from `values` at once; false when it failed.
    std::function<bool(const ConfigValues& values)> save_ini;
    std::string ini_path;  // shown when that write fails
    int screen_rows = 25;
};

struct ConfigOutcome {
    bool accepted = false;  // Ok; the values were edited in place
    uint16_t flags = 0;
};

// The change flags from the values before and after the dialog. Options 35,
// 38, 28, 22 and 39 are put back to their old values in `after` when they
// changed: the commands that toggle them do the change.
uint16_t compute_change_flags(const ConfigValues& before, ConfigValues& after, int screen_rows);

// Built-in defaults, keeping the screen height and colour mode; the filters
// emptied and the mirrored settings back to theirs.
void restore_default_values(ConfigValues& values);

// The area names, in list order ("Editors/Viewers" first).
const std::array<const char*, kConfigurationAreas>& configuration_area_names();

// Runs the dialog on `values`. On Cancel the values are as they were.
ConfigOutcome configuration_dialog(ui::Ui& ui, ConfigValues& values, const ConfigHooks& hooks);

// Opens one page (0 to 10) and runs it until Prev, Next, Ok or Cancel; the
// answer is the button's key ('P', 'N', 'O') or Esc. A title replaces the
// page's own (the text editor's " Editor Config ").
uint16_t run_configuration_page(ui::Ui& ui, int area, ConfigValues& values,
                                const char* title = nullptr);

inline constexpr int kEditorsViewersArea = 0;

}  // namespace vellum::config
