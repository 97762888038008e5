/*
 * Runs the panel layout editor. edit_panel_layouts copies the live layout table into an Editor and
 * loops: it clamps the cursor, redraws the sample panel and help, takes a key or a menu command
 * left in pending, and passes it to Editor::key. Editor::key moves the cursor across the title,
 * line and column lists, moves a held item, or calls place, remove, select_layout and the clear
 * and restore prompts. place_new_item, move_item and delete_item change one Layout, using
 * occupancy to see which positions each row already holds. On exit the copy is normalised,
 * compared with the live table, and copied back only if the user keeps it.
 */
#include "panels/layout_editor.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "panels/columns.h"
#include "panels/panel.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/help_scope.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/standard_fkeys.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::panels {

namespace {

namespace pk = platform;

constexpr int kLayoutEditorHelpTopic = 49;
constexpr int kSampleRows = 8;
constexpr int kPanelLeft = 1;  // window column of the sample panel's frame
constexpr int kPanelTop = 1;
constexpr int kHelpColumn = 44;
constexpr size_t kHelpWidth = 30;
// A one-byte markup prefix, which the print_text strings below place before a letter code.
const std::string kMarkup(1, '\xF7');

// Indexed by kind 1 to 10; slot 0 is empty so a kind can index the table directly.
constexpr std::array<std::string_view, 11> kColumnItemNames = {
    "",     "Filename",   "Extension/Type", "1 char attrib", "Size",       "Date",
    "Time", "Attributes", "Track/sector",   "Load address",  "Compression"};
constexpr std::array<std::string_view, 11> kTitleItemNames = {
    "",     "Filename",   "Extension",    "Type",         "Size",       "Date",
    "Time", "Attributes", "Track/Sector", "Load address", "Compression"};
// Fixed widths by title kind, returned by editor_item_width for the title list.
constexpr std::array<int, 11> kTitleWidths = {0, 4, 3, 4, 4, 4, 4, 4, 7, 7, 7};

// Sample cells per kind, one per sample row.
constexpr std::array<std::array<const char*, 4>, 11> kSamples = {{
    {"", "", "", ""},
    {"GAMES", "DEMO DISK", "TOOLS", "MUSIC"},
    {"D64", "PRG", "SEQ", "T64"},
    {" ", "\xB1", " ", " "},
    {"174683", "664", "12", "1024"},
    {"12-12-26", "01-05-25", "11-30-24", "07-04-26"},
    {"10:30a", "09:15p", "12:00p", "06:45a"},
    {"A", "R", "H", "S"},
    {"18/01", "17/00", "19/05", "01/00"},
    {"$0801", "$C000", "$1000", "$0400"},
    {"Crunched", "Squeezed", "Stored", "Packed"},
}};

// Lines have no names of their own and use the column names.
std::string_view item_name(int list, int kind) {
    return list == kEditorTitles ? title_item_name(kind) : column_item_name(kind);
}

// Any list value other than titles or lines selects the columns.
LayoutList& list_of(Layout& layout, int list) {
    return list == kEditorTitles ? layout.titles
                                 : (list == kEditorLines ? layout.lines : layout.columns);
}
const LayoutList& list_of(const Layout& layout, int list) {
    return list == kEditorTitles ? layout.titles
                                 : (list == kEditorLines ? layout.lines : layout.columns);
}

// Capped at kLayoutItems, so a stored count that is too large never indexes past items.
int count_of(const LayoutList& list) {
    return std::min<int>(list.count, kLayoutItems);
}

// Wraps the one layout in a table so normalise_layouts can be reused, then copies the result back.
void normalise(Layout& layout) {
    LayoutTable one{};
    one[0] = layout;
    normalise_layouts(one);
    layout = one[0];
}

// The first run of `width` free positions, or -1.
int first_free_run(const Occupancy& a, const Occupancy* b, int width) {
    // Scans from the left, so the leftmost run wins. A position is free only when it is free in a
    // and, if given, in b. Example: width 4 with positions 0 to 2 taken gives 3.
    for (int x = 0; x + width <= kEditorPositions; ++x) {
        bool free = true;
        for (int i = x; i < x + width && free; ++i)
            free = !a[static_cast<size_t>(i)] && (b == nullptr || !(*b)[static_cast<size_t>(i)]);
        if (free)
            return x;
    }
    return -1;
}

// The editor's state while it runs.
struct Editor {
    ui::Ui& ui;
    // The copy being edited; the live table changes only after the user agrees.
    LayoutTable work;
    const LayoutTable& live;
    int layout = 0;
    // row names the current list (titles, lines or columns); index is the item within it.
    int row = kEditorTitles;
    int index = 0;
    // True while the current item is picked up and the arrow keys move it.
    bool holding = false;
    int handle = 0;

