// The one way to put a dialog together: frames, text and typed controls added
// to an open window in the order they are drawn, and run_until, the loop that
// runs the dialog until one of the answers that end it.
//
// A dialog reads like its layout:
//
//     DialogBuilder b(ui, handle);
//     b.text(1, 0, "Name:");
//     b.field(7, 0, 20, name, 17);
//     const int log = b.check(1, 2, "Write a log", write_log);     // bool&
//     b.field(5, 3, 30, log_path, 256, {.link = log});            // off with the box
//     b.radios(1, 5, {{"Fast", 0}, {"Slow", 1}}, speed);          // uint8_t&
//     b.buttons(ButtonSet::OkCancel, 0);
//     if (b.run_ok_cancel()) { ... }
//
// Bindings: `uint8_t`, `uint16_t` and `std::string` variables are edited in
// place while the dialog runs (dependent controls and live previews read
// them). `bool` and `int` variables are edited in a shadow the builder keeps
// and written back by commit() (run_ok_cancel commits on Ok), so Esc leaves
// them as they were. The builder must live until the dialog has ended.
#pragma once

#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/control.h"
#include "ui/message_boxes.h"

namespace vellum::ui {

// The length of a field that holds a host path: a path the file system
// takes is never cut when it is offered or typed.
inline constexpr int kPathFieldLength = PATH_MAX;

struct Ui;

// Text at a column and row of a window's text area.
void print_at(Ui& ui, int handle, int col, int row, std::string_view text);

// Runs the dialog until it answers one of `answers`, and returns that answer.
uint16_t run_until(Ui& ui, int handle, std::span<const uint16_t> answers);
uint16_t run_until(Ui& ui, int handle, std::initializer_list<uint16_t> answers);

inline constexpr int kNoLink = -1;

// What a control may have beyond its place, label and variable.
struct ControlExtras {
    int link = kNoLink;   // disabled while that check box is off / radio button not chosen
    uint16_t hotkey = 0;  // the key that acts on it
    uint16_t fkey = 0;    // a function key that acts on it
    bool start = false;   // takes the focus when the dialog starts
    int width = 0;        // 0: the width add_control works out
    int height = 0;       // 0: one row
    uint8_t alignment = kAlignDefault;
    uint16_t default_value = 0;  // what an emptied number field takes
    bool selected = false;       // an item without a variable: chosen from the start
    int length = 0;              // a number field: characters typed at the most, plus one
    bool utf8 = false;           // a text field holding a host name as UTF-8 (kInputUtf8)
};

// One radio button of a run: its label and the value it stands for.
using RadioChoice = std::pair<const char*, int>;

class DialogBuilder {
  public:
    DialogBuilder(Ui& ui, int handle);
    DialogBuilder(const DialogBuilder&) = delete;
    DialogBuilder& operator=(const DialogBuilder&) = delete;

    int handle() const { return handle_; }
    Ui& ui() { return ui_; }

    // A single-line group frame with its title in the top edge.
    void frame(int x, int y, int width, int height, std::string_view title);
    void text(int x, int y, std::string_view label);
    // Text that follows the controls, `width` by `height` cells: `lines` (apart
    // by '\n') is asked again whenever a check box, radio button or item
    // changes, so it reads the variables bound in place (uint8_t, uint16_t).
    void note(int x, int y, int width, int height, std::function<std::string()> lines);
    // A fresh group number for a run of radio buttons or push buttons.
    int group();

    // Every control answers its number in the window (for `link`), or -1.
    int check(int x, int y, std::string_view label, uint8_t& value, ControlExtras extras = {});
    int check(int x, int y, std::string_view label, bool& value, ControlExtras extras = {});
    int check(int x, int y, std::string_view label, int& value, ControlExtras extras = {});

