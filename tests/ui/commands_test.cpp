/*
 * Checks one command table as the source for key dispatch, help lookup, the function key bar, the
 * menus and the table's fault report. The five-entry constant table feeds every test. Its handlers
 * only append the key they get to a Screen, so a test can see which entry ran. Each fault case
 * appends one bad entry to a copy of that table.
 */
#include "ui/commands.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "tests/ui/ui_fixture.h"
#include "ui/command_codes.h"

namespace vellum::ui::test {
namespace {

namespace pk = platform;

struct Screen {
    std::vector<uint16_t> ran;
};
using Handler = void (*)(Screen&, uint16_t);
using Entry = CommandEntry<Handler>;

// The only handler: it records the key it was called with, in call order.
void note(Screen& s, uint16_t key) {
    s.ran.push_back(key);
}

constexpr int kTopic = 7;
// Each title carries its help topic and page. item() counts menus from 1, so item(1, ...) lands in
// menus[0].
constexpr std::array<MenuTitle, 2> kTitles = {{{"File", {kTopic, 0}}, {"Edit", {kTopic, 1}}}};
// Entries 0 and 3 are marked edits, and entry 4 repeats F2 without that mark.
constexpr std::array<Entry, 5> kTable = {{
    {.command = pk::kKeyF2,
     .fkey = {kSetPlain, 2, "F2", "Save"},
     .menu = item(1, "^Save", "F2"),
     .help = {kTopic, 2},
     .edits = true,
     .handler = note},
    {.command = pk::kKeyF10,
     .keys = {pk::kKeyEsc},
     .fkey = {kSetPlain, 10, "F10", "Quit"},
     .menu = item(1, "e^Xit", "F10").after_separator(),
     .help = {kTopic, 3},
     .handler = note},
    {.command = pk::kKeyF11,
     .fkey = {kSetAlt, 11, "F11", "Blanks"},
     .menu = item(2, "show ^Blanks", "Alt-F11").checked(),
     .help = {kTopic, 4},
     .handler = note},
    {.command = kCmdBlockOff,
     .menu = item(2, "tags ^Off"),
     .help = {kTopic, 5},
     .edits = true,
     .handler = note},
    // A second entry for a key: taken while the first is refused.
    {.command = pk::kKeyF2, .handler = note},
}};

TEST(CommandTable, DispatchFindsCommandAndKeysAndSkipsEditsWhileViewing) {
    const std::span<const Entry> table = kTable;
    // Lookup matches an entry's command or any of its extra keys, so Esc finds Quit. With the
    // third argument true, entries marked edits are passed over: F2 then reaches entry 4 and
    // kCmdBlockOff finds nothing. Unknown keys and 0 give null, and command_help gives topic 0 for
    // them.
    EXPECT_EQ(find_command(table, pk::kKeyF10), &kTable[1]);
    EXPECT_EQ(find_command(table, pk::kKeyEsc), &kTable[1]);
    EXPECT_EQ(find_command(table, kCmdBlockOff), &kTable[3]);
    EXPECT_EQ(find_command(table, kCmdBlockOff, true), nullptr);
    EXPECT_EQ(find_command(table, pk::kKeyF2), &kTable[0]);
    EXPECT_EQ(find_command(table, pk::kKeyF2, true), &kTable[4]);
    EXPECT_EQ(find_command(table, pk::kKeyF3), nullptr);
    EXPECT_EQ(find_command(table, 0), nullptr);
    Screen s;
    const Entry* e = find_command(table, pk::kKeyEsc);
    ASSERT_NE(e, nullptr);
    e->handler(s, pk::kKeyEsc);
    EXPECT_EQ(s.ran, std::vector<uint16_t>{pk::kKeyEsc});
    EXPECT_EQ(command_help(table, pk::kKeyF11).topic, kTopic);
    EXPECT_EQ(command_help(table, pk::kKeyF11).page, 4);
    EXPECT_EQ(command_help(table, pk::kKeyF3).topic, 0);
}

TEST(CommandTable, BarCellsComeFromTheTable) {
    for (const bool view_only : {false, true}) {
        UiHarness h;
        define_command_keys(h.ui, std::span<const Entry>(kTable), view_only);
        // Cells are indexed by set, then by key number less one, so F2 sits at [0][1] and the alt
        // F11 at [2][10]. View-only leaves F2's cell blank with code 0 because its entry edits,
        // yet it still places Quit.
        const FunctionKey& f2 = h.ui.fkeys.keys[0][1];
        EXPECT_EQ(f2.label, view_only ? "" : "Save");
        EXPECT_EQ(f2.code, view_only ? 0 : pk::kKeyF2);
        EXPECT_EQ(h.ui.fkeys.keys[0][9].label, "Quit");
        EXPECT_EQ(h.ui.fkeys.keys[0][9].code, pk::kKeyF10);
        EXPECT_EQ(h.ui.fkeys.keys[2][10].name, "F11");
        EXPECT_EQ(h.ui.fkeys.keys[2][10].code, pk::kKeyF11);
    }
}

TEST(CommandTable, MenusComeFromTheTable) {
    for (const bool on : {false, true}) {
        MenuTable t;
        build_command_menus(t, std::span<const MenuTitle>(kTitles), std::span<const Entry>(kTable),
                            [on](uint16_t code) { return on && code == pk::kKeyF11; });
        ASSERT_EQ(t.menus.size(), 2u);
        EXPECT_EQ(t.menus[0].title, "File");
        EXPECT_EQ(t.menus[1].help_page, 1);
        // after_separator() adds a separator item before Exit, so File holds three items for two
        // entries.
        ASSERT_EQ(t.menus[0].items.size(), 3u);
        EXPECT_EQ(t.menus[0].items[0].text, "^Save");
        EXPECT_EQ(t.menus[0].items[0].label, "F2");
        EXPECT_EQ(t.menus[0].items[0].help_page, 2);
        EXPECT_TRUE(t.menus[0].items[1].separator);
        EXPECT_EQ(t.menus[0].items[2].code, pk::kKeyF10);
        ASSERT_EQ(t.menus[1].items.size(), 2u);
        EXPECT_TRUE(t.menus[1].items[0].check);
        EXPECT_EQ(t.menus[1].items[0].checked(), on);
        EXPECT_FALSE(t.menus[1].items[1].check);
        EXPECT_EQ(t.menus[1].items[1].code, kCmdBlockOff);
    }
}

TEST(CommandTable, FaultsNameWhatIsMissing) {
    EXPECT_TRUE(
        command_table_faults(summarize_commands(std::span<const Entry>(kTable)), 2).empty());
    struct Case {
        const char* what;
        Entry entry;
        const char* fault;
    };
    const std::vector<Case> cases = {
        {"no handler",
         {.command = pk::kKeyF3, .fkey = {kSetPlain, 3, "F3", "X"}, .help = {kTopic, 0}},
         "no handler"},
        {"no help",
         {.command = pk::kKeyF3, .menu = item(1, "^X"), .handler = note},
         "no help topic"},
        {"cell twice",
         {.command = pk::kKeyF3,
          .fkey = {kSetPlain, 10, "F10", "X"},
          .help = {kTopic, 0},
          .handler = note},
         "taken twice"},
        {"off the bar",
         {.command = pk::kKeyF3,
          .fkey = {kSetPlain, 13, "F13", "X"},
          .help = {kTopic, 0},
          .handler = note},
         "outside the bar"},
        {"no such menu",
         {.command = pk::kKeyF3, .menu = item(3, "^X"), .help = {kTopic, 0}, .handler = note},
         "does not have"},
    };
    // Each case must raise exactly one fault naming its problem: a bar cell with no handler, a
    // menu item with no help, F10's cell used twice, cell 13 off the bar, or menu 3 when only two
    // menus exist.
    for (const Case& c : cases) {
        std::vector<Entry> table(kTable.begin(), kTable.end());
        table.push_back(c.entry);
        const auto faults =
            command_table_faults(summarize_commands(std::span<const Entry>(table)), 2);
        ASSERT_EQ(faults.size(), 1u) << c.what;
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << c.what << ": " << faults[0];
    }
    // Keys without a cell or an item need neither handler nor help here.
    const std::array<Entry, 1> bare = {{{.command = pk::kKeyUp}}};
    EXPECT_TRUE(command_table_faults(summarize_commands(std::span<const Entry>(bare)), 0).empty());
}

}  // namespace
}  // namespace vellum::ui::test
