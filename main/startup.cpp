#include "main/startup.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <span>

#include "loader/settings_block.h"
#include "main/command_line_row.h"
#include "main/command_screen.h"
#include "main/exit_routine.h"
#include "main/help_command.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_wiring.h"
#include "main/welcome_box.h"
#include "platform/host_files.h"
#include "platform/program_paths.h"
#include "ui/clock.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/mouse.h"
#include "ui/screen_services.h"
#include "ui/window.h"

namespace vellum::main {

namespace {

constexpr const char* kModule = "BRANTE";
constexpr int kMinimumColumns = 80;

void print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

std::string current_directory() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr)
        return "/";
    return cwd;
}

std::string drive_text(const std::string& path) {
    const std::vector<platform::Drive> drives = platform::drive_list();
    const int index = platform::drive_of_path(drives, path);
    const char letter = index < 0 ? 'C' : drives[static_cast<size_t>(index)].letter;
    return std::string(1, letter) + ":";
}

std::string without_trailing_slash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

void trace(MainProgram& program, const char* message) {
    program.trace.trace_line(-1, message, kModule);
}

// Refuses a screen narrower than 80 columns; answers true when refused.
bool refuse_narrow_screen(MainProgram& program) {
    if (program.console->screen().cols() >= kMinimumColumns)
        return false;
    program.console->suspend();
    program.console.reset();
    print(std::string(kProgramName) + " needs an 80 column screen\r\nto function!\r\n");
    program.block[loader::kStatus] = loader::kStatusEnded;
    program.trace.close_at_exit();
    return true;
}

void default_command(uint8_t* block, size_t offset, const char* text) {
    if (loader::get_string(block, offset, loader::kExternalCommandSize).empty())
        loader::put_string(block, offset, loader::kExternalCommandSize, text);
}

void load_missing_colours(MainProgram& program) {
    auto& sets = program.carried.colours;
    for (size_t i = 0; i < ui::kColourCount; ++i) {
        if (sets[i] == 0)
            sets[i] = ui::kDefaultColourSet[i];
        if (sets[ui::kColourCount + i] == 0)
            sets[ui::kColourCount + i] = ui::kDefaultMonochromeSet[i];
    }
}

// 21. A file named on the command line opens as Enter on it would, and the
// welcome box stays away.
void open_named_file(MainProgram& program) {
    trace(program, "Displaying command-line option image");
    std::string path = program.options.file_to_open;
    if (path[0] != '/')
        path = current_directory() + "/" + path;
    const size_t slash = path.rfind('/');
    const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    const int side = loader::active_side(program.block);
    if (chdir(dir.c_str()) == 0) {
        const std::string here = current_directory();
        loader::put_string(program.block, loader::kPanelDirectory[side],
                           loader::kPanelDirectorySize, here);
        loader::put_string(program.block, loader::kPanelDrive[side], loader::kPanelDriveSize,
                           drive_text(here));
    }
    if (program.registry.open_named_file)
        program.registry.open_named_file(program, name);
    program.welcome_suppressed = true;
}

// Until the key map supplies the standard set: Help and Quit.
void set_fallback_function_keys(ui::Ui& u) {
    ui::reset_function_keys(u);
    ui::define_function_key(u, ui::kSetPlain, 10, "F10", "Quit", platform::kKeyF10);
    ui::draw_function_key_bar(u, true);
}

}  // namespace

void build_paths(MainProgram& program, const std::string& home) {
    program.home_directory = home;
    // No home: no settings file and no default trace file anywhere.
    program.settings_base_path = home.empty() ? "" : home + "/" + kProgramName;
    program.help_file_path = platform::data_file(std::string(kProgramName) + ".HLP");
    program.copy_log_path = home.empty() ? "" : home + "/COPYLOG.TXT";
    program.undo = files::undo_store_in(home);
    // Changes are timed by the program's clock, virtual in script mode.
    program.undo.clock = [&program]() -> std::int64_t {
        if (program.console == nullptr) {
            return static_cast<std::int64_t>(std::time(nullptr));
        }
        std::tm now = program.console->local_time();
        return static_cast<std::int64_t>(std::mktime(&now));
    };
}

