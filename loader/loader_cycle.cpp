#include "loader/loader_cycle.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "loader/settings_block.h"
#include "loader/version.h"
#include "platform/headless_console.h"
#include "platform/host_screen.h"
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

// The commands' screen and what goes with it, in a private file that only
// brante inherits: commands run with it closed.
class CarriedScreenFile {
  public:
    CarriedScreenFile() : fd_(memfd_create("vellum-screen", MFD_CLOEXEC)) {
        if (fd_ < 0)
            return;
        winsize size = {};
        platform::CarriedScreen carried;
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
            carried.screen.resize(size.ws_col, size.ws_row);
        save(carried);
        ::setenv(platform::kScreenFdVariable, std::to_string(fd_).c_str(), 1);
    }
    ~CarriedScreenFile() {
        if (fd_ >= 0)
            close(fd_);
    }
    CarriedScreenFile(const CarriedScreenFile&) = delete;
    CarriedScreenFile& operator=(const CarriedScreenFile&) = delete;

    // Inherited by brante only.
    void pass_on(bool inherited) {
        if (fd_ >= 0)
            fcntl(fd_, F_SETFD, inherited ? 0 : FD_CLOEXEC);
    }
    platform::CarriedScreen load() const {
        platform::CarriedScreen carried;
        std::string bytes;
        if (platform::read_carried_file(fd_, bytes))
            platform::decode_carried_screen(bytes, carried);
        return carried;
    }
    void save(const platform::CarriedScreen& carried) {
        if (fd_ >= 0)
            platform::write_carried_file(fd_, platform::encode_carried_screen(carried));
    }

  private:
    int fd_;
};

// The command runs, and brante restarts, in the active panel's directory.
// Answers false when that directory cannot be entered (it may have gone): the
// command must not then run wherever the loader happens to be.
bool enter_active_panel_directory(const uint8_t* block, platform::HostScreen& screen) {
    const int panel = active_side(block);
    const std::string dir(get_string(block, kPanelDirectory[panel], kPanelDirectorySize));
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        const std::string text = "Can't enter " + dir + " - command not run.\r\n";
        print(text.c_str());
        screen.feed(text);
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
    // So are the directories that stand in for the installed ones.
    platform::make_environment_path_absolute("VELLUM_LIBEXEC");
    platform::make_environment_path_absolute("VELLUM_DATA");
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
        return 1;
    }
    create_block(std::span<uint8_t, kBlockSize>(block.data(), kBlockSize),
                 platform::executable_name());

    // Put back when brante dies holding the terminal raw on its own screen.
    const platform::TerminalRestorePoint terminal = platform::save_terminal(STDIN_FILENO);

    const std::string brante = platform::companion_directory("brante") + "/brante";
    const std::string descriptor = std::to_string(block.descriptor());
    CarriedScreenFile screen_file;
    // Keys go to a command only from the user's terminal, never in a script.
    const char* script = std::getenv("VELLUM_SCRIPT");
    const bool pass_keys = script == nullptr || *script == '\0';
    for (;;) {
        std::vector<std::string> args = {brante, "/B", descriptor, "0"};
        args.insert(args.end(), user_args.begin(), user_args.end());
        screen_file.pass_on(true);
        const platform::ProcessResult result = platform::run_program(brante, args);
        screen_file.pass_on(false);
        if (!result.started || result.signalled || result.exit_code != 0) {
            if (result.started)
                platform::restore_terminal(terminal, STDIN_FILENO, STDOUT_FILENO);
            print("\r\nCan't load MAIN program!\n");
            return 1;
        }
        uint8_t* b = block.data();
        if (b[kStatus] != kStatusRunCommand)
            return 0;
        platform::CarriedScreen carried = screen_file.load();
        if (enter_active_panel_directory(b, carried.screen)) {
            const std::string command(get_string(b, kCommandLine, kCommandLineSize));
            platform::run_shell_command_on_screen(command, carried.screen, pass_keys, STDOUT_FILENO,
                                                  STDIN_FILENO);
        }
        screen_file.save(carried);
        b[kStatus] = kStatusRestarted;
        user_args.clear();
    }
}

}  // namespace vellum::loader
