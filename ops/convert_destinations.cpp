/*
 * Conversion destinations, each writing the files of a run into one target: a host directory (BIN
 * or P00 files), a disk image, a T64 tape, an LNX archive or an ARK archive. A caller drives each
 * file through begin, then write once per block, then finish. abandon drops an unfinished file,
 * commit saves an in-memory container to disk, and read_back reads a finished file again from the
 * file on disk. Container targets hold the whole image in a shared MemoryImage until commit; host
 * files are gathered whole, written beside their name and renamed onto it. make_destination builds
 * a new target named after the first file; open_container_destination opens an existing container.
 */
#include "ops/convert_destinations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "files/names.h"
#include "files/safe_write.h"
#include "files/whole_file.h"
#include "formats/archive_messages.h"
#include "formats/archives.h"
#include "formats/ark_writer.h"
#include "formats/bam.h"
#include "formats/c64_names.h"
#include "formats/chain_reader.h"
#include "formats/container_texts.h"
#include "formats/container_type.h"
#include "formats/disk_allocation.h"
#include "formats/disk_messages.h"
#include "formats/disk_texts.h"
#include "formats/lnx.h"
#include "formats/new_image.h"
#include "formats/pc64.h"
#include "formats/t64.h"
#include "ops/convert_context.h"
#include "ops/undo_notes.h"
#include "platform/cp437.h"

