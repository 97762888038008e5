// The disassembler through vellum in script mode: files in the panels'
// work directory and texts looked for in the snapshots.
#pragma once

#include <fstream>
#include <string>

#include "tests/main/session_fixture.h"

namespace vellum::disasm::testing {

class DisasmSession : public vellum::testing::SessionTest {
  protected:
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string at(const std::string& name) const { return work_ + "/" + name; }
    static bool has(const std::string& snap, const std::string& text) {
        return snap.find(text) != std::string::npos;
    }
};

}  // namespace vellum::disasm::testing
