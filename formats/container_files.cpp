#include "formats/container_files.h"

#include <cerrno>

#include "files/container_lock.h"
#include "files/safe_write.h"
#include "formats/archive_messages.h"
#include "formats/rewrite.h"

namespace vellum::formats {
namespace {

std::string directory_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string_view extension_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

enum class Rewrite { kDone, kProtected, kBusy, kCannotOpen, kEditFailed, kWriteFailed };

// Runs `edit(in, out)` from the file into a temporary and renames it over the
// file when the edit says done, all under the file's container lock.
// `write_error`, when given, receives the errno of a temporary that could
// not be written (a full disk, a file-size limit).
template <class Edit>
Rewrite rewrite_file(files::FileTable& table, const char* path, Edit&& edit, Prompter& prompter,
                     int* write_error = nullptr) {
    files::ContainerLock lock;
    const int locked = lock.acquire(path);
    if (locked == EACCES || locked == EPERM || locked == EROFS ||
        (locked == 0 && files::write_protect_test(directory_of(lock.file())))) {
        return Rewrite::kProtected;
    }
    if (locked == files::kErrorBusy) {
        prompter.message("", {files::write_failure_text(path, locked)});
        return Rewrite::kBusy;
    }
    if (locked != 0) {
        if (write_error != nullptr) {
            *write_error = locked;
        }
        return Rewrite::kCannotOpen;
    }
    OpenFile file(table, lock.file().c_str(), "RB");
    if (!file.ok()) {
        return Rewrite::kCannotOpen;
    }
    FileImage in(table, file.handle(), false);
    files::SafeWrite temp(lock.file().c_str(), &lock);
    if (!temp.ok()) {
        return Rewrite::kWriteFailed;
    }
    RewriteImage out(temp);
    if (!edit(in, out)) {
        if (write_error != nullptr) {
            *write_error = temp.last_error();
        }
        return temp.last_error() != 0 ? Rewrite::kWriteFailed : Rewrite::kEditFailed;
    }
    if (temp.commit() != 0) {
        // Changed by someone else meanwhile: the classic texts have no word for it.
        if (temp.last_error() == files::kErrorChanged) {
            prompter.message("", {files::write_failure_text(path, temp.last_error())});
            return Rewrite::kBusy;
        }
        if (write_error != nullptr) {
            *write_error = temp.last_error();
        }
        return Rewrite::kWriteFailed;
    }
    return Rewrite::kDone;
}

// A new file appears only complete, and never over an existing one.
int create_with(const char* path, const std::vector<std::uint8_t>& bytes) {
    files::NewFileWrite out(path);
    return out.ok() && out.write_at(0, bytes.data(), bytes.size()) == 0 && out.commit(false) == 0
               ? 0
               : 1;
}

}  // namespace

std::string host_base_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    return std::string(name);
}

int read_tape_file(files::FileTable& table, const char* path, const C64NameOptions& names,
                   Prompter& prompter, TapeListing& listing) {
    listing = TapeListing{};
    OpenFile file(table, path, "RB");
    if (!file.ok()) {
        return 1;
    }
    FileImage io(table, file.handle(), false);
    read_tape(io, host_base_name(path), names, prompter, listing);
    return 0;
}

int read_pc64_file(files::FileTable& table, const char* path, std::vector<PanelEntry>& rows) {
    rows.clear();
    OpenFile file(table, path, "RB");
    if (!file.ok()) {
        return 1;
    }
    FileImage io(table, file.handle(), false);
    read_pc64(io, extension_of(path), rows);
    return 0;
}

int read_lnx_file(files::FileTable& table, const char* path, LnxListing& listing,
                  bool& warning_shown, Prompter& prompter) {
    OpenFile file(table, path, "RB");
    if (!file.ok()) {
        listing = LnxListing{};
        listing.code = LnxCode::kUnreadable;
        if (!warning_shown) {
            warning_shown = true;
            prompter.message("", {kLnxUnreadableText});
        }
        return 0;
    }
    FileImage io(table, file.handle(), false);
    return read_lnx_directory(io, listing, warning_shown, prompter);
}

