/*
 * Shows the project's entries as a scrolling list, one row per entry in index order, and runs the
 * label and table editors on them. Commands come from keys, function-key clicks and a right-button
 * pop-up. run_label_list saves the listing's key bar and help context, then loops: it draws the
 * frame and the rows from a LabelListView, waits for an event and passes it to list_key until a
 * handler returns true or the session leaves. Cursor keys move the selection first; mouse events
 * become command codes fed back through list_key; other keys are looked up in kCommands. Handlers
 * may leave the selection out of range, because fit_label_list_view clamps it before each draw.
 */
#include "disasm/label_list.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <vector>

#include "disasm/line_generator.h"
#include "disasm/session.h"
#include "formats/prompter.h"
#include "platform/key_codes.h"
#include "ui/commands.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/screen_services.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::disasm {

namespace pk = platform;

// Drawn on the first row when the project has no entries.
const char* const kNoLabelsText = "No labels";

namespace {

// Columns of a row.
constexpr int kColSeparatorMark = 10;
// Starting columns of the fields. Each field's separator sits one column to its left, and
// kColComment is also the length of the fixed part of a row.
constexpr int kColName = 14;
constexpr int kColTable = 31;
constexpr int kColBase = 37;
constexpr int kColLink = 44;
constexpr int kColRegion = 50;
constexpr int kColComment = 54;
// Widths written by put; nine columns fit a range such as "1000-103f".
constexpr int kAddressWidth = 9;
constexpr int kSeparatorWidth = 3;
constexpr int kNameWidth = 16;
constexpr int kTableWidth = 12;
constexpr int kLinkWidth = 5;
constexpr int kRegionWidth = 3;
// Replaces the last visible character of a row that was cut to the screen width.
constexpr char kCutMark = '\x10';

// Screen places, as the listing has them.
constexpr int kHeaderRow = 3;
// The header sits on row 3 and entries start on row 4; page_rows subtracts these rows and the key
// bar.
constexpr int kFirstRow = 4;
constexpr int kAreaColour = ui::kEditorDataColour;
// Help topic of every page named in HelpPage.
constexpr int kHelpTopic = 16;

struct TypeName {
    int type;
    const char* name;
};
// Names of the table types other than text, searched in order by type_name.
constexpr TypeName kTypeNames[] = {
    {kTableBytes, "byte"}, {kTableWords, "word"},    {kTableDoubleBytes, "dbyte"},
    {kTableFont, "Font"},  {kTableSprite, "Sprite"},
};
// Indexed by entry.base; a base outside the array shows as blank.
constexpr const char* kBaseNames[] = {"Hex", "Dec+", "Binary", "Octal", "Dec+/-"};

// The table type as the list names it: the pseudo-op without its dot (text
// follows the ".asc"/".text" option), or the special table's name.
std::string type_name(int type, int text_option) {
    // A text table takes the pseudo-op for the project's text option with its first character, the
    // dot, dropped. A type not listed gives an empty name.
    if (type == kTableText) {
        return table_pseudo_op(type, text_option).substr(1);
    }
    for (const TypeName& t : kTypeNames) {
        if (t.type == type) {
            return t.name;
        }
    }
    return {};
}

// `text` into `row` from `col`, cut or padded to `width`.
void put(std::string& row, int col, int width, const std::string& text) {
    // Writes exactly `width` characters, so the row must already reach col + width. label_list_row
    // makes it kColComment long, which covers every field.
    for (int i = 0; i < width; ++i) {
        row[static_cast<std::size_t>(col + i)] =
            static_cast<std::size_t>(i) < text.size() ? text[static_cast<std::size_t>(i)] : ' ';
    }
}

std::string short_address(std::uint16_t address, bool zero_page) {
    char text[8];
    // Two digits only for a zero-page entry below 0x100, otherwise four: 0xfb gives "fb" or
    // "00fb".
    std::snprintf(text, sizeof text, zero_page && address < 0x100 ? "%2.2x" : "%4.4x", address);
    return text;
}

// Rows cut to the screen width end in the cut mark.
std::string cut(std::string row, int cols) {
    // A cols of 0 or less leaves the row uncut.
    if (cols > 0 && row.size() > static_cast<std::size_t>(cols)) {
        row.resize(static_cast<std::size_t>(cols));
        row.back() = kCutMark;
    }
    return row;
}

int screen_cols(Session& s) {
    return ui::screen(*s.ui).cols();
}

int page_rows(Session& s) {
    // Rows between the first list row and the key bar, at least 1 on a small screen.
    return std::max(1, ui::screen(*s.ui).rows() - kFirstRow - kKeyBarRows);
}

std::uint8_t inverse(std::uint8_t attribute) {
    // Swaps the foreground and background nibbles, keeping only three bits of the old background:
    // 0x1e becomes 0xe1.
    return static_cast<std::uint8_t>(((attribute & 0x0F) << 4) | ((attribute >> 4) & 0x07));
}

std::string padded(std::string text, int width) {
    // Cuts or pads with blanks to exactly `width`; a negative width gives an empty string.
    text.resize(static_cast<std::size_t>(std::max(0, width)), ' ');
    return text;
}

}  // namespace

