// A shell command run for a test: its exit status and what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace vellum::testing {

struct ShellResult {
    int status = -1;  // the exit code; -1 when it did not exit
    std::string out;
};

// `command` run by the shell in `directory`, its standard error joined to
// its output unless `errors` says where it goes ("2>/dev/null").
inline ShellResult run_in(const std::string& directory, const std::string& command,
                          const std::string& errors = "2>&1") {
    ShellResult r;
    FILE* pipe = popen(("cd '" + directory + "' && " + command + " " + errors).c_str(), "r");
    if (pipe == nullptr) {
        return r;
    }
    char chunk[4096];
    std::size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        r.out.append(chunk, n);
    }
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace vellum::testing
