// Tests of the editors' rules: a project whose messages are kept instead
// of shown, and the entry at an address.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "disasm/project.h"

namespace vellum::disasm::testing {

class EditorTest : public ::testing::Test {
  protected:
    void keep_messages(Project& project) {
        project.message = [this](const std::string& text) { messages.push_back(text); };
    }
    EntryRecord at(std::uint16_t address) const {
        EntryRecord r;
        find_entry_at(p, address, r);
        return r;
    }
    Project p;
    std::vector<std::string> messages;
};

}  // namespace vellum::disasm::testing
