// morlaken: the disassembler. Started by brante through the loader with
// the settings block, or with --source for a source file without a screen.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "disasm/batch.h"
#include "disasm/module.h"
#include "loader/version.h"

int main(int argc, char** argv) {
    // Past a file-size limit a write fails with EFBIG, reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(vellum::disasm::help_text().c_str(), stdout);
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("morlaken (VELLUM) %s\n", vellum::loader::kVersionNumber);
        return 0;
    }
    if (!args.empty() && args[0] == "--source") {
        return vellum::disasm::run_source_command(args);
    }
    return vellum::disasm::run_module(args);
}
