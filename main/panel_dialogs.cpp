#include "main/panel_dialogs.h"

#include <array>

#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::main {

namespace {

namespace pk = platform;

constexpr int kSelectHelpTopic = 75;
constexpr int kMiniStatusHelpTopic = 62;

}  // namespace

bool ask_patterns(ui::Ui& ui, std::string_view title, std::string& text) {
    const ui::HelpContext saved = ui.help;
    ui.help = ui::HelpContext{kSelectHelpTopic, 0};
    std::string edited = text.substr(0, kPatternLength);
    const int h = ui::open_window_centred(ui, title, kPatternLength + 4, 4, ui::kKindInfo);
    if (h == 0) {
        ui.help = saved;
        return false;
    }
    ui::set_text_cursor(ui, h, 1, 0);
    ui::print_text(ui, h, "Enter wildcard patterns...");
    ui::reset_template(ui);
    ui::Control& field = ui.control_template;
    field.type = ui::kInputField;
    field.x = 1;
    field.y = 1;
    field.width = kPatternLength;
    field.inputlength = kPatternLength;
    field.var = &edited;
    ui::add_control(ui, h);
    uint16_t answer = 0;
    do {
        answer = ui::run_dialog(ui, h);
    } while (answer != pk::kKeyEnter && answer != pk::kKeyEsc);
    ui::close_window(ui, h);
    ui.help = saved;
    if (answer == pk::kKeyEsc) {
        return false;
    }
    text = edited;
    return true;
}

int mini_status_dialog(ui::Ui& ui, int preselect) {
    static constexpr std::array<const char*, 4> kItems = {"No change", "Brief", "Full", "Off"};
    const ui::HelpContext saved = ui.help;
    ui.help = ui::HelpContext{kMiniStatusHelpTopic, 0};
    const int h = ui::open_window_centred(ui, " Change Mini-Status ", 30, 9, ui::kKindInfo, true);
    if (h == 0) {
        ui.help = saved;
        return 0;
    }
    uint8_t choice = static_cast<uint8_t>(preselect >= 0 && preselect <= 3 ? preselect : 0);
    const int group = ui::new_group_number(ui);
    for (size_t i = 0; i < kItems.size(); ++i) {
        ui::reset_template(ui);
        ui::Control& c = ui.control_template;
        c.type = ui::kRadioButton;
        c.x = 7;
        c.y = static_cast<uint8_t>(i);
        c.gid = static_cast<uint8_t>(group);
        c.lowlimit = static_cast<uint16_t>(i);
        c.hilimit = static_cast<uint16_t>(i);
        c.name = kItems[i];
        c.var = &choice;
        ui::add_control(ui, h);
    }
    uint16_t answer = ui::ask_ok_cancel(ui, h, 0);
    while (answer != 'O' && answer != pk::kKeyEnter && answer != pk::kKeyEsc) {
        answer = ui::run_dialog(ui, h);
    }
    ui::close_window(ui, h);
    ui.help = saved;
    return answer == pk::kKeyEsc ? 0 : choice;
}

}  // namespace vellum::main
