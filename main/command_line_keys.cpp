/*
 * Handles the command line's editing keys, Tab completion, the history recall window, the user
 * menu and the expansion of "!" macros. The line's text and cursor live in the program, while the
 * history and the user commands live in the settings block, with the history's count and position
 * kept in the carried state. Each operation takes a copy with program_line or program_history,
 * changes it, and writes it back with keep_line or keep_history. If the write-back is skipped, the
 * change is lost. command_line_editor answers 0 for a key it used and the key itself for one left
 * to the panels.
 */
#include "main/command_line_keys.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "formats/container_type.h"
#include "loader/settings_block.h"
#include "main/command_line_row.h"
#include "main/command_screen.h"
#include "main/key_map.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "panels/panel.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/fkey_bar.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::main {

namespace {

namespace pk = platform;

constexpr int kCompletionTopic = 33;
// The recall window's list width follows the longest entry, kept between these bounds.
constexpr int kListMinimum = 20;
constexpr int kListMaximum = 70;
constexpr int kUserMenuWidth = 76;

const panels::Panel& panel_of(MainProgram& program, int side) {
    return panel_parts(program).set.panels[static_cast<size_t>(side)];
}

bool has_entries_and_shown(MainProgram& program, int side) {
    return panel_shown(program, side) && panels::entry_count(panel_of(program, side)) > 0;
}

void beep(MainProgram& program) {
    ui::beep(*program.ui);
}

void insert_or_beep(MainProgram& program, EditLine& line, std::string_view text) {
    if (!insert_text(line, text))
        beep(program);
}

// Ctrl-[ and Ctrl-]: the panel's directory with a trailing "/".
void insert_path(MainProgram& program, EditLine& line, int side) {
    if (!has_entries_and_shown(program, side))
        return;
    std::string path = panel_of(program, side).directory;
    // For example, "/home/a" becomes "/home/a/", while "/" stays as it is.
    if (path.empty() || path.back() != '/')
        path += '/';
    insert_or_beep(program, line, shell_word_if_needed(path));
}

// Ctrl-I: the cursor entry's name and a blank.
void insert_name(MainProgram& program, EditLine& line) {
    // Nothing is inserted for special containers (kinds from kFirstSpecialContainer up), an empty
    // panel or a parent entry; the trailing blank lets the next word follow at once.
    const int side = active_panel(program);
    if (!has_entries_and_shown(program, side))
        return;
    const panels::Panel& panel = panel_of(program, side);
    if (panel.container_type >= formats::kFirstSpecialContainer)
        return;
    const int number = panels::cursor_entry(panel);
    if (number <= 0 || panels::is_parent_entry(panels::entry_at(panel, number)))
        return;
    insert_or_beep(program, line,
                   shell_word_if_needed(panels::full_entry_name(panel, number)) + " ");
}

// A match becomes the history position, so later Up and Down recalls go on from there; with no
// match, nothing is stored.
void history_completion(MainProgram& program, EditLine& line) {
    History history = program_history(program);
    const int found = complete_from_history(history, line.text);
    if (found < 0)
        return;
    history.position = found;
    line.text = history.entries[static_cast<size_t>(found)];
    line.cursor = static_cast<int>(line.text.size());
    keep_history(program, history);
}

void toggle_panels(MainProgram& program) {
    if (program.registry.all_panels_on_off)
        program.registry.all_panels_on_off(Command{kKeyPanelsOnOff, kActiveSide, 0});
}

// The word Tab completes: after the last blank outside quotes. Answers where
// it starts and its text with the quoting taken away.
struct TypedWord {
    size_t start = 0;
    std::string text;
};

TypedWord last_word(const std::string& line) {
    TypedWord word;
    char quote = 0;
    bool escaped = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (escaped) {
            word.text += c;
            escaped = false;
        } else if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                word.text += c;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ' ') {
            word.start = i + 1;
            word.text.clear();
        } else {
            word.text += c;
        }
    }
    return word;
}

