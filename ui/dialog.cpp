/*
 * Runs a window's dialog as a modal loop. run_dialog settles the first focus, evaluates the linked
 * controls and draws everything. It then either hands a focused input field to Engine::edit_field
 * or waits for one event, and passes the resulting code to Engine::key. The first code that key
 * answers is returned to the caller. Key and mouse handling moves focus, toggles or selects
 * controls (writing the caller's variables and refreshing linked controls), and maps push buttons
 * to their hot keys. After each wait, a window that has closed makes the loop answer Esc.
 */
#include "ui/dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/cp437.h"
#include "ui/controls.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/message_boxes.h"
#include "ui/screen_services.h"
#include "ui/ui.h"

namespace vellum::ui {

namespace pk = platform;

namespace {

using Result = std::optional<uint16_t>;

// Holds only the Ui and the handle, and looks the window up again on every access. win()
// dereferences the lookup without a check, so the handle must name an open window whenever it is
// used.
struct Engine {
    Ui& ui;
    int handle;

    Window& win() { return *window_of(ui, handle); }
    DialogState& d() { return win().dialog; }
    Control& at(int i) { return d().controls[static_cast<size_t>(i)]; }
    int count() { return static_cast<int>(d().controls.size()); }
    bool enabled(int i) { return i >= 0 && i < count() && !at(i).disabled; }

    // A hot key of 'c' or 'C' answers Esc; any other hot key is answered as it is.
    static uint16_t answer(uint16_t hotkey) {
        return std::toupper(hotkey) == 'C' ? pk::kKeyEsc : hotkey;
    }

    void redraw(int i) { draw_control(ui, handle, i); }

    // Clears the selection of every other control in the same group, whatever its type. It then
    // writes this item's lowlimit into its variable and refreshes linked controls. An ungrouped
    // item clears nothing.
    void select_item(int i) {
        Control& c = at(i);
        if (c.gid != 0) {
            for (int j = 0; j < count(); ++j) {
                if (j != i && at(j).gid == c.gid && at(j).selectdef) {
                    at(j).selectdef = 0;
                    redraw(j);
                }
            }
        }
        c.selectdef = 1;
        set_control_value(c, c.lowlimit);
        refresh_dependent_controls(ui, handle);
        redraw(i);
    }

    void set_focus(int i) {
        // The old control is redrawn so it loses the focus colour.
        const int old = d().focus == kNoFocus ? -1 : d().focus;
        d().focus = static_cast<uint8_t>(i);
        if (old >= 0 && old != i) {
            redraw(old);
        }
        // Focusing a selection or marked item also selects it, so moving through a list changes
        // the choice.
        if (at(i).type == kSelectionItem || at(i).type == kMarkedItem) {
            select_item(i);
        }
        redraw(i);
    }

    void toggle_check(int i) {
        Control& c = at(i);
        // Any nonzero value reads as set and becomes 0; 0 becomes 1.
        set_control_value(c, control_value(c) != 0 ? 0 : 1);
        redraw(i);
        refresh_dependent_controls(ui, handle);
    }

    void select_radio(int i) {
        Control& c = at(i);
        // Writes this button's lowlimit into the variable, and clears only radio buttons with the
        // same gid. Buttons with gid 0 therefore clear every other ungrouped radio button.
        set_control_value(c, c.lowlimit);
        c.selectdef = 1;
        for (int j = 0; j < count(); ++j) {
            if (j != i && at(j).type == kRadioButton && at(j).gid == c.gid) {
                at(j).selectdef = 0;
                redraw(j);
            }
        }
        redraw(i);
        refresh_dependent_controls(ui, handle);
    }

    // Space on a check box or radio button.
    bool space_action(int i) {
        // A disabled or missing control answers false, so key() goes on to hot-key matching.
        if (!enabled(i)) {
            return false;
        }
        if (at(i).type == kCheckBox) {
            toggle_check(i);
            return true;
        }
        if (at(i).type == kRadioButton) {
            select_radio(i);
            return true;
        }
        return false;
    }

    uint16_t enter_answer() {
        // A focused push button answers its own hot key. Otherwise the first enabled selected push
        // button answers (button_row's default). Failing both, Enter itself is answered.
        const int f = d().focus == kNoFocus ? -1 : d().focus;
        if (f >= 0 && at(f).type == kPushButton) {
            return answer(at(f).hotkey);
        }
        for (int j = 0; j < count(); ++j) {
            if (at(j).type == kPushButton && at(j).selectdef && !at(j).disabled) {
                return answer(at(j).hotkey);
            }
        }
        return pk::kKeyEnter;
    }

