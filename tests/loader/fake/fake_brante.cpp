// Stands in for brante in the loader tests. Each run takes the next line of
// the plan file named by FAKE_BRANTE_PLAN and records what it saw in
// FAKE_BRANTE_LOG: its arguments, the status byte and its directory.
//   run <command>   leave <command> for the loader, status 1, exit 0
//   end             status 2, exit 0
//   exit <n>        exit with code n, block untouched
//   kill            die by a signal
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include "loader/settings_block.h"
#include "platform/shared_block.h"

using namespace vellum;

int main(int argc, char** argv) {
    const char* plan_path = std::getenv("FAKE_BRANTE_PLAN");
    const char* log_path = std::getenv("FAKE_BRANTE_LOG");
    if (plan_path == nullptr || log_path == nullptr)
        return 99;
    std::ofstream log(log_path, std::ios::app);
    log << "args";
    for (int i = 1; i < argc; ++i)
        log << " [" << argv[i] << "]";
    log << "\n";

    if (argc < 4)
        return 98;
    std::string error;
    platform::SharedBlock block = platform::SharedBlock::attach(
        std::atol(argv[2]), std::atol(argv[3]), loader::kBlockSize, error);
    if (!block.valid())
        return 97;
    uint8_t* b = block.data();
    char cwd[4096];
    log << "status " << int(b[loader::kStatus]) << " signature "
        << (loader::signature_valid(std::span<const uint8_t>(b, 3)) ? "ok" : "bad") << " cwd "
        << (getcwd(cwd, sizeof cwd) ? cwd : "?") << "\n";

    // The plan is consumed line by line: the first line is removed each run.
    std::ifstream in(plan_path);
    std::string step, rest, line;
    std::getline(in, step);
    while (std::getline(in, line))
        rest += line + "\n";
    in.close();
    std::ofstream(plan_path, std::ios::trunc) << rest;
    log.flush();

    if (step.rfind("run ", 0) == 0 || step == "run") {
        const std::string command = step.size() > 4 ? step.substr(4) : "";
        loader::put_string(b, loader::kCommandLine, loader::kCommandLineSize, command);
        const char* dir = std::getenv("FAKE_BRANTE_PANEL_DIR");
        if (dir != nullptr)
            loader::put_string(b, loader::kPanelDirectory[1], loader::kPanelDirectorySize, dir);
        b[loader::kActivePanel] = 1;
        b[loader::kStatus] = loader::kStatusRunCommand;
        return 0;
    }
    if (step.rfind("exit ", 0) == 0)
        return std::atoi(step.c_str() + 5);
    if (step == "kill")
        raise(SIGKILL);
    b[loader::kStatus] = loader::kStatusEnded;
    return 0;
}
