/*
 * Adds single controls to a window through the Ui's control template, each taking a raw pointer to
 * caller-owned storage that must stay alive while the dialog runs. Each function resets the
 * template first so fields from the previous control are cleared, sets only its own fields, and
 * discards add_control's answer.
 */
#include "ui/dialog_builders.h"

#include "ui/controls.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::ui {

void add_field(Ui& ui, int handle, int x, int y, int width, std::string* text, int length) {
    reset_template(ui);
    Control& c = ui.control_template;
    c.type = kInputField;
    c.x = static_cast<std::uint8_t>(x);
    c.y = static_cast<std::uint8_t>(y);
    c.width = static_cast<std::uint8_t>(width);
    // Kept in 8 bits, so only lengths 0 to 255 pass through unchanged.
    c.inputlength = static_cast<std::uint8_t>(length);
    c.var = text;
    add_control(ui, handle);
}

void add_number(Ui& ui, int handle, int x, int y, std::uint16_t* value, int low, int high,
                int width) {
    reset_template(ui);
    Control& c = ui.control_template;
    c.type = kInputField;
    c.inputtype = kInputDecimal;
    c.x = static_cast<std::uint8_t>(x);
    c.y = static_cast<std::uint8_t>(y);
    c.width = static_cast<std::uint8_t>(width);
    c.lowlimit = static_cast<std::uint16_t>(low);
    c.hilimit = static_cast<std::uint16_t>(high);
    c.var = value;
    add_control(ui, handle);
}

void add_check(Ui& ui, int handle, int x, int y, std::string_view label, std::uint8_t* value) {
    reset_template(ui);
    Control& c = ui.control_template;
    c.type = kCheckBox;
    c.x = static_cast<std::uint8_t>(x);
    c.y = static_cast<std::uint8_t>(y);
    c.name = std::string(label);
    c.var = value;
    add_control(ui, handle);
}

// The low and high limits are both `index`, so the button is chosen only while the value equals it
// exactly.
void add_radio(Ui& ui, int handle, int x, int y, int group, int index, std::string_view label,
               std::uint8_t* value, std::uint16_t hotkey) {
    reset_template(ui);
    Control& c = ui.control_template;
    c.type = kRadioButton;
    c.x = static_cast<std::uint8_t>(x);
    c.y = static_cast<std::uint8_t>(y);
    c.gid = static_cast<std::uint8_t>(group);
    c.lowlimit = static_cast<std::uint16_t>(index);
    c.hilimit = static_cast<std::uint16_t>(index);
    c.name = std::string(label);
    c.var = value;
    c.hotkey = hotkey;
    add_control(ui, handle);
}

}  // namespace vellum::ui
