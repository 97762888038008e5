// The help viewer: the page of the help context, the Main Index as a
// two-level tree, Next/Previous through the index, and a preview of a page
// source held in memory. Modal and not re-entrant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/buffered_file.h"
#include "platform/cell_screen.h"
#include "ui/window.h"

namespace vellum::ui {

struct Ui;

struct HelpInput {
    std::string file_path;              // normal mode
    files::FileTable* files = nullptr;  // the program's table; a private one when null
    // Preview mode: the page source as zero-terminated lines.
    std::string_view preview_source;
    // Bytes the viewer may take (the index and the rendered lines of a page).
    uint64_t memory_limit = UINT64_MAX;
};

// Opens the viewer on ui.help: the help file's page (or the Main Index for
// topic 0), or with `preview` the page source under ui.help's numbers.
// Returns when the viewer is closed; does nothing while it is open.
void show_help(Ui& ui, bool preview, const HelpInput& input);

// One help line rendered into `width` cells with the markup B, F, U, I
// (colours), L, C, R (alignment of the following segment) and E.
std::vector<platform::Cell> render_help_line(std::string_view line, const WindowColours& colours,
                                             int width);

// Bytes one rendered line takes (68 cells of character and attribute).
inline constexpr uint64_t kRenderedLineBytes = 136;

}  // namespace vellum::ui