// Names beginning with "." are skipped, so "." and ".." are never offered. The prefix test is
// case-sensitive, an empty prefix matches every other name, and the order is whatever readdir
// returns.
std::vector<std::string> matching_names(const std::string& directory, const std::string& prefix) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        if (name.substr(0, prefix.size()) == prefix)
            names.emplace_back(name);
    }
    closedir(dir);
    return names;
}

// Several names while no panel is shown: a listing under the output, five
// names of 15 characters to a line.
void list_names(MainProgram& program, const std::vector<std::string>& names) {
    constexpr size_t kNameWidth = 15;
    std::string text = "\r\n";
    for (size_t i = 0; i < names.size(); ++i) {
        // Each name is cut and padded to 15 screen cells in CP437 and then turned back into UTF-8.
        // Seven names, for example, give a line of five, a break, a line of two, a break, and then
        // the two closing breaks.
        std::string shown = platform::utf8_to_cp437(names[i]).substr(0, kNameWidth);
        shown.resize(kNameWidth, ' ');
        text += platform::cp437_to_utf8(shown);
        if (i % 5 == 4)
            text += "\r\n";
    }
    if (names.size() % 5 != 0)
        text += "\r\n";
    text += "\r\n\r\n";
    beep(program);
    write_on_command_screen(program, text);
    redraw_main_screen(program);
}

std::string entry_label(int number) {
    char text[16];
    // The number is printed in hexadecimal, so entry 10 is labelled "A".
    std::snprintf(text, sizeof text, "%cB%X-%cB", ui::kMarkup, number, ui::kMarkup);
    return text;
}

uint16_t hot_key_of(int index) {
    // Indexes 0 to 8 give '1' to '9', and 9 onward give letters, so index 12 gives 'D'.
    return static_cast<uint16_t>(index < 9 ? '1' + index : 'A' + index - 9);
}

void add_item(ui::DialogBuilder& b, int col, int row, int width, int group, uint16_t hot_key,
              const std::string& text, bool selected) {
    b.item(col, row, group, text, {.hotkey = hot_key, .width = width, .selected = selected});
}

// The selection item chosen in the window, counted from 0; -1 when none.
int selected_item(ui::Ui& u, int handle) {
    ui::Window* w = ui::window_of(u, handle);
    if (w == nullptr)
        return -1;
    int item = 0;
    for (const ui::Control& c : w->dialog.controls) {
        if (c.type != ui::kSelectionItem)
            continue;
        if (c.selectdef)
            return item;
        ++item;
    }
    return -1;
}

void focus_item(ui::Ui& u, int handle, int first_control, int item) {
    if (ui::Window* w = ui::window_of(u, handle)) {
        // The focus is a control index, found by adding the item number to the first control's
        // index.
        w->dialog.focus = static_cast<uint8_t>(first_control + item);
        w->dialog.hot_keys_answer = true;
    }
}

// The reverse of hot_key_of, in either letter case; an extended key (high byte set, low byte zero)
// gives -1. Only A to F count, so at most 15 entries can be reached by hot key; for example, 'c'
// gives 11.
int hot_key_index(uint16_t code) {
    const int c = code & 0xFF;
    if ((code >> 8) != 0 && c == 0)
        return -1;
    if (c >= '1' && c <= '9')
        return c - '1';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 9;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 9;
    return -1;
}

