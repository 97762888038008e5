// vellum run headless by a script, in a work directory of its own whose
// listing the panels show, with the snapshots' host-dependent parts masked.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/host_files.h"
#include "tests/support/temp_dir.h"

namespace vellum::testing {

// Seconds since 1970 of 2001-02-03 04:05:06 UTC: the fixtures' fixed time.
inline constexpr time_t kFixtureTime = 981173106;

// Sets a file's or directory's modification time (not following links).
inline void set_mtime(const std::string& path, time_t when) {
    const struct timeval times[2] = {{when, 0}, {when, 0}};
    lutimes(path.c_str(), times);
}

// The screen row split into its cells (one UTF-8 character each).
inline std::vector<std::string> cells_of(const std::string& row) {
    std::vector<std::string> cells;
    for (size_t i = 0; i < row.size();) {
        const auto b = static_cast<unsigned char>(row[i]);
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        cells.push_back(row.substr(i, n));
        i += n;
    }
    return cells;
}

// `text` written over `row` from column `col`.
inline std::string overlay(const std::string& row, int col, const std::string& text) {
    std::vector<std::string> cells = cells_of(row);
    const std::vector<std::string> over = cells_of(text);
    if (cells.size() < static_cast<size_t>(col) + over.size())
        cells.resize(static_cast<size_t>(col) + over.size(), " ");
    for (size_t i = 0; i < over.size(); ++i)
        cells[static_cast<size_t>(col) + i] = over[i];
    std::string out;
    for (const std::string& c : cells)
        out += c;
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(session_.valid());
        char real[4096];
        ASSERT_NE(realpath(session_.path().c_str(), real), nullptr);
        dir_ = real;
        home_ = dir_ + "/home";
        mkdir(home_.c_str(), 0700);
        // The panels' work directory: a short path of fixed length, so that
        // titles are not cut and do not move between runs; nothing else is
        // ever written to its parent, whose time the ".." entry shows.
        std::string pattern = "/tmp/ve-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        ASSERT_NE(realpath(pattern.c_str(), real), nullptr);
        root_ = real;
        work_ = root_ + "/w";
        mkdir(work_.c_str(), 0755);
        set_mtime(root_, kFixtureTime);
        const auto drives = platform::drive_list();
        const int drive = platform::drive_of_path(drives, root_);
        drive_ = drive < 0 ? 'C' : drives[static_cast<size_t>(drive)].letter;
        prompt_ = std::string(1, drive_) + ":" + shown_work() + ">";
    }
    void TearDown() override {
        std::error_code ignored;
        if (root_.empty())
            return;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(root_, ignored);
    }

    // The work directory as the masked snapshots show it.
    std::string shown_work() const { return "/tmp/ve-XXXXXX/w"; }

    // Runs `program` (vellum by default) with `script` in the work directory;
    // answers the exit status, stdout in out_, stderr in err_.
    int run(const std::string& script, const std::string& args = "",
            const std::string& program = "vellum", const std::string& redirect = "",
            const std::string& screen = "") {
        std::ofstream(dir_ + "/script") << script;
        std::remove((dir_ + "/snap").c_str());
        const std::string line =
            "cd '" + work_ + "' && TZ=UTC VELLUM='" + home_ + "' VELLUM_SCRIPT='" + dir_ +
            "/script' VELLUM_SNAPSHOT='" + dir_ + "/snap' VELLUM_TIME=2026-12-12T10:30:00 " +
            (screen.empty() ? "" : "VELLUM_SCREEN=" + screen + " ") + "'" VELLUM_BIN_DIR "/" +
            program + "' " + args + " " + redirect + " > '" + dir_ + "/out' 2> '" + dir_ + "/err'";
        const int status = std::system(line.c_str());
        out_ = read_file(dir_ + "/out");
        err_ = read_file(dir_ + "/err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // What the host decides masked: the free-memory figure, the scratch
    // directory's random part, the free disk space.
    std::string masked(std::string s) const {
        static const std::regex free_memory(
            "\u2502 *[0-9]+ bytes and ([0-9]+) windows free *\u2502");
        static const std::regex free_disk("\u2551 *Free on [A-Z]: [0-9,]+ bytes? *\u2551");
        const std::string fixed = "/tmp/ve-XXXXXX";
        for (size_t at = s.find(root_); at != std::string::npos; at = s.find(root_, at))
            s.replace(at, root_.size(), fixed);
        s = std::regex_replace(s, free_memory, "\u2502<free> bytes and $1 windows free\u2502");
        return std::regex_replace(s, free_disk, "\u2551<free>\u2551");
    }
    std::string snapshots() const { return masked(read_file(dir_ + "/snap")); }
    // One snapshot by its label, without its "--- snap" line; empty when missing.
    std::string snapshot(const std::string& label) const {
        const std::string all = snapshots();
        const std::string head = "--- snap " + label + "\n";
        const size_t at = all.find(head);
        if (at == std::string::npos)
            return "";
        const size_t from = at + head.size();
        const size_t end = all.find("--- snap ", from);
        return all.substr(from, end == std::string::npos ? std::string::npos : end - from);
    }
    // Row `row` (0-based) of a snapshot's text.
    static std::string row_of(const std::string& snap, int row) {
        size_t at = 0;
        for (int i = 0; i < row && at != std::string::npos; ++i) {
            at = snap.find('\n', at);
            if (at != std::string::npos)
                ++at;
        }
        if (at == std::string::npos)
            return "";
        return snap.substr(at, snap.find('\n', at) - at);
    }
    std::string trace_file() const { return read_file(home_ + "/VELLUM.dbg"); }

    TempDir session_;   // script, snapshots, output, settings home
    std::string dir_;   // its real path
    std::string root_;  // the work directory's parent
    std::string work_;
    std::string home_;  // the settings home the programs are given ($VELLUM)
    char drive_ = 'C';
    std::string prompt_;
    std::string out_;
    std::string err_;
};

}  // namespace vellum::testing