std::string label_list_header(int cols) {
    // The header labels match the field widths between separators. The header is padded, not cut,
    // so it never shows the cut mark.
    const std::string bar(1, kListSeparator);
    return padded("AddrRange" + bar + "Sep" + bar + "Label Name      " + bar + "Table/Base  " +
                      bar + "Link " + bar + "Reg" + bar + "Comment",
                  cols);
}

std::string label_list_row(const Project& project, int index, int cols) {
    EntryRecord entry;
    get_entry(project, index, entry);
    // A result of 0 from get_entry gives an empty row.
    if (entry.result == 0) {
        return {};
    }
    std::string row(static_cast<std::size_t>(kColComment), ' ');
    // Every field but the first follows a separator.
    for (int col : {kColSeparatorMark, kColName, kColTable, kColLink, kColRegion, kColComment}) {
        row[static_cast<std::size_t>(col - 1)] = kListSeparator;
    }
    // A two-digit zero-page address gets two leading blanks so it lines up with the four-digit
    // ones. A table adds its end, as in "1000-103f".
    std::string range = entry.zero_page && entry.address < 0x100
                            ? "  " + short_address(entry.address, true)
                            : short_address(entry.address, false);
    if (entry.table_type != 0) {
        range += "-" + short_address(entry.end_address, false);
    }
    put(row, 0, kAddressWidth, range);
    put(row, kColSeparatorMark, kSeparatorWidth, entry.separator ? "yes" : "");
    put(row, kColName, kNameWidth, entry.name);
    if (entry.table_type != 0) {
        // Type and base share the twelve-column Table/Base field: the type fills columns 31-36 and
        // the base fills 37-42.
        put(row, kColTable, kColBase - kColTable,
            type_name(entry.table_type, project.options.text_dot_text));
        const std::size_t base = static_cast<std::size_t>(entry.base);
        put(row, kColBase, kColTable + kTableWidth - kColBase,
            base < std::size(kBaseNames) ? kBaseNames[base] : "");
    }
    // A link shows its master's address, computed as its own address minus the offset in 16 bits,
    // in short form only when the master is a zero-page entry. A partial shows ">" when high_half
    // is set, else "<", before its reference address.
    if (entry.link_offset != 0) {
        EntryRecord master;
        const auto at = static_cast<std::uint16_t>(entry.address - entry.link_offset);
        find_entry_at(project, at, master);
        put(row, kColLink, kLinkWidth,
            " " + short_address(at, master.result == 1 && master.zero_page));
    } else if (entry.partial) {
        put(row, kColLink, kLinkWidth,
            (entry.high_half ? ">" : "<") + short_address(entry.reference_address, false));
    }
    char region[8];
    // Right-aligned in three columns; region 0 shows as "---".
    std::snprintf(region, sizeof region, "%3i", entry.region_number);
    put(row, kColRegion, kRegionWidth, entry.region_number == 0 ? "---" : region);
    // The comment follows the fixed columns, and the whole row is then cut to the screen.
    return cut(row + entry.comment, cols);
}

