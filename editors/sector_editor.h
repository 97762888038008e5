#pragma once
// The sector editor ("Disk Hex Edit"): one 256-byte sector at a time in hex
// and text, chains followed and traced, the disk searched, bytes moved
// through the clipboard, the allocation flipped, an F64 companion compared.
// The session rules are plain functions; sector_editor runs the screen.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editors/clipboard.h"
#include "editors/disk_search.h"
#include "editors/editor_target.h"
#include "formats/disk_image.h"
#include "formats/disk_options.h"
#include "formats/f64_companion.h"
#include "formats/prompter.h"
#include "ui/commands.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::editors {

inline constexpr int kSectorHelpTopic = 14;  // the Emulator menu's "Disk HEX edit" topic
inline constexpr std::size_t kSectorStackSize = 200;

using SectorBytes = std::array<std::uint8_t, formats::kSectorSize>;

using formats::F64Data;
using formats::kF64Sectors;
// The image's name with ".F64" (any case) in the same directory; nothing when
// none exists or it is not 2051 bytes long.
std::optional<F64Data> read_f64_companion(const std::string& image_path);
// The report lines of the sectors whose data do not match their records.
std::vector<std::string> f64_mismatch_lines(formats::ImageIo& io, const formats::DiskImage& image,
                                            const F64Data& f64);

enum class SectorMode { kView = 0, kHex = 1, kText = 2 };

struct SectorSession {
    const formats::DiskImage& image;
    formats::ImageIo& io;
    bool view_only = false;
    int track = 1;
    int sector = 0;
    bool readable = true;  // the shown sector lies inside the file
    SectorBytes buffer{};
    SectorBytes as_read{};
    SectorBytes undo{};
    SectorMode mode = SectorMode::kView;
    bool low_nibble = false;
    int cursor = 0;  // row x 16 + column
    int tag_start = -1;
    int tag_end = -1;
    bool tagging = false;
    std::deque<formats::BlockPos> stack{};
    bool changed() const { return buffer != as_read; }
    bool tagged() const { return tag_start >= 0; }
};

// The start position rules: a track of 0 or above `tracks` gives the first
// directory sector; a sector past the track's count its last sector.
formats::BlockPos sector_start_position(const formats::DiskImage& image, int track, int sector);
formats::BlockPos next_sector_position(const formats::DiskImage& image, formats::BlockPos pos);
formats::BlockPos previous_sector_position(const formats::DiskImage& image, formats::BlockPos pos);
formats::BlockPos next_track_position(const formats::DiskImage& image, formats::BlockPos pos,
                                      int step);
// The largest sector number the go-to dialog takes (on a D81 one past the last).
int largest_sector(const formats::DiskImage& image);

// Reads a sector into the buffer, the as-read and undo copies; pushes it on
// the stack (the oldest dropped past 200). 0 read; 1 outside the file.
int load_sector(SectorSession& s, int track, int sector);
// Writes the buffer through the journal and commits. 0 done.
int save_sector(SectorSession& s, EditorTarget& target);

// Cursor moves wrap over the 16 x 16 layout.
void move_cursor(SectorSession& s, int columns, int rows);
// A typed key in an edit mode; true when it was taken.
bool type_key(SectorSession& s, std::uint16_t key);

enum class LinkCheck { kEnd, kIllegal, kValid };
LinkCheck check_link(const formats::DiskImage& image, int track, int sector);

enum class TraceEnd { kEnd, kIllegal, kLoop, kCancelled };
struct TraceResult {
    TraceEnd end = TraceEnd::kEnd;
    int count = 1;
    formats::BlockPos last;     // the sector reached
    formats::BlockPos illegal;  // the bad link
};
// Follows the chain from the shown sector through the image (not the buffer
// after the first step); `cancel` is polled before each step.
TraceResult trace_chain(SectorSession& s, const std::function<bool()>& cancel = {});

// Paste at the cursor: answers the bytes pasted; `truncated` when the
// clipboard did not fit. The undo copy is taken first.
int paste_clipboard(SectorSession& s, const Clipboard& clipboard, bool& truncated);
void copy_to_clipboard(const SectorSession& s, Clipboard& clipboard);
void zero_sector(SectorSession& s);

// What the sector editor keeps between runs: the two search patterns.
struct SectorEditorMemory {
    std::string ascii_pattern;
    std::string hex_pattern;
};

struct SectorEditorRequest {
    EditorTarget& target;
    formats::DiskOptions options;
    formats::Prompter& prompter;
    int start_track = 0;
    int start_sector = 0;
    SectorEditorMemory& memory;
    Clipboard& clipboard;
};
// Answers 1 when anything was written.
int sector_editor(ui::Ui& ui, SectorEditorRequest& request);

// The editor's command table, for the check that every cell and item is
// handled and has help.
ui::CommandTableSummary sector_editor_commands();

}  // namespace vellum::editors