int create_tape_file(const char* path, int slots, std::string_view name) {
    return create_with(path, new_tape_image(slots, name));
}

int create_lnx_file(const char* path, int directory_blocks) {
    return create_with(path, new_lnx_image(directory_blocks));
}

int delete_tape_file(files::FileTable& table, const char* path, std::uint32_t data_offset,
                     std::string_view name, Prompter& prompter) {
    TapeEdit result = TapeEdit::kDone;
    const Rewrite r = rewrite_file(
        table, path,
        [&](ImageIo& in, ImageIo& out) {
            result = delete_tape_file(in, out, data_offset, name, prompter);
            return result == TapeEdit::kDone;
        },
        prompter);
    switch (r) {
        case Rewrite::kDone:
            return 0;
        case Rewrite::kProtected:
            prompter.message(kWarningTitle, write_protected_text(kCantDeleteAction));
            break;
        case Rewrite::kBusy:
            break;  // already said
        case Rewrite::kCannotOpen:
            prompter.message("", {kCantDeleteFileText});
            break;
        case Rewrite::kEditFailed:
            prompter.message("", {result == TapeEdit::kNotFound ? kCantFindFilenameText
                                                                : kCannotResizeTapeText});
            break;
        case Rewrite::kWriteFailed:
            prompter.message("", {kCannotResizeTapeText});
            break;
    }
    return 1;
}

int expand_tape_file(files::FileTable& table, const char* path, int files_to_add,
                     const TapeOptions& options, Prompter& prompter) {
    {
        // Nothing to rewrite when the free slots suffice.
        OpenFile file(table, path, "RB");
        if (file.ok()) {
            FileImage io(table, file.handle(), false);
            if (read_tape_header(io).present && count_free_slots(io) >= files_to_add) {
                return 0;
            }
        }
    }
    TapeEdit result = TapeEdit::kDone;
    const Rewrite r = rewrite_file(
        table, path,
        [&](ImageIo& in, ImageIo& out) {
            result = expand_tape_directory(in, out, files_to_add, options, prompter);
            return result == TapeEdit::kDone;
        },
        prompter);
    if (r == Rewrite::kDone || (r == Rewrite::kEditFailed && result == TapeEdit::kNothingToDo)) {
        return 0;
    }
    if (r == Rewrite::kBusy) {
        return 1;
    }
    if (r == Rewrite::kProtected) {
        prompter.message(kWarningTitle, write_protected_text(kCantExpandAction));
    } else if (r != Rewrite::kEditFailed || result != TapeEdit::kTooMany) {
        prompter.message("", {kCantExpandUnknownText});
    }
    return 1;
}

int expand_lnx_file(files::FileTable& table, const char* path, const LnxListing& listing,
                    int extra_blocks, Prompter& prompter) {
    LnxEdit result = LnxEdit::kDone;
    const Rewrite r = rewrite_file(
        table, path,
        [&](ImageIo& in, ImageIo& out) {
            result = expand_lnx_directory(in, listing, extra_blocks, out, prompter);
            return result == LnxEdit::kDone;
        },
        prompter);
    switch (r) {
        case Rewrite::kDone:
            return 0;
        case Rewrite::kProtected:
            prompter.message(kWarningTitle, write_protected_text(kCantAddAction));
            break;
        case Rewrite::kBusy:
            break;  // already said
        case Rewrite::kCannotOpen:
            prompter.message("", {kCannotOpenToResizeText});
            break;
        case Rewrite::kEditFailed:
            if (result == LnxEdit::kTooManyBlocks) {
                prompter.message("", kLnxPast99BlocksText);
            } else {
                prompter.message("", {kCannotExpandFileText});
            }
            break;
        case Rewrite::kWriteFailed:
            prompter.message("", {kCannotExpandFileText});
            break;
    }
    return 1;
}

