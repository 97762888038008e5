/*
 * Sends each CheckDisk report line both to a log file and to the prompter's report window, pausing
 * after every page of lines. CheckLog holds one of two writers. A SafeWrite is seeded with the old
 * log bytes so new lines follow them. A NewFileWrite is used for a new or replaced log. CheckLog
 * tracks the write offset, and close commits whichever writer it holds. ReportWriter owns one
 * CheckLog and keeps the page count.
 */
#include "ops/check_report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "files/safe_write.h"
#include "files/whole_file.h"
#include "formats/prompter.h"

namespace vellum::ops {

using formats::kMarkup;

const std::string_view kReportPauseText =
    "\xF7"
    "C\xF7"
    "BPress C for continuous output, ESC to cancel or any other key to continue\xF7"
    "B\xF7"
    "L";

// Each kMarkup byte starts a two-byte pair, so the loop skips it and the letter after it; a
// kMarkup as the very last byte just ends the loop.
std::string without_markup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == kMarkup) {
            ++i;  // the pair's letter
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string check_log_name(std::string_view path, bool zip_set) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
    std::string directory(path.substr(0, name_start));
    std::string name(path.substr(name_start));
    // Only the last dot of the name part counts, and a dot at position 0 is kept, so "/d/A.B.TXT"
    // becomes "/d/A.B.CHK" and "/d/.rc" becomes "/d/.rc.CHK".
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    if (zip_set) {
        for (char& c : name) {
            if (c == '!') {
                c = '_';
            }
        }
    }
    return directory + name + ".CHK";
}

CheckLog::CheckLog() = default;
CheckLog::~CheckLog() = default;

bool CheckLog::open(const std::string& path, bool overwrite) {
    // Closing first commits any log still open and drops its writer, so one CheckLog can be
    // reopened on another path.
    close();
    offset_ = 0;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // An existing path that is not a regular file, or is not writable, fails here before any
    // writer is made.
    if (exists && (!S_ISREG(st.st_mode) || ::access(path.c_str(), W_OK) != 0)) {
        return false;
    }
    if (exists && !overwrite) {
        // The old lines go into the temporary first; the new ones follow.
        std::vector<std::uint8_t> old;
        auto existing = std::make_unique<files::SafeWrite>(path.c_str());
        if (!existing->ok() || files::load_whole_file(path, old) != 0 ||
            existing->write_at(0, old.data(), old.size()) != old.size()) {
            return false;
        }
        // New lines start right after the copied old content.
        offset_ = old.size();
        existing_ = std::move(existing);
        open_ = true;
        return true;
    }
    auto fresh = std::make_unique<files::NewFileWrite>(path);
    if (!fresh->ok()) {
        return false;
    }
    fresh_ = std::move(fresh);
    open_ = true;
    return true;
}

void CheckLog::append(std::string_view line) {
    // Lines written while no log is open are dropped, so reporting goes on without a log after
    // open fails.
    if (!open_) {
        return;
    }
    std::string text = without_markup(line);
    text += '\n';
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (existing_) {
        existing_->write_at(offset_, bytes, text.size());
    } else if (fresh_) {
        fresh_->write_at(offset_, bytes, text.size());
    }
    // The offset moves by the full text size, whatever write_at returns.
    offset_ += text.size();
}

int CheckLog::close() {
    int result = 0;
    if (existing_) {
        // A failed SafeWrite commit reports its last_error, or EIO when that is 0; a NewFileWrite
        // commit result is returned as it is. Both writers are dropped either way, so a second
        // close returns 0.
        result = existing_->commit() == 0
                     ? 0
                     : (existing_->last_error() != 0 ? existing_->last_error() : EIO);
    } else if (fresh_) {
        result = fresh_->commit(true);
    }
    existing_.reset();
    fresh_.reset();
    open_ = false;
    return result;
}

bool ReportWriter::line(std::string_view text) {
    log_.append(text);
    prompter_.show_report_line(text);
    const int page = prompter_.report_page_lines();
    if (continuous_ || page <= 0) {
        return true;
    }
    if (++shown_ < page) {
        return true;
    }
    shown_ = 0;
    const int key = prompter_.report_pause(kReportPauseText);
    // Cancel ends the report by returning false; C or c turns off all further pauses, and any
    // other key continues.
    if (key == formats::kCheckCancelled) {
        return false;
    }
    if (key == 'C' || key == 'c') {
        continuous_ = true;
    }
    return true;
}

bool ReportWriter::open_log(const std::string& path, bool overwrite) {
    if (log_.open(path, overwrite)) {
        return true;
    }
    prompter_.message("", {"\xF7"
                           "CCan't open log file for writing.",
                           "Error logging disabled!"});
    return false;
}

}  // namespace vellum::ops
