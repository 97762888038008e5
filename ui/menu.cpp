/*
 * Keeps a table of pull-down menus and runs a modal menu bar, or a single pop-up menu, over that
 * table. add_menu and add_item append to the table, placing each title to the right of the
 * previous one and re-measuring the menu's width after every item. run_menu_bar saves the cursor
 * and function-key state, fits a pop-up to the screen and hands the table to a MenuRun; afterwards
 * it restores that state and frees the table. MenuRun loops on events, publishing a help context
 * before each wait. It sends keys to on_key and mouse events to on_mouse until one of them yields
 * a command code, where 0 means nothing was chosen.
 */
#include "ui/menu.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/key_codes.h"
#include "ui/clock.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/help_scope.h"
#include "ui/screen_services.h"
#include "ui/ui.h"

namespace vellum::ui {

namespace pk = platform;

namespace {

// Converts through unsigned char so that bytes above 127 never reach toupper as negative values.
char upper(int c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Menu fields are bytes, so out-of-range values saturate: 300 becomes 255 and -1 becomes 0.
uint8_t byte_of(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

void clear_menus(MenuTable& table) {
    table.menus.clear();
}

// Unlike clear_menus, this also releases the vector's storage.
void free_menus(MenuTable& table) {
    table.menus.clear();
    table.menus.shrink_to_fit();
}

// Returns the new 1-based menu count, or 0 once kMaxMenus menus exist. A negative title_col puts
// the first title at kFirstTitleColumn and each later title just after the previous one plus
// kTitleGap. For example, a "Left" title at column c puts the next title at c + 4 + kTitleGap.
int add_menu(MenuTable& table, std::string_view title, int help_topic, int help_page, int title_col,
             int title_row) {
    if (static_cast<int>(table.menus.size()) >= kMaxMenus) {
        return 0;
    }
    Menu m;
    m.title = std::string(title.substr(0, kMaxMenuTitle));
    m.help_topic = byte_of(help_topic);
    m.help_page = byte_of(help_page);
    if (title_col >= 0) {
        m.title_col = title_col;
    } else if (table.menus.empty()) {
        m.title_col = kFirstTitleColumn;
    } else {
        const Menu& prev = table.menus.back();
        m.title_col = prev.title_col + static_cast<int>(prev.title.size()) + kTitleGap;
    }
    // A negative row falls back to row 0, the row the bar is drawn on.
    m.title_row = title_row >= 0 ? title_row : 0;
    table.menus.push_back(std::move(m));
    return static_cast<int>(table.menus.size());
}

// Appends to the most recently added menu and returns that menu's new item count. Returns 0 when
// no menu exists or when the last menu already holds kMaxMenuItems items.
int add_item(MenuTable& table, std::string_view text, uint16_t code, std::string_view label,
             bool check, int value, int low, int high, int help_topic, int help_page) {
    if (table.menus.empty()) {
        return 0;
    }
    Menu& m = table.menus.back();
    if (static_cast<int>(m.items.size()) >= kMaxMenuItems) {
        return 0;
    }
    MenuItem item;
    item.code = code;
    item.check = check;
    item.value = byte_of(value);
    item.low = byte_of(low);
    item.high = byte_of(high);
    item.help_topic = byte_of(help_topic);
    item.help_page = byte_of(help_page);
    item.text = std::string(text.substr(0, kMaxItemText));
    item.label = std::string(label.substr(0, kMaxItemLabel));
    // Empty text is what marks a separator, so a selectable item always has some text.
    item.separator = item.text.empty();
    const auto caret = item.text.find('^');
    // The hot letter is the character after the first caret; a caret at the very end of the text
    // gives no hot letter.
    if (caret != std::string::npos && caret + 1 < item.text.size()) {
        item.hot_letter = item.text[caret + 1];
    }
    // Once any item in a menu has a check rule, the menu keeps its check column.
    m.check_column = m.check_column || check;
    m.items.push_back(std::move(item));
    // Re-measured after each item, so the width always fits the items added so far.
    lay_out_menu(m);
    return static_cast<int>(m.items.size());
}

// Builds an item with empty text and kSeparatorCode; the remaining arguments take add_item's
// defaults.
int add_separator(MenuTable& table) {
    return add_item(table, "", kSeparatorCode);
}

// o is the longest label and e the longest text among labelled items. A labelled row needs e + o +
// 5 columns, an unlabelled one its text length plus 1, and the widest row wins. For the Left menu,
// o is 7 ("Ctrl-F1") and e is 11 ("drive ^Info"), so width is 23, beating 13 for "^Panel setup".
// shortcut_col is then 15. All lengths include the caret.
void lay_out_menu(Menu& menu) {
    int o = 0;
    int e = 0;
    for (const MenuItem& it : menu.items) {
        o = std::max(o, static_cast<int>(it.label.size()));
        if (!it.label.empty()) {
            e = std::max(e, static_cast<int>(it.text.size()));
        }
    }
    int width = 0;
    for (const MenuItem& it : menu.items) {
        width =
            std::max(width, it.label.empty() ? static_cast<int>(it.text.size()) + 1 : e + o + 5);
    }
    menu.width = width;
    menu.shortcut_col = width - 1 - o;
}

// Removes only the first caret, so a second caret would stay visible.
std::string visible_item_text(std::string_view text) {
    std::string out(text);
    const auto caret = out.find('^');
    if (caret != std::string::npos) {
        out.erase(caret, 1);
    }
    return out;
}

// An empty menu still gets a box kMaxMenuItems rows tall. The box starts two columns left of the
// title and one row below it. For title_col 10, row 0, width 23 and 12 items, that gives left 8,
// top 1, right 32 and bottom 14.
Rect menu_box(const Menu& menu) {
    const int rows = menu.items.empty() ? kMaxMenuItems : static_cast<int>(menu.items.size());
    const int left = menu.title_col - 2;
    const int top = menu.title_row + 1;
    return Rect{left, top, left + menu.width + 1, top + rows + 1};
}

// Covers two columns before the title through the column just after it; e.g. "Files" at column 10
// spans columns 8..15.
bool title_spans(const Menu& menu, int col) {
    return col >= menu.title_col - 2 && col <= menu.title_col + static_cast<int>(menu.title.size());
}

// Shifts the title, and with it the box, left or up by exactly its overhang past the last column
// or row. For example, a box reaching column 85 on an 80-column screen moves left by 6. The floor
// of 2 is applied last, so on a screen too small it wins and the box may still overhang.
void fit_popup(Menu& menu, int cols, int rows) {
    const Rect box = menu_box(menu);
    const int over_right = box.right - (cols - 1);
    if (over_right > 0) {
        menu.title_col -= over_right;
    }
    const int over_bottom = box.bottom - (rows - 1);
    if (over_bottom > 0) {
        menu.title_row -= over_bottom;
    }
    menu.title_col = std::max(menu.title_col, 2);
    menu.title_row = std::max(menu.title_row, 2);
}

namespace {

// State of one run. bar_ and box_ are window handles, 0 while closed. current_ is the highlighted
// menu (-1 for none) and stays set after its pull-down closes. pulled_ tells whether box_ is
// showing current_, and selected_ is the highlighted item or -1. A popup run has no bar and cannot
// switch between menus.
class MenuRun {
  public:
    MenuRun(Ui& ui, MenuTable& table, bool popup) : ui_(ui), table_(table), popup_(popup) {}

    uint16_t run(int start_mode, int side);

  private:
    int count() const { return static_cast<int>(table_.menus.size()); }
    Menu& menu(int i) { return table_.menus[static_cast<size_t>(i)]; }
    Menu* pulled_menu() { return pulled_ ? &menu(current_) : nullptr; }

    void open_bar();
    void draw_bar();
    void close_all();
    void pull_down(int m, bool select_first);
    void close_pull_down();
    void draw_items();
    void select(int item);
    int first_item();
    int last_item();
    int step_item(int from, int direction);
    void set_help();
    int menu_at(int col);

    std::optional<uint16_t> on_key(uint16_t code);
    std::optional<uint16_t> on_mouse();

    Ui& ui_;
    MenuTable& table_;
    bool popup_;
    int bar_ = 0;
    int box_ = 0;
    int current_ = -1;
    bool pulled_ = false;
    int selected_ = -1;
};

void MenuRun::open_bar() {
    // A pop-up has no bar row, so bar_ stays 0; draw_bar and close_all test for that.
    if (popup_) {
        return;
    }
    set_window_kind(ui_, kKindArea);
    ui_.style.position_mode = kPositionAt;
    ui_.style.left = 0;
    ui_.style.top = 0;
    ui_.style.width = screen(ui_).cols();
    ui_.style.height = 1;
    ui_.style.colours.text = colour(ui_, kMenuBarColour);
    // Unlike a plain area the bar gives the row back when it closes.
    ui_.style.save_background = true;
    bar_ = draw_window(ui_);
    draw_bar();
}

void MenuRun::draw_bar() {
    if (popup_ || bar_ == 0) {
        return;
    }
    for (int i = 0; i < count(); ++i) {
        const Menu& m = menu(i);
        // Each title is drawn with two spaces on either side, starting at title_col - 2, which is
        // the range title_spans tests for clicks.
        put_string_at(ui_, m.title_row, m.title_col - 2, "  " + m.title + "  ",
                      colour(ui_, i == current_ ? kMenuCurrentTitleColour : kMenuBarColour));
    }
    draw_clock(ui_);
}

void MenuRun::close_all() {
    // The pull-down is closed before the bar, the reverse of the order in which they were opened.
    close_pull_down();
    if (bar_ != 0) {
        close_window(ui_, bar_);
        bar_ = 0;
    }
}

void MenuRun::close_pull_down() {
    if (box_ != 0) {
        close_window(ui_, box_);
        box_ = 0;
    }
    // current_ is kept, so the title stays highlighted and Enter or Down reopen the same menu.
    pulled_ = false;
    selected_ = -1;
}

void MenuRun::pull_down(int m, bool select_first) {
    if (m < 0 || m >= count()) {
        return;
    }
    // A pull-down already showing m stays open; only its selection is reset below.
    if (!(pulled_ && current_ == m)) {
        close_pull_down();
        current_ = m;
        // The bar is redrawn before the box opens, so the newly current title is highlighted.
        draw_bar();
        const Rect box = menu_box(menu(m));
        box_ = open_window_at(ui_, "", box.left, box.top, box.width(), box.height(), kKindMenu);
        // If the window cannot be opened, the run carries on with no pull-down, as if it had been
        // closed.
        pulled_ = box_ != 0;
    }
    selected_ = select_first ? first_item() : -1;
    draw_items();
}

void MenuRun::draw_items() {
    const Window* w = window_of(ui_, box_);
    Menu* m = pulled_menu();
    if (w == nullptr || m == nullptr) {
        return;
    }
    // Rows start one cell inside the frame. Column 0 of each row holds the check mark and the
    // visible text starts at column 1.
    const int left = w->frame.left + 1;
    const int width = m->width;
    const auto label_room = static_cast<size_t>(width - 1 - m->shortcut_col);
    for (int i = 0; i < static_cast<int>(m->items.size()); ++i) {
        const MenuItem& it = m->items[static_cast<size_t>(i)];
        const int row = w->frame.top + 1 + i;
        if (it.separator) {
            // A row of width separator characters with a blank at each end.
            std::string line(static_cast<size_t>(std::max(width, 0)),
                             static_cast<char>(kSeparatorChar));
            if (width > 0) {
                line.front() = ' ';
                line.back() = ' ';
            }
            put_string_at(ui_, row, left, line, colour(ui_, kMenuSeparatorColour));
            continue;
        }
        const uint8_t attr = colour(ui_, i == selected_ ? kMenuSelectedColour : kMenuTextColour);
        std::string line(static_cast<size_t>(std::max(width, 0)), ' ');
        if (it.checked() && width > 0) {
            line[0] = kCheckMark;
        }
        const std::string text = visible_item_text(it.text);
        // Replaces as many columns as the text needs. A text longer than the row grows the line,
        // and the resize below trims it back to width.
        line.replace(1, std::min(text.size(), line.size() > 1 ? line.size() - 1 : 0), text);
        // label_room equals width - 1 - shortcut_col, so each label ends on the row's last column.
        // With width 23 and shortcut_col 15, "Ctrl-R" starts at column 17 and fills columns
        // 17..22.
        if (!it.label.empty() && label_room >= it.label.size()) {
            const size_t at =
                static_cast<size_t>(m->shortcut_col + 1) + label_room - it.label.size();
            if (at + it.label.size() <= line.size()) {
                line.replace(at, it.label.size(), it.label);
            }
        }
        line.resize(static_cast<size_t>(std::max(width, 0)));
        put_string_at(ui_, row, left, line, attr);
        // The hot letter is painted again in its own colour. Removing the caret moves the letter
        // to index caret of the visible text, and the check column shifts that one place right,
        // hence left + 1 + caret.
        const auto caret = it.text.find('^');
        if (caret != std::string::npos && caret + 1 < it.text.size() &&
            static_cast<int>(caret) + 1 < width) {
            put_string_at(ui_, row, left + 1 + static_cast<int>(caret),
                          std::string(1, it.text[caret + 1]), colour(ui_, kMenuHotLetterColour));
        }
    }
}

// Redraws only when the selection actually changes.
void MenuRun::select(int item) {
    if (selected_ != item) {
        selected_ = item;
        draw_items();
    }
}

// Starting before index 0 makes step_item test item 0 first.
int MenuRun::first_item() {
    return step_item(-1, 1);
}

int MenuRun::last_item() {
    Menu* m = pulled_menu();
    if (m == nullptr) {
        return -1;
    }
    // Starting one past the end makes the backward step test the last item first.
    return step_item(static_cast<int>(m->items.size()), -1);
}

// The next item that is not a separator from `from` in `direction`, wrapping;
// -1 when there is none.
int MenuRun::step_item(int from, int direction) {
    // Uses current_ even when no pull-down is open.
    Menu* m = current_ >= 0 && current_ < count() ? &menu(current_) : nullptr;
    if (m == nullptr || m->items.empty()) {
        return -1;
    }
    const int n = static_cast<int>(m->items.size());
    int i = from;
    for (int step = 0; step < n; ++step) {
        // Adding n before the second modulo keeps the index non-negative when stepping back; e.g.
        // n = 5, i = 0 and direction -1 give 4. At most n steps are taken, so a menu holding only
        // separators gives -1.
        i = ((i + direction) % n + n) % n;
        if (!m->items[static_cast<size_t>(i)].separator) {
            return i;
        }
    }
    return -1;
}

// Called before every wait, so F1 shows the selected item's topic if there is one, else the open
// menu's topic, else the bar's.
void MenuRun::set_help() {
    Menu* m = pulled_menu();
    if (m == nullptr) {
        ui_.help = HelpContext{kMenuHelpTopic, 0};
    } else if (selected_ >= 0) {
        const MenuItem& it = m->items[static_cast<size_t>(selected_)];
        ui_.help = HelpContext{it.help_topic, it.help_page};
    } else {
        ui_.help = HelpContext{m->help_topic, m->help_page};
    }
}

int MenuRun::menu_at(int col) {
    for (int i = 0; i < count(); ++i) {
        if (title_spans(menu(i), col)) {
            return i;
        }
    }
    return -1;
}

// Returns nullopt to keep the run going, and a code to end it, where 0 means nothing was chosen.
std::optional<uint16_t> MenuRun::on_key(uint16_t code) {
    // Esc and F10 (the bar's "Exit Menu") always leave the bar, even when the
    // pulled-down menu holds an item with F10's code.
    if (code == pk::kKeyEsc || code == pk::kKeyF10) {
        return uint16_t{0};
    }
    if (code == pk::kKeyF1) {
        open_help(ui_);
        return std::nullopt;
    }
    // Codes 1..255 are treated as characters and compared case-insensitively. With a menu open, a
    // matching hot letter chooses its item at once. With no menu open, the first title whose first
    // character matches is pulled down.
    if (code >= 1 && code <= 255) {
        const char key = upper(code);
        if (Menu* m = pulled_menu()) {
            for (const MenuItem& it : m->items) {
                if (!it.separator && it.hot_letter != 0 && upper(it.hot_letter) == key) {
                    return it.code;
                }
            }
        } else {
            for (int i = 0; i < count(); ++i) {
                if (!menu(i).title.empty() && upper(menu(i).title[0]) == key) {
                    pull_down(i, true);
                    return std::nullopt;
                }
            }
        }
    }
    // A key equal to an item's command code chooses that item; e.g. F3 (0x3D00) with the Files
    // menu open returns as if the item were clicked. Only the open menu is searched.
    if (Menu* m = pulled_menu()) {
        for (const MenuItem& it : m->items) {
            if (!it.separator && it.code == code) {
                return it.code;
            }
        }
    }
    Menu* m = pulled_menu();
    switch (code) {
        case pk::kKeyEnter:
            if (m == nullptr) {
                pull_down(current_ >= 0 ? current_ : 0, true);
                return std::nullopt;
            }
            // Enter with nothing selected leaves the bar with 0.
            if (selected_ < 0) {
                return uint16_t{0};
            }
            return m->items[static_cast<size_t>(selected_)].code;
        case pk::kKeyLeft:
        case pk::kKeyRight:
        case pk::kKeyTab: {
            if (popup_ || count() == 0) {
                return std::nullopt;
            }
            const int step = code == pk::kKeyLeft ? -1 : 1;
            int next = 0;
            // With no menu highlighted, Left starts at the last menu and Right or Tab at the
            // first. Otherwise the index wraps; e.g. Left from menu 0 of 6 gives ((0 - 1) % 6 + 6)
            // % 6 = 5.
            if (current_ < 0) {
                next = step > 0 ? 0 : count() - 1;
            } else {
                next = ((current_ + step) % count() + count()) % count();
            }
            pull_down(next, true);
            return std::nullopt;
        }
        case pk::kKeyDown:
            if (m == nullptr) {
                pull_down(current_ >= 0 ? current_ : 0, true);
            } else {
                // From no selection (-1), Down lands on the first selectable item.
                select(step_item(selected_, 1));
            }
            return std::nullopt;
        case pk::kKeyUp:
            if (m != nullptr) {
                // From no selection, Up starts one past the end and so lands on the last
                // selectable item.
                select(
                    step_item(selected_ < 0 ? static_cast<int>(m->items.size()) : selected_, -1));
            }
            return std::nullopt;
        case pk::kKeyHome:
        case pk::kKeyPgUp:
            if (m != nullptr) {
                select(first_item());
            }
            return std::nullopt;
        case pk::kKeyEnd:
        case pk::kKeyPgDn:
            if (m != nullptr) {
                select(last_item());
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::optional<uint16_t> MenuRun::on_mouse() {
    // For a press on the function-key bar, a result of 0 means nothing to do. kEventMouse means
    // the release landed elsewhere. Any other code is handled as that key, so the F10 key ends the
    // run.
    if (ui_.mouse.type == kMousePress && mouse_on_function_key_bar(ui_)) {
        const uint16_t code = function_key_bar_click(ui_);
        if (code == 0) {
            return std::nullopt;
        }
        if (code != pk::kEventMouse) {
            return on_key(code);
        }
        // The release landed elsewhere: it counts where it is.
    }
    const uint8_t t = ui_.mouse.type;
    const bool press = t == kMousePress;
    const bool release = t == kMouseClick || t == kMouseDoubleClick || t == kMouseReleaseElsewhere;
    const bool drag = t == kMouseDrag || t == kMouseMove;
    const int col = ui_.mouse.col;
    const int row = ui_.mouse.row;

    // On the bar row, a press or drag over a title opens its menu with no selection, and a release
    // opens it with the first item selected. Away from the titles, a press or drag closes the
    // pull-down and a release leaves the bar with 0.
    if (!popup_ && row == 0) {
        const int m = menu_at(col);
        if (m >= 0) {
            if (press || drag) {
                if (!(pulled_ && current_ == m)) {
                    pull_down(m, false);
                }
            } else if (release) {
                pull_down(m, true);
            }
        } else if (press || drag) {
            close_pull_down();
        } else if (release) {
            return uint16_t{0};
        }
        return std::nullopt;
    }
    // Inside the open box, row r maps to item r - top - 1; frame edges and separators are not
    // items. A press or drag only moves the highlight, and the release chooses the item.
    if (const Window* w = window_of(ui_, box_);
        pulled_ && w != nullptr && w->frame.contains(col, row)) {
        const Menu& m = menu(current_);
        const int i = row - w->frame.top - 1;
        const bool on_item = i >= 0 && i < static_cast<int>(m.items.size()) &&
                             col > w->frame.left && col < w->frame.right &&
                             !m.items[static_cast<size_t>(i)].separator;
        if (on_item) {
            if (press || drag) {
                select(i);
            } else if (release) {
                return m.items[static_cast<size_t>(i)].code;
            }
        }
        return std::nullopt;
    }
    // Anywhere else, a press or release ends the run with 0, while a drag only clears the
    // selection.
    if (press || release) {
        return uint16_t{0};
    }
    if (drag) {
        select(-1);
    }
    return std::nullopt;
}

uint16_t MenuRun::run(int start_mode, int side) {
    open_bar();
    // kMenuStartSide opens the first menu for side 0 and the last menu for any other side, with
    // its first item selected. kMenuStartAtMouse opens menu 0 for a pop-up, or the title under the
    // mouse, with nothing selected. Any other mode starts with the bar alone.
    if (start_mode == kMenuStartSide && count() > 0) {
        pull_down(side == 0 ? 0 : count() - 1, true);
    } else if (start_mode == kMenuStartAtMouse) {
        const int m = popup_ ? (count() > 0 ? 0 : -1) : menu_at(ui_.mouse.col);
        if (m >= 0) {
            pull_down(m, false);
        }
    }
    std::optional<uint16_t> result;
    while (!result) {
        set_help();
        const uint16_t code = wait_for_event(ui_, -1);
        // On resize the windows are rebuilt from scratch, then the open menu and its selection are
        // restored. pull_down clears selected_, so select redraws the old selection.
        if (code == kEventResize) {
            const int keep = pulled_ ? current_ : -1;
            const int sel = selected_;
            close_all();
            open_bar();
            if (keep >= 0) {
                pull_down(keep, false);
                select(sel);
            }
            continue;
        }
        result = code == pk::kEventMouse ? on_mouse() : on_key(code);
    }
    close_all();
    return *result;
}

}  // namespace

uint16_t run_menu_bar(Ui& ui, MenuTable& table, int start_mode, int side, bool popup) {
    // The menu topic is set as the help context for the whole run.
    const HelpScope help(ui, {kMenuHelpTopic, 0});
    const bool cursor_was_shown = screen(ui).cursor_shown();
    if (cursor_was_shown) {
        hide_cursor(ui);
    }
    // The caller's function-key definitions are saved and replaced by a bar holding only F10 "Exit
    // Menu"; they are restored after the run.
    const auto saved_keys = ui.fkeys.keys;
    reset_function_keys(ui);
    define_function_key(ui, kSetPlain, 10, "F10", "Exit Menu", pk::kKeyF10);
    draw_function_key_bar(ui, true);

    // Only the first menu is fitted to the screen.
    if (popup && !table.menus.empty()) {
        const auto& s = screen(ui);
        fit_popup(table.menus.front(), s.cols(), s.rows());
    }
    MenuRun run(ui, table, popup);
    const uint16_t code = run.run(start_mode, side);

    if (cursor_was_shown) {
        show_cursor(ui);
    }
    // The table is emptied and its storage released, so it must be built again before another run.
    free_menus(table);
    ui.fkeys.keys = saved_keys;
    draw_function_key_bar(ui, true);
    // The clock's last-drawn mark is reset and the clock is drawn again now that the bar's row has
    // been given back.
    ui.clock.last_drawn = -1;
    draw_clock(ui);
    return code;
}

}  // namespace vellum::ui
