#pragma once
// The per-panel state (two of them, panel 0 on the left) and the helpers every
// panel operation shares: entry numbers, names, the panel class.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/disk_image.h"
#include "formats/panel_entry.h"
#include "panels/host_alias.h"
#include "panels/layouts.h"

namespace vellum::ui {
class TraceLog;
}

namespace vellum::panels {

// A listed row and the panel's own tag for it.
struct PanelEntry : formats::PanelEntry {
    PanelEntry() = default;
    // Every reader's row enters the panel untagged.
    PanelEntry(const formats::PanelEntry& row) : formats::PanelEntry(row) {}  // NOLINT
    std::uint8_t tag = 0;
};

// Container listings keep their formats' limit; a host directory is held up
// to its own, far larger one (the DOS cap was that program's memory).
inline constexpr int kMaxEntries = formats::kMaxPanelEntries;
inline constexpr int kMaxHostEntries = 1000000;
inline constexpr int kFilterSize = 20;

// Tag byte values.
inline constexpr std::uint8_t kUntagged = 0;
inline constexpr std::uint8_t kTagged = 1;
inline constexpr std::uint8_t kProcessed = 0xFF;

// The five panel classes; the layout index is 2 x class + the alternate option.
enum PanelClass : int {
    kClassHost = 0,
    kClassDisk = 1,
    kClassTape = 2,
    kClassCompressed = 3,
    kClassOther = 4,
};

// Where a panel sits on the screen; all rows and columns are screen cells.
struct PanelGeometry {
    int top = 1;
    int left = 0;
    int width = 40;   // outer, frame included
    int height = 20;  // outer, frame included
    int inner_width() const { return width - 2; }
    // Rows of the inner area above the status lines: the title row plus the list.
    int list_height = 18;
    int status_rows = 0;  // file-info and disk-free rows shown (0..2)
    // Rows of the list itself.
    int list_rows() const { return list_height - 1 > 0 ? list_height - 1 : 0; }
};

struct Panel {
    std::string drive = "C:";     // "C:" form, from the drive list
    std::string directory = "/";  // absolute host path, no trailing "/" except the root
    std::string container_file;   // host name of the open container, empty for a directory
    std::uint8_t container_type = 0;
    std::string file_filter;       // up to 20 characters
    std::string directory_filter;  // up to 20 characters
    std::vector<PanelEntry> entries;
    // Host panels: the whole name as the host gives it, one per entry; the
    // entry's `name` and `type text` hold its shown (CP437) form, cut to fit.
    // Container panels: empty strings.
    std::vector<std::string> host_names;
    // Host panels: the 8.3 aliases of the names that need one, built when a
    // classic Name column first asks and dropped when the names change.
    mutable AliasTable aliases;
    int first_visible = 1;
    int last_visible = 0;
    int cursor_row = 1;
    std::uint32_t free_count = 0;
    // Host panels: free bytes on the panel's drive, taken when it is read so
    // that drawing never asks the file system.
    std::uint64_t host_free_bytes = 0;
    int layout = 0;
    PanelGeometry geometry;
    std::string label;  // disk label as PETSCII bytes
    std::uint8_t lnx_directory_blocks = 0;
    std::uint32_t lnx_directory_bytes = 0;
    // An archive's damage message has been shown; cleared when the panel
    // reads a host directory again or an archive fails to open.
    bool archive_warning_shown = false;
    formats::DiskImage image;

    // Tag summary, kept until the tags change.
    bool summary_valid = false;
    int tagged_count = 0;
    std::uint64_t tagged_total = 0;
};

struct PanelSet {
    std::array<Panel, 2> panels;
    int active = 0;
    std::string select_patterns;  // remembered by select and deselect
    LayoutTable layouts = default_layouts();
};

int entry_count(const Panel& panel);
// 1-based number of the cursor entry; 0 when the panel is empty.
int cursor_entry(const Panel& panel);
// The entry with a 1-based number (must be valid).
PanelEntry& entry_at(Panel& panel, int number);
const PanelEntry& entry_at(const Panel& panel, int number);

bool is_host_panel(const Panel& panel);
PanelClass panel_class(std::uint8_t container_type);
// Container types whose sizes are counted in blocks.
bool sizes_in_blocks(std::uint8_t container_type);

bool is_directory_entry(const PanelEntry& entry);
bool is_parent_entry(const PanelEntry& entry);
// Hidden or system and not a directory.
bool is_hidden_or_system(const PanelEntry& entry);

// A host name split at its last dot; a leading dot is not an extension.
struct NameParts {
    std::string_view base;
    std::string_view extension;
    bool has_dot = false;
};
NameParts split_host_name(std::string_view name);

// full entry name: host panels give the host name bytes, containers `name` alone.
std::string full_entry_name(const Panel& panel, int number);
// The full name as shown (CP437): host names through UTF-8 -> CP437.
std::string shown_entry_name(const Panel& panel, int number);
// The most entries the panel holds: kMaxHostEntries for a host directory.
int entry_limit(const Panel& panel);

// Appends an entry with its host name; false when the panel is full.
bool append_entry(Panel& panel, const PanelEntry& entry, std::string host_name = {});
void clear_entries(Panel& panel);
void swap_entries(Panel& panel, int a, int b);  // 0-based; every field and the tag

// Upper-cases A-Z folding, the only case folding the panels use.
char fold_lower(char c);
char fold_upper(char c);

// "1,234,567"
std::string with_thousands(std::uint64_t value);

// Writes a trace line when a trace log is given.
void trace(ui::TraceLog* log, std::string_view message, std::string_view module);

}  // namespace vellum::panels
