/*
 * Handles the host-file side of the tape, PC64 and LNX containers. It opens them read-only through
 * the file table for listing, and creates new images only when they are complete. Existing images
 * are changed through rewrite_file, which takes the container lock, passes the file through an
 * edit into a temporary and commits it. Each public edit turns its format's own result into a
 * ContainerCode through edit_failed_as. UpdateFile holds the lock and a read-write handle for
 * in-place changes. Pc64Writer writes one PC64 file through begin, write and finish, in that
 * order.
 */
#include "formats/container_files.h"

#include <cerrno>

#include "files/container_lock.h"
#include "files/safe_write.h"
#include "formats/archive_messages.h"
#include "formats/rewrite.h"

namespace vellum::formats {
namespace {

// Gives the directory for the write-protect test: "." for a bare name and "/" for a file at the
// root, e.g. "x/a.t64" gives "x" and "/a.t64" gives "/".
std::string directory_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

// Only the last path component is searched, so "d.x/file" gives an empty extension; a name whose
// only dot is its first character, such as ".p00", also gives empty.
std::string_view extension_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

// Runs `edit(in, out)` from the file into a temporary and renames it over the
// file when the edit says done, all under the file's container lock. An edit
// that says no without a write error comes back kEditFailed, for the caller
// to name from the edit's own result; the error carries the errno of a lock
// or temporary that failed (a full disk, a file-size limit).
template <class Edit>
ContainerResult rewrite_file(files::FileTable& table, const char* path, files::ChangeNote* note,
                             Edit&& edit) {
    files::ContainerLock lock;
    // Every later open and the temporary use lock.file() rather than path, so they all work on the
    // file the lock was taken for.
    const int locked = lock.acquire(path);
    // Permission errors, a read-only file system, or a lock in a write-protected directory all
    // report kWriteProtected with no errno.
    if (locked == EACCES || locked == EPERM || locked == EROFS ||
        (locked == 0 && files::write_protect_test(directory_of(lock.file())))) {
        return {ContainerCode::kWriteProtected};
    }
    if (locked == files::kErrorBusy) {
        return {ContainerCode::kBusy, locked};
    }
    if (locked != 0) {
        return {ContainerCode::kCannotOpen, locked};
    }
    OpenFile file(table, lock.file().c_str(), "RB");
    if (!file.ok()) {
        return {ContainerCode::kCannotOpen};
    }
    FileImage in(table, file.handle(), false);
    files::SafeWrite temp(lock.file().c_str(), &lock);
    if (!temp.ok()) {
        return {ContainerCode::kWriteFailed};
    }
    temp.keep_previous(note);
    RewriteImage out(temp);
    // A nonzero last_error means the copy itself failed to write, so kWriteFailed wins over the
    // edit's own verdict; in both cases nothing is committed.
    if (!edit(in, out)) {
        return {temp.last_error() != 0 ? ContainerCode::kWriteFailed : ContainerCode::kEditFailed,
                temp.last_error()};
    }
    if (temp.commit() != 0) {
        // Changed by someone else meanwhile: the classic texts have no word for it.
        if (temp.last_error() == files::kErrorChanged) {
            return {ContainerCode::kBusy, temp.last_error()};
        }
        return {ContainerCode::kWriteFailed, temp.last_error()};
    }
    return {};
}

// An edit that said no named by `code`, any other outcome kept.
ContainerResult edit_failed_as(ContainerResult r, ContainerCode code) {
    // Only kEditFailed is renamed, so lock, open, write and commit errors keep their own code
    // whatever the edit returned.
    if (r.code == ContainerCode::kEditFailed) {
        r.code = code;
    }
    return r;
}

// A new file appears only complete, and never over an existing one.
ContainerResult create_with(const char* path, const std::vector<std::uint8_t>& bytes) {
    files::NewFileWrite out(path);
    // A failure to open, write or commit reports kCannotCreate with the writer's last error.
    if (out.ok() && out.write_at(0, bytes.data(), bytes.size()) == 0 && out.commit(false) == 0) {
        return {};
    }
    return {ContainerCode::kCannotCreate, out.last_error()};
}

}  // namespace

// Example: "dir/game.t64" gives "game"; ".hidden" keeps its whole name because a leading dot does
// not start an extension.
std::string host_base_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    return std::string(name);
}

ContainerResult read_tape_file(files::FileTable& table, const char* path, TapeListing& listing) {
    // The listing is reset first, so a failed open leaves it empty; what read_tape finds is not
    // turned into a result code here.
    listing = TapeListing{};
    OpenFile file(table, path, "RB");
    if (!file.ok()) {
        return {ContainerCode::kCannotOpen};
    }
    FileImage io(table, file.handle(), false);
    read_tape(io, host_base_name(path), listing);
    return {};
}