namespace vellum::ops {

namespace {

using formats::kMarkup;

std::string centred(const std::string& text) {
    return std::string(1, kMarkup) + "C" + text;
}

const std::vector<std::string> kCantWriteText = {centred("Can't write to the destination file...")};
const std::vector<std::string> kBlocksFreeMidFileText = {
    centred("CONVERT can't continue! There's not enough"),
    "\"Blocks free\" on the destination to continue!"};
const std::vector<std::string> kBlocksFreeAtStartText = {
    centred("Unable to continue writing to the disk image. There's not"),
    "enough \"Blocks free\" on the destination to continue!"};
const std::vector<std::string> kDirectoryFullText = {
    centred("Unable to continue writing to the disk image."),
    "The destination disk directory is totally full!"};
const std::vector<std::string> kArkTooManySelectedText = {
    centred("There are too many files selected for ARK directory."),
    "Please select less than 256 files!"};
// Bounds the name questions, so a user who keeps typing unusable names ends up skipping the file
// instead of looping.
constexpr int kMaxNameTries = 100;

bool exists_no_follow(const std::string& path) {
    struct stat st {};
    // lstat, so a dangling symbolic link still counts as taken and the link itself is never
    // followed.
    return ::lstat(path.c_str(), &st) == 0;
}

// A host name typed for a new file: nothing that leaves the directory.
bool acceptable_host_name(const std::string& name) {
    // Rules out names that would resolve outside the directory (".", "..", any slash), an embedded
    // NUL that would cut the C string, and a leading dash.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name.front() != '-';
}

bool same_letters(const std::string& a, const std::string& b) {
    // Case-insensitive equality, used so that only a re-cased extension is accepted.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The host name a new file gets: offered from the C64 name, confirmed by
// the user unless names are converted automatically, asked again while it
// is not acceptable. The answer may spell the extension in other case
// (a name typed in full is kept as typed); it never changes the kind.
DestStatus choose_host_name(DestContext& context, const std::string& c64_name,
                            std::string& extension, std::string& name) {
    // The offered name is reduced from the C64 name; with automatic names on and an acceptable
    // result, no question is asked.
    name = formats::reduce_to_host_name(c64_name, false, context.settings.names);
    if (context.auto_names && acceptable_host_name(name)) {
        return DestStatus::kOk;
    }
    // Every answer is checked again; after kMaxNameTries unacceptable answers, the file is
    // skipped.
    for (int tries = 0; tries < kMaxNameTries; ++tries) {
        DestinationNameQuestion question;
        question.name = name;
        question.extension = extension;
        question.dos_mode = true;
        switch (context.env.prompter.ask_destination_name(question)) {
            case DestinationNameAnswer::kCancel:
                return DestStatus::kEndRun;
            case DestinationNameAnswer::kSkip:
                return DestStatus::kSkip;
            case DestinationNameAnswer::kAccept:
                break;
        }
        name = question.name;
        // The typed extension is taken only when it differs in case alone: "D64" replaces "d64",
        // while "t64" is ignored, so the target kind never changes.
        if (same_letters(question.extension, extension)) {
            extension = question.extension;
        }
        if (acceptable_host_name(name)) {
            return DestStatus::kOk;
        }
    }
    return DestStatus::kSkip;
}

// A unique name in place of the one `path` ends in, with its extension kept,
// reserved by an empty file. False (message shown) when none was free.
bool reserve_unique_name(DestContext& context, const std::string& directory, std::string& path) {
    // A name without a dot, or with only a leading one, has no extension: "a.d64" splits into "a"
    // and ".d64" (the dot stays with the extension), while ".hidden" stays whole.
    const std::string name = files::base_name(path);
    const std::size_t dot = name.rfind('.');
    const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    // make_unique_host_name creates an empty file under the name it picks, so the name stays held
    // until the real write replaces it.
    const std::string unique =
        make_unique_host_name(directory, base, ext, context.env.random, context.settings.names);
    if (unique.empty()) {
        file_message(context.env.prompter, centred("Can't create the destination file..."), path);
        return false;
    }
    path = join_dir(directory, unique);
    return true;
}

// What to do with a host name that is taken: a unique one instead, replace
// it, or pass over the file. `path` may change.
DestStatus settle_existing(DestContext& context, const std::string& directory, std::string& path,
                           bool& replace, bool& reserved) {
    // Both outputs are reset first, so a free name comes back as neither replaced nor reserved.
    replace = false;
    reserved = false;
    if (!exists_no_follow(path)) {
        return DestStatus::kOk;
    }
    // With unique names on, a taken name is never overwritten; a fresh name is reserved instead.
    if (context.settings.unique_names) {
        if (!reserve_unique_name(context, directory, path)) {
            return DestStatus::kSkip;
        }
        replace = true;  // over the empty file that reserved the name
        reserved = true;
        return DestStatus::kOk;
    }
    // Once the user has answered All, later conflicts in the run are replaced without asking.
    if (context.overwrite_all) {
        replace = true;
        return DestStatus::kOk;
    }
    // The name is converted from UTF-8 to CP437 for the question.
    switch (context.env.prompter.ask_file_exists(platform::utf8_to_cp437(files::base_name(path)))) {
        case formats::OverwriteAnswer::kAll:
            context.overwrite_all = true;
            replace = true;
            return DestStatus::kOk;
        case formats::OverwriteAnswer::kYes:
            replace = true;
            return DestStatus::kOk;
        case formats::OverwriteAnswer::kNo:
        case formats::OverwriteAnswer::kCancel:
            // No and Cancel both skip only this file; neither ends the run here.
            break;
    }
    return DestStatus::kSkip;
}

// --- host files: BIN and P00 ---

class HostFileDestination final : public Destination {
  public:
    // Writes each file as a host file in directory_: a P00 file gets a PC64 header and a name from
    // make_pc64_name, a BIN file a name chosen with the user. The data gathers in data_ and is
    // written only in finish. done_ records each written path with its header size for read_back,
    // and written_ records each file's identity so that later names can be checked against it.
    HostFileDestination(DestContext& context, int format, std::string directory)
        : context_(context), format_(format), directory_(std::move(directory)) {}
    // Destruction abandons an unfinished file, so a reserved empty name does not stay behind.
    ~HostFileDestination() override { abandon(); }

    DestStatus begin(DestFile& file) override {
        // An unfinished earlier file is dropped first, which removes any name it reserved.
        abandon();
        if (file.separator) {
            return DestStatus::kPassed;  // a directory entry only, no file
        }
        std::string path;
        data_.clear();
        header_size_ = 0;
        // P00 names come from make_pc64_name; any code other than kDone is reported and the file
        // is skipped.
        if (format_ == kFormatP00) {
            const char letter = formats::pc64_type_letter(file.type_text, from_host_);
            const formats::Pc64Name pc64 =
                formats::make_pc64_name(directory_, file.name, letter, context_.settings.names);
            if (pc64.code != formats::Pc64NameCode::kDone) {
                formats::tell(context_.env.prompter,
                              formats::pc64_message(pc64, file.name, context_.settings.names));
                return DestStatus::kSkip;
            }
            path = join_dir(directory_, pc64.host_name);
            // With neither flag set, the commit writes only while the name is still free.
            replace_ = false;
            reserved_ = false;
            const auto header = formats::pc64_header(file.name, file.record_length);
            // The header starts the buffer, so finish writes it ahead of the data, and
            // header_size_ lets read_back strip it.
            data_.assign(header.begin(), header.end());
            header_size_ = header.size();
        } else {
            std::string name;
            // The question gets an empty extension, and an answer's extension is kept only when it
            // matches this one, so any extension the user types is dropped.
            std::string no_extension;
            if (const DestStatus s = choose_host_name(context_, file.name, no_extension, name);
                s != DestStatus::kOk) {
                return s;
            }
            // With the option on, the type text becomes the extension after a dot, in the case the
            // name settings choose.
            if (context_.settings.add_type_to_name && !file.type_text.empty()) {
                name += "." + formats::host_case(file.type_text, context_.settings.names);
            }
            path = join_dir(directory_, name);
            // One look at the name: a free one needs nothing more.
            struct stat st {};
            const bool taken = ::lstat(path.c_str(), &st) == 0;
            // A taken name that this run itself wrote is never overwritten or asked about: the
            // later file gets a unique name and a message saying where it went.
            if (taken && written_in_run(st)) {
                // Names that reduce alike: the earlier file of the run stays.
                if (!reserve_unique_name(context_, directory_, path)) {
                    return DestStatus::kSkip;
                }
                replace_ = true;
                reserved_ = true;
                context_.env.prompter.message(
                    "",
                    {centred(platform::utf8_to_cp437(name) + " was written earlier in this run;"),
                     centred("\"" + formats::name_for_display(file.name, context_.settings.names) +
                             "\" goes to " + platform::utf8_to_cp437(files::base_name(path)) +
                             " instead.")});
            } else if (!taken) {
                // A free name needs no reservation, and the commit writes only while it stays
                // free.
                replace_ = false;
                reserved_ = false;
            } else if (const DestStatus s =
                           settle_existing(context_, directory_, path, replace_, reserved_);
                       s != DestStatus::kOk) {
                return s;
            }
        }
        path_ = path;
        active_ = true;
        return DestStatus::kOk;
    }

    DestStatus write(std::span<const std::uint8_t> block) override {
        // write_allowed is checked for every block; a refusal, or a write without a started file,
        // ends the run.
        if (!active_ || !context_.write_allowed()) {
            context_.env.prompter.message("", kCantWriteText);
            return DestStatus::kEndRun;
        }
        // Blocks only gather in memory; nothing reaches the disk until finish.
        data_.insert(data_.end(), block.begin(), block.end());
        return DestStatus::kOk;
    }

    // The file is written beside its name and renamed onto it when complete.
    // A failure leaves nothing.
    DestStatus finish() override {
        if (!active_) {
            return DestStatus::kSkip;
        }
        // active_ is cleared before the write, so a later abandon does not act on this file again;
        // write_host_file removes a reserved name itself when it fails.
        active_ = false;
        // Replacing is allowed over a file the user agreed to replace, or over the empty file that
        // holds a reserved name.
        const int error = write_host_file(replace_ || reserved_);
        if (error != 0) {
            const std::string text = format_ == kFormatP00
                                         ? formats::kCantCreatePc64Text
                                         : centred("Can't create the destination BINARY file...");
            file_message(context_.env.prompter, text, platform::utf8_to_cp437(path_));
            return DestStatus::kSkip;
        }
        // The reservation has become the real file, so nothing may unlink it any more.
        reserved_ = false;
        done_.push_back({path_, header_size_});
        return DestStatus::kOk;
    }

    void abandon() override {
        if (active_) {
            active_ = false;
            // Only a reserved empty name is removed; an existing file the user chose to replace is
            // left untouched, since nothing has been written over it yet.
            if (reserved_) {
                ::unlink(path_.c_str());
                reserved_ = false;
            }
        }
    }

    bool read_back(std::size_t n, std::vector<std::uint8_t>& out) override {
        // Fails for an index not yet finished, for a file that cannot be read back, or for one
        // shorter than its header; otherwise the header is cut so out holds only the data.
        if (n >= done_.size() || files::load_whole_file(done_[n].path, out) != 0 ||
            out.size() < done_[n].header) {
            return false;
        }
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(done_[n].header));
        return true;
    }
    std::size_t finished() const override { return done_.size(); }
    // Before any file has finished, this is the path being written; after that, it is the last
    // finished one.
    std::string path() const override { return done_.empty() ? path_ : done_.back().path; }
    void set_from_host(bool from_host) { from_host_ = from_host; }

  private:
    // True when the file looked at is one this run wrote.
    bool written_in_run(const struct stat& st) const {
        // The match is by device and inode, so the check follows the file itself rather than the
        // spelling of its name.
        return std::find(written_.begin(), written_.end(), std::pair{st.st_dev, st.st_ino}) !=
               written_.end();
    }

    // Written beside the target and renamed onto it: over an existing file
    // (or the name reserved for a unique one) only when `replace`, else only
    // while the name is still free. 0 done, else the errno; a reserved name is
    // removed again on failure.
    int write_host_file(bool replace) {
        // A copy of data found in the source: not flushed one by one.
        files::NewFileWrite out(path_, files::Flush::kCopy);
        // If the file could not be opened, its last error is used, or EIO when that is 0, so every
        // failure gives a nonzero result.
        int error = out.ok() ? out.write_at(0, data_.data(), data_.size())
                             : (out.last_error() != 0 ? out.last_error() : EIO);
        files::FileIdentity written;
        if (error == 0) {
            // The identity comes from the open descriptor before the rename, so it names the file
            // this run wrote.
            error = files::identify_descriptor(out.fd(), written);
        }
        if (error == 0) {
            error = out.commit(replace);
        }
        // The identity is recorded only after a successful commit, so a failed file never counts
        // as written in this run.
        if (error == 0) {
            written_.push_back({written.device, written.inode});
        }
        if (error != 0 && reserved_) {
            ::unlink(path_.c_str());
        }
        return error;
    }

    struct Done {
        std::string path;
        std::size_t header = 0;
    };
    DestContext& context_;
    int format_;
    std::string directory_;
    std::vector<std::uint8_t> data_;
    std::string path_;
    std::size_t header_size_ = 0;
    bool active_ = false;
    bool replace_ = false;
    bool reserved_ = false;
    bool from_host_ = false;
    std::vector<Done> done_;
    std::vector<std::pair<dev_t, ino_t>> written_;  // the files of this run, by identity
};

// --- containers held in memory ---

class ContainerDestination : public Destination {
  public:
    // Base class of the in-memory container targets. io_ holds the whole image, and changed_ and
    // files_in_ track what commit must save. A new container is written as a new file, replacing
    // an existing one only when replace_ is set. An existing container is saved through
    // save_whole_file, with an undo note and any lock held on it.
    ContainerDestination(DestContext& context, std::string path,
                         std::shared_ptr<formats::MemoryImage> io, bool is_new, bool replace)
        : context_(context),
          path_(std::move(path)),
          io_(std::move(io)),
          is_new_(is_new),
          replace_(replace) {}

