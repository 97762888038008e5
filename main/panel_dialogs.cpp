/*
 * Runs two small modal dialogs. Each one swaps in its own help topic while it is open and puts the
 * caller's topic back on every return path, including a failed window open.
 */
#include "main/panel_dialogs.h"

#include <array>

#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog_builder.h"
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
    // Edits a copy cut to the field length, so Esc leaves the caller's text as it was.
    std::string edited = text.substr(0, kPatternLength);
    const int h = ui::open_window_centred(ui, title, kPatternLength + 4, 4, ui::kKindInfo);
    // A window handle of 0 means the window did not open; the dialog then answers as if cancelled.
    if (h == 0) {
        ui.help = saved;
        return false;
    }
    ui::set_text_cursor(ui, h, 1, 0);
    ui::print_text(ui, h, "Enter wildcard patterns...");
    ui::DialogBuilder b(ui, h);
    b.field(1, 1, kPatternLength, edited, kPatternLength);
    const uint16_t answer = b.run_until({pk::kKeyEnter, pk::kKeyEsc});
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
    // A preselect outside 0..3 falls back to 0, which is "No change".
    uint8_t choice = static_cast<uint8_t>(preselect >= 0 && preselect <= 3 ? preselect : 0);
    ui::DialogBuilder b(ui, h);
    const int group = b.group();
    for (size_t i = 0; i < kItems.size(); ++i) {
        // Four radio rows at column 7, each writing its index into choice when picked.
        b.radio(7, static_cast<int>(i), group, static_cast<int>(i), kItems[i], choice);
    }
    b.buttons(ui::ButtonSet::OkCancel, 0);
    const uint16_t answer = b.run_until({'O', pk::kKeyEnter, pk::kKeyEsc});
    ui::close_window(ui, h);
    ui.help = saved;
    // Esc answers 0, the same as choosing "No change"; any other ending key answers the picked
    // row.
    return answer == pk::kKeyEsc ? 0 : choice;
}

}  // namespace vellum::main
