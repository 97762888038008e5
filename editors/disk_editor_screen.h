#pragma once
// What the BAM and sector editors share on the screen: the function-key bar
// they show while they run (put back as it was afterwards) and their questions.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/key_codes.h"
#include "ui/commands.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/ui.h"

namespace vellum::editors {

// The menus of the BAM and error byte editors: "File", the editor's own, "Misc".
constexpr std::array<ui::MenuTitle, 3> disk_editor_menus(std::string_view own, ui::HelpPlace help) {
    return {{{"File", help}, {own, help}, {"Misc", help}}};
}

// Their F10 "Quit" (and Esc), the first item of "File".
template <class Handler>
constexpr ui::CommandEntry<Handler> disk_editor_quit(Handler leave, ui::HelpPlace help) {
    return {.command = platform::kKeyF10,
            .keys = {platform::kKeyEsc},
            .fkey = {ui::kSetPlain, 10, "F10", "Quit"},
            .menu = ui::item(1, "e^Xit", "F10"),
            .help = help,
            .handler = leave};
}

// "÷C" and the text.
std::string centred_text(std::string_view text);

// Shows the bar (option 28 on) for the editor's life with its keys; the bar,
// the option and the key table come back when it goes.
class EditorKeyBar {
  public:
    // Defines the cells on a cleared bar.
    using DefineKeys = std::function<void(ui::Ui&)>;

    EditorKeyBar(ui::Ui& ui, DefineKeys define_keys);
    // The cells of a screen's command table.
    template <class Handler>
    EditorKeyBar(ui::Ui& ui, std::span<const ui::CommandEntry<Handler>> table, bool view_only)
        : EditorKeyBar(
              ui, [table, view_only](ui::Ui& u) { ui::define_command_keys(u, table, view_only); }) {
    }
    ~EditorKeyBar();
    EditorKeyBar(const EditorKeyBar&) = delete;
    EditorKeyBar& operator=(const EditorKeyBar&) = delete;
    // Defines the keys again (after another editor changed them) and draws.
    void redefine();
    // Gives the bar's rows to the screen until the end (an open bar comes
    // back then).
    void hide();

  private:
    ui::Ui& ui_;
    DefineKeys define_keys_;
    std::array<std::array<ui::FunctionKey, ui::kFkeysPerSet>, ui::kFkeySets> saved_keys_;
    std::uint8_t saved_option_;
    bool opened_;
    bool hidden_ = false;
};

// A titled question box: a line feed, the centred text, the buttons. Answers
// 'Y', 'N' or Esc.
std::uint16_t ask_titled(ui::Ui& ui, std::string_view title, std::string_view text,
                         ui::ButtonSet buttons, int default_button = 0, int width = 44);

// Clears the rows above the bar and draws the title row: 0xFE at the left, the
// centred title.
void draw_editor_title(ui::Ui& ui, std::string_view title);
// A menu request runs the editor's menu bar; a left click on the function-key
// bar takes that key. Answers the command chosen, or 0.
std::uint16_t chosen_command(ui::Ui& ui, std::uint16_t event, void (*build_menus)(ui::MenuTable&));

// Rows above the function-key bar.
int editor_rows(ui::Ui& ui);

}  // namespace vellum::editors