    int commit() override {
        // Nothing is saved when no file has finished and the directory has not grown.
        if (!changed_) {
            return 0;
        }
        // A refused write is treated as an I/O error and ends in the generic message.
        int error = context_.write_allowed() ? 0 : EIO;
        if (error == 0 && is_new_) {
            files::NewFileWrite out(path_);
            error = out.ok() ? out.write_at(0, io_->bytes().data(), io_->bytes().size())
                             : out.last_error();
            if (error == 0) {
                error = out.commit(replace_);
            }
        } else if (error == 0) {
            // A run that only grew the directory before it ended copied nothing.
            files::ChangeNote note{
                context_.env.undo,
                files_in_ > 0
                    ? files_moved_text(context_.moving ? "moved" : "copied", files_in_, "in")
                    : std::string("grew the directory")};
            // The lock held for the path, if any, is passed to the save, and the change note
            // records how many files went in.
            error = files::save_whole_file(
                path_, io_->bytes(),
                context_.locks != nullptr ? context_.locks->held(path_) : nullptr, &note);
            tell_unkept(context_.env.prompter, note, path_);
        }
        // A target that changed underneath or is busy gets a text naming the file; every other
        // error gets the generic text.
        if (error == files::kErrorChanged || error == files::kErrorBusy) {
            context_.env.prompter.message(
                "", {files::write_failure_text(platform::utf8_to_cp437(path_), error)});
            return 1;
        }
        if (error != 0) {
            context_.env.prompter.message("", kCantWriteText);
            return 1;
        }
        // After a save the container exists on disk, so later commits save it in place, and the
        // next note counts only files added after this one.
        is_new_ = false;
        changed_ = false;
        files_in_ = 0;
        return 0;
    }
    bool is_container() const override { return true; }
    std::string path() const override { return path_; }
    std::shared_ptr<formats::MemoryImage> memory() override { return io_; }