int delete_lnx_file(files::FileTable& table, const char* path, const LnxListing& listing, int entry,
                    Prompter& prompter) {
    LnxEdit result = LnxEdit::kDone;
    const Rewrite r = rewrite_file(
        table, path,
        [&](ImageIo& in, ImageIo& out) {
            result = delete_lnx_file(in, listing, entry, out, prompter);
            return result == LnxEdit::kDone;
        },
        prompter);
    switch (r) {
        case Rewrite::kDone:
            return 0;
        case Rewrite::kProtected:
            prompter.message(kWarningTitle, write_protected_text(kCantDeleteAction));
            break;
        case Rewrite::kBusy:
            break;  // already said
        case Rewrite::kCannotOpen:
            prompter.message("", {kCantDeleteFileText});
            break;
        case Rewrite::kEditFailed:
            if (result == LnxEdit::kTooManyBlocks) {
                prompter.message("", kLnxPast99BlocksText);
                break;
            }
            [[fallthrough]];
        case Rewrite::kWriteFailed:
            prompter.message("", {kCannotResizeFileText});
            break;
    }
    return 1;
}

int format_lnx_file(files::FileTable& table, const char* path, const LnxListing& listing,
                    Prompter& prompter) {
    const Rewrite r = rewrite_file(
        table, path,
        [&](ImageIo& in, ImageIo& out) { return format_lnx(in, listing, out) == LnxEdit::kDone; },
        prompter);
    if (r == Rewrite::kDone) {
        return 0;
    }
    if (r == Rewrite::kBusy) {
        return 1;
    }
    if (r == Rewrite::kProtected) {
        prompter.message(kWarningTitle, write_protected_text(kCantDeleteAction));
    } else {
        prompter.message("", {kCannotResizeFileText});
    }
    return 1;
}

UpdateFile::UpdateFile(files::FileTable& table, const char* path) : table_(table) {
    error_ = lock_.acquire(path);
    if (error_ != 0) {
        return;
    }
    file_ = std::make_unique<OpenFile>(table, lock_.file().c_str(), "R+B");
    if (file_->ok()) {
        io_ = std::make_unique<FileImage>(table, file_->handle(), true);
    } else {
        error_ = table.last_error() != 0 ? table.last_error() : EIO;
    }
}

UpdateFile::~UpdateFile() {
    close();
}

int UpdateFile::close() {
    int status = 0;
    if (file_ != nullptr && file_->ok()) {
        status = table_.flush_file(file_->handle());
    }
    io_.reset();
    file_.reset();
    lock_.release();
    return status;
}

namespace {

// The one message of an add that did not go through. 0 done, else 1.
int report_add(Rewrite r, const char* path, int error, const std::vector<std::string>& edit_failed,
               Prompter& prompter) {
    switch (r) {
        case Rewrite::kDone:
            return 0;
        case Rewrite::kProtected:
            prompter.message(kWarningTitle, write_protected_text(kCantAddAction));
            break;
        case Rewrite::kBusy:
            break;  // already said
        case Rewrite::kEditFailed:
            prompter.message("", edit_failed);
            break;
        case Rewrite::kCannotOpen:
        case Rewrite::kWriteFailed:
            prompter.message("", {files::write_failure_text(path, error != 0 ? error : EIO)});
            break;
    }
    return 1;
}

}  // namespace

int add_tape_members(files::FileTable& table, const char* path, std::span<const NewMember> members,
                     const TapeOptions& options, Prompter& prompter) {
    const int count = static_cast<int>(members.size());
    TapeEdit expanded = TapeEdit::kDone;
    int write_error = 0;
    const Rewrite r = rewrite_file(
        table, path,
        [&](ImageIo& in, ImageIo& out) {
            // The room for the whole run is made once, in the same copy.
            expanded = expand_tape_directory(in, out, count, options, prompter);
            if (expanded == TapeEdit::kNothingToDo) {
                if (out.resize(0) != 0 || append_range(in, 0, in.size(), out) != 0) {
                    return false;
                }
            } else if (expanded != TapeEdit::kDone) {
                return false;
            }
            for (const NewMember& m : members) {
                TapeAppender add(out);
                if (add.begin(m.name, m.type_byte) != TapeAppender::Begin::kStarted ||
                    !add.write(m.bytes) || add.finish() != 0) {
                    return false;
                }
            }
            return true;
        },
        prompter, &write_error);
    return report_add(
        r, path, write_error,
        {expanded == TapeEdit::kTooMany ? kCantExpandTapeDirectoryText : kCantExpandUnknownText},
        prompter);
}

