/*
 * Holds the process-wide clipboard and a dialog that empties it after a Yes answer.
 */
#include "editors/clipboard.h"

#include "platform/key_codes.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace {
constexpr int kBoxWidth = 40;
constexpr int kBoxHeight = 7;
constexpr int kClearedDuration = 500;
}  // namespace

// A function-local static, built on first call and kept until exit, so every editor gets the same
// object.
Clipboard& shared_clipboard() {
    static Clipboard clipboard;
    return clipboard;
}

int clear_clipboard(ui::Ui& ui, Clipboard& clipboard) {
    if (clipboard.empty()) {
        return 0;
    }
    const int h =
        ui::open_window_centred(ui, " Clear Clipboard ", kBoxWidth, kBoxHeight, ui::kKindInfo);
    // If the window cannot be opened, the clipboard is kept and 0 is returned.
    if (h == 0) {
        return 0;
    }
    ui::print_text(ui, h, std::string("\n") + ui::kMarkup + "CDo you want to clear the clipboard?");
    const std::uint16_t answer = ui::ask_yes_no(ui, h, 1);
    ui::close_window(ui, h);
    if (answer != 'Y') {
        return 0;
    }
    ui::trace(ui, 0, "Clearing clipboard", "Misc2");
    // reset also releases the storage and returns the format to text.
    clipboard.reset();
    ui::info_box(ui, std::string(1, ui::kMarkup) + "CClipboard cleared!", kClearedDuration);
    return 1;
}

}  // namespace vellum::editors
