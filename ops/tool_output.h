#pragma once
// What every file tool shares for its results: names taken from files made
// safe for the host, and outputs written under a temporary name that takes
// the final one only when complete (a cancel or a failure leaves nothing, and
// an output never replaces one of its sources).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/prompter.h"

namespace vellum::files {
class NewFileWrite;
}

namespace vellum::ops {

// A name found inside a file (an encoded item's name) as a host name: the
// last path component, control characters, '/' and '\' dropped, never ".",
// ".." or a leading "-"; nothing left gives "decoded".
std::string name_from_file(std::string_view name);

// The directory a tool writes to: the other panel's host directory when it
// shows one, else the source's own.
std::string output_directory(const std::string& other_host_directory,
                             const std::string& source_directory);

enum class OutputStart {
    kOpen,       // ready to be written
    kSkipped,    // the name exists and the user said No
    kCancelled,  // Esc at the exists question
    kRefused,    // the name is one of the sources
    kFailed,     // the temporary could not be made (error() holds errno)
};

enum class ReplaceAnswer { kReplace, kSkip, kCancel };
// The exists question for `name`, unless All was answered before in the run
// (`replace_all`, which All sets).
ReplaceAnswer ask_replace(formats::Prompter& prompter, const std::string& name, bool& replace_all);

// One output file: created beside its target under a temporary name, 0644.
class ToolOutput {
  public:
    ToolOutput();
    ~ToolOutput();  // without commit() the temporary goes
    ToolOutput(const ToolOutput&) = delete;
    ToolOutput& operator=(const ToolOutput&) = delete;

    // Asks through the prompter when the name exists (Yes and All replace it;
    // All stops later questions of the same run through `replace_all`).
    OutputStart open(const std::string& target, formats::Prompter& prompter,
                     std::span<const std::string> sources, bool& replace_all);
    // Appends; 0 done, else the errno.
    int write(std::span<const std::uint8_t> bytes);
    // 0 done (the target holds the bytes), else the errno.
    int commit();
    std::uint64_t size() const { return size_; }
    int error() const { return error_; }
    const std::string& target() const { return target_; }

  private:
    std::unique_ptr<files::NewFileWrite> file_;
    std::string target_;
    std::uint64_t size_ = 0;
    bool replace_ = false;
    int error_ = 0;
};

// The whole bytes as one output; the OutputStart, and kFailed also when a
// write or the rename fails.
OutputStart write_tool_output(const std::string& target, std::span<const std::uint8_t> bytes,
                              formats::Prompter& prompter, std::span<const std::string> sources,
                              bool& replace_all, int* error = nullptr);

// The "÷C" attention text of a failed output.
std::vector<std::string> output_failed_text(const std::string& target, int error);

}  // namespace vellum::ops