// One pass of the " Recall History " window: answers the key that closed
// it; `selected` is the item chosen.
uint16_t run_recall_window(MainProgram& program, const History& history, int& selected) {
    ui::Ui& u = *program.ui;
    const int count = static_cast<int>(history.entries.size());
    int width = kListMinimum;
    for (const std::string& e : history.entries)
        width = std::max(width, static_cast<int>(e.size()));
    width = std::min(width, kListMaximum);
    const int handle = ui::open_window_centred(u, " Recall History ", width + 6,
                                               count + 4 + (count == 0 ? 1 : 0), ui::kKindInfo);
    // Answering Esc when the window fails to open makes the caller leave its loop.
    if (handle == 0)
        return pk::kKeyEsc;
    ui::DialogBuilder b(u, handle);
    const int group = b.group();
    const int first = 0;
    for (int i = 0; i < count; ++i) {
        ui::set_text_cursor(u, handle, 0, i);
        ui::print_text(u, handle, entry_label(i + 1));
        add_item(b, 2, i, width, group, hot_key_of(i), history.entries[static_cast<size_t>(i)],
                 i == history.position);
    }
    // A blank item after the entries stands for the position past the end; it is preselected when
    // the history position is there.
    add_item(b, 0, count, width + 2, group, 0, "", history.position >= count);
    focus_item(u, handle, first, std::min(history.position, count));
    const uint16_t key = ui::run_dialog(u, handle);
    selected = selected_item(u, handle);
    ui::close_window(u, handle);
    return key;
}

// F6 shows DEL while the window is open; standard_keys puts the usual keys back.
void set_delete_key(MainProgram& program) {
    ui::Ui& u = *program.ui;
    ui::define_function_key(u, ui::kSetPlain, 6, "DEL", "Delete", pk::kKeyDel);
    ui::draw_function_key_bar(u, true);
}

void standard_keys(MainProgram& program) {
    if (program.registry.set_standard_function_keys)
        program.registry.set_standard_function_keys(program);
    ui::draw_function_key_bar(*program.ui, true);
}

// Each user command is a fixed-size slot in the block, found at kUserMenu plus number times
// kUserMenuEntrySize.
std::string user_command(const MainProgram& program, int number) {
    return std::string(loader::get_string(
        program.block, loader::kUserMenu + static_cast<size_t>(number) * loader::kUserMenuEntrySize,
        loader::kUserMenuEntrySize));
}

void set_user_command(MainProgram& program, int number, const std::string& text) {
    loader::put_string(program.block,
                       loader::kUserMenu + static_cast<size_t>(number) * loader::kUserMenuEntrySize,
                       loader::kUserMenuEntrySize, text);
}

void edit_user_command(MainProgram& program, int number) {
    PanelParts& parts = panel_parts(program);
    // Without a prompter nothing happens; a cancelled answer keeps the old command.
    if (!parts.prompter)
        return;
    char prompt[64];
    std::snprintf(prompt, sizeof prompt, "Enter new command string for menu #%d", number);
    formats::NameRequest request;
    request.title = " Edit User Commands ";
    request.lines = {prompt, "(use ! macros to add more flexibility...)"};
    request.name = user_command(program, number);
    request.max_length = kLineLimit;
    const formats::NameAnswer answer = parts.prompter->ask_name(request);
    if (!answer.cancelled)
        set_user_command(program, number, answer.name);
}

void delete_user_command(MainProgram& program, int number) {
    ui::Ui& u = *program.ui;
    const bool empty = user_command(program, number).empty();
    const int handle = ui::open_window_centred(u, " Delete Assignment ", 40, 5, ui::kKindAttention);
    if (handle == 0)
        return;
    char text[64];
    if (empty) {
        std::snprintf(text, sizeof text, "%cCThere is no assignment to delete.", ui::kMarkup);
        ui::print_text(u, handle, text);
        ui::ask_ok(u, handle);
    } else {
        std::snprintf(text, sizeof text, "%cCDelete menu assignment #%d?", ui::kMarkup, number);
        ui::print_text(u, handle, text);
        // Only a 'Y' answer clears the slot.
        if (ui::ask_yes_no(u, handle, 1) == 'Y')
            set_user_command(program, number, "");
    }
    ui::close_window(u, handle);
}

// Takes a user command onto the line; answers whether to run it.
bool take_user_command(MainProgram& program, int number, bool run) {
    set_command_line_text(program, user_command(program, number));
    bool expanded = true;
    // Macros are expanded only while the active panel is shown. The line keeps whatever the
    // expansion produced, and a false answer means a failed expansion, a run not asked for, or an
    // empty line.
    if (panel_shown(program, active_panel(program)))
        expanded = expand_command_line_macros(program) == MacroResult::kDone;
    program.cursor_index = static_cast<int>(command_line_text(program).size());
    draw_command_line(program);
    return run && expanded && !command_line_text(program).empty();
}

}  // namespace

