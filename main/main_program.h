// The main program's state in one plain struct, with the registry through
// which the main loop reaches the panels, the key map, the menus, the
// command-line editor and the settings files.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "editors/entry_viewer.h"
#include "files/buffered_file.h"
#include "files/undo_store.h"
#include "loader/option_index.h"
#include "loader/settings_block.h"
#include "main/command_line.h"
#include "main/panel_parts.h"
#include "main/registry.h"
#include "main/settings_link.h"
#include "main/tool_memory.h"
#include "platform/console.h"
#include "platform/host_screen.h"
#include "platform/key_codes.h"
#include "ui/command_codes.h"
#include "ui/trace_log.h"
#include "ui/ui.h"

namespace vellum::main {

inline constexpr const char* kProgramName = "VELLUM";

// Command codes the main loop produces or passes on.
inline constexpr uint16_t kCommandOpenNamed = ui::kCmdOpenNamedFile;  // named on the command line
inline constexpr uint16_t kKeyPanelsOnOff = platform::kKeyCtrlO;
inline constexpr int kCommandLineLimit = 119;  // characters the line may hold

struct MainProgram;

struct MainProgram {
    MainProgram() = default;
    MainProgram(const MainProgram&) = delete;
    MainProgram& operator=(const MainProgram&) = delete;

    CommandLine options;
    SettingsLink link;
    uint8_t* block = nullptr;  // the settings block, 7700 bytes
    StartMode start_mode = StartMode::kStandAlone;

    // Paths built once at start.
    std::string home_directory;
    std::string settings_base_path;  // home + "/VELLUM"
    std::string help_file_path;
    std::string copy_log_path;
    // Containers the settings file kept for the panels (by side, whole host
    // paths), opened again at a fresh start.
    std::array<std::string, 2> saved_containers;

    ui::TraceLog trace;
    files::FileTable files;
    files::UndoStore undo;  // undo/ in the settings home: containers as they were before a change
    loader::CarriedState carried;
    loader::MirroredSettings mirrored;
    std::unique_ptr<platform::Console> console;
    std::unique_ptr<ui::Ui> ui;
    std::unique_ptr<PanelParts> panels;  // built once the block and the UI exist
    editors::ViewerState viewers;        // show blanks and patterns, kept between runs
    ToolMemory tools;                    // the other tools' patterns and choices
    Registry registry;  // filled by connect_parts and, once the window system is open, its parts

    // Command line on the screen.
    int cursor_index = 0;
    int horizontal_scroll = 0;
    int prompt_width = 0;
    std::string previous_directory;  // where "cd -" goes back to

    // The commands' screen, shown wherever no panel is drawn, and the file
    // that carries it (and "cd -") across a loader restart; -1 without one.
    platform::HostScreen command_screen;
    int command_screen_fd = -1;

    // Disk IDs nobody chose; script runs seed it fixed so that runs repeat.
    std::mt19937 disk_id_generator;
    bool disk_id_seeded = false;

    bool save_on_exit = false;
    bool long_names_detected = false;
    bool use_long_names = false;
    bool welcome_suppressed = false;
    bool settings_corrupt = false;  // found while reading the settings files
    // The settings files' load problem bits: corrupt or of the wrong version,
    // and of the wrong version.
    uint8_t settings_bad = 0;
    uint8_t settings_wrong_version = 0;
    bool exiting = false;        // the exit routine has begun
    uint8_t critical_error = 0;  // code low nibble, drive high nibble; 0 none

    // The option table in the block; every option is read by its name.
    loader::OptionTable option_table() const {
        return loader::OptionTable(std::span<uint8_t, loader::kOptionTableSize>(
            block + loader::kOptionTable, loader::kOptionTableSize));
    }
    uint8_t option(loader::Option which) const { return option_table()[which]; }
};

// The command-line buffer in the block.
std::string command_line_text(const MainProgram& program);
void set_command_line_text(MainProgram& program, const std::string& text);

// Whether a panel is shown (options 33 and 34).
bool panel_shown(const MainProgram& program, int side);

}  // namespace vellum::main