    void move_tab(int step) {
        // Steps through stop numbers, wrapping within 1..highest. In a stop, an enabled selected
        // control wins; otherwise the first enabled one does. At most `stops` stops are tried, so
        // an all-disabled dialog ends the loop. Example: 4 stops, focus at stop 4, Tab gives 5,
        // which wraps to 1.
        const int f = d().focus == kNoFocus ? -1 : d().focus;
        int stops = 0;
        for (int j = 0; j < count(); ++j) {
            stops = std::max(stops, static_cast<int>(at(j).taborder));
        }
        if (stops == 0) {
            return;
        }
        // With nothing focused, Tab starts at stop 1 and Shift+Tab at the last stop.
        int stop = f >= 0 ? at(f).taborder : (step > 0 ? 0 : 1);
        for (int n = 0; n < stops; ++n) {
            stop += step;
            if (stop > stops) {
                stop = 1;
            } else if (stop < 1) {
                stop = stops;
            }
            int target = -1;
            for (int j = 0; j < count(); ++j) {
                if (at(j).taborder != stop || at(j).disabled) {
                    continue;
                }
                if (target < 0) {
                    target = j;
                }
                if (at(j).selectdef) {
                    target = j;
                    break;
                }
            }
            if (target >= 0) {
                set_focus(target);
                return;
            }
        }
    }

    void move_side(int dir) {
        // Only controls on the same row qualify, and the nearest one in the given direction wins.
        // There is no wrap.
        const int f = d().focus;
        if (f == kNoFocus) {
            return;
        }
        int best = -1;
        for (int j = 0; j < count(); ++j) {
            if (j == f || !enabled(j) || at(j).y != at(f).y) {
                continue;
            }
            // Multiplying by dir makes distances in the wanted direction positive.
            const int dx = (at(j).x - at(f).x) * dir;
            if (dx <= 0) {
                continue;
            }
            if (best < 0 || dx < (at(best).x - at(f).x) * dir) {
                best = j;
            }
        }
        if (best >= 0) {
            set_focus(best);
        }
    }

    // The nearest row wins first, then the smallest horizontal distance. Example: from (10,2),
    // Down picks (30,3) over (12,5).
    void move_vertical(int dir) {
        const int f = d().focus;
        if (f == kNoFocus) {
            return;
        }
        int best = -1;
        int best_dy = 0;
        int best_dx = 0;
        for (int j = 0; j < count(); ++j) {
            if (j == f || !enabled(j)) {
                continue;
            }
            const int dy = (at(j).y - at(f).y) * dir;
            if (dy <= 0) {
                continue;
            }
            const int dx = std::abs(at(j).x - at(f).x);
            if (best < 0 || dy < best_dy || (dy == best_dy && dx < best_dx)) {
                best = j;
                best_dy = dy;
                best_dx = dx;
            }
        }
        if (best < 0) {
            // Nothing further that way: wrap to the first or last control.
            if (dir > 0) {
                for (int j = 0; j < count() && best < 0; ++j) {
                    best = enabled(j) ? j : -1;
                }
            } else {
                for (int j = count() - 1; j >= 0 && best < 0; --j) {
                    best = enabled(j) ? j : -1;
                }
            }
        }
        if (best >= 0 && best != f) {
            set_focus(best);
        }
    }

    // Works in screen coordinates, and the lowest index wins where controls overlap. Buttons and
    // items take their full height, while other types take one row.
    int control_at(int col, int row) {
        const Rect& a = win().area;
        for (int j = 0; j < count(); ++j) {
            const Control& c = at(j);
            const int left = a.left + c.x;
            const int top = a.top + c.y;
            const int height =
                c.type == kPushButton || c.type == kSelectionItem || c.type == kMarkedItem
                    ? std::max<int>(c.height, 1)
                    : 1;
            if (col >= left && col < left + c.width && row >= top && row < top + height) {
                return j;
            }
            // An input field's label, which lies outside its box, also counts as a hit.
            if ((c.type == kInputField) && !c.name.empty() && row == a.top + c.namey &&
                col >= a.left + c.namex &&
                col < a.left + c.namex + static_cast<int>(c.name.size())) {
                return j;
            }
        }
        return -1;
    }

