// The hex editor's run: opening, the function-key bar and menus, the key
// and mouse loop, and leaving.
#include "editors/hex_editor.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>

#include "editors/hex_editor_ui.h"
#include "files/buffered_file.h"
#include "files/container_lock.h"
#include "formats/image_file.h"
#include "loader/option_index.h"
#include "platform/key_codes.h"
#include "ui/commands.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/screen_services.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace pk = platform;

namespace {

// Help page numbers within kHexHelpTopic. Handlers store one in ui.help.page before acting, and
// each command table entry is paired with one.
constexpr int kPageNormal = 0;
constexpr int kPageSaveExit = 6;
constexpr int kPageGoTo = 7;
constexpr int kPageFindText = 8;
constexpr int kPageFindHex = 9;
constexpr int kPageCopy = 10;
constexpr int kPagePaste = 11;
constexpr int kPageClearClip = 12;
constexpr int kPageSaveTagged = 13;
constexpr int kPageSwitch = 14;
constexpr int kPageEditKinds = 15;
constexpr int kPageTags = 16;
constexpr int kPageShowBlanks = 17;

// Each command handler returns this; kLeave makes hex_editor break out of its event loop, and
// kStay keeps it running.
enum class Outcome { kStay, kLeave };

// Declared ahead because mouse_event opens the right-button pop-up before the command tables are
// defined.
void build_popup(ui::MenuTable& t, int col, int row, int cols, int rows);

// Carries the run into every handler, together with the value hex_editor returns. leave_for stores
// its tool key in result, and leave stores 0.
struct Loop {
    HexRun& run;
    std::uint16_t result = 0;
};

// The data offset under a screen cell of the data area, with the low digit flag.
bool offset_at(const HexSession& s, int col, int row, std::uint64_t& offset, int& nibble,
               bool& char_pane) {
    // A row outside the data rows returns false and leaves offset, nibble and char_pane unchanged.
    if (row < kFirstDataRow || row >= kFirstDataRow + s.rows) {
        return false;
    }
    int column = -1;
    nibble = 0;
    // A hex-pane column d = col - kHexColumn gives byte d / 3, and any nonzero remainder marks the
    // low digit. For example, d = 0 gives byte 0 high, d = 1 and d = 2 give byte 0 low, and d = 3
    // gives byte 1 high.
    if (col >= kHexColumn && col <= kHexColumn + 3 * kBytesPerRow - 3) {
        column = (col - kHexColumn) / 3;
        nibble = (col - kHexColumn) % 3 != 0 ? 1 : 0;
        char_pane = false;
    } else if (col >= kCharColumn && col < kCharColumn + kBytesPerRow) {
        // In the character pane each screen column is one byte, so nibble stays 0.
        column = col - kCharColumn;
        char_pane = true;
    } else {
        return false;
    }
    // The absolute offset is (top_row + screen row within the data) * kBytesPerRow + byte column.
    // If kBytesPerRow were 16, with top_row 10, the third data row and byte 5, this gives 12 * 16
    // + 5 = 197.
    offset = (s.top_row + static_cast<std::uint64_t>(row - kFirstDataRow)) * kBytesPerRow +
             static_cast<std::uint64_t>(column);
    // Cells past the last byte of a short final row are rejected, so a click there moves nothing.
    return offset < s.length();
}

// Turns the current mouse state into a key code that handle_key replays as if it were pressed, or
// acts directly and returns 0. Function-key bar clicks, menu requests, scroll-bar ends and the
// pop-up's choice all come back as keys.
std::uint16_t mouse_event(Loop& loop) {
    HexRun& run = loop.run;
    ui::Ui& ui = run.ui;
    HexSession& s = run.s;
    const ui::MouseState& m = ui.mouse;
    const int cols = ui::screen(ui).cols();
    // A left click on the function-key bar yields that cell's key.
    if (m.button == 1 && ui::mouse_on_function_key_bar(ui)) {
        return ui::function_key_bar_click(ui);
    }
    // On the top line, a click at column 0 acts as F10 (exit), and a press anywhere else asks
    // handle_key to open the menu bar at the mouse.
    if (m.row == 0) {
        if (m.col == 0 && m.button == 1 && m.type == ui::kMouseClick) {
            return pk::kKeyF10;
        }
        if (m.col != 0 && m.type == ui::kMousePress) {
            return pk::kEventMenuRequest;
        }
        return 0;
    }
    const bool press_or_drag = m.type == ui::kMousePress || m.type == ui::kMouseDrag;
    const int bar_col = cols - 1;
    const int last_row = kFirstDataRow + s.rows - 1;
    // The right-most column from row 3 to the last data row acts as a scroll bar. Its top cell
    // steps up, its bottom cell steps down, and the rows between jump proportionally.
    if (m.button == 1 && m.col == bar_col && m.row >= 3 && m.row <= last_row && press_or_drag) {
        if (m.row == 3) {
            return pk::kKeyUp;
        }
        if (m.row == last_row) {
            return pk::kKeyDown;
        }
        // Rows 4 to last_row - 1 map linearly onto 0 to total_rows - 1. With last_row 20 the span
        // is 16, so for 1000 total rows a press on row 12 gives 999 * 8 / 16 = 499. The cursor
        // moves to that row's first byte, clamped to the last byte.
        const std::uint64_t span = static_cast<std::uint64_t>(std::max(1, last_row - 4));
        const std::uint64_t rows = s.total_rows();
        const std::uint64_t row = (rows - 1) * static_cast<std::uint64_t>(m.row - 4) / span;
        s.top_row = row;
        s.cursor = std::min(row * kBytesPerRow, s.length() - 1);
        return 0;
    }
    std::uint64_t offset = 0;
    int nibble = 0;
    bool char_pane = s.char_pane;
    const bool on_data = offset_at(s, m.col, m.row, offset, nibble, char_pane);
    // Right button: a press while tags exist clears them, and a drag over data extends the tag to
    // the byte under the mouse and moves the cursor there. A click on the data rows opens the Tag
    // Options pop-up and returns the chosen command for replay.
    if (m.button == 2) {
        if (m.type == ui::kMousePress && s.tagged) {
            clear_tags(s);
        } else if (m.type == ui::kMouseDrag && on_data) {
            tag_drag(s, offset);
            s.cursor = offset;
        } else if (m.type == ui::kMouseClick && m.row >= kFirstDataRow && m.row <= last_row) {
            // The tag anchor is dropped before the pop-up runs, as it is for other right-button
            // events that are not drags.
            s.anchor_set = false;
            ui::MenuTable table;
            build_popup(table, m.col, m.row, cols, ui::screen(ui).rows());
            return ui::run_menu_bar(ui, table, ui::kMenuStartSide, 0, true);
        } else if (m.type != ui::kMouseDrag) {
            s.anchor_set = false;
        }
        return 0;
    }
    // Everything below handles only left-button presses and drags; releases and other buttons do
    // nothing.
    if (m.button != 1 || !press_or_drag) {
        return 0;
    }
    // A left press above the data first moves the cursor to the top shown row in the same column.
    // Only when the cursor is already there does it scroll, by replaying Up, so holding the button
    // keeps scrolling.
    if (m.row < kFirstDataRow) {
        if (s.cursor_row() != s.top_row) {
            s.cursor = s.first_shown() + s.cursor % kBytesPerRow;
            return 0;
        }
        return pk::kKeyUp;
    }
    if (m.row > last_row) {
        // This is the offset of the first byte on the row holding the last shown byte. With 16
        // bytes per row and last_shown 1000, it is 1000 - 8 = 992, which is row 62.
        const std::uint64_t last_row_offset = s.last_shown() - s.last_shown() % kBytesPerRow;
        if (s.cursor_row() != last_row_offset / kBytesPerRow) {
            s.cursor = std::min(last_row_offset + s.cursor % kBytesPerRow, s.length() - 1);
            return 0;
        }
        return pk::kKeyDown;
    }
    // A left click on data moves the cursor there and picks the pane. The digit half is kept only
    // in hex entry; otherwise the cursor starts on the high digit.
    if (on_data) {
        s.cursor = offset;
        s.nibble = s.hex_entry() ? nibble : 0;
        s.char_pane = char_pane;
    }
    return 0;
}

// Used by the Alt-F1 to Alt-F4 entries. If may_leave agrees, the pressed key becomes hex_editor's
// result, so the caller can tell which tool to open next.
Outcome leave_for(Loop& loop, std::uint16_t tool) {
    loop.run.ui.help.page = kPageSwitch;
    if (!may_leave(loop.run)) {
        return Outcome::kStay;
    }
    loop.result = tool;
    return Outcome::kLeave;
}

using Handler = Outcome (*)(Loop&, std::uint16_t key);

// Saves through save_window and stays in the editor.
Outcome save(Loop& loop, std::uint16_t) {
    loop.run.ui.help.page = kPageSaveExit;
    save_window(loop.run);
    return Outcome::kStay;
}

Outcome save_tagged_block(Loop& loop, std::uint16_t) {
    save_tagged(loop.run);
    return Outcome::kStay;
}

// F10 leaves; Esc first ends editing.
Outcome leave(Loop& loop, std::uint16_t key) {
    HexRun& run = loop.run;
    HexSession& s = run.s;
    if (s.editing) {
        s.editing = false;
        s.nibble = 0;
        if (key == pk::kKeyEsc) {
            return Outcome::kStay;
        }
    }
    run.ui.help.page = kPageSaveExit;
    if (may_leave(run)) {
        loop.result = 0;
        return Outcome::kLeave;
    }
    return Outcome::kStay;
}

// F2 starts editing in the character pane and F3 in the hex pane, each at the high digit. In
// view-only mode only the help page changes.
Outcome edit(Loop& loop, std::uint16_t key) {
    HexSession& s = loop.run.s;
    loop.run.ui.help.page = kPageEditKinds;
    if (!s.view_only) {
        s.editing = true;
        s.char_pane = key == pk::kKeyF2;
        s.nibble = 0;
    }
    return Outcome::kStay;
}

Outcome tag_start(Loop& loop, std::uint16_t) {
    loop.run.ui.help.page = kPageTags;
    tag_begin(loop.run.s);
    return Outcome::kStay;
}

Outcome tag_stop(Loop& loop, std::uint16_t) {
    loop.run.ui.help.page = kPageTags;
    tag_end(loop.run.s);
    return Outcome::kStay;
}

Outcome tags_off(Loop& loop, std::uint16_t) {
    loop.run.ui.help.page = kPageTags;
    clear_tags(loop.run.s);
    return Outcome::kStay;
}

Outcome tag_here(Loop& loop, std::uint16_t) {
    tag_to_cursor(loop.run.s);
    return Outcome::kStay;
}

Outcome copy(Loop& loop, std::uint16_t) {
    copy_to_clipboard(loop.run);
    return Outcome::kStay;
}

Outcome paste(Loop& loop, std::uint16_t) {
    paste_from_clipboard(loop.run);
    return Outcome::kStay;
}

Outcome clear_clip(Loop& loop, std::uint16_t) {
    loop.run.ui.help.page = kPageClearClip;
    clear_clipboard(loop.run.ui, loop.run.clipboard);
    return Outcome::kStay;
}

// F5 and Alt-F5 search characters, F6 and Alt-F6 search bytes. The Alt forms pass fresh as true,
// the plain forms false.
Outcome find(Loop& loop, std::uint16_t key) {
    const bool bytes = key == pk::kKeyF6 || key == pk::kKeyAltF6;
    const bool fresh = key == pk::kKeyAltF5 || key == pk::kKeyAltF6;
    find_string(loop.run, bytes ? SearchKind::kBytes : SearchKind::kCharacters, fresh);
    return Outcome::kStay;
}

Outcome go_to(Loop& loop, std::uint16_t) {
    go_to_address(loop.run);
    return Outcome::kStay;
}

// Flips show_blanks in HexEditorMemory. The caller passes it by reference, so the setting lasts
// past this editor call.
Outcome show_blanks(Loop& loop, std::uint16_t) {
    loop.run.ui.help.page = kPageShowBlanks;
    loop.run.memory.show_blanks = !loop.run.memory.show_blanks;
    return Outcome::kStay;
}

Outcome help(Loop& loop, std::uint16_t) {
    ui::open_help(loop.run.ui);
    return Outcome::kStay;
}

Outcome gcr_header(Loop& loop, std::uint16_t) {
    gcr_conversion(loop.run, GcrBlock::kHeader);
    return Outcome::kStay;
}

Outcome gcr_data(Loop& loop, std::uint16_t) {
    gcr_conversion(loop.run, GcrBlock::kData);
    return Outcome::kStay;
}

// Menu numbers used by ui::item, listed in the same order as the titles in kMenus.
enum HexMenu : int { kFileMenu = 1, kEditMenu, kFindMenu, kMiscMenu };

constexpr std::array<ui::MenuTitle, 4> kMenus = {{
    {"File", {kHexHelpTopic, kPageNormal}},
    {"Edit", {kHexHelpTopic, kPageNormal}},
    {"Find", {kHexHelpTopic, kPageNormal}},
    {"Misc", {kHexHelpTopic, kPageNormal}},
}};

// The editing cells show only their names while viewing; every command is
// dispatched, and those that change the file refuse themselves.
constexpr std::array<ui::CommandEntry<Handler>, 27> kCommands = {{
    {.command = pk::kKeyF4,
     .fkey = {ui::kSetPlain, 4, "F4", "Save..."},
     .menu = ui::item(kFileMenu, "^Save", "F4"),
     .help = {kHexHelpTopic, kPageSaveExit},
     .edits = true,
     .handler = save},
    {.command = pk::kKeyF12,
     .fkey = {ui::kSetPlain, 12, "F12", "SaveTagged"},
     .menu = ui::item(kFileMenu, "save ^Tagged", "F12"),
     .help = {kHexHelpTopic, kPageSaveTagged},
     .handler = save_tagged_block},
    {.command = pk::kKeyAltF1,
     .fkey = {ui::kSetAlt, 1, "F1", "Edit..."},
     .menu = ui::item(kFileMenu, "go to ^Editor", "Alt-F1").after_separator(),
     .help = {kHexHelpTopic, kPageSwitch},
     .handler = leave_for},
    {.command = pk::kKeyAltF2,
     .fkey = {ui::kSetAlt, 2, "F2", "DeTokenize"},
     .menu = ui::item(kFileMenu, "go to ^Unlister", "Alt-F2"),
     .help = {kHexHelpTopic, kPageSwitch},
     .handler = leave_for},
    {.command = pk::kKeyAltF3,
     .fkey = {ui::kSetAlt, 3, "F3", "Print..."},
     .menu = ui::item(kFileMenu, "go to ^Print", "Alt-F3"),
     .help = {kHexHelpTopic, kPageSwitch},
     .handler = leave_for},
    {.command = pk::kKeyAltF4,
     .fkey = {ui::kSetAlt, 4, "F4", "Disassembl"},
     .menu = ui::item(kFileMenu, "go to ^Disassembler", "Alt-F4"),
     .help = {kHexHelpTopic, kPageSwitch},
     .handler = leave_for},
    {.command = pk::kKeyF10,
     .keys = {pk::kKeyEsc},
     .fkey = {ui::kSetPlain, 10, "F10", "Exit"},
     .menu = ui::item(kFileMenu, "e^Xit", "F10").after_separator(),
     .help = {kHexHelpTopic, kPageSaveExit},
     .handler = leave},
    {.command = pk::kKeyF2,
     .fkey = {ui::kSetPlain, 2, "F2", "Alpha Edit"},
     .menu = ui::item(kEditMenu, "^ASCII edit", "F2"),
     .help = {kHexHelpTopic, kPageEditKinds},
     .edits = true,
     .handler = edit},
    {.command = pk::kKeyF3,
     .fkey = {ui::kSetPlain, 3, "F3", "HEX Edit"},
     .menu = ui::item(kEditMenu, "^HEX edit", "F3"),
     .help = {kHexHelpTopic, kPageEditKinds},
     .edits = true,
     .handler = edit},
    {.command = pk::kKeyF7,
     .fkey = {ui::kSetPlain, 7, "F7", "Tag Begin"},
     .menu = ui::item(kEditMenu, "^Tag start", "F7").after_separator(),
     .help = {kHexHelpTopic, kPageTags},
     .handler = tag_start},
    {.command = pk::kKeyF8,
     .fkey = {ui::kSetPlain, 8, "F8", "Tag End"},
     .menu = ui::item(kEditMenu, "tag ^End", "F8"),
     .help = {kHexHelpTopic, kPageTags},
     .handler = tag_stop},
    {.command = pk::kKeyAltF7,
     .fkey = {ui::kSetAlt, 7, "F7", "ClearTags"},
     .menu = ui::item(kEditMenu, "ta^Gs off", "Alt-F7"),
     .help = {kHexHelpTopic, kPageTags},
     .handler = tags_off},
    {.command = pk::kKeyGreyPlus,
     .menu = ui::item(kEditMenu, "^Copy to clipboard", "Keypad +").after_separator(),
     .help = {kHexHelpTopic, kPageCopy},
     .handler = copy},
    {.command = pk::kKeyGreyStar,
     .menu = ui::item(kEditMenu, "^Paste from clipbrd", "Keypad *"),
     .help = {kHexHelpTopic, kPagePaste},
     .handler = paste},
    {.command = pk::kKeyAltZ,
     .fkey = {ui::kSetAlt, 8, "Z", "ClearClip"},
     .menu = ui::item(kEditMenu, "c^Lear clipboard", "Alt-Z"),
     .help = {kHexHelpTopic, kPageClearClip},
     .handler = clear_clip},
    {.command = pk::kKeyF5,
     .fkey = {ui::kSetPlain, 5, "F5", "Find Alpha"},
     .menu = ui::item(kFindMenu, "^Find ASCII", "F5"),
     .help = {kHexHelpTopic, kPageFindText},
     .handler = find},
    {.command = pk::kKeyAltF5,
     .fkey = {ui::kSetAlt, 5, "F5", "FindNewTxt"},
     .menu = ui::item(kFindMenu, "find ASCII ^New", "Alt-F5"),
     .help = {kHexHelpTopic, kPageFindText},
     .handler = find},
    {.command = pk::kKeyF6,
     .fkey = {ui::kSetPlain, 6, "F6", "Find HEX"},
     .menu = ui::item(kFindMenu, "f^Ind HEX", "F6").after_separator(),
     .help = {kHexHelpTopic, kPageFindHex},
     .handler = find},
    {.command = pk::kKeyAltF6,
     .fkey = {ui::kSetAlt, 6, "F6", "FindNewHEX"},
     .menu = ui::item(kFindMenu, "fin^D HEX new", "Alt-F6"),
     .help = {kHexHelpTopic, kPageFindHex},
     .handler = find},
    {.command = pk::kKeyF9,
     .fkey = {ui::kSetPlain, 9, "F9", "Goto Addrs"},
     .menu = ui::item(kMiscMenu, "^Go to address", "F9"),
     .help = {kHexHelpTopic, kPageGoTo},
     .handler = go_to},
    {.command = pk::kKeyF11,
     .fkey = {ui::kSetPlain, 11, "F11", "Show Blank"},
     .menu = ui::item(kMiscMenu, "^Show blanks", "F11"),
     .help = {kHexHelpTopic, kPageShowBlanks},
     .handler = show_blanks},
    {.command = pk::kKeyF1,
     .fkey = {ui::kSetPlain, 1, "F1", "Help"},
     .menu = ui::item(kMiscMenu, "^Help", "F1").after_separator(),
     .help = {kHexHelpTopic, kPageNormal},
     .handler = help},
    // On the bar or keys only.
    {.command = pk::kKeyAltC,
     .fkey = {ui::kSetAlt, 9, "C", "Copy2Clip"},
     .help = {kHexHelpTopic, kPageCopy},
     .handler = copy},
    {.command = pk::kKeyAltV,
     .fkey = {ui::kSetAlt, 10, "V", "PasteClip"},
     .help = {kHexHelpTopic, kPagePaste},
     .edits = true,
     .handler = paste},
    {.command = pk::kKeyAltT, .help = {kHexHelpTopic, kPageNormal}, .handler = tag_here},
    {.command = pk::kKeyAltF12, .help = {kHexHelpTopic, kPageNormal}, .handler = gcr_header},
    {.command = pk::kKeyAltF11, .help = {kHexHelpTopic, kPageNormal}, .handler = gcr_data},
}};

// The right button's pop-up on the data.
constexpr std::array<ui::CommandEntry<Handler>, 5> kTagOptions = {{
    {.command = pk::kKeyAltC,
     .menu = ui::item(1, "^Copy", "Alt-C"),
     .help = {kHexHelpTopic, kPageCopy},
     .handler = copy},
    {.command = pk::kKeyAltV,
     .menu = ui::item(1, "^Paste", "Alt-V"),
     .help = {kHexHelpTopic, kPagePaste},
     .handler = paste},
    {.command = pk::kKeyAltF7,
     .menu = ui::item(1, "clear ^Tags", "Alt-F7").after_separator(),
     .help = {kHexHelpTopic, kPageTags},
     .handler = tags_off},
    {.command = pk::kKeyAltF12,
     .menu = ui::item(1, "^Decode GCR", "Alt-F12").after_separator(),
     .help = {kHexHelpTopic, kPageNormal},
     .handler = gcr_header},
    {.command = pk::kKeyF12,
     .menu = ui::item(1, "^Save tagged", "F12").after_separator(),
     .help = {kHexHelpTopic, kPageSaveTagged},
     .handler = save_tagged_block},
}};

// The single table used for function-key definitions, key lookup, menus and the command summary.
// Every pop-up command key also appears here, so a command chosen from the pop-up is found here
// when handle_key replays it.
constexpr std::span<const ui::CommandEntry<Handler>> kTable = kCommands;

// Blanks every slot of every function-key set, then defines the slots named in kTable. In
// view-only mode, each editing entry that has a bar cell is redefined with its name and command 0,
// so the cell still shows but issues no key.
void define_keys(ui::Ui& ui, bool view_only) {
    for (int set = 1; set <= ui::kFkeySets; ++set) {
        for (int key = 1; key <= ui::kFkeysPerSet; ++key) {
            ui::define_function_key(ui, set, key, "", "", 0);
        }
    }
    ui::define_command_keys(ui, kTable);
    if (view_only) {
        for (const ui::CommandEntry<Handler>& entry : kTable) {
            if (entry.edits && entry.fkey.set != 0) {
                ui::define_function_key(ui, entry.fkey.set, entry.fkey.slot, entry.fkey.name, "",
                                        0);
            }
        }
    }
    ui.fkeys.last_set = 0;
}

// Clears the table, then fills the four title menus from kTable's menu items.
void build_menus(ui::MenuTable& t) {
    ui::clear_menus(t);
    ui::build_command_menus(t, std::span<const ui::MenuTitle>(kMenus), kTable);
}

// Builds a one-title menu at the mouse cell from kTagOptions, then fits it within the cols by rows
// screen.
void build_popup(ui::MenuTable& t, int col, int row, int cols, int rows) {
    ui::clear_menus(t);
    const std::array<ui::MenuTitle, 1> title = {
        {{"Tag Options", {kHexHelpTopic, kPageNormal}, col, row}}};
    ui::build_command_menus(t, std::span<const ui::MenuTitle>(title),
                            std::span<const ui::CommandEntry<Handler>>(kTagOptions));
    ui::fit_popup(t.menus.front(), cols, rows);
}

// Treats the plain, Ctrl and Alt forms of Home (and of End, below) alike, so a repeated press is
// recognised whichever form was used.
bool is_home(std::uint16_t key) {
    return key == pk::kKeyHome || key == pk::kKeyCtrlHome || key == pk::kKeyAltHome;
}

bool is_end(std::uint16_t key) {
    return key == pk::kKeyEnd || key == pk::kKeyCtrlEnd || key == pk::kKeyAltEnd;
}

// The cursor keys; false for any other key.
bool movement_key(HexRun& run, std::uint16_t key, std::uint16_t previous) {
    HexSession& s = run.s;
    switch (key) {
        case pk::kKeyRight:
        case pk::kKeyCtrlRight:
        case pk::kKeyAltRight:
            move_right(s);
            return true;
        case pk::kKeyLeft:
        case pk::kKeyCtrlLeft:
        case pk::kKeyAltLeft:
            move_left(s);
            return true;
        case pk::kKeyDown:
        case pk::kKeyEnter:
        case pk::kKeyCtrlDown:
        case pk::kKeyAltDown:
            move_down(s);
            return true;
        case pk::kKeyUp:
        case pk::kKeyCtrlUp:
        case pk::kKeyAltUp:
            move_up(s);
            return true;
        case pk::kKeyPgDn:
        case pk::kKeySpace:
        case pk::kKeyCtrlPgDn:
        case pk::kKeyAltPgDn:
            page_down(s);
            return true;
        case pk::kKeyPgUp:
        case pk::kKeyCtrlPgUp:
        case pk::kKeyAltPgUp:
            page_up(s);
            return true;
        case pk::kKeyTab:
        case pk::kKeyShiftTab:
        case pk::kKeyCtrlTab:
        case pk::kKeyAltTab:
            // Tab in any form switches between the hex and character panes and restarts at the
            // high digit.
            s.char_pane = !s.char_pane;
            s.nibble = 0;
            return true;
        default:
            break;
    }
    if (is_home(key)) {
        move_home(s, is_home(previous));
        return true;
    }
    if (!is_end(key)) {
        return false;
    }
    // A second End in a row, when the loaded window lacks the file's last byte, reloads the window
    // from kBlockSize bytes before the end, or from 0 if the file is no longer than one block. If
    // the reload fails, top row and cursor go back to where they were before move_end.
    const bool again = is_end(previous);
    const std::uint64_t old_top = s.top_row;
    const std::uint64_t old_cursor = s.cursor;
    move_end(s, again);
    // The last page is a jump: the window ends at the file's end.
    if (again && !s.window.holds(s.length() - 1)) {
        const std::uint64_t offset = s.length() > kBlockSize ? s.length() - kBlockSize : 0;
        if (!jump_window(run, offset)) {
            s.top_row = old_top;
            s.cursor = old_cursor;
        }
    }
    return true;
}

// Handles one key in this order: typing while editing, cursor movement, the command table, then
// menu-bar and mouse events. A key produced by the menu or the mouse is handled by calling this
// function again.
Outcome handle_key(Loop& loop, std::uint16_t key) {
    HexRun& run = loop.run;
    ui::Ui& ui = run.ui;
    HexSession& s = run.s;
    // The previous key is taken before anything else so that the Home/End pairing sees the key
    // handled just before this one.
    const std::uint16_t previous = s.last_key;
    s.last_key = key;
    if (s.editing) {
        switch (key) {
            // While editing, the keypad +, - and * are typed as characters instead of running copy
            // and paste.
            case pk::kKeyGreyPlus:
                key = '+';
                break;
            case pk::kKeyGreyMinus:
                key = '-';
                break;
            case pk::kKeyGreyStar:
                key = '*';
                break;
            default:
                break;
        }
        // While editing, every code below 0x100 except Esc is typed into the data.
        if (key < 0x100 && key != pk::kKeyEsc) {
            type_data(s, key);
            return Outcome::kStay;
        }
        // Codes at or above 0x100 whose low byte is nonzero are typed as that low byte, except
        // Esc, Enter, Tab and Backspace, which fall through to movement and commands.
        if ((key & 0xFF) != 0 && key != pk::kKeyEsc && key != pk::kKeyEnter && key != pk::kKeyTab &&
            key != pk::kKeyBackspace) {
            type_data(s, key & 0xFF);
            return Outcome::kStay;
        }
    }
    if (movement_key(run, key, previous)) {
        return Outcome::kStay;
    }
    // Commands run even in view-only mode; the handler decides whether it may act.
    if (const auto* entry = ui::find_command(kTable, key); entry != nullptr) {
        return entry->handler(loop, key);
    }
    // Stays 0 unless the menu bar or the mouse yields a key.
    std::uint16_t chosen = 0;
    if (key == pk::kEventMenuRequest) {
        ui::MenuTable table;
        build_menus(table);
        chosen = ui::run_menu_bar(
            ui, table,
            ui.mouse.row == 0 && ui.mouse.col != 0 ? ui::kMenuStartAtMouse : ui::kMenuStartClosed,
            0, false);
    } else if (key == pk::kEventMouse) {
        chosen = mouse_event(loop);
    }
    // A chosen key is handled as if pressed. last_key is first put back so the menu or mouse event
    // does not count as the previous key for the Home/End pairing.
    if (chosen != 0 && chosen != pk::kEventMouse) {
        s.last_key = previous;
        return handle_key(loop, chosen);
    }
    return Outcome::kStay;
}

}  // namespace

