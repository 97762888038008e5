// Starting programs and the command processor and waiting for them.
#pragma once

#include <string>
#include <vector>

namespace vellum::platform {

class HostScreen;

struct ProcessResult {
    bool started = false;    // false: the program could not be executed
    bool signalled = false;  // ended by a signal
    int exit_code = 0;       // valid when started and not signalled
};

// Runs the program at `path` with `args` (args[0] included) and waits for it;
// with `directory`, the program starts there. Interrupt and quit are ignored
// by the waiting parent and restored to their defaults in the child.
ProcessResult run_program(const std::string& path, const std::vector<std::string>& args,
                          const std::string& directory = {});

// The command processor: $COMSPEC, else $SHELL, else /bin/sh.
std::string command_processor();

// Runs `line` through the command processor with "-c"; the result is the
// command's own, which callers may ignore.
ProcessResult run_shell_command(const std::string& line);

// Runs `line` through the command processor with its output on a
// pseudo-terminal of the screen's size: every byte goes on to `output_fd` as
// it comes and into `screen`. With `pass_keys` (the input is the user's
// terminal) the pseudo-terminal takes the terminal's modes and size and is
// the command's controlling terminal, keys typed go to it and a resize is
// passed on; otherwise the command keeps the input it has and its output
// reaches `output_fd` untranslated. Waits in poll until the command has
// ended; output still coming from a program it left running in the background
// is not waited for. Without a pseudo-terminal it runs as run_shell_command.
ProcessResult run_shell_command_on_screen(const std::string& line, HostScreen& screen,
                                          bool pass_keys, int output_fd, int input_fd);

}  // namespace vellum::platform
