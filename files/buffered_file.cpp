/*
 * Buffered file access over POSIX descriptors, with DOS-style date, time and attribute conversion
 * and a few path helpers. A FileTable keeps slots; each slot holds a descriptor (also used as the
 * handle), a byte buffer, a 32-bit logical position and a buffer mode: 0 idle, 1 reading, 2
 * writing. Byte reads and writes go through the buffer, while block I/O, seeks and resizes first
 * push out pending writes and drop to idle. The logical position is what counts: the host offset
 * is set from it by a seek whenever a mode is entered or a block is written. Failures usually
 * return 1 (or 0 bytes) and leave an errno value in last_error_.
 */
#include "files/buffered_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>

namespace vellum::files {

namespace {

// Positions are 32-bit: offsets past this are refused with EFBIG, and byte reads and writes stop
// here.
constexpr uint32_t kMaxPosition = std::numeric_limits<uint32_t>::max();
// resize_file grows a file by writing zeros in pieces of this size.
constexpr size_t kZeroPiece = 2048;

// Reads until count bytes arrived, the end, or an error; returns bytes read.
// From `offset` without moving the host offset, or from the host offset when
// `offset` is negative.
size_t read_full(int fd, uint8_t* buffer, size_t count, int64_t offset, int& error) {
    // Short reads add up in `done`; pread's offset moves by `done` too, so a retry carries on
    // where the last piece ended. A partial count is still returned when `error` is set.
    size_t done = 0;
    while (done < count) {
        ssize_t n = offset < 0 ? ::read(fd, buffer + done, count - done)
                               : ::pread(fd, buffer + done, count - done,
                                         static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            break;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

// Writes until every byte went out or an error; returns bytes written.
size_t write_full(int fd, const uint8_t* buffer, size_t count, int& error) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, buffer + done, count - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            break;
        }
        // A write that takes nothing counts as EIO, so the loop cannot spin forever.
        if (n == 0) {
            error = EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

// Mode letters are matched anywhere in the string, so "R+" and "+R" both open for reading and
// writing.
bool has_letter(const char* mode, char letter) {
    return std::strchr(mode, letter) != nullptr;
}

// Host time for a DOS date and time word in local time; false when the words
// do not name a valid moment.
bool host_time(uint16_t date, uint16_t time, timespec& out) {
    // DOS date bits: 0-4 day, 5-8 month, 9-15 years since 1980; time bits: 0-4 two-second steps,
    // 5-10 minutes, 11-15 hours. Example: time 0x6A5D gives 13:18:58, while a seconds field of 30
    // gives 60 and is refused.
    int day = date & 0x1F;
    int month = (date >> 5) & 0x0F;
    int year = 1980 + (date >> 9);
    int seconds = (time & 0x1F) * 2;
    int minutes = (time >> 5) & 0x3F;
    int hours = time >> 11;
    if (day < 1 || day > 31 || month < 1 || month > 12 || seconds > 59 || minutes > 59 ||
        hours > 23) {
        return false;
    }
    // A day of 31 in a shorter month passes the check above; mktime carries it into the next
    // month.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hours;
    tm.tm_min = minutes;
    tm.tm_sec = seconds;
    // -1 lets mktime decide whether daylight saving applies at that local time.
    tm.tm_isdst = -1;
    time_t t = std::mktime(&tm);
    if (t == static_cast<time_t>(-1)) {
        return false;
    }
    out.tv_sec = t;
    out.tv_nsec = 0;
    return true;
}

// The text after the last '/', or the whole name when it has none.
const char* base_name(const char* name) {
    const char* slash = std::strrchr(name, '/');
    return slash != nullptr ? slash + 1 : name;
}

}  // namespace

// Values that do not fit are clamped: a failed conversion or a year before 1980 gives the earliest
// word (day 1, month 1, year 0), and years past the 7-bit field give the largest.
void dos_date_time(int64_t seconds, uint16_t& date, uint16_t& time) {
    time_t t = static_cast<time_t>(seconds);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
        date = (1 << 5) | 1;  // 1980-01-01 00:00:00
        time = 0;
        return;
    }
    if (tm.tm_year > 207) {
        date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    // Seconds are halved, so a time with 59 seconds is stored as 29 and reads back as 58.
    date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    // A leap second (60) still fits the 2-second field.
    time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

FileTable::FileTable() = default;

// Closing every slot writes out buffered bytes; failures here are not reported.
FileTable::~FileTable() {
    close_all_files();
}

// Reads errno, so it must come right after the failing call.
void FileTable::note_error() {
    last_error_ = errno;
}

// Free slots have negative handles, so a negative handle is refused before the scan and can never
// match one.
FileTable::Slot* FileTable::find(int handle) {
    if (handle < 0) {
        return nullptr;
    }
    for (Slot& slot : slots_) {
        if (slot.handle == handle) {
            return &slot;
        }
    }
    return nullptr;
}

const FileTable::Slot* FileTable::find(int handle) const {
    if (handle < 0) {
        return nullptr;
    }
    for (const Slot& slot : slots_) {
        if (slot.handle == handle) {
            return &slot;
        }
    }
    return nullptr;
}

int FileTable::open_count() const {
    int used = 0;
    for (const Slot& slot : slots_) {
        if (slot.handle >= 0) {
            ++used;
        }
    }
    return used;
}

// An unknown handle returns 1 and leaves both outputs unchanged.
int FileTable::caller_bytes(int handle, uint8_t& caller_a, uint8_t& caller_b) const {
    const Slot* slot = find(handle);
    if (slot == nullptr) {
        return 1;
    }
    caller_a = slot->caller_a;
    caller_b = slot->caller_b;
    return 0;
}

int FileTable::open_file(const char* name, const char* mode) {
    return open_file_sized(name, mode, kDefaultBufferSize, 0, 0);
}

int FileTable::open_file_sized(const char* name, const char* mode, uint16_t buffer_size,
                               uint8_t caller_a, uint8_t caller_b) {
    if (name == nullptr || mode == nullptr || buffer_size == 0) {
        last_error_ = EINVAL;
        return -1;
    }
    // R is checked first, then W, then A; with none of them the file opens read-only. `writes`
    // stays false only for plain reading.
    bool plus = has_letter(mode, '+');
    bool append = false;
    bool writes = true;
    int flags = 0;
    if (has_letter(mode, 'R')) {
        flags = plus ? O_RDWR : O_RDONLY;
        writes = plus;
    } else if (has_letter(mode, 'W')) {
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    } else if (has_letter(mode, 'A')) {
        // Open or create, then start at the end; later seeks still work.
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT;
        append = true;
    } else {
        flags = O_RDONLY;
        writes = false;
    }
    // P keeps the file private: a new file gets 0600, and an existing one opened for writing loses
    // its group and other bits.
    bool private_file = has_letter(mode, 'P');
    // Non-blocking so that a FIFO cannot hang the open; only regular files stay open.
    flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    mode_t permissions = private_file ? 0600 : 0644;

    int fd = -1;
    do {
        fd = ::open(name, flags, permissions);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        note_error();
        return -1;
    }
    // Every failure after the open goes through here, so the descriptor is closed and the reason
    // kept.
    auto refuse = [&](int error) {
        ::close(fd);
        last_error_ = error;
        return -1;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return refuse(errno);
    }
    // Directories give EISDIR; devices, FIFOs and sockets give EINVAL.
    if (!S_ISREG(st.st_mode)) {
        return refuse(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    // Once the file is known to be regular, blocking mode comes back for normal reads and writes.
    int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        return refuse(errno);
    }
    // Only the owner bits stay: 0644 becomes 0600.
    if (private_file && writes && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        if (::fchmod(fd, st.st_mode & S_IRWXU) != 0) {
            return refuse(errno);
        }
    }

    Slot* free_slot = nullptr;
    for (Slot& slot : slots_) {
        if (slot.handle < 0) {
            free_slot = &slot;
            break;
        }
    }
    if (free_slot == nullptr) {
        return refuse(EMFILE);
    }
    // The buffer is allocated before the slot is claimed, so running out of memory leaves the slot
    // free.
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(buffer_size);
    } catch (const std::bad_alloc&) {
        return refuse(ENOMEM);
    }
    // In append mode the position starts at the end; a file longer than kMaxPosition is refused
    // with EFBIG.
    uint32_t position = 0;
    if (append) {
        off_t end = ::lseek(fd, 0, SEEK_END);
        if (end < 0 || static_cast<uint64_t>(end) > kMaxPosition) {
            return refuse(end < 0 ? errno : EFBIG);
        }
        position = static_cast<uint32_t>(end);
    }
    *free_slot = Slot{};
    // The descriptor number itself is the handle returned.
    free_slot->handle = fd;
    free_slot->buffer = std::move(buffer);
    free_slot->buffer_size = buffer_size;
    free_slot->position = position;
    free_slot->caller_a = caller_a;
    free_slot->caller_b = caller_b;
    return fd;
}

// Bytes are written only in write mode. `index` is reset even when the write fails, so those bytes
// are dropped and `write_failed` stays set until flush_file or close_file reports it.
int FileTable::write_pending(Slot& slot) {
    if (slot.buffer_mode != 2 || slot.index == 0) {
        return 0;
    }
    int error = 0;
    size_t pending = slot.index;
    size_t written = write_full(slot.handle, slot.buffer.data(), pending, error);
    slot.index = 0;
    if (written != pending) {
        slot.write_failed = 1;
        last_error_ = error;
        return 1;
    }
    return 0;
}

// Sets the position from the host offset, after bytes went straight to the descriptor; an offset
// past 32 bits gives EFBIG and leaves the position unchanged.
int FileTable::take_position(Slot& slot) {
    off_t at = ::lseek(slot.handle, 0, SEEK_CUR);
    if (at < 0) {
        note_error();
        return 1;
    }
    if (static_cast<uint64_t>(at) > kMaxPosition) {
        last_error_ = EFBIG;
        return 1;
    }
    slot.position = static_cast<uint32_t>(at);
    return 0;
}

int FileTable::seek_host(Slot& slot, uint32_t position) {
    if (::lseek(slot.handle, static_cast<off_t>(position), SEEK_SET) < 0) {
        note_error();
        return 1;
    }
    return 0;
}

// Leaving write mode writes out pending bytes. Setting `index` to the buffer size makes the next
// read_byte refill the buffer.
int FileTable::enter_read_mode(Slot& slot) {
    if (slot.buffer_mode == 1) {
        return 0;
    }
    if (slot.buffer_mode == 2) {
        write_pending(slot);
    }
    // The host offset may differ from the position (a byte given back while
    // not reading): read on from the position.
    slot.buffer_mode = 1;
    slot.index = slot.buffer_size;
    slot.count = 0;
    return seek_host(slot, slot.position);
}

// Any pushed-back byte and any read-ahead are dropped; the position is already the logical one.
int FileTable::enter_write_mode(Slot& slot) {
    if (slot.buffer_mode == 2) {
        return 0;
    }
    // Read-ahead moved the host offset past the position: write at the position.
    slot.pushed_back = -1;
    slot.buffer_mode = 2;
    slot.index = 0;
    slot.count = 0;
    return seek_host(slot, slot.position);
}

// Returns 1 when the last write, an earlier unreported write, or close itself failed; the slot is
// freed in every case.
int FileTable::close_file(int handle) {
    Slot* slot = find(handle);
    if (slot == nullptr) {
        return 1;
    }
    int failed = write_pending(*slot) | slot->write_failed;
    if (::close(slot->handle) != 0) {
        note_error();
        failed = 1;
    }
    *slot = Slot{};
    return failed != 0 ? 1 : 0;
}

void FileTable::close_all_files() {
    for (Slot& slot : slots_) {
        if (slot.handle >= 0) {
            close_file(slot.handle);
        }
    }
}

int FileTable::flush_file(int handle) {
    Slot* slot = find(handle);
    if (slot == nullptr) {
        return 1;
    }
    // A failed buffered write is reported once: a later flush that writes
    // everything it holds succeeds (an editor can save again after a full
    // disk has room).
    int failed = slot->write_failed;
    slot->write_failed = 0;
    // When not writing there is nothing to push out: only the earlier failure is reported, and
    // then cleared.
    if (slot->buffer_mode != 2) {
        return failed;
    }
    failed |= write_pending(*slot);
    // Idle mode makes the next access seek to the position again.
    slot->buffer_mode = 0;
    failed |= take_position(*slot);
    slot->write_failed = 0;
    return failed != 0 ? 1 : 0;
}

// Returns the byte, or -1 for an unknown handle. At the end or on an error it returns 0 and sets
// end_reached, so callers must ask at_end_of_file to tell a 0 byte from the end.
int FileTable::read_byte(int handle) {
    Slot* slot = find(handle);
    if (slot == nullptr) {
        return -1;
    }
    // The given-back byte is served only if reading was still under way. Otherwise it is dropped,
    // and the byte at the position unread_byte stepped back to is read again from the file.
    if (slot->pushed_back >= 0) {
        int byte = slot->pushed_back;
        slot->pushed_back = -1;
        if (slot->buffer_mode == 1) {
            ++slot->position;
            return byte;
        }
    }
    if (enter_read_mode(*slot) != 0) {
        slot->end_reached = 1;
        return 0;
    }
    // When the buffer is used up, one read_full fills it from the host offset. A short count marks
    // the end; on an error the bytes that did arrive are kept.
    if (slot->index >= slot->buffer_size) {
        int error = 0;
        slot->count = static_cast<uint16_t>(
            read_full(slot->handle, slot->buffer.data(), slot->buffer_size, -1, error));
        if (error != 0) {
            last_error_ = error;
        }
        slot->index = 0;
        slot->end_reached = 0;
    }
    // Reaching the 32-bit position limit also counts as the end.
    if (slot->index < slot->count && slot->position < kMaxPosition) {
        ++slot->position;
        return slot->buffer[slot->index++];
    }
    slot->end_reached = 1;
    return 0;
}

// Holds one byte at a time and fails at position 0. The byte need not be the one read last; in
// read mode the next read_byte returns it without touching the buffer index.
int FileTable::unread_byte(int handle, uint8_t byte) {
    Slot* slot = find(handle);
    if (slot == nullptr || slot->pushed_back >= 0 || slot->position == 0) {
        return 1;
    }
    if (slot->buffer_mode == 2) {
        // Written bytes go out and writing stops, so that the next write
        // seeks and lands at the position given back, not after them.
        write_pending(*slot);
        slot->buffer_mode = 0;
    }
    slot->pushed_back = byte;
    slot->end_reached = 0;
    --slot->position;
    return 0;
}

int FileTable::at_end_of_file(int handle) {
    Slot* slot = find(handle);
    return slot == nullptr ? 1 : slot->end_reached;
}

// Reads up to a CR and skips LF wherever it appears. Returns the length, or -1 at the end with
// nothing read. Example: "AB\r\nC" gives "AB" (2), then "C" (1), then -1; a lone "\r" gives 0.
int FileTable::read_line(int handle, char* buffer, size_t buffer_length) {
    if (buffer == nullptr || buffer_length == 0) {
        return -1;
    }
    buffer[0] = '\0';
    if (find(handle) == nullptr || buffer_length < 2) {
        return -1;
    }
    size_t stored = 0;
    bool any = false;
    for (;;) {
        // Space for buffer_length - 1 characters plus the NUL: a length of 4 holds 3 characters.
        if (stored == buffer_length - 1) {
            // Full: a CR that follows still ends this line; anything else is
            // the start of the next call's text.
            int next = read_byte(handle);
            // At the end there is nothing to give back, and a CR is used up as this line's end.
            if (at_end_of_file(handle) == 0 && next != 0x0D) {
                unread_byte(handle, static_cast<uint8_t>(next));
            }
            break;
        }
        int byte = read_byte(handle);
        if (at_end_of_file(handle) != 0) {
            break;
        }
        if (byte == 0x0A) {
            continue;
        }
        any = true;
        if (byte == 0x0D) {
            break;
        }
        buffer[stored++] = static_cast<char>(byte);
    }
    buffer[stored] = '\0';
    if (!any && stored == 0) {
        return -1;
    }
    return static_cast<int>(stored);
}

// Bypasses the buffer: pending writes go out, the mode drops to idle and any pushed-back byte is
// lost. end_reached is set whenever fewer than `count` bytes arrive, including a cut at the
// position limit.
uint32_t FileTable::read_block(int handle, uint32_t count, uint8_t* buffer) {
    Slot* slot = find(handle);
    if (slot == nullptr || buffer == nullptr) {
        return 0;
    }
    write_pending(*slot);
    slot->buffer_mode = 0;
    slot->pushed_back = -1;
    // Read at the position: every other host access seeks there first, so
    // the host offset need not follow (one call instead of three).
    uint32_t room = kMaxPosition - slot->position;
    uint32_t wanted = count < room ? count : room;
    int error = 0;
    size_t got = read_full(slot->handle, buffer, wanted, slot->position, error);
    if (error != 0) {
        last_error_ = error;
    }
    slot->end_reached = got < count ? 1 : 0;
    slot->position += static_cast<uint32_t>(got);
    return static_cast<uint32_t>(got);
}

// When the buffer fills it is written out at once, so `index` never passes buffer_size.
int FileTable::write_byte(int handle, uint8_t byte) {
    Slot* slot = find(handle);
    if (slot == nullptr || slot->position == kMaxPosition) {
        return 1;
    }
    enter_write_mode(*slot);
    slot->buffer[slot->index++] = byte;
    ++slot->position;
    if (slot->index == slot->buffer_size) {
        write_pending(*slot);
    }
    return 0;
}

// A count of 0 only checks that the handle exists.
int FileTable::write_bytes_repeated(int handle, uint8_t byte, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (write_byte(handle, byte) != 0) {
            return 1;
        }
    }
    return find(handle) == nullptr ? 1 : 0;
}

int FileTable::write_string(int handle, const char* text) {
    if (text == nullptr || find(handle) == nullptr) {
        return 1;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        if (write_byte(handle, static_cast<uint8_t>(*p)) != 0) {
            return 1;
        }
    }
    return 0;
}

// Writes the text followed by a 0 byte.
int FileTable::write_string_with_nul(int handle, const char* text) {
    if (write_string(handle, text) != 0) {
        return 1;
    }
    return write_byte(handle, 0);
}

// After a buffered write the position is taken from the host offset, then set again by a seek
// before the direct write. If the offset cannot be read afterwards, the position moves by the
// bytes written.
uint32_t FileTable::write_block(int handle, uint32_t count, const uint8_t* buffer) {
    Slot* slot = find(handle);
    if (slot == nullptr || buffer == nullptr) {
        return 0;
    }
    if (slot->buffer_mode == 2) {
        write_pending(*slot);
        take_position(*slot);
    }
    slot->buffer_mode = 0;
    slot->pushed_back = -1;
    if (seek_host(*slot, slot->position) != 0) {
        return 0;
    }
    uint32_t room = kMaxPosition - slot->position;
    uint32_t wanted = count < room ? count : room;
    int error = 0;
    size_t written = write_full(slot->handle, buffer, wanted, error);
    if (error != 0) {
        last_error_ = error;
    }
    if (take_position(*slot) != 0) {
        slot->position += static_cast<uint32_t>(written);
    }
    return static_cast<uint32_t>(written);
}

// Origin 0 is the start, 1 the position, 2 the end (from fstat, after pending writes are pushed
// out so they count). Example: position 100, origin 1, offset -200 gives -100 and is refused with
// EINVAL.
int FileTable::seek_file(int handle, int origin, int64_t offset) {
    Slot* slot = find(handle);
    if (slot == nullptr) {
        return 1;
    }
    write_pending(*slot);
    slot->buffer_mode = 0;
    slot->end_reached = 0;
    slot->pushed_back = -1;
    int64_t base = 0;
    if (origin == 1) {
        base = slot->position;
    } else if (origin == 2) {
        struct stat st {};
        if (::fstat(slot->handle, &st) != 0) {
            note_error();
            return 1;
        }
        base = st.st_size;
    } else if (origin != 0) {
        return 1;
    }
    // Both operands are far from the int64 limits only when checked first.
    if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset)) {
        return 1;
    }
    int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(kMaxPosition)) {
        last_error_ = EINVAL;
        return 1;
    }
    // The host offset follows at the next read or write, which seeks first.
    slot->position = static_cast<uint32_t>(target);
    return 0;
}

int FileTable::rewind_file(int handle) {
    return seek_file(handle, 0, 0);
}

// 0 for an unknown handle, the same value as the start of a file.
uint32_t FileTable::tell_file(int handle) {
    Slot* slot = find(handle);
    return slot == nullptr ? 0 : slot->position;
}

// Unknown handles and fstat failures give 0; lengths past 32 bits are clamped to kMaxPosition.
uint32_t FileTable::file_length(int handle) {
    Slot* slot = find(handle);
    if (slot == nullptr) {
        return 0;
    }
    // Bytes still in the buffer count: a caller compares the length to find
    // out whether its buffered writes arrived.
    write_pending(*slot);
    struct stat st {};
    if (::fstat(slot->handle, &st) != 0) {
        note_error();
        return 0;
    }
    if (static_cast<uint64_t>(st.st_size) > kMaxPosition) {
        return kMaxPosition;
    }
    return static_cast<uint32_t>(st.st_size);
}

// Shrinking truncates, and keeping the size does nothing to the data; both leave the position at
// the new end. Growing writes zeros from the old end and then rewinds to 0. Example: 5000 to 10000
// bytes writes pieces of 2048, 2048 and 904.
int FileTable::resize_file(int handle, uint32_t new_size) {
    Slot* slot = find(handle);
    if (slot == nullptr) {
        return 1;
    }
    write_pending(*slot);
    slot->buffer_mode = 0;
    slot->end_reached = 0;
    slot->pushed_back = -1;
    struct stat st {};
    if (::fstat(slot->handle, &st) != 0) {
        note_error();
        return 1;
    }
    uint64_t length = static_cast<uint64_t>(st.st_size);
    if (new_size <= length) {
        if (new_size < length && ::ftruncate(slot->handle, static_cast<off_t>(new_size)) != 0) {
            note_error();
            return 1;
        }
        return seek_file(handle, 0, new_size);
    }
    std::vector<uint8_t> zeros;
    try {
        zeros.assign(kZeroPiece, 0);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    if (::lseek(slot->handle, static_cast<off_t>(length), SEEK_SET) < 0) {
        note_error();
        return 1;
    }
    uint64_t missing = new_size - length;
    while (missing > 0) {
        size_t piece = missing < kZeroPiece ? static_cast<size_t>(missing) : kZeroPiece;
        int error = 0;
        if (write_full(slot->handle, zeros.data(), piece, error) != piece) {
            last_error_ = error;
            rewind_file(handle);
            return 1;
        }
        missing -= piece;
    }
    return rewind_file(handle);
}

// Stores the times in stamp_ instead of returning them. When the birth time is unavailable,
// creation falls back to the modification time.
int FileTable::get_file_times(int handle) {
    Slot* slot = find(handle);
    if (slot == nullptr) {
        return 1;
    }
    struct statx stx {};
    if (::statx(slot->handle, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) {
        note_error();
        return 1;
    }
    FileTimes times;
    dos_date_time(stx.stx_mtime.tv_sec, times.write_date, times.write_time);
    const statx_timestamp& created =
        (stx.stx_mask & STATX_BTIME) != 0 ? stx.stx_btime : stx.stx_mtime;
    dos_date_time(created.tv_sec, times.creation_date, times.creation_time);
    // The time word counts 2-second steps; hundredths carry the odd second.
    times.creation_hundredths =
        static_cast<uint8_t>((created.tv_sec & 1) * 100 + created.tv_nsec / 10000000);
    dos_date_time(stx.stx_atime.tv_sec, times.access_date, times.access_time);
    stamp_ = times;
    return 0;
}

// Applies stamp_ to the file; the creation fields are not used. A write stamp that is not valid
// gives EINVAL, while a bad access stamp falls back to the write time.
int FileTable::set_file_times(int handle) {
    Slot* slot = find(handle);
    if (slot == nullptr) {
        return 1;
    }
    // Written now so that a later flush does not move the stamp again.
    write_pending(*slot);
    timespec written{};
    if (!host_time(stamp_.write_date, stamp_.write_time, written)) {
        last_error_ = EINVAL;
        return 1;
    }
    timespec accessed{};
    if (!host_time(stamp_.access_date, stamp_.access_time, accessed)) {
        accessed = written;
    }
    // futimens takes access time first, then modification time.
    timespec times[2] = {accessed, written};
    if (::futimens(slot->handle, times) != 0) {
        note_error();
        return 1;
    }
    return 0;
}

// lstat reports a symbolic link itself, which comes out as a system file. Regular files get
// archive, no owner write gives read-only, and a leading dot gives hidden, except for "." and
// "..".
int get_file_attributes(const char* name, uint16_t& attributes) {
    if (name == nullptr) {
        return 1;
    }
    struct stat st {};
    if (::lstat(name, &st) != 0) {
        return 1;
    }
    uint16_t result = 0;
    if (S_ISDIR(st.st_mode)) {
        result |= kAttrDirectory;
    } else if (S_ISREG(st.st_mode)) {
        result |= kAttrArchive;
    } else {
        result |= kAttrSystem;
    }
    if ((st.st_mode & S_IWUSR) == 0) {
        result |= kAttrReadOnly;
    }
    const char* base = base_name(name);
    if (base[0] == '.' && std::strcmp(base, ".") != 0 && std::strcmp(base, "..") != 0) {
        result |= kAttrHidden;
    }
    attributes = result;
    return 0;
}

// Only the read-only bit is used: setting it removes all write bits, clearing it adds owner write
// only. No chmod is made when the mode would not change, and links and special files are refused.
int set_file_attributes(const char* name, uint16_t attributes) {
    if (name == nullptr) {
        return 1;
    }
    struct stat st {};
    if (::lstat(name, &st) != 0) {
        return 1;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        return 1;
    }
    mode_t mode = st.st_mode & 07777;
    if ((attributes & kAttrReadOnly) != 0) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else {
        mode |= S_IWUSR;
    }
    if (mode == (st.st_mode & 07777)) {
        return 0;
    }
    return ::chmod(name, mode) == 0 ? 0 : 1;
}

// These helpers return 0 on success and 1 on failure, a null path included; mkdir's 0777 is
// reduced by the umask.
int change_directory(const char* path) {
    return path != nullptr && ::chdir(path) == 0 ? 0 : 1;
}

int make_directory(const char* path) {
    return path != nullptr && ::mkdir(path, 0777) == 0 ? 0 : 1;
}

int delete_file(const char* name) {
    return name != nullptr && ::unlink(name) == 0 ? 0 : 1;
}

// Returns 1 only for a regular file that can be opened for reading. The open is non-blocking, so
// probing a FIFO cannot hang.
int file_exists(FileTable& table, const char* name) {
    // The probe opens the file the way open_file does, without a slot; the
    // table is not touched.
    (void)table;
    if (name == nullptr) {
        return 0;
    }
    int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return 0;
    }
    struct stat st {};
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular ? 1 : 0;
}

}  // namespace vellum::files
