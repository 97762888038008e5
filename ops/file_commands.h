// The file commands on the active panel: delete (F8, Shift-F8), rename
// (Shift-F6), attributes (Ctrl-A) and the size of the selection (Alt-F5).
// They work on a plain view of the panel and answer what the panel must do
// afterwards; reading the panel again is the caller's part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "files/undo_store.h"
#include "formats/c64_names.h"
#include "formats/disk_image.h"
#include "formats/disk_options.h"
#include "formats/prompter.h"
#include "loader/option_index.h"
#include "ops/host_tree.h"

namespace vellum::ui {
struct Ui;
class TraceLog;
}  // namespace vellum::ui

namespace vellum::ops {

// One row of the panel.
struct OpsEntry {
    int position = 0;  // index in the panel's list, ".." being 0
    // Host panels: the whole host name; containers: the C64 name (PETSCII).
    std::string name;
    std::string shown;  // as a box shows it (CP437)
    std::uint8_t attributes = 0;
    std::uint64_t size = 0;    // host: bytes; containers: as the panel keeps it
    std::uint32_t blocks = 0;  // containers: the size in blocks
    std::uint32_t offset = 0;  // tape rows: the data offset
    std::uint8_t track = 0;
    std::uint8_t sector = 0;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    bool tagged = false;
};

struct PanelView {
    int side = 0;
    std::uint8_t container_type = 0;
    std::string directory;       // host directory of the panel
    std::string container_file;  // host name of the open container, in `directory`
    std::vector<OpsEntry> entries;
    int cursor = -1;  // index into entries; -1 when empty
    int tagged_count = 0;
    formats::DiskImage* image = nullptr;  // disk-image panels
};

struct OpsContext {
    ui::Ui& ui;
    loader::OptionTable options;
    files::FileTable& files;
    formats::SectorBuffer& buffer;
    formats::Prompter& prompter;
    formats::DiskOptions disk_options;
    formats::C64NameOptions names;
    ui::TraceLog* trace = nullptr;
    // Where container changes are kept for undo; none keeps nothing.
    files::UndoStore* undo = nullptr;
};

// What the panel does after a command.
struct CommandOutcome {
    bool refresh = false;          // read the panel again
    bool close_container = false;  // the container file itself is gone
    std::string container_file;    // the container's new host name; empty: unchanged
    std::string cursor_name;       // the full entry name the cursor goes to; empty: kept
};

// count_selection: files, directories, bytes and allocated bytes of the
// entries `set` (indexes into the panel's entries); host directories are
// counted with everything below them. `cluster` is the allocation unit.
SelectionCount count_selection(const PanelView& panel, const std::vector<int>& set,
                               std::uint64_t cluster, const WalkHooks& hooks);

// F8 (0x4200) and Shift-F8 (0x5B00).
CommandOutcome delete_files(OpsContext& context, const PanelView& panel, std::uint16_t code);
CommandOutcome rename_entry(OpsContext& context, const PanelView& panel);
// rename_dos_entry: the host entry gets `new_name` (host bytes) in its own
// directory. A rename never replaces: another entry of that name is told
// (kNameTaken) and left alone. The outcome says where the cursor goes.
enum class DosRename { kDone, kFailed, kNameTaken };
DosRename rename_dos_entry(OpsContext& context, const PanelView& panel, const OpsEntry& entry,
                           const std::string& new_name, CommandOutcome& outcome);
CommandOutcome change_attributes(OpsContext& context, const PanelView& panel);
void show_size(OpsContext& context, const PanelView& panel);

}  // namespace vellum::ops
