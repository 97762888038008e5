#pragma once
// The mouse on the panels: a press makes the panel active, left moves the
// cursor, the right frame column is a scroll bar, right-button drags tag,
// a double click opens, right clicks on titles change sort and layout.
#include <cstdint>

#include "panels/panel_env.h"

namespace vellum::panels {

struct MouseInput {
    std::uint8_t type =
        0;  // ui::MouseEventType: 1 press, 2 click, 3 drag, 4 double, 5 release elsewhere, 6 move
    std::uint8_t button = 0;  // 1 left, 2 right
    int col = 0;
    int row = 0;
};

struct PanelMouseState {
    int scroll_side = -1;  // panel whose scroll bar is being dragged
    int tag_side = -1;     // panel of a right-button tag drag
    std::uint8_t tag_value = 0;
};

enum class MouseOutcome {
    kNone,    // not on a shown panel
    kRedraw,  // something changed: draw the panels
    kOpen,    // double click on an entry: act as Enter (the main program's open-entry code)
};

// The panel (0 or 1) under a screen cell, or -1.
int panel_at(const PanelEnv& env, int col, int row);

MouseOutcome panel_mouse(PanelEnv& env, PanelMouseState& state, const MouseInput& input);

}  // namespace vellum::panels