ContainerResult read_pc64_file(files::FileTable& table, const char* path,
                               std::vector<PanelEntry>& rows) {
    rows.clear();
    OpenFile file(table, path, "RB");
    if (!file.ok()) {
        return {ContainerCode::kCannotOpen};
    }
    FileImage io(table, file.handle(), false);
    read_pc64(io, extension_of(path), rows);
    return {};
}

LnxListResult read_lnx_file(files::FileTable& table, const char* path, LnxListing& listing) {
    OpenFile file(table, path, "RB");
    if (!file.ok()) {
        // An unreadable file still gets a listing marked kUnreadable, matching the returned code.
        listing = LnxListing{};
        listing.code = LnxCode::kUnreadable;
        return {{LnxCode::kUnreadable}};
    }
    FileImage io(table, file.handle(), false);
    return read_lnx_directory(io, listing);
}

ContainerResult create_tape_file(const char* path, int slots, std::string_view name) {
    return create_with(path, new_tape_image(slots, name));
}

ContainerResult create_lnx_file(const char* path, int directory_blocks) {
    return create_with(path, new_lnx_image(directory_blocks));
}

ContainerResult delete_tape_file(files::FileTable& table, const char* path,
                                 std::uint32_t data_offset, std::string_view name,
                                 Prompter& prompter, files::ChangeNote* note) {
    TapeEdit result = TapeEdit::kDone;
    // result starts as kDone, so when rewrite_file fails before running the edit, its own lock or
    // open error is returned unchanged.
    const ContainerResult r = rewrite_file(table, path, note, [&](ImageIo& in, ImageIo& out) {
        result = delete_tape_file(in, out, data_offset, name, prompter);
        return result == TapeEdit::kDone;
    });
    return result == TapeEdit::kNotFound ? edit_failed_as(r, ContainerCode::kNotFound) : r;
}

ContainerResult expand_tape_file(files::FileTable& table, const char* path, int files_to_add,
                                 const TapeOptions& options, Prompter& prompter,
                                 files::ChangeNote* note) {
    {
        // Nothing to rewrite when the free slots suffice.
        OpenFile file(table, path, "RB");
        // If the file cannot be opened here, the rewrite below runs anyway and reports the open
        // error itself.
        if (file.ok()) {
            FileImage io(table, file.handle(), false);
            if (read_tape_header(io).present && count_free_slots(io) >= files_to_add) {
                return {};
            }
        }
    }
    TapeEdit result = TapeEdit::kDone;
    const ContainerResult r = rewrite_file(table, path, note, [&](ImageIo& in, ImageIo& out) {
        result = expand_tape_directory(in, out, files_to_add, options, prompter);
        return result == TapeEdit::kDone;
    });
    switch (result) {
        // An expansion found unneeded inside the rewrite is reported as kDone, and the file is not
        // replaced.
        case TapeEdit::kNothingToDo:
            return edit_failed_as(r, ContainerCode::kDone);
        case TapeEdit::kTooMany:
            return edit_failed_as(r, ContainerCode::kTooManyEntries);
        default:
            return r;
    }
}

ContainerResult expand_lnx_file(files::FileTable& table, const char* path,
                                const LnxListing& listing, int extra_blocks, Prompter& prompter,
                                files::ChangeNote* note) {
    LnxEdit result = LnxEdit::kDone;
    const ContainerResult r = rewrite_file(table, path, note, [&](ImageIo& in, ImageIo& out) {
        result = expand_lnx_directory(in, listing, extra_blocks, out, prompter);
        return result == LnxEdit::kDone;
    });
    return result == LnxEdit::kTooManyBlocks ? edit_failed_as(r, ContainerCode::kPast99Blocks) : r;
}

ContainerResult delete_lnx_file(files::FileTable& table, const char* path,
                                const LnxListing& listing, int entry, Prompter& prompter,
                                files::ChangeNote* note) {
    LnxEdit result = LnxEdit::kDone;
    const ContainerResult r = rewrite_file(table, path, note, [&](ImageIo& in, ImageIo& out) {
        result = delete_lnx_file(in, listing, entry, out, prompter);
        return result == LnxEdit::kDone;
    });
    return result == LnxEdit::kTooManyBlocks ? edit_failed_as(r, ContainerCode::kPast99Blocks) : r;
}

