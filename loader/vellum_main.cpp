// vellum: the loader. Owns the settings block, starts brante, and runs the
// command that brante leaves in the block before starting it again.
#include <unistd.h>
#include <csignal>

#include <cstdio>
#include <string>
#include <vector>

#include "loader/loader_cycle.h"
#include "loader/version.h"

namespace {

// --help: the Linux-style summary beside the program's own "/?" text.
constexpr const char* kHelpText =
    "usage: vellum [FILE] [/q] [/log] [/mono | /color]\n"
    "       vellum /? | --help | --version\n"
    "\n"
    "A two-panel file manager for Commodore 64 emulator files. FILE (a disk\n"
    "image, tape or archive) opens in the active panel. Options start with / or -.\n"
    "\n"
    "  /q, /quiet    no welcome box\n"
    "  /l, /log      trace to VELLUM.dbg in the settings home\n"
    "  /m, /mono     monochrome\n"
    "  /c, /color    colour, whatever the settings say\n"
    "  /?            the program's own list of options\n"
    "  -h, --help    this text\n"
    "  --version     the version\n"
    "\n"
    "Settings live in $VELLUM when set, else beside the programs when a VELLUM.INI\n"
    "is there, else in $XDG_CONFIG_HOME/vellum (~/.config/vellum). F1 in the\n"
    "program opens the help pages. See vellum(1).\n";

}  // namespace

int main(int argc, char** argv) {
    // Past a file-size limit a write fails with EFBIG, reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kHelpText, stdout);
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("vellum (VELLUM) %s\n", vellum::loader::kVersionNumber);
        return 0;
    }
    std::vector<std::string> user_args;
    for (int i = 1; i < argc && i <= 2; ++i)
        user_args.emplace_back(argv[i]);
    return vellum::loader::run_loader(user_args);
}