int label_list_start(const Project& project, const ListOpening& opening) {
    EntryRecord entry;
    // Tried in order: a named entry at the cursor's address, then any entry at its operand target,
    // then the table holding the cursor's address, then the first entry. The result is 0 when the
    // project is empty.
    if (opening.has_source) {
        find_entry_at(project, opening.source, entry);
        if (entry.result == 1 && !entry.name.empty()) {
            return entry.index;
        }
    }
    if (opening.has_target) {
        find_entry_at(project, opening.target, entry);
        if (entry.result == 1) {
            return entry.index;
        }
    }
    if (opening.has_source) {
        const int table = find_table_at(project, opening.source);
        if (table != 0) {
            return table;
        }
    }
    return project.count > 0 ? 1 : 0;
}

ListOpening opening_at_cursor(const Session& s) {
    ListOpening opening;
    // A cursor off the shown rows gives an empty opening, so the list starts at its first entry.
    if (s.cursor_row < 0 || s.cursor_row >= static_cast<int>(s.shown.size())) {
        return opening;
    }
    const RowInfo& row = s.shown[static_cast<std::size_t>(s.cursor_row)];
    // Only code, unknown and table lines fill the opening; any other line kind leaves it empty.
    if (row.kind == LineKind::kCode || row.kind == LineKind::kUnknown ||
        row.kind == LineKind::kTable) {
        opening.has_source = true;
        opening.source = row.address;
        opening.has_target = row.has_target;
        opening.target = row.target;
    }
    return opening;
}

void fit_label_list_view(LabelListView& view, int count, int rows) {
    rows = std::max(1, rows);
    // selected is clamped to 1..count (1 when empty), then top moves just far enough to show it.
    // Example: 50 entries, 20 rows, selected 45 and top 1 give top 26.
    view.selected = std::clamp(view.selected, 1, std::max(1, count));
    if (view.selected < view.top) {
        view.top = view.selected;
    } else if (view.selected >= view.top + rows) {
        view.top = view.selected - rows + 1;
    }
    // top is also kept where the last page is full; with no more entries than rows it stays 1.
    view.top = std::clamp(view.top, 1, std::max(1, count - rows + 1));
}

void draw_label_list(Session& s, LabelListView& view) {
    ui::Ui& u = *s.ui;
    const int cols = screen_cols(s);
    const int rows = page_rows(s);
    const int count = s.project.count;
    // Fitting here lets the key and mouse handlers move the selection without bounds checks.
    fit_label_list_view(view, count, rows);
    const std::uint8_t area = ui::colour(u, kAreaColour);
    ui::put_string_at(u, kHeaderRow, 0, label_list_header(cols), inverse(area));
    for (int r = 0; r < rows; ++r) {
        const int index = view.top + r;
        std::string text;
        // An empty project shows kNoLabelsText on the first row and blanks below; rows past the
        // last entry are blank.
        if (count == 0) {
            text = r == 0 ? kNoLabelsText : "";
        } else if (index <= count) {
            text = label_list_row(s.project, index, cols);
        }
        // The selected row is drawn in inverted colours, and every row is padded to the full width
        // so older text is overwritten.
        const bool selected = count > 0 && index == view.selected;
        ui::put_string_at(u, kFirstRow + r, 0, padded(text, cols), selected ? inverse(area) : area);
    }
}