    // Two layouts share each panel class, so layouts 4 and 5 both use class 2.
    int panel_class() const { return layout / 2; }
    Layout& current() { return work[static_cast<size_t>(layout)]; }
    int row_count() { return count_of(list_of(current(), row)); }

    void clamp_index() {
        const int n = row_count();
        // An empty list keeps index 0; draw_help and remove check row_count before using it.
        index = n == 0 ? 0 : std::clamp(index, 0, n - 1);
    }

    uint8_t attr_text() { return ui::window_of(ui, handle)->colours.text; }
    uint8_t attr_selected() { return ui::window_of(ui, handle)->colours.selection; }
    uint8_t attr_held() { return ui::window_of(ui, handle)->colours.emphasis; }

    // Turns window-relative positions into screen positions; nothing is drawn when the window is
    // gone.
    void put(int col, int row_at, std::string_view text, uint8_t attr) {
        const ui::Window* w = ui::window_of(ui, handle);
        if (w == nullptr)
            return;
        ui::put_string_at(ui, w->area.top + row_at, w->area.left + col, text, attr);
    }

    bool is_current(int list, int i) const { return list == row && i == index; }

    // Draws the sample panel on rows top to top + 10: the frame on row top, the titles on top + 1,
    // the samples on top + 2 to top + 9, and the frame again on top + 10, kEditorPositions wide
    // inside.
    void draw_panel() {
        const Layout& l = current();
        const int cls = panel_class();
        const int left = kPanelLeft;
        const int top = kPanelTop;
        const std::string across(kEditorPositions, '\xCD');
        put(left, top, "\xC9" + across + "\xBB", attr_text());
        for (int r = 1; r <= kSampleRows + 1; ++r)
            put(left, top + r, "\xBA" + std::string(kEditorPositions, ' ') + "\xBA", attr_text());
        put(left, top + kSampleRows + 2, "\xC8" + across + "\xBC", attr_text());
        const int inner = left + 1;
        // Titles on the first row, sample data below.
        for (int i = 0; i < count_of(l.titles); ++i) {
            const LayoutItem& item = l.titles.items[static_cast<size_t>(i)];
            // Kinds above 10 are capped at 10 before indexing the title text.
            std::string text(kColumnTitles[std::min<size_t>(item.kind, 10)]);
            // Padded or cut to the title width, so every title fills exactly its slot.
            text.resize(static_cast<size_t>(editor_item_width(cls, kEditorTitles, item.kind)), ' ');
            put(inner + item.x, top + 1, text,
                is_current(kEditorTitles, i) ? (holding ? attr_held() : attr_selected())
                                             : attr_text());
        }
        // A host Name column shows as wide as the gap to what follows it.
        const PlacedLayout placed = place_layout(l, cls, kEditorPositions);
        for (int i = 0; i < count_of(l.columns); ++i) {
            const LayoutItem& item = l.columns.items[static_cast<size_t>(i)];
            const int width = placed.columns[static_cast<size_t>(i)].width;
            for (int r = 0; r < kSampleRows; ++r) {
                std::string text(
                    kSamples[std::min<size_t>(item.kind, 10)][static_cast<size_t>(r % 4)]);
                // A negative placed width draws nothing.
                text.resize(static_cast<size_t>(std::max(width, 0)), ' ');
                put(inner + item.x, top + 2 + r, text,
                    is_current(kEditorColumns, i) ? (holding ? attr_held() : attr_selected())
                                                  : attr_text());
            }
        }
        for (int i = 0; i < count_of(l.lines); ++i) {
            const LayoutItem& item = l.lines.items[static_cast<size_t>(i)];
            // A line past the last position would fall outside the frame, so it is skipped.
            if (item.x >= kEditorPositions)
                continue;
            const uint8_t attr = is_current(kEditorLines, i)
                                     ? (holding ? attr_held() : attr_selected())
                                     : attr_text();
            // The line's two ends in the frame keep the plain attribute; only its body shows
            // selection or holding.
            put(inner + item.x, top, "\xD1", attr_text());
            for (int r = 1; r <= kSampleRows + 1; ++r)
                put(inner + item.x, top + r, "\xB3", attr);
            put(inner + item.x, top + kSampleRows + 2, "\xCF", attr_text());
        }
    }