// Summaries of both command tables. The pop-up summary is paired with only the first title of
// kMenus.
std::vector<ui::CommandTableSummary> hex_editor_commands() {
    return {
        ui::summarize_commands("hex editor", kTable, std::span<const ui::MenuTitle>(kMenus)),
        ui::summarize_commands("hex editor pop-up",
                               std::span<const ui::CommandEntry<Handler>>(kTagOptions),
                               std::span<const ui::MenuTitle>(kMenus).first(1)),
    };
}

// Runs the editor on an open file until the user leaves. It returns 0 after a refusal or F10, or
// the tool key chosen with Alt-F1 to Alt-F4. Screen, cursor and function-key state changed here
// are put back before returning.
std::uint16_t hex_editor(ui::Ui& ui, const HexEditorFile& file, HexEditorMemory& memory,
                         Clipboard& clipboard, bool& disk_changed) {
    // A request with no file returns at once, without a message.
    if (file.io == nullptr) {
        return 0;
    }
    // Empty and oversized files are refused with a message before any screen, key or cursor state
    // is changed.
    if (file.io->size() == 0) {
        ui::attention_box(ui, hex_text("File has zero length. There's nothing to display!"));
        return 0;
    }
    if (file.io->size() >= kMaxHexFileSize) {
        ui::attention_box(ui, hex_text("File too large to display!"));
        return 0;
    }
    ui.help.topic = kHexHelpTopic;
    ui.help.page = kPageNormal;
    // The caller's function-key definitions and key-bar option are saved for restoring on exit.
    // The bar is opened only if it was closed, with the KeyBar option forced to 1 while it is
    // open.
    const auto saved_keys = ui.fkeys.keys;
    const std::uint8_t saved_bar_option = ui.options[loader::Option::KeyBar];
    const bool opened_bar = !ui.fkeys.open;
    if (opened_bar) {
        ui.options[loader::Option::KeyBar] = 1;
    }
    // The file is view-only when the request says so or when its I/O object reports it cannot be
    // written.
    const bool view_only = file.view_only || !file.io->writable();
    define_keys(ui, view_only);
    // The tall cursor while editing; the configured shape afterwards.
    const bool cursor_was_hidden = ui.video.cursor_hidden;
    ui.video.cursor_type = 1;
    ui::pick_cursor_shape(ui);
    const int cols = ui::screen(ui).cols();
    const int rows = ui::screen(ui).rows();
    // Paints the whole screen except the bottom two rows, and at least one row. A nonzero handle
    // is closed on exit.
    const int area = ui::paint_area(ui, 0, 0, cols, std::max(1, rows - 2),
                                    ui::colour(ui, ui::kEditorDataColour));
    if (opened_bar) {
        ui::open_function_key_bar(ui);
    }
    ui::draw_function_key_bar(ui, true);

    // The window starts loaded at offset 0, and the session reads the file through it.
    HexWindow window(*file.io);
    window.load(0);
    HexSession session{window};
    session.rows = data_rows(ui);
    session.view_only = view_only;
    HexRun run{ui, file, memory, clipboard, session};
    run.case_sensitive = ui.options[loader::Option::CaseSensitiveSearch] != 0;
    Loop loop{run};
    // Each pass recomputes the number of data rows, keeps the cursor on screen, redraws and waits
    // for one event. A zero event is skipped without touching state.
    for (;;) {
        session.rows = data_rows(ui);
        keep_cursor_shown(session);
        draw_hex_screen(run);
        const std::uint16_t key = ui::wait_for_event(ui, -1);
        if (key == 0) {
            continue;
        }
        // Top row and cursor are saved so that, if show_rows fails after the key, the view goes
        // back to where it was.
        const std::uint64_t old_top = session.top_row;
        const std::uint64_t old_cursor = session.cursor;
        if (handle_key(loop, key) == Outcome::kLeave) {
            break;
        }
        if (!show_rows(run)) {
            session.top_row = old_top;
            session.cursor = old_cursor;
        }
        // The help topic is set back to the hex editor after every key, whatever a handler changed
        // it to.
        ui.help.topic = kHexHelpTopic;
    }
    // Restores the cursor shape from the TallCursor option, and shows the cursor again only if it
    // was visible on entry.
    ui::hide_cursor(ui);
    ui.video.cursor_type = ui.options[loader::Option::TallCursor] != 0 ? 1 : 0;
    ui::pick_cursor_shape(ui);
    if (!cursor_was_hidden) {
        ui::show_cursor(ui);
    }
    if (opened_bar) {
        ui::close_function_key_bar(ui);
        ui.options[loader::Option::KeyBar] = saved_bar_option;
    }
    ui.fkeys.keys = saved_keys;
    ui.fkeys.last_set = 0;
    if (area != 0) {
        ui::close_window(ui, area);
    }
    // ORed into the flag, so a true value set by the caller stays true.
    disk_changed = disk_changed || session.disk_changed;
    return loop.result;
}

