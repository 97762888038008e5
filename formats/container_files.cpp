#include "formats/container_files.h"

#include <cerrno>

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

enum class Rewrite { kDone, kProtected, kCannotOpen, kEditFailed, kWriteFailed };

// Runs `edit(in, out)` from the file into a temporary and renames it over the
// file when the edit says done.
template <class Edit>
Rewrite rewrite_file(files::FileTable& table, const char* path, Edit&& edit) {
    if (files::write_protect_test(directory_of(path))) {
        return Rewrite::kProtected;
    }
    OpenFile file(table, path, "RB");
    if (!file.ok()) {
        return Rewrite::kCannotOpen;
    }
    FileImage in(table, file.handle(), false);
    files::SafeWrite temp(path);
    if (!temp.ok()) {
        return Rewrite::kWriteFailed;
    }
    RewriteImage out(temp);
    if (!edit(in, out)) {
        return Rewrite::kEditFailed;
    }
    return temp.commit() == 0 ? Rewrite::kDone : Rewrite::kWriteFailed;
}

// A new file is created exclusively and written in place: nothing existed
// before it, so a failure only has to remove it.
int create_with(const char* path, const std::vector<std::uint8_t>& bytes) {
    if (files::create_new_file(path) != 0) {
        return 1;
    }
    files::FileTable table;
    const int handle = table.open_file(path, "R+B");
    const bool written =
        handle >= 0 && table.write_block(handle, static_cast<std::uint32_t>(bytes.size()),
                                         bytes.data()) == bytes.size();
    const bool closed = handle >= 0 && table.close_file(handle) == 0;
    if (!written || !closed) {
        files::delete_file(path);
        return 1;
    }
    return 0;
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
    const Rewrite r = rewrite_file(table, path, [&](ImageIo& in, ImageIo& out) {
        result = delete_tape_file(in, out, data_offset, name, prompter);
        return result == TapeEdit::kDone;
    });
    switch (r) {
        case Rewrite::kDone:
            return 0;
        case Rewrite::kProtected:
            prompter.message(kWarningTitle, write_protected_text(kCantDeleteAction));
            break;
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
    const Rewrite r = rewrite_file(table, path, [&](ImageIo& in, ImageIo& out) {
        result = expand_tape_directory(in, out, files_to_add, options, prompter);
        return result == TapeEdit::kDone;
    });
    if (r == Rewrite::kDone || (r == Rewrite::kEditFailed && result == TapeEdit::kNothingToDo)) {
        return 0;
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
    const Rewrite r = rewrite_file(table, path, [&](ImageIo& in, ImageIo& out) {
        result = expand_lnx_directory(in, listing, extra_blocks, out, prompter);
        return result == LnxEdit::kDone;
    });
    switch (r) {
        case Rewrite::kDone:
            return 0;
        case Rewrite::kProtected:
            prompter.message(kWarningTitle, write_protected_text(kCantAddAction));
            break;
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
    const Rewrite r = rewrite_file(table, path, [&](ImageIo& in, ImageIo& out) {
        result = delete_lnx_file(in, listing, entry, out, prompter);
        return result == LnxEdit::kDone;
    });
    switch (r) {
        case Rewrite::kDone:
            return 0;
        case Rewrite::kProtected:
            prompter.message(kWarningTitle, write_protected_text(kCantDeleteAction));
            break;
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
    const Rewrite r = rewrite_file(table, path, [&](ImageIo& in, ImageIo& out) {
        return format_lnx(in, listing, out) == LnxEdit::kDone;
    });
    if (r == Rewrite::kDone) {
        return 0;
    }
    if (r == Rewrite::kProtected) {
        prompter.message(kWarningTitle, write_protected_text(kCantDeleteAction));
    } else {
        prompter.message("", {kCannotResizeFileText});
    }
    return 1;
}

UpdateFile::UpdateFile(files::FileTable& table, const char* path) : table_(table), path_(path) {
    if (files::get_file_attributes(path, attributes_) == 0 &&
        (attributes_ & files::kAttrReadOnly) != 0) {
        restore_ = files::set_file_attributes(
                       path, static_cast<std::uint16_t>(attributes_ & ~files::kAttrReadOnly)) == 0;
    }
    file_ = std::make_unique<OpenFile>(table, path, "R+B");
    if (file_->ok()) {
        io_ = std::make_unique<FileImage>(table, file_->handle(), true);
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
    if (restore_) {
        files::set_file_attributes(path_.c_str(), attributes_);
        restore_ = false;
    }
    return status;
}

int Pc64Writer::begin(std::string_view directory, std::string_view c64_name, char letter,
                      const C64NameOptions& names, Prompter& prompter) {
    abandon();
    // A name another writer takes between the choice and the creation is
    // chosen again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Pc64Name name = make_pc64_name(directory, c64_name, letter, names, prompter);
        if (name.status != 0) {
            return 1;
        }
        std::string path(directory);
        if (!path.empty() && path.back() != '/') {
            path += '/';
        }
        path += name.host_name;
        const int created = files::create_new_file(path.c_str());
        if (created == EEXIST) {
            continue;
        }
        if (created == 0) {
            handle_ = table_.open_file(path.c_str(), "R+B");
        }
        if (created != 0 || handle_ < 0) {
            if (created == 0) {
                files::delete_file(path.c_str());
            }
            prompter.message("", {kCantCreatePc64Text});
            return 1;
        }
        path_ = path;
        host_name_ = name.host_name;
        failed_ = false;
        std::string petscii(c64_name);
        const auto header = pc64_header(petscii);
        if (table_.write_block(handle_, header.size(), header.data()) != header.size()) {
            failed_ = true;
        }
        return 0;
    }
    prompter.message("", {kCantCreatePc64Text});
    return 1;
}

bool Pc64Writer::write(std::span<const std::uint8_t> bytes) {
    if (handle_ < 0 || failed_) {
        return false;
    }
    if (table_.write_block(handle_, static_cast<std::uint32_t>(bytes.size()), bytes.data()) !=
        bytes.size()) {
        failed_ = true;
    }
    return !failed_;
}

int Pc64Writer::finish(std::uint8_t record_length) {
    if (handle_ < 0) {
        return 1;
    }
    if (!failed_ && (table_.seek_file(handle_, 0, pc64::kRecordLength) != 0 ||
                     table_.write_byte(handle_, record_length) != 0)) {
        failed_ = true;
    }
    const int closed = table_.close_file(handle_);
    handle_ = -1;
    if (failed_ || closed != 0) {
        files::delete_file(path_.c_str());
        path_.clear();
        return 1;
    }
    path_.clear();
    return 0;
}

void Pc64Writer::abandon() {
    if (handle_ >= 0) {
        table_.close_file(handle_);
        handle_ = -1;
    }
    if (!path_.empty()) {
        files::delete_file(path_.c_str());
        path_.clear();
    }
}

}  // namespace vellum::formats