    void draw_help() {
        const int col = kHelpColumn;
        char line[64];
        // %-17.17s pads or cuts the layout name to exactly 17 characters.
        std::snprintf(line, sizeof line, "Layout %d: %-17.17s", layout,
                      std::string(kLayoutNames[static_cast<size_t>(layout)]).c_str());
        put(col, 0, line, attr_text());
        const char* rows[] = {"Titles ", "Lines  ", "Columns"};
        // row indexes the three labels, so it must stay between 0 and 2; Up and Down keep it there
        // with % 3.
        std::string now = std::string("Row: ") + rows[row] + "  ";
        if (row_count() > 0) {
            const LayoutItem& item = list_of(current(), row).items[static_cast<size_t>(index)];
            now += std::string(item_name(row, item.kind)).substr(0, 14);
        } else {
            now += "(empty)";
        }
        // Padded to the help width, so a shorter line overwrites the previous one.
        now.resize(kHelpWidth, ' ');
        put(col, 1, now, attr_text());
        put(col, 2, holding ? "Holding: Left/Right, Enter" : std::string(kHelpWidth, ' '),
            attr_text());
        ui::set_text_cursor(ui, handle, col, 4);
        ui::print_text(ui, handle,
                       "To " + kMarkup + "BMOVE" + kMarkup + "B  : Press " + kMarkup + "BINSERT" +
                           kMarkup + "B");
        ui::set_text_cursor(ui, handle, col, 5);
        ui::print_text(
            ui, handle,
            "To " + kMarkup + "BPLACE" + kMarkup + "B : Press " + kMarkup + "BF4" + kMarkup + "B");
        ui::set_text_cursor(ui, handle, col, 6);
        ui::print_text(
            ui, handle,
            "To " + kMarkup + "BDELETE" + kMarkup + "B: Press " + kMarkup + "BF8" + kMarkup + "B");
        ui::set_text_cursor(ui, handle, col, 7);
        ui::print_text(ui, handle,
                       "To " + kMarkup + "BEDIT" + kMarkup + "B a new panel: " + kMarkup + "BF2" +
                           kMarkup + "B");
        put(col, 9, "Use the cursor keys to", attr_text());
        put(col, 10, "move about the panel.", attr_text());
    }

    void draw() {
        ui::clear_window(ui, handle);
        draw_panel();
        draw_help();
    }

    // A window that fails to open counts as No.
    bool ask(std::string_view title, std::string_view question, int width = 52) {
        const int h = ui::open_window_centred(ui, title, width, 7, ui::kKindAttention, true);
        if (h == 0)
            return false;
        ui::print_text(ui, h, "\n" + kMarkup + "C" + std::string(question));
        const uint16_t answer = ui::ask_yes_no(ui, h, 1);
        ui::close_window(ui, h);
        return answer == 'Y';
    }

    void say(const std::string& text) { ui::attention_box(ui, kMarkup + "C" + text); }

