/*
 * Copies or moves host files and whole directory trees, with every dialog, question and progress
 * update going through a prompter. copy_files builds a CopyRun, whose run method does the work in
 * a fixed order: it asks the copy dialog, parses the typed destination, refuses a same-directory
 * or self-nested target, optionally counts the total size, then hands each item to copy_entry.
 * copy_entry sends directories to copy_directory, which recurses over sorted names up to a depth
 * limit, and everything else to copy_file. copy_file moves by rename where it can, copies links as
 * links, and copies regular files through copy_one_file, which reads in blocks with optional
 * retries and writes through files::NewFileWrite. Counters in the outcome feed both the progress
 * window and the optional error log, which gets a summary line when it is closed.
 */
#include "ops/host_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "files/safe_write.h"
#include "ops/command_util.h"
#include "ops/host_tree.h"

namespace vellum::ops {

namespace {

using loader::Option;

// Upper bound for the retry count; the value from the options and the value typed in the dialog
// are both clamped into 1..50.
constexpr int kMaxRetryLimit = 50;
// Bytes copied between two updates of the progress window.
constexpr std::uint64_t kProgressStep = 8 * kCopyBufferSize;

// Two stat results name the same object when device and inode agree, whatever path text led to
// them.
bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// io.read replaces the real read when it is set. pread reads at an explicit offset and leaves the
// descriptor's position alone, so a retry re-reads the same block.
ssize_t read_block(const HostCopyIo& io, int fd, std::uint8_t* out, std::size_t count,
                   off_t offset) {
    if (io.read) {
        return io.read(fd, out, count, offset);
    }
    return ::pread(fd, out, count, offset);
}

// Starts at kCopyBufferSize and halves after each refusal by io.can_allocate or each failed
// nothrow new, and reports the size it got through size. It gives up once half would fall below
// kCopyBufferMinimum: with a start of 64 KiB and a minimum of 16 KiB, the sizes tried would be 64,
// 32 and 16 KiB, then nullptr.
std::unique_ptr<std::uint8_t[]> allocate_buffer(const HostCopyIo& io, std::size_t& size) {
    size = kCopyBufferSize;
    for (;;) {
        if (!io.can_allocate || io.can_allocate(size)) {
            std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[size]);
            if (buffer) {
                return buffer;
            }
        }
        if (size / 2 < kCopyBufferMinimum) {
            return nullptr;
        }
        size /= 2;
    }
}

// A link is copied as a link: its text, never what it points at.
int copy_link(const std::string& source, const std::string& destination, bool overwrite) {
    // readlink writes no terminator, and a result that fills the whole buffer may be cut short, so
    // n equal to the buffer size counts as a source failure.
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(source.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
        return kCopySourceFailed;
    }
    target.resize(static_cast<std::size_t>(n));
    if (!overwrite) {
        // Without overwrite, symlink fails when the destination already exists, and that is
        // reported as a destination failure.
        return ::symlink(target.c_str(), destination.c_str()) == 0 ? kCopyOk
                                                                   : kCopyDestinationFailed;
    }
    // Made beside the old entry, then renamed over it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary name is built from the destination, the process id and the attempt number.
        // EEXIST moves on to the next attempt, any other symlink error stops at once, and 100
        // collisions in a row end in failure.
        const std::string temp =
            destination + ".~" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
        if (::symlink(target.c_str(), temp.c_str()) == 0) {
            // When the rename fails, the temporary link is removed so that no stray entry is left
            // beside the destination.
            if (files::rename_replace_at(AT_FDCWD, temp, destination) == 0) {
                return kCopyOk;
            }
            ::unlink(temp.c_str());
            return kCopyDestinationFailed;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return kCopyDestinationFailed;
}

// Pads to at least two digits: 5 gives "05", while 123 stays "123".
std::string two_digits(long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%.2ld", value);
    return text;
}

// Directory, and name when the typed text names no directory.
struct Destination {
    // Set only when directory names an existing directory; every field is unreliable while it is
    // false.
    bool ok = false;
    bool bare = false;  // neither a directory nor a "/" was typed
    // The realpath form of the directory, or the joined path as it stands when realpath fails.
    std::string directory;
    std::string name;
};

// stat follows links, so a link that points at a directory counts as a directory here.
bool is_directory_path(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string absolute_directory(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return path;
    }
    std::string out = real;
    std::free(real);
    return out;
}

// Trims spaces at both ends and resolves a relative entry against the source directory. It then
// accepts either an existing directory, or an existing parent directory plus a final name.
// Example: with source /a and typed " x.txt ", the path is /a/x.txt; if that is not a directory,
// the directory becomes /a, the name x.txt, and bare stays true because no slash was typed.
Destination parse_destination(std::string typed, const std::string& source_directory) {
    Destination d;
    const std::size_t first = typed.find_first_not_of(' ');
    // Blank or all-space text leaves ok false.
    if (first == std::string::npos) {
        return d;
    }
    typed = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
    // bare is judged on the typed text, before joining adds a slash, and it is cleared again when
    // the path turns out to be a directory.
    d.bare = typed.find('/') == std::string::npos;
    const std::string path = typed.front() == '/' ? typed : join(source_directory, typed);
    if (is_directory_path(path)) {
        d.ok = true;
        d.bare = false;
        d.directory = absolute_directory(path);
        return d;
    }
    const std::size_t slash = path.rfind('/');
    // For a path such as "/x" the slash sits at 0, so the parent is the root "/" rather than an
    // empty string.
    const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
    d.name = path.substr(slash + 1);
    // A trailing slash leaves an empty name and is refused, as is a parent that is not a
    // directory.
    if (d.name.empty() || !is_directory_path(directory)) {
        return d;
    }
    d.ok = true;
    d.directory = absolute_directory(directory);
    return d;
}

// Holds the state of one copy or move: the request, an options table the dialog edits, the
// prompter and I/O hooks, counters in outcome_, and the progress record shown to the user. The
// request, prompter and io are held by reference, so they must outlive the run. The
// overwrite_all_, skip_all_ and cancelled_ flags stay set for the rest of the run once set.
class CopyRun {
  public:
    CopyRun(const HostCopyRequest& request, loader::OptionTable options, HostCopyPrompter& prompter,
            const HostCopyIo& io)
        : request_(request), options_(options), prompter_(prompter), io_(io) {}

    HostCopyOutcome run();

  private:
    // kEnd unwinds the whole walk through every level of recursion; kGoOn carries on with the next
    // entry, even after a failure.
    enum class Step { kGoOn, kEnd };

    bool ask_dialog(std::string& destination_text);
    bool open_log(const std::string& path);
    void log_line(std::string_view line);
    void close_log();
    bool cancel_confirmed();
    bool poll_cancel();
    void show_progress();
    void count_failure(const std::string& path, std::uint64_t size, int result, int retries);
    void report(const std::string& log_text, const std::string& box_text);
    Step turn_on_log();
    Step copy_entry(const std::string& source, const std::string& destination, int depth);
    Step copy_file(const std::string& source, const std::string& destination,
                   const struct stat& st);
    Step copy_directory(const std::string& source, const std::string& destination,
                        const struct stat& st, int depth);
    void keep_times(const std::string& path, const struct stat& st);

    const HostCopyRequest& request_;
    loader::OptionTable options_;
    HostCopyPrompter& prompter_;
    const HostCopyIo& io_;
    HostCopyOutcome outcome_;
    HostCopyProgress progress_;
    bool retry_ = false;
    // Replaced by the dialog's clamped value once ask_dialog succeeds.
    int retry_limit_ = 10;
    bool retain_times_ = true;
    // The log path as last typed; it is taken relative to the source directory unless it starts
    // with "/", and it is offered as the default in later prompts.
    std::string log_path_ = "COPYLOG.TXT";
    std::unique_ptr<files::NewFileWrite> log_;
    // Offset of the next log write, because log_line writes at explicit offsets.
    std::uint64_t log_size_ = 0;
    // Once either "all" answer is given, later existing destinations are not asked about; when
    // both have been given, skip_all_ wins.
    bool overwrite_all_ = false;
    bool skip_all_ = false;
    bool cancelled_ = false;
    // Prompter clock reading taken when copying starts; it is the base for the time estimate.
    std::int64_t start_ms_ = 0;
    std::string single_name_;  // the destination name typed for a single item
};

// Fills the dialog from the request and the options, showing a count when items are tagged and the
// single item's shown name otherwise. It loops until the user cancels, which returns false, or
// until logging is off or the log opens. Each pass first stores the choices back into options_, so
// a re-prompt keeps what was entered.
bool CopyRun::ask_dialog(std::string& destination_text) {
    HostCopyDialog dialog;
    dialog.move = request_.move;
    if (request_.tagged) {
        dialog.tagged_count = static_cast<int>(request_.items.size());
    } else if (!request_.items.empty()) {
        dialog.single_name = request_.items.front().shown;
    }
    dialog.destination = request_.destination_directory;
    dialog.calculate_size = options_[Option::CalculateSize] != 0;
    dialog.retry = options_[Option::RetryRead] != 0;
    dialog.retry_limit = std::clamp<int>(options_[Option::RetryCount], 1, kMaxRetryLimit);
    dialog.log = options_[Option::LogCopyErrors] != 0;
    dialog.log_path = log_path_;
    for (;;) {
        if (!prompter_.ask_copy_dialog(dialog)) {
            return false;
        }
        dialog.retry_limit = std::clamp(dialog.retry_limit, 1, kMaxRetryLimit);
        options_[Option::CalculateSize] = dialog.calculate_size ? 1 : 0;
        options_[Option::RetryRead] = dialog.retry ? 1 : 0;
        // The narrowing cast cannot lose the value, because the limit was clamped to at most 50
        // just above.
        options_[Option::RetryCount] = static_cast<std::uint8_t>(dialog.retry_limit);
        log_path_ = dialog.log_path;
        if (!dialog.log || open_log(dialog.log_path)) {
            break;
        }
        prompter_.message("", {centred("You have entered an invalid log file/path."),
                               "Please re-enter a new one."});
    }
    retry_ = dialog.retry;
    retry_limit_ = dialog.retry_limit;
    destination_text = dialog.destination;
    return true;
}

// Refuses blank text, an existing directory, and an existing regular file without the owner-write
// bit. Relative text is resolved against the source directory. log_ is replaced only on success,
// so a failed attempt leaves it as it was.
bool CopyRun::open_log(const std::string& typed) {
    if (typed.find_first_not_of(' ') == std::string::npos) {
        return false;
    }
    // front() is safe here, because blank text has already been refused.
    const std::string path = typed.front() == '/' ? typed : join(request_.source_directory, typed);
    struct stat st {};
    // lstat is used, so a symlink at the path is not judged by what it points to.
    if (::lstat(path.c_str(), &st) == 0 &&
        (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0))) {
        return false;
    }
    auto log = std::make_unique<files::NewFileWrite>(path);
    if (!log->ok()) {
        return false;
    }
    log_ = std::move(log);
    log_size_ = 0;
    log_path_ = typed;
    progress_.log_path = typed;
    return true;
}

// Appends the line and kLogLineEnd at log_size_. The offset only advances after a successful
// write, so a failed write is simply written over by the next line.
void CopyRun::log_line(std::string_view line) {
    if (!log_) {
        return;
    }
    std::string text(line);
    text += kLogLineEnd;
    if (log_->write_at(log_size_, reinterpret_cast<const std::uint8_t*>(text.data()),
                       text.size()) == 0) {
        log_size_ += text.size();
    }
}

// Writes two blank lines and a failure summary, or a no-errors line, then commits the log and
// drops it. run calls this once at the end, and also when the user cancels during size counting.
void CopyRun::close_log() {
    if (!log_) {
        return;
    }
    if (outcome_.files_failed > 0) {
        log_line("");
        log_line("");
        char text[96];
        std::snprintf(text, sizeof text, "%lu file(s), %lu bytes failed to copy/move.",
                      static_cast<unsigned long>(outcome_.files_failed),
                      static_cast<unsigned long>(outcome_.bytes_failed));
        log_line(text);
    } else {
        log_line("No disk errors detected during file copy/move.");
    }
    log_->commit(true);
    log_.reset();
}

// A confirmed cancel stays in force for the rest of the run; a declined one returns the earlier
// state.
bool CopyRun::cancel_confirmed() {
    if (prompter_.confirm_cancel()) {
        cancelled_ = true;
    }
    return cancelled_;
}

// Asks for confirmation only after the prompter reports a cancel request, and never asks again
// once the run is cancelled.
bool CopyRun::poll_cancel() {
    return cancelled_ || (prompter_.cancel_requested() && cancel_confirmed());
}

// Copies the counters into the progress record. The retries text is forced to "Not enabled" when
// retrying is off; otherwise copy_file and the copy hook set it. The estimate needs a known total.
void CopyRun::show_progress() {
    progress_.errors = outcome_.errors;
    progress_.skipped = outcome_.skipped;
    progress_.directories = outcome_.directories_created;
    progress_.files_done = outcome_.files_copied;
    if (!retry_) {
        progress_.retries = "Not enabled";
    }
    progress_.max_tries = retry_limit_;
    progress_.time_estimate = progress_.total_known
                                  ? time_estimate_text(progress_.bytes_done, progress_.bytes_total,
                                                       prompter_.milliseconds() - start_ms_)
                                  : "??:??:??";
    prompter_.copy_progress(progress_);
}

// A log line with logging on, else a box.
void CopyRun::report(const std::string& log_text, const std::string& box_text) {
    if (log_) {
        log_line(log_text);
    } else {
        prompter_.message("", {box_text});
    }
}

// Counts one failed file and adds its size to the lost bytes. Without a log it shows a box. With a
// log it writes "path  (size=N) - text", and for read failures it adds the retry state; for
// example, a 1000-byte file whose reads failed after 3 retries logs "/a/f  (size=1000) - Unable to
// open/read source file (retried 3 times)".
void CopyRun::count_failure(const std::string& path, std::uint64_t size, int result, int retries) {
    ++outcome_.files_failed;
    ++outcome_.errors;
    outcome_.bytes_failed += size;
    const std::string text(copy_result_text(result));
    if (!log_) {
        prompter_.message("", {centred(text + ": " + path)});
        return;
    }
    char head[64];
    std::snprintf(head, sizeof head, "  (size=%lu) - ", static_cast<unsigned long>(size));
    std::string line = path + head + text;
    if (result == kCopySourceFailed) {
        if (!retry_) {
            line += " (no retry)";
        } else if (retries > 0) {
            line += " (retried " + std::to_string(retries) + " times)";
        }
    }
    log_line(line);
}

// Reached from the exists question. It refuses when a log is already open; otherwise it asks for a
// path of up to 59 characters and tries to open it, then redraws the progress window the dialogs
// covered.
CopyRun::Step CopyRun::turn_on_log() {
    if (log_) {
        prompter_.message("", {centred("Error logging already enabled!")});
        return Step::kGoOn;
    }
    formats::NameRequest request;
    request.title = "Enter Error Log Path ";
    request.lines = {"Enter new error log path/filename..."};
    request.name = log_path_;
    request.max_length = 59;
    request.host_name = true;
    const formats::NameAnswer answer = prompter_.ask_name(request);
    if (!answer.cancelled && !open_log(answer.name)) {
        prompter_.message("", {centred("You have entered an invalid log file/path."),
                               "Please re-enter a new one."});
    }
    show_progress();
    return Step::kGoOn;
}

// AT_SYMLINK_NOFOLLOW sets the times on a link itself rather than on its target, which copied
// links need.
void CopyRun::keep_times(const std::string& path, const struct stat& st) {
    if (!retain_times_) {
        return;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Checks for a cancel before each entry. lstat keeps links from being followed; when it fails, the
// entry counts as a size-0 read failure and the walk goes on.
CopyRun::Step CopyRun::copy_entry(const std::string& source, const std::string& destination,
                                  int depth) {
    if (poll_cancel()) {
        return Step::kEnd;
    }
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) {
        count_failure(source, 0, kCopySourceFailed, 0);
        return Step::kGoOn;
    }
    if (S_ISDIR(st.st_mode)) {
        return copy_directory(source, destination, st, depth);
    }
    return copy_file(source, destination, st);
}

// Updates the progress fields, settles an existing destination through the exists question, tries
// a rename for a move on the same device, and then copies a link or a regular file. It finishes
// with failure accounting, or with the source deleted for a move.
CopyRun::Step CopyRun::copy_file(const std::string& source, const std::string& destination,
                                 const struct stat& st) {
    // Only regular files carry a size, so links and other entries add 0 bytes to every total.
    const std::uint64_t size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    const std::size_t slash = source.rfind('/');
    progress_.from = source.substr(0, slash);
    progress_.name = source.substr(slash + 1);
    progress_.to = destination.substr(0, destination.rfind('/'));
    progress_.size = size;
    progress_.file_done = 0;
    if (retry_) {
        progress_.retries = "0 ";
    }
    show_progress();

    bool overwrite = false;
    struct stat old {};
    // lstat counts even a dangling link at the destination as existing.
    if (::lstat(destination.c_str(), &old) == 0) {
        // The loop runs only when no "all" answer was given. kLog asks again after turning logging
        // on, and a declined cancel is treated as a skip.
        for (bool asking = !overwrite_all_ && !skip_all_; asking;) {
            const HostExistsAnswer answer =
                prompter_.ask_host_exists(HostExistsQuestion{request_.move, destination});
            switch (answer) {
                case HostExistsAnswer::kOverwrite:
                    asking = false;
                    overwrite = true;
                    break;
                case HostExistsAnswer::kOverwriteAll:
                    overwrite_all_ = true;
                    asking = false;
                    break;
                case HostExistsAnswer::kSkipAll:
                    skip_all_ = true;
                    asking = false;
                    break;
                case HostExistsAnswer::kSkip:
                    asking = false;
                    break;
                case HostExistsAnswer::kLog:
                    turn_on_log();
                    break;
                case HostExistsAnswer::kCancel:
                    if (cancel_confirmed()) {
                        return Step::kEnd;
                    }
                    asking = false;
                    break;
            }
        }
        if (overwrite_all_ && !skip_all_) {
            overwrite = true;
            // As the archive-only attribute: the old file may be replaced.
            if (S_ISREG(old.st_mode) && (old.st_mode & S_IWUSR) == 0) {
                ::chmod(destination.c_str(), (old.st_mode & 07777) | S_IWUSR);
            }
        }
        // A skipped file is counted, logged on two lines and shown.
        if (!overwrite) {
            ++outcome_.skipped;
            log_line("Filename already exists (skipped):");
            log_line("   " + destination);
            show_progress();
            return Step::kGoOn;
        }
    }

    struct stat target_dir {};
    // The device of the destination's parent is compared with the source's, because a rename
    // cannot cross devices.
    const bool same_device =
        ::stat(progress_.to.c_str(), &target_dir) == 0 && target_dir.st_dev == st.st_dev;
    if (request_.move && same_device) {
        const int error = overwrite ? files::rename_replace_at(AT_FDCWD, source, destination)
                                    : rename_noreplace_at(AT_FDCWD, source, destination);
        if (error == 0) {
            ++outcome_.files_copied;
            outcome_.bytes_copied += size;
            progress_.bytes_done += size;
            show_progress();
            return Step::kGoOn;
        }
        // EXDEV falls through to a real copy; any other rename error is reported and the source is
        // left in place.
        if (error != EXDEV) {
            ++outcome_.errors;
            report(source + " - Can't rename/move file",
                   centred("Can't rename/move file: " + source));
            return Step::kGoOn;
        }
    }

    int result = kCopyOk;
    int retries = 0;
    if (S_ISLNK(st.st_mode)) {
        result = copy_link(source, destination, overwrite);
        if (result == kCopyOk) {
            keep_times(destination, st);
        }
    } else if (!S_ISREG(st.st_mode)) {
        result = kCopySourceFailed;
    } else {
        FileCopySettings settings;
        settings.retry = retry_;
        settings.retry_limit = retry_limit_;
        settings.retain_times = retain_times_;
        settings.overwrite = overwrite;
        FileCopyHooks hooks;
        // The total before this file; the hook adds this file's progress to it, and a failed copy
        // resets the total to it, so a partly copied file adds nothing.
        const std::uint64_t before = progress_.bytes_done;
        std::uint64_t shown = 0;
        int shown_tries = 0;
        // Runs for each written block and each retry; it redraws after kProgressStep new bytes, or
        // whenever the try count changes.
        hooks.advanced = [this, before, &shown, &shown_tries](std::uint64_t done, int tries) {
            progress_.file_done = done;
            progress_.bytes_done = before + done;
            if (retry_) {
                char text[16];
                std::snprintf(text, sizeof text, "%-2i", tries);
                progress_.retries = text;
            }
            // The window follows every few buffers and every retry.
            if (done - shown >= kProgressStep || tries != shown_tries) {
                shown = done;
                shown_tries = tries;
                show_progress();
            }
        };
        // Cancel checks go through poll_cancel, so the confirmation dialog can appear in the
        // middle of a file.
        hooks.cancelled = [this] { return poll_cancel(); };
        const FileCopyResult copied = copy_one_file(source, destination, settings, hooks, io_);
        result = copied.result;
        retries = copied.retries;
        progress_.bytes_done = before + (result == kCopyOk ? size : 0);
    }
    // cancelled_ is set here as well, so the item loop in run stops too.
    if (result == kCopyCancelled) {
        cancelled_ = true;
        return Step::kEnd;
    }
    if (result != kCopyOk) {
        count_failure(source, size, result, retries);
        show_progress();
        // After a disk-full failure the run ends only when the user does not go on and then
        // confirms the cancel; otherwise the next file is tried.
        if (result == kCopyDiskFull &&
            !prompter_.show_and_go_on({centred("Destination disk may have run out of space."),
                                       "(Press ESC to cancel copy/move)"}) &&
            cancel_confirmed()) {
            return Step::kEnd;
        }
        return Step::kGoOn;
    }
    ++outcome_.files_copied;
    outcome_.bytes_copied += size;
    // A move deletes the source only after a successful copy; if the delete fails, an error is
    // counted, but the file still counts as copied.
    if (request_.move && delete_dos_file(source, WipeOptions{}) != 0) {
        ++outcome_.errors;
        report(source + " - Can't delete file", centred("Can't delete file..."));
    }
    show_progress();
    return Step::kGoOn;
}

// Stops beyond kMaxCopyDepth. A move first tries renaming the whole tree; otherwise it creates or
// reuses the destination, copies the children, restores mode and times, and removes the source for
// a move.
CopyRun::Step CopyRun::copy_directory(const std::string& source, const std::string& destination,
                                      const struct stat& st, int depth) {
    if (depth >= kMaxCopyDepth) {
        count_failure(source, 0, kCopyTooDeep, 0);
        return Step::kGoOn;
    }
    struct stat old {};
    const bool exists = ::lstat(destination.c_str(), &old) == 0;
    struct stat parent {};
    const std::string parent_path = destination.substr(0, destination.rfind('/'));
    // The tree rename is tried only when the destination is absent and on the same device; if it
    // fails for any reason, the tree is copied entry by entry.
    if (request_.move && !exists && ::stat(parent_path.c_str(), &parent) == 0 &&
        parent.st_dev == st.st_dev && rename_noreplace_at(AT_FDCWD, source, destination) == 0) {
        ++outcome_.directories_created;
        show_progress();
        return Step::kGoOn;
    }
    if (exists) {
        if (!S_ISDIR(old.st_mode)) {
            ++outcome_.errors;
            report(destination + " - Can't create directory.",
                   centred("Can't create directory: " + destination));
            return Step::kGoOn;
        }
        // An existing directory is merged into only after the user agrees; declining skips the
        // whole subtree without counting anything.
        if (!prompter_.ask(
                "", {centred("Can't create directory (already exists): \"" + destination + "\" ?")},
                true)) {
            return Step::kGoOn;
        }
    } else if (::mkdir(destination.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0) {
        ++outcome_.errors;
        report(destination + " - Can't create directory.",
               centred("Can't create directory: " + destination));
        return Step::kGoOn;
    } else {
        ++outcome_.directories_created;
    }

    std::vector<std::string> names;
    {
        // O_NOFOLLOW and O_DIRECTORY make the open fail if the entry stopped being a plain
        // directory after the lstat.
        const int fd = ::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (dir == nullptr) {
            if (fd >= 0) {
                ::close(fd);
            }
            count_failure(source, 0, kCopyCannotEnter, 0);
            return Step::kGoOn;
        }
        // All names are read and the stream is closed before any recursion, so no directory stream
        // stays open across the nested calls, however deep they go.
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    // Sorting makes the children go in byte order rather than the order readdir returns.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (copy_entry(join(source, name), join(destination, name), depth + 1) == Step::kEnd) {
            return Step::kEnd;
        }
    }
    // Only a newly created directory takes the source's mode; an existing one keeps its own.
    if (!exists) {
        ::chmod(destination.c_str(), st.st_mode & 07777);
    }
    // Times are set after the children, because adding entries would change the modification time
    // again.
    keep_times(destination, st);
    // rmdir fails when any child was skipped or failed, and the source directory is then left in
    // place.
    if (request_.move && ::rmdir(source.c_str()) != 0) {
        ++outcome_.errors;
        report(source + " - Can't remove source directory", centred("Can't delete directory!"));
    }
    return Step::kGoOn;
}

// Reads the retain-times option, runs the dialog, and validates the destination before any file is
// touched; only then does it count sizes and copy the items in order.
HostCopyOutcome CopyRun::run() {
    retain_times_ = options_[Option::RetainDateTime] != 0;
    std::string typed;
    if (!ask_dialog(typed)) {
        outcome_.end = HostCopyEnd::kCancelled;
        return outcome_;
    }
    const Destination destination = parse_destination(typed, request_.source_directory);
    const bool single = !request_.tagged && request_.items.size() == 1;
    // Moving one item to a bare name, which has no slash and is not an existing directory, is
    // handed back to the caller as a rename in place, and nothing is copied here.
    if (request_.move && single && destination.bare && !destination.name.empty()) {
        outcome_.end = HostCopyEnd::kRenameInPlace;
        outcome_.rename_to = destination.name;
        return outcome_;
    }
    // A typed file name is allowed only for a single untagged item; any other case is refused, as
    // is an unusable destination.
    if (!destination.ok || (!destination.name.empty() && !single)) {
        prompter_.message(
            "", {centred(std::string(copy_result_text(kCopyCannotEnter)) + ": " + typed)});
        outcome_.end = HostCopyEnd::kRefused;
        return outcome_;
    }
    outcome_.destination_directory = destination.directory;
    struct stat from {};
    struct stat to {};
    // Compared by device and inode, so two different spellings of the same directory are still
    // caught.
    if (::stat(request_.source_directory.c_str(), &from) == 0 &&
        ::stat(destination.directory.c_str(), &to) == 0 && same_file(from, to)) {
        prompter_.message("", {centred("Can't copy/move into the same directory!")});
        outcome_.end = HostCopyEnd::kRefused;
        return outcome_;
    }
    for (const HostCopyItem& item : request_.items) {
        const std::string path = join(request_.source_directory, item.name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            directory_inside(destination.directory, path)) {
            prompter_.message("", {centred("Can't copy/move a directory into itself!")});
            outcome_.end = HostCopyEnd::kRefused;
            return outcome_;
        }
    }

    // Size counting is optional. A cancel during counting that is not confirmed leaves the total
    // unknown, and the copy still goes ahead.
    if (options_[Option::CalculateSize] != 0) {
        prompter_.begin_work("", {centred("Calculating size...please wait!")});
        SelectionCount count;
        WalkHooks hooks;
        hooks.cancelled = [this] { return prompter_.cancel_requested(); };
        for (const HostCopyItem& item : request_.items) {
            count_host_entry(request_.source_directory, item.name, 1, count, hooks);
        }
        prompter_.end_work();
        if (count.cancelled && cancel_confirmed()) {
            outcome_.end = HostCopyEnd::kCancelled;
            // The log may already be open from the dialog, so it is closed here as well.
            close_log();
            return outcome_;
        }
        progress_.total_known = !count.cancelled;
        progress_.bytes_total = count.bytes;
        progress_.files_total = count.files;
    }
    progress_.move = request_.move;
    progress_.item_count = static_cast<int>(request_.items.size());
    progress_.max_tries = retry_limit_;
    start_ms_ = prompter_.milliseconds();

    // The loop stops when cancelled_ is set or when copy_entry returns kEnd.
    for (std::size_t i = 0; i < request_.items.size() && !cancelled_; ++i) {
        progress_.item = static_cast<int>(i) + 1;
        const HostCopyItem& item = request_.items[i];
        // The typed name replaces the item's own name only when a single item is copied.
        const std::string name = single && !destination.name.empty() ? destination.name : item.name;
        if (copy_entry(join(request_.source_directory, item.name),
                       join(destination.directory, name), 0) == Step::kEnd) {
            break;
        }
    }
    prompter_.end_copy_progress();
    close_log();
    // The failure box comes after the log is closed, and it appears whether or not logging was on.
    if (outcome_.files_failed > 0) {
        char counts[96];
        std::snprintf(counts, sizeof counts,
                      "\xF7"
                      "B(%lu files, %lu bytes)\xF7"
                      "B",
                      static_cast<unsigned long>(outcome_.files_failed),
                      static_cast<unsigned long>(outcome_.bytes_failed));
        prompter_.message("", {centred("Disk errors occurred during the copy/move."),
                               "Some files were probably lost!", "", counts});
    }
    outcome_.end = cancelled_ ? HostCopyEnd::kCancelled : HostCopyEnd::kDone;
    return outcome_;
}

}  // namespace

// Returns an empty text for kCopyOk, kCopyCancelled and any other code not listed.
std::string_view copy_result_text(int result) {
    switch (result) {
        case kCopySourceFailed:
            return "Unable to open/read source file";
        case kCopyDestinationFailed:
            return "Unable to open/write destination file";
        case kCopyNoMemory:
            return "Can't allocate memory for copy buffers";
        case kCopyDiskFull:
            return "Copy failed (disk full?)";
        case kCopyTooDeep:
            return "Too many subdirectories";
        case kCopyCannotEnter:
            return "Can't change to directory";
        default:
            return "";
    }
}

// Gets a buffer first, then opens the source without following links and requires a regular file.
// When overwriting, it refuses a read-only regular file at the destination. It copies into a
// files::NewFileWrite block by block, applies mode and times to the open descriptor, and commits
// with the overwrite flag.
FileCopyResult copy_one_file(const std::string& source, const std::string& destination,
                             const FileCopySettings& settings, const FileCopyHooks& hooks,
                             const HostCopyIo& io) {
    FileCopyResult r;
    std::size_t size = 0;
    const std::unique_ptr<std::uint8_t[]> buffer = allocate_buffer(io, size);
    if (!buffer) {
        r.result = kCopyNoMemory;
        return r;
    }
    const Fd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        r.result = kCopySourceFailed;
        return r;
    }
    struct stat old {};
    if (settings.overwrite && ::lstat(destination.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        (old.st_mode & S_IWUSR) == 0) {
        r.result = kCopyDestinationFailed;
        return r;
    }
    files::NewFileWrite out(destination);
    if (!out.ok()) {
        r.result = kCopyDestinationFailed;
        return r;
    }
    std::uint64_t offset = 0;
    for (int block = 0;; ++block) {
        // The cancel hook is polled every kCopyPollInterval passes, never on the first one; retry
        // passes count as passes too.
        if (block > 0 && block % kCopyPollInterval == 0 && hooks.cancelled && hooks.cancelled()) {
            r.result = kCopyCancelled;
            return r;
        }
        const ssize_t n = read_block(io, in.get(), buffer.get(), size, static_cast<off_t>(offset));
        if (n < 0) {
            // EINTR repeats the read without counting a retry. Other errors are retried at the
            // same offset until retry_limit is used up, and the hook is told each time.
            if (errno == EINTR) {
                continue;
            }
            if (settings.retry && r.retries < settings.retry_limit) {
                ++r.retries;
                if (hooks.advanced) {
                    hooks.advanced(offset, r.retries);
                }
                continue;
            }
            r.result = kCopySourceFailed;
            return r;
        }
        const std::size_t count = static_cast<std::size_t>(n);
        if (count > 0) {
            // A nonzero value from io.write_fault is treated as a failed write before any real
            // write. Every write error is reported as kCopyDiskFull.
            int error = io.write_fault ? io.write_fault(count) : 0;
            if (error == 0) {
                error = out.write_at(offset, buffer.get(), count);
            }
            if (error != 0) {
                r.result = kCopyDiskFull;
                return r;
            }
            offset += count;
            if (hooks.advanced) {
                hooks.advanced(offset, r.retries);
            }
        }
        // A short read ends the copy. A file of two and a half buffers reads full, full, then half
        // and stops; a file of exactly two buffers needs a third read that returns 0.
        if (count < size) {
            break;
        }
    }
    // A final cancel check runs before the commit, so a cancelled copy is never committed.
    if (hooks.cancelled && hooks.cancelled()) {
        r.result = kCopyCancelled;
        return r;
    }
    ::fchmod(out.fd(), st.st_mode & 07777);
    if (settings.retain_times) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.fd(), times);
    }
    const int error = out.commit(settings.overwrite);
    if (error != 0) {
        // Only ENOSPC and EDQUOT count as a full disk; any other commit error is a destination
        // failure.
        r.result = error == ENOSPC || error == EDQUOT ? kCopyDiskFull : kCopyDestinationFailed;
    }
    return r;
}

