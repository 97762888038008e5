#include "ui/trace_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vellum::ui {

namespace {

constexpr char kBar = '\xB3';
constexpr size_t kLineLimit = 79;

}  // namespace

std::string format_trace_line(int value, std::string_view message, std::string_view module) {
    std::string line;
    if (value == -1) {
        line = "   ";
    } else {
        char number[16];
        std::snprintf(number, sizeof number, "%3i", value);
        line.assign(number, 3);
    }
    line += kBar;
    const std::string_view name = module.substr(0, 10);
    line.append(10 - name.size(), ' ');
    line += name;
    line += kBar;
    line += message;
    if (line.size() > kLineLimit)
        line.resize(kLineLimit);
    return line;
}

TraceLog::~TraceLog() {
    close_file();
}

void TraceLog::close_file() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

void TraceLog::write_raw(std::string_view line) {
    std::string text(line);
    text += '\n';
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(fd_, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // a full disk does not stop the program
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void TraceLog::trace_line(int value, std::string_view message, std::string_view module) {
    if (fd_ < 0)
        return;
    write_raw(format_trace_line(value, message, module));
}

bool TraceLog::start_trace(TraceOrigin origin, const std::string& file_name, bool append) {
    close_file();
    file_name_ = default_file_name();
    bool replace = origin == TraceOrigin::kCommandLine;
    if (origin == TraceOrigin::kMenu) {
        if (!file_name.empty())
            file_name_ = file_name;
        replace = !append;
    }
    if (file_name_.empty())
        return false;  // no home: no trace
    // Non-blocking, so that a pipe or device under the trace's name cannot
    // hang the start; never through a symbolic link (not even a dangling one,
    // which would create its target); only a regular file is taken, and only
    // then cut.
    const int flags =
        O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | (replace ? 0 : O_APPEND);
    fd_ = open(file_name_.c_str(), flags, 0600);  // traces hold typed command lines
    if (fd_ < 0)
        return false;
    struct stat st = {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || (replace && ftruncate(fd_, 0) != 0)) {
        close_file();
        return false;
    }
    fcntl(fd_, F_SETFL, replace ? 0 : O_APPEND);  // blocking writes again
    // An older file that others could read is made private as well.
    if ((st.st_mode & 077) != 0)
        fchmod(fd_, st.st_mode & 0700);
    if (origin != TraceOrigin::kRestart) {
        write_raw(std::string("Val") + kBar + " Function " + kBar + " Message");
        write_raw(std::string("---") + kBar + std::string(10, '-') + kBar + std::string(63, '-'));
    }
    static constexpr const char* kStartTexts[] = {
        "Tracing enabled from command line",
        "Tracing enabled from menu",
        "Program reloaded after shell. Trace continuing",
    };
    trace_line(-1, kStartTexts[static_cast<int>(origin)], "Debug");
    return true;
}

void TraceLog::stop_trace() {
    if (fd_ < 0)
        return;
    trace_line(-1, "Tracing disabled", "Debug");
    trace_line(-1, "---", "");
    close_file();
}

void TraceLog::close_at_exit() {
    if (fd_ < 0)
        return;
    trace_line(-1, "Program now exiting", "Exit");
    close_file();
}

}  // namespace vellum::ui
