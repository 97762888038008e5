// One dialog control and the per-window dialog state. The control's fields keep
// the program's own short lower-case names (`var` is its var pointer); the
// caller's variable is edited in place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace vellum::ui {

enum ControlType : uint8_t {
    kPushButton = 1,
    kSelectionItem = 2,
    kInputField = 3,
    kCheckBox = 4,
    kRadioButton = 5,
    kMarkedItem = 6,
};

// kInputUtf8: text kept as UTF-8 (a host name), one cell per character; a
// plain text field holds CP437 bytes.
enum InputType : uint8_t { kInputText = 0, kInputDecimal = 1, kInputHex = 2, kInputUtf8 = 3 };

enum LabelAlignment : uint8_t {
    kAlignLeft = 0,
    kAlignCentre = 1,
    kAlignRight = 2,
    kAlignDefault = 3,
};

// The caller's variable: a byte, a word or a string.
using ControlVar = std::variant<std::monostate, uint8_t*, uint16_t*, std::string*>;

inline constexpr int kMaxControls = 256;  // 16 blocks of 16 per window
inline constexpr int kMaxLabel = 76;
inline constexpr uint8_t kNoFocus = 255;
// Owner of a group number taken while no window was open.
inline constexpr uint8_t kGroupOwnerNone = 255;

struct Control {
    uint8_t type = kPushButton;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t width = 0;
    uint8_t gid = 0;
    uint8_t inputtype = kInputText;
    uint8_t varsize = 0;
    uint8_t selectdef = 0;
    uint16_t lowlimit = 0;
    uint16_t hilimit = 0;
    uint16_t default_value = 0;  // the record's `default` (a keyword in C++)
    uint8_t start = 0;
    ControlVar var;
    uint16_t inputlength = 0;  // a path field takes a whole host path
    uint8_t taborder = 0;
    uint8_t height = 1;
    uint8_t alignment = kAlignDefault;
    uint16_t fkey = 0;
    uint16_t hotkey = 0;
    uint8_t linked = 0;
    uint8_t linkindex = 0;
    uint8_t disabled = 0;
    uint8_t namex = 0;
    uint8_t namey = 0;
    std::string name;
};

// Text of the dialog's own that follows its controls (what a choice will do,
// in words): drawn again whenever a check box, radio button or item changes.
struct DialogNote {
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t width = 0;
    uint8_t height = 1;
    std::function<std::string()> text;  // lines apart by '\n'
};

// Dialog bookkeeping of one window.
struct DialogState {
    std::vector<Control> controls;
    uint8_t focus = kNoFocus;
    int press_control = -1;
    int release_control = -1;
    // Extra flags of the window kind: Left/Right, right presses and presses
    // outside go back to the caller; one click counts as a double click;
    // moving the pointer over a control focuses it.
    bool menu_style = false;
    bool single_click_activates = false;
    bool hover_focus = false;
    // A hot key of a control other than a push button acts on it and then
    // answers the dialog with that key.
    bool hot_keys_answer = false;
    // The input field being edited and its text while it is edited.
    int editing = -1;
    std::string edit_text;
    int edit_scroll = 0;  // cells scrolled out at the left
    std::vector<DialogNote> notes;
};

// Reads a number variable (byte or word); 0 when none is attached.
uint16_t control_value(const Control& control);
// Stores into a number variable, cut to the variable's size.
void set_control_value(Control& control, uint16_t value);

}  // namespace vellum::ui