  protected:
    // Reads the saved file from disk into a separate image, so read_back sees what was written
    // rather than the memory copy.
    bool reload(formats::MemoryImage& into) {
        std::vector<std::uint8_t> bytes;
        if (files::load_whole_file(path_, bytes) != 0) {
            return false;
        }
        into = formats::MemoryImage(std::move(bytes), false);
        return true;
    }
    DestContext& context_;
    std::string path_;
    std::shared_ptr<formats::MemoryImage> io_;
    bool is_new_;
    bool replace_;
    bool changed_ = false;
    int files_in_ = 0;  // files finished since the last commit
    // Called after each finished file, so commit knows there is something to save and how many
    // files went in.
    void file_finished() {
        changed_ = true;
        ++files_in_;
    }
};

class DiskDestination final : public ContainerDestination {
  public:
    // Writes files into an image of the D64 family held in memory. begin finds a free name and a
    // directory slot and allocates the first block. write fills the previous block and links it to
    // a newly allocated one. finish writes the last block and the directory entry. The BAM read
    // here is the allocation map that abandon frees blocks_ back into.
    DiskDestination(DestContext& context, std::string path,
                    std::shared_ptr<formats::MemoryImage> io, bool is_new, bool replace,
                    const formats::DiskImage& image)
        : ContainerDestination(context, std::move(path), std::move(io), is_new, replace),
          image_(image) {
        options_ = context.settings.disk;
        // The directory-track setting overrides the value taken from the disk options.
        options_.put_files_on_dir_track = context.settings.dir_track_space;
        formats::read_bam(*io_, image_, options_);
    }
    ~DiskDestination() override { abandon(); }

    DestStatus begin(DestFile& file) override {
        abandon();
        auto& prompter = context_.env.prompter;
        // The BAM counts are checked once per destination; when they are bad, the user must agree
        // before writing goes on.
        if (!bam_checked_) {
            bam_checked_ = true;
            if (formats::check_bam_counts(image_, false, options_) != 0) {
                formats::QuestionRequest question;
                question.lines = formats::kBadBlocksFreeText;
                if (prompter.ask_question(question) != formats::QuestionAnswer::kYes) {
                    return DestStatus::kEndRun;
                }
            }
        }
        formats::DiskSession s = session();
        if (!file.separator) {
            int tries = 0;
            // A name already in the directory is asked for again; the typed text is cut to 16
            // characters and converted back into a C64 name.
            while (formats::name_exists(s, file.name) != 0) {
                DestinationNameQuestion question;
                question.name = formats::typed_text_from_name(file.name);
                question.dos_mode = false;
                question.lines = {"This filename already exists.", "Please change it..."};
                const DestinationNameAnswer answer = prompter.ask_destination_name(question);
                if (answer == DestinationNameAnswer::kCancel) {
                    return DestStatus::kEndRun;
                }
                if (answer == DestinationNameAnswer::kSkip || ++tries >= kMaxNameTries) {
                    return DestStatus::kSkip;
                }
                file.name = formats::name_from_typed_text(question.name.substr(0, 16));
            }
        }
        const formats::DirectorySlot slot = formats::find_directory_slot(s);
        formats::tell(prompter, formats::directory_slot_message(slot));
        if (!slot.found()) {
            // A chain found broken on the way has just been told.
            if (!slot.chain_broken) {
                prompter.message("", slot.status == formats::SlotStatus::kDamaged
                                         ? formats::kDamagedDirectoryText
                                         : kDirectoryFullText);
            }
            return DestStatus::kEndRun;
        }
        // A grown directory has already changed the image, so commit must save even if no file
        // finishes.
        if (slot.status == formats::SlotStatus::kGrown) {
            changed_ = true;
        }
        pending_ = formats::PendingEntry{};
        pending_.type_byte = file.type_byte;
        pending_.name = file.name.substr(0, 16);
        pending_.slot_track = slot.sector.track;
        pending_.slot_sector = slot.sector.sector;
        pending_.slot_offset = static_cast<std::uint8_t>(slot.offset);
        separator_ = file.separator;
        // A separator is a directory entry only: it points at sector 0 of the directory track and
        // gets no blocks.
        if (file.separator) {
            pending_.start_track = image_.directory_track;
            pending_.start_sector = 0;
            active_ = true;
            return DestStatus::kOk;
        }
        // With no previous block given, the first free block is asked for; a default BlockPos
        // coming back means no block is free.
        const formats::BlockPos first = formats::next_free_block(image_, options_, {});
        if (first == formats::BlockPos{}) {
            prompter.message("", kBlocksFreeAtStartText);
            return DestStatus::kEndRun;
        }
        // The first block is taken at once so the directory entry has a start; it stays unwritten
        // until the next write or finish.
        formats::allocate_block(image_, options_, first.track, first.sector);
        blocks_ = {first};
        pending_.start_track = first.track;
        pending_.start_sector = first.sector;
        data_size_ = 0;
        have_data_ = false;
        active_ = true;
        return DestStatus::kOk;
    }

    DestStatus write(std::span<const std::uint8_t> block) override {
        if (!active_ || separator_) {
            return DestStatus::kOk;
        }
        // A block is written only once its successor is known, because its first two bytes link to
        // the next track and sector; the newest block waits in data_ until then.
        if (have_data_) {
            const formats::BlockPos next =
                formats::next_free_block(image_, options_, blocks_.back());
            if (next == formats::BlockPos{}) {
                context_.env.prompter.message("", kBlocksFreeMidFileText);
                return DestStatus::kEndRun;
            }
            formats::allocate_block(image_, options_, next.track, next.sector);
            if (write_block(blocks_.back(), next.track, next.sector) != 0) {
                // On a failed write only the block just allocated is freed; the earlier ones stay
                // in blocks_ for abandon.
                formats::free_block(image_, options_, next.track, next.sector);
                context_.env.prompter.message("", kCantWriteText);
                return DestStatus::kEndRun;
            }
            blocks_.push_back(next);
        }
        // The block must be no longer than data_, the size of a member block.
        std::copy(block.begin(), block.end(), data_.begin());
        data_size_ = block.size();
        have_data_ = true;
        return DestStatus::kOk;
    }

