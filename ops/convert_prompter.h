#pragma once
// The questions of the copy and convert engine, as plain data: the screen
// answers them in dialogs, the command-line tool from its flags, tests from a
// script. Messages, yes/no questions, " File Exists! ", the cancel question
// (cancel_requested) and work boxes come from the prompters below it.
#include <string>
#include <vector>

#include "ops/image_prompter.h"

namespace vellum::ops {

// What a dialog of the engine's first step was answered with.
enum class DestinationAnswer {
    kCancel,  // Esc
    kNo,      // N: a normal DOS copy, or (from a container) the format window
    kAccept,  // Enter, O, a digit or any other accepting key
};

// " Copy " / " Move ": put the selection into the container the other panel shows?
struct ContainerDestinationQuestion {
    bool move = false;
    int file_count = 1;           // 1: "this file"
    std::string kind;             // "D64", "X64", "T64", "LNX", "D71", "D81"
    bool source_is_host = false;  // picks the "(Press NO for ...)" line
    std::string check_label;      // empty: no check box
    bool check_value = false;     // the box as it starts, and as the user left it
};

// " Convert Files ": the destination format (1-9) and the four check boxes.
struct DestinationFormatQuestion {
    int file_count = 1;
    std::string single_name;  // shown when one untagged file is converted
    int format = 2;           // preselected, then chosen
    bool separate_files = false;
    bool auto_convert_names = false;
    bool keep_host_case = false;
    bool add_type_to_name = false;
    bool f11 = false;  // N cancels without asking for a DOS copy
};

// A destination name to confirm or change.
struct DestinationNameQuestion {
    std::string name;                // as offered; the edited name on return
    std::string extension;           // host names: shown after the field ("d64", "t64", ...)
    bool dos_mode = true;            // host file name, else a C64 name inside an image
    std::vector<std::string> lines;  // e.g. the name-taken explanation
};

enum class DestinationNameAnswer {
    kAccept,
    kSkip,    // S: pass over the file
    kCancel,  // Esc: end the run
};

// The run's progress window: one file of `file_count`, its blocks.
struct ConvertProgress {
    std::string title;  // " Converting... ", " Copying... ", " Moving... "
    std::string name;
    int file_index = 1;
    int file_count = 1;
    long blocks_done = 0;
    long blocks_total = 0;  // 0: unknown
};

class ConvertPrompter : public ImagePrompter {
  public:
    // Without a front end: accepted with the box as it is.
    virtual DestinationAnswer confirm_container_destination(ContainerDestinationQuestion&) {
        return DestinationAnswer::kAccept;
    }
    // Without a front end: the preselected format and boxes.
    virtual DestinationAnswer choose_destination_format(DestinationFormatQuestion&) {
        return DestinationAnswer::kAccept;
    }
    // Without a front end: the offered name.
    virtual DestinationNameAnswer ask_destination_name(DestinationNameQuestion&) {
        return DestinationNameAnswer::kAccept;
    }
    // Opens or updates the progress window.
    virtual void convert_progress(const ConvertProgress&) {}
    virtual void end_convert_progress() {}
};

}  // namespace vellum::ops
