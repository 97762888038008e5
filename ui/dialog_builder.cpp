/*
 * Builds dialogs by filling one Control at a time from the builder's arguments and handing it to
 * add_control through the Ui's control template, then runs the dialog loop until an accepted
 * answer comes back. Variables of types the controls cannot point at directly (bool, int) get a
 * shadow byte or word kept in the builder. The window's controls point into that shadow, and
 * commit() later copies it back. So the builder, its shadows and the bound variables must outlive
 * both the dialog run and any commit.
 */
#include "ui/dialog_builder.h"

#include <algorithm>
#include <utility>

#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::ui {

namespace {

// The answer run_ok_cancel takes as the Ok button's hot key.
constexpr uint16_t kOk = 'O';

// Keeps only the low 8 bits, so 300 becomes 44 and -1 becomes 255.
uint8_t narrow(int value) {
    return static_cast<uint8_t>(value);
}

}  // namespace

void print_at(Ui& ui, int handle, int col, int row, std::string_view text) {
    set_text_cursor(ui, handle, col, row);
    print_text(ui, handle, text);
}

// Other answers from run_dialog are dropped and the dialog runs again, so `answers` must not be
// empty or this never returns.
uint16_t run_until(Ui& ui, int handle, std::span<const uint16_t> answers) {
    for (;;) {
        const uint16_t answer = run_dialog(ui, handle);
        if (std::find(answers.begin(), answers.end(), answer) != answers.end()) {
            return answer;
        }
    }
}

uint16_t run_until(Ui& ui, int handle, std::initializer_list<uint16_t> answers) {
    return run_until(ui, handle, std::span<const uint16_t>(answers.begin(), answers.size()));
}

DialogBuilder::DialogBuilder(Ui& ui, int handle) : ui_(ui), handle_(handle) {}

// Coordinates are relative to the window's area; with no window for the handle nothing is drawn.
// Width 10 gives 8 inner edge cells plus the two end cells; a width below 2 gives no inner cells.
void DialogBuilder::frame(int x, int y, int width, int height, std::string_view title) {
    const Window* w = window_of(ui_, handle_);
    if (w == nullptr) {
        return;
    }
    const uint8_t attr = w->colours.text;
    const int left = w->area.left + x;
    const int top = w->area.top + y;
    const std::string inner(static_cast<size_t>(std::max(width - 2, 0)), '\xC4');
    put_string_at(ui_, top, left, "\xDA" + inner + "\xBF", attr);
    for (int row = 1; row < height - 1; ++row) {
        put_string_at(ui_, top + row, left, "\xB3", attr);
        put_string_at(ui_, top + row, left + width - 1, "\xB3", attr);
    }
    put_string_at(ui_, top + height - 1, left, "\xC0" + inner + "\xD9", attr);
    // Drawn after the top edge so the title overwrites it from column 2, in the title colour
    // rather than the text colour.
    put_string_at(ui_, top, left + 2, title, w->colours.title);
}

void DialogBuilder::text(int x, int y, std::string_view label) {
    print_at(ui_, handle_, x, y, label);
}

void DialogBuilder::note(int x, int y, int width, int height, std::function<std::string()> lines) {
    add_dialog_note(
        ui_, handle_,
        DialogNote{narrow(x), narrow(y), narrow(width), narrow(height), std::move(lines)});
}

int DialogBuilder::group() {
    return new_group_number(ui_);
}

// Starts from a default Control rather than the Ui's template, so nothing from an earlier control
// carries over. The link fields are set only when a link was given.
Control DialogBuilder::make(uint8_t type, int x, int y, const ControlExtras& extras) const {
    Control c;
    c.type = type;
    c.x = narrow(x);
    c.y = narrow(y);
    c.width = narrow(extras.width);
    c.height = narrow(extras.height);
    c.alignment = extras.alignment;
    c.hotkey = extras.hotkey;
    c.fkey = extras.fkey;
    c.start = extras.start ? 1 : 0;
    c.selectdef = extras.selected ? 1 : 0;
    c.default_value = extras.default_value;
    if (extras.link != kNoLink) {
        c.linked = 1;
        c.linkindex = narrow(extras.link);
    }
    return c;
}

// add_control reads the control from the Ui's template, so the copy must be placed there first;
// its answer (control number or -1) is passed through.
int DialogBuilder::add(const Control& c) {
    ui_.control_template = c;
    return add_control(ui_, handle_);
}

template <typename Copy, typename T>
Copy* DialogBuilder::shadow(T& value, std::deque<Copy>& copies) {
    for (const auto& [variable, copy] : shadows_) {
        if (variable == &value) {
            return static_cast<Copy*>(copy);
        }
    }
    // The deque keeps the new element's address stable as more are added, so the control's pointer
    // and the lambda's captured reference stay valid. An int is narrowed to 16 bits here, and a
    // bool becomes 0 or 1.
    Copy& copy = copies.emplace_back(static_cast<Copy>(value));
    shadows_.emplace_back(&value, &copy);
    // Captures the caller's variable by reference. Writing a byte back to a bool turns any nonzero
    // value into true; writing a word back to an int gives 0 to 65535.
    write_back_.emplace_back([&value, &copy] { value = static_cast<T>(copy); });
    return &copy;
}

int DialogBuilder::choice(uint8_t type, int x, int y, int group, int low, int high,
                          std::string_view label, ControlVar var, const ControlExtras& extras) {
    Control c = make(type, x, y, extras);
    c.gid = narrow(group);
    c.lowlimit = static_cast<uint16_t>(low);
    c.hilimit = static_cast<uint16_t>(high);
    c.name = std::string(label);
    c.var = var;
    return add(c);
}