    // A list of choices as selection items with digit hot keys; answers the
    // chosen index, or -1. `extra` is another key that answers at once.
    int choose(std::string_view title, const std::vector<std::string>& items, int selected,
               uint16_t extra = 0, bool* extra_chosen = nullptr) {
        // At least as wide as "[ Ok ]    [ Cancel ]" with a blank each side.
        constexpr int kButtonsWidth = 24;
        // Example: the title " Place New " is 11 long and gives 17, which is raised to 24; an item
        // 10 long needs 18, so the width stays 24.
        int width = std::max(static_cast<int>(title.size()) + 6, kButtonsWidth);
        for (const std::string& item : items)
            width = std::max(width, static_cast<int>(item.size()) + 8);
        const int h = ui::open_window_centred(ui, title, width, static_cast<int>(items.size()) + 5,
                                              ui::kKindInfo, true);
        if (h == 0)
            return -1;
        // Starts at the preselected index, with a negative index taken as 0, and is the answer on
        // Ok or Enter.
        uint8_t chosen = static_cast<uint8_t>(std::max(selected, 0));
        ui::DialogBuilder b(ui, h);
        const int group = b.group();
        // The dialog ends on Esc, O, Enter, the extra key in both cases, and each item's first
        // character, which is its digit hot key.
        std::vector<uint16_t> ends = {pk::kKeyEsc, 'O', pk::kKeyEnter};
        if (extra != 0) {
            ends.push_back(extra);
            ends.push_back(static_cast<uint16_t>(std::tolower(extra)));
        }
        for (size_t i = 0; i < items.size(); ++i) {
            const auto hotkey = static_cast<uint16_t>(items[i][0]);
            b.item(
                1, 1 + static_cast<int>(i), group, static_cast<int>(i), items[i], chosen,
                {.hotkey = hotkey, .start = static_cast<int>(i) == selected, .width = width - 6});
            ends.push_back(hotkey);
        }
        ui::window_of(ui, h)->dialog.hot_keys_answer = true;
        b.buttons({"Ok", "Cancel"}, 0);
        const uint16_t key = ui::run_until(ui, h, ends);
        int answer = -1;
        // Esc and any unmatched key leave -1; the extra key also answers -1 and reports itself
        // only through extra_chosen.
        if (key == 'O' || key == pk::kKeyEnter) {
            answer = chosen;
        } else if (extra != 0 && std::toupper(key) == extra) {
            if (extra_chosen != nullptr)
                *extra_chosen = true;
        } else {
            for (size_t i = 0; i < items.size(); ++i)
                if (key == static_cast<uint16_t>(items[i][0]))
                    answer = static_cast<int>(i);
        }
        ui::close_window(ui, h);
        return answer;
    }

    void place() {
        // Choices 0, 1 and 2 map to columns, titles and lines.
        const int what = choose(" Place New ", {"1 - Column", "2 - Title ", "3 - Line  "}, 0);
        if (what < 0)
            return;
        const int list = what == 0 ? kEditorColumns : (what == 1 ? kEditorTitles : kEditorLines);
        Layout& l = current();
        if (count_of(list_of(l, list)) >= kLayoutItems) {
            say(list == kEditorLines    ? "Can't place more than 8 lines in one panel!"
                : list == kEditorTitles ? "Can't place more than 8 titles!"
                                        : "Can't place more than 8 columns of data!");
            return;
        }
        // Lines are always placed as kind 1 and are one position wide.
        int kind = 1;
        if (list != kEditorLines) {
            std::vector<int> kinds;
            if (list == kEditorTitles) {
                // Title kinds come from titles_offered with its 0 padding dropped; column kinds
                // are those the class gives a width above 0.
                for (int k : titles_offered(panel_class()))
                    if (k != 0)
                        kinds.push_back(k);
            } else {
                for (int k = 1; k <= 10; ++k)
                    if (column_width(panel_class(), k) > 0)
                        kinds.push_back(k);
            }
            std::vector<std::string> items;
            for (size_t i = 0; i < kinds.size(); ++i) {
                char text[48];
                const int width = editor_item_width(panel_class(), list, kinds[i]);
                const std::string name(item_name(list, kinds[i]));
                // Each choice reads like 2 - Extension     ( 3): its number, the name padded to 12
                // or 14, and the item width.
                if (list == kEditorTitles)
                    std::snprintf(text, sizeof text, "%d - %-12.12s  (%2d)",
                                  static_cast<int>(i + 1), name.c_str(), width);
                else
                    std::snprintf(text, sizeof text, "%d - %-14.14s  (%2d)",
                                  static_cast<int>(i + 1), name.c_str(), width);
                items.emplace_back(text);
            }
            char title[40];
            std::snprintf(title, sizeof title, " Place Column %s ",
                          list == kEditorTitles ? "Title" : "Object");
            const int chosen = choose(title, items, 0);
            if (chosen < 0)
                return;
            kind = kinds[static_cast<size_t>(chosen)];
        }
        // kListFull cannot come back here, since a full list was turned away above.
        const PlaceResult result = place_new_item(l, panel_class(), list, kind);
        if (result == PlaceResult::kNoRoom) {
            if (list == kEditorLines)
                say("There is no open column to place a line!");
            else
                say("Not enough room to place \"" + std::string(item_name(list, kind)) + "\"");
            return;
        }
        // The cursor follows the new item. Because placing normalises the layout, the item is
        // looked up by kind rather than assumed to be last.
        row = list;
        // The new item is the one of its kind at the leftmost place found.
        index = count_of(list_of(l, list)) - 1;
        for (int i = 0; i < count_of(list_of(l, list)); ++i)
            if (list_of(l, list).items[static_cast<size_t>(i)].kind == kind) {
                index = i;
                break;
            }
    }

