#include "ops/dialog_controls.h"

#include "ui/controls.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::ops {

std::string joined_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i > 0 ? "\n" : "") + lines[i];
    }
    return text;
}

void print_at(ui::Ui& ui, int handle, int col, int row, std::string_view text) {
    ui::set_text_cursor(ui, handle, col, row);
    ui::print_text(ui, handle, text);
}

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

void add_radio(ui::Ui& ui, int handle, int x, int y, int group, int index, std::string_view label,
               std::uint8_t* value, std::uint16_t hotkey) {
    ui::reset_template(ui);
    ui::Control& c = ui.control_template;
    c.type = ui::kRadioButton;
    c.x = static_cast<std::uint8_t>(x);
    c.y = static_cast<std::uint8_t>(y);
    c.gid = static_cast<std::uint8_t>(group);
    c.lowlimit = static_cast<std::uint16_t>(index);
    c.hilimit = static_cast<std::uint16_t>(index);
    c.name = std::string(label);
    c.var = value;
    c.hotkey = hotkey;
    ui::add_control(ui, handle);
}

}  // namespace vellum::ops
