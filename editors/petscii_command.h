#pragma once
// The PETSCII conversion command (Shift-F9): the tagged files of the active
// panel (or the cursor entry), host files or container entries, converted to
// host text files with ".DOS" in the other panel's directory.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editors/petscii_convert.h"
#include "files/buffered_file.h"
#include "formats/c64_names.h"
#include "formats/entry_source.h"
#include "formats/panel_entry.h"
#include "formats/prompter.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::editors {

// Help topic of the command.
inline constexpr int kPetsciiHelpTopic = 39;

// One row of the active panel.
struct PetsciiRow {
    formats::PanelEntry entry;
    std::string host_name;   // host rows: the whole host name
    std::string shown_name;  // as boxes show it (CP437)
    bool tagged = false;
    bool directory = false;  // directories, partitions and ".."
};

struct PetsciiRequest {
    // The panel: directory, container and geometry; `entry` and `host_name`
    // are filled for each row converted.
    formats::EntryLocation panel;
    std::vector<PetsciiRow> rows;
    int cursor = -1;                    // index into rows; -1 when empty
    std::string destination_directory;  // the other panel's directory
    formats::C64NameOptions names;
    std::string temp_directory;  // for packed members
    // A fresh base name for "Auto-create unique names" (option 29), tried
    // until one is free.
    std::function<std::string(std::string_view base)> unique_base;
    // Removes the tag of a converted row.
    std::function<void(int row)> untag;
};

struct PetsciiOutcome {
    int converted = 0;
    bool refresh = false;  // the panels are read again
};

// The rows a run converts, in panel order: the tagged files or, with nothing
// tagged, the cursor entry. `all_directories` is set when rows are tagged but
// every one is a directory.
std::vector<int> petscii_work_list(const PetsciiRequest& request, bool& all_directories);

PetsciiOutcome convert_petscii_files(ui::Ui& ui, files::FileTable& files,
                                     formats::Prompter& prompter, const PetsciiRequest& request);

}  // namespace vellum::editors
