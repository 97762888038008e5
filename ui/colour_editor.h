// The colour scheme editor: both colour sets, one attribute at a time, picked
// from the 16 x 8 palette with the blink bit; Ok copies the edited sets back.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/colours.h"

namespace vellum::ui {

struct Ui;

// What an index of the colour sets is used for.
std::string colour_use_name(int index);

// The editor's working state, kept apart from the program's sets until Ok.
struct ColourEditorState {
    std::array<uint16_t, 2 * kColourCount> sets = {};
    int set = kColourSelector;  // the set being edited
    int index = 0;              // the attribute being edited
    int top = 0;                // first index shown in the list
};

enum class ColourEditorStep { kGoOn, kOk, kCancel };

// The attribute being edited.
uint8_t edited_attribute(const ColourEditorState& state);
// Applies one key: Up/Down/PgUp/PgDn/Home/End pick the index, Left/Right the
// foreground, Ctrl-Left/Ctrl-Right (or '-'/'+') the background, B the blink
// bit, S the other set, D the defaults, Enter Ok, Esc Cancel.
ColourEditorStep colour_editor_key(ColourEditorState& state, uint16_t key, int list_rows);

// Runs " Color Scheme "; true when Ok changed the program's sets (the window
// colours are then updated).
bool edit_colour_scheme(Ui& ui);

}  // namespace vellum::ui
