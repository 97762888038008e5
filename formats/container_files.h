#pragma once
// The tape, PC64 and LNX operations on files named on the host. Reads go
// through the buffered file layer; whole-file changes (delete, expand,
// format) write a temporary beside the file and rename it over the file when
// complete, so a failure leaves it as it was. Every change holds the file's
// container lock from before it reads to after it writes.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "files/buffered_file.h"
#include "files/container_lock.h"
#include "files/safe_write.h"
#include "files/undo_store.h"
#include "formats/image_file.h"
#include "formats/lnx.h"
#include "formats/pc64.h"
#include "formats/result.h"
#include "formats/t64.h"

namespace vellum::formats {

// What a whole-file change came to; container_message() has the text of each.
enum class ContainerCode {
    kDone,
    kWriteProtected,  // the file or its folder may not be written
    kBusy,            // another writer holds the file or changed it meanwhile (error says which)
    kCannotOpen,      // error: the errno when the lock said it
    kWriteFailed,     // the temporary could not be written; error: the errno when known
    kNotFound,        // no tape entry with that data offset
    kTooManyEntries,  // a tape directory would reach its limit of entries
    kPast99Blocks,    // an LNX directory would need more than 99 blocks
    kEditFailed,      // the contents did not rewrite (damaged, or a member refused)
    kNoFreeName,      // PC64: every number 00-99 of the name is taken; error EEXIST
    kCannotCreate,    // PC64: the new file cannot be made; error: the errno
};
using ContainerResult = Result<ContainerCode>;

// The host base name without its extension ("GAMES" for "/a/GAMES.T64").
std::string host_base_name(std::string_view path);

// kDone; kCannotOpen (no rows).
ContainerResult read_tape_file(files::FileTable& table, const char* path, TapeListing& listing);
ContainerResult read_pc64_file(files::FileTable& table, const char* path,
                               std::vector<PanelEntry>& rows);
// As read_lnx_directory; kUnreadable when the file cannot be opened.
LnxListResult read_lnx_file(files::FileTable& table, const char* path, LnxListing& listing);

// New files; they must not exist yet. kDone; kCannotCreate.
ContainerResult create_tape_file(const char* path, int slots, std::string_view name);
ContainerResult create_lnx_file(const char* path, int directory_blocks);

// Whole-file changes; the file is unchanged unless the code is kDone. With
// a `note`, the version replaced is kept in its undo store.
ContainerResult delete_tape_file(files::FileTable& table, const char* path,
                                 std::uint32_t data_offset, std::string_view name,
                                 Prompter& prompter, files::ChangeNote* note = nullptr);
// kDone also when nothing had to change.
ContainerResult expand_tape_file(files::FileTable& table, const char* path, int files_to_add,
                                 const TapeOptions& options, Prompter& prompter,
                                 files::ChangeNote* note = nullptr);
ContainerResult expand_lnx_file(files::FileTable& table, const char* path,
                                const LnxListing& listing, int extra_blocks, Prompter& prompter,
                                files::ChangeNote* note = nullptr);
ContainerResult delete_lnx_file(files::FileTable& table, const char* path,
                                const LnxListing& listing, int entry, Prompter& prompter,
                                files::ChangeNote* note = nullptr);
ContainerResult format_lnx_file(files::FileTable& table, const char* path,
                                const LnxListing& listing, files::ChangeNote* note = nullptr);

// A host file to go into a tape or LNX archive.
struct NewMember {
    std::string name;            // PETSCII
    std::uint8_t type_byte = 0;  // the C64 type byte of a tape entry
    char type_letter = 'P';      // P, S, U or R in an LNX directory
    std::uint8_t record_length = 0;
    std::span<const std::uint8_t> bytes;
};

// Adds files to a T64 or LNX in one staged rewrite under its lock: the
// directory grows first where it must, and the archive is replaced only when
// every file is in, so a run cut off leaves it as it was; unchanged unless
// the code is kDone.
ContainerResult add_tape_members(files::FileTable& table, const char* path,
                                 std::span<const NewMember> members, const TapeOptions& options,
                                 Prompter& prompter, files::ChangeNote* note = nullptr);
// An add to an LNX names, besides its own outcome, how the archive read on
// the way (before and after its directory grew), for the listing's warnings.
struct LnxAddResult : ContainerResult {
    std::vector<LnxListResult> readings;
};
LnxAddResult add_lnx_members(files::FileTable& table, const char* path,
                             std::span<const NewMember> members, Prompter& prompter,
                             files::ChangeNote* note = nullptr);

// A file opened for update ("R+B") under its container lock, for changes
// made in place (a name, a type, a label). A file without its write bit is
// write-protected and is not opened (error() EACCES). With a `note`, a copy
// taken before the change is kept in its undo store when close() finds the
// file changed.
class UpdateFile {
  public:
    UpdateFile(files::FileTable& table, const char* path, files::ChangeNote* note = nullptr);
    ~UpdateFile();
    UpdateFile(const UpdateFile&) = delete;
    UpdateFile& operator=(const UpdateFile&) = delete;
    bool ok() const { return file_ != nullptr && file_->ok(); }
    ImageIo& io() { return *io_; }
    // 0 when every buffered write reached the file.
    int close();
    // Why it did not open: an errno, files::kErrorBusy for another writer.
    int error() const { return error_; }

  private:
    files::FileTable& table_;
    files::ContainerLock lock_;
    files::KeptVersion kept_;
    int error_ = 0;
    std::unique_ptr<OpenFile> file_;
    std::unique_ptr<FileImage> io_;
};

// A new PC64 file in `directory` under a free name. The bytes gather in a
// temporary that takes the name only when finished, so a run cut off leaves
// no PC64 file at all; a name another writer takes meanwhile is chosen again.
class Pc64Writer {
  public:
    explicit Pc64Writer(files::FileTable& table) : table_(table) {}
    Pc64Writer(const Pc64Writer&) = delete;
    Pc64Writer& operator=(const Pc64Writer&) = delete;

    // kDone started; kNoFreeName or kCannotCreate.
    ContainerResult begin(std::string_view directory, std::string_view c64_name, char letter,
                          const C64NameOptions& names);
    bool write(std::span<const std::uint8_t> bytes);
    // Sets the record length and gives the file its name. kDone; else
    // kWriteFailed, or kNoFreeName when the names ran out meanwhile (nothing
    // left behind; error() says why).
    ContainerResult finish(std::uint8_t record_length);
    void abandon();
    const std::string& host_name() const { return host_name_; }
    int error() const { return error_; }

  private:
    files::FileTable& table_;
    std::string directory_;
    std::string c64_name_;
    char letter_ = 'P';
    C64NameOptions names_;
    std::unique_ptr<files::NewFileWrite> file_;
    std::uint64_t written_ = 0;
    std::string host_name_;
    int error_ = 0;
};

}  // namespace vellum::formats