    Result key(uint16_t code) {
        // Answering nullopt keeps the dialog running.
        const int f = d().focus == kNoFocus ? -1 : d().focus;
        switch (code) {
            case pk::kKeyEsc:
                return pk::kKeyEsc;
            case pk::kKeyEnter:
                return enter_answer();
            case pk::kKeyTab:
                move_tab(1);
                return std::nullopt;
            case pk::kKeyShiftTab:
                move_tab(-1);
                return std::nullopt;
            case pk::kKeyLeft:
            case pk::kKeyRight:
                // In menu style, Left and Right go back to the caller.
                if (d().menu_style) {
                    return code;
                }
                move_side(code == pk::kKeyLeft ? -1 : 1);
                return std::nullopt;
            case pk::kKeyUp:
            case pk::kKeyDown:
                move_vertical(code == pk::kKeyUp ? -1 : 1);
                return std::nullopt;
            case pk::kEventMouse:
                return mouse();
            case kEventResize:
                return std::nullopt;  // not a key: the dialog stays open
            default:
                break;
        }
        // Space that does nothing on the focused control falls through to hot-key matching.
        if (code == ' ' && f >= 0 && space_action(f)) {
            return std::nullopt;
        }
        // Extended codes that are not handled above are answered to the caller.
        if (code >= 256) {
            return code;
        }
        if (code == 0) {
            return std::nullopt;
        }
        // Hot keys match regardless of case, and the first enabled match wins.
        const int wanted = std::toupper(code);
        for (int j = 0; j < count(); ++j) {
            if (!enabled(j) || at(j).hotkey == 0 || std::toupper(at(j).hotkey) != wanted) {
                continue;
            }
            set_focus(j);
            if (at(j).type == kPushButton) {
                return answer(at(j).hotkey);
            }
            // A box control is toggled or selected; an item is already selected by set_focus.
            space_action(j);
            if (d().hot_keys_answer) {
                // The raw hot key is answered here, without answer()'s 'C' → Esc mapping.
                return at(j).hotkey;
            }
            return std::nullopt;
        }
        return std::nullopt;
    }

    Result mouse() {
        const MouseState& m = ui.mouse;
        const bool inside = win().frame.contains(m.col, m.row);
        // A left press on the function-key bar is turned into a key code and handled as if typed.
        // Code 0 or a mouse code does nothing.
        if (m.type == kMousePress && mouse_on_function_key_bar(ui) && m.button == 1) {
            const uint16_t code = function_key_bar_click(ui);
            if (code == 0 || code == pk::kEventMouse) {
                return std::nullopt;
            }
            return key(code);
        }
        // In menu style, any event outside the frame goes back to the caller.
        if (d().menu_style && !inside) {
            return pk::kEventMouse;
        }
        const int j = control_at(m.col, m.row);
        switch (m.type) {
            case kMousePress:
                if (m.button == 2) {
                    // A right press answers only in menu style.
                    return d().menu_style ? Result(pk::kEventMouse) : std::nullopt;
                }
                if (!inside) {
                    return pk::kKeyEsc;
                }
                // The pressed control is remembered; a release acts only on the same enabled
                // control, so dragging off it cancels.
                d().press_control = enabled(j) ? j : -1;
                if (enabled(j)) {
                    set_focus(j);
                }
                return std::nullopt;
            case kMouseClick:
            case kMouseDoubleClick:
            case kMouseReleaseElsewhere: {
                if (m.button != 1) {
                    return std::nullopt;
                }
                d().release_control = j;
                const int pressed = d().press_control;
                d().press_control = -1;
                if (j < 0 || j != pressed || !enabled(j)) {
                    return std::nullopt;
                }
                const Control& c = at(j);
                if (c.type == kPushButton) {
                    return answer(c.hotkey);
                }
                if (c.type == kSelectionItem || c.type == kMarkedItem) {
                    // Items act on a double click, or on any click when single_click_activates is
                    // set, answering as Enter would.
                    if (m.type == kMouseDoubleClick || d().single_click_activates) {
                        return enter_answer();
                    }
                    return std::nullopt;
                }
                space_action(j);
                return std::nullopt;
            }
            case kMouseMove:
                if (d().hover_focus && enabled(j) && j != d().focus) {
                    set_focus(j);
                }
                return std::nullopt;
            default:
                return std::nullopt;
        }
    }

    // Input field editing ------------------------------------------------

