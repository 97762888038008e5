// The host programs the tests use as oracles. A test that needs one it cannot
// find skips and says which: it never passes without having checked.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace vellum::testing {

inline bool have_tool(const std::string& name) {
    return std::system(("command -v '" + name + "' >/dev/null 2>&1").c_str()) == 0;
}

// "" when every one is installed, else the reason to skip, naming the missing.
// Use: if (const std::string why = missing_tools({"cc1541"}); !why.empty())
//          GTEST_SKIP() << why;
inline std::string missing_tools(std::initializer_list<const char*> names) {
    std::string missing;
    for (const char* name : names) {
        if (!have_tool(name)) {
            missing += (missing.empty() ? "" : ", ") + std::string(name);
        }
    }
    return missing.empty() ? missing : missing + " not installed";
}

}  // namespace vellum::testing
