#include "main/startup.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <span>

#include "loader/settings_block.h"
#include "main/command_line_row.h"
#include "main/exit_routine.h"
#include "main/main_program.h"
#include "main/main_screen.h"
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

void open_named_file(MainProgram& program) {
    trace(program, "Displaying command-line option image");
    std::string path = program.options.file_to_open;
    if (path[0] != '/')
        path = current_directory() + "/" + path;
    const size_t slash = path.rfind('/');
    const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    const int side = program.block[loader::kActivePanel] == 1 ? 1 : 0;
    if (chdir(dir.c_str()) == 0) {
        const std::string here = current_directory();
        loader::put_string(program.block, loader::kPanelDirectory[side],
                           loader::kPanelDirectorySize, here);
        loader::put_string(program.block, loader::kPanelDrive[side], loader::kPanelDriveSize,
                           drive_text(here));
    }
    if (program.hooks.open_named_file)
        program.hooks.open_named_file(program, name);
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
    program.settings_base_path = home + "/" + kProgramName;
    program.help_file_path = platform::executable_directory() + "/" + kProgramName + ".HLP";
    program.copy_log_path = home + "/COPYLOG.TXT";
}

void settle_panel_directories(MainProgram& program, const std::string& current) {
    uint8_t* b = program.block;
    const int active = b[loader::kActivePanel] == 1 ? 1 : 0;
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

int start_up(MainProgram& program, const std::vector<std::string>& args, uint16_t& first_key) {
    first_key = 0;
    // 1. A clean state; every drive searched.
    program.carried = loader::CarriedState{};
    program.carried.drive_flags.fill(1);

    // 2. The command line; "/B" attaches and checks the loader's block.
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

    // 3. Work buffers need nothing here; the print-screen lock has no
    // counterpart on a terminal.
    // 4. Alone: a block of our own.
    if (!program.link.block.valid() && !create_own_block(program.link))
        exit_program(program, ui::kExitNoMemory);
    program.block = program.link.block.data();

    // 5. Start mode.
    program.start_mode = program.link.start_mode;
    const bool fresh = program.start_mode != StartMode::kRestart;
    if (!fresh)
        program.welcome_suppressed = true;

    // 6. Paths and the program name.
    build_paths(program, platform::home_directory());
    loader::put_string(program.block, loader::kProgramName, loader::kProgramNameSize, kProgramName);

    // 7. The trace, then the file layer (ready as constructed).
    program.trace.set_base_path(program.settings_base_path);
    if (program.options.log || program.carried.trace_active != 0)
        program.trace.start_trace(fresh ? ui::TraceOrigin::kCommandLine
                                        : ui::TraceOrigin::kRestart);
    trace(program, "Setting up buffered file system");

    // 8. Fresh: history, colours and options from their defaults.
    if (fresh) {
        program.block[loader::kHistoryCount] = 0;
        program.carried.history_count = 0;
        program.carried.colours[0] = 0;
        const auto& defaults = loader::option_defaults();
        std::copy(defaults.begin(), defaults.end(), program.option_table().bytes().begin());
    }

    // 9. The window system on the console.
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
    program.ui->hooks.exit = [&program](ui::Ui&, int code) { exit_program(program, code); };
    if (program.options.force_mono)
        program.ui->video.colour_override = ui::kMonochromeSelector;
    else if (program.options.force_colour)
        program.ui->video.colour_override = ui::kColourSelector;
    program.ui->pause_value = program.carried.pause_value;
    ui::Ui& u = *program.ui;
    const int video = ui::initialise_window_system(u);
    if (program.carried.screen_rows == 0) {
        program.carried.video_mode = static_cast<uint8_t>(video >> 8);
        program.carried.screen_rows = static_cast<uint8_t>(video & 0xFF);
        program.block[loader::kVideoMode] = program.carried.video_mode;
        program.block[loader::kScreenRows] = program.carried.screen_rows;
    }
    if (program.hooks.layout_panels)
        program.hooks.layout_panels(program);

    // 10. At least 80 columns.
    if (refuse_narrow_screen(program))
        return 0;

    // 11. Alone: both panels start empty.
    if (program.start_mode == StartMode::kStandAlone) {
        for (int side = 0; side < 2; ++side) {
            loader::put_string(program.block, loader::kPanelDrive[side], loader::kPanelDriveSize,
                               "");
            loader::put_string(program.block, loader::kPanelDirectory[side],
                               loader::kPanelDirectorySize, "");
            program.carried.panels[static_cast<size_t>(side)] = loader::CarriedPanel{};
        }
    }

    // 12. Restart: the command's output stays on the host screen, which is
    // not ours, so only the cursor goes back to the command line.
    if (!fresh)
        place_command_line_cursor(program);

    // 13. Settings files.
    if (fresh) {
        SettingsReadResult read;
        if (program.hooks.read_settings_files)
            read = program.hooks.read_settings_files(program);
        if (read.ini_read)
            loader::copy_options_to_mirrored(program.option_table().bytes().data(),
                                             program.mirrored);
        else
            loader::copy_mirrored_to_options(program.mirrored,
                                             program.option_table().bytes().data());
        // 19 (kept with the settings read). Fresh, after the .INI file: A: and
        // B: are not searched.
        if (read.ini_read) {
            const std::vector<platform::Drive> drives = platform::drive_list();
            for (size_t i = 0; i < 2 && i < drives.size(); ++i)
                if (drives[i].letter == 'A' || drives[i].letter == 'B')
                    program.carried.drive_flags[i] = 0;
        }
        program.settings_corrupt = read.any_corrupt;
    } else {
        loader::copy_options_to_mirrored(program.option_table().bytes().data(), program.mirrored);
    }

    // 14. Panel directories.
    settle_panel_directories(program, current_directory());

    // 15. Option limits; the screen height asked for by option 12.
    loader::apply_option_limits(program.option_table().bytes().data(),
                                loader::ScreenFacts{u.video.cols, u.video.rows,
                                                    static_cast<uint8_t>(u.video.colour_selector)},
                                program.mirrored);
    const int rows_wanted = program.option(loader::Option::ScreenRows);
    if (fresh && (rows_wanted == 25 || rows_wanted == 43 || rows_wanted == 50) &&
        rows_wanted != u.video.rows) {
        ui::change_screen_height(u, rows_wanted);
        if (refuse_narrow_screen(program))
            return 0;
    }

    // 16. Mouse, keyboard repeat and cursor shape.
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

    // 17. External programs, colours, an empty command line.
    default_command(program.block, loader::kTextEditorCommand, "edit");
    default_command(program.block, loader::kHexEditorCommand, "fed");
    default_command(program.block, loader::kFileViewerCommand, "edit");
    load_missing_colours(program);
    ui::update_all_window_colours(u);
    set_command_line_text(program, "");
    program.cursor_index = 0;
    program.horizontal_scroll = 0;

    // 18. Ctrl-C and Ctrl-Break never interrupt: the terminal is raw, and the
    // signal is ignored should one come all the same. Failed device calls
    // leave their error in the critical-error record.
    trace(program, "Setting INT23 pointer");
    std::signal(SIGINT, SIG_IGN);
    trace(program, "Setting INT24 pointer");
    program.critical_error = 0;

    // 20. Panels.
    if (fresh) {
        if (program.hooks.read_panels)
            program.hooks.read_panels(program, false);
        const int side = program.block[loader::kActivePanel] == 1 ? 1 : 0;
        const std::string dir(loader::get_string(program.block, loader::kPanelDirectory[side],
                                                 loader::kPanelDirectorySize));
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            trace(program, "Active panel directory not reachable");
    } else {
        if (program.hooks.apply_carried)
            program.hooks.apply_carried(program);
        if (program.hooks.read_panels)
            program.hooks.read_panels(program, true);
        const uint16_t key = program.carried.pending_key;
        const int side = program.block[loader::kActivePanel] == 1 ? 1 : 0;
        if (key != platform::kKeyF3 && key != platform::kKeyF4 && key != platform::kKeyAltF4 &&
            panel_shown(program, side) && program.option(loader::Option::PauseOnReturn) != 0)
            press_a_key_pause(program);
    }

    // 21. A file named on the command line opens as Enter on it would.
    if (!program.options.file_to_open.empty()) {
        open_named_file(program);
        program.welcome_suppressed = true;
    }

    // 22. The whole screen and the standard function keys.
    if (program.hooks.set_standard_function_keys)
        program.hooks.set_standard_function_keys(program);
    else
        set_fallback_function_keys(u);
    redraw_main_screen(program);

    // 23. Save on exit; the select pattern; long names (always there).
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

    // 24. Fresh: settings files that were corrupt or of the wrong version.
    if (fresh && program.settings_corrupt && program.hooks.report_settings_files)
        program.hooks.report_settings_files(program);

    // 25. The PAUSE value.
    if (u.pause_value == 0)
        ui::calibrate_pause_value(u);

    // 26. Panel height floor; long names in the file layer.
    if (u.video.rows > 0 && program.option(loader::Option::PanelHeight) < 900 / u.video.rows)
        program.option_table()[loader::Option::PanelHeight] =
            static_cast<uint8_t>(std::min(900 / u.video.rows, 255));
    program.use_long_names =
        program.option(loader::Option::LongFileNames) != 0 && program.long_names_detected;

    // 27. The clock.
    u.clock.last_drawn = -1;
    ui::draw_clock(u);

    // 28. The welcome box; Enter and Esc only close it.
    if (!program.options.quiet && !program.welcome_suppressed &&
        program.option(loader::Option::WelcomeBox) != 0) {
        const uint16_t key = welcome_box(program);
        if (key != platform::kKeyEnter && key != platform::kKeyEsc)
            first_key = key;
        draw_command_line(program);
    }

    // 29.
    trace(program, "Initialization complete.");
    trace(program, "Program in idle loop, waiting for activity");
    return kGoOn;
}

}  // namespace vellum::main