    void remove() {
        if (row_count() == 0)
            return;
        // Only the current item is deleted, and only after Yes.
        if (ask(" Delete Object ", std::string("Delete the tagged ") +
                                       (row == kEditorTitles ? "title." : "column item."))) {
            delete_item(current(), row, index);
            clamp_index();
        }
    }

    void select_layout() {
        std::vector<std::string> items;
        for (int i = 0; i < kLayoutCount; ++i) {
            char text[40];
            std::snprintf(text, sizeof text, "%d - %-17.17s", i,
                          std::string(kLayoutNames[static_cast<size_t>(i)]).c_str());
            items.emplace_back(text);
        }
        bool restore_all = false;
        // R in this dialog asks to restore every layout instead of choosing one.
        const int chosen = choose(" Select New Layout ", items, layout, 'R', &restore_all);
        if (restore_all) {
            if (ask(" Restore All Panels ", "Restore ALL the layouts to program defaults?"))
                work = default_layouts();
            // Restoring all keeps the current layout number, row and index; the main loop's
            // clamp_index then fits the index.
            return;
        }
        if (chosen >= 0) {
            // A newly chosen layout starts at its first title.
            layout = chosen;
            row = kEditorTitles;
            index = 0;
        }
    }

    void menu_bar(int start_mode) {
        ui::MenuTable table;
        ui::add_menu(table, "File", kLayoutEditorHelpTopic, 0);
        ui::add_item(table, "^Select layout", pk::kKeyF2, "F2");
        ui::add_item(table, "E^xit", pk::kKeyF10, "F10");
        ui::add_menu(table, "Edit", kLayoutEditorHelpTopic, 0);
        ui::add_item(table, "^Place object", pk::kKeyF4, "F4");
        ui::add_item(table, "^Delete object", pk::kKeyF8, "F8");
        ui::add_item(table, "^Restore default", pk::kKeyF9, "F9");
        ui::add_item(table, "^Clear panel", pk::kKeyF12, "F12");
        ui::add_menu(table, "Panel Items", kLayoutEditorHelpTopic, 0);
        ui::add_item(table, "^Move item", pk::kKeyIns, "Ins");
        ui::add_item(table, "^Next item", pk::kKeyTab, "Tab");
        ui::add_item(table, "P^revious item", pk::kKeyShiftTab, "ShTab");
        // A chosen command is left in pending, so the main loop runs it as the next key instead of
        // waiting for one.
        const uint16_t code = ui::run_menu_bar(ui, table, start_mode, 0, false);
        if (code != 0)
            pending = code;
    }

