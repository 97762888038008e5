// The key map: the main command table and the file command table as data
// (event code -> member of the registry), and the dispatch the main loop runs
// every code through. The parts of the program that own the commands fill
// the registry; a member still empty takes its codes and does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "main/registry.h"
#include "ui/command_codes.h"

namespace vellum::ui {
struct HelpContext;
}

namespace vellum::main {

// Codes of the key map that are not keys (ui/command_codes.h names them all).
inline constexpr uint16_t kCodeKeyBar = ui::kCmdKeyBar;  // Ctrl-B arrives as this
inline constexpr uint16_t kCodePathPrompt = ui::kCmdPathPrompt;
inline constexpr uint16_t kCodeClock = ui::kCmdClock;
inline constexpr uint16_t kCodeSaveSettings = ui::kCmdSaveSettings;
inline constexpr uint16_t kCodeTallCursor = ui::kCmdTallCursor;
inline constexpr uint16_t kCodeVideoModeText = ui::kCmdVideoModeText;
inline constexpr uint16_t kCodeLayOutPanels = ui::kCmdLayOutPanels;
inline constexpr uint16_t kCodeFullScreen = ui::kCmdFullScreen;
inline constexpr uint16_t kCodePanelLayoutEditor = ui::kCmdPanelLayoutEditor;
inline constexpr uint16_t kCodeOpenEntry =
    ui::kCmdOpenEntry;  // Enter from a double click or a menu
inline constexpr uint16_t kCodeHexEdit = ui::kCmdHexEdit;
inline constexpr uint16_t kCodeDiskHexEdit = ui::kCmdDiskHexEdit;
inline constexpr uint16_t kCodeMiniStatus = ui::kCmdMiniStatus;
inline constexpr uint16_t kCodeGeosInformation = ui::kCmdGeosInformation;
inline constexpr uint16_t kCodeProgramTrace = ui::kCmdProgramTrace;

// Container types of the disk images the sector editor works on.
bool is_sector_editor_image(uint8_t container_type);

// When a binding applies.
enum class KeyCondition : uint8_t {
    kAlways,
    kActiveShown,       // the active panel is shown
    kBothShown,         // both panels are shown
    kAnyShown,          // at least one panel is shown
    kNoneShown,         // both panels are hidden
    kCursorNavigation,  // the navigation option on, the active panel shown, the command line empty
    kDiskImage,         // the active panel shows a disk image for the sector editor
    kNotDiskImage,
};

struct KeyBinding {
    uint16_t code;
    OperationMember operation;
    int side = kActiveSide;
    int value = 0;
    KeyCondition condition = KeyCondition::kAlways;
    int help_topic = -1;  // set (page 0) before the command runs; -1 leaves it
};

std::span<const KeyBinding> main_command_table();
std::span<const KeyBinding> file_command_table();

// What the conditions read; the main loop fills it before each dispatch.
struct KeyContext {
    std::array<bool, 2> shown = {};  // the panels' shown options, left first
    bool cursor_navigation = false;  // the CRSR-LEFT/RIGHT navigation option
    int active_side = 0;
    bool command_line_empty = true;  // nothing but blanks
    uint8_t active_container_type = 0;
    int active_entry_count = 0;
    ui::HelpContext* help = nullptr;  // set for the commands with a help topic
};

bool panel_shown(const KeyContext& context, int side);
// The file command table takes codes only then.
bool file_commands_apply(const KeyContext& context);

// The first binding for the code whose condition holds, or null.
const KeyBinding* find_binding(std::span<const KeyBinding> table, const KeyContext& context,
                               uint16_t code);

// The code the main command table holds a dispatched code under: Ctrl-B as
// the key bar's code, any other as itself.
uint16_t main_table_code(uint16_t code);

// Runs the command the main command table holds for the code; answers true
// when it held one (an empty operation does nothing).
bool dispatch_main_command(Registry& ops, const KeyContext& context, uint16_t code);
// The same for the file command table, which applies only while the active
// panel is shown and has entries.
bool dispatch_file_command(Registry& ops, const KeyContext& context, uint16_t code);

}  // namespace vellum::main