    DestStatus finish() override {
        if (!active_) {
            return DestStatus::kSkip;
        }
        if (!separator_) {
            // The last block: link track 0 and the index of its last used byte.
            if (write_block(blocks_.back(), 0, static_cast<std::uint8_t>(data_size_ + 1)) != 0) {
                context_.env.prompter.message("", kCantWriteText);
                return DestStatus::kEndRun;
            }
            // The size counts every block of the chain, the first included.
            pending_.size_blocks = static_cast<std::uint32_t>(blocks_.size());
        }
        formats::DiskSession s = session();
        if (formats::write_directory_entry(s, pending_) != 0) {
            context_.env.prompter.message("", kCantWriteText);
            return DestStatus::kEndRun;
        }
        // The entry is recorded by its start block, so read_back can follow the chain from there.
        file_finished();
        done_.push_back(
            {formats::BlockPos{pending_.start_track, pending_.start_sector}, separator_});
        blocks_.clear();
        active_ = false;
        return DestStatus::kOk;
    }

    // The unfinished file's blocks go back to the map before anything else
    // commits it.
    void abandon() override {
        for (const formats::BlockPos b : blocks_) {
            formats::free_block(image_, options_, b.track, b.sector);
        }
        blocks_.clear();
        active_ = false;
    }

    bool read_back(std::size_t n, std::vector<std::uint8_t>& out) override {
        out.clear();
        formats::MemoryImage disk({}, false);
        if (n >= done_.size() || !reload(disk)) {
            return false;
        }
        // A separator has no data, so it reads back as success with an empty out.
        if (done_[n].separator) {
            return true;
        }
        return formats::read_file_chain(disk, image_, done_[n].start, out) ==
               formats::ReadStatus::kOk;
    }
    std::size_t finished() const override { return done_.size(); }

  private:
    formats::DiskSession session() {
        return formats::DiskSession{*io_, image_, buffer_, options_, context_.env.prompter};
    }
    int write_block(formats::BlockPos at, std::uint8_t link_track, std::uint8_t link_sector) {
        // The sector starts zeroed, so the bytes past data_size_ in a short last block are 0.
        std::array<std::uint8_t, formats::kSectorSize> sector{};
        sector[0] = link_track;
        sector[1] = link_sector;
        std::copy_n(data_.begin(), data_size_, sector.begin() + 2);
        // A refused write returns before the sector reaches the image.
        if (!context_.write_allowed()) {
            return 1;
        }
        return formats::write_sector(*io_, image_, at.track, at.sector, sector);
    }
    struct Done {
        formats::BlockPos start;
        bool separator = false;
    };
    formats::DiskImage image_;
    formats::SectorBuffer buffer_;
    formats::DiskOptions options_;
    formats::PendingEntry pending_;
    std::vector<formats::BlockPos> blocks_;
    std::array<std::uint8_t, formats::kMemberBlockSize> data_{};
    std::size_t data_size_ = 0;
    bool have_data_ = false;
    bool active_ = false;
    bool separator_ = false;
    bool bam_checked_ = false;
    std::vector<Done> done_;
};

// Appends files to a T64 image in memory through a TapeAppender, growing the tape directory when
// no slot is free. done_ keeps the data offset of each finished file, so read_back can find its
// row again.
class TapeDestination final : public ContainerDestination {
  public:
    using ContainerDestination::ContainerDestination;
    ~TapeDestination() override { abandon(); }

    DestStatus begin(DestFile& file) override {
        abandon();
        if (file.separator) {
            return DestStatus::kPassed;
        }
        auto& prompter = context_.env.prompter;
        // An empty source file is refused before anything is appended.
        if (file.empty) {
            prompter.message("", {formats::kTapeFileTooShortText});
            return DestStatus::kSkip;
        }
        appender_ = std::make_unique<formats::TapeAppender>(*io_);
        formats::TapeAppender::Begin begun = appender_->begin(file.name, file.type_byte);
        if (begun == formats::TapeAppender::Begin::kNoFreeSlot) {
            appender_.reset();
            // With automatic expansion off, the user must agree before the directory grows.
            if (!context_.settings.auto_expand_t64 &&
                !prompter.ask(formats::kTapeDirectoryFullTitle, formats::kTapeDirectoryFullText,
                              true)) {
                return DestStatus::kEndRun;
            }
            formats::TapeOptions options;
            options.directory_size = context_.settings.t64_directory_size;
            options.auto_expand = context_.settings.auto_expand_t64;
            auto grown = std::make_shared<formats::MemoryImage>(std::vector<std::uint8_t>{}, true);
            // The directory is grown, into a new image, for the files still left in the run, and
            // for at least one.
            const formats::TapeEdit edit = formats::expand_tape_directory(
                *io_, *grown, std::max(1, context_.files_left), options, prompter);
            if (edit != formats::TapeEdit::kDone) {
                prompter.message("", {formats::kCantExpandTapeDirectoryText});
                return DestStatus::kEndRun;
            }
            // Growing the directory moves all the data by the growth, so finished files' offsets
            // shift by the same amount: a growth of 64 bytes moves offset 1024 to 1088.
            const std::uint64_t shift = grown->size() - io_->size();
            for (Done& d : done_) {
                d.offset += static_cast<std::uint32_t>(shift);
            }
            // The grown bytes replace the image in place, so every holder of io_ sees the grown
            // tape; the appender is then rebuilt over the new bytes.
            io_->bytes() = std::move(grown->bytes());
            changed_ = true;
            appender_ = std::make_unique<formats::TapeAppender>(*io_);
            begun = appender_->begin(file.name, file.type_byte);
        }
        if (begun != formats::TapeAppender::Begin::kStarted) {
            appender_.reset();
            prompter.message("", {centred("Can't open the target T64 file...")});
            return DestStatus::kEndRun;
        }
        // The new file's data starts at the current end of the image, which is the offset
        // read_back looks for.
        offset_ = static_cast<std::uint32_t>(io_->size());
        bytes_ = 0;
        return DestStatus::kOk;
    }