    uint16_t pending = 0;

    void move_cursor(int step) {
        const int n = row_count();
        // Wraps both ways: with 3 items, stepping -1 from 0 gives 2.
        if (n > 0)
            index = (index + step + n) % n;
    }

    // Answers false when the editor ends.
    bool key(uint16_t code) {
        // Plain keys give their upper-cased character, so m and M both mean move. Extended codes
        // with an empty low byte give 0, so they never match a letter.
        const int ch = (code >> 8) == 0 || (code & 0xFF) != 0 ? std::toupper(code & 0xFF) : 0;
        // While holding, only Left and Right (one position, refused when blocked) and the keys
        // that drop the item do anything. F10 and every other key are ignored until the item is
        // dropped.
        if (holding) {
            if (code == pk::kKeyRight || code == pk::kKeyLeft) {
                const int step = code == pk::kKeyRight ? 1 : -1;
                move_item(current(), panel_class(), row, index, step);
            } else if (code == pk::kKeyEnter || code == pk::kKeyIns || code == pk::kKeyEsc ||
                       ch == ' ' || ch == 'M') {
                holding = false;
            }
            return true;
        }
        if (code == pk::kKeyUp) {
            // Adding 2 mod 3 steps back one row with wrap-around.
            row = (row + 2) % 3;
            clamp_index();
        } else if (code == pk::kKeyDown) {
            row = (row + 1) % 3;
            clamp_index();
        } else if (code == pk::kKeyRight || code == pk::kKeyTab) {
            move_cursor(1);
        } else if (code == pk::kKeyLeft || code == pk::kKeyShiftTab) {
            move_cursor(-1);
        } else if (code == pk::kKeyIns || code == pk::kKeyEnter || ch == 'M' || ch == ' ') {
            // An empty list cannot be held.
            holding = row_count() > 0;
        } else if (code == pk::kKeyF4 || ch == 'P') {
            place();
        } else if (code == pk::kKeyF8 || code == pk::kKeyDel || code == pk::kKeyBackspace ||
                   ch == 'D') {
            remove();
        } else if (code == pk::kKeyF12 || ch == 'C') {
            if (ask(" Clear Panel ", "Clear the whole panel (and start over)?")) {
                // Empties all three lists of the current layout; row is kept.
                current() = Layout{};
                index = 0;
            }
        } else if (code == pk::kKeyF9 || ch == 'R') {
            if (ask(" Restore Panel Layout ", "Restore this panel layout to program defaults?")) {
                // Only the current layout is reset to its default.
                current() = default_layouts()[static_cast<size_t>(layout)];
                clamp_index();
            }
        } else if (code == pk::kKeyF2) {
            select_layout();
        } else if (code == pk::kKeyAltF || code == pk::kKeyAltE || code == pk::kKeyAltP) {
            // The Alt letters open the menu bar.
            menu_bar(ui::kMenuStartSide);
        } else if (code == pk::kKeyF10 || code == pk::kKeyEsc) {
            return false;
        }
        return true;
    }
};

bool same_layouts(const LayoutTable& a, const LayoutTable& b) {
    // Compares the serialised bytes of both tables, so any difference that layouts_to_bytes writes
    // counts as a change.
    std::array<uint8_t, 510> x{};
    std::array<uint8_t, 510> y{};
    layouts_to_bytes(a, x);
    layouts_to_bytes(b, y);
    return x == y;
}

void define_editor_keys(ui::Ui& ui) {
    // Replaces the function-key bar with the editor's keys; edit_panel_layouts restores the
    // standard set on the way out.
    ui::reset_function_keys(ui);
    ui::define_function_key(ui, ui::kSetPlain, 2, "F2", "SelectPanl", pk::kKeyF2);
    ui::define_function_key(ui, ui::kSetPlain, 4, "F4", "PlaceObjct", pk::kKeyF4);
    ui::define_function_key(ui, ui::kSetPlain, 8, "F8", "DeleteObjc", pk::kKeyF8);
    ui::define_function_key(ui, ui::kSetPlain, 9, "F9", "RestorDflt", pk::kKeyF9);
    ui::define_function_key(ui, ui::kSetPlain, 10, "F10", "Exit", pk::kKeyF10);
    ui::define_function_key(ui, ui::kSetPlain, 12, "F12", "ClearPanel", pk::kKeyF12);
    ui::draw_function_key_bar(ui, true);
}

}  // namespace

