#include "disasm/module.h"

#include <cstdio>

namespace vellum::disasm {

int run_module(const std::vector<std::string>& args) {
    (void)args;
    std::printf("\nThe Disassembler module can only be launched by VELLUM.\n");
    return 0;
}

}  // namespace vellum::disasm
