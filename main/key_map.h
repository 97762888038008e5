// The key map: the main command table and the file command table as data
// (event code -> named operation), and the dispatch the main loop runs every
// code through. The operations are filled by the parts of the program that
// own them; one that is still empty takes its codes and does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "ui/command_codes.h"

namespace vellum::ui {
struct HelpContext;
}

namespace vellum::main {

// The side a command acts on: the active panel, or the left or right one.
inline constexpr int kActiveSide = -1;
inline constexpr int kLeftSide = 0;
inline constexpr int kRightSide = 1;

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

// What one dispatched code asks for.
struct Command {
    uint16_t code = 0;       // as dispatched (Ctrl-B as 1000)
    int side = kActiveSide;  // 0 left, 1 right, -1 the active panel
    int value = 0;           // sort order, reverse flag, height step
};

using Operation = std::function<void(const Command&)>;

struct KeyOperations {
    // Main command table.
    Operation toggle_key_bar;          // Ctrl-B, 1000
    Operation toggle_path_prompt;      // 1001
    Operation toggle_clock;            // 1002
    Operation save_settings;           // 1003
    Operation toggle_tall_cursor;      // 1004
    Operation toggle_video_mode_text;  // 1006
    Operation lay_out_panels;          // 1007
    Operation toggle_full_screen;      // 1045
    Operation set_sort_order;          // 1010-1014, 1020-1024: value 0-4
    Operation set_reverse_sort;        // 1017/1018, 1027/1028: value 0/1
    Operation filter;                  // Ctrl-F, 1040, 1041
    Operation drive_information;       // Ctrl-L, 1030, 1031
    Operation panel_setup;             // 1042, 1043
    Operation panel_layout_editor;     // 1047
    Operation mini_status;             // 1058
    Operation program_trace;           // 1067
    Operation all_panels_on_off;       // Ctrl-O
    Operation reread_panel;            // Ctrl-R, 1063, 1064
    Operation swap_panels;             // Ctrl-U
    Operation go_to_root;              // Ctrl-\, Alt-\, Alt-/, Ctrl- and Alt-keypad-/
    Operation go_up_one_level;         // Ctrl-minus, Ctrl-PgUp, Left
    Operation open_or_execute;         // Enter, Ctrl-PgDn, 1050, Right
    Operation view_file;               // F3
    Operation edit_file;               // F4
    Operation hex_edit;                // Alt-F4, 1051
    Operation sector_editor;           // Alt-F4, 1052 on a disk image
    Operation switch_panel;            // Tab with a panel shown
    Operation name_completion;         // Tab with no panel shown, Shift-, Ctrl-, Alt-Tab
    Operation invert_selection;        // Grey *
    Operation select_group;            // Grey +
    Operation deselect_group;          // Grey -
    Operation user_menu;               // F2
    Operation make_directory;          // F7
    Operation quit;                    // F10
    Operation panel_on_off;            // Ctrl-F1, Ctrl-F2
    Operation edit_extension_file;     // Ctrl-F4
    Operation colour_editor;           // Ctrl-F6
    Operation start_screen_saver;      // Ctrl-F10
    Operation change_drive;            // Alt-F1, Alt-F2
    Operation configuration;           // Alt-F6
    Operation find_file;               // Alt-F7
    Operation recall_history;          // Alt-F8
    Operation change_screen_height;    // Alt-F9
    Operation panel_height;            // Alt-Up (value -1), Alt-Down (value 1)
    Operation create_image;            // F12
    Operation welcome_box;             // Ctrl-F12
    Operation redraw_screen;           // Alt-F11

    // File command table.
    Operation move_cursor;         // Home, Up, PgUp, End, Down, PgDn
    Operation toggle_tag;          // Insert
    Operation copy_files;          // F5
    Operation move_files;          // F6
    Operation convert_files;       // F11
    Operation delete_files;        // F8, Shift-F8
    Operation file_attributes;     // Ctrl-A
    Operation file_information;    // Ctrl-N
    Operation geos_information;    // Ctrl-V, 1062
    Operation format_image;        // Shift-F1
    Operation directory_editor;    // Shift-F2
    Operation basic_listing;       // Shift-F3
    Operation disassemble;         // Shift-F4
    Operation swap_names;          // Shift-F5
    Operation rename_file;         // Shift-F6
    Operation insert_separator;    // Shift-F7
    Operation petscii_to_ascii;    // Shift-F9
    Operation change_disk_label;   // Shift-F10
    Operation bam_editor;          // Shift-F11
    Operation error_block_editor;  // Shift-F12
    Operation print_files;         // Ctrl-F3
    Operation compare_files;       // Ctrl-F5
    Operation combine_files;       // Ctrl-F7
    Operation split_files;         // Ctrl-F8
    Operation string_search;       // Ctrl-F9
    Operation clean_wav_files;     // Ctrl-F11
    Operation check_image;         // Alt-F3
    Operation tagged_size;         // Alt-F5
    Operation decode_uu_hqx;       // Alt-F10
    Operation check_dos_files;     // Alt-F12

    // Redraws the commands above ask the main screen for.
    std::function<void()> redraw_command_line;
    std::function<void()> redraw_header;
    std::function<void()> draw_main_screen;  // after every window has been removed
};

using OperationMember = Operation KeyOperations::*;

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
bool dispatch_main_command(KeyOperations& ops, const KeyContext& context, uint16_t code);
// The same for the file command table, which applies only while the active
// panel is shown and has entries.
bool dispatch_file_command(KeyOperations& ops, const KeyContext& context, uint16_t code);

}  // namespace vellum::main