    DestStatus write(std::span<const std::uint8_t> block) override {
        if (appender_ == nullptr || !context_.write_allowed() || !appender_->write(block)) {
            context_.env.prompter.message("", kCantWriteText);
            return DestStatus::kEndRun;
        }
        bytes_ += block.size();
        return DestStatus::kOk;
    }

    DestStatus finish() override {
        if (appender_ == nullptr) {
            return DestStatus::kSkip;
        }
        // A file of under 2 bytes is dropped: the appender is reset without finishing.
        if (bytes_ < 2) {
            appender_.reset();
            context_.env.prompter.message("", {formats::kTapeFileTooShortText});
            return DestStatus::kSkip;
        }
        const formats::TapeAppender::Finish result = appender_->finish();
        appender_.reset();
        if (result != formats::TapeAppender::Finish::kDone) {
            context_.env.prompter.message("", kCantWriteText);
            return DestStatus::kEndRun;
        }
        file_finished();
        done_.push_back({offset_});
        return DestStatus::kOk;
    }

    void abandon() override { appender_.reset(); }

    bool read_back(std::size_t n, std::vector<std::uint8_t>& out) override {
        formats::MemoryImage tape({}, false);
        if (n >= done_.size() || !reload(tape)) {
            return false;
        }
        formats::TapeListing listing;
        formats::read_tape(tape, "", listing);
        // Row 0 is not searched; a file is found by its data offset, not by its place in the
        // directory.
        for (std::size_t i = 1; i < listing.rows.size(); ++i) {
            if (listing.rows[i].offset == done_[n].offset) {
                formats::RangeReader reader = formats::tape_member_reader(tape, listing.rows[i]);
                return formats::read_member(reader, out) == formats::ReadStatus::kOk;
            }
        }
        return false;
    }
    std::size_t finished() const override { return done_.size(); }

  private:
    struct Done {
        std::uint32_t offset = 0;
    };
    std::unique_ptr<formats::TapeAppender> appender_;
    std::uint32_t offset_ = 0;
    std::uint64_t bytes_ = 0;
    std::vector<Done> done_;
};

class LnxDestination final : public ContainerDestination {
  public:
    // Appends files to an LNX archive in memory. listing_ is the directory as last read, and
    // appender_ is built over it. When the directory lacks room, begin grows it once and then
    // retries.
    LnxDestination(DestContext& context, std::string path, std::shared_ptr<formats::MemoryImage> io,
                   bool is_new, bool replace)
        : ContainerDestination(context, std::move(path), std::move(io), is_new, replace) {
        read_listing();
    }
    ~LnxDestination() override { abandon(); }

    DestStatus begin(DestFile& file) override {
        abandon();
        auto& prompter = context_.env.prompter;
        formats::LnxNewFile news;
        news.name = file.name.substr(0, 16);
        news.type = formats::pc64_type_letter(file.type_text, false);
        news.record_length = file.record_length;
        // There are at most two tries, the second after one directory expansion; any other failure
        // ends the run.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto begun = appender_->begin(news);
            if (begun == formats::LnxAppender::Begin::kStarted) {
                // The new file's index in the listing is the entries listed plus the files
                // finished since the listing was read: with 3 listed and 5 done, 4 of them before
                // the read, the index is 4.
                entry_ = listing_.entries.size() + done_.size() - listed_done_;
                return DestStatus::kOk;
            }
            const int needed = appender_->needed_blocks();
            if (begun != formats::LnxAppender::Begin::kNeedsRoom || attempt > 0) {
                break;
            }
            // The directory cannot grow past kMaxDirectoryBlocks blocks.
            if (needed > formats::lnx::kMaxDirectoryBlocks) {
                prompter.message("", formats::kLnxPast99BlocksText);
                return DestStatus::kEndRun;
            }
            read_listing();  // the files appended so far
            formats::MemoryImage grown({}, true);
            const formats::LnxEdit edit = formats::expand_lnx_directory(
                *io_, listing_, needed - listing_.archive.directory_blocks, grown, prompter);
            if (edit == formats::LnxEdit::kTooManyBlocks) {
                prompter.message("", formats::kLnxPast99BlocksText);
                return DestStatus::kEndRun;
            }
            if (edit != formats::LnxEdit::kDone) {
                break;
            }
            // The expanded archive replaces the bytes in place, and the listing and appender are
            // rebuilt over it.
            io_->bytes() = std::move(grown.bytes());
            changed_ = true;
            read_listing();
        }
        prompter.message("", {centred("Can't open the destination LNX file...")});
        return DestStatus::kEndRun;
    }

    DestStatus write(std::span<const std::uint8_t> block) override {
        if (!appender_->active() || !context_.write_allowed() || !appender_->write(block)) {
            context_.env.prompter.message("", kCantWriteText);
            return DestStatus::kEndRun;
        }
        return DestStatus::kOk;
    }

