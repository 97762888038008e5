// The ten-slot buffered file layer: every container, settings file, log and
// help file is read and written through one FileTable owned by the program
// state. Handles are the host file descriptors themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host_files.h"

namespace vellum::files {

// DOS-style time stamps: a date word is (year - 1980) << 9 | month << 5 | day,
// a time word is hour << 11 | minute << 5 | second / 2.
struct FileTimes {
    uint16_t write_date = 0;
    uint16_t write_time = 0;
    uint16_t creation_date = 0;
    uint16_t creation_time = 0;
    uint8_t creation_hundredths = 0;  // 0..199: the odd second and the 1/100 s
    uint16_t access_date = 0;
    uint16_t access_time = 0;
};

// Mode strings: "R" read, "R+" read/write, "W" create or truncate for writing,
// "W+" the same with reading, "A"/"A+" open or create and start at the end,
// no R/W/A: read. "B" is accepted and changes nothing. "P" (private) creates
// the file with mode 0600 instead of 0644 and takes group and other access away
// from an existing file opened for writing: use it for files that hold typed
// command lines. Only regular files are opened.
class FileTable {
  public:
    static constexpr int kSlots = 10;
    static constexpr uint16_t kDefaultBufferSize = 4096;

    FileTable();
    ~FileTable();  // closes what is still open
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;

    // Handle, or -1 (no such file, not a regular file, no free slot, buffer
    // size 0). The eleventh open closes the descriptor again.
    int open_file(const char* name, const char* mode);
    int open_file_sized(const char* name, const char* mode, uint16_t buffer_size, uint8_t caller_a,
                        uint8_t caller_b);
    // 0 done; 1 unknown handle, or a write (now or a buffered one since the
    // last flush) or the close failed. The slot is freed in every case.
    int close_file(int handle);
    void close_all_files();
    // 0 done; 1 unknown handle or a buffered write failed since the last
    // flush. Each failure is reported once, so that a later flush that
    // writes all it holds (the disk has room again) says so.
    int flush_file(int handle);

    // Next byte; 0 with the end flag set at the end; -1 for an unknown handle.
    int read_byte(int handle);
    // 0 done; 1 unknown handle, a byte already pending, or position 0.
    int unread_byte(int handle, uint8_t byte);
    int at_end_of_file(int handle);  // the end flag; 1 for an unknown handle
    // One line into buffer (NUL-terminated): LF skipped, CR ends the line,
    // at most buffer_length - 1 characters; a CR right after a full buffer
    // still belongs to that line. Returns the characters stored, or -1 when
    // the end was reached before any character (or unknown handle, or
    // buffer_length < 2).
    int read_line(int handle, char* buffer, size_t buffer_length);
    uint32_t read_block(int handle, uint32_t count, uint8_t* buffer);  // bytes read

    // Buffered: a failed host write is not reported here (flush_file and
    // close_file report it). 1 for an unknown handle or a full 32-bit position.
    int write_byte(int handle, uint8_t byte);
    int write_bytes_repeated(int handle, uint8_t byte, uint32_t count);
    int write_string(int handle, const char* text);
    int write_string_with_nul(int handle, const char* text);
    uint32_t write_block(int handle, uint32_t count, const uint8_t* buffer);  // bytes written

    // origin 0 start, 1 current, 2 end. 0 done, 1 failed (unknown handle, the
    // result outside 0..4 GiB - 1, host failure).
    int seek_file(int handle, int origin, int64_t offset);
    int rewind_file(int handle);
    uint32_t tell_file(int handle);    // position; 0 for an unknown handle
    uint32_t file_length(int handle);  // includes buffered bytes; 0 for an unknown handle
    // Not larger: cut there, position = new size. Larger: zero-filled to the
    // new size, position 0. 0 done, 1 failed.
    int resize_file(int handle, uint32_t new_size);

    // Read into / write from stamp(). The creation stamp cannot be set on the
    // host and is left alone. 0 done, 1 failed.
    int get_file_times(int handle);
    int set_file_times(int handle);
    FileTimes& stamp() { return stamp_; }

    int open_count() const;
    // The two bytes given at open; 0 done, 1 unknown handle.
    int caller_bytes(int handle, uint8_t& caller_a, uint8_t& caller_b) const;
    // errno of the last failed host call made by this table (0 when none).
    int last_error() const { return last_error_; }

  private:
    struct Slot {
        int handle = -1;
        std::vector<uint8_t> buffer;
        uint16_t buffer_size = kDefaultBufferSize;
        uint8_t buffer_mode = 0;  // 0 none, 1 read-ahead, 2 bytes not yet written
        uint16_t index = 0;
        uint16_t count = 0;
        uint32_t position = 0;
        int pushed_back = -1;
        uint8_t end_reached = 0;
        uint8_t write_failed = 0;
        uint8_t caller_a = 0;
        uint8_t caller_b = 0;
    };

    Slot* find(int handle);
    const Slot* find(int handle) const;
    int write_pending(Slot& slot);
    int take_position(Slot& slot);
    int enter_read_mode(Slot& slot);
    int enter_write_mode(Slot& slot);
    int seek_host(Slot& slot, uint32_t position);
    void note_error();

    Slot slots_[kSlots];
    FileTimes stamp_;
    int last_error_ = 0;
};

// Attribute word bits: the host attribute bits.
using platform::kAttrArchive;
using platform::kAttrDirectory;
using platform::kAttrHidden;
using platform::kAttrReadOnly;
using platform::kAttrSystem;

// Name services: 0 done, non-zero failed. Attributes come from lstat: read-only
// = no owner write bit, hidden = name starting with "." (not "." or ".."),
// system = neither regular file nor directory, archive = regular file. Only
// read-only can be set: it clears every write bit; clearing it gives the owner
// write back. Setting it on a system entry fails.
int get_file_attributes(const char* name, uint16_t& attributes);
int set_file_attributes(const char* name, uint16_t attributes);
int change_directory(const char* path);
int make_directory(const char* path);
int delete_file(const char* name);
// 1 when the name opens for reading as a regular file, else 0. Needs no free
// slot, so a full table never answers "does not exist".
int file_exists(FileTable& table, const char* name);

// DOS date and time words for a host time (local time), clamped to 1980..2107.
void dos_date_time(int64_t seconds, uint16_t& date, uint16_t& time);

}  // namespace vellum::files
