#pragma once
// Panel setup (Left and Right menus): every per-panel option of one side in
// one dialog, Ok, Cancel and Restore Defaults, and what the screen must do
// about the options that changed.
#include <array>
#include <cstdint>
#include <string>

#include "loader/option_index.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::panels {

// What the dialog edits: a copy of the option table and both panels' filter
// strings (Restore Defaults empties them).
struct PanelSetupValues {
    std::array<std::uint8_t, loader::kOptionTableSize> options{};
    std::array<std::string, 2> file_filters;
    std::array<std::string, 2> directory_filters;

    loader::OptionTable table() { return loader::OptionTable(options); }
};

// What must follow a change, per side.
inline constexpr unsigned kSetupReadPanel = 0x01;  // the listing: read again
inline constexpr unsigned kSetupLayOut = 0x02;     // status lines or shown: lay out the screen
inline constexpr unsigned kSetupRedraw = 0x04;     // drawing only (scroll bar)

// The changes between two sets of values for panel `side`.
unsigned panel_setup_changes(const PanelSetupValues& before, const PanelSetupValues& after,
                             int side);

// Restore Defaults: every per-panel option of both panels (and the one
// "Cursor down on INSERT tag") from the built-in defaults, both filters of
// both panels emptied.
void restore_panel_defaults(PanelSetupValues& values);

// Runs the dialog for panel `side` (0 left, 1 right). Ok answers true with
// `values` edited; Cancel and Esc answer false and leave them as they were.
bool panel_setup_dialog(ui::Ui& ui, PanelSetupValues& values, int side);

}  // namespace vellum::panels
