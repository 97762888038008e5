// brante: the main program. Started by the loader with "/B" and the settings
// block, or alone; every way out goes through the exit routine.
#include <csignal>
#include <string>
#include <vector>

#include "main/main_loop.h"
#include "main/main_program.h"
#include "main/startup.h"
#include "main/wiring.h"

int main(int argc, char** argv) {
    // Past a file-size limit a write fails with EFBIG, reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    vellum::main::MainProgram program;
    vellum::main::connect_parts(program);
    uint16_t first_key = 0;
    const int code =
        vellum::main::start_up(program, std::vector<std::string>(argv + 1, argv + argc), first_key);
    if (code != vellum::main::kGoOn)
        return code;
    vellum::main::run_main_loop(program, first_key);
}
