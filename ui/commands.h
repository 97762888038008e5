// A screen's commands as one table. Each entry names a command (a key code or
// a command code of ui/command_codes.h), the further keys that run it, its
// function-key cell, its menu item, its help and its handler; the key bar, the
// menus, the key dispatch and the help topic are all read from that table, so
// a command is written down once.
//
// The handler type belongs to the screen: typically a function pointer that
// takes the screen's own state and the key that ran it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/fkey_bar.h"
#include "ui/menu.h"

namespace vellum::ui {

struct Ui;

inline constexpr size_t kMaxCommandKeys = 6;

// A cell of the function-key bar: set kSetPlain to kSetShift (0: no cell),
// slot 1 to 12, the short name and the label shown.
struct FkeyCell {
    int set = 0;
    int slot = 0;
    std::string_view name;
    std::string_view label;
};

// An item of one of the screen's menus: `menu` counts from 1 in the screen's
// list of menu titles (0: in no menu). Items stand in table order.
struct MenuPlace {
    int menu = 0;
    std::string_view text;      // "^" before the hot letter
    std::string_view shortcut;  // the key shown at the right, only a label
    bool separator_before = false;
    bool check = false;  // shows a check mark while the screen says it is on

    constexpr MenuPlace after_separator() const {
        MenuPlace p = *this;
        p.separator_before = true;
        return p;
    }
    constexpr MenuPlace checked() const {
        MenuPlace p = *this;
        p.check = true;
        return p;
    }
};

// An item in menu `menu` (from 1) with its text and shortcut label.
constexpr MenuPlace item(int menu, std::string_view text, std::string_view shortcut = {}) {
    return MenuPlace{menu, text, shortcut, false, false};
}

struct HelpPlace {
    int topic = 0;
    int page = 0;
};

// A menu title of a screen, with the help shown while nothing is selected.
// A column or row of -1 places it after the previous title.
struct MenuTitle {
    std::string_view title;
    HelpPlace help{};
    int col = -1;
    int row = -1;
};

// Tables spell entries with designated initializers; what an entry leaves
// out is empty.
template <class Handler>
struct CommandEntry {
    uint16_t command = 0;  // reported by the bar cell and the menu item; runs it too
    std::array<uint16_t, kMaxCommandKeys> keys{};  // more keys that run it; 0 ends
    FkeyCell fkey{};
    MenuPlace menu{};
    HelpPlace help{};
    bool edits = false;  // off the bar and not run while the screen only views
    Handler handler{};
};

// What the check of a table needs to know of an entry, without its handler type.
struct CommandSummary {
    uint16_t command = 0;
    FkeyCell fkey{};
    MenuPlace menu{};
    HelpPlace help{};
    bool handled = false;
};

template <class Handler>
bool runs_on(const CommandEntry<Handler>& entry, uint16_t key) {
    if (key == 0) {
        return false;
    }
    if (entry.command == key) {
        return true;
    }
    for (uint16_t k : entry.keys) {
        if (k == 0) {
            break;
        }
        if (k == key) {
            return true;
        }
    }
    return false;
}

// The first entry that `key` runs, leaving out the editing ones while the
// screen only views; nullptr when none.
template <class Handler>
const CommandEntry<Handler>* find_command(std::span<const CommandEntry<Handler>> table,
                                          uint16_t key, bool view_only = false) {
    for (const CommandEntry<Handler>& entry : table) {
        if (runs_on(entry, key) && !(entry.edits && view_only)) {
            return &entry;
        }
    }
    return nullptr;
}

// The help of the command `key` runs (topic 0 when the table has none).
template <class Handler>
HelpPlace command_help(std::span<const CommandEntry<Handler>> table, uint16_t key) {
    for (const CommandEntry<Handler>& entry : table) {
        if (runs_on(entry, key)) {
            return entry.help;
        }
    }
    return {};
}

// Defines the bar cells of the table (the editing ones only when not
// view-only). The caller clears or resets the bar first and draws it after.
template <class Handler>
void define_command_keys(Ui& ui, std::span<const CommandEntry<Handler>> table,
                         bool view_only = false) {
    for (const CommandEntry<Handler>& entry : table) {
        if (entry.fkey.set != 0 && !(entry.edits && view_only)) {
            define_function_key(ui, entry.fkey.set, entry.fkey.slot, entry.fkey.name,
                                entry.fkey.label, entry.command);
        }
    }
}

// Says whether the item of a check-marked command is on.
using CommandChecked = std::function<bool(uint16_t command)>;

// Fills `table` with the menus of `titles` and under each the items of the
// entries placed in it, in table order.
template <class Handler>
void build_command_menus(MenuTable& table, std::span<const MenuTitle> titles,
                         std::span<const CommandEntry<Handler>> entries,
                         const CommandChecked& checked = {}) {
    for (size_t m = 0; m < titles.size(); ++m) {
        const MenuTitle& title = titles[m];
        add_menu(table, title.title, title.help.topic, title.help.page, title.col, title.row);
        for (const CommandEntry<Handler>& entry : entries) {
            const MenuPlace& item = entry.menu;
            if (item.menu != static_cast<int>(m) + 1) {
                continue;
            }
            if (item.separator_before) {
                add_separator(table);
            }
            const bool on = item.check && checked && checked(entry.command);
            const int high = item.check ? 1 : 0;
            add_item(table, item.text, entry.command, item.shortcut, item.check, on ? 1 : 0, high,
                     high, entry.help.topic, entry.help.page);
        }
    }
}

template <class Handler>
std::vector<CommandSummary> summarize_commands(std::span<const CommandEntry<Handler>> table) {
    std::vector<CommandSummary> out;
    out.reserve(table.size());
    for (const CommandEntry<Handler>& entry : table) {
        out.push_back(
            {entry.command, entry.fkey, entry.menu, entry.help, static_cast<bool>(entry.handler)});
    }
    return out;
}

// The faults of a table, one line each: a bar cell or menu item without a
// handler or a help topic, a cell outside the bar or taken twice, an item in a
// menu that is not there. Empty when sound.
std::vector<std::string> command_table_faults(std::span<const CommandSummary> table,
                                              int menu_count);

}  // namespace vellum::ui
