/*
 * Binds the label and table removal routines to the screen. Their questions are asked in centred
 * yes/no boxes sized to the text, and the row commands apply a removal to the listing's cursor
 * row, mark the project modified after a change and redraw.
 */
#include "disasm/removal_dialogs.h"

#include <algorithm>
#include <string>

#include "disasm/label_removal.h"
#include "disasm/session.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/window.h"

namespace vellum::disasm {
namespace {

// A box of the question's size with Yes and No under the text.
bool ask_yes(ui::Ui& u, const std::string& title, const std::string& text) {
    const int measure = ui::measure_text(text);
    // The box is at least 40 columns wide, with two rows below the text for the answer.
    const int width = std::max(ui::measured_width(measure), 40);
    const int height = ui::measured_height(measure) + 2;
    const int handle = ui::open_window_centred(u, title, width, height, ui::kKindInfo, true);
    if (handle == 0) {
        return false;
    }
    ui::print_text(u, handle, text);
    const std::uint16_t answer = ui::ask_yes_no(u, handle, 0);
    ui::close_window(u, handle);
    // Only 'Y' counts as yes here.
    return answer == 'Y';
}

RemovalQuestion asker(Session& s) {
    // The callable holds the session by reference, so it must not be kept beyond the session's
    // life.
    return [&s](const std::string& title, const std::string& text) {
        return ask_yes(*s.ui, title, text);
    };
}

}  // namespace

bool remove_label(Session& s, std::uint16_t address) {
    return remove_label(s.project, address, asker(s));
}

bool remove_table(Session& s, std::uint16_t address) {
    return remove_table(s.project, address, asker(s));
}

namespace {

// A change marks the project modified; the listing is drawn again either way.
void remove_at_row(Session& s, bool destination, bool (*remove)(Session&, std::uint16_t)) {
    std::uint16_t address = 0;
    // Nothing is drawn when the cursor row has no address to work on.
    if (!cursor_row_address(s, destination, address)) {
        return;
    }
    if (remove(s, address)) {
        s.project.modified = true;
    }
    draw_listing(s);
}

}  // namespace

void remove_label_at_row(Session& s, bool destination) {
    remove_at_row(s, destination, remove_label);
}

void remove_table_at_row(Session& s, bool destination) {
    remove_at_row(s, destination, remove_table);
}

}  // namespace vellum::disasm
