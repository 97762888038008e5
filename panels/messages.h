#pragma once
// The texts the panels show, with their markup.
#include <string>
#include <vector>

namespace vellum::panels {

// `shown`: one less than the entries kept, as the DOS program counted.
std::vector<std::string> too_many_files_text(int shown);
std::string drive_missing_text(char letter);
std::string drive_unreadable_text(char letter);
std::vector<std::string> cannot_open_image_text(const std::string& shown_name);
// The critical-error report for a failed host call: "%s %c:" with the
// error's name (from errno) and the drive letter.
std::string critical_error_text(int error, char letter);
std::string critical_error_name(int error);

}  // namespace vellum::panels
