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

constexpr int kPageNormal = 0;
constexpr int kPageSaveExit = 6;
constexpr int kPageClearClip = 12;
constexpr int kPageSwitch = 14;
constexpr int kPageEditKinds = 15;
constexpr int kPageTags = 16;
constexpr int kPageShowBlanks = 17;

struct KeyDefinition {
    int set;
    int key;  // 1 to 12
    const char* name;
    const char* label;
    std::uint16_t code;
    bool edits;  // blanked in view only
};

constexpr std::array<KeyDefinition, 21> kKeys = {{
    {ui::kSetPlain, 2, "F2", "Alpha Edit", pk::kKeyF2, true},
    {ui::kSetPlain, 3, "F3", "HEX Edit", pk::kKeyF3, true},
    {ui::kSetPlain, 4, "F4", "Save...", pk::kKeyF4, true},
    {ui::kSetPlain, 5, "F5", "Find Alpha", pk::kKeyF5, false},
    {ui::kSetPlain, 6, "F6", "Find HEX", pk::kKeyF6, false},
    {ui::kSetPlain, 7, "F7", "Tag Begin", pk::kKeyF7, false},
    {ui::kSetPlain, 8, "F8", "Tag End", pk::kKeyF8, false},
    {ui::kSetPlain, 9, "F9", "Goto Addrs", pk::kKeyF9, false},
    {ui::kSetPlain, 10, "F10", "Exit", pk::kKeyF10, false},
    {ui::kSetPlain, 11, "F11", "Show Blank", pk::kKeyF11, false},
    {ui::kSetPlain, 12, "F12", "SaveTagged", pk::kKeyF12, false},
    {ui::kSetAlt, 1, "F1", "Edit...", pk::kKeyAltF1, false},
    {ui::kSetAlt, 2, "F2", "DeTokenize", pk::kKeyAltF2, false},
    {ui::kSetAlt, 3, "F3", "Print...", pk::kKeyAltF3, false},
    {ui::kSetAlt, 4, "F4", "Disassembl", pk::kKeyAltF4, false},
    {ui::kSetAlt, 5, "F5", "FindNewTxt", pk::kKeyAltF5, false},
    {ui::kSetAlt, 6, "F6", "FindNewHEX", pk::kKeyAltF6, false},
    {ui::kSetAlt, 7, "F7", "ClearTags", pk::kKeyAltF7, false},
    {ui::kSetAlt, 8, "Z", "ClearClip", pk::kKeyAltZ, false},
    {ui::kSetAlt, 9, "C", "Copy2Clip", pk::kKeyAltC, false},
    {ui::kSetAlt, 10, "V", "PasteClip", pk::kKeyAltV, true},
}};

void define_keys(ui::Ui& ui, bool view_only) {
    for (int set = 1; set <= ui::kFkeySets; ++set) {
        for (int key = 1; key <= ui::kFkeysPerSet; ++key) {
            ui::define_function_key(ui, set, key, "", "", 0);
        }
    }
    ui::define_function_key(ui, ui::kSetPlain, 1, "F1", "Help", pk::kKeyF1);
    for (const KeyDefinition& k : kKeys) {
        if (k.edits && view_only) {
            ui::define_function_key(ui, k.set, k.key, k.name, "", 0);
        } else {
            ui::define_function_key(ui, k.set, k.key, k.name, k.label, k.code);
        }
    }
    ui.fkeys.last_set = 0;
}

