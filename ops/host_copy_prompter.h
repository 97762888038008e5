#pragma once
// The questions of the host copy engine, as plain data: the screen answers
// them in dialogs, tests from a script. Messages, yes/no questions, names and
// the Esc test (cancel_requested) come from the prompter below it.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/prompter.h"

namespace vellum::ops {

// The " Copy " / " Move " dialog as it starts and as the user left it.
struct HostCopyDialog {
    bool move = false;
    std::string single_name;  // the cursor file's shown name; empty: `tagged_count` items
    int tagged_count = 0;
    std::string destination;  // the path field
    bool calculate_size = true;
    bool retry = false;
    int retry_limit = 10;  // 1-50
    bool log = false;
    std::string log_path = "COPYLOG.TXT";
};

// The answers of " File Already Exists! ".
enum class HostExistsAnswer {
    kOverwrite,     // c^Opy / m^Ove
    kOverwriteAll,  // copy ^All / move ^All
    kSkip,          // ^Skip
    kSkipAll,       // s^Kip all
    kLog,           // ^Log: switch the error log on, then ask again
    kCancel,        // Esc: the cancel question
};

struct HostExistsQuestion {
    bool move = false;
    std::string path;  // the destination that exists
};

// Everything the progress window shows; texts are ready to print.
struct HostCopyProgress {
    bool move = false;
    std::string from;  // source directory
    std::string to;    // destination directory
    std::string name;
    std::uint64_t size = 0;        // of the current file
    std::uint64_t file_done = 0;   // bytes of the current file done
    std::uint64_t bytes_done = 0;  // of the whole run
    std::uint64_t bytes_total = 0;
    bool total_known = false;
    std::uint64_t files_done = 0;
    std::uint64_t files_total = 0;  // known with the total
    std::uint64_t directories = 0;  // created
    int item = 0;                   // 1-based, of the selection
    int item_count = 0;
    std::string time_estimate;  // "%.2d:%.2d:%.2d" or "??:??:??"
    std::uint64_t errors = 0;
    std::string retries;  // "%-2i" or "Not enabled"
    int max_tries = 0;
    std::string log_path;  // empty: logging off
    std::uint64_t skipped = 0;
};

class HostCopyPrompter : public formats::Prompter {
  public:
    // False for Esc. Without a front end the dialog is taken as it starts.
    virtual bool ask_copy_dialog(HostCopyDialog&) { return true; }
    // Without a front end an existing file is passed over.
    virtual HostExistsAnswer ask_host_exists(const HostExistsQuestion&) {
        return HostExistsAnswer::kSkip;
    }
    // "Cancel the current operation in progress?" after Esc; true for yes.
    virtual bool confirm_cancel() { return true; }
    // A box whose Esc asks the cancel question; false when Esc was pressed.
    virtual bool show_and_go_on(const std::vector<std::string>& lines) {
        message("", lines);
        return true;
    }
    // Opens or updates the progress window; end closes it.
    virtual void copy_progress(const HostCopyProgress&) {}
    virtual void end_copy_progress() {}
    // A running clock for the time estimate; 0 without one.
    virtual std::int64_t milliseconds() { return 0; }
};

}  // namespace vellum::ops
