#pragma once
// The text viewer: a file of any size as text lines wrapped at the screen
// width, or as raw rows of bytes; DOS, Mac and Unix line ends and UTF-16 text.
// The file is paged through a 16384-byte block window, never loaded whole, and
// never written.
#include <cstdint>
#include <functional>
#include <vector>

#include "editors/entry_viewer.h"
#include "formats/image_io.h"
#include "ui/commands.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::editors {

inline constexpr std::size_t kBlockWindowSize = 16384;
inline constexpr int kTextViewerTopic = 36;
inline constexpr std::size_t kLineTableEntries = 65500;
inline constexpr std::size_t kMinLineTableEntries = 16000;

// The line table: the byte length of every displayed line (16-bit entries:
// a Unicode line on a wide screen passes 255 bytes).
struct LineTable {
    std::vector<std::uint16_t> lengths;
    std::uint64_t total = 0;
    bool full = false;  // the file had more lines than the table holds
};

// How the viewer turns bytes into characters.
enum class ViewCharset : std::uint8_t {
    kBytes,         // each byte its CP437 character
    kUtf8,          // a UTF-8 character a cell (continuation bytes take none)
    kPetsciiUpper,  // C64 text, upper-case/graphics set
    kPetsciiLower,  // C64 text, lower-case set
};

// A PETSCII byte as the viewer shows it: a CP437 glyph, or one of these.
inline constexpr std::uint16_t kPetsciiHidden = 0x100;   // a control code: no cell
inline constexpr std::uint16_t kPetsciiLineEnd = 0x200;  // RETURN, shifted RETURN
std::uint16_t petscii_glyph(std::uint8_t byte, bool lower_case);

struct LineTableRequest {
    int width = 79;        // screen columns - 1
    int tab_size = 8;      // option 23
    bool unicode = false;  // two bytes a character; line 0 starts after the mark
    ViewCharset charset = ViewCharset::kBytes;
    std::uint64_t start = 0;  // PETSCII: where the C64 text starts (after a PC64 header)
    std::size_t capacity = kLineTableEntries;
    // Polled between reads; true stops the pass (the viewer ends).
    std::function<bool()> cancel;
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
};

enum class LineTableEnd { kDone, kFull, kCancelled, kNoMemory };
// One pass over the image, 16384 bytes at a time.
LineTableEnd build_line_table(formats::ImageIo& io, const LineTableRequest& request,
                              LineTable& table);
// Raw mode: the file in rows of exactly `width` bytes.
std::uint64_t raw_line_count(std::uint64_t file_length, int width);

// Runs the viewer on the file; answers 0 or the key of the tool to switch to.
std::uint16_t text_viewer(ui::Ui& ui, ViewedFile& file, ViewerState& state);

// The viewer's command table, for the check that every cell and item is
// handled and has help.
ui::CommandTableSummary text_viewer_commands();

}  // namespace vellum::editors