    DestStatus finish() override {
        if (!appender_->active()) {
            return DestStatus::kSkip;
        }
        if (appender_->finish() != formats::LnxAppender::Finish::kDone) {
            context_.env.prompter.message("", kCantWriteText);
            return DestStatus::kEndRun;
        }
        file_finished();
        done_.push_back(entry_);
        return DestStatus::kOk;
    }

    // The archive is cut back to its length before the file.
    void abandon() override {
        if (appender_->active()) {
            appender_->abandon();
        }
    }

    bool read_back(std::size_t n, std::vector<std::uint8_t>& out) override {
        formats::MemoryImage archive({}, false);
        if (n >= done_.size() || !reload(archive)) {
            return false;
        }
        formats::LnxListing listing;
        formats::read_lnx_directory(archive, listing);
        // An index past the listing read back from disk fails.
        if (done_[n] >= listing.entries.size()) {
            return false;
        }
        formats::RangeReader reader =
            formats::lnx_member_reader(archive, listing.entries[done_[n]]);
        return formats::read_member(reader, out) == formats::ReadStatus::kOk;
    }
    std::size_t finished() const override { return done_.size(); }

  private:
    void read_listing() {
        // The old appender is dropped before listing_ is read again, and a new one is made over
        // the fresh listing.
        appender_.reset();
        formats::read_lnx_directory(*io_, listing_);
        // Files finished before this read are already in the listing, which is what the index in
        // begin subtracts.
        listed_done_ = done_.size();
        appender_ = std::make_unique<formats::LnxAppender>(*io_, listing_);
    }
    formats::LnxListing listing_;
    std::unique_ptr<formats::LnxAppender> appender_;
    std::size_t entry_ = 0;
    std::size_t listed_done_ = 0;  // files finished when the listing was read
    std::vector<std::size_t> done_;
};

class ArkDestination final : public ContainerDestination {
  public:
    // Builds a new ARK archive in memory with an ArkWriter whose directory is sized for the file
    // count given. The writer is closed at commit, and then the base class writes the bytes.
    ArkDestination(DestContext& context, std::string path, bool replace, int files)
        : ContainerDestination(
              context, std::move(path),
              std::make_shared<formats::MemoryImage>(std::vector<std::uint8_t>{}, true), true,
              replace),
          writer_(*io_) {
        writer_.create(files);
    }

    DestStatus begin(DestFile& file) override {
        abandon();
        formats::ArkFileInfo info{file.name, file.type_byte, file.record_length};
        if (writer_.begin_file(info) != formats::ArkStatus::kOk) {
            context_.env.prompter.message("", {centred("Can't open the destination ARK file...")});
            return DestStatus::kEndRun;
        }
        active_ = true;
        return DestStatus::kOk;
    }
    DestStatus write(std::span<const std::uint8_t> block) override {
        if (!active_ || !context_.write_allowed() ||
            writer_.write(block) != formats::ArkStatus::kOk) {
            context_.env.prompter.message("", kCantWriteText);
            return DestStatus::kEndRun;
        }
        return DestStatus::kOk;
    }
    DestStatus finish() override {
        if (!active_) {
            return DestStatus::kSkip;
        }
        active_ = false;
        if (writer_.finish_ark_entry(writer_.written() + 1, false) != formats::ArkStatus::kOk) {
            context_.env.prompter.message("", kCantWriteText);
            return DestStatus::kEndRun;
        }
        file_finished();
        return DestStatus::kOk;
    }
    void abandon() override {
        if (active_) {
            writer_.abandon_file();
            active_ = false;
        }
    }
    int commit() override {
        // An archive with no finished file is not written at all.
        if (!changed_ || writer_.written() == 0) {
            return 0;
        }
        // close completes the archive in io_ before the base class saves it.
        if (writer_.close() != formats::ArkStatus::kOk) {
            context_.env.prompter.message("", kCantWriteText);
            return 1;
        }
        return ContainerDestination::commit();
    }
    bool read_back(std::size_t n, std::vector<std::uint8_t>& out) override {
        formats::MemoryImage archive({}, false);
        if (!reload(archive)) {
            return false;
        }
        formats::ArchiveListing listing;
        formats::read_ark_directory(archive, listing);
        // Files start at row 1 of the listing, so file n is row n + 1.
        if (n + 1 >= listing.rows.size()) {
            return false;
        }
        auto reader =
            formats::open_archive_member(archive, formats::kContainerArk, listing.rows[n + 1]);
        return reader != nullptr && formats::read_member(*reader, out) == formats::ReadStatus::kOk;
    }
    std::size_t finished() const override { return static_cast<std::size_t>(writer_.written()); }

  private:
    formats::ArkWriter writer_;
    bool active_ = false;
};

// Builds the disk descriptor of a new image from its bytes. Detection looks at the first 26 bytes
// (fewer for a shorter image) and at the full size. The geometry follows from the detected type,
// and the DOS kind is fixed to the one the image was built with.
formats::DiskImage geometry_of(const std::string& name, const std::vector<std::uint8_t>& bytes,
                               std::uint8_t extended_dos) {
    const std::size_t head = std::min<std::size_t>(bytes.size(), 26);
    const formats::Detection d =
        formats::detect_container_bytes(name, std::span(bytes.data(), head), bytes.size());
    formats::DiskImage image;
    formats::prime_image_descriptor(image, d.value);
    formats::set_image_geometry(image, image.type);
    image.extended_dos_kind = extended_dos;
    image.dos_kind_decided = true;
    return image;
}

}  // namespace

std::string make_unique_host_name(const std::string& directory, const std::string& base,
                                  const std::string& extension, const RandomSource& random,
                                  const formats::C64NameOptions& names) {
    // 46656 names per base; a bounded number of tries.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string name =
            formats::host_case(make_unique_name(base, random), names) + extension;
        // O_CREAT with O_EXCL creates the name only if it is free, so two writers never get the
        // same one, and O_NOFOLLOW refuses a link in its place.
        const int fd = ::open(join_dir(directory, name).c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Only a taken name is tried again; any other error gives up at once with an empty result.
        if (errno != EEXIST) {
            return {};
        }
    }
    return {};
}