// Remaining time is elapsed × bytes left ÷ bytes done, rounded to whole seconds and capped at
// 99:59:59. Example: after 30000 ms with 25 of 100 units done, 30000 × 75 ÷ 25 = 90000 ms, which
// is 90 s, giving "00:01:30".
std::string time_estimate_text(std::uint64_t done, std::uint64_t total, std::int64_t elapsed_ms) {
    if (done == 0 || total == 0 || elapsed_ms <= 0) {
        return "??:??:??";
    }
    // When more than the total has been done, because files grew, the time left is 0 instead of
    // wrapping around.
    const std::uint64_t left = total > done ? total - done : 0;
    const long double remaining_ms = static_cast<long double>(elapsed_ms) *
                                     static_cast<long double>(left) /
                                     static_cast<long double>(done);
    long seconds = static_cast<long>(remaining_ms / 1000.0L + 0.5L);
    seconds = std::min(seconds, 99L * 3600 + 59 * 60 + 59);
    return two_digits(seconds / 3600) + ":" + two_digits(seconds / 60 % 60) + ":" +
           two_digits(seconds % 60);
}

// True when tree is directory itself or one of its ancestors. It walks up from directory by
// opening "..", comparing each level with tree by device and inode. It stops at an error, at the
// root, where ".." is the same directory, or after PATH_MAX / 2 levels. lstat means a link given
// as tree gives false.
bool directory_inside(const std::string& directory, const std::string& tree) {
    struct stat top {};
    if (::lstat(tree.c_str(), &top) != 0 || !S_ISDIR(top.st_mode)) {
        return false;
    }
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Bounded: a path has at most PATH_MAX / 2 levels.
    for (int level = 0; fd >= 0 && level < PATH_MAX / 2; ++level) {
        struct stat here {};
        if (::fstat(fd, &here) != 0) {
            break;
        }
        if (same_file(here, top)) {
            ::close(fd);
            return true;
        }
        const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = up;
        struct stat above {};
        if (fd < 0 || ::fstat(fd, &above) != 0 || same_file(above, here)) {
            break;
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return false;
}

// Each call builds a fresh CopyRun, so answers such as overwrite-all and the cancel state never
// carry over from one call to the next.
HostCopyOutcome copy_files(const HostCopyRequest& request, loader::OptionTable options,
                           HostCopyPrompter& prompter, const HostCopyIo& io) {
    CopyRun run(request, options, prompter, io);
    return run.run();
}

}  // namespace vellum::ops
