#pragma once
// The questions of image creation, formatting and sub-directories beyond the
// disk formats' own: the screen answers them in dialogs, a batch run takes
// the defaults, tests script them.
#include <string>
#include <vector>

#include "formats/prompter.h"

namespace vellum::ops {

// "Format this image file?" with an optional check box.
struct FormatQuestion {
    std::string title;  // " Format Image " or " Format Partition "
    std::vector<std::string> lines;
    std::string check_label;  // empty: no check box
    bool check_value = false;
};

// Name and size of a new D81 sub-directory.
struct SubdirQuestion {
    std::string name;  // as typed (ASCII)
    int tracks = 3;
    int max_tracks = 3;
};

class ImagePrompter : public formats::Prompter {
  public:
    // True for Yes; the check box is left in the question. Without a front end: yes.
    virtual bool confirm_format(FormatQuestion&) { return true; }
    // False when cancelled. Without a front end the offered values are taken.
    virtual bool ask_subdirectory(SubdirQuestion&) { return true; }
};

// Takes every default and says nothing; for batch runs.
class QuietImagePrompter : public formats::QuietOf<ImagePrompter> {};

}  // namespace vellum::ops
