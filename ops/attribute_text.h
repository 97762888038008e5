// The pieces of the attribute boxes that are plain values: the date and
// time lines, the C64 box's starting choices, and the read-only bit.
#pragma once

#include <cstdint>
#include <string>

namespace vellum::ops {

// "      Date: 3-05-1999\n" (month first, space-padded; emphasised).
std::string date_line(int month, int day, int year);
// "      Time: 12:30:08 pm" (hours 13-23 less 12, "am" below 12).
std::string time_line(int hour, int minute, int second);

// The C64 box's starting values: the radio row, Locked, Closed. One entry
// starts from its type byte; tagged entries on "No change" (row 0).
struct C64Start {
    int type_row = 0;
    bool locked = false;
    bool closed = true;
};
C64Start c64_start_values(bool tagged, std::uint8_t type_byte);

// Read only through the owner write bit; a link is never changed. 0 done,
// else the errno.
int set_read_only_bit(const std::string& path, bool read_only);

}  // namespace vellum::ops