std::unique_ptr<Destination> make_destination(DestContext& context, int format,
                                              const std::string& directory, DestFile& first,
                                              DestStatus& status) {
    status = DestStatus::kOk;
    // BIN and P00 need no container: each file names itself in begin.
    if (format == kFormatP00 || format == kFormatBin) {
        auto host = std::make_unique<HostFileDestination>(context, format, directory);
        host->set_from_host(context.from_host);
        return host;
    }
    // Formats not listed here, D64 among them, build a D64.
    formats::NewImageKind kind = formats::NewImageKind::kD64;
    switch (format) {
        case kFormatT64:
            kind = formats::NewImageKind::kT64;
            break;
        case kFormatX64:
            kind = formats::NewImageKind::kX64;
            break;
        case kFormatLnx:
            kind = formats::NewImageKind::kLnx;
            break;
        case kFormatD71:
            kind = formats::NewImageKind::kD71;
            break;
        case kFormatD81:
            kind = formats::NewImageKind::kD81;
            break;
        default:
            break;
    }
    std::string extension =
        format == kFormatArk ? "ark" : std::string(formats::new_image_extension(kind));
    // One ARK directory holds at most 255 files; when files go separately, each archive holds one.
    if (format == kFormatArk && context.tagged_files > 255 && !context.separate_files) {
        context.env.prompter.message("", kArkTooManySelectedText);
        status = DestStatus::kEndRun;
        return nullptr;
    }
    std::string base;
    // The container is named after the first file's C64 name.
    status = choose_host_name(context, first.name, extension, base);
    if (status != DestStatus::kOk) {
        return nullptr;
    }
    std::string path = join_dir(directory, base + "." + extension);
    bool replace = false;
    bool reserved = false;
    status = settle_existing(context, directory, path, replace, reserved);
    if (status != DestStatus::kOk) {
        return nullptr;
    }
    if (format == kFormatArk) {
        // The ARK directory is sized for one file when files go separately, else for every tagged
        // file.
        return std::make_unique<ArkDestination>(context, path, replace,
                                                context.separate_files ? 1 : context.tagged_files);
    }
    formats::NewImageSettings settings;
    settings.kind = kind;
    // The disk name comes from the chosen file name without its extension.
    settings.disk_name = formats::disk_name_from_base(
        platform::utf8_to_cp437(without_extension(files::base_name(path))));
    settings.id = random_disk_id(context.env.random);
    if (kind == formats::NewImageKind::kD64) {
        settings.forty_tracks = context.settings.forty_tracks;
        settings.error_bytes = context.settings.error_bytes;
    }
    // The T64 slots are the set directory size plus the tagged files, kept within 1 and kMaxSlots:
    // a size of 30 with 10 tagged gives 40.
    settings.t64_slots = std::clamp(
        context.settings.t64_directory_size + (context.separate_files ? 0 : context.tagged_files),
        1, formats::t64::kMaxSlots);
    // The LNX directory starts at one block; LnxDestination grows it when it lacks room.
    settings.lnx_blocks = 1;
    auto io = std::make_shared<formats::MemoryImage>(formats::build_new_image(settings), true);
    switch (format) {
        case kFormatT64:
            return std::make_unique<TapeDestination>(context, path, io, true, replace);
        case kFormatLnx:
            return std::make_unique<LnxDestination>(context, path, io, true, replace);
        default: {
            const formats::DiskImage image =
                geometry_of(files::base_name(path), io->bytes(), settings.extended_dos);
            return std::make_unique<DiskDestination>(context, path, io, true, replace, image);
        }
    }
}

std::unique_ptr<Destination> open_container_destination(
    DestContext& context, const ConvertSide& side, std::shared_ptr<formats::MemoryImage> shared,
    DestStatus& status) {
    status = DestStatus::kOk;
    const std::string& path = side.container_file;
    // A read-only image stays so: nothing is written into it.
    auto io = shared;
    struct stat st {};
    // A file that cannot be stat'ed, lacks the owner write bit or fails the access test leaves io
    // null and ends in the open message.
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IWUSR) == 0 ||
        ::access(path.c_str(), W_OK) != 0) {
        io = nullptr;
    } else if (const int locked = context.locks != nullptr ? context.locks->lock(path) : 0;
               locked != 0) {
        // A lock that fails ends the run with the reason and the file name.
        file_message(context.env.prompter, files::failure_reason(locked),
                     platform::utf8_to_cp437(path));
        status = DestStatus::kEndRun;
        return nullptr;
    } else if (io == nullptr) {
        // Without a shared image, the file is loaded from disk.
        std::vector<std::uint8_t> bytes;
        if (files::load_whole_file(path, bytes) == 0) {
            io = std::make_shared<formats::MemoryImage>(std::move(bytes), true);
        }
    }
    if (io == nullptr) {
        file_message(context.env.prompter,
                     side.container_type == formats::kContainerT64
                         ? centred("Can't open the target T64 file...")
                     : side.container_type == formats::kContainerLnx
                         ? centred("Can't open the destination LNX file...")
                         : centred("Can't open the destination file..."),
                     platform::utf8_to_cp437(path));
        status = DestStatus::kEndRun;
        return nullptr;
    }
    // An existing container is opened with is_new false, so commit saves it in place through
    // save_whole_file.
    switch (side.container_type) {
        case formats::kContainerT64:
            return std::make_unique<TapeDestination>(context, path, io, false, true);
        case formats::kContainerLnx:
            return std::make_unique<LnxDestination>(context, path, io, false, true);
        default:
            return std::make_unique<DiskDestination>(context, path, io, false, true, side.image);
    }
}

}  // namespace vellum::ops
