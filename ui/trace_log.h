// The program trace: one line per step into a text file, flushed at once so
// that it survives a crash. When off, a trace call costs one flag test.
#pragma once

#include <string>
#include <string_view>

namespace vellum::ui {

enum class TraceOrigin { kCommandLine = 0, kMenu = 1, kRestart = 2 };

class TraceLog {
  public:
    TraceLog() = default;
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;
    ~TraceLog();

    // `base_path` is the settings base path: the home directory plus "/VELLUM".
    void set_base_path(std::string base_path) { base_path_ = std::move(base_path); }
    // Empty without a base path (no home): tracing cannot start.
    std::string default_file_name() const {
        return base_path_.empty() ? std::string() : base_path_ + ".dbg";
    }

    bool on() const { return fd_ >= 0; }
    const std::string& file_name() const { return file_name_; }

    // Appends one line when tracing is on; `value` -1 prints blanks.
    void trace_line(int value, std::string_view message, std::string_view module);

    // Origin kMenu uses `file_name` and `append` as the user chose them; the
    // other origins use the default file, replaced (command line) or appended
    // (restart). Answers false when the file cannot be opened: tracing stays off.
    bool start_trace(TraceOrigin origin, const std::string& file_name = {}, bool append = false);
    void stop_trace();

    // The exit routine's last line; closes the file.
    void close_at_exit();

  private:
    void write_raw(std::string_view line);
    void close_file();

    std::string base_path_ = "VELLUM";
    std::string file_name_;
    int fd_ = -1;
};

// One trace line as it is written, without the line feed.
std::string format_trace_line(int value, std::string_view message, std::string_view module);

}  // namespace vellum::ui
