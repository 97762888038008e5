#pragma once
// The host copy engine: F5/F6 between two host directories. Files and whole
// trees are copied or moved with an optional error log, read retries and
// time stamps kept. Nothing is ever half-written: a new file appears only
// complete, an overwrite replaces the old file only when the copy is whole.
// Links are never followed: a symbolic link is copied as a link.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "loader/option_index.h"
#include "ops/host_copy_prompter.h"

namespace vellum::ops {

// Results of copy_one_file and of a directory copy.
enum CopyResult : int {
    kCopyOk = 0,
    kCopySourceFailed = 1,
    kCopyDestinationFailed = 2,
    kCopyNoMemory = 3,
    kCopyDiskFull = 4,
    kCopyTooDeep = 5,
    kCopyCannotEnter = 6,
    kCopyCancelled = 10,
};

// The result's text for the log and the error box; empty for 0 and 10.
std::string_view copy_result_text(int result);

inline constexpr std::size_t kCopyBufferSize = 32768;
inline constexpr std::size_t kCopyBufferMinimum = 1000;
// Buffers copied between two Esc tests.
inline constexpr int kCopyPollInterval = 16;
// Directory levels a copy goes down.
inline constexpr int kMaxCopyDepth = 49;
// Every log line ends with these two bytes.
inline constexpr std::string_view kLogLineEnd = "\x0A\x0D";

// Where the engine touches the disk; tests replace parts to make reads or
// writes fail. Empty members do the real thing.
struct HostCopyIo {
    // Reads like ::pread.
    std::function<ssize_t(int fd, std::uint8_t* out, std::size_t count, off_t offset)> read;
    // Asked before each destination write; a non-zero errno fails it.
    std::function<int(std::size_t count)> write_fault;
    // False when a copy buffer of that size cannot be had.
    std::function<bool(std::size_t size)> can_allocate;
};

// What copy_one_file needs beside the paths.
struct FileCopySettings {
    bool retry = false;
    int retry_limit = 10;
    bool retain_times = true;
    bool overwrite = false;  // the destination exists and is to be replaced
};

// The run's side of a single copy: progress, the Esc test.
struct FileCopyHooks {
    // Bytes of this file so far, and the reads tried again.
    std::function<void(std::uint64_t done, int retries)> advanced;
    std::function<bool()> cancelled;  // Esc pressed and confirmed
};

struct FileCopyResult {
    int result = kCopyOk;
    int retries = 0;  // reads tried again
};

// copy_one_file: the source file (opened first, never through a link) goes
// to `destination` by way of a temporary beside it, which takes the name
// only when whole: a new name stays free after a failure, an old file stays
// as it was. With `retain_times` the time stamps go along; the permission
// bits always do.
FileCopyResult copy_one_file(const std::string& source, const std::string& destination,
                             const FileCopySettings& settings, const FileCopyHooks& hooks,
                             const HostCopyIo& io = {});

// One entry of the selection.
struct HostCopyItem {
    std::string name;   // host bytes
    std::string shown;  // as boxes show it
};

struct HostCopyRequest {
    bool move = false;
    std::string source_directory;       // the active panel's
    std::string destination_directory;  // the other panel's
    std::vector<HostCopyItem> items;    // the tagged entries, or the cursor entry
    bool tagged = false;                // the items are tagged (else the cursor entry)
};

enum class HostCopyEnd {
    kDone,           // the run went through (failures may be counted)
    kCancelled,      // Esc in the dialog, or the cancel question answered yes
    kRefused,        // same directory, into its own tree, bad destination
    kRenameInPlace,  // a single move to a bare name: rename the entry to `rename_to`
};

struct HostCopyOutcome {
    HostCopyEnd end = HostCopyEnd::kDone;
    std::string rename_to;
    std::string destination_directory;  // where the files went (absolute)
    std::uint64_t files_copied = 0;
    std::uint64_t bytes_copied = 0;
    std::uint64_t directories_created = 0;
    std::uint64_t files_failed = 0;
    std::uint64_t bytes_failed = 0;
    std::uint64_t errors = 0;
    std::uint64_t skipped = 0;
};

// copy_files: the dialog, the checks, then every item. Options 111, 58, 69
// and 16 start the dialog and 111, 58, 69 are stored back; option 76 keeps
// time stamps.
HostCopyOutcome copy_files(const HostCopyRequest& request, loader::OptionTable options,
                           HostCopyPrompter& prompter, const HostCopyIo& io = {});

// The remaining time as "%.2d:%.2d:%.2d", or "??:??:??" before anything is
// known.
std::string time_estimate_text(std::uint64_t done, std::uint64_t total, std::int64_t elapsed_ms);

// True when `directory` is `tree` or lies anywhere below it (by device and
// inode, following ".." up to the root).
bool directory_inside(const std::string& directory, const std::string& tree);

}  // namespace vellum::ops
