#pragma once
// What a CheckDisk run asks beyond the image prompter: the GEOS-disk
// question with its four keys, and the report window with its page pause.
// The screen shows them in the check window, the command-line tool prints
// the lines, tests record them.
#include <string>
#include <string_view>
#include <vector>

#include "ops/image_prompter.h"

namespace vellum::ops {

// " Disk in GEOS Format ": Y, S, A, N (Esc answers N).
enum class GeosAnswer {
    kYes,   // check this image
    kSkip,  // pass over this image
    kAll,   // check, and do not ask again in this run
    kNo,    // stop the run
};

class CheckPrompter : public ImagePrompter {
  public:
    // Without a front end the check goes on.
    virtual GeosAnswer ask_geos_disk(std::string_view /*title*/,
                                     const std::vector<std::string>& /*lines*/) {
        return GeosAnswer::kYes;
    }
    // One report line in the check window.
    virtual void show_report_line(std::string_view) {}
    // Lines the window shows before the page pause; 0 never pauses.
    virtual int report_page_lines() { return 0; }
    // Shows the pause text and waits: the key pressed ('C' or 'c' for
    // continuous output, formats::kCheckCancelled for Esc).
    virtual int report_pause(std::string_view) { return 0; }
    // The closing text of the run; waits for a key on a screen.
    virtual void report_end(std::string_view) {}
    // The checker kind of the item about to be checked (for the help topic).
    virtual void checking_kind(int) {}
};

// Says nothing and takes every default; for batch runs and benchmarks.
class QuietCheckPrompter final : public formats::QuietOf<CheckPrompter> {};

}  // namespace vellum::ops
