/*
 * Builds each window's dialog controls from the Ui's shared control template, and draws them from
 * the caller's variables. add_control copies the template and fills in what was left zero: height,
 * variable size, width, box label position and selection. It then records the group owner, appends
 * the record, may take focus, renumbers the tab stops, sets the disabled flag and draws the
 * control. button_row calls add_control once per button by rewriting the template, and puts the
 * caller's template back at the end. Linked controls and notes are refreshed together, and
 * release_controls clears the dialog and frees the window's group numbers.
 */
#include "ui/controls.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/cp437.h"
#include "ui/ui.h"

namespace vellum::ui {

namespace {

// Cuts in two stages: first to kMaxLabel, ending in "..." (73 characters plus the dots make 76),
// then to `width` when it is positive. A 10-character label with width 8 keeps 5 characters plus
// "...". With width 3 or less the text is cut bare, with no dots. Width 0 skips the second stage.
std::string cut_label(std::string_view text, int width) {
    std::string s(text);
    if (s.size() > static_cast<size_t>(kMaxLabel)) {
        s = s.substr(0, kMaxLabel - 3) + "...";
    }
    if (width > 0 && s.size() > static_cast<size_t>(width)) {
        s = width > 3 ? s.substr(0, static_cast<size_t>(width - 3)) + "..."
                      : s.substr(0, static_cast<size_t>(width));
    }
    return s;
}

bool has_box(const Control& c) {
    // These two draw a three-cell box at x, so their label starts at x + 4 and its room is width −
    // 4.
    return c.type == kCheckBox || c.type == kRadioButton;
}

// A hilimit below lowlimit is raised to lowlimit. With lowlimit 3 and hilimit 0, only the value 3
// is in the limits.
bool in_limits(const Control& c, uint16_t value) {
    const uint16_t high = std::max(c.hilimit, c.lowlimit);
    return value >= c.lowlimit && value <= high;
}

// Label column inside the label room of a check box or radio button.
void place_box_label(Control& c) {
    // A label longer than its room gets offset 0. Example: width 20 and a 6-character name give
    // room 16; centred, that is offset 5, so namex = x + 9. namey is the middle row, and the upper
    // middle for an even height: height 4 gives row y + 1.
    const int room = std::max(c.width - 4, 0);
    const int len = static_cast<int>(c.name.size());
    int offset = 0;
    if (c.alignment == kAlignCentre) {
        offset = std::max((room - len) / 2, 0);
    } else if (c.alignment == kAlignRight) {
        offset = std::max(room - len, 0);
    }
    c.namex = static_cast<uint8_t>(c.x + 4 + offset);
    c.namey = static_cast<uint8_t>(c.y + (std::max<int>(c.height, 1) - 1) / 2);
}

// Every input field and check box gets a stop of its own. A run of radio buttons with the same gid
// shares one stop, and any other control shares a stop with a directly preceding control of the
// same type. Example: button, button, check box, radio g1, radio g1, radio g2 gives stops 1, 1, 2,
// 3, 3, 4. Each stop depends only on its predecessor, so renumbering after each add leaves earlier
// stops unchanged.
void compute_tab_stops(DialogState& d) {
    int stop = 0;
    for (size_t i = 0; i < d.controls.size(); ++i) {
        Control& c = d.controls[i];
        if (i == 0) {
            ++stop;
        } else {
            const Control& prev = d.controls[i - 1];
            switch (c.type) {
                case kInputField:
                case kCheckBox:
                    ++stop;
                    break;
                case kRadioButton:
                    if (c.gid != prev.gid || prev.type != kRadioButton) {
                        ++stop;
                    }
                    break;
                default:
                    if (c.type != prev.type) {
                        ++stop;
                    }
                    break;
            }
        }
        c.taborder = static_cast<uint8_t>(std::min(stop, 255));
    }
}

// A linked control is disabled when its parent check box reads 0, or when its parent radio
// button's variable lies outside that button's limits (another choice is made). Any other parent
// type, or a linkindex not yet present in the list, leaves it enabled.
bool compute_disabled(const DialogState& d, const Control& c) {
    if (!c.linked || c.linkindex >= d.controls.size()) {
        return false;
    }
    const Control& parent = d.controls[c.linkindex];
    if (parent.type == kCheckBox) {
        return control_value(parent) == 0;
    }
    if (parent.type == kRadioButton) {
        return !in_limits(parent, control_value(parent));
    }
    return false;
}

}  // namespace

uint16_t control_value(const Control& control) {
    // A null pointer reads as 0, the same as no variable; a string variable reads as 0 too.
    if (const auto* p = std::get_if<uint8_t*>(&control.var); p != nullptr && *p != nullptr) {
        return **p;
    }
    if (const auto* p = std::get_if<uint16_t*>(&control.var); p != nullptr && *p != nullptr) {
        return **p;
    }
    return 0;
}

void set_control_value(Control& control, uint16_t value) {
    // A byte variable keeps the low 8 bits, so 0x1234 stores 0x34. A string variable or a missing
    // one is left untouched.
    if (auto* p = std::get_if<uint8_t*>(&control.var); p != nullptr && *p != nullptr) {
        **p = static_cast<uint8_t>(value & 0xFF);
    } else if (auto* p = std::get_if<uint16_t*>(&control.var); p != nullptr && *p != nullptr) {
        **p = value;
    }
}

std::string input_field_text(const Control& c) {
    // A string variable is shown as it stands; only number variables are formatted.
    if (const auto* p = std::get_if<std::string*>(&c.var); p != nullptr && *p != nullptr) {
        return **p;
    }
    char buf[16];
    const unsigned value = control_value(c);
    // Hex uses two digits for a byte and four otherwise, so 300 in a word field shows "012C". A
    // varsize of 0 also gets four digits.
    if (c.inputtype == kInputHex) {
        std::snprintf(buf, sizeof buf, c.varsize == 1 ? "%2.2X" : "%4.4X", value);
    } else {
        std::snprintf(buf, sizeof buf, "%u", value);
    }
    return buf;
}

std::string input_field_cells(const Control& c, std::string_view text) {
    // Only UTF-8 text needs converting; other fields already hold one byte per cell.
    return c.inputtype == kInputUtf8 ? platform::utf8_to_cp437_cells(text) : std::string(text);
}

std::size_t input_field_cell(const Control& c, std::string_view text, std::size_t offset) {
    // The offset is clamped to the text. For UTF-8, the characters before it are counted, so a
    // two-byte character moves the cell by one.
    const std::string_view before = text.substr(0, std::min(offset, text.size()));
    return c.inputtype == kInputUtf8 ? platform::utf8_character_count(before) : before.size();
}

void reset_template(Ui& ui) {
    ui.control_template = Control{};
}

// Only a copy of the template is changed, so callers can add several similar controls by changing
// just the differing template fields between calls.
int add_control(Ui& ui, int handle) {
    Window* w = window_of(ui, handle);
    if (w == nullptr) {
        return -1;
    }
    DialogState& d = w->dialog;
    if (d.controls.size() >= static_cast<size_t>(kMaxControls)) {
        return -1;
    }
    Control c = ui.control_template;
    // Width 0 here applies only the 76-cell cut; drawing cuts to the final width.
    c.name = cut_label(c.name, 0);
    if (c.height == 0) {
        c.height = 1;
    }
    // The size is inferred from the pointer type when left 0; string variables keep 0.
    if (c.varsize == 0) {
        if (std::holds_alternative<uint8_t*>(c.var)) {
            c.varsize = 1;
        } else if (std::holds_alternative<uint16_t*>(c.var)) {
            c.varsize = 2;
        }
    }
    // A field of width 0 runs to the right edge of the window area, clamped to 1–255: area width
    // 40 and x 10 give 30. Labelled controls fit their label plus the 4 box cells, and anything
    // else gets 3.
    if (c.width == 0) {
        if (c.type == kInputField) {
            c.width = static_cast<uint8_t>(std::clamp(w->area.width() - c.x, 1, 255));
        } else if (!c.name.empty()) {
            c.width =
                static_cast<uint8_t>(std::min<size_t>(c.name.size() + (has_box(c) ? 4 : 0), 255));
        } else {
            c.width = 3;
        }
    }
    // Only computed when the caller left both at 0; an input field's label position is never
    // computed and must be set in the template.
    if (has_box(c) && c.namex == 0 && c.namey == 0) {
        place_box_label(c);
    }
    const bool has_var = !std::holds_alternative<std::monostate>(c.var);
    // Items and radio buttons start selected exactly when their variable already lies in their
    // limits. Without a variable, the template's selectdef stands.
    if ((c.type == kSelectionItem || c.type == kRadioButton || c.type == kMarkedItem) && has_var) {
        c.selectdef = in_limits(c, control_value(c)) ? 1 : 0;
    }
    if (c.gid != 0) {
        // Ties the group number to this window, so release_controls can free it.
        ui.group_owner[c.gid] = static_cast<uint8_t>(handle);
    }
    d.controls.push_back(c);
    const int number = static_cast<int>(d.controls.size() - 1);
    // A start control always takes focus, even from an earlier one. Otherwise the first selected
    // grouped control, check box or input field takes it, but only while nothing is focused.
    if (c.start) {
        d.focus = static_cast<uint8_t>(number);
    } else if (d.focus == kNoFocus &&
               ((c.selectdef && c.gid != 0) || c.type == kCheckBox || c.type == kInputField)) {
        d.focus = static_cast<uint8_t>(number);
    }
    compute_tab_stops(d);
    Control& added = d.controls.back();
    // Evaluated after the push_back, because the parent is looked up by index in the same list.
    added.disabled = compute_disabled(d, added) ? 1 : 0;
    draw_control(ui, handle, number);
    return number;
}

void set_label(Ui& ui, int handle, int number, std::string_view text) {
    Window* w = window_of(ui, handle);
    if (w == nullptr || number < 0 || number >= static_cast<int>(w->dialog.controls.size())) {
        return;
    }
    Control& c = w->dialog.controls[static_cast<size_t>(number)];
    // Box controls lose 4 cells to the box; the text is cut to the remaining room.
    const int room = has_box(c) ? c.width - 4 : c.width;
    c.name = cut_label(text, room);
    if (has_box(c)) {
        // Blank the old label before the new one is placed.
        const std::string blanks(static_cast<size_t>(std::max(room, 0)), ' ');
        put_string_at(ui, w->area.top + c.namey, w->area.left + c.x + 4, blanks, w->colours.text);
        // The position is recomputed from the alignment, which overrides any namex/namey the
        // caller set.
        place_box_label(c);
    }
    draw_control(ui, handle, number);
}

// Every type reads its state live: the selection from selectdef and focus, a field's text and a
// box's mark from the variable.
void draw_control(Ui& ui, int handle, int number) {
    Window* w = window_of(ui, handle);
    if (w == nullptr || number < 0 || number >= static_cast<int>(w->dialog.controls.size())) {
        return;
    }
    const DialogState& d = w->dialog;
    const Control& c = d.controls[static_cast<size_t>(number)];
    const WindowColours& k = w->colours;
    const int ax = w->area.left + c.x;
    const int ay = w->area.top + c.y;
    const bool focused = d.focus == number;
    const int height = std::max<int>(c.height, 1);
    const int width = c.width;
    switch (c.type) {
        case kPushButton:
        case kSelectionItem:
        case kMarkedItem:
        default: {
            // Colour priority: disabled, then focused, then selected, then normal, taken from
            // control[2], control[1], selection and control[0].
            uint8_t attr = k.control[0];
            if (c.disabled) {
                attr = k.control[2];
            } else if (focused) {
                attr = k.control[1];
            } else if (c.selectdef) {
                attr = k.selection;
            }
            const std::string blanks(static_cast<size_t>(width), ' ');
            // Every row is blanked, and the label goes on the middle row.
            for (int r = 0; r < height; ++r) {
                put_string_at(ui, ay + r, ax, blanks, attr);
            }
            const std::string label = c.name.substr(0, static_cast<size_t>(width));
            const int len = static_cast<int>(label.size());
            uint8_t align = c.alignment;
            // By default push buttons are centred and other types are left-aligned. Example: "[ OK
            // ]" in width 10, centred, gets offset 2.
            if (align == kAlignDefault) {
                align = c.type == kPushButton ? kAlignCentre : kAlignLeft;
            }
            int offset = 0;
            if (align == kAlignCentre) {
                offset = (width - len) / 2;
            } else if (align == kAlignRight) {
                offset = width - len;
            }
            put_string_at(ui, ay + (height - 1) / 2, ax + offset, label, attr);
            // The marks take three cells outside each end of the control, so those cells must be
            // free. Blanks are written when the item is not selected, which erases old marks.
            if (c.type == kMarkedItem) {
                const bool mark = c.selectdef != 0;
                put_string_at(ui, ay, ax - 3, mark ? "\x10\x10\x10" : "   ", k.text);
                put_string_at(ui, ay, ax + width, mark ? "\x11\x11\x11" : "   ", k.text);
            }
            break;
        }
        case kInputField: {
            const uint8_t attr = c.disabled ? k.control[2] : k.alternate;
            std::string text;
            // While the field is being edited it shows edit_text with edit_scroll cells dropped on
            // the left. Either text is padded or cut to exactly the width, so old characters are
            // overwritten.
            if (d.editing == number) {
                text = input_field_cells(c, d.edit_text);
                text.erase(0, std::min(static_cast<size_t>(d.edit_scroll), text.size()));
            } else {
                text = input_field_cells(c, input_field_text(c));
            }
            text.resize(static_cast<size_t>(width), ' ');
            put_string_at(ui, ay, ax, text, attr);
            if (!c.name.empty()) {
                put_string_at(ui, w->area.top + c.namey, w->area.left + c.namex, c.name,
                              c.disabled ? k.control[2] : k.text);
            }
            break;
        }
        case kCheckBox:
        case kRadioButton: {
            const uint8_t attr = c.disabled ? k.control[2] : k.text;
            const uint16_t value = control_value(c);
            std::string box = c.type == kCheckBox ? "[ ]" : "( )";
            // A radio button's mark follows its variable, not selectdef, so buttons sharing one
            // variable show one mark.
            if (c.type == kCheckBox ? value != 0 : in_limits(c, value)) {
                box[1] = c.type == kCheckBox ? 'x' : '\x07';
            }
            put_string_at(ui, ay, ax, box, attr);
            put_string_at(ui, w->area.top + c.namey, w->area.left + c.namex,
                          c.name.substr(0, static_cast<size_t>(std::max(width - 4, 0))), attr);
            break;
        }
    }
}

namespace {

void draw_notes(Ui& ui, const Window& w) {
    for (const DialogNote& note : w.dialog.notes) {
        // The callback is called on every draw; a missing callback draws blank rows.
        const std::string text = note.text ? note.text() : std::string();
        std::size_t from = 0;
        for (int row = 0; row < note.height; ++row) {
            std::string line;
            if (from <= text.size()) {
                // Text "a\nb" with height 3 draws "a", then "b", then a blank row once `from`
                // passes the end. Each line is padded or cut to the note's width.
                const std::size_t end = std::min(text.find('\n', from), text.size());
                line = text.substr(from, end - from);
                from = end + 1;
            }
            line.resize(note.width, ' ');
            put_string_at(ui, w.area.top + note.y + row, w.area.left + note.x, line,
                          w.colours.text);
        }
    }
}

}  // namespace

void draw_all_controls(Ui& ui, int handle) {
    Window* w = window_of(ui, handle);
    if (w == nullptr) {
        return;
    }
    for (size_t i = 0; i < w->dialog.controls.size(); ++i) {
        draw_control(ui, handle, static_cast<int>(i));
    }
    // Notes are drawn after the controls, which can overlap them.
    draw_notes(ui, *w);
}

void add_dialog_note(Ui& ui, int handle, DialogNote note) {
    Window* w = window_of(ui, handle);
    if (w == nullptr) {
        return;
    }
    w->dialog.notes.push_back(std::move(note));
    draw_notes(ui, *w);
}

int new_group_number(Ui& ui) {
    // Numbers are only compared among the controls of one window, so a number
    // is free again once no open window holds it.
    const uint8_t owner = ui.depth > 0
                              ? static_cast<uint8_t>(ui.stack[static_cast<size_t>(ui.depth - 1)])
                              : kGroupOwnerNone;
    // A zero owner marks a free number; slot 0 is never handed out, since gid 0 means no group.
    for (size_t n = 1; n < ui.group_owner.size(); ++n) {
        if (ui.group_owner[n] == 0) {
            ui.group_owner[n] = owner;
            return static_cast<int>(n);
        }
    }
    trace(ui, -1, "Internal error: no more window group ID's available!", "Window");
    fatal_exit(ui, kExitNoGroup);
    // Reached only after the exit hook returns; 0 is answered.
    return 0;
}

int button_row(Ui& ui, int handle, std::initializer_list<std::string_view> labels,
               int default_button) {
    Window* w = window_of(ui, handle);
    if (w == nullptr || labels.size() == 0) {
        return -1;
    }
    // At most six labels are used, and the rest are ignored.
    const int count = static_cast<int>(std::min<size_t>(labels.size(), 6));
    std::vector<std::string> texts;
    std::vector<uint16_t> hot;
    int total = 0;
    for (int i = 0; i < count; ++i) {
        std::string label(*(labels.begin() + i));
        // A label without a leading '[' is bracketed as "[ label ]".
        if (label.empty() || label[0] != '[') {
            label = "[ " + label + " ]";
        }
        uint16_t key = 0;
        // The letter after '^' becomes the hot key, and the caret is removed. "^Cancel" becomes "[
        // Cancel ]" with key 'C'. Without a caret, the first letter inside the brackets is used:
        // "OK" gives 'O'.
        const size_t caret = label.find('^');
        if (caret != std::string::npos) {
            label.erase(caret, 1);
            if (caret < label.size()) {
                key = static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(label[caret])));
            }
        } else {
            const size_t first = label.compare(0, 2, "[ ") == 0 ? 2 : 1;
            if (first < label.size()) {
                key = static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(label[first])));
            }
        }
        total += static_cast<int>(label.size());
        texts.push_back(label);
        hot.push_back(key);
    }
    // The gap is 1 cell for six buttons, 2 for four or five, 3 for three and 4 for one or two.
    // Example: "[ OK ]" (6) and "[ Cancel ]" (10) with gap 4 total 20; in width 40 they start at x
    // 10 and x 20.
    const int gap = 1 + (count < 6 ? 1 : 0) + (count < 4 ? 1 : 0) + (count <= 2 ? 1 : 0);
    total += gap * (count - 1);
    // All buttons share one new group number, and the caller's template is saved so it survives
    // the rewrites.
    const int gid = new_group_number(ui);
    const Control saved_template = ui.control_template;
    int x = std::max((w->area.width() - total) / 2, 0);
    const int y = std::max(w->area.height() - 1, 0);
    int first = -1;
    for (int i = 0; i < count; ++i) {
        reset_template(ui);
        Control& t = ui.control_template;
        t.type = kPushButton;
        t.x = static_cast<uint8_t>(x);
        t.y = static_cast<uint8_t>(y);
        t.width = static_cast<uint8_t>(texts[static_cast<size_t>(i)].size());
        t.name = texts[static_cast<size_t>(i)];
        t.hotkey = hot[static_cast<size_t>(i)];
        t.gid = static_cast<uint8_t>(gid);
        // The default button is selected; it takes focus only when the dialog had no focus yet.
        if (i == default_button) {
            t.selectdef = 1;
            t.start = window_of(ui, handle)->dialog.focus == kNoFocus ? 1 : 0;
        }
        const int number = add_control(ui, handle);
        // `first` ends up as the first number add_control actually answered, or -1 if none was
        // added.
        if (first < 0) {
            first = number;
        }
        x += static_cast<int>(texts[static_cast<size_t>(i)].size()) + gap;
    }
    ui.control_template = saved_template;
    return first;
}

// Only linked controls are evaluated again, and only those whose state changed are redrawn. Notes
// are always redrawn.
void refresh_dependent_controls(Ui& ui, int handle) {
    Window* w = window_of(ui, handle);
    if (w == nullptr) {
        return;
    }
    DialogState& d = w->dialog;
    for (size_t i = 0; i < d.controls.size(); ++i) {
        Control& c = d.controls[i];
        if (!c.linked) {
            continue;
        }
        const uint8_t disabled = compute_disabled(d, c) ? 1 : 0;
        if (disabled != c.disabled) {
            c.disabled = disabled;
            draw_control(ui, handle, static_cast<int>(i));
        }
    }
    draw_notes(ui, *w);
}

void release_controls(Ui& ui, int handle) {
    Window* w = window_of(ui, handle);
    if (w == nullptr) {
        return;
    }
    // Clears the controls, focus, editing state and notes together.
    w->dialog = DialogState{};
    for (uint8_t& owner : ui.group_owner) {
        // Every group number owned by this handle goes back to 0, so it is free again.
        if (owner == handle) {
            owner = 0;
        }
    }
}

}  // namespace vellum::ui