// `extras` is taken by value, so forcing its width here leaves the caller's copy alone.
int DialogBuilder::numeric(uint8_t input, int x, int y, ControlVar var, int low, int high,
                           int width, int length, ControlExtras extras) {
    extras.width = width;
    Control c = make(kInputField, x, y, extras);
    c.inputtype = input;
    c.lowlimit = static_cast<uint16_t>(low);
    c.hilimit = static_cast<uint16_t>(high);
    c.inputlength = narrow(length);
    c.var = var;
    return add(c);
}

int DialogBuilder::check(int x, int y, std::string_view label, uint8_t& value,
                         ControlExtras extras) {
    return choice(kCheckBox, x, y, 0, 0, 0, label, &value, extras);
}

int DialogBuilder::check(int x, int y, std::string_view label, bool& value, ControlExtras extras) {
    return choice(kCheckBox, x, y, 0, 0, 0, label, shadow(value, bytes_), extras);
}

int DialogBuilder::check(int x, int y, std::string_view label, int& value, ControlExtras extras) {
    return choice(kCheckBox, x, y, 0, 0, 0, label, shadow(value, words_), extras);
}

int DialogBuilder::radio(int x, int y, int group, int low, int high, std::string_view label,
                         uint8_t& value, ControlExtras extras) {
    return choice(kRadioButton, x, y, group, low, high, label, &value, extras);
}

int DialogBuilder::radio(int x, int y, int group, int low, int high, std::string_view label,
                         int& value, ControlExtras extras) {
    return choice(kRadioButton, x, y, group, low, high, label, shadow(value, words_), extras);
}

// Each button covers its value up to one below the next button's value. For {{"Fast", 0}, {"Slow",
// 1}}, Fast covers 0..0 and Slow covers 1..255, so values must ascend. Buttons go on successive
// rows.
int DialogBuilder::radios(int x, int y, std::initializer_list<RadioChoice> buttons, uint8_t& value,
                          ControlExtras extras) {
    const int gid = group();
    int first = -1;
    int row = y;
    const auto* last = buttons.end() - 1;
    for (const auto* it = buttons.begin(); it != buttons.end(); ++it) {
        const int high = it == last ? 255 : (it + 1)->second - 1;
        const int n = radio(x, row++, gid, it->second, high, it->first, value, extras);
        // Holds the first control number that is not -1, so a failed first button does not hide
        // the next.
        if (first < 0) {
            first = n;
        }
    }
    return first;
}

int DialogBuilder::number(int x, int y, uint8_t& value, int low, int high, int width,
                          ControlExtras extras) {
    return numeric(kInputDecimal, x, y, &value, low, high, width, extras.length, extras);
}

int DialogBuilder::number(int x, int y, uint16_t& value, int low, int high, int width,
                          ControlExtras extras) {
    return numeric(kInputDecimal, x, y, &value, low, high, width, extras.length, extras);
}

int DialogBuilder::number(int x, int y, int& value, int low, int high, int width,
                          ControlExtras extras) {
    return numeric(kInputDecimal, x, y, shadow(value, words_), low, high, width, extras.length,
                   extras);
}

// Uses the `length` argument; extras.length is ignored for hex fields.
int DialogBuilder::hex(int x, int y, uint16_t& value, int width, int low, int high, int length,
                       ControlExtras extras) {
    return numeric(kInputHex, x, y, &value, low, high, width, length, extras);
}

int DialogBuilder::hex(int x, int y, uint8_t& value, int width, int low, int high, int length,
                       ControlExtras extras) {
    return numeric(kInputHex, x, y, &value, low, high, width, length, extras);
}

int DialogBuilder::field(int x, int y, int width, std::string& value, int length,
                         ControlExtras extras) {
    extras.width = width;
    Control c = make(kInputField, x, y, extras);
    c.inputtype = extras.utf8 ? kInputUtf8 : kInputText;
    // Lengths below 0 become 0 and lengths above kPathFieldLength are capped at it.
    c.inputlength = static_cast<uint16_t>(std::clamp(length, 0, kPathFieldLength));
    c.var = &value;
    return add(c);
}

int DialogBuilder::item(int x, int y, int group, int index, std::string_view label, uint8_t& value,
                        ControlExtras extras) {
    return choice(kSelectionItem, x, y, group, index, index, label, &value, extras);
}

int DialogBuilder::item(int x, int y, int group, std::string_view label, ControlExtras extras) {
    // With no variable, whether the item starts chosen comes only from extras.selected.
    return choice(kSelectionItem, x, y, group, 0, 0, label, std::monostate{}, extras);
}

int DialogBuilder::buttons(std::initializer_list<std::string_view> labels, int default_button) {
    return button_row(ui_, handle_, labels, default_button);
}

int DialogBuilder::buttons(ButtonSet set, int default_button) {
    return draw_buttons(ui_, handle_, set, default_button);
}

uint16_t DialogBuilder::run_until(std::initializer_list<uint16_t> answers) {
    return ui::run_until(ui_, handle_, answers);
}

bool DialogBuilder::run_ok_cancel() {
    // Cancel's hot key answers Esc.
    const uint16_t answer = run_until({kOk, platform::kKeyEnter, platform::kKeyEsc});
    // Esc returns without commit, so shadowed bool and int variables keep their old values.
    // Nothing bound in place is restored.
    if (answer == platform::kKeyEsc) {
        return false;
    }
    commit();
    return true;
}

// Runs the write-backs in the order the shadows were made. Calling it again simply writes the
// current shadow values again.
void DialogBuilder::commit() {
    for (const auto& write : write_back_) {
        write();
    }
}

}  // namespace vellum::ui