// Kinds outside 1 to 10 give an empty name.
std::string_view column_item_name(int kind) {
    return kind >= 1 && kind <= 10 ? kColumnItemNames[static_cast<size_t>(kind)] : "";
}

std::string_view title_item_name(int kind) {
    return kind >= 1 && kind <= 10 ? kTitleItemNames[static_cast<size_t>(kind)] : "";
}

// Seven slots padded with 0, which place skips. Host panels offer Filename, Extension, Size, Date,
// Time and Attributes. Disk, tape and compressed panels offer Filename, Type and Size plus
// Track/Sector, Load address or Compression; any other class offers only those three.
std::array<int, 7> titles_offered(int panel_class) {
    switch (panel_class) {
        case kClassHost:
            return {1, 2, 4, 5, 6, 7, 0};
        case kClassDisk:
            return {1, 3, 4, 8, 0, 0, 0};
        case kClassTape:
            return {1, 3, 4, 9, 0, 0, 0};
        case kClassCompressed:
            return {1, 3, 4, 10, 0, 0, 0};
        default:
            return {1, 3, 4, 0, 0, 0, 0};
    }
}

// Lines are one position wide and titles use fixed widths; columns take the width the panel class
// gives the kind, which can be 0.
int editor_item_width(int panel_class, int list, int kind) {
    if (list == kEditorLines)
        return 1;
    if (kind < 1 || kind > 10)
        return 0;
    if (list == kEditorTitles)
        return kTitleWidths[static_cast<size_t>(kind)];
    return column_width(panel_class, kind);
}

Occupancy occupancy(const Layout& layout, int panel_class, int row, int skip_list, int skip_index) {
    Occupancy taken{};
    // Row 0 means the title row and anything else the data row; lines count in both, since a line
    // crosses the whole panel.
    const int own_list = row == 0 ? kEditorTitles : kEditorColumns;
    for (int list : {own_list, static_cast<int>(kEditorLines)}) {
        const LayoutList& items = list_of(layout, list);
        for (int i = 0; i < count_of(items); ++i) {
            // skip_list and skip_index leave out the item being moved, so it does not block
            // itself.
            if (list == skip_list && i == skip_index)
                continue;
            const LayoutItem& item = items.items[static_cast<size_t>(i)];
            // Items with no width still take one position. Example: a column at x 10 with width 4
            // takes positions 10 to 13.
            const int width = std::max(editor_item_width(panel_class, list, item.kind), 1);
            for (int x = item.x; x < item.x + width && x < kEditorPositions; ++x)
                taken[static_cast<size_t>(x)] = true;
        }
    }
    return taken;
}

PlaceResult place_new_item(Layout& layout, int panel_class, int list, int kind) {
    LayoutList& items = list_of(layout, list);
    if (count_of(items) >= kLayoutItems)
        return PlaceResult::kListFull;
    const int width = editor_item_width(panel_class, list, kind);
    // A kind the class gives no width is reported as no room.
    if (width <= 0)
        return PlaceResult::kNoRoom;
    const Occupancy titles = occupancy(layout, panel_class, 0);
    const Occupancy data = occupancy(layout, panel_class, 1);
    // A line needs one position free in both rows; a title or column needs a run of its own width
    // free in its own row, with lines counted there.
    const int x = list == kEditorLines
                      ? first_free_run(titles, &data, 1)
                      : first_free_run(list == kEditorTitles ? titles : data, nullptr, width);
    if (x < 0)
        return PlaceResult::kNoRoom;
    items.items[static_cast<size_t>(count_of(items))] =
        LayoutItem{static_cast<uint8_t>(kind), static_cast<uint8_t>(x)};
    items.count = static_cast<uint8_t>(count_of(items) + 1);
    // Normalised after appending, so the stored order follows normalise_layouts.
    normalise(layout);
    return PlaceResult::kPlaced;
}

