/*
 * Tests the key map's two dispatch tables by filling a Registry with one recording callback per
 * named operation and sending key codes through dispatch_main_command or dispatch_file_command. A
 * Recorder keeps the name and Command each callback received. check_cases compares them, and the
 * help topic left behind, against a table of expected cases. A Situation sets the context fields
 * that the table conditions read, so the same code can be seen to pick a different operation or
 * none. Further tests check that the two tables share no code, that every listed operation is
 * reachable, and that an empty Registry slot still takes its code.
 */
#include "main/key_map.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "loader/settings_block.h"
#include "platform/key_codes.h"
#include "ui/ui.h"

namespace vellum::main {
namespace {

namespace pk = platform;
using K = Registry;

// Pairs an operation's name, used as the expected value and in failure messages, with the Registry
// member that holds its callback.
struct Named {
    const char* name;
    OperationMember member;
};

// Every operation of the key map with its name.
const std::vector<Named>& all_operations() {
    // A function-local static, so the list is built once. The Recorder installs a callback for
    // each entry, and NoCodeIsHeldByBothTables checks each entry for reachability. A Registry
    // member missing from this list gets no recorder and no reachability check.
    static const std::vector<Named> ops = {
        {"toggle_key_bar", &K::toggle_key_bar},
        {"toggle_path_prompt", &K::toggle_path_prompt},
        {"toggle_clock", &K::toggle_clock},
        {"save_settings", &K::save_settings},
        {"toggle_tall_cursor", &K::toggle_tall_cursor},
        {"toggle_video_mode_text", &K::toggle_video_mode_text},
        {"lay_out_panels", &K::lay_out_panels},
        {"toggle_full_screen", &K::toggle_full_screen},
        {"set_sort_order", &K::set_sort_order},
        {"set_reverse_sort", &K::set_reverse_sort},
        {"filter", &K::filter},
        {"drive_information", &K::drive_information},
        {"panel_setup", &K::panel_setup},
        {"panel_layout_editor", &K::panel_layout_editor},
        {"mini_status", &K::mini_status},
        {"program_trace", &K::program_trace},
        {"all_panels_on_off", &K::all_panels_on_off},
        {"reread_panel", &K::reread_panel},
        {"swap_panels", &K::swap_panels},
        {"go_to_root", &K::go_to_root},
        {"go_up_one_level", &K::go_up_one_level},
        {"open_or_execute", &K::open_or_execute},
        {"view_file", &K::view_file},
        {"edit_file", &K::edit_file},
        {"hex_edit", &K::hex_edit},
        {"sector_editor", &K::sector_editor},
        {"switch_panel", &K::switch_panel},
        {"name_completion", &K::name_completion},
        {"invert_selection", &K::invert_selection},
        {"select_group", &K::select_group},
        {"deselect_group", &K::deselect_group},
        {"user_menu", &K::user_menu},
        {"make_directory", &K::make_directory},
        {"quit", &K::quit},
        {"panel_on_off", &K::panel_on_off},
        {"edit_extension_file", &K::edit_extension_file},
        {"colour_editor", &K::colour_editor},
        {"start_screen_saver", &K::start_screen_saver},
        {"change_drive", &K::change_drive},
        {"configuration", &K::configuration},
        {"find_file", &K::find_file},
        {"recall_history", &K::recall_history},
        {"change_screen_height", &K::change_screen_height},
        {"panel_height", &K::panel_height},
        {"create_image", &K::create_image},
        {"welcome_box", &K::welcome_box},
        {"redraw_screen", &K::redraw_screen},
        {"move_cursor", &K::move_cursor},
        {"toggle_tag", &K::toggle_tag},
        {"copy_files", &K::copy_files},
        {"move_files", &K::move_files},
        {"convert_files", &K::convert_files},
        {"delete_files", &K::delete_files},
        {"file_attributes", &K::file_attributes},
        {"file_information", &K::file_information},
        {"geos_information", &K::geos_information},
        {"format_image", &K::format_image},
        {"directory_editor", &K::directory_editor},
        {"basic_listing", &K::basic_listing},
        {"disassemble", &K::disassemble},
        {"swap_names", &K::swap_names},
        {"rename_file", &K::rename_file},
        {"insert_separator", &K::insert_separator},
        {"petscii_to_ascii", &K::petscii_to_ascii},
        {"change_disk_label", &K::change_disk_label},
        {"bam_editor", &K::bam_editor},
        {"error_block_editor", &K::error_block_editor},
        {"print_files", &K::print_files},
        {"compare_files", &K::compare_files},
        {"combine_files", &K::combine_files},
        {"split_files", &K::split_files},
        {"string_search", &K::string_search},
        {"clean_wav_files", &K::clean_wav_files},
        {"check_image", &K::check_image},
        {"tagged_size", &K::tagged_size},
        {"decode_uu_hqx", &K::decode_uu_hqx},
        {"check_dos_files", &K::check_dos_files},
    };
    return ops;
}

// One recorded invocation: which operation ran and the Command it was given, whose side, value and
// code the tests compare.
struct Call {
    std::string name;
    Command command;
};

// A Registry in which every listed operation appends to calls. The context starts with both panels
// shown, navigation off and help pointing at this object's own HelpContext.
struct Recorder {
    Recorder() {
        for (const Named& n : all_operations()) {
            // The lambda captures this, so calls land in the Recorder that built it; check_cases
            // makes a fresh Recorder per case and uses it in place.
            ops.*(n.member) = [this, name = std::string(n.name)](const Command& c) {
                calls.push_back({name, c});
            };
        }
        context.shown = {true, true};
        context.cursor_navigation = false;
        context.help = &help;
    }
    Registry ops;
    std::vector<Call> calls;
    // Case::help_topic defaults to 99, the first value this HelpContext is built with, so a case
    // names a topic only where dispatch is expected to change it.
    ui::HelpContext help{99, 9};
    KeyContext context;
};

// What a situation changes in the context.
struct Situation {
    bool left_shown = true;
    bool right_shown = true;
    int active = 0;
    bool navigation = false;  // option 90
    bool line_empty = true;
    // Zero by default. In ConditionsDecideBetweenCommands, kinds 1, 9, 10, 24 and 25 make Alt-F4
    // reach sector_editor, while kind 2 keeps hex_edit.
    uint8_t container = 0;
    // Five by default so file commands meet their filled-panel condition; zero makes them hold
    // nothing.
    int entries = 5;
};

// Overwrites every context field a Situation covers, including the shown pair the Recorder
// constructor set, so the Situation alone decides visibility.
void apply(Recorder& r, const Situation& s) {
    r.context.shown = {s.left_shown, s.right_shown};
    r.context.cursor_navigation = s.navigation;
    r.context.active_side = s.active;
    r.context.command_line_empty = s.line_empty;
    r.context.active_container_type = s.container;
    r.context.active_entry_count = s.entries;
}

// With expected null, the dispatcher must return false and call nothing. Otherwise exactly one
// call must arrive with that name, with side and value (defaults kActiveSide and 0), and with the
// given help topic.
struct Case {
    uint16_t code;
    Situation situation;
    const char* expected;  // nullptr: the table holds nothing for it here
    int side = kActiveSide;
    int value = 0;
    int help_topic = 99;
};

// file_table picks which dispatcher runs; a new Recorder per case keeps calls and help from
// carrying over between rows.
void check_cases(const std::vector<Case>& cases, bool file_table) {
    for (const Case& c : cases) {
        Recorder r;
        apply(r, c.situation);
        const bool held = file_table ? dispatch_file_command(r.ops, r.context, c.code)
                                     : dispatch_main_command(r.ops, r.context, c.code);
        const std::string what = "code 0x" + std::to_string(c.code);
        if (c.expected == nullptr) {
            EXPECT_FALSE(held) << what;
            EXPECT_TRUE(r.calls.empty()) << what;
            continue;
        }
        EXPECT_TRUE(held) << what;
        // ASSERT ends the whole test on a wrong call count so calls[0] is never read from an empty
        // vector; later rows are then left unchecked.
        ASSERT_EQ(r.calls.size(), 1U) << what;
        EXPECT_EQ(r.calls[0].name, c.expected) << what;
        EXPECT_EQ(r.calls[0].command.side, c.side) << what;
        EXPECT_EQ(r.calls[0].command.value, c.value) << what;
        EXPECT_EQ(r.help.topic, c.help_topic) << what;
    }
}

// Short names keep case rows on one line; they are the side values a Command is expected to carry.
constexpr int L = kLeftSide;
constexpr int R = kRightSide;
constexpr int A = kActiveSide;

TEST(KeyMap, MainCommandTableSendsEveryCodeToItsOperation) {
    const Situation s;
    Situation nav;
    nav.navigation = true;
    // The numbered codes carry side and value: 1010 to 1014 give set_sort_order on L with values 0
    // to 4, so 1012 yields side L, value 2, and 1020 to 1024 do the same on R. Left and Right use
    // nav because they only dispatch with navigation on. F5 and Ins are listed as unheld here
    // because the file table takes them.
    const std::vector<Case> cases = {
        {1000, s, "toggle_key_bar"},
        {1001, s, "toggle_path_prompt"},
        {1002, s, "toggle_clock"},
        {1003, s, "save_settings"},
        {1004, s, "toggle_tall_cursor"},
        {1006, s, "toggle_video_mode_text"},
        {1007, s, "lay_out_panels"},
        {1045, s, "toggle_full_screen"},
        {1010, s, "set_sort_order", L, 0},
        {1011, s, "set_sort_order", L, 1},
        {1012, s, "set_sort_order", L, 2},
        {1013, s, "set_sort_order", L, 3},
        {1014, s, "set_sort_order", L, 4},
        {1017, s, "set_reverse_sort", L, 0},
        {1018, s, "set_reverse_sort", L, 1},
        {1020, s, "set_sort_order", R, 0},
        {1024, s, "set_sort_order", R, 4},
        {1027, s, "set_reverse_sort", R, 0},
        {1028, s, "set_reverse_sort", R, 1},
        {pk::kKeyCtrlF, s, "filter", A},
        {1040, s, "filter", L},
        {1041, s, "filter", R},
        {pk::kKeyCtrlL, s, "drive_information", A},
        {1030, s, "drive_information", L},
        {1031, s, "drive_information", R},
        {1042, s, "panel_setup", L},
        {1043, s, "panel_setup", R},
        {1047, s, "panel_layout_editor"},
        {1058, s, "mini_status"},
        {1067, s, "program_trace"},
        {pk::kKeyCtrlO, s, "all_panels_on_off"},
        {pk::kKeyCtrlR, s, "reread_panel", A},
        {1063, s, "reread_panel", L},
        {1064, s, "reread_panel", R},
        {pk::kKeyCtrlU, s, "swap_panels", A, 0, 72},
        {0x001C, s, "go_to_root", A, 0, 74},
        {0x2B00, s, "go_to_root", A, 0, 74},
        {0x3500, s, "go_to_root", A, 0, 74},
        {0x9500, s, "go_to_root", A, 0, 74},
        {0xA400, s, "go_to_root", A, 0, 74},
        {0x001F, s, "go_up_one_level", A, 0, 74},
        {0x8400, s, "go_up_one_level", A, 0, 74},
        {pk::kKeyLeft, nav, "go_up_one_level", A, 0, 74},
        {pk::kKeyEnter, s, "open_or_execute"},
        {0x7600, s, "open_or_execute"},
        {1050, s, "open_or_execute"},
        {pk::kKeyRight, nav, "open_or_execute"},
        {pk::kKeyF3, s, "view_file"},
        {pk::kKeyF4, s, "edit_file"},
        {pk::kKeyAltF4, s, "hex_edit"},
        {1051, s, "hex_edit"},
        {pk::kKeyTab, s, "switch_panel", A, 0, 70},
        {pk::kKeyShiftTab, s, "name_completion"},
        {pk::kKeyCtrlTab, s, "name_completion"},
        {pk::kKeyAltTab, s, "name_completion"},
        {0x372A, s, "invert_selection", A, 0, 75},
        {0x3700, s, "invert_selection", A, 0, 75},
        {0x9600, s, "invert_selection", A, 0, 75},
        {0x4E2B, s, "select_group", A, 0, 75},
        {0x4E00, s, "select_group", A, 0, 75},
        {0x8300, s, "select_group", A, 0, 75},
        {0x9000, s, "select_group", A, 0, 75},
        {0x4A2D, s, "deselect_group", A, 0, 75},
        {0x4A00, s, "deselect_group", A, 0, 75},
        {0x8200, s, "deselect_group", A, 0, 75},
        {0x8E00, s, "deselect_group", A, 0, 75},
        {pk::kKeyF2, s, "user_menu"},
        {pk::kKeyF7, s, "make_directory"},
        {pk::kKeyF10, s, "quit"},
        {pk::kKeyCtrlF1, s, "panel_on_off", L},
        {pk::kKeyCtrlF2, s, "panel_on_off", R},
        {pk::kKeyCtrlF4, s, "edit_extension_file"},
        {pk::kKeyCtrlF6, s, "colour_editor"},
        {pk::kKeyCtrlF10, s, "start_screen_saver"},
        {pk::kKeyAltF1, s, "change_drive", L},
        {pk::kKeyAltF2, s, "change_drive", R},
        {pk::kKeyAltF6, s, "configuration"},
        {pk::kKeyAltF7, s, "find_file"},
        {pk::kKeyAltF8, s, "recall_history"},
        {pk::kKeyAltF9, s, "change_screen_height"},
        {pk::kKeyAltUp, s, "panel_height", A, -1},
        {pk::kKeyAltDown, s, "panel_height", A, 1},
        {pk::kKeyF12, s, "create_image"},
        {pk::kKeyCtrlF12, s, "welcome_box"},
        {pk::kKeyAltF11, s, "redraw_screen"},
        // Codes the main table does not hold.
        {'a', s, nullptr},
        {pk::kKeyF5, s, nullptr},
        {pk::kKeyIns, s, nullptr},
        {pk::kKeyF9, s, nullptr},
        {1005, s, nullptr},
    };
    check_cases(cases, false);
}

// Ctrl-B is not among the numbered codes, yet it must reach toggle_key_bar with a Command whose
// code is kCodeKeyBar.
TEST(KeyMap, CtrlBIsHandledAsCode1000) {
    Recorder r;
    EXPECT_TRUE(dispatch_main_command(r.ops, r.context, pk::kKeyCtrlB));
    ASSERT_EQ(r.calls.size(), 1U);
    EXPECT_EQ(r.calls[0].name, "toggle_key_bar");
    EXPECT_EQ(r.calls[0].command.code, kCodeKeyBar);
}

// Each Situation here differs from the default in one or two fields, so every row shows one
// condition flipping the outcome.
TEST(KeyMap, ConditionsDecideBetweenCommands) {
    Situation none;
    none.left_shown = false;
    none.right_shown = false;
    Situation right_only;
    right_only.left_shown = false;
    Situation left_active_hidden;
    left_active_hidden.left_shown = false;
    left_active_hidden.active = 0;
    Situation nav;
    nav.navigation = true;
    Situation nav_typed = nav;
    nav_typed.line_empty = false;
    Situation nav_hidden = nav;
    nav_hidden.left_shown = false;
    // Builds a default Situation with only the active container type changed.
    const auto image = [](uint8_t type) {
        Situation s;
        s.container = type;
        return s;
    };
    // Alt-F4 chooses between two operations by container type. 1051 and 1052 each hold only on
    // their own kind: 1051 is not held on image kind 1, and 1052 reaches sector_editor on kind 24
    // but is not held on kind 0.
    const std::vector<Case> cases = {
        // Tab: switching panels needs a shown panel; otherwise name completion.
        {pk::kKeyTab, right_only, "switch_panel", A, 0, 70},
        {pk::kKeyTab, none, "name_completion"},
        // Swap only with both panels shown.
        {pk::kKeyCtrlU, right_only, nullptr},
        // Going up and to the root only while the active panel is shown.
        {0x001C, left_active_hidden, nullptr},
        {0x8400, left_active_hidden, nullptr},
        {pk::kKeyAltUp, left_active_hidden, nullptr},
        // Left and Right only under option 90, active panel shown, empty line.
        {pk::kKeyLeft, Situation{}, nullptr},
        {pk::kKeyRight, Situation{}, nullptr},
        {pk::kKeyLeft, nav_typed, nullptr},
        {pk::kKeyRight, nav_typed, nullptr},
        {pk::kKeyLeft, nav_hidden, nullptr},
        {pk::kKeyRight, nav_hidden, nullptr},
        // Alt-F4 goes to the sector editor on the five disk image kinds.
        {pk::kKeyAltF4, image(1), "sector_editor"},
        {pk::kKeyAltF4, image(9), "sector_editor"},
        {pk::kKeyAltF4, image(10), "sector_editor"},
        {pk::kKeyAltF4, image(24), "sector_editor"},
        {pk::kKeyAltF4, image(25), "sector_editor"},
        {pk::kKeyAltF4, image(2), "hex_edit"},
        {1051, image(1), nullptr},
        {1052, image(0), nullptr},
        {1052, image(24), "sector_editor"},
    };
    check_cases(cases, false);
}

// Several keys may share an operation: F8 and Shift-F8 both delete, and Ctrl-V and 1062 both reach
// geos_information. Enter and plain characters are not held by the file table.
TEST(KeyMap, FileCommandTableSendsEveryCodeToItsOperation) {
    const Situation s;
    const std::vector<Case> cases = {
        {pk::kKeyHome, s, "move_cursor"},
        {pk::kKeyUp, s, "move_cursor"},
        {pk::kKeyPgUp, s, "move_cursor"},
        {pk::kKeyEnd, s, "move_cursor"},
        {pk::kKeyDown, s, "move_cursor"},
        {pk::kKeyPgDn, s, "move_cursor"},
        {pk::kKeyIns, s, "toggle_tag"},
        {pk::kKeyF5, s, "copy_files"},
        {pk::kKeyF6, s, "move_files"},
        {pk::kKeyF11, s, "convert_files"},
        {pk::kKeyF8, s, "delete_files"},
        {pk::kKeyShiftF8, s, "delete_files"},
        {pk::kKeyCtrlA, s, "file_attributes"},
        {pk::kKeyCtrlN, s, "file_information"},
        {pk::kKeyCtrlV, s, "geos_information"},
        {1062, s, "geos_information"},
        {pk::kKeyShiftF1, s, "format_image"},
        {pk::kKeyShiftF2, s, "directory_editor"},
        {pk::kKeyShiftF3, s, "basic_listing"},
        {pk::kKeyShiftF4, s, "disassemble"},
        {pk::kKeyShiftF5, s, "swap_names"},
        {pk::kKeyShiftF6, s, "rename_file"},
        {pk::kKeyShiftF7, s, "insert_separator"},
        {pk::kKeyShiftF9, s, "petscii_to_ascii"},
        {pk::kKeyShiftF10, s, "change_disk_label"},
        {pk::kKeyShiftF11, s, "bam_editor"},
        {pk::kKeyShiftF12, s, "error_block_editor"},
        {pk::kKeyCtrlF3, s, "print_files"},
        {pk::kKeyCtrlF5, s, "compare_files"},
        {pk::kKeyCtrlF7, s, "combine_files"},
        {pk::kKeyCtrlF8, s, "split_files"},
        {pk::kKeyCtrlF9, s, "string_search"},
        {pk::kKeyCtrlF11, s, "clean_wav_files"},
        {pk::kKeyAltF3, s, "check_image"},
        {pk::kKeyAltF5, s, "tagged_size"},
        {pk::kKeyAltF10, s, "decode_uu_hqx"},
        {pk::kKeyAltF12, s, "check_dos_files"},
        {pk::kKeyEnter, s, nullptr},
        {'x', s, nullptr},
    };
    check_cases(cases, true);
}

// Only the active panel matters. The right panel active and hidden, or zero entries, leaves F5 and
// Ins unheld. The right panel active and shown still copies while the left is hidden.
TEST(KeyMap, FileCommandsOnlyWithTheActivePanelShownAndFilled) {
    Situation hidden;
    hidden.active = 1;
    hidden.right_shown = false;
    Situation empty;
    empty.entries = 0;
    Situation other_hidden;
    other_hidden.active = 1;
    other_hidden.left_shown = false;
    check_cases({{pk::kKeyF5, hidden, nullptr},
                 {pk::kKeyIns, empty, nullptr},
                 {pk::kKeyF5, other_hidden, "copy_files"}},
                true);
}

// Collects every main-table code, then requires that no file-table code is among them, so a key
// never has a meaning in both tables.
TEST(KeyMap, NoCodeIsHeldByBothTables) {
    std::set<uint16_t> main_codes;
    for (const KeyBinding& b : main_command_table()) {
        main_codes.insert(b.code);
    }
    for (const KeyBinding& b : file_command_table()) {
        EXPECT_EQ(main_codes.count(b.code), 0U) << b.code;
    }
    // Every named operation is reached by some code.
    for (const Named& n : all_operations()) {
        bool reached = false;
        for (auto table : {main_command_table(), file_command_table()}) {
            for (const KeyBinding& b : table) {
                // reached stays true once set; any binding in either table whose member pointer
                // matches is enough.
                reached = reached || b.operation == n.member;
            }
        }
        EXPECT_TRUE(reached) << n.name;
    }
}

// A default Registry has no callbacks, yet held codes still return true, so the key counts as
// consumed. active_entry_count is set to 3 so the file command passes its filled-panel condition;
// 'q' is held by neither path checked.
TEST(KeyMap, AnEmptyOperationTakesItsCodeAndDoesNothing) {
    Registry ops;
    KeyContext context;
    context.shown = {true, true};
    context.active_entry_count = 3;
    EXPECT_TRUE(dispatch_main_command(ops, context, pk::kKeyF12));
    EXPECT_TRUE(dispatch_file_command(ops, context, pk::kKeyCtrlF9));
    EXPECT_FALSE(dispatch_main_command(ops, context, 'q'));
}

}  // namespace
}  // namespace vellum::main