    size_t field_limit(const Control& c) {
        // The limit is inputlength − 1 (81 allows 80 characters). Decimal fields allow 3 or 5
        // characters and hex fields 2 or 4, by variable size; otherwise 255.
        if (c.inputlength > 0) {
            return static_cast<size_t>(c.inputlength - 1);
        }
        if (c.inputtype == kInputDecimal) {
            return c.varsize == 1 ? 3 : 5;
        }
        if (c.inputtype == kInputHex) {
            return c.varsize == 1 ? 2 : 4;
        }
        return 255;
    }

    // Characters of a field's text: bytes, or UTF-8 characters.
    static size_t length_of(const Control& c, std::string_view text) {
        // Counted in characters, so a UTF-8 field's limit is a character count, not a byte count.
        return c.inputtype == kInputUtf8 ? pk::utf8_character_count(text) : text.size();
    }

    // Where the character after (before) the one at byte `pos` starts.
    static size_t next_character(const Control& c, const std::string& s, size_t pos) {
        if (pos >= s.size()) {
            return pos;
        }
        // UTF-8 steps over a whole character, so the cursor never lands inside a multi-byte
        // sequence.
        return pos + (c.inputtype == kInputUtf8 ? pk::utf8_character_size(s, pos) : 1);
    }

    static size_t previous_character(const Control& c, const std::string& s, size_t pos) {
        if (pos == 0) {
            return 0;
        }
        return c.inputtype == kInputUtf8 ? pk::utf8_previous_character(s, pos) : pos - 1;
    }

    // The first `count` characters of `text`.
    static std::string first_characters(const Control& c, const std::string& text, size_t count) {
        // The count is in characters; for UTF-8 it is turned into a byte offset so no character is
        // split.
        return text.substr(
            0, c.inputtype == kInputUtf8 ? pk::utf8_character_offset(text, count) : count);
    }

    // Only space and '.' separate words. These bytes never occur inside a UTF-8 sequence, so word
    // moves stay on character boundaries.
    static bool separator(char ch) { return ch == ' ' || ch == '.'; }

    static size_t word_left(const std::string& s, size_t pos) {
        while (pos > 0 && separator(s[pos - 1])) {
            --pos;
        }
        while (pos > 0 && !separator(s[pos - 1])) {
            --pos;
        }
        return pos;
    }

    static size_t word_right(const std::string& s, size_t pos) {
        while (pos < s.size() && !separator(s[pos])) {
            ++pos;
        }
        while (pos < s.size() && separator(s[pos])) {
            ++pos;
        }
        return pos;
    }

    bool allowed(const Control& c, uint8_t ch) {
        // Decimal fields take digits and a sign, and hex fields take hex digits and space. Others
        // take any byte from 32 up except 127.
        if (c.inputtype == kInputDecimal) {
            return std::isdigit(ch) || ch == '+' || ch == '-';
        }
        if (c.inputtype == kInputHex) {
            return std::isxdigit(ch) || ch == ' ';
        }
        return ch >= 32 && ch != 127;
    }

    // Stores the field; false (after the range message) when a decimal value
    // lies outside its limits.
    bool store(int i, const std::string& text, bool quiet) {
        Control& c = at(i);
        // A string variable gets the text cut to the field's limit.
        if (auto* p = std::get_if<std::string*>(&c.var); p != nullptr && *p != nullptr) {
            **p = first_characters(c, text, field_limit(c));
            return true;
        }
        // Non-hex characters are ignored, and a byte field keeps the low two digits.
        if (c.inputtype == kInputHex) {
            uint16_t value = parse_hex(text);
            if (c.varsize == 1) {
                value &= 0xFF;
            }
            set_control_value(c, value);
            return true;
        }
        uint32_t value = 0;
        uint32_t low = c.lowlimit;
        uint32_t high = c.hilimit;
        const uint32_t cap = c.varsize == 1 ? 0xFF : 0xFFFF;
        // Limits 0 and 0 allow the variable's whole range, and the upper limit never exceeds that
        // range. Example: a byte field with limits 1 and 10 rejects "11" and names the range "1 to
        // 10".
        if (low == 0 && high == 0) {
            high = cap;
        }
        high = std::min(high, cap);
        if (!parse_decimal(text, value) || value < low || value > high) {
            // With `quiet` set, only the message is skipped; the value is still rejected.
            if (!quiet) {
                char buf[128];
                std::snprintf(buf, sizeof buf,
                              "\xF7"
                              "CThe allowed range for this number\nis %u to %u. Please "
                              "re-enter it.",
                              static_cast<unsigned>(low), static_cast<unsigned>(high));
                attention_box(ui, buf, 1, 0);
            }
            return false;
        }
        set_control_value(c, static_cast<uint16_t>(value));
        return true;
    }

