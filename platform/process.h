// Starting programs and the command processor and waiting for them.
#pragma once

#include <string>
#include <vector>

namespace vellum::platform {

struct ProcessResult {
    bool started = false;    // false: the program could not be executed
    bool signalled = false;  // ended by a signal
    int exit_code = 0;       // valid when started and not signalled
};

// Runs the program at `path` with `args` (args[0] included) and waits for it.
// Interrupt and quit are ignored by the waiting parent and restored to their
// defaults in the child.
ProcessResult run_program(const std::string& path, const std::vector<std::string>& args);

// The command processor: $COMSPEC, else $SHELL, else /bin/sh.
std::string command_processor();

// Runs `line` through the command processor with "-c"; the result is the
// command's own, which callers may ignore.
ProcessResult run_shell_command(const std::string& line);

}  // namespace vellum::platform
