#pragma once
// The convert engine: F5/F6 whenever a container is on either side, and F11.
// It moves C64 files between host directories, disk images, tape images,
// PC64 files and every archive kind, one 254-byte block at a time. The two
// panels come in as plain data; every question goes through the
// ConvertPrompter, so the screen, the command-line tool and the tests drive
// the same run.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "files/undo_store.h"
#include "formats/c64_names.h"
#include "formats/disk_image.h"
#include "formats/disk_options.h"
#include "formats/panel_entry.h"
#include "ops/convert_prompter.h"
#include "ops/create_image.h"
#include "ops/host_tree.h"

namespace vellum::ops {

inline constexpr std::uint16_t kConvertCopy = 0x3F00;  // F5
inline constexpr std::uint16_t kConvertMove = 0x4000;  // F6
inline constexpr std::uint16_t kConvertF11 = 0x8500;   // F11: contents even towards a directory

// The destination formats of the " Convert Files " list.
enum ConvertFormat : int {
    kFormatD64 = 1,
    kFormatT64 = 2,
    kFormatP00 = 3,
    kFormatBin = 4,
    kFormatX64 = 5,
    kFormatLnx = 6,
    kFormatArk = 7,
    kFormatD71 = 8,
    kFormatD81 = 9,
};

// One listed row of a panel.
struct ConvertRow {
    formats::PanelEntry entry;  // host: base name and extension; containers: C64 name (PETSCII)
    std::string host_name;      // host rows: the whole host name
    bool tagged = false;
    // Host rows: the C64 name (PETSCII), type text and record length are the
    // entry's own rather than made from the host name.
    bool name_given = false;
};

// One panel: a host directory, or a container file with its listing.
struct ConvertSide {
    std::string directory;       // the host directory shown (for a container: where it lies)
    std::string container_file;  // the open container's host path; empty for a directory
    std::uint8_t container_type = 0;
    formats::DiskImage image;      // disk-image panels: the geometry as read (D81 partition too)
    std::vector<ConvertRow> rows;  // in panel order, ".." included where listed
    int cursor = -1;               // index into rows; -1 when empty
};

// The option-table values the engine reads; the ones it stores back change here.
struct ConvertSettings {
    int default_format = kFormatT64;  // "Convert Default Type"
    bool auto_convert_names = false;
    bool separate_files = false;
    bool keep_host_case = false;    // stored back
    bool add_type_to_name = false;  // stored back
    bool unique_names = false;      // "Auto-create unique names"
    bool dir_track_space = false;   // stored back: "Include directory tracks as file space"
    bool auto_expand_t64 = false;   // stored back
    int t64_directory_size = 30;
    bool forty_tracks = false;  // new D64s
    bool error_bytes = false;   // new D64s
    int sync_bits = 10;         // the GCR shortcut
    WipeOptions wipe;           // moved host files
    formats::DiskOptions disk;
    formats::C64NameOptions names;
};

struct ConvertEnv {
    files::FileTable& files;
    ConvertPrompter& prompter;
    // Unique names and new disk identifiers; seed it from the clock (the
    // virtual one in script mode).
    RandomSource random;
    // Test seam: asked before every write to a destination; false makes that
    // write fail as a full or broken disk would.
    std::function<bool()> write_allowed;
    // Where changes to existing containers are kept for undo; none keeps nothing.
    files::UndoStore* undo = nullptr;
};

struct ConvertRequest {
    std::uint16_t code = kConvertCopy;
    ConvertSide source;
    ConvertSide destination;
    ConvertSettings settings;
};

enum class ConvertEnd {
    kDone,      // done, refused or cancelled
    kHostCopy,  // the user asked for a normal DOS copy
};

struct ConvertOutcome {
    ConvertEnd end = ConvertEnd::kDone;
    std::vector<int> untag;  // rows of the source to untag: processed files, directories
    int files_done = 0;
    int failures = 0;  // files that failed or were refused (the tool's exit status)
    bool cancelled = false;
    bool source_changed = false;       // a move removed files from the source container
    std::vector<std::string> created;  // host files and containers made
};

// What scan_selection found in the tagged rows.
struct SelectionScan {
    int directories = 0;        // directories and D81 partitions untagged
    int files = 0;              // tagged files left
    bool all_shortcut = false;  // every one a D64/X64 image or a ZipCode set's first part
};

// Untags directories and D81 partitions in the source's tagged rows (their
// indexes go to `untagged`) and classifies what stays.
SelectionScan scan_selection(ConvertEnv& env, ConvertSide& source, std::vector<int>& untagged);

// The whole run. The settings stored back by the dialogs change in the request.
ConvertOutcome convert_files(ConvertEnv& env, ConvertRequest& request);

// A name for a new file in `directory`: `base` cut to 5 characters and 3
// random letters or digits, plus `extension` (with its dot), reserved there
// by an exclusive create (the empty file stays for the caller to replace).
// The letters follow the host names' case (`names`). Bounded tries; empty
// when none was free.
std::string make_unique_host_name(const std::string& directory, const std::string& base,
                                  const std::string& extension, const RandomSource& random,
                                  const formats::C64NameOptions& names = {});

}  // namespace vellum::ops