    void show_field(int i, size_t pos) {
        DialogState& st = d();
        const Control& c = at(i);
        const int width = std::max<int>(c.width, 1);
        // Scrolls in steps of five sixths of the width. Example: width 12 gives a step of 10;
        // cursor cell 15 at scroll 0 moves the scroll to 10, leaving the cursor at column 5.
        const int step = std::max(width * 5 / 6, 1);
        const int cell = static_cast<int>(input_field_cell(c, st.edit_text, pos));
        while (cell < st.edit_scroll) {
            st.edit_scroll = std::max(st.edit_scroll - step, 0);
        }
        while (cell - st.edit_scroll >= width) {
            st.edit_scroll += step;
        }
        // The field is redrawn with the new scroll before the cursor is placed.
        redraw(i);
        auto& s = screen(ui);
        s.set_cursor(win().area.left + c.x + cell - st.edit_scroll, win().area.top + c.y);
        s.set_cursor_shown(true);
    }

    // Edits the focused input field until a key leaves it; answers that key.
    uint16_t edit_field(int i) {
        DialogState& st = d();
        st.editing = i;
        st.edit_text = input_field_text(at(i));
        st.edit_scroll = 0;
        // The text starts as the variable's value, with the cursor at its end.
        size_t pos = st.edit_text.size();
        // While fresh, the first typed character replaces the whole text; any editing key keeps
        // it.
        bool fresh = true;
        for (;;) {
            show_field(i, pos);
            uint16_t code = wait_for_event(ui, handle);
            // The window can close during the wait.
            if (window_of(ui, handle) == nullptr) {
                return pk::kKeyEsc;
            }
            std::string& text = d().edit_text;
            const Control& c = at(i);
            if (code == pk::kKeyGreyPlus || code == pk::kKeyGreyMinus || code == pk::kKeyGreyStar) {
                // Grey + − * codes are cut to their low byte and then handled as typed characters.
                code &= 0xFF;
            }
            if (code >= 32 && code < 256 && code != 127) {
                const auto ch = static_cast<uint8_t>(code);
                if (!allowed(c, ch)) {
                    beep(ui);
                    continue;
                }
                // Clearing comes before the length check, so a full field can be typed over.
                if (fresh) {
                    text.clear();
                    pos = 0;
                    fresh = false;
                }
                if (length_of(c, text) >= field_limit(c)) {
                    beep(ui);
                    continue;
                }
                std::string typed(1, static_cast<char>(ch));
                // UTF-8 fields insert the encoding of the typed character, and the cursor moves
                // past all its bytes.
                if (c.inputtype == kInputUtf8) {
                    typed.clear();
                    pk::append_utf8(typed_character(ui, code), typed);
                }
                text.insert(pos, typed);
                pos += typed.size();
                continue;
            }
            // Keys that move the cursor or delete. Backspace at the start and Del at the end erase
            // nothing.
            bool edited = true;
            switch (code) {
                case pk::kKeyLeft:
                    pos = previous_character(c, text, pos);
                    break;
                case pk::kKeyRight:
                    pos = next_character(c, text, pos);
                    break;
                case pk::kKeyHome:
                case pk::kKeyCtrlHome:
                case pk::kKeyCtrlUp:
                case pk::kKeyAltUp:
                    pos = 0;
                    break;
                case pk::kKeyEnd:
                case pk::kKeyCtrlEnd:
                case pk::kKeyCtrlDown:
                case pk::kKeyAltDown:
                    pos = text.size();
                    break;
                case pk::kKeyCtrlLeft:
                    pos = word_left(text, pos);
                    break;
                case pk::kKeyCtrlRight:
                    pos = word_right(text, pos);
                    break;
                case pk::kKeyBackspace: {
                    const size_t from = previous_character(c, text, pos);
                    text.erase(from, pos - from);
                    pos = from;
                    break;
                }
                case pk::kKeyDel:
                    text.erase(pos, next_character(c, text, pos) - pos);
                    break;
                case pk::kKeyCtrlBackspace: {
                    const size_t from = word_left(text, pos);
                    text.erase(from, pos - from);
                    pos = from;
                    break;
                }
                default:
                    edited = false;
                    break;
            }
            if (edited) {
                fresh = false;
                continue;
            }
            // Other codes below 32 beep and stay in the field; resize events are ignored.
            if (code < 32) {
                beep(ui);
                continue;
            }
            if (code == kEventResize) {
                continue;
            }
            // Any other key leaves the field: Esc never stores a bad number.
            const std::string value = text;
            // Esc still stores the text when it can; only a decimal value that is not accepted is
            // dropped silently. Other keys stay in the field until the value is accepted.
            if (!store(i, value, code == pk::kKeyEsc) && code != pk::kKeyEsc) {
                continue;
            }
            // Editing ends before the redraw, so the field shows its variable, formatted again.
            d().editing = -1;
            d().edit_scroll = 0;
            redraw(i);
            // The leaving key goes on to key(), so Tab, Enter or an arrow still acts after the
            // value is stored.
            return code;
        }
    }

