// The check every screen's command tables pass: each table has bar cells or
// menu items, and none of them lacks a handler or a help topic.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "ui/commands.h"

namespace vellum::testing {

inline void expect_tables_handled_and_helped(std::span<const ui::CommandTableSummary> tables) {
    for (const ui::CommandTableSummary& table : tables) {
        int cells_and_items = 0;
        for (const ui::CommandSummary& entry : table.entries) {
            cells_and_items += (entry.fkey.set != 0) + (entry.menu.menu != 0);
        }
        EXPECT_GT(cells_and_items, 0) << table.screen;
        for (const std::string& fault : ui::command_table_faults(table)) {
            ADD_FAILURE() << table.screen << ": " << fault;
        }
    }
}

}  // namespace vellum::testing
