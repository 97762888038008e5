#pragma once
// The BASIC listing command (Shift-F3, and the viewers' hand-over): the
// program under the cursor, a host file or an entry of a container, listed on
// a full screen with a page prompt or into a ".BAS" text file beside it.
#include <string>

#include "files/buffered_file.h"
#include "formats/c64_names.h"
#include "formats/entry_source.h"
#include "formats/image_io.h"
#include "formats/prompter.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::editors {

enum class BasicListingResult {
    kNothing,      // nothing was listed
    kShown,        // listed on the screen
    kFileWritten,  // a new text file lies in the output directory
};

// A program already opened (by the command, or by a viewer that hands its
// file over).
struct BasicListingSource {
    formats::ImageIo* io = nullptr;
    std::string shown_name;        // as boxes show it (CP437)
    std::string output_directory;  // where the text file goes by default
    std::string output_name;       // the default text file's host name
};

// The default output name: a host file's base name, or a container entry's
// C64 name reduced to a host name, with ".BAS".
std::string basic_output_name(const formats::EntryLocation& where,
                              const formats::C64NameOptions& names);

// The listing on `source`: the destination question, then the screen or the
// file. Names are asked and files confirmed through `prompter`.
BasicListingResult unlist_basic_source(ui::Ui& ui, formats::Prompter& prompter,
                                       const BasicListingSource& source);

struct BasicListingRequest {
    formats::EntryLocation where;  // the active panel's cursor entry
    std::string shown_name;        // the entry's name as boxes show it (CP437)
    formats::C64NameOptions names;
    std::string temp_directory;  // for packed members
};

// The command on the cursor entry: nothing on directories and names that
// begin with "."; the entry is opened read-only and listed.
BasicListingResult unlist_basic_file(ui::Ui& ui, files::FileTable& files,
                                     formats::Prompter& prompter,
                                     const BasicListingRequest& request);

}  // namespace vellum::editors