bool move_item(Layout& layout, int panel_class, int list, int index, int step) {
    LayoutList& items = list_of(layout, list);
    if (index < 0 || index >= count_of(items))
        return false;
    LayoutItem& item = items.items[static_cast<size_t>(index)];
    const int width = std::max(editor_item_width(panel_class, list, item.kind), 1);
    // Moves by one step. The item's own positions are excluded from occupancy, so a step that
    // overlaps its old positions is allowed.
    const int x = item.x + step;
    // The whole item must stay within kEditorPositions; on this or any clash the item stays put
    // and false comes back.
    if (x < 0 || x + width > kEditorPositions)
        return false;
    const Occupancy titles = occupancy(layout, panel_class, 0, list, index);
    const Occupancy data = occupancy(layout, panel_class, 1, list, index);
    for (int i = x; i < x + width; ++i) {
        const bool in_titles = titles[static_cast<size_t>(i)];
        const bool in_data = data[static_cast<size_t>(i)];
        if ((list == kEditorTitles && in_titles) || (list == kEditorColumns && in_data) ||
            (list == kEditorLines && (in_titles || in_data)))
            return false;
    }
    item.x = static_cast<uint8_t>(x);
    return true;
}

void delete_item(Layout& layout, int list, int index) {
    LayoutList& items = list_of(layout, list);
    const int n = count_of(items);
    if (index < 0 || index >= n)
        return;
    // Later items shift down one slot and the freed last slot is reset, keeping count and contents
    // in step.
    for (int i = index; i + 1 < n; ++i)
        items.items[static_cast<size_t>(i)] = items.items[static_cast<size_t>(i + 1)];
    items.items[static_cast<size_t>(n - 1)] = LayoutItem{};
    items.count = static_cast<uint8_t>(n - 1);
}

bool edit_panel_layouts(ui::Ui& ui, LayoutTable& live, int start) {
    // work starts as a copy of live; live itself is written only at the end.
    Editor editor{ui, live, live};
    editor.layout = std::clamp(start, 0, kLayoutCount - 1);
    // Scoped help topic, restored when the function returns.
    const ui::HelpTopicScope help(ui, kLayoutEditorHelpTopic);
    define_editor_keys(ui);
    const int rows = ui::screen(ui).rows();
    // Covers the screen below the top row and is at least 16 rows tall.
    editor.handle = ui::open_window_at(ui, " Panel Layout Editor ", 0, 1, ui::screen(ui).cols(),
                                       std::max(rows - 3, 16), ui::kKindInfo);
    bool kept = false;
    if (editor.handle != 0) {
        for (;;) {
            editor.clamp_index();
            editor.draw();
            // A command left by the menu bar is taken before waiting for a key.
            uint16_t code = editor.pending;
            editor.pending = 0;
            if (code == 0)
                code = ui::wait_for_event(ui, editor.handle);
            if (!editor.key(code))
                break;
        }
        ui::close_window(ui, editor.handle);
        // Normalised before comparing, so edits that normalise back to the live table do not
        // prompt.
        normalise_layouts(editor.work, &ui.trace);
        if (!same_layouts(editor.work, live)) {
            const int h = ui::open_window_centred(ui, " Panel Layout Changed ", 44, 8,
                                                  ui::kKindAttention, true);
            if (h != 0) {
                ui::print_text(ui, h,
                               "\n" + kMarkup + "CSome panel layouts have changed...\n" + kMarkup +
                                   "CRetain the new panel layout?");
                // Only a Yes keeps the work; a window that fails to open counts as No.
                kept = ui::ask_yes_no(ui, h, 0) == 'Y';
                ui::close_window(ui, h);
            }
            if (kept)
                live = editor.work;
        }
    }
    ui::set_standard_function_keys(ui);
    // True only when changed layouts were accepted and copied into live.
    return kept;
}

}  // namespace vellum::panels
