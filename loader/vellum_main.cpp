// vellum: the loader. Owns the settings block, starts brante, and runs the
// command that brante leaves in the block before starting it again.
#include <unistd.h>
#include <csignal>

#include <cstdio>
#include <string>
#include <vector>

#include "loader/loader_cycle.h"

int main(int argc, char** argv) {
    // Past a file-size limit a write fails with EFBIG, reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> user_args;
    for (int i = 1; i < argc && i <= 2; ++i)
        user_args.emplace_back(argv[i]);
    return vellum::loader::run_loader(user_args);
}