namespace {

// " Goto Label ": the selection moves to the entry at a typed address.
void goto_label(Session& s, LabelListView& view) {
    char text[8];
    // The field starts with the selected entry's address, or empty when there are no entries.
    std::snprintf(text, sizeof text, "%4.4x", entry_address(s.project, view.selected));
    std::string input = s.project.count > 0 ? text : "";
    for (;;) {
        // Esc leaves the selection unchanged. A bad address, or one without an entry, shows a
        // message and asks again.
        if (ask_text(s, " Goto Label ", "Enter label address...", input, 4, 40) == pk::kKeyEsc) {
            return;
        }
        const long address = parse_hex(input);
        if (address < 0) {
            ui::attention_box(*s.ui, std::string(1, formats::kMarkup) +
                                         "CAddress is not a HEX value. Please re-enter.");
            continue;
        }
        EntryRecord entry;
        find_entry_at(s.project, static_cast<std::uint16_t>(address), entry);
        // Only an entry at exactly this address is accepted; there is no nearest match.
        if (entry.result != 1) {
            ui::attention_box(
                *s.ui, std::string(1, formats::kMarkup) + "CNo label assigned to this address.");
            continue;
        }
        view.selected = entry.index;
        return;
    }
}

// After an edit the selection stays on the entry at the address it was on
// (or the nearest one, when that entry went away).
void keep_selection(Session& s, LabelListView& view, std::uint16_t address) {
    const Project& p = s.project;
    // Binary search for the first index whose address is at or above `address`, which relies on
    // the entries being in address order. Example: entries at 1000, 1010 and 1020 with address
    // 1015 give index 3. An address above all of them gives count + 1, which fit_label_list_view
    // clamps.
    int low = 1;
    int high = p.count;
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (entry_address(p, mid) < address) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    view.selected = low;
}

// Runs an editor on the selected entry; marks the project modified when it
// changed anything.
void edit_selected(Session& s, LabelListView& view, const AddressOperation& operation) {
    // Nothing happens on an empty list, when the operation is not set, or when require_configured
    // refuses.
    if (s.project.count == 0 || !operation || !require_configured(s)) {
        return;
    }
    // The address is taken before the edit, since the edit may store, clear or re-sort entries and
    // shift indices.
    const std::uint16_t address = entry_address(s.project, view.selected);
    // The operation returns true when it changed the project.
    if (operation(s, address)) {
        s.project.modified = true;
    }
    keep_selection(s, view, address);
}

// Runs an editor for a new entry typed in its dialog.
void add_new(Session& s, LabelListView& view, const SessionOperation& operation) {
    if (!require_configured(s)) {
        return;
    }
    // The selection returns to the address selected before, not to the new entry; an empty list
    // uses 0.
    const std::uint16_t address =
        s.project.count == 0 ? 0 : entry_address(s.project, view.selected);
    // The operation marks the project modified itself; see new_label and new_table.
    operation(s);
    keep_selection(s, view, address);
}

// The list's commands; true when the list ends.
using Handler = bool (*)(Session&, LabelListView&, std::uint16_t key);

bool help(Session& s, LabelListView&, std::uint16_t) {
    ui::open_help(*s.ui);
    return false;
}
bool leave_list(Session&, LabelListView&, std::uint16_t) {
    return true;
}
bool open_region_editor(Session& s, LabelListView&, std::uint16_t) {
    if (s.editing.region_editor) {
        s.editing.region_editor(s);
    }
    return false;
}
bool edit_label(Session& s, LabelListView& view, std::uint16_t) {
    edit_selected(s, view, [](Session& x, std::uint16_t address) {
        // The last set_label argument is false here and true in new_label, which passes address 0
        // and lets the address be typed in the dialog.
        return set_label(x, address, kKindLabel, false, false, false, false);
    });
    return false;
}
bool new_label(Session& s, LabelListView& view, std::uint16_t) {
    add_new(s, view, [](Session& x) {
        if (set_label(x, 0, kKindLabel, false, false, false, true)) {
            x.project.modified = true;
        }
    });
    return false;
}
bool edit_table(Session& s, LabelListView& view, std::uint16_t) {
    edit_selected(s, view, [](Session& x, std::uint16_t address) { return set_table(x, address); });
    return false;
}
bool new_table(Session& s, LabelListView& view, std::uint16_t) {
    add_new(s, view, [](Session& x) {
        if (set_table(x, 0, true)) {
            x.project.modified = true;
        }
    });
    return false;
}
bool go_to(Session& s, LabelListView& view, std::uint16_t) {
    goto_label(s, view);
    return false;
}
bool comment_on_entry(Session& s, LabelListView& view, std::uint16_t) {
    // The comment and clear operations come from s.editing and may be unset, in which case
    // edit_selected does nothing.
    edit_selected(s, view, s.editing.list_edit_comment);
    return false;
}
bool clear_label(Session& s, LabelListView& view, std::uint16_t) {
    edit_selected(s, view, s.editing.list_clear_label);
    return false;
}
bool clear_table(Session& s, LabelListView& view, std::uint16_t) {
    edit_selected(s, view, s.editing.list_clear_table);
    return false;
}
bool configure(Session& s, LabelListView&, std::uint16_t) {
    configuration_window(s, false);
    return false;
}

using Entry = ui::CommandEntry<Handler>;

// Help pages of the disassembler's topic.
enum HelpPage : int {
    // Page numbers within kHelpTopic.
    kPageListing = 0,
    kPageSetLabel = 1,
    kPageDeleteLabel = 3,
    kPageSetTable = 4,
    kPageDeleteTable = 5,
    kPageComment = 6,
    kPageRegions = 7,
    kPageLabelEditor = 10,
    kPageConfig = 12,
    kPagePopup = 22,
    kPageGoto = 28,
};

// Makes a help place for `number` in kHelpTopic.
constexpr ui::HelpPlace page(int number) {
    return {kHelpTopic, number};
}

// Each entry binds a key to a handler, a key-bar slot and a help page, with Esc as an extra key
// for F3. The table drives the key bar, F1's help context and the dispatch in list_key.
constexpr std::array<Entry, 12> kCommands = {{
    {.command = pk::kKeyF1,
     .fkey = {ui::kSetPlain, 1, "F1", "Help"},
     .help = page(kPageListing),
     .handler = help},
    {.command = pk::kKeyF2,
     .fkey = {ui::kSetPlain, 2, "F2", "RegionEdtr"},
     .help = page(kPageRegions),
     .handler = open_region_editor},
    {.command = pk::kKeyF3,
     .keys = {pk::kKeyEsc},
     .fkey = {ui::kSetPlain, 3, "F3", "ExitEditor"},
     .help = page(kPageLabelEditor),
     .handler = leave_list},
    {.command = pk::kKeyF5,
     .fkey = {ui::kSetPlain, 5, "F5", "Edit Label"},
     .help = page(kPageSetLabel),
     .handler = edit_label},
    {.command = pk::kKeyF6,
     .fkey = {ui::kSetPlain, 6, "F6", "SetNewLabl"},
     .help = page(kPageSetLabel),
     .handler = new_label},
    {.command = pk::kKeyF7,
     .fkey = {ui::kSetPlain, 7, "F7", "Edit Table"},
     .help = page(kPageSetTable),
     .handler = edit_table},
    {.command = pk::kKeyF8,
     .fkey = {ui::kSetPlain, 8, "F8", "SetNewTabl"},
     .help = page(kPageSetTable),
     .handler = new_table},
    {.command = pk::kKeyF9,
     .fkey = {ui::kSetPlain, 9, "F9", "Goto Addr"},
     .help = page(kPageGoto),
     .handler = go_to},
    {.command = pk::kKeyF11,
     .fkey = {ui::kSetPlain, 11, "F11", "EditCommnt"},
     .help = page(kPageComment),
     .handler = comment_on_entry},
    {.command = pk::kKeyAltF5,
     .fkey = {ui::kSetAlt, 5, "F5", "ClearLabel"},
     .help = page(kPageDeleteLabel),
     .handler = clear_label},
    {.command = pk::kKeyAltF7,
     .fkey = {ui::kSetAlt, 7, "F7", "ClearTable"},
     .help = page(kPageDeleteTable),
     .handler = clear_table},
    {.command = pk::kKeyAltF11,
     .fkey = {ui::kSetAlt, 11, "F11", "Config"},
     .help = page(kPageConfig),
     .handler = configure},
}};

// A pop-up is a single menu.
constexpr int kPopupMenu = 1;

// The right button's pop-up on an entry.
constexpr std::array<Entry, 7> kLabelOptions = {{
    {.command = pk::kKeyF5,
     .menu = ui::item(kPopupMenu, "add/edit ^Label", "F5"),
     .help = page(kPageSetLabel),
     .handler = edit_label},
    {.command = pk::kKeyF7,
     .menu = ui::item(kPopupMenu, "add/edit ^Table", "F7"),
     .help = page(kPageSetTable),
     .handler = edit_table},
    {.command = pk::kKeyF11,
     .menu = ui::item(kPopupMenu, "add/edit ^Comment", "F11"),
     .help = page(kPageComment),
     .handler = comment_on_entry},
    {.command = pk::kKeyF11,
     .menu = ui::item(kPopupMenu, "add/delete ^Sep line", "F11"),
     .help = page(kPageComment),
     .handler = comment_on_entry},
    {.command = pk::kKeyAltF5,
     .menu = ui::item(kPopupMenu, "^Delete label", "Alt-F5").after_separator(),
     .help = page(kPageDeleteLabel),
     .handler = clear_label},
    {.command = pk::kKeyAltF7,
     .menu = ui::item(kPopupMenu, "d^Elete table", "Alt-F7"),
     .help = page(kPageDeleteTable),
     .handler = clear_table},
    {.command = pk::kKeyF9,
     .menu = ui::item(kPopupMenu, "^Goto address", "F9").after_separator(),
     .help = page(kPageGoto),
     .handler = go_to},
}};

// The table list_key searches. Every pop-up command code is also in it, so a pop-up choice runs
// through the same handlers.
constexpr std::span<const Entry> kTable = kCommands;

// The pop-up's title; placed where the button went down.
constexpr ui::MenuTitle kPopupTitle = {"Label Options", page(kPagePopup)};

// Builds a one-menu table from kLabelOptions with its title at the mouse position, then fits the
// menu onto the screen.
void build_popup(Session& s, ui::MenuTable& t, int col, int row) {
    ui::clear_menus(t);
    ui::MenuTitle title = kPopupTitle;
    title.col = col;
    title.row = row;
    ui::build_command_menus(t, std::span<const ui::MenuTitle>(&title, 1),
                            std::span<const Entry>(kLabelOptions));
    ui::fit_popup(t.menus.front(), screen_cols(s), ui::screen(*s.ui).rows());
}

std::uint16_t mouse_command(Session& s, LabelListView& view) {
    ui::Ui& u = *s.ui;
    const ui::MouseState& m = u.mouse;
    // A left button on the function key bar returns that key's code.
    if (m.button == 1 && ui::mouse_on_function_key_bar(u)) {
        return ui::function_key_bar_click(u);
    }
    const int row = m.row - kFirstRow;
    // Outside the list rows, or below the last entry, the mouse does nothing.
    if (row < 0 || row >= page_rows(s) || view.top + row > s.project.count) {
        return 0;
    }
    // A left press or click only selects the row; it runs no editor.
    if (m.button == 1 && (m.type == ui::kMousePress || m.type == ui::kMouseClick)) {
        view.selected = view.top + row;
        return 0;
    }
    if (m.button == 2 && m.type == ui::kMouseClick) {
        view.selected = view.top + row;
        // Redrawn before the menu so the clicked row shows as selected under it; the chosen item's
        // command code goes back to list_key.
        draw_label_list(s, view);
        ui::MenuTable table;
        build_popup(s, table, m.col, m.row);
        return ui::run_menu_bar(u, table, ui::kMenuStartSide, 0, true);
    }
    return 0;
}

// The cursor keys; false for any other key.
bool move_selection(Session& s, LabelListView& view, std::uint16_t key) {
    // Bounds are left to fit_label_list_view on the next draw. Page keys move by rows - 1, so one
    // row stays in view: with 20 rows, selected 30 and top 21, PgDn gives 49 and 40.
    const int rows = page_rows(s);
    switch (key) {
        case pk::kKeyUp:
            --view.selected;
            return true;
        case pk::kKeyDown:
            ++view.selected;
            return true;
        case pk::kKeyPgUp:
            view.selected -= rows - 1;
            view.top -= rows - 1;
            return true;
        case pk::kKeyPgDn:
            view.selected += rows - 1;
            view.top += rows - 1;
            return true;
        case pk::kKeyHome:
        case pk::kKeyCtrlHome:
        case pk::kKeyCtrlPgUp:
            view.selected = 1;
            return true;
        case pk::kKeyEnd:
        case pk::kKeyCtrlEnd:
        case pk::kKeyCtrlPgDn:
            // On an empty list this sets 0, which the next fit raises to 1.
            view.selected = s.project.count;
            return true;
        default:
            return false;
    }
}

// One key in the list; true when the list ends.
bool list_key(Session& s, LabelListView& view, std::uint16_t key) {
    if (move_selection(s, view, key)) {
        return false;
    }
    if (key == pk::kEventMouse) {
        const std::uint16_t code = mouse_command(s, view);
        // The mouse event becomes a command code and goes through list_key again. A code of 0 or
        // another mouse event stops here, so the recursion is at most one level deep.
        return code != 0 && code != pk::kEventMouse && list_key(s, view, code);
    }
    const Entry* entry = ui::find_command(kTable, key);
    // Unknown keys are ignored; otherwise the handler's result decides whether the list ends.
    return entry != nullptr && entry->handler(s, view, key);
}

}  // namespace

