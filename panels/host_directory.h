#pragma once
// Reading a host directory into a panel: the ".." row, hidden and system
// entries, the file and directory filters, and the file classes.
#include <cstdint>
#include <ctime>
#include <string_view>

#include "loader/option_index.h"
#include "panels/panel.h"

namespace vellum::panels {

enum class FileClass { kExecutable, kImage, kOther };

// Executables (EXE, COM, BAT, CMD), images (container extensions and the
// ZipCode name forms), everything else.
FileClass classify_file(std::string_view name);

// Packed date and time words of a host time stamp (local time); years before
// 1980 give 1980-01-01, years past 2107 the last day the word can hold.
void pack_date_time(std::time_t when, std::uint16_t& date, std::uint16_t& time);

struct HostReadResult {
    int status = 0;  // 0 read; 1 the directory could not be read (error holds errno)
    int error = 0;
    bool too_many = false;  // `limit` entries or more: only the first `limit` are kept
};

// Reads panel.directory with the options of side `side` (0 left, 1 right):
// clears the panel and fills it in directory order. Every name but "." and
// ".." is listed; a leading "." marks it hidden. Does not sort; a directory
// too large for the panel keeps ".." and its directories first, then the
// entries the sort order puts first.
HostReadResult read_host_directory(Panel& panel, int side, loader::OptionTable options,
                                   int limit = kMaxHostEntries);

// The entry for one host name from its status, or false when it is one of
// the skipped ones ("." and "..").
bool host_entry_from_stat(std::string_view name, int dir_fd, PanelEntry& entry);

}  // namespace vellum::panels