void build_menus(ui::MenuTable& t) {
    ui::clear_menus(t);
    const int topic = kHexHelpTopic;
    ui::add_menu(t, "File", topic, kPageNormal);
    ui::add_item(t, "^Save", pk::kKeyF4, "F4", false, 0, 0, 0, topic, kPageSaveExit);
    ui::add_item(t, "save ^Tagged", pk::kKeyF12, "F12", false, 0, 0, 0, topic, 13);
    ui::add_separator(t);
    ui::add_item(t, "go to ^Editor", pk::kKeyAltF1, "Alt-F1", false, 0, 0, 0, topic, kPageSwitch);
    ui::add_item(t, "go to ^Unlister", pk::kKeyAltF2, "Alt-F2", false, 0, 0, 0, topic, kPageSwitch);
    ui::add_item(t, "go to ^Print", pk::kKeyAltF3, "Alt-F3", false, 0, 0, 0, topic, kPageSwitch);
    ui::add_item(t, "go to ^Disassembler", pk::kKeyAltF4, "Alt-F4", false, 0, 0, 0, topic,
                 kPageSwitch);
    ui::add_separator(t);
    ui::add_item(t, "e^Xit", pk::kKeyF10, "F10", false, 0, 0, 0, topic, kPageSaveExit);
    ui::add_menu(t, "Edit", topic, kPageNormal);
    ui::add_item(t, "^ASCII edit", pk::kKeyF2, "F2", false, 0, 0, 0, topic, kPageEditKinds);
    ui::add_item(t, "^HEX edit", pk::kKeyF3, "F3", false, 0, 0, 0, topic, kPageEditKinds);
    ui::add_separator(t);
    ui::add_item(t, "^Tag start", pk::kKeyF7, "F7", false, 0, 0, 0, topic, kPageTags);
    ui::add_item(t, "tag ^End", pk::kKeyF8, "F8", false, 0, 0, 0, topic, kPageTags);
    ui::add_item(t, "ta^Gs off", pk::kKeyAltF7, "Alt-F7", false, 0, 0, 0, topic, kPageTags);
    ui::add_separator(t);
    ui::add_item(t, "^Copy to clipboard", pk::kKeyGreyPlus, "Keypad +", false, 0, 0, 0, topic, 10);
    ui::add_item(t, "^Paste from clipbrd", pk::kKeyGreyStar, "Keypad *", false, 0, 0, 0, topic, 11);
    ui::add_item(t, "c^Lear clipboard", pk::kKeyAltZ, "Alt-Z", false, 0, 0, 0, topic,
                 kPageClearClip);
    ui::add_menu(t, "Find", topic, kPageNormal);
    ui::add_item(t, "^Find ASCII", pk::kKeyF5, "F5", false, 0, 0, 0, topic, 8);
    ui::add_item(t, "find ASCII ^New", pk::kKeyAltF5, "Alt-F5", false, 0, 0, 0, topic, 8);
    ui::add_separator(t);
    ui::add_item(t, "f^Ind HEX", pk::kKeyF6, "F6", false, 0, 0, 0, topic, 9);
    ui::add_item(t, "fin^D HEX new", pk::kKeyAltF6, "Alt-F6", false, 0, 0, 0, topic, 9);
    ui::add_menu(t, "Misc", topic, kPageNormal);
    ui::add_item(t, "^Go to address", pk::kKeyF9, "F9", false, 0, 0, 0, topic, 7);
    ui::add_item(t, "^Show blanks", pk::kKeyF11, "F11", false, 0, 0, 0, topic, kPageShowBlanks);
    ui::add_separator(t);
    ui::add_item(t, "^Help", pk::kKeyF1, "F1", false, 0, 0, 0, topic, kPageNormal);
}

void build_popup(ui::MenuTable& t, int col, int row, int cols, int rows) {
    ui::clear_menus(t);
    const int topic = kHexHelpTopic;
    ui::add_menu(t, "Tag Options", topic, kPageNormal, col, row);
    ui::add_item(t, "^Copy", pk::kKeyAltC, "Alt-C", false, 0, 0, 0, topic, 10);
    ui::add_item(t, "^Paste", pk::kKeyAltV, "Alt-V", false, 0, 0, 0, topic, 11);
    ui::add_separator(t);
    ui::add_item(t, "clear ^Tags", pk::kKeyAltF7, "Alt-F7", false, 0, 0, 0, topic, kPageTags);
    ui::add_separator(t);
    ui::add_item(t, "^Decode GCR", pk::kKeyAltF12, "Alt-F12", false, 0, 0, 0, topic, kPageNormal);
    ui::add_separator(t);
    ui::add_item(t, "^Save tagged", pk::kKeyF12, "F12", false, 0, 0, 0, topic, 13);
    ui::fit_popup(t.menus.front(), cols, rows);
}

