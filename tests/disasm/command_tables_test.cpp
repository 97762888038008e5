// Every disassembler screen's bar cells and menu items are handled and have
// help; the menus read from the tables show what the screen holds.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "disasm/label_list.h"
#include "disasm/listing.h"
#include "platform/key_codes.h"
#include "tests/disasm/disasm_fixture.h"
#include "tests/support/command_tables.h"
#include "tests/ui/ui_fixture.h"
#include "ui/commands.h"

namespace vellum::disasm::test {
namespace {

TEST(DisasmCommandTables, EveryCellAndItemIsHandledAndHasHelp) {
    std::vector<ui::CommandTableSummary> tables = listing_commands();
    for (ui::CommandTableSummary& table : label_list_commands()) {
        tables.push_back(std::move(table));
    }
    ASSERT_EQ(tables.size(), 5u);
    vellum::testing::expect_tables_handled_and_helped(tables);
}

// Alt-3 stores the cursor's place in slot 3; the QuickJump menu shows it
// beside the empty slots, and its item jumps back there.
TEST(ListingMenus, QuickJumpItemsShowTheirSlotsAndJump) {
    ui::test::UiHarness h;
    Session s;
    s.ui = &h.ui;
    s.options = h.options.data();
    testing::make_project(s.project, 0xC000, {0xA9, 0x00, 0x8D, 0x20, 0xD0, 0x60});
    s.project.configured = true;
    s.project.modified = false;
    std::vector<std::string> screens;
    h.console.on_wait = [&](ui::test::FakeConsole&) {
        std::string screen;
        for (int r = 0; r < 25; ++r) {
            screen += h.text(r) + "\n";
        }
        screens.push_back(screen);
    };
    // Rows: blank, origin, blank, $c000, $c002, $c005.
    for (int i = 0; i < 5; ++i) {
        h.console.key(platform::kKeyDown);
    }
    h.console.key(platform::kKeyAlt3);
    h.console.key(platform::kKeyHome);
    h.console.key(platform::kEventMenuRequest);
    h.console.key(platform::kKeyDown);  // File pulled down
    h.console.key(platform::kKeyLeft);  // round to QuickJump
    h.console.key(platform::kKeyDown);
    h.console.key(platform::kKeyDown);
    h.console.key(platform::kKeyEnter);  // the third item
    h.console.key(platform::kKeyF10);
    run_listing(s);

    ASSERT_GE(screens.size(), 2u);
    const std::string& menu = screens[screens.size() - 2];
    EXPECT_NE(menu.find("1: -"), std::string::npos) << menu;
    EXPECT_NE(menu.find("3: C005:0005"), std::string::npos) << menu;
    EXPECT_NE(menu.find("0: -"), std::string::npos) << menu;
    EXPECT_NE(screens.back().find("Cursor Addr/Offs: $C005 ($0005)"), std::string::npos)
        << screens.back();
    EXPECT_TRUE(s.leave);
}

}  // namespace
}  // namespace vellum::disasm::test
