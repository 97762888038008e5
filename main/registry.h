// The main program's one registry of what its parts do: the steps the main
// loop and start-up call (panels, menus, command line, settings files) and
// the commands the key map, the menus and the function-key bar run. Each part
// fills its own entries once, when the program is wired together; an empty
// entry does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vellum::main {

struct MainProgram;

// The side a command acts on: the active panel, or the left or right one.
inline constexpr int kActiveSide = -1;
inline constexpr int kLeftSide = 0;
inline constexpr int kRightSide = 1;

// What one dispatched code asks for.
struct Command {
    uint16_t code = 0;       // as dispatched (Ctrl-B as the key bar's command)
    int side = kActiveSide;  // 0 left, 1 right, -1 the active panel
    int value = 0;           // sort order, reverse flag, height step
};

using Operation = std::function<void(const Command&)>;

// What reading the settings files found (start-up step 13).
struct SettingsReadResult {
    bool ini_read = false;     // the .INI file was read
    bool any_corrupt = false;  // a file was corrupt or of the wrong version
};

struct Registry {
    // Fills the entries that need the window system and the panel parts;
    // start-up runs it once both exist.
    std::function<void(MainProgram&)> connect_window_parts;

    // Panels ---------------------------------------------------------------
    // Computes both panels' positions and widths for the current screen.
    std::function<void(MainProgram&)> layout_panels;
    // Draws both panels (those shown) with their frames, lists and status lines.
    std::function<void(MainProgram&)> draw_panels;
    // Refreshes the active panel's INFO line (main loop step 1).
    std::function<void(MainProgram&)> refresh_info_line;
    // Allocates the panel arrays and reads both panels; `restart` is true
    // after a command ran through the loader.
    std::function<void(MainProgram&, bool restart)> read_panels;
    // At a restart: the carried descriptor fields and cursor positions go to
    // the panels. Before a shell exit: the panels' fields go into `carried`.
    std::function<void(MainProgram&)> apply_carried;
    std::function<void(MainProgram&)> collect_carried;
    // Number of entries of a panel (0 left, 1 right).
    std::function<int(MainProgram&, int side)> entry_count;
    // A mouse event (ui.mouse) inside the panel area: answers a command code,
    // or 0 when fully handled.
    std::function<uint16_t(MainProgram&)> panel_mouse;
    // Quick search started by an Alt-letter or Alt-digit code: answers the
    // code to dispatch next, or 0.
    std::function<uint16_t(MainProgram&, uint16_t code)> quick_search;
    // The file named on the command line, opened as Enter on it.
    std::function<void(MainProgram&, const std::string& name)> open_named_file;

    // Key map and menus ------------------------------------------------------
    // The tables run the command of a code they hold and answer the code to
    // pass on (0 stops it).
    std::function<uint16_t(MainProgram&, uint16_t code)> main_commands;
    std::function<uint16_t(MainProgram&, uint16_t code)> file_commands;
    // Runs the menu bar; answers the chosen command code or 0.
    std::function<uint16_t(MainProgram&, int start_mode, int side)> menu_bar;
    // Standard function-key definitions.
    std::function<void(MainProgram&)> set_standard_function_keys;
    // The top screen row when the menu bar is not running.
    std::function<void(MainProgram&)> draw_header;

    // Command line -----------------------------------------------------------
    // The editing keys; answers the code to pass on (0 stops it).
    std::function<uint16_t(MainProgram&, uint16_t code)> command_line_editor;

    // Settings files ------------------------------------------------------------
    // Reads the colour, user menu, panel layout, separator and .INI files.
    std::function<SettingsReadResult(MainProgram&)> read_settings_files;
    // Reports corrupt or wrong-version settings files found at start.
    std::function<void(MainProgram&)> report_settings_files;
    // Writes the .INI file (answer: saved) and then the other settings files.
    std::function<bool(MainProgram&)> write_settings_files;

    // Commands of the key map: the main command table, then the file command
    // table (main/key_map.cpp binds their keys and codes) -------
    Operation toggle_key_bar;  // Ctrl-B
    Operation toggle_path_prompt;
    Operation toggle_clock;
    Operation save_settings;
    Operation toggle_tall_cursor;
    Operation toggle_video_mode_text;
    Operation lay_out_panels;
    Operation toggle_full_screen;
    Operation set_sort_order;     // value 0-4
    Operation set_reverse_sort;   // value 0/1
    Operation filter;             // Ctrl-F
    Operation drive_information;  // Ctrl-L
    Operation panel_setup;
    Operation panel_layout_editor;
    Operation mini_status;
    Operation program_trace;
    Operation all_panels_on_off;     // Ctrl-O
    Operation reread_panel;          // Ctrl-R
    Operation swap_panels;           // Ctrl-U
    Operation go_to_root;            // Ctrl-\, Alt-\, Alt-/, Ctrl- and Alt-keypad-/
    Operation go_up_one_level;       // Ctrl-minus, Ctrl-PgUp, Left
    Operation open_or_execute;       // Enter, Ctrl-PgDn, Right
    Operation view_file;             // F3
    Operation edit_file;             // F4
    Operation hex_edit;              // Alt-F4
    Operation sector_editor;         // Alt-F4, on a disk image
    Operation switch_panel;          // Tab with a panel shown
    Operation name_completion;       // Tab with no panel shown, Shift-, Ctrl-, Alt-Tab
    Operation invert_selection;      // Grey *
    Operation select_group;          // Grey +
    Operation deselect_group;        // Grey -
    Operation user_menu;             // F2
    Operation make_directory;        // F7
    Operation quit;                  // F10
    Operation panel_on_off;          // Ctrl-F1, Ctrl-F2
    Operation edit_extension_file;   // Ctrl-F4
    Operation colour_editor;         // Ctrl-F6
    Operation start_screen_saver;    // Ctrl-F10
    Operation change_drive;          // Alt-F1, Alt-F2
    Operation configuration;         // Alt-F6
    Operation find_file;             // Alt-F7
    Operation recall_history;        // Alt-F8
    Operation change_screen_height;  // Alt-F9
    Operation panel_height;          // Alt-Up (value -1), Alt-Down (value 1)
    Operation create_image;          // F12
    Operation welcome_box;           // Ctrl-F12
    Operation redraw_screen;         // Alt-F11

    // File command table.
    Operation move_cursor;         // Home, Up, PgUp, End, Down, PgDn
    Operation toggle_tag;          // Insert
    Operation copy_files;          // F5
    Operation move_files;          // F6
    Operation convert_files;       // F11
    Operation delete_files;        // F8, Shift-F8
    Operation file_attributes;     // Ctrl-A
    Operation file_information;    // Ctrl-N
    Operation geos_information;    // Ctrl-V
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
    Operation undo_last_change;    // Alt-Backspace
    Operation redo_undone_change;

    // Redraws the commands above ask the main screen for.
    std::function<void()> redraw_command_line;
    std::function<void()> redraw_header;
    std::function<void()> draw_main_screen;  // after every window has been removed
};

using OperationMember = Operation Registry::*;

}  // namespace vellum::main
