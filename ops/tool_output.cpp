/*
 * Turns names found in files into host names and writes tool outputs through NewFileWrite.
 * ToolOutput::open asks the exists question and creates the temporary, and write appends at the
 * running size. commit renames the temporary onto the target, with replace_ deciding whether an
 * existing file may be replaced. write_tool_output runs those three steps for one buffer. The
 * caller's replace_all is passed by reference, so an All answer carries across every output of one
 * run.
 */
#include "ops/tool_output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "files/safe_write.h"
#include "ops/staged_files.h"

namespace vellum::ops {

std::string name_from_file(std::string_view name) {
    // Only the part after the last '/' or '\' is kept. Bytes below 0x20 and 0x7F are dropped and
    // all others kept, so "dir/-x.prg" gives "x.prg".
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    std::string out;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            continue;
        }
        out += c;
    }
    // Every leading '-' goes: "--a" gives "a". A name of dashes alone ends empty and gives
    // "decoded".
    while (!out.empty() && out.front() == '-') {
        out.erase(out.begin());
    }
    if (out.empty() || out == "." || out == "..") {
        return "decoded";
    }
    return out;
}

std::string output_directory(const std::string& other_host_directory,
                             const std::string& source_directory) {
    return other_host_directory.empty() ? source_directory : other_host_directory;
}

ReplaceAnswer ask_replace(formats::Prompter& prompter, const std::string& name, bool& replace_all) {
    if (replace_all) {
        return ReplaceAnswer::kReplace;
    }
    // Cancel, and any answer other than Yes, All or No, gives kCancel.
    switch (prompter.ask_file_exists(name)) {
        case formats::OverwriteAnswer::kYes:
            return ReplaceAnswer::kReplace;
        case formats::OverwriteAnswer::kAll:
            replace_all = true;
            return ReplaceAnswer::kReplace;
        case formats::OverwriteAnswer::kNo:
            return ReplaceAnswer::kSkip;
        case formats::OverwriteAnswer::kCancel:
            break;
    }
    return ReplaceAnswer::kCancel;
}

ToolOutput::ToolOutput() = default;
ToolOutput::~ToolOutput() = default;

OutputStart ToolOutput::open(const std::string& target, formats::Prompter& prompter,
                             std::span<const std::string> sources, bool& replace_all) {
    target_ = target;
    replace_ = false;
    // Sources are checked only when the target exists. A refused, skipped or cancelled start
    // leaves file_ empty, so a later write or commit returns EBADF.
    if (path_exists(target)) {
        for (const std::string& source : sources) {
            if (same_file(source, target) || source == target) {
                return OutputStart::kRefused;
            }
        }
        // The question shows only the last path component.
        const std::size_t slash = target.find_last_of('/');
        switch (ask_replace(prompter,
                            slash == std::string::npos ? target : target.substr(slash + 1),
                            replace_all)) {
            case ReplaceAnswer::kReplace:
                break;
            case ReplaceAnswer::kSkip:
                return OutputStart::kSkipped;
            case ReplaceAnswer::kCancel:
                return OutputStart::kCancelled;
        }
        replace_ = true;
    }
    file_ = std::make_unique<files::NewFileWrite>(target);
    if (!file_->ok()) {
        // When the writer reports no errno, EIO is reported.
        error_ = file_->last_error() != 0 ? file_->last_error() : EIO;
        file_.reset();
        return OutputStart::kFailed;
    }
    ::fchmod(file_->fd(), 0644);
    size_ = 0;
    return OutputStart::kOpen;
}

int ToolOutput::write(std::span<const std::uint8_t> bytes) {
    if (!file_) {
        return error_ = EBADF;
    }
    if (bytes.empty()) {
        return 0;
    }
    // Each write lands at the current end, so chunks are appended in call order.
    if (const int e = file_->write_at(size_, bytes.data(), bytes.size()); e != 0) {
        return error_ = e;
    }
    size_ += bytes.size();
    return 0;
}

int ToolOutput::commit() {
    if (!file_) {
        return error_ = EBADF;
    }
    const int e = file_->commit(replace_);
    // file_ is released after the commit, so a second commit returns EBADF. error_ becomes 0 on
    // success.
    file_.reset();
    return error_ = e;
}

OutputStart write_tool_output(const std::string& target, std::span<const std::uint8_t> bytes,
                              formats::Prompter& prompter, std::span<const std::string> sources,
                              bool& replace_all, int* error) {
    ToolOutput out;
    const OutputStart start = out.open(target, prompter, sources, replace_all);
    // An empty buffer writes nothing and still commits an empty file. *error is filled on every
    // path, and stays 0 unless open, write or commit set an errno.
    if (start == OutputStart::kOpen && (out.write(bytes) != 0 || out.commit() != 0)) {
        if (error != nullptr) {
            *error = out.error();
        }
        return OutputStart::kFailed;
    }
    if (error != nullptr) {
        *error = out.error();
    }
    return start;
}

std::vector<std::string> output_failed_text(const std::string& target, int error) {
    return {
        "\xF7"
        "CCan't write the file.",
        target, std::strerror(error)};
}

}  // namespace vellum::ops