int add_lnx_members(files::FileTable& table, const char* path, std::span<const NewMember> members,
                    Prompter& prompter) {
    std::vector<LnxNewFile> news;
    for (const NewMember& m : members) {
        news.push_back(LnxNewFile{m.name, m.type_letter, m.record_length, m.bytes.size()});
    }
    bool past_limit = false;
    int write_error = 0;
    const Rewrite r = rewrite_file(
        table, path,
        [&](ImageIo& in, ImageIo& out) {
            LnxListing listing;
            bool shown = false;
            if (read_lnx_directory(in, listing, shown, prompter) == 0) {
                return false;
            }
            // The room for the whole run, measured once.
            const int needed = lnx_blocks_needed(listing, news);
            if (needed > lnx::kMaxDirectoryBlocks) {
                past_limit = true;
                return false;
            }
            if (needed > listing.archive.directory_blocks) {
                if (expand_lnx_directory(in, listing, needed - listing.archive.directory_blocks,
                                         out, prompter) != LnxEdit::kDone ||
                    read_lnx_directory(out, listing, shown, prompter) == 0) {
                    return false;
                }
            } else if (out.resize(0) != 0 || append_range(in, 0, in.size(), out) != 0) {
                return false;
            }
            LnxAppender add(out, listing);
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (add.begin(news[i]) != LnxAppender::Begin::kStarted ||
                    !add.write(members[i].bytes) || add.finish() != 0) {
                    return false;
                }
            }
            return true;
        },
        prompter, &write_error);
    return report_add(
        r, path, write_error,
        past_limit ? kLnxPast99BlocksText : std::vector<std::string>{kCannotExpandFileText},
        prompter);
}

int Pc64Writer::begin(std::string_view directory, std::string_view c64_name, char letter,
                      const C64NameOptions& names, Prompter& prompter) {
    abandon();
    const Pc64Name name = make_pc64_name(directory, c64_name, letter, names, prompter);
    if (name.status != 0) {
        return 1;
    }
    directory_ = directory;
    if (!directory_.empty() && directory_.back() != '/') {
        directory_ += '/';
    }
    prompter_ = &prompter;
    c64_name_ = c64_name;
    letter_ = letter;
    names_ = names;
    host_name_ = name.host_name;
    file_ = std::make_unique<files::NewFileWrite>(directory_ + host_name_);
    const auto header = pc64_header(c64_name_);
    error_ = file_->ok() ? file_->write_at(0, header.data(), header.size()) : file_->last_error();
    if (error_ != 0) {
        file_.reset();
        prompter.message("", {kCantCreatePc64Text});
        return 1;
    }
    written_ = header.size();
    return 0;
}

bool Pc64Writer::write(std::span<const std::uint8_t> bytes) {
    if (file_ == nullptr || error_ != 0) {
        return false;
    }
    error_ = file_->write_at(written_, bytes.data(), bytes.size());
    written_ += bytes.size();
    return error_ == 0;
}

int Pc64Writer::finish(std::uint8_t record_length) {
    if (file_ == nullptr || error_ != 0) {
        file_.reset();
        return 1;
    }
    error_ = file_->write_at(pc64::kRecordLength, &record_length, 1);
    // A name taken since it was chosen is chosen again.
    constexpr int kNameAttempts = 3;
    for (int attempt = 0; error_ == 0; ++attempt) {
        error_ = file_->commit_as(directory_ + host_name_, false);
        if (error_ != EEXIST || attempt + 1 == kNameAttempts) {
            break;
        }
        const Pc64Name name = make_pc64_name(directory_, c64_name_, letter_, names_, *prompter_);
        if (name.status != 0) {
            break;
        }
        host_name_ = name.host_name;
        error_ = 0;
    }
    file_.reset();
    return error_ == 0 ? 0 : 1;
}

void Pc64Writer::abandon() {
    file_.reset();
    error_ = 0;
    written_ = 0;
}

}  // namespace vellum::formats
