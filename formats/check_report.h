#pragma once
// Where a check writes its report: one line at a time, with the report's
// page pause. The CheckDisk window (and its log) implements it.
#include <string_view>

namespace vellum::formats {

// The key result of a check the user stopped.
inline constexpr int kCheckCancelled = 0x011B;

class CheckReport {
  public:
    virtual ~CheckReport() = default;
    // One line (markup kept, no line end). False when the user answered the
    // page pause with Esc: the check stops there.
    virtual bool line(std::string_view text) = 0;
};

}  // namespace vellum::formats
