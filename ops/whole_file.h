#pragma once
// An image changed as a whole: read into memory, changed there, and put back
// through a temporary that replaces the file only when complete, so a failed
// change leaves the file as it was.
#include <cstdint>
#include <string>
#include <vector>

namespace vellum::ops {

// 0 read, else the errno.
int load_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes);
// 0 written, else the errno (the file unchanged). A link is followed.
int save_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace vellum::ops