void settle_panel_directories(MainProgram& program, const std::string& current) {
    uint8_t* b = program.block;
    const int active = loader::active_side(b);
    const int other = 1 - active;
    const auto drive = [b](int side) {
        return std::string(
            loader::get_string(b, loader::kPanelDrive[side], loader::kPanelDriveSize));
    };
    const auto dir = [b](int side) {
        return std::string(
            loader::get_string(b, loader::kPanelDirectory[side], loader::kPanelDirectorySize));
    };
    const auto set = [b](int side, const std::string& drv, const std::string& d) {
        loader::put_string(b, loader::kPanelDrive[side], loader::kPanelDriveSize, drv);
        loader::put_string(b, loader::kPanelDirectory[side], loader::kPanelDirectorySize, d);
    };
    if (drive(active).empty() || dir(active).empty() ||
        program.option(loader::Option::SaveActivePath) == 0)
        set(active, drive_text(current), current);
    if (drive(other).empty() || program.option(loader::Option::SaveInactivePath) == 0)
        set(other, drive(active), dir(active));
    for (int side = 0; side < 2; ++side)
        set(side, drive(side), without_trailing_slash(dir(side)));
}

namespace {

// The phases of start_up, in the order it runs them; the numbers are the
// steps of the program's fixed start-up order.

// 1. A clean state; every drive searched.
void clear_state(MainProgram& program) {
    program.carried = loader::CarriedState{};
    program.carried.drive_flags.fill(1);
}

// 2. The command line; "/B" attaches and checks the loader's block and reads
// the fields it carries. Answers kGoOn, or the exit code after the usage text
// or the loader error.
int read_command_line(MainProgram& program, const std::vector<std::string>& args) {
    program.options = parse_command_line(args);
    if (program.options.show_usage || program.options.unknown_option) {
        if (program.options.unknown_option)
            print(kUnknownOptionText);
        print(usage_text());
        return 0;
    }
    if (program.options.has_block) {
        if (!attach_loader_block(program.options.block_descriptor, program.options.block_offset,
                                 program.link)) {
            print(kLoaderVersionError);
            return 0;
        }
        loader::restore_carried(program.link.block.data(), program.carried);
    }
    return kGoOn;
}

// 3 to 5. Work buffers need nothing here and the print-screen lock has no
// counterpart on a terminal. Alone, a block of our own; then the start mode.
void take_settings_block(MainProgram& program) {
    if (!program.link.block.valid() && !create_own_block(program.link))
        exit_program(program, ui::kExitNoMemory);
    program.block = program.link.block.data();
    program.start_mode = program.link.start_mode;
    if (program.start_mode == StartMode::kRestart)
        program.welcome_suppressed = true;
}

// 6 and 7. Paths and the program name, the trace, then the file layer (ready
// as constructed). Without a usable home, settings and trace are off.
void start_trace(MainProgram& program, bool fresh) {
    const platform::HomeDirectory home = platform::find_home_directory();
    if (home.path.empty() && fresh)
        std::fprintf(stderr, "%s\n", home.problem.c_str());
    build_paths(program, home.path);
    loader::put_string(program.block, loader::kProgramName, loader::kProgramNameSize, kProgramName);
    program.trace.set_base_path(program.settings_base_path);
    if (program.options.log || program.carried.trace_active != 0)
        program.trace.start_trace(fresh ? ui::TraceOrigin::kCommandLine
                                        : ui::TraceOrigin::kRestart);
    trace(program, "Setting up buffered file system");
}

// 8. Fresh: history, colours and options from their defaults.
void take_defaults(MainProgram& program) {
    program.block[loader::kHistoryCount] = 0;
    program.carried.history_count = 0;
    program.carried.colours[0] = 0;
    const auto& defaults = loader::option_defaults();
    std::copy(defaults.begin(), defaults.end(), program.option_table().bytes().begin());
}

// 9. The window system on the console; the video state recorded at the
// first start under the loader. Answers kGoOn, or 1 without a console.
int open_window_system(MainProgram& program) {
    if (!program.console) {
        std::string error;
        program.console = platform::open_console(error);
        if (!program.console) {
            std::fprintf(stderr, "brante: %s\n", error.c_str());
            return 1;
        }
    }
    program.ui = std::make_unique<ui::Ui>(*program.console, program.option_table().bytes(),
                                          program.carried.colours, program.mirrored, program.trace);
    build_panel_parts(program);
    if (program.registry.connect_window_parts)
        program.registry.connect_window_parts(program);
    program.ui->hooks.exit = [&program](ui::Ui&, int code) { exit_program(program, code); };
    program.ui->hooks.redraw_under_windows = [&program](ui::Ui&) { lay_out_main_screen(program); };
    program.ui->hooks.help = [&program](ui::Ui&) { open_help_viewer(program); };
    if (program.options.force_mono)
        program.ui->video.colour_override = ui::kMonochromeSelector;
    else if (program.options.force_colour)
        program.ui->video.colour_override = ui::kColourSelector;
    program.ui->pause_value = program.carried.pause_value;
    const int video = ui::initialise_window_system(*program.ui);
    if (program.carried.screen_rows == 0) {
        program.carried.video_mode = static_cast<uint8_t>(video >> 8);
        program.carried.screen_rows = static_cast<uint8_t>(video & 0xFF);
        program.block[loader::kVideoMode] = program.carried.video_mode;
        program.block[loader::kScreenRows] = program.carried.screen_rows;
    }
    if (program.registry.layout_panels)
        program.registry.layout_panels(program);
    return kGoOn;
}

// 11. Alone: both panels start empty.
void clear_panel_places(MainProgram& program) {
    for (int side = 0; side < 2; ++side) {
        loader::put_string(program.block, loader::kPanelDrive[side], loader::kPanelDriveSize, "");
        loader::put_string(program.block, loader::kPanelDirectory[side],
                           loader::kPanelDirectorySize, "");
        program.carried.panels[static_cast<size_t>(side)] = loader::CarriedPanel{};
    }
}

// 13. Fresh: the settings files, and the mirrored settings from the table
// they filled or into it; at a restart from the table.
void read_settings(MainProgram& program, bool fresh) {
    uint8_t* options = program.option_table().bytes().data();
    if (!fresh) {
        loader::copy_options_to_mirrored(options, program.mirrored);
        return;
    }
    SettingsReadResult read;
    if (program.registry.read_settings_files && !program.home_directory.empty())
        read = program.registry.read_settings_files(program);
    if (read.ini_read)
        loader::copy_options_to_mirrored(options, program.mirrored);
    else
        loader::copy_mirrored_to_options(program.mirrored, options);
    program.settings_corrupt = read.any_corrupt;
}

// 15. Option limits; at a fresh start the screen height the options ask for.
// Answers false when the new height leaves the screen too narrow.
bool limit_options(MainProgram& program, bool fresh) {
    ui::Ui& u = *program.ui;
    loader::apply_option_limits(program.option_table().bytes().data(),
                                loader::ScreenFacts{u.video.cols, u.video.rows,
                                                    static_cast<uint8_t>(u.video.colour_selector)},
                                program.mirrored);
    const int rows_wanted = program.option(loader::Option::ScreenRows);
    if (fresh && (rows_wanted == 25 || rows_wanted == 43 || rows_wanted == 50) &&
        rows_wanted != u.video.rows) {
        ui::change_screen_height(u, rows_wanted);
        if (refuse_narrow_screen(program))
            return false;
    }
    return true;
}

// 16. Mouse, keyboard repeat and cursor shape.
void set_up_input(MainProgram& program) {
    ui::Ui& u = *program.ui;
    ui::initialise_mouse(u);
    ui::set_mouse_position(u, program.carried.mouse_column, program.carried.mouse_row);
    int delay = program.mirrored.repeat_delay;
    int rate = program.mirrored.repeat_rate;
    if (delay > 3)
        delay = 2;
    if (rate > 31)
        rate = 16;
    ui::set_keyboard_repeat(u, delay, rate);
    ui::set_cursor_type(u, program.option(loader::Option::TallCursor));
}

// 17. External programs, colours, an empty command line.
void set_commands_and_colours(MainProgram& program) {
    default_command(program.block, loader::kTextEditorCommand, "edit");
    default_command(program.block, loader::kHexEditorCommand, "fed");
    default_command(program.block, loader::kFileViewerCommand, "edit");
    load_missing_colours(program);
    ui::update_all_window_colours(*program.ui);
    set_command_line_text(program, "");
    program.cursor_index = 0;
    program.horizontal_scroll = 0;
}

// 18. Ctrl-C and Ctrl-Break never interrupt: the terminal is raw, and the
// signal is ignored should one come all the same. Failed device calls leave
// their error in the critical-error record.
void set_break_handlers(MainProgram& program) {
    trace(program, "Setting INT23 pointer");
    std::signal(SIGINT, SIG_IGN);
    trace(program, "Setting INT24 pointer");
    program.critical_error = 0;
}

// 20. The panels: fresh, read and the active one's directory made current;
// at a restart the carried fields applied, both read again, and the pause
// unless the command was a viewer or an editor.
void read_panels(MainProgram& program, bool fresh) {
    const auto active_side = [&program] { return loader::active_side(program.block); };
    if (fresh) {
        if (program.registry.read_panels)
            program.registry.read_panels(program, false);
        const int side = active_side();
        const std::string dir(loader::get_string(program.block, loader::kPanelDirectory[side],
                                                 loader::kPanelDirectorySize));
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            trace(program, "Active panel directory not reachable");
        return;
    }
    if (program.registry.apply_carried)
        program.registry.apply_carried(program);
    if (program.registry.read_panels)
        program.registry.read_panels(program, true);
    const uint16_t key = program.carried.pending_key;
    if (key != platform::kKeyF3 && key != platform::kKeyF4 && key != platform::kKeyAltF4 &&
        panel_shown(program, active_side()) && program.option(loader::Option::PauseOnReturn) != 0)
        press_a_key_pause(program);
}

// 22. The whole screen and the standard function keys.
void draw_screen(MainProgram& program) {
    if (program.registry.set_standard_function_keys)
        program.registry.set_standard_function_keys(program);
    else
        set_fallback_function_keys(*program.ui);
    redraw_main_screen(program);
}

// 23. Save on exit; the select pattern; long names (always there).
void settle_save_and_long_names(MainProgram& program, bool fresh) {
    program.save_on_exit = program.option(loader::Option::SaveOnExit) != 0;
    if (fresh) {
        loader::put_string(program.block, loader::kSelectPattern, loader::kSelectPatternSize,
                           "*.*");
        trace(program, "Detecting if a Windows long filename OS running");
        program.long_names_detected = true;
        program.option_table()[loader::Option::LongDestNames] = 1;
    } else {
        program.long_names_detected = program.carried.long_names_detected != 0;
    }
    program.carried.long_names_detected = program.long_names_detected ? 1 : 0;
}

// 24. Fresh: settings files that were corrupt or of the wrong version.
void report_corrupt_settings_files(MainProgram& program) {
    if (program.settings_corrupt && program.registry.report_settings_files)
        program.registry.report_settings_files(program);
}

// 25. The PAUSE value, unless carried from an earlier run.
void measure_pause_value(MainProgram& program) {
    if (program.ui->pause_value == 0)
        ui::calibrate_pause_value(*program.ui);
}

// 26. Panel height floor; long names in the file layer.
void settle_panel_height_and_long_names(MainProgram& program) {
    const int rows = program.ui->video.rows;
    uint8_t& height = program.option_table()[loader::Option::PanelHeight];
    if (rows > 0 && height < 900 / rows)
        height = static_cast<uint8_t>(std::min(900 / rows, 255));
    program.use_long_names =
        program.option(loader::Option::LongFileNames) != 0 && program.long_names_detected;
}

// 27. The clock.
void start_clock(MainProgram& program) {
    program.ui->clock.last_drawn = -1;
    ui::draw_clock(*program.ui);
}

// 28. The welcome box; Enter and Esc only close it, another key is the
// first command.
void show_welcome_box(MainProgram& program, uint16_t& first_key) {
    if (program.options.quiet || program.welcome_suppressed ||
        program.option(loader::Option::WelcomeBox) == 0)
        return;
    const uint16_t key = welcome_box(program);
    if (key != platform::kKeyEnter && key != platform::kKeyEsc)
        first_key = key;
    draw_command_line(program);
}

}  // namespace