    // One radio button of `group`: chosen while the value is low..high.
    int radio(int x, int y, int group, int low, int high, std::string_view label, uint8_t& value,
              ControlExtras extras = {});
    int radio(int x, int y, int group, int low, int high, std::string_view label, int& value,
              ControlExtras extras = {});
    // A radio button standing for one value.
    template <typename T>
    int radio(int x, int y, int group, int index, std::string_view label, T& value,
              ControlExtras extras = {}) {
        return radio(x, y, group, index, index, label, value, extras);
    }
    // A run of radio buttons in a new group, one below the other; the last
    // stands for every value from its own up to 255. Answers the first.
    int radios(int x, int y, std::initializer_list<RadioChoice> buttons, uint8_t& value,
               ControlExtras extras = {});

    // A decimal field kept within low..high, `width` cells wide.
    int number(int x, int y, uint8_t& value, int low, int high, int width,
               ControlExtras extras = {});
    int number(int x, int y, uint16_t& value, int low, int high, int width,
               ControlExtras extras = {});
    int number(int x, int y, int& value, int low, int high, int width, ControlExtras extras = {});
    // A decimal field after its label, with a default: a value outside
    // low..high is set to it before the field shows.
    template <typename T>
    int number(int x, int y, std::string_view label, T& value, int low, int high, int def,
               int width = 3, ControlExtras extras = {}) {
        if (value < low || value > high)
            value = static_cast<T>(def);
        int field_x = x;
        if (!label.empty()) {
            text(x, y, label);
            field_x = x + static_cast<int>(label.size()) + 1;
        }
        extras.default_value = static_cast<uint16_t>(def);
        return number(field_x, y, value, low, high, width, extras);
    }
    // A hexadecimal field, `length` - 1 digits typed at the most (0: no limit).
    int hex(int x, int y, uint16_t& value, int width = 4, int low = 0, int high = 0xFFFF,
            int length = 0, ControlExtras extras = {});
    int hex(int x, int y, uint8_t& value, int width = 2, int low = 0, int high = 0xFF,
            int length = 0, ControlExtras extras = {});
    // A text field holding up to `length` - 1 characters (CP437 bytes, or
    // UTF-8 characters with `utf8`); at most kPathFieldLength.
    int field(int x, int y, int width, std::string& value, int length, ControlExtras extras = {});

    // An item of a selection list: chosen while the value is `index`.
    int item(int x, int y, int group, int index, std::string_view label, uint8_t& value,
             ControlExtras extras = {});
    // A selection item without a variable (a list the caller keeps).
    int item(int x, int y, int group, std::string_view label, ControlExtras extras = {});

    // A row of push buttons on the last row; `default_button` counts from 0.
    int buttons(std::initializer_list<std::string_view> labels, int default_button);
    int buttons(ButtonSet set, int default_button);

    // Runs until one of `answers`; the answer.
    uint16_t run_until(std::initializer_list<uint16_t> answers);
    // Runs until Ok, Enter, or Cancel or Esc (both answer Esc); commits and
    // answers true on Ok or Enter.
    bool run_ok_cancel();
    // Writes the shadows of bool and int variables back.
    void commit();

  private:
    int add(const Control& c);
    Control make(uint8_t type, int x, int y, const ControlExtras& extras) const;
    // The shadow of a bool (a byte) or an int (a word), made on first use.
    template <typename Copy, typename T>
    Copy* shadow(T& value, std::deque<Copy>& copies);
    int choice(uint8_t type, int x, int y, int group, int low, int high, std::string_view label,
               ControlVar var, const ControlExtras& extras);
    int numeric(uint8_t input, int x, int y, ControlVar var, int low, int high, int width,
                int length, ControlExtras extras);

    Ui& ui_;
    int handle_;
    // Stable addresses: the window's controls point into these.
    std::deque<uint8_t> bytes_;
    std::deque<uint16_t> words_;
    // One shadow a variable, however many controls show it.
    std::vector<std::pair<const void*, void*>> shadows_;
    std::vector<std::function<void()>> write_back_;
};

}  // namespace vellum::ui
