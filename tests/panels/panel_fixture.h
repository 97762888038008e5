#pragma once
// Shared helpers of the panel tests: a recording prompter, a scratch
// directory, and a panel environment over the default options.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "formats/prompter.h"
#include "loader/option_index.h"
#include "loader/settings_block.h"
#include "panels/panel_env.h"
#include "tests/support/temp_dir.h"

namespace vellum::panels::test {

class RecordingPrompter final : public formats::Prompter {
  public:
    void message(std::string_view title, const std::vector<std::string>& lines) override {
        titles.emplace_back(title);
        messages.push_back(lines);
    }
    bool ask(std::string_view, const std::vector<std::string>& lines, bool default_yes) override {
        messages.push_back(lines);
        return default_yes;
    }
    void progress(std::string_view, std::string_view, int, int) override {}
    formats::ExtendedDosAnswer ask_extended_dos(
        const formats::ExtendedDosQuestion& question) override {
        dos_questions.push_back(question);
        return formats::ExtendedDosAnswer{dos_answer, dos_check_answer};
    }

    // Every line of every message, joined.
    std::string all_text() const {
        std::string out;
        for (const auto& m : messages) {
            for (const auto& l : m) {
                out += l;
                out += '\n';
            }
        }
        return out;
    }
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> messages;
    std::vector<formats::ExtendedDosQuestion> dos_questions;
    int dos_answer = -1;
    bool dos_check_answer = false;
};

// A fresh directory removed at the end of the test.
class ScratchDir {
  public:
    ScratchDir() { ::chmod(dir_.path().c_str(), 0755); }
    ~ScratchDir() {
        // A test may take the directory's rights away; removing it needs them back.
        std::error_code ec;
        std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all, ec);
    }
    const std::string& path() const { return dir_.path(); }
    std::string file(const std::string& name, std::size_t size = 0) const {
        const std::string p = dir_ / name;
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            if (size > 0) {
                std::vector<char> bytes(size, 'x');
                [[maybe_unused]] auto w = ::write(fd, bytes.data(), bytes.size());
            }
            ::close(fd);
        }
        return p;
    }
    std::string dir(const std::string& name) const {
        const std::string p = dir_ / name;
        ::mkdir(p.c_str(), 0755);
        return p;
    }
    void write_bytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::string p = dir_ / name;
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            [[maybe_unused]] auto w = ::write(fd, bytes.data(), bytes.size());
            ::close(fd);
        }
    }

  private:
    vellum::testing::TempDir dir_;
};

// Everything a panel operation needs, over the default options and a drive
// list holding "/" alone.
struct EnvFixture {
    EnvFixture() { drives = parse_mount_table("rootfs / ext4 rw 0 0\n"); }
    EnvFixture(const EnvFixture&) = delete;
    EnvFixture& operator=(const EnvFixture&) = delete;
    PanelEnv env() {
        PanelEnv e{set, options, files, buffer, prompter, drives, nullptr, {}, false, 0};
        return e;
    }
    Panel& left() { return set.panels[0]; }

    PanelSet set;
    std::array<std::uint8_t, loader::kOptionCount> option_bytes = loader::option_defaults();
    loader::OptionTable options{option_bytes};
    files::FileTable files;
    formats::SectorBuffer buffer;
    RecordingPrompter prompter;
    DriveList drives;
};

// Runs `fn` without root's right to read everything (in a child process when
// the tests run as root); answers its result, or -1 when that cannot be done.
inline int run_unprivileged(const std::function<int()>& fn) {
    if (::geteuid() != 0) {
        return fn();
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(99);
        }
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vellum::panels::test
