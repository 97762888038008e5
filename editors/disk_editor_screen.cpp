/*
 * Shared screen pieces of the BAM and sector editors. EditorKeyBar records the key table, the
 * key-bar option and whether the bar was closed, forces the bar on with its own keys, and puts all
 * three back in its destructor. ask_titled and chosen_command turn a window or an event into a key
 * code, and draw_editor_title paints the rows that editor_rows leaves above the bar.
 */
#include "editors/disk_editor_screen.h"

#include <algorithm>
#include <utility>

#include "formats/prompter.h"
#include "loader/option_index.h"
#include "ui/fkey_bar.h"
#include "ui/printer.h"
#include "ui/window.h"

namespace vellum::editors {

std::string centred_text(std::string_view text) {
    return std::string(1, formats::kMarkup) + "C" + std::string(text);
}

EditorKeyBar::EditorKeyBar(ui::Ui& ui, DefineKeys define_keys)
    : ui_(ui),
      define_keys_(std::move(define_keys)),
      saved_keys_(ui.fkeys.keys),
      saved_option_(ui.options[loader::Option::KeyBar]),
      opened_(!ui.fkeys.open) {
    // The option stays forced to 1 for the bar's life; the destructor puts the saved value back.
    ui.options[loader::Option::KeyBar] = 1;
    if (opened_) {
        ui::open_function_key_bar(ui);
    }
    redefine();
}

EditorKeyBar::~EditorKeyBar() {
    // Opened here and still shown: close it. Opened here and hidden: already closed. Open before
    // and hidden: reopen it. Open before and shown: leave it.
    if (opened_ && !hidden_) {
        ui::close_function_key_bar(ui_);
    }
    if (hidden_ && !opened_) {
        ui::open_function_key_bar(ui_);
    }
    ui_.options[loader::Option::KeyBar] = saved_option_;
    ui_.fkeys.keys = saved_keys_;
    ui_.fkeys.last_set = 0;
}

void EditorKeyBar::hide() {
    if (ui_.fkeys.open) {
        ui::close_function_key_bar(ui_);
    }
    hidden_ = true;
}

void EditorKeyBar::redefine() {
    // Every cell of every set is blanked first, so keys another editor defined do not survive
    // beside the ones define_keys_ sets.
    for (int set = 1; set <= ui::kFkeySets; ++set) {
        for (int key = 1; key <= ui::kFkeysPerSet; ++key) {
            ui::define_function_key(ui_, set, key, "", "", 0);
        }
    }
    define_keys_(ui_);
    ui_.fkeys.last_set = 0;
    ui::draw_function_key_bar(ui_, true);
}

std::uint16_t ask_titled(ui::Ui& ui, std::string_view title, std::string_view text,
                         ui::ButtonSet buttons, int default_button, int width) {
    const int h = ui::open_window_centred(ui, title, width, 7, ui::kKindInfo);
    // When no window opens, the question answers Esc, as a cancel would.
    if (h == 0) {
        return platform::kKeyEsc;
    }
    ui::print_text(ui, h, "\n" + centred_text(text));
    const std::uint16_t answer = ui::ask_buttons(ui, h, buttons, default_button);
    ui::close_window(ui, h);
    return answer;
}

std::uint16_t chosen_command(ui::Ui& ui, std::uint16_t event, void (*build_menus)(ui::MenuTable&)) {
    if (event == platform::kEventMenuRequest) {
        ui::MenuTable table;
        build_menus(table);
        return ui::run_menu_bar(ui, table, ui::kMenuStartClosed, 0, false);
    }
    if (event == platform::kEventMouse && ui.mouse.button == 1 &&
        ui::mouse_on_function_key_bar(ui)) {
        const std::uint16_t code = ui::function_key_bar_click(ui);
        // A click on the bar that hits no key comes back as kEventMouse and is reported as no
        // command.
        return code == platform::kEventMouse ? 0 : code;
    }
    return 0;
}

int editor_rows(ui::Ui& ui) {
    // An open bar takes two rows, so 25 screen rows give 23; the result is never below 1.
    return std::max(1, ui::screen(ui).rows() - (ui.fkeys.open ? 2 : 0));
}

void draw_editor_title(ui::Ui& ui, std::string_view title) {
    const int cols = ui::screen(ui).cols();
    const std::string blank(static_cast<std::size_t>(cols), ' ');
    const std::uint8_t data = ui::colour(ui, ui::kEditorDataColour);
    for (int r = 1; r < editor_rows(ui); ++r) {
        ui::put_string_at(ui, r, 0, blank, data);
    }
    const std::uint8_t colour = ui::colour(ui, ui::kEditorTitleColour);
    ui::put_string_at(ui, 0, 0, blank, colour);
    ui::put_string_at(ui, 0, (cols - static_cast<int>(title.size())) / 2, title, colour);
    ui::put_string_at(ui, 0, 0, "\xFE", colour);
}

}  // namespace vellum::editors
