// The standard message boxes: attention box, file message box, timed info
// box, the button-set questions and the fixed warning boxes. Answers are key
// codes: the upper-case hot letter of the button ('O', 'Y', 'N') or Esc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellum::ui {

struct Ui;

enum class ButtonSet { Ok, OkCancel, YesCancel, YesNo, YesNoCancel, YesNoAllCancel };

// `default_button` counts from 0, left to right.
uint16_t attention_box(Ui& ui, std::string_view text, int buttons = 1, int default_button = 0);
uint16_t file_message_box(Ui& ui, std::string_view text, std::string_view file_name,
                          int buttons = 1, int default_button = 0);
// Shows the text for duration / 35 clock ticks, then closes.
void info_box(Ui& ui, std::string_view text, int duration);

// Draws a button set into an open window; answers the first button's number.
int draw_buttons(Ui& ui, int handle, ButtonSet set, int default_button);
// Draws a button set into an open window and runs the dialog; Cancel answers Esc.
uint16_t ask_buttons(Ui& ui, int handle, ButtonSet set, int default_button);
inline uint16_t ask_ok(Ui& ui, int handle) {
    return ask_buttons(ui, handle, ButtonSet::Ok, 0);
}
inline uint16_t ask_ok_cancel(Ui& ui, int handle, int default_button) {
    return ask_buttons(ui, handle, ButtonSet::OkCancel, default_button);
}
inline uint16_t ask_yes_cancel(Ui& ui, int handle, int default_button) {
    return ask_buttons(ui, handle, ButtonSet::YesCancel, default_button);
}
inline uint16_t ask_yes_no(Ui& ui, int handle, int default_button) {
    return ask_buttons(ui, handle, ButtonSet::YesNo, default_button);
}
inline uint16_t ask_yes_no_cancel(Ui& ui, int handle, int default_button) {
    return ask_buttons(ui, handle, ButtonSet::YesNoCancel, default_button);
}

// The file name as the file message box shows it in a box of `width` columns.
std::string shorten_file_name(std::string_view name, int width);

// Fixed boxes.
uint16_t read_only_file_box(Ui& ui);
uint16_t dos_binary_only_box(Ui& ui, std::string_view feature_name);
uint16_t wipe_warning_box(Ui& ui);                                  // 'Y' or Esc
uint16_t write_protected_box(Ui& ui, std::string_view drive_text);  // 'O' or Esc
uint16_t cancel_operation_box(Ui& ui);                              // Esc to cancel, 'N' to go on
// " File Exists! ": 'Y', 'N', 'A' (overwrite this and every later one) or
// Esc (Cancel); "All" starts selected, so Enter answers 'A'.
uint16_t ask_file_exists(Ui& ui, std::string_view file_name);

}  // namespace vellum::ui
