/*
 * Checks a command table, reduced to CommandSummary entries, for mistakes in its key-bar cells and
 * menu items. It returns one line per problem, each led by a description of the command.
 */
#include "ui/commands.h"

#include <cstdio>

#include "ui/ui.h"

namespace vellum::ui {

namespace {

// The label and the menu text are string_views, so they are printed with an explicit length. The
// blank between them is left out when there is no label; for example, "command 0x03F2 (Name)".
std::string describe(const CommandSummary& entry) {
    char text[96];
    std::snprintf(text, sizeof text, "command 0x%04X (%.*s%s%.*s)",
                  static_cast<unsigned>(entry.command), static_cast<int>(entry.fkey.label.size()),
                  entry.fkey.label.data(), entry.fkey.label.empty() ? "" : " ",
                  static_cast<int>(entry.menu.text.size()), entry.menu.text.data());
    return text;
}

}  // namespace

std::vector<std::string> command_table_faults(std::span<const CommandSummary> table,
                                              int menu_count) {
    std::vector<std::string> faults;
    // Marks the bar cells already claimed, indexed by set - 1 and slot - 1. Those indices are only
    // used after the range check below.
    std::array<std::array<bool, kFkeysPerSet>, kFkeySets> taken{};
    for (const CommandSummary& entry : table) {
        const bool on_bar = entry.fkey.set != 0;
        const bool in_menu = entry.menu.menu != 0;
        // Entries reached only by keys are not checked at all, not even for a handler or a help
        // topic.
        if (!on_bar && !in_menu) {
            continue;
        }
        const std::string what = describe(entry);
        if (!entry.handled) {
            faults.push_back(what + ": no handler");
        }
        if (entry.help.topic == 0) {
            faults.push_back(what + ": no help topic");
        }
        if (on_bar) {
            if (entry.fkey.set < kSetPlain || entry.fkey.set > kSetShift || entry.fkey.slot < 1 ||
                entry.fkey.slot > kFkeysPerSet) {
                faults.push_back(what + ": outside the bar");
            } else {
                bool& cell = taken[static_cast<size_t>(entry.fkey.set - 1)]
                                  [static_cast<size_t>(entry.fkey.slot - 1)];
                if (cell) {
                    faults.push_back(what + ": its bar cell is taken twice");
                }
                // The cell stays marked after a clash, so a third claim on it is reported too.
                cell = true;
            }
        }
        // Menus count from 1, so a valid menu lies between 1 and menu_count.
        if (in_menu && (entry.menu.menu < 1 || entry.menu.menu > menu_count)) {
            faults.push_back(what + ": in a menu the screen does not have");
        }
        if (in_menu && entry.menu.text.empty()) {
            faults.push_back(what + ": a menu item without text");
        }
    }
    return faults;
}

}  // namespace vellum::ui
