// The assemblers the dialect sources are checked with: acme, 64tass and
// ca65/ld65, each run in a scratch directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "disasm/source_output.h"
#include "tests/support/temp_dir.h"

namespace vellum::disasm::testing {

// Assembles `source` with the dialect's assembler; the bytes, or "" with
// the tool's messages in `log`. `plain_64tass` reads the native form.
inline std::string assemble(int dialect, const std::string& source, std::uint16_t first,
                            std::string& log, bool plain_64tass = false) {
    vellum::testing::TempDir dir;
    std::ofstream(dir / "s.a", std::ios::binary) << source;
    std::string command;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04x", first);
    if (dialect == kDialectAcme) {
        command = "acme -f plain -o o.bin s.a";
    } else if (dialect == kDialect64tass || plain_64tass) {
        command = std::string("64tass -q ") + (plain_64tass ? "-i " : "") + "-b -o o.bin s.a";
    } else {
        command = std::string("ca65 -o o.o s.a && ld65 -t none -S ") + hex + " -o o.bin o.o";
    }
    const std::string line = "cd '" + dir.path() + "' && " + command + " > log 2>&1";
    const int status = std::system(line.c_str());
    log = vellum::testing::read_file(dir / "log");
    if (status != 0) {
        return "";
    }
    return vellum::testing::read_file(dir / "o.bin");
}

}  // namespace vellum::disasm::testing