History program_history(const MainProgram& program) {
    return load_history(program.block, program.carried.history_count,
                        program.carried.history_position);
}

void keep_history(MainProgram& program, const History& history) {
    store_history(program.block, history, program.carried.history_count,
                  program.carried.history_position);
}

EditLine program_line(const MainProgram& program) {
    EditLine line;
    line.text = command_line_text(program);
    // A stored cursor outside the text is clamped into 0..length.
    line.cursor = std::clamp(program.cursor_index, 0, static_cast<int>(line.text.size()));
    return line;
}

void keep_line(MainProgram& program, const EditLine& line) {
    set_command_line_text(program, line.text);
    program.cursor_index = line.cursor;
}

uint16_t command_line_editor(MainProgram& program, uint16_t code) {
    EditLine line = program_line(program);
    const bool active_hidden = !panel_shown(program, active_panel(program));
    const bool navigation = program.option(loader::Option::CursorNavigation) != 0;
    switch (code) {
        case pk::kKeyUp:
        case pk::kKeyDown:
            // With the active panel shown, Up and Down go back to the panel; only when it is
            // hidden do they recall history.
            if (!active_hidden)
                return code;
            [[fallthrough]];
        case pk::kKeyCtrlE:
        case pk::kKeyCtrlUp:
        case pk::kKeyCtrlX:
        case pk::kKeyCtrlDown: {
            History history = program_history(program);
            const bool up = code == pk::kKeyUp || code == pk::kKeyCtrlE || code == pk::kKeyCtrlUp;
            if (up ? recall_previous(history, line) : recall_next(history, line)) {
                keep_history(program, history);
                keep_line(program, line);
            }
            return 0;
        }
        case pk::kKeyCtrlLeftBracket:
        case pk::kKeyCtrlRightBracket:
            trim_leading_blanks(line);
            insert_path(program, line, code == pk::kKeyCtrlLeftBracket ? kLeftSide : kRightSide);
            keep_line(program, line);
            return 0;
        case pk::kKeyCtrlI:
            trim_leading_blanks(line);
            insert_name(program, line);
            keep_line(program, line);
            return 0;
        case pk::kKeyCtrlEnter:
            trim_leading_blanks(line);
            // On an empty line, or right after a blank, the cursor entry's name is inserted;
            // otherwise the line is completed from history.
            if (line.text.empty() || (line.cursor > 0 && line.text[line.cursor - 1] == ' '))
                insert_name(program, line);
            else
                history_completion(program, line);
            keep_line(program, line);
            return 0;
        case pk::kKeyEsc:
        case pk::kKeyCtrlY: {
            trim_leading_blanks(line);
            const bool was_empty = line.text.empty();
            keep_line(program, EditLine{});
            program.horizontal_scroll = 0;
            // Esc on a line that was already empty toggles the panels when that option is on;
            // Ctrl-Y only clears the line.
            if (was_empty && code == pk::kKeyEsc &&
                program.option(loader::Option::EscTogglesPanels) != 0)
                toggle_panels(program);
            return 0;
        }
        default:
            break;
    }
    if (apply_editing_key(line, code, navigation)) {
        keep_line(program, line);
        return 0;
    }
    return code;
}

