#pragma once
// What the hex editor's screen, commands and key loop share within a run.
#include <cstdint>
#include <string>

#include "editors/clipboard.h"
#include "editors/hex_editor.h"
#include "editors/hex_gcr.h"
#include "editors/hex_session.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::editors {

// Screen layout.
inline constexpr int kHexColumn = 10;   // the first byte's high digit
inline constexpr int kCharColumn = 61;  // the first byte's character
inline constexpr int kFirstDataRow = 4;

struct HexRun {
    ui::Ui& ui;
    const HexEditorFile& file;
    HexEditorMemory& memory;
    Clipboard& clipboard;
    HexSession& s;
    bool case_sensitive = false;
};

// The texts of the editor's boxes.
std::string hex_text(const char* text);  // with the centring markup in front

// Screen.
void draw_hex_screen(HexRun& run);
int data_rows(const ui::Ui& ui);

// Brings the rows shown into the window (asking about changes first). False
// when the window could not move; the view is then to be put back.
bool show_rows(HexRun& run);
// Settles the changes before the window moves: asks " Changes Made ".
// False when the window must stay (Esc, or the write failed).
bool settle_changes(HexRun& run);
// Reads the window from `offset` after settling the changes; false when it stays.
bool jump_window(HexRun& run, std::uint64_t offset);
// Brings [first, first + count) into the window; false when it cannot be held
// or the changes could not be settled (with a message).
bool bring_into_window(HexRun& run, std::uint64_t first, std::uint64_t count);
// F4: writes the window back with its messages. True when nothing is left to write.
bool save_window(HexRun& run);
// " Save Changes " before leaving; false stays in the editor.
bool may_leave(HexRun& run);

// An input field on `row` of an open box, run until Enter or Esc; a host
// name is edited as UTF-8.
std::uint16_t run_text_field(ui::Ui& ui, int handle, std::string& text, int row, int width,
                             int length, bool host_name = false);

// Commands.
void go_to_address(HexRun& run);
void find_string(HexRun& run, SearchKind kind, bool ask_new);
void copy_to_clipboard(HexRun& run);
void paste_from_clipboard(HexRun& run);
void save_tagged(HexRun& run);
void gcr_conversion(HexRun& run, GcrBlock kind);

}  // namespace vellum::editors
