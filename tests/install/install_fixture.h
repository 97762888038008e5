// Running commands of the installed programs in a scratch directory with a
// short path (the disassembler's launch line has a length limit).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace vellum::testing {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// A word for the shell.
inline std::string shell_word(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class ScratchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = "/tmp/vi-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // `line` through /bin/sh in `cwd`; standard output and error kept apart.
    Outcome sh(const std::string& line, const std::string& cwd = "") {
        const std::string out = dir_ + "/.out";
        const std::string err = dir_ + "/.err";
        const std::string full = (cwd.empty() ? "" : "cd " + shell_word(cwd) + " && ") + "( " +
                                 line + " ) > " + shell_word(out) + " 2> " + shell_word(err) +
                                 " < /dev/null";
        const int status = std::system(full.c_str());
        Outcome r;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = read_file(out);
        r.err = read_file(err);
        std::remove(out.c_str());
        std::remove(err.c_str());
        return r;
    }

    std::string dir_;
};

}  // namespace vellum::testing