void name_completion(MainProgram& program) {
    ui::Ui& u = *program.ui;
    // The help context is set before any early return.
    u.help = ui::HelpContext{kCompletionTopic, 0};
    const panels::Panel& panel = panel_of(program, active_panel(program));
    if (panel.container_type >= formats::kFirstSpecialContainer)
        return;
    EditLine line = program_line(program);
    trim_leading_blanks(line);
    if (line.text.empty())
        return;
    const TypedWord word = last_word(line.text);
    const size_t slash = word.text.rfind('/');
    // The folder part keeps its trailing slash and is reused as typed, and a relative folder is
    // searched under the panel's directory. For example, "cp sr" in /home/u searches "/home/u/"
    // for "sr", and a single match "src" gives "cp src ".
    const std::string folder =
        slash == std::string::npos ? std::string() : word.text.substr(0, slash + 1);
    const std::string prefix = slash == std::string::npos ? word.text : word.text.substr(slash + 1);
    std::string searched = folder;
    if (searched.empty() || searched[0] != '/')
        searched = panel.directory + "/" + searched;
    const std::vector<std::string> names = matching_names(searched, prefix);
    if (names.empty()) {
        beep(program);
        return;
    }
    // Several matches beep while any panel is shown; with both panels hidden they are listed
    // instead.
    if (names.size() > 1) {
        if (panel_shown(program, 0) || panel_shown(program, 1))
            beep(program);
        else
            list_names(program, names);
        return;
    }
    const std::string completed = shell_word_if_needed(folder + names.front()) + " ";
    // Everything from the word's start to the end of the line is replaced, whatever sat after the
    // cursor.
    const std::string text = line.text.substr(0, word.start) + completed;
    // A result longer than kLineLimit is dropped without a beep, and the line stays as it was.
    if (text.size() > static_cast<size_t>(kLineLimit))
        return;
    keep_line(program, EditLine{text, static_cast<int>(text.size())});
    draw_command_line(program);
}

// The window is reopened after each Del or unusable hot key. Esc, Enter, Ctrl-Enter and valid hot
// keys store the position and close it. A real entry chosen with Enter or a hot key is put on the
// line and run, while Ctrl-Enter only places it.
void recall_history_dialog(MainProgram& program) {
    set_delete_key(program);
    History history = program_history(program);
    for (;;) {
        int selected = -1;
        const uint16_t key = run_recall_window(program, history, selected);
        const int count = static_cast<int>(history.entries.size());
        if (selected >= 0)
            history.position = selected;
        const bool entry = selected >= 0 && selected < count;
        if (key == pk::kKeyDel) {
            if (entry)
                remove_history_entry(history, selected);
            keep_history(program, history);
            continue;
        }
        const int hot = hot_key_index(key);
        // A hot key past the last entry reopens the window without storing the position.
        if (hot >= count)
            continue;
        keep_history(program, history);
        if (key == pk::kKeyEsc)
            break;
        const bool take = key == pk::kKeyEnter || key == pk::kKeyCtrlEnter || hot >= 0;
        if (!take || !entry)
            break;
        const std::string text = history.entries[static_cast<size_t>(selected)];
        keep_line(program, EditLine{text, static_cast<int>(text.size())});
        standard_keys(program);
        draw_command_line(program);
        if (key != pk::kKeyCtrlEnter && program.registry.open_or_execute)
            program.registry.open_or_execute(Command{pk::kKeyEnter, kActiveSide, 0});
        return;
    }
    standard_keys(program);
    draw_command_line(program);
}

// The menu reopens after Edit or Delete, keeping the chosen slot. Enter, Ctrl-Enter, 'O' and digit
// keys take the chosen slot; an empty slot just closes the menu, and Ctrl-Enter places the command
// without running it.
void user_menu(MainProgram& program) {
    ui::Ui& u = *program.ui;
    int selected = 0;
    for (;;) {
        const int handle =
            ui::open_window_centred(u, " User Menu ", kUserMenuWidth,
                                    static_cast<int>(loader::kUserMenuEntries) + 4, ui::kKindInfo);
        if (handle == 0)
            return;
        ui::DialogBuilder b(u, handle);
        const int group = b.group();
        for (int i = 0; i < static_cast<int>(loader::kUserMenuEntries); ++i) {
            ui::set_text_cursor(u, handle, 0, i);
            ui::print_text(u, handle, entry_label(i));
            add_item(b, 2, i, kUserMenuWidth - 6, group, static_cast<uint16_t>('0' + i),
                     user_command(program, i), i == selected);
        }
        focus_item(u, handle, 0, selected);
        b.buttons({"^Ok", "^Edit", "^Delete", "^Cancel"}, 0);
        const uint16_t key = ui::run_dialog(u, handle);
        const int item = selected_item(u, handle);
        ui::close_window(u, handle);
        if (item >= 0)
            selected = item;
        if (key == pk::kKeyEsc)
            return;
        if (key == 'E' || key == 'e') {
            edit_user_command(program, selected);
            continue;
        }
        if (key == 'D' || key == 'd' || key == pk::kKeyDel) {
            delete_user_command(program, selected);
            continue;
        }
        const bool digit = (key & 0xFF) >= '0' && (key & 0xFF) <= '9' && (key >> 8) == 0;
        if (key == pk::kKeyEnter || key == pk::kKeyCtrlEnter || key == 'O' || key == 'o' || digit) {
            if (user_command(program, selected).empty())
                return;
            if (take_user_command(program, selected, key != pk::kKeyCtrlEnter) &&
                program.registry.open_or_execute)
                program.registry.open_or_execute(Command{pk::kKeyEnter, kActiveSide, 0});
            return;
        }
    }
}

