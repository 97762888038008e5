// The main screen's bar cells and menu items each run a command of the key
// map, and the help of every screen's command table is in the help file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "editors/bam_editor.h"
#include "editors/directory_editor.h"
#include "editors/error_editor.h"
#include "editors/hex_editor.h"
#include "editors/sector_editor.h"
#include "editors/text_editor.h"
#include "editors/text_viewer.h"
#include "main/key_map.h"
#include "main/main_menus.h"
#include "main/main_program.h"
#include "main/startup.h"
#include "main/wiring.h"
#include "platform/headless_console.h"
#include "platform/key_codes.h"
#include "tests/support/temp_dir.h"
#include "ui/commands.h"
#include "ui/help_file.h"
#include "ui/standard_fkeys.h"

namespace vellum::main {
namespace {

namespace pk = platform;

// Codes the main loop takes before the key map: F1 opens the help, F9 the
// menu bar, and the command-line editor puts the cursor entry's name in on
// Ctrl-Enter.
constexpr uint16_t kLoopCodes[] = {pk::kKeyF1, pk::kKeyF9, pk::kKeyCtrlEnter};

bool bound(uint16_t code) {
    for (uint16_t loop : kLoopCodes) {
        if (code == loop) {
            return true;
        }
    }
    for (const KeyBinding& b : main_command_table()) {
        if (b.code == main_table_code(code) && b.operation != nullptr) {
            return true;
        }
    }
    for (const KeyBinding& b : file_command_table()) {
        if (b.code == code && b.operation != nullptr) {
            return true;
        }
    }
    return false;
}

// A table without handlers of its own, as the key map handles it.
template <class Entry>
ui::CommandTableSummary through_key_map(std::string_view screen, std::span<const Entry> table,
                                        int menus) {
    ui::CommandTableSummary out{screen, {}, menus};
    for (const Entry& e : table) {
        out.entries.push_back({e.command, e.fkey, e.menu, e.help, bound(e.command)});
    }
    return out;
}

std::vector<ui::CommandTableSummary> main_screen_tables() {
    return {
        through_key_map("standard function keys", ui::standard_function_keys(), 0),
        through_key_map("main menus", main_menu_commands(),
                        static_cast<int>(main_menu_titles().size())),
    };
}

TEST(CommandTables, MainScreenCellsAndItemsRunKeyMapCommands) {
    const auto tables = main_screen_tables();
    EXPECT_EQ(tables[0].entries.size(), static_cast<size_t>(ui::kFkeySets * ui::kFkeysPerSet));
    for (const ui::CommandTableSummary& table : tables) {
        EXPECT_FALSE(table.entries.empty()) << table.screen;
        for (const std::string& fault : ui::command_table_faults(table)) {
            ADD_FAILURE() << fault;
        }
    }
    // The check itself: a code nothing runs is found.
    const std::vector<MainMenuEntry> unbound = {
        {.command = pk::kKeyAltQ, .menu = ui::item(1, "^Nothing"), .help = {1, 0}}};
    const auto faults = ui::command_table_faults(
        through_key_map("test", std::span<const MainMenuEntry>(unbound), 1));
    ASSERT_EQ(faults.size(), 1U);
    EXPECT_NE(faults[0].find("no handler"), std::string::npos);
}

// The bindings name registry members; the wired program must fill every
// member that a cell or an item reaches, or the command silently does nothing.
TEST(CommandTables, WiredProgramFillsEveryCommandACellOrItemRuns) {
    vellum::testing::TempDir temp;
    ASSERT_TRUE(temp.valid());
    ASSERT_EQ(setenv("VELLUM", temp.path().c_str(), 1), 0);
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    platform::HeadlessSettings settings;
    settings.snapshot_path = temp / "snap";
    MainProgram program;
    program.console =
        std::make_unique<platform::HeadlessConsole>(fd, true, platform::VirtualClock{}, settings);
    connect_parts(program);
    uint16_t first_key = 0;
    ASSERT_EQ(start_up(program, {"/Q"}, first_key), kGoOn);

    int reached = 0;
    for (const ui::CommandTableSummary& table : main_screen_tables()) {
        for (const ui::CommandSummary& entry : table.entries) {
            for (auto bindings : {main_command_table(), file_command_table()}) {
                for (const KeyBinding& b : bindings) {
                    if (b.code != main_table_code(entry.command)) {
                        continue;
                    }
                    ++reached;
                    EXPECT_TRUE(static_cast<bool>(program.registry.*(b.operation)))
                        << table.screen << ": command " << entry.command << " runs an empty member";
                }
            }
        }
    }
    EXPECT_GT(reached, 100);
}

TEST(CommandTables, EveryCommandsHelpPageIsInTheHelpFile) {
    const std::string text = vellum::testing::read_file(VELLUM_BIN_DIR "/VELLUM.HLP");
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    ui::MemoryHelpSource source(bytes);
    ui::HelpFile file;
    ASSERT_EQ(ui::load_help_file(source, file), ui::HelpStatus::kOk);
    std::vector<ui::CommandTableSummary> tables = main_screen_tables();
    for (auto more : {std::vector<ui::CommandTableSummary>{
                          editors::bam_editor_commands(), editors::directory_editor_commands(),
                          editors::error_editor_commands(), editors::sector_editor_commands(),
                          editors::text_viewer_commands()},
                      editors::text_editor_commands(), editors::hex_editor_commands()}) {
        tables.insert(tables.end(), more.begin(), more.end());
    }
    for (const ui::CommandTableSummary& table : tables) {
        for (const ui::CommandSummary& entry : table.entries) {
            if (entry.help.topic == 0) {
                continue;  // the table check names it where it matters
            }
            ui::HelpPage page;
            EXPECT_TRUE(ui::read_help_page(source, file, entry.help.topic, entry.help.page, page))
                << table.screen << ": command " << entry.command << " topic " << entry.help.topic
                << "/" << entry.help.page;
        }
    }
}

}  // namespace
}  // namespace vellum::main
