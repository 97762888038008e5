#pragma once
// The CheckDisk report: every line goes to the check window (with its page
// pause) and, when logging, to the ".CHK" log beside the checked file.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "formats/check_report.h"
#include "ops/check_prompter.h"

namespace vellum::files {
class SafeWrite;
class NewFileWrite;
}  // namespace vellum::files

namespace vellum::ops {

// A report line or question text from a printf pattern.
template <class... Values>
std::string report_text(const char* pattern, Values... values) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// The page-pause text of the report window.
extern const std::string_view kReportPauseText;

// The report text without its markup pairs.
std::string without_markup(std::string_view text);

// The log of a checked file: its extension replaced by ".CHK" (a name
// without one gets it added); in ZipCode and SixZip set names "!" becomes "_".
std::string check_log_name(std::string_view path, bool zip_set);

// A log file written as a whole when closed: appended to, or replaced.
class CheckLog {
  public:
    CheckLog();
    ~CheckLog();
    CheckLog(const CheckLog&) = delete;
    CheckLog& operator=(const CheckLog&) = delete;
    // False when the file cannot be written.
    bool open(const std::string& path, bool overwrite);
    bool is_open() const { return open_; }
    void append(std::string_view line);
    // 0 done (or nothing open), else the errno.
    int close();

  private:
    std::unique_ptr<files::SafeWrite> existing_;
    std::unique_ptr<files::NewFileWrite> fresh_;
    std::uint64_t offset_ = 0;
    bool open_ = false;
};

// Report lines to the window and the log, pausing after each page.
class ReportWriter final : public formats::CheckReport {
  public:
    ReportWriter(CheckPrompter& prompter, bool continuous)
        : prompter_(prompter), continuous_(continuous) {}
    bool line(std::string_view text) override;
    // Opens the log of a checked file; the can't-open box and false when it fails.
    bool open_log(const std::string& path, bool overwrite);
    int close_log() { return log_.close(); }
    bool continuous() const { return continuous_; }

  private:
    CheckPrompter& prompter_;
    CheckLog log_;
    bool continuous_;
    int shown_ = 0;
};

}  // namespace vellum::ops
