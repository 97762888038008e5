#include "loader/loader_cycle.h"

#include <unistd.h>

#include <cstdio>
#include <span>
#include <string>

#include "loader/settings_block.h"
#include "loader/version.h"
#include "platform/headless_console.h"
#include "platform/process.h"
#include "platform/program_paths.h"
#include "platform/shared_block.h"
#include "platform/terminal_console.h"

namespace vellum::loader {

namespace {

void print(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// The command runs, and brante restarts, in the active panel's directory.
// Answers false when that directory cannot be entered (it may have gone): the
// command must not then run wherever the loader happens to be.
bool enter_active_panel_directory(const uint8_t* block) {
    const int panel = block[kActivePanel] == 1 ? 1 : 0;
    const std::string dir(get_string(block, kPanelDirectory[panel], kPanelDirectorySize));
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        print(("Can't enter " + dir + " - command not run.\r\n").c_str());
        return false;
    }
    return true;
}

}  // namespace

int run_loader(std::vector<std::string> user_args) {
    // Script paths name files in the directory vellum was started in, though
    // the programs change directory later.
    platform::make_environment_path_absolute("VELLUM_SCRIPT");
    platform::make_environment_path_absolute("VELLUM_SNAPSHOT");
    // A script session is checked whole before anything is shown, and shared
    // with every run of the main program through one file offset.
    std::string script_error;
    if (platform::prepare_script_for_children(script_error) != 0) {
        std::fprintf(stderr, "vellum: %s\n", script_error.c_str());
        return 1;
    }

    print("\rLaunching VELLUM ");
    print(kVersionText);
    print("...\r\n\r\n\r\n");

    std::string error;
    platform::SharedBlock block = platform::SharedBlock::create(kBlockSize, error);
    if (!block.valid()) {
        print("Memory low. Exiting!");
        return 0;
    }
    create_block(std::span<uint8_t, kBlockSize>(block.data(), kBlockSize),
                 platform::executable_name());

    // Put back when brante dies holding the terminal raw on its own screen.
    const platform::TerminalRestorePoint terminal = platform::save_terminal(STDIN_FILENO);

    const std::string brante = platform::executable_directory() + "/brante";
    const std::string descriptor = std::to_string(block.descriptor());
    for (;;) {
        std::vector<std::string> args = {brante, "/B", descriptor, "0"};
        args.insert(args.end(), user_args.begin(), user_args.end());
        const platform::ProcessResult result = platform::run_program(brante, args);
        if (!result.started || result.signalled || result.exit_code != 0) {
            if (result.started)
                platform::restore_terminal(terminal, STDIN_FILENO, STDOUT_FILENO);
            print("\r\nCan't load MAIN program!\n");
            return 1;
        }
        uint8_t* b = block.data();
        if (b[kStatus] != kStatusRunCommand)
            return 0;
        if (enter_active_panel_directory(b)) {
            const std::string command(get_string(b, kCommandLine, kCommandLineSize));
            platform::run_shell_command(command);
        }
        b[kStatus] = kStatusRestarted;
        user_args.clear();
    }
}

}  // namespace vellum::loader