std::vector<ui::CommandTableSummary> label_list_commands() {
    // Returns summaries of the main table, without menu titles, and of the pop-up with its title.
    const ui::MenuTitle popup[] = {kPopupTitle};
    return {
        ui::summarize_commands("label list", kTable, std::span<const ui::MenuTitle>()),
        ui::summarize_commands("label list pop-up", std::span<const Entry>(kLabelOptions),
                               std::span<const ui::MenuTitle>(popup)),
    };
}

void run_label_list(Session& s) {
    ui::Ui& u = *s.ui;
    // The list replaces the listing's key bar and help context, so both are saved here and
    // restored on exit.
    const auto listing_keys = u.fkeys.keys;
    const ui::HelpContext listing_help = u.help;
    define_key_bar(s, kTable);
    // F1 in the list opens the help of its F1 command.
    const ui::HelpPlace help = ui::command_help(kTable, pk::kKeyF1);
    // Help opens at the page of the F1 command's entry.
    u.help = ui::HelpContext{help.topic, help.page};
    LabelListView view;
    // Starts on the entry chosen from the listing's cursor, at least 1, and puts it on the top
    // row.
    view.selected = std::max(1, label_list_start(s.project, opening_at_cursor(s)));
    view.top = view.selected;
    bool done = false;
    // Runs until a handler ends the list or s.leave is set elsewhere in the session.
    while (!done && !s.leave) {
        draw_listing(s);  // title and status lines; the rows are the list's
        draw_label_list(s, view);
        const std::uint16_t key = ui::wait_for_event(u, -1);
        // An event code of 0 is ignored.
        if (key != 0) {
            done = list_key(s, view, key);
        }
    }
    u.help = listing_help;
    u.fkeys.keys = listing_keys;
    // Redraws the restored key bar.
    ui::draw_function_key_bar(u, true);
}

}  // namespace vellum::disasm
