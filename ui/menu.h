// The pull-down menu facility: a table of up to 10 menus of up to 20 items,
// each item with a "^" hot letter, an optional shortcut label and a check
// rule, and the run loop of the menu bar over keys and mouse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/command_codes.h"
#include "ui/window.h"

namespace vellum::ui {

struct Ui;

inline constexpr int kMaxMenus = 10;
inline constexpr int kMaxMenuItems = 20;
inline constexpr size_t kMaxMenuTitle = 18;
inline constexpr size_t kMaxItemText = 20;
inline constexpr size_t kMaxItemLabel = 10;

// The code of a separator item; never chosen.
inline constexpr uint16_t kSeparatorCode = kCmdSeparator;
// Help topic while the bar runs with nothing pulled down.
inline constexpr int kMenuHelpTopic = 67;
// The first title column and the gap between titles.
inline constexpr int kFirstTitleColumn = 4;
inline constexpr int kTitleGap = 3;

// Colour indices of the menus.
inline constexpr int kMenuBarColour = 51;
inline constexpr int kMenuTextColour = 52;
inline constexpr int kMenuCurrentTitleColour = 53;
inline constexpr int kMenuHotLetterColour = 54;
inline constexpr int kMenuSeparatorColour = 55;
inline constexpr int kMenuSelectedColour = 56;

// The check mark and the separator line character.
inline constexpr char kCheckMark = '+';
inline constexpr uint8_t kSeparatorChar = 0xC4;

struct MenuItem {
    uint16_t code = 0;
    bool check = false;      // shows a check mark when low <= value <= high
    bool separator = false;  // an item with an empty text
    uint8_t help_topic = 0;
    uint8_t help_page = 0;
    char hot_letter = 0;  // the character after "^", 0 when none
    uint8_t value = 0;
    uint8_t low = 0;
    uint8_t high = 0;
    std::string text;   // with "^" before the hot letter
    std::string label;  // the shortcut label; only a label

    bool checked() const { return check && value >= low && value <= high; }
};

struct Menu {
    int title_col = kFirstTitleColumn;
    int title_row = 0;
    uint8_t help_topic = 0;
    uint8_t help_page = 0;
    bool check_column = false;  // some item has a check rule
    int width = 0;              // of the pull-down, frame not counted
    int shortcut_col = 0;
    std::string title;  // its first character is the hot letter
    std::vector<MenuItem> items;
};

struct MenuTable {
    std::vector<Menu> menus;
};

// How the bar starts.
enum MenuStart : int {
    kMenuStartClosed = 0,   // nothing pulled down
    kMenuStartAtMouse = 1,  // the menu whose title is under the pointer
    kMenuStartSide = 2,     // the first (side 0) or last (side 1) menu
};

void clear_menus(MenuTable& table);
void free_menus(MenuTable& table);

// Answers the menu's number from 1, or 0 when the table is full. A title
// column of -1 puts the title after the previous one; a row of -1 is row 0.
int add_menu(MenuTable& table, std::string_view title, int help_topic, int help_page,
             int title_col = -1, int title_row = -1);
// Adds to the last menu and lays it out again; answers the item count, or 0
// when there is no menu or it already holds 20 items.
int add_item(MenuTable& table, std::string_view text, uint16_t code, std::string_view label = {},
             bool check = false, int value = 0, int low = 0, int high = 0, int help_topic = 0,
             int help_page = 0);
int add_separator(MenuTable& table);

// Width and shortcut column from the items.
void lay_out_menu(Menu& menu);
// The text of an item without its "^".
std::string visible_item_text(std::string_view text);
// The pull-down box of a menu: two columns left of the title, below it.
Rect menu_box(const Menu& menu);
// The columns a title answers the mouse on.
bool title_spans(const Menu& menu, int col);
// Moves a pop-up's menu so that its box fits on a screen.
void fit_popup(Menu& menu, int cols, int rows);

// Runs the bar and answers the chosen item's command code, or 0. The menus are
// freed at the end; the function-key table, help context, cursor and screen
// are as before.
uint16_t run_menu_bar(Ui& ui, MenuTable& table, int start_mode, int side, bool popup);

}  // namespace vellum::ui