int start_up(MainProgram& program, const std::vector<std::string>& args, uint16_t& first_key) {
    first_key = 0;
    clear_state(program);
    if (const int code = read_command_line(program, args); code != kGoOn)
        return code;
    take_settings_block(program);
    const bool fresh = program.start_mode != StartMode::kRestart;
    start_trace(program, fresh);
    if (fresh)
        take_defaults(program);
    if (const int code = open_window_system(program); code != kGoOn)
        return code;
    if (refuse_narrow_screen(program))  // 10
        return 0;
    if (program.start_mode == StartMode::kStandAlone)
        clear_panel_places(program);
    // 12. The commands' screen carried from the run before; at a restart the
    // command's output ends above the command line and the cursor goes back.
    take_command_screen(program, !fresh);
    if (!fresh)
        place_command_line_cursor(program);
    read_settings(program, fresh);
    settle_panel_directories(program, current_directory());  // 14
    if (!limit_options(program, fresh))
        return 0;
    set_up_input(program);
    set_commands_and_colours(program);
    set_break_handlers(program);
    read_panels(program, fresh);
    if (!program.options.file_to_open.empty())
        open_named_file(program);
    draw_screen(program);
    settle_save_and_long_names(program, fresh);
    if (fresh)
        report_corrupt_settings_files(program);
    measure_pause_value(program);
    settle_panel_height_and_long_names(program);
    start_clock(program);
    show_welcome_box(program, first_key);
    trace(program, "Initialization complete.");
    trace(program, "Program in idle loop, waiting for activity");
    return kGoOn;
}

}  // namespace vellum::main