ContainerResult format_lnx_file(files::FileTable& table, const char* path,
                                const LnxListing& listing, files::ChangeNote* note) {
    // A failed format has no code of its own and comes back as kEditFailed.
    return rewrite_file(table, path, note, [&](ImageIo& in, ImageIo& out) {
        return format_lnx(in, listing, out) == LnxEdit::kDone;
    });
}

UpdateFile::UpdateFile(files::FileTable& table, const char* path, files::ChangeNote* note)
    : table_(table) {
    // error_ holds the lock's errno, or, when the read-write open fails, the table's last error
    // (EIO if that is zero); io_ exists only when error_ ends as 0.
    error_ = lock_.acquire(path);
    if (error_ != 0) {
        return;
    }
    // The copy for undo is taken before the file is opened for writing, and only when the note has
    // a store.
    if (note != nullptr && note->store != nullptr) {
        kept_ = note->store->keep_copy(lock_, *note);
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

// The order of steps is: flush, drop the handle, settle the kept copy, release the lock. The
// identity check therefore runs while the lock is still held. A second close, as from the
// destructor, skips the flush and returns 0.
int UpdateFile::close() {
    int status = 0;
    if (file_ != nullptr && file_->ok()) {
        status = table_.flush_file(file_->handle());
    }
    io_.reset();
    file_.reset();
    // Kept for undo only when something was written.
    files::FileIdentity now;
    // An identity equal to the one from lock time means nothing was written, so the kept copy is
    // dropped unrecorded; a failed identify drops it too.
    if (kept_.active() && files::identify_file(lock_.file(), now) == 0 &&
        !(now == lock_.identity())) {
        kept_.record(now);
    }
    kept_ = files::KeptVersion();
    lock_.release();
    return status;
}

ContainerResult add_tape_members(files::FileTable& table, const char* path,
                                 std::span<const NewMember> members, const TapeOptions& options,
                                 Prompter& prompter, files::ChangeNote* note) {
    const int count = static_cast<int>(members.size());
    TapeEdit expanded = TapeEdit::kDone;
    // Growing the directory and appending every member happen in one temporary, so a failure
    // part-way leaves the file as it was.
    const ContainerResult r = rewrite_file(table, path, note, [&](ImageIo& in, ImageIo& out) {
        // The room for the whole run is made once, in the same copy.
        expanded = expand_tape_directory(in, out, count, options, prompter);
        if (expanded == TapeEdit::kNothingToDo) {
            // The output is emptied and the input copied whole, so the members are appended to an
            // exact copy of the file.
            if (out.resize(0) != 0 || append_range(in, 0, in.size(), out) != 0) {
                return false;
            }
        } else if (expanded != TapeEdit::kDone) {
            return false;
        }
        for (const NewMember& m : members) {
            // A fresh appender for each member; any member that fails to begin, write or finish
            // fails the whole run.
            TapeAppender add(out);
            if (add.begin(m.name, m.type_byte) != TapeAppender::Begin::kStarted ||
                !add.write(m.bytes) || add.finish() != TapeAppender::Finish::kDone) {
                return false;
            }
        }
        return true;
    });
    // Only kTooMany from the growth step gets its own code; an append failure stays kEditFailed
    // unless a write error made it kWriteFailed.
    return expanded == TapeEdit::kTooMany ? edit_failed_as(r, ContainerCode::kTooManyEntries) : r;
}

LnxAddResult add_lnx_members(files::FileTable& table, const char* path,
                             std::span<const NewMember> members, Prompter& prompter,
                             files::ChangeNote* note) {
    // news follows the order of members, so index i pairs each entry with its bytes in the append
    // loop.
    std::vector<LnxNewFile> news;
    for (const NewMember& m : members) {
        news.push_back(LnxNewFile{m.name, m.type_letter, m.record_length, m.bytes.size()});
    }
    bool past_limit = false;
    std::vector<LnxListResult> readings;
    // Each directory read is kept in readings and returned to the caller: the input's, and the
    // grown output's read again. A read counts as success only when its count is above zero.
    const auto read = [&readings](ImageIo& io, LnxListing& listing) {
        readings.push_back(read_lnx_directory(io, listing));
        return readings.back().count > 0;
    };
    const ContainerResult r = rewrite_file(table, path, note, [&](ImageIo& in, ImageIo& out) {
        LnxListing listing;
        if (!read(in, listing)) {
            return false;
        }
        // The room for the whole run, measured once.
        const int needed = lnx_blocks_needed(listing, news);
        if (needed > lnx::kMaxDirectoryBlocks) {
            past_limit = true;
            return false;
        }
        // Example: needing 5 blocks with 3 present grows the directory by 2, then re-reads the
        // listing from out so the appender sees the new layout.
        if (needed > listing.archive.directory_blocks) {
            if (expand_lnx_directory(in, listing, needed - listing.archive.directory_blocks, out,
                                     prompter) != LnxEdit::kDone ||
                !read(out, listing)) {
                return false;
            }
        } else if (out.resize(0) != 0 || append_range(in, 0, in.size(), out) != 0) {
            return false;
        }
        LnxAppender add(out, listing);
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (add.begin(news[i]) != LnxAppender::Begin::kStarted ||
                !add.write(members[i].bytes) || add.finish() != LnxAppender::Finish::kDone) {
                return false;
            }
        }
        return true;
    });
    LnxAddResult result;
    // Only the ContainerResult part is assigned; readings are filled in afterwards, even when the
    // rewrite failed.
    static_cast<ContainerResult&>(result) =
        past_limit ? edit_failed_as(r, ContainerCode::kPast99Blocks) : r;
    result.readings = std::move(readings);
    return result;
}

ContainerResult Pc64Writer::begin(std::string_view directory, std::string_view c64_name,
                                  char letter, const C64NameOptions& names) {
    // An unfinished earlier file is dropped first, so each begin starts a fresh writer.
    abandon();
    const Pc64Name name = make_pc64_name(directory, c64_name, letter, names);
    if (name.code != Pc64NameCode::kDone) {
        // No free host name reports kNoFreeName with EEXIST, before anything is created.
        return {ContainerCode::kNoFreeName, EEXIST};
    }
    directory_ = directory;
    // The slash makes directory_ + host_name_ a path; an empty directory stays empty, leaving a
    // relative name.
    if (!directory_.empty() && directory_.back() != '/') {
        directory_ += '/';
    }
    c64_name_ = c64_name;
    letter_ = letter;
    names_ = names;
    host_name_ = name.host_name;
    file_ = std::make_unique<files::NewFileWrite>(directory_ + host_name_);
    const auto header = pc64_header(c64_name_);
    // error_ takes the header write's result, or the creation error when the file could not be
    // opened.
    error_ = file_->ok() ? file_->write_at(0, header.data(), header.size()) : file_->last_error();
    if (error_ != 0) {
        file_.reset();
        return {ContainerCode::kCannotCreate, error_};
    }
    // written_ now points past the header, where write appends the data.
    written_ = header.size();
    return {};
}

bool Pc64Writer::write(std::span<const std::uint8_t> bytes) {
    // After the first error every further write is refused, and finish reports that error.
    if (file_ == nullptr || error_ != 0) {
        return false;
    }
    error_ = file_->write_at(written_, bytes.data(), bytes.size());
    written_ += bytes.size();
    return error_ == 0;
}

ContainerResult Pc64Writer::finish(std::uint8_t record_length) {
    if (file_ == nullptr || error_ != 0) {
        file_.reset();
        return {ContainerCode::kWriteFailed, error_};
    }
    // The record length byte goes into the header at its fixed offset, after all the data.
    error_ = file_->write_at(pc64::kRecordLength, &record_length, 1);
    // A name taken since it was chosen is chosen again.
    constexpr int kNameAttempts = 3;
    ContainerCode failed = ContainerCode::kWriteFailed;
    // The loop runs only while error_ is 0. A commit refused with EEXIST picks a fresh name and
    // tries again, up to three commits in all: two EEXIST results and then a success commit under
    // the third name. Any other error, or EEXIST on the third try, ends with kWriteFailed.
    for (int attempt = 0; error_ == 0; ++attempt) {
        error_ = file_->commit_as(directory_ + host_name_, false);
        if (error_ != EEXIST || attempt + 1 == kNameAttempts) {
            break;
        }
        const Pc64Name name = make_pc64_name(directory_, c64_name_, letter_, names_);
        if (name.code != Pc64NameCode::kDone) {
            // A failed re-pick reports kNoFreeName, with the EEXIST that prompted it still in
            // error_.
            failed = ContainerCode::kNoFreeName;
            break;
        }
        host_name_ = name.host_name;
        error_ = 0;
    }
    // file_ is dropped on every path, so a further file needs a new begin.
    file_.reset();
    if (error_ != 0) {
        return {failed, error_};
    }
    return {};
}

// Drops any file not yet finished and clears the error and offset, ready for begin.
void Pc64Writer::abandon() {
    file_.reset();
    error_ = 0;
    written_ = 0;
}

}  // namespace vellum::formats
