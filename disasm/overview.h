// The overview (.OVV) file: the project on disk. Version 2 is written (3,
// with its CRC, when the program path starts with the marker bytes);
// versions 0 to 3 are read (3 with its CRC-32, 0 and 1 converted).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disasm/project.h"

namespace vellum::disasm {

std::uint32_t crc32(const std::uint8_t* data, std::size_t size);

struct OverviewHeader {
    bool exists = false;
    int version = 0;
    std::size_t header_offset = 0;  // 4 in the CRC layout
    std::string stored_path;
};

// The first bytes of an overview file: version, layout and stored path.
OverviewHeader peek_overview(const std::string& path);

enum class OverviewRead { kNone, kLoaded, kBadFile };

extern const char* const kBadCrcText;
extern const char* const kIncompleteOverviewText;

// Loads the overview bytes into the project; `stored_path` gets the path
// kept in the file. Never writes past the tables of the project.
OverviewRead parse_overview(Project& project, const std::vector<std::uint8_t>& bytes,
                            std::string& stored_path, int& version);
OverviewRead read_overview(Project& project, const std::string& path, std::string& stored_path,
                           int& version);

// Version 2 bytes of the project.
std::vector<std::uint8_t> overview_bytes(const Project& project, const std::string& program_path);
// Writes through a temporary name and a rename; 0 done, else the errno.
int write_overview(Project& project, const std::string& path, const std::string& program_path);

// Drops regions that start past the program or run past $FFFF (after the
// program has been read).
void drop_bad_regions(Project& project);

}  // namespace vellum::disasm