// Opens a host file for the hex editor, writable when possible and view-only otherwise, then runs
// hex_editor on it and returns its result.
std::uint16_t hex_edit_host_file(ui::Ui& ui, files::FileTable& table, const std::string& path,
                                 const std::string& shown_name, HexEditorMemory& memory,
                                 Clipboard& clipboard, bool& disk_changed) {
    // A regular file at or above the size limit is refused before any lock or open. If stat fails,
    // the check is skipped, and hex_editor checks the size again through the file image.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) >= kMaxHexFileSize) {
        ui::attention_box(ui, hex_text("File too large to display!"));
        return 0;
    }
    // Changes are made under the container lock: a file another program is
    // changing, or one without its write bit, is opened for viewing only.
    files::ContainerLock lock;
    // Only a successful lock (a return of 0) lets the file be opened for writing.
    const bool may_write = lock.acquire(path) == 0;
    bool view_only = false;
    std::unique_ptr<formats::OpenFile> file;
    if (may_write) {
        file = std::make_unique<formats::OpenFile>(table, path.c_str(), "R+B");
    }
    std::unique_ptr<formats::OpenFile> read_only;
    int handle = file != nullptr ? file->handle() : -1;
    // A negative handle covers both a lock that was not obtained and a failed read-write open. In
    // either case a read-only open is tried and the session is view-only.
    if (handle < 0) {
        view_only = true;
        read_only = std::make_unique<formats::OpenFile>(table, path.c_str(), "RB");
        handle = read_only->handle();
    }
    if (handle < 0) {
        ui::file_message_box(ui, hex_text("Can't open file for READ..."), shown_name);
        return 0;
    }
    // The image, lock and open files stay in scope for the whole hex_editor call, so the session
    // runs under the same lock.
    formats::FileImage image(table, handle, !view_only);
    HexEditorFile request;
    request.io = &image;
    request.shown_name = shown_name;
    request.host_path = path;
    // The directory is everything before the last slash, and empty when there is none.
    // "/a/b/c.bin" gives "/a/b", and "/x" gives an empty string.
    const std::size_t slash = path.find_last_of('/');
    request.directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
    request.view_only = view_only;
    return hex_editor(ui, request, memory, clipboard, disk_changed);
}

}  // namespace vellum::editors