bool is_one_of(std::uint16_t key, std::initializer_list<std::uint16_t> keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

enum class Outcome { kStay, kLeave };

struct Loop {
    HexRun& run;
    std::uint16_t result = 0;
};

// The data offset under a screen cell of the data area, with the low digit flag.
bool offset_at(const HexSession& s, int col, int row, std::uint64_t& offset, int& nibble,
               bool& char_pane) {
    if (row < kFirstDataRow || row >= kFirstDataRow + s.rows) {
        return false;
    }
    int column = -1;
    nibble = 0;
    if (col >= kHexColumn && col <= kHexColumn + 3 * kBytesPerRow - 3) {
        column = (col - kHexColumn) / 3;
        nibble = (col - kHexColumn) % 3 != 0 ? 1 : 0;
        char_pane = false;
    } else if (col >= kCharColumn && col < kCharColumn + kBytesPerRow) {
        column = col - kCharColumn;
        char_pane = true;
    } else {
        return false;
    }
    offset = (s.top_row + static_cast<std::uint64_t>(row - kFirstDataRow)) * kBytesPerRow +
             static_cast<std::uint64_t>(column);
    return offset < s.length();
}

std::uint16_t mouse_event(Loop& loop) {
    HexRun& run = loop.run;
    ui::Ui& ui = run.ui;
    HexSession& s = run.s;
    const ui::MouseState& m = ui.mouse;
    const int cols = ui::screen(ui).cols();
    if (m.button == 1 && ui::mouse_on_function_key_bar(ui)) {
        return ui::function_key_bar_click(ui);
    }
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
    if (m.button == 1 && m.col == bar_col && m.row >= 3 && m.row <= last_row && press_or_drag) {
        if (m.row == 3) {
            return pk::kKeyUp;
        }
        if (m.row == last_row) {
            return pk::kKeyDown;
        }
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
    if (m.button == 2) {
        if (m.type == ui::kMousePress && s.tagged) {
            clear_tags(s);
        } else if (m.type == ui::kMouseDrag && on_data) {
            tag_drag(s, offset);
            s.cursor = offset;
        } else if (m.type == ui::kMouseClick && m.row >= kFirstDataRow && m.row <= last_row) {
            s.anchor_set = false;
            ui::MenuTable table;
            build_popup(table, m.col, m.row, cols, ui::screen(ui).rows());
            return ui::run_menu_bar(ui, table, ui::kMenuStartSide, 0, true);
        } else if (m.type != ui::kMouseDrag) {
            s.anchor_set = false;
        }
        return 0;
    }
    if (m.button != 1 || !press_or_drag) {
        return 0;
    }
    if (m.row < kFirstDataRow) {
        if (s.cursor_row() != s.top_row) {
            s.cursor = s.first_shown() + s.cursor % kBytesPerRow;
            return 0;
        }
        return pk::kKeyUp;
    }
    if (m.row > last_row) {
        const std::uint64_t last_row_offset = s.last_shown() - s.last_shown() % kBytesPerRow;
        if (s.cursor_row() != last_row_offset / kBytesPerRow) {
            s.cursor = std::min(last_row_offset + s.cursor % kBytesPerRow, s.length() - 1);
            return 0;
        }
        return pk::kKeyDown;
    }
    if (on_data) {
        s.cursor = offset;
        s.nibble = s.hex_entry() ? nibble : 0;
        s.char_pane = char_pane;
    }
    return 0;
}

Outcome leave_for(Loop& loop, std::uint16_t tool) {
    loop.run.ui.help.page = kPageSwitch;
    if (!may_leave(loop.run)) {
        return Outcome::kStay;
    }
    loop.result = tool;
    return Outcome::kLeave;
}

Outcome handle_key(Loop& loop, std::uint16_t key) {
    HexRun& run = loop.run;
    ui::Ui& ui = run.ui;
    HexSession& s = run.s;
    const std::uint16_t previous = s.last_key;
    s.last_key = key;
    if (s.editing) {
        switch (key) {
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
        if (key < 0x100 && key != pk::kKeyEsc) {
            type_data(s, key);
            return Outcome::kStay;
        }
        if ((key & 0xFF) != 0 && key != pk::kKeyEsc && key != pk::kKeyEnter && key != pk::kKeyTab &&
            key != pk::kKeyBackspace) {
            type_data(s, key & 0xFF);
            return Outcome::kStay;
        }
    }
    if (is_one_of(key, {pk::kKeyRight, pk::kKeyCtrlRight, pk::kKeyAltRight})) {
        move_right(s);
    } else if (is_one_of(key, {pk::kKeyLeft, pk::kKeyCtrlLeft, pk::kKeyAltLeft})) {
        move_left(s);
    } else if (is_one_of(key, {pk::kKeyDown, pk::kKeyEnter, pk::kKeyCtrlDown, pk::kKeyAltDown})) {
        move_down(s);
    } else if (is_one_of(key, {pk::kKeyUp, pk::kKeyCtrlUp, pk::kKeyAltUp})) {
        move_up(s);
    } else if (is_one_of(key, {pk::kKeyPgDn, pk::kKeySpace, pk::kKeyCtrlPgDn, pk::kKeyAltPgDn})) {
        page_down(s);
    } else if (is_one_of(key, {pk::kKeyPgUp, pk::kKeyCtrlPgUp, pk::kKeyAltPgUp})) {
        page_up(s);
    } else if (is_one_of(key, {pk::kKeyHome, pk::kKeyCtrlHome, pk::kKeyAltHome})) {
        move_home(s, is_one_of(previous, {pk::kKeyHome, pk::kKeyCtrlHome, pk::kKeyAltHome}));
    } else if (is_one_of(key, {pk::kKeyEnd, pk::kKeyCtrlEnd, pk::kKeyAltEnd})) {
        const bool again = is_one_of(previous, {pk::kKeyEnd, pk::kKeyCtrlEnd, pk::kKeyAltEnd});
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
    } else if (is_one_of(key, {pk::kKeyTab, pk::kKeyShiftTab, pk::kKeyCtrlTab, pk::kKeyAltTab})) {
        s.char_pane = !s.char_pane;
        s.nibble = 0;
    } else {
        switch (key) {
            case pk::kKeyF2:
            case pk::kKeyF3:
                ui.help.page = kPageEditKinds;
                if (!s.view_only) {
                    s.editing = true;
                    s.char_pane = key == pk::kKeyF2;
                    s.nibble = 0;
                }
                break;
            case pk::kKeyF4:
                ui.help.page = kPageSaveExit;
                save_window(run);
                break;
            case pk::kKeyF5:
                find_string(run, SearchKind::kCharacters, false);
                break;
            case pk::kKeyF6:
                find_string(run, SearchKind::kBytes, false);
                break;
            case pk::kKeyAltF5:
                find_string(run, SearchKind::kCharacters, true);
                break;
            case pk::kKeyAltF6:
                find_string(run, SearchKind::kBytes, true);
                break;
            case pk::kKeyF7:
                ui.help.page = kPageTags;
                tag_begin(s);
                break;
            case pk::kKeyF8:
                ui.help.page = kPageTags;
                tag_end(s);
                break;
            case pk::kKeyAltF7:
                ui.help.page = kPageTags;
                clear_tags(s);
                break;
            case pk::kKeyAltT:
                tag_to_cursor(s);
                break;
            case pk::kKeyF9:
                go_to_address(run);
                break;
            case pk::kKeyF10:
            case pk::kKeyEsc:
                if (s.editing) {
                    s.editing = false;
                    s.nibble = 0;
                    if (key == pk::kKeyEsc) {
                        break;
                    }
                }
                ui.help.page = kPageSaveExit;
                if (may_leave(run)) {
                    loop.result = 0;
                    return Outcome::kLeave;
                }
                break;
            case pk::kKeyF11:
                ui.help.page = kPageShowBlanks;
                run.memory.show_blanks = !run.memory.show_blanks;
                break;
            case pk::kKeyF12:
                save_tagged(run);
                break;
            case pk::kKeyAltC:
            case pk::kKeyGreyPlus:
                copy_to_clipboard(run);
                break;
            case pk::kKeyAltV:
            case pk::kKeyGreyStar:
                paste_from_clipboard(run);
                break;
            case pk::kKeyAltZ:
                ui.help.page = kPageClearClip;
                clear_clipboard(ui, run.clipboard);
                break;
            case pk::kKeyAltF1:
            case pk::kKeyAltF2:
            case pk::kKeyAltF3:
            case pk::kKeyAltF4:
                return leave_for(loop, key);
            case pk::kKeyAltF12:
                gcr_conversion(run, GcrBlock::kHeader);
                break;
            case pk::kKeyAltF11:
                gcr_conversion(run, GcrBlock::kData);
                break;
            case pk::kEventMenuRequest: {
                ui::MenuTable table;
                build_menus(table);
                const std::uint16_t chosen =
                    ui::run_menu_bar(ui, table,
                                     ui.mouse.row == 0 && ui.mouse.col != 0 ? ui::kMenuStartAtMouse
                                                                            : ui::kMenuStartClosed,
                                     0, false);
                if (chosen == pk::kKeyF1) {
                    ui::open_help(ui);
                } else if (chosen != 0) {
                    s.last_key = previous;
                    return handle_key(loop, chosen);
                }
                break;
            }
            case pk::kEventMouse: {
                const std::uint16_t code = mouse_event(loop);
                if (code == pk::kKeyF1) {
                    ui::open_help(ui);
                } else if (code != 0 && code != pk::kEventMouse) {
                    s.last_key = previous;
                    return handle_key(loop, code);
                }
                break;
            }
            default:
                break;
        }
    }
    return Outcome::kStay;
}

}  // namespace

std::uint16_t hex_editor(ui::Ui& ui, const HexEditorFile& file, HexEditorMemory& memory,
                         Clipboard& clipboard, bool& disk_changed) {
    if (file.io == nullptr) {
        return 0;
    }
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
    const auto saved_keys = ui.fkeys.keys;
    const std::uint8_t saved_bar_option = ui.options[loader::Option::KeyBar];
    const bool opened_bar = !ui.fkeys.open;
    if (opened_bar) {
        ui.options[loader::Option::KeyBar] = 1;
    }
    const bool view_only = file.view_only || !file.io->writable();
    define_keys(ui, view_only);
    // The tall cursor while editing; the configured shape afterwards.
    const bool cursor_was_hidden = ui.video.cursor_hidden;
    ui.video.cursor_type = 1;
    ui::pick_cursor_shape(ui);
    const int cols = ui::screen(ui).cols();
    const int rows = ui::screen(ui).rows();
    const int area = ui::paint_area(ui, 0, 0, cols, std::max(1, rows - 2),
                                    ui::colour(ui, ui::kEditorDataColour));
    if (opened_bar) {
        ui::open_function_key_bar(ui);
    }
    ui::draw_function_key_bar(ui, true);

    HexWindow window(*file.io);
    window.load(0);
    HexSession session{window};
    session.rows = data_rows(ui);
    session.view_only = view_only;
    HexRun run{ui, file, memory, clipboard, session};
    run.case_sensitive = ui.options[loader::Option::CaseSensitiveSearch] != 0;
    Loop loop{run};
    for (;;) {
        session.rows = data_rows(ui);
        keep_cursor_shown(session);
        draw_hex_screen(run);
        const std::uint16_t key = ui::wait_for_event(ui, -1);
        if (key == 0) {
            continue;
        }
        const std::uint64_t old_top = session.top_row;
        const std::uint64_t old_cursor = session.cursor;
        if (handle_key(loop, key) == Outcome::kLeave) {
            break;
        }
        if (!show_rows(run)) {
            session.top_row = old_top;
            session.cursor = old_cursor;
        }
        ui.help.topic = kHexHelpTopic;
    }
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
    disk_changed = disk_changed || session.disk_changed;
    return loop.result;
}

std::uint16_t hex_edit_host_file(ui::Ui& ui, files::FileTable& table, const std::string& path,
                                 const std::string& shown_name, HexEditorMemory& memory,
                                 Clipboard& clipboard, bool& disk_changed) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) >= kMaxHexFileSize) {
        ui::attention_box(ui, hex_text("File too large to display!"));
        return 0;
    }
    // Changes are made under the container lock: a file another program is
    // changing, or one without its write bit, is opened for viewing only.
    files::ContainerLock lock;
    const bool may_write = lock.acquire(path) == 0;
    bool view_only = false;
    std::unique_ptr<formats::OpenFile> file;
    if (may_write) {
        file = std::make_unique<formats::OpenFile>(table, path.c_str(), "R+B");
    }
    std::unique_ptr<formats::OpenFile> read_only;
    int handle = file != nullptr ? file->handle() : -1;
    if (handle < 0) {
        view_only = true;
        read_only = std::make_unique<formats::OpenFile>(table, path.c_str(), "RB");
        handle = read_only->handle();
    }
    if (handle < 0) {
        ui::file_message_box(ui, hex_text("Can't open file for READ..."), shown_name);
        return 0;
    }
    formats::FileImage image(table, handle, !view_only);
    HexEditorFile request;
    request.io = &image;
    request.shown_name = shown_name;
    request.host_path = path;
    const std::size_t slash = path.find_last_of('/');
    request.directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
    request.view_only = view_only;
    return hex_editor(ui, request, memory, clipboard, disk_changed);
}

}  // namespace vellum::editors