// Only entries tagged exactly kTagged are listed. A container panel gives its cursor name whole as
// the base, while a host panel splits it into base and extension; a parent entry or an empty panel
// leaves them empty.
MacroContext macro_context(MainProgram& program) {
    MacroContext context;
    context.list_file_path = program.settings_base_path + ".LST";
    const panels::Panel& panel = panel_of(program, active_panel(program));
    context.directory = panel.directory;
    context.container_file = panel.container_file;
    const int count = panels::entry_count(panel);
    for (int n = 1; n <= count; ++n)
        if (panels::entry_at(panel, n).tag == panels::kTagged)
            context.tagged_names.push_back(panels::full_entry_name(panel, n));
    const int number = panels::cursor_entry(panel);
    if (number <= 0 || panels::is_parent_entry(panels::entry_at(panel, number)))
        return context;
    const std::string name = panels::full_entry_name(panel, number);
    if (!panels::is_host_panel(panel)) {
        context.base = name;
        return context;
    }
    const panels::NameParts parts = panels::split_host_name(name);
    context.base = std::string(parts.base);
    context.extension = std::string(parts.extension);
    context.has_dot = parts.has_dot;
    return context;
}

// The line is replaced by the expansion even when it failed. A tagged name holding a line break is
// reported on its own and then answered as kListFileFailed, so callers see a single failure kind.
MacroResult expand_command_line_macros(MainProgram& program) {
    const Expansion e =
        expand_macros(command_line_text(program), macro_context(program), write_list_file);
    set_command_line_text(program, e.line);
    ui::Ui& u = *program.ui;
    switch (e.result) {
        case MacroResult::kDone:
            break;
        case MacroResult::kTooLong:
            ui::attention_box(u,
                              "\xF7"
                              "CCommand line too long. Expansion halted!");
            break;
        case MacroResult::kListFileFailed:
            ui::file_message_box(u,
                                 "\xF7"
                                 "CCan't create the list parameter file...",
                                 program.settings_base_path + ".LST");
            break;
        case MacroResult::kListNameBreaks:
            ui::attention_box(u,
                              "\xF7"
                              "CA tagged name holds a line break.\n\xF7"
                              "CThe list parameter file was not written.");
            return MacroResult::kListFileFailed;
    }
    return e.result;
}

void record_in_history(MainProgram& program, const std::string& line) {
    History history = program_history(program);
    // When record_line declines the line, nothing is traced or stored.
    if (!record_line(history, line))
        return;
    ui::trace(*program.ui, -1, "Record command-line in HISTORY", "Process");
    keep_history(program, history);
}

// The closures capture `program` by reference and ignore the Command.
void install_command_line_operations(Registry& ops, MainProgram& program) {
    MainProgram& p = program;
    ops.name_completion = [&p](const Command&) { name_completion(p); };
    ops.recall_history = [&p](const Command&) { recall_history_dialog(p); };
    ops.user_menu = [&p](const Command&) { user_menu(p); };
}

}  // namespace vellum::main
