#pragma once
// The hex viewer and editor: one file of any size shown as rows of 16 bytes
// through the block window, edited in place, searched, tagged, copied to
// the shared clipboard and pasted, and GCR blocks decoded in it.
#include <cstdint>
#include <string>
#include <vector>

#include "editors/byte_search.h"
#include "editors/clipboard.h"
#include "editors/search_dialog.h"
#include "formats/image_io.h"
#include "ui/commands.h"

namespace vellum::files {
class FileTable;
}
namespace vellum::ui {
struct Ui;
}

namespace vellum::editors {

inline constexpr int kHexHelpTopic = 37;

// Kept from one run of the editor to the next.
struct HexEditorMemory {
    bool show_blanks = false;
    SearchPatterns patterns;
};

struct HexEditorFile {
    formats::ImageIo* io = nullptr;
    std::string shown_name;  // the "File:" row's name
    // Where " Save Block " puts a relative name (the working directory when empty).
    std::string directory;
    // A host file's path: " Save Block " refuses to write over it. Empty for entries.
    std::string host_path;
    bool view_only = false;
};

// Runs the editor on an opened file; answers 0, or the key of the tool to
// switch to (Alt-F1 to Alt-F4). `disk_changed` is set when
// something was written.
std::uint16_t hex_editor(ui::Ui& ui, const HexEditorFile& file, HexEditorMemory& memory,
                         Clipboard& clipboard, bool& disk_changed);

// The editor's command tables (bar and menus, tag pop-up), for the check that
// every cell and item is handled and has help.
std::vector<ui::CommandTableSummary> hex_editor_commands();

// Opens a host file for editing (read-only when it cannot be written) and
// runs the editor; the messages for a file that cannot be opened, is empty
// or is 4 GiB or more.
std::uint16_t hex_edit_host_file(ui::Ui& ui, files::FileTable& table, const std::string& path,
                                 const std::string& shown_name, HexEditorMemory& memory,
                                 Clipboard& clipboard, bool& disk_changed);

// The editor's texts for the search checks.
SearchTexts hex_search_texts();

}  // namespace vellum::editors
