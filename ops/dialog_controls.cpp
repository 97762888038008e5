#include "ops/dialog_controls.h"

#include "ui/controls.h"
#include "ui/ui.h"

namespace vellum::ops {

void add_field(ui::Ui& ui, int handle, int x, int y, int width, std::string* text, int length) {
    ui::reset_template(ui);
    ui::Control& c = ui.control_template;
    c.type = ui::kInputField;
    c.x = static_cast<std::uint8_t>(x);
    c.y = static_cast<std::uint8_t>(y);
    c.width = static_cast<std::uint8_t>(width);
    c.inputlength = static_cast<std::uint8_t>(length);
    c.var = text;
    ui::add_control(ui, handle);
}

void add_number(ui::Ui& ui, int handle, int x, int y, std::uint16_t* value, int low, int high,
                int width) {
    ui::reset_template(ui);
    ui::Control& c = ui.control_template;
    c.type = ui::kInputField;
    c.inputtype = ui::kInputDecimal;
    c.x = static_cast<std::uint8_t>(x);
    c.y = static_cast<std::uint8_t>(y);
    c.width = static_cast<std::uint8_t>(width);
    c.lowlimit = static_cast<std::uint16_t>(low);
    c.hilimit = static_cast<std::uint16_t>(high);
    c.var = value;
    ui::add_control(ui, handle);
}

void add_check(ui::Ui& ui, int handle, int x, int y, std::string_view label, std::uint8_t* value) {
    ui::reset_template(ui);
    ui::Control& c = ui.control_template;
    c.type = ui::kCheckBox;
    c.x = static_cast<std::uint8_t>(x);
    c.y = static_cast<std::uint8_t>(y);
    c.name = std::string(label);
    c.var = value;
    ui::add_control(ui, handle);
}

}  // namespace vellum::ops
