#pragma once
// The tape, PC64 and LNX operations on files named on the host. Reads go
// through the buffered file layer; whole-file changes (delete, expand,
// format) write a temporary beside the file and rename it over the file when
// complete, so a failure leaves it as it was; appends open the file for update
// with its read-only attribute cleared for the time.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files/buffered_file.h"
#include "formats/image_file.h"
#include "formats/lnx.h"
#include "formats/pc64.h"
#include "formats/t64.h"

namespace vellum::formats {

// The host base name without its extension ("GAMES" for "/a/GAMES.T64").
std::string host_base_name(std::string_view path);

// 0 done; 1 the file cannot be opened (no rows).
int read_tape_file(files::FileTable& table, const char* path, const C64NameOptions& names,
                   Prompter& prompter, TapeListing& listing);
int read_pc64_file(files::FileTable& table, const char* path, std::vector<PanelEntry>& rows);
// Rows (".." included); 0 with code 2 or 4 (the message shown under the flag).
int read_lnx_file(files::FileTable& table, const char* path, LnxListing& listing,
                  bool& warning_shown, Prompter& prompter);

// New files; they must not exist yet. 0 done.
int create_tape_file(const char* path, int slots, std::string_view name);
int create_lnx_file(const char* path, int directory_blocks);

// Whole-file changes with their messages. 0 done, 1 failed (file unchanged).
int delete_tape_file(files::FileTable& table, const char* path, std::uint32_t data_offset,
                     std::string_view name, Prompter& prompter);
// 0 also when nothing had to change.
int expand_tape_file(files::FileTable& table, const char* path, int files_to_add,
                     const TapeOptions& options, Prompter& prompter);
int expand_lnx_file(files::FileTable& table, const char* path, const LnxListing& listing,
                    int extra_blocks, Prompter& prompter);
int delete_lnx_file(files::FileTable& table, const char* path, const LnxListing& listing, int entry,
                    Prompter& prompter);
int format_lnx_file(files::FileTable& table, const char* path, const LnxListing& listing,
                    Prompter& prompter);

// A file opened for update ("R+B"), its read-only attribute cleared while
// open and restored on close.
class UpdateFile {
  public:
    UpdateFile(files::FileTable& table, const char* path);
    ~UpdateFile();
    UpdateFile(const UpdateFile&) = delete;
    UpdateFile& operator=(const UpdateFile&) = delete;
    bool ok() const { return file_ != nullptr && file_->ok(); }
    ImageIo& io() { return *io_; }
    // 0 when every buffered write reached the file.
    int close();

  private:
    files::FileTable& table_;
    std::string path_;
    std::uint16_t attributes_ = 0;
    bool restore_ = false;
    std::unique_ptr<OpenFile> file_;
    std::unique_ptr<FileImage> io_;
};

// A new PC64 file in `directory` under a free name, written as the bytes come;
// a file not finished is removed.
class Pc64Writer {
  public:
    explicit Pc64Writer(files::FileTable& table) : table_(table) {}
    ~Pc64Writer() { abandon(); }
    Pc64Writer(const Pc64Writer&) = delete;
    Pc64Writer& operator=(const Pc64Writer&) = delete;

    // 0 started; 1 no free name or the file cannot be created (message shown).
    int begin(std::string_view directory, std::string_view c64_name, char letter,
              const C64NameOptions& names, Prompter& prompter);
    bool write(std::span<const std::uint8_t> bytes);
    // Sets the record length and closes. 0 done; 1 failed (removed).
    int finish(std::uint8_t record_length);
    void abandon();
    const std::string& host_name() const { return host_name_; }

  private:
    files::FileTable& table_;
    std::string path_;
    std::string host_name_;
    int handle_ = -1;
    bool failed_ = false;
};

}  // namespace vellum::formats