    void place_cursor() {
        const int f = d().focus == kNoFocus ? -1 : d().focus;
        auto& s = screen(ui);
        // The cursor sits inside a box control's box, and is hidden for any other control.
        if (f >= 0 && (at(f).type == kCheckBox || at(f).type == kRadioButton)) {
            s.set_cursor(win().area.left + at(f).x + 1, win().area.top + at(f).y);
            s.set_cursor_shown(true);
        } else {
            s.set_cursor_shown(false);
        }
    }
};

}  // namespace

bool parse_decimal(std::string_view text, uint32_t& value) {
    size_t i = 0;
    // Spaces may surround the number, with one optional sign. A minus is accepted only with the
    // value 0.
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = v * 10 + static_cast<uint32_t>(text[i] - '0');
        // Stops as soon as the value passes 65535, so `v` cannot overflow.
        if (v > 0xFFFF) {
            return false;
        }
    }
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    // Empty or all-space text answers true with 0; any other character makes it fail.
    if (i != text.size() || (negative && v != 0)) {
        return false;
    }
    value = v;
    return true;
}

uint16_t parse_hex(std::string_view text) {
    uint16_t value = 0;
    // Non-hex characters are skipped, so "12 34" gives 0x1234. More than four digits keep the last
    // four: "12345" gives 0x2345.
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (!std::isxdigit(c)) {
            continue;
        }
        const int digit = std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10;
        value = static_cast<uint16_t>(value << 4 | digit);
    }
    return value;
}

uint16_t run_dialog(Ui& ui, int handle) {
    Window* w = window_of(ui, handle);
    if (w == nullptr) {
        return pk::kKeyEsc;
    }
    // A window without controls just waits for an event that is not a resize, and answers it.
    if (w->dialog.controls.empty()) {
        uint16_t code = kEventResize;
        while (code == kEventResize) {
            code = wait_for_event(ui, handle);
        }
        return code;
    }
    Engine e{ui, handle};
    DialogState& d = w->dialog;
    // A missing, out-of-range or disabled focus moves to the first enabled control.
    if (d.focus == kNoFocus || d.focus >= d.controls.size() || d.controls[d.focus].disabled) {
        d.focus = kNoFocus;
        for (int j = 0; j < e.count(); ++j) {
            if (e.enabled(j)) {
                d.focus = static_cast<uint8_t>(j);
                break;
            }
        }
    }
    refresh_dependent_controls(ui, handle);
    // The refresh can disable the chosen control, and then focus moves on to the next tab stop.
    if (d.focus != kNoFocus && d.controls[d.focus].disabled) {
        e.move_tab(1);
    }
    draw_all_controls(ui, handle);
    for (;;) {
        if (window_of(ui, handle) == nullptr) {
            return pk::kKeyEsc;
        }
        const int f = e.d().focus == kNoFocus ? -1 : e.d().focus;
        uint16_t code = 0;
        // A focused enabled input field is edited; the key that leaves it is then handled like any
        // other.
        if (f >= 0 && e.at(f).type == kInputField && !e.at(f).disabled) {
            code = e.edit_field(f);
        } else {
            e.place_cursor();
            code = wait_for_event(ui, handle);
        }
        if (window_of(ui, handle) == nullptr) {
            return pk::kKeyEsc;
        }
        const Result r = e.key(code);
        if (r.has_value()) {
            // The cursor is hidden before the dialog answers.
            screen(ui).set_cursor_shown(false);
            return *r;
        }
    }
}

}  // namespace vellum::ui
