/*
 * Plain value helpers for the attribute dialogs: date and time lines with emphasis markup, the C64
 * dialog's starting choices from a directory type byte, and the host read-only change made through
 * the file mode.
 */
#include "ops/attribute_text.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

namespace vellum::ops {

namespace {
constexpr char kMarkup = '\xF7';
}

std::string date_line(int month, int day, int year) {
    // The width and precision give "%2d-%2.2d-%4.4d", so month 3, day 5 and year 1999 print as "
    // 3-05-1999".
    char text[64];
    std::snprintf(text, sizeof text, "      Date: %cB%2d-%2.2d-%4.4d%cB\n", kMarkup, month, day,
                  year, kMarkup);
    return text;
}

std::string time_line(int hour, int minute, int second) {
    const char half = hour >= 12 ? 'p' : 'a';
    // Hours after noon are shown less 12: 13 gives 1 pm, and 12 stays 12 pm.
    const int shown = hour > 12 ? hour - 12 : hour;
    char text[64];
    std::snprintf(text, sizeof text, "      Time: %cB%2d:%2.2d:%2.2d %cm%cB", kMarkup, shown,
                  minute, second, half, kMarkup);
    return text;
}

C64Start c64_start_values(bool tagged, std::uint8_t type_byte) {
    C64Start start;
    if (tagged) {
        return start;
    }
    const int type = type_byte & 0x07;
    // Rows: Del Seq Prg Usr Rel "!!!"; types past Rel start on Del.
    start.type_row = type > 4 ? 0 : type;
    start.locked = (type_byte & 0x40) != 0;
    // Bit 7 ticks Closed, and so does a zero byte. For example, 0xC2 gives row 2 (Prg), Locked and
    // Closed.
    start.closed = (type_byte & 0x80) != 0 || type_byte == 0;
    return start;
}

int set_read_only_bit(const std::string& path, bool read_only) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return errno;
    }
    // A link is refused with ELOOP before fchmodat, which follows links, could change its target.
    if (S_ISLNK(st.st_mode)) {
        return ELOOP;
    }
    // Only the permission and special bits are kept. Read only clears all three write bits, while
    // clearing it adds back owner write alone, so 0664 becomes 0444 and then 0644.
    mode_t mode = st.st_mode & 07777;
    mode =
        read_only ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return ::fchmodat(AT_FDCWD, path.c_str(), mode, 0) == 0 ? 0 : errno;
}

}  // namespace vellum::ops
