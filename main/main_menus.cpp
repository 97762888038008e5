/*
 * Describes the main screen's menu bar as one table fixed at compile time: the left panel's items,
 * then the Files, Emulator, Commands and Options items, then the right panel's items. Each entry
 * pairs a command code with a menu item and a help context. No entry holds a handler, so picking
 * an item only yields its code. Each bar run builds a fresh menu table from this table and asks
 * checked() for every mark, so the marks follow the options as they stand at that moment, and that
 * menu table is gone when the run ends.
 */
#include "main/main_menus.h"

#include <algorithm>
#include <array>

#include "loader/option_index.h"
#include "main/undo_command.h"
#include "platform/key_codes.h"
#include "ui/command_codes.h"
#include "ui/trace_log.h"
#include "ui/ui.h"

namespace vellum::main {

namespace {

namespace pk = platform;
using loader::Option;

// Menu numbers passed to ui::item; they start at 1 and are listed in the same order as kTitles,
// from Left to Right.
enum MainMenu : int {
    kLeftMenu = 1,
    kFilesMenu,
    kEmulatorMenu,
    kCommandsMenu,
    kOptionsMenu,
    kRightMenu,
};

// The six bar titles, left to right, each with a help context of the same form as the items'
// .help.
constexpr std::array<ui::MenuTitle, 6> kTitles = {{
    {"Left", {80, 0}},
    {"Files", {81, 0}},
    {"Emulator", {109, 0}},
    {"Commands", {82, 0}},
    {"Options", {83, 0}},
    {"Right", {84, 0}},
}};

// Item count of one panel menu; kMenus reserves two of these beside the fixed items, so panel_menu
// must return exactly this many.
constexpr size_t kPanelItems = 13;

// A panel's menu: the right one's codes, labels and one text differ.
constexpr std::array<MainMenuEntry, kPanelItems> panel_menu(int side) {
    // Side 0 builds the Left menu; any other value builds the Right one.
    const bool left = side == 0;
    const int menu = left ? kLeftMenu : kRightMenu;
    // Picks the left or right code from a pair, for commands whose two codes are not at a fixed
    // distance from each other.
    const auto code = [left](uint16_t l, uint16_t r) { return left ? l : r; };
    // Sort commands are written with their left code only, and the right menu adds
    // kRightPanelOffset; for example, the right "Name" item carries kCmdLeftSortName +
    // kRightPanelOffset, which checked() takes apart again to find the sort order.
    const auto sort = [left](uint16_t l) {
        return static_cast<uint16_t>(left ? l : l + ui::kRightPanelOffset);
    };
    // Items appear in this order inside the menu; separators open the sort-key group, the
    // direction group and the re-read group. Only the On/off, sort-key and direction items ask for
    // a check mark.
    return {{
        {.command = code(pk::kKeyCtrlF1, pk::kKeyCtrlF2),
         .menu = ui::item(menu, "^On/off", left ? "Ctrl-F1" : "Ctrl-F2").checked(),
         .help = {69, 0}},
        {.command = code(ui::kCmdLeftPanelSetup, ui::kCmdRightPanelSetup),
         .menu = ui::item(menu, "^Panel setup"),
         .help = {41, 0}},
        {.command = code(ui::kCmdLeftDriveInformation, ui::kCmdRightDriveInformation),
         .menu = ui::item(menu, "drive ^Info", "Ctrl-L"),
         .help = {20, 0}},
        {.command = sort(ui::kCmdLeftSortName),
         .menu = ui::item(menu, "^Name").after_separator().checked(),
         .help = {44, 0}},
        {.command = sort(ui::kCmdLeftSortExtension),
         .menu = ui::item(menu, "e^Xtension").checked(),
         .help = {44, 0}},
        {.command = sort(ui::kCmdLeftSortTime),
         .menu = ui::item(menu, "ti^Me").checked(),
         .help = {44, 0}},
        {.command = sort(ui::kCmdLeftSortSize),
         .menu = ui::item(menu, "^Size").checked(),
         .help = {44, 0}},
        {.command = sort(ui::kCmdLeftUnsorted),
         .menu = ui::item(menu, "^Unsorted").checked(),
         .help = {44, 0}},
        {.command = sort(ui::kCmdLeftAscending),
         .menu = ui::item(menu, "^Ascending").after_separator().checked(),
         .help = {44, 0}},
        {.command = sort(ui::kCmdLeftDescending),
         .menu = ui::item(menu, "d^Escending").checked(),
         .help = {44, 0}},
        {.command = code(ui::kCmdLeftReread, ui::kCmdRightReread),
         .menu = ui::item(menu, "^Re-read", "Ctrl-R").after_separator(),
         .help = {71, 0}},
        {.command = code(ui::kCmdLeftFilter, ui::kCmdRightFilter),
         .menu = ui::item(menu, left ? "fi^Lter..." : "fi^Lter", "Ctrl-F"),
         .help = {42, 0}},
        {.command = code(pk::kKeyAltF1, pk::kKeyAltF2),
         .menu = ui::item(menu, "^Drive...", left ? "Alt-F1" : "Alt-F2"),
         .help = {31, 0}},
    }};
}

// clang-format off
constexpr std::array<MainMenuEntry, 55> kFixedMenus = {{
    {.command = pk::kKeyCtrlF12, .menu = ui::item(kFilesMenu, "^About VELLUM", "Ctrl-F12"), .help = {26, 0}},
    {.command = pk::kKeyF1, .menu = ui::item(kFilesMenu, "^Help", "F1"), .help = {1, 0}},
    {.command = pk::kKeyF2, .menu = ui::item(kFilesMenu, "^User menu", "F2"), .help = {35, 0}},
    {.command = pk::kKeyF3, .menu = ui::item(kFilesMenu, "^View", "F3"), .help = {36, 0}},
    {.command = pk::kKeyF4, .menu = ui::item(kFilesMenu, "^Edit", "F4"), .help = {19, 0}},
    {.command = pk::kKeyF5, .menu = ui::item(kFilesMenu, "^Copy", "F5"), .help = {30, 0}},
    {.command = pk::kKeyF6, .menu = ui::item(kFilesMenu, "^Rename/move", "F6"), .help = {28, 0}},
    {.command = pk::kKeyF7, .menu = ui::item(kFilesMenu, "^Make directory", "F7"), .help = {23, 0}},
    {.command = pk::kKeyF8, .menu = ui::item(kFilesMenu, "^Delete", "F8"), .help = {17, 0}},
    {.command = ui::kCmdHexEdit, .menu = ui::item(kFilesMenu, "he^X edit", "Alt-F4"), .help = {37, 0}},
    {.command = pk::kKeyCtrlA, .menu = ui::item(kFilesMenu, "file a^Ttributes", "Ctrl-A").after_separator(), .help = {2, 0}},
    {.command = pk::kKeyCtrlN, .menu = ui::item(kFilesMenu, "^File information", "Ctrl-N"), .help = {45, 0}},
    {.command = ui::kCmdUndoLastChange, .menu = ui::item(kFilesMenu, "undo ^Last change", "Alt-BkSp"), .help = {kUndoHelpTopic, 0}},
    {.command = pk::kKeyGreyPlus, .menu = ui::item(kFilesMenu, "select ^Group", "Grey +").after_separator(), .help = {75, 0}},
    {.command = pk::kKeyGreyMinus, .menu = ui::item(kFilesMenu, "u^Nselect group", "Grey -"), .help = {75, 0}},
    {.command = pk::kKeyGreyStar, .menu = ui::item(kFilesMenu, "^Invert selection", "Grey *"), .help = {75, 0}},
    {.command = pk::kKeyF10, .menu = ui::item(kFilesMenu, "^Quit", "F10").after_separator(), .help = {12, 0}},
    {.command = pk::kKeyF12, .menu = ui::item(kEmulatorMenu, "^Create image", "F12"), .help = {24, 0}},
    {.command = pk::kKeyShiftF1, .menu = ui::item(kEmulatorMenu, "^Format image", "Shift-F1"), .help = {4, 0}},
    {.command = pk::kKeyAltF3, .menu = ui::item(kEmulatorMenu, "c^Heck image", "Alt-F3"), .help = {76, 0}},
    {.command = pk::kKeyF11, .menu = ui::item(kEmulatorMenu, "c^Onvert C64", "F11").after_separator(), .help = {6, 0}},
    {.command = ui::kCmdDiskHexEdit, .menu = ui::item(kEmulatorMenu, "^Disk HEX edit", "Alt-F4"), .help = {14, 0}},
    {.command = pk::kKeyShiftF4, .menu = ui::item(kEmulatorMenu, "dis^Assemble", "Shift-F4"), .help = {16, 0}},
    {.command = pk::kKeyShiftF9, .menu = ui::item(kEmulatorMenu, "co^Nvert CBM text", "Shift-F9"), .help = {39, 0}},
    {.command = pk::kKeyShiftF11, .menu = ui::item(kEmulatorMenu, "^BAM edit", "Shift-F11"), .help = {5, 0}},
    {.command = pk::kKeyShiftF10, .menu = ui::item(kEmulatorMenu, "change ^Label", "Shift-F10"), .help = {22, 0}},
    {.command = pk::kKeyShiftF3, .menu = ui::item(kEmulatorMenu, "^Unlist", "Shift-F3"), .help = {34, 0}},
    {.command = pk::kKeyShiftF2, .menu = ui::item(kEmulatorMenu, "disk di^R edit", "Shift-F2"), .help = {15, 0}},
    {.command = ui::kCmdGeosInformation, .menu = ui::item(kEmulatorMenu, "^View GEOS info", "Ctrl-V").after_separator(), .help = {88, 0}},
    // The Files menu holds undo; on 25 rows it has no room left for redo.
    {.command = ui::kCmdRedoUndoneChange, .menu = ui::item(kEmulatorMenu, "r^Edo undone change"), .help = {kUndoHelpTopic, 0}},
    {.command = pk::kKeyCtrlF5, .menu = ui::item(kCommandsMenu, "^Compare files", "Ctrl-F5"), .help = {50, 0}},
    {.command = pk::kKeyCtrlF7, .menu = ui::item(kCommandsMenu, "co^Mbine files", "Ctrl-F7"), .help = {107, 0}},
    {.command = pk::kKeyCtrlF8, .menu = ui::item(kCommandsMenu, "sp^Lit files", "Ctrl-F8"), .help = {108, 0}},
    {.command = pk::kKeyAltF10, .menu = ui::item(kCommandsMenu, "^Decode UU/HQX", "Alt-F10"), .help = {106, 0}},
    {.command = pk::kKeyCtrlF9, .menu = ui::item(kCommandsMenu, "st^Ring search", "Ctrl-F9"), .help = {110, 0}},
    {.command = pk::kKeyAltF12, .menu = ui::item(kCommandsMenu, "check d^Os files", "Alt-F12"), .help = {90, 0}},
    {.command = pk::kKeyCtrlF11, .menu = ui::item(kCommandsMenu, "Clean ^WAV file", "Ctrl-F11"), .help = {145, 0}},
    {.command = pk::kKeyAltF7, .menu = ui::item(kCommandsMenu, "^Find file", "Alt-F7").after_separator(), .help = {32, 0}},
    {.command = pk::kKeyAltF8, .menu = ui::item(kCommandsMenu, "^History", "Alt-F8"), .help = {21, 0}},
    {.command = pk::kKeyAltF9, .menu = ui::item(kCommandsMenu, "^EGA lines", "Alt-F9"), .help = {46, 0}},
    {.command = pk::kKeyCtrlU, .menu = ui::item(kCommandsMenu, "^Swap panels", "Ctrl-U").after_separator(), .help = {72, 0}},
    {.command = pk::kKeyCtrlO, .menu = ui::item(kCommandsMenu, "^Panels on/off", "Ctrl-O"), .help = {69, 0}},
    {.command = pk::kKeyAltF6, .menu = ui::item(kOptionsMenu, "^Configuration...", "Alt-F6"), .help = {9, 0}},
    {.command = pk::kKeyCtrlF6, .menu = ui::item(kOptionsMenu, "c^Olor scheme...", "Ctrl-F6"), .help = {8, 0}},
    {.command = pk::kKeyCtrlF4, .menu = ui::item(kOptionsMenu, "^Extension edit", "Ctrl-F4"), .help = {78, 0}},
    {.command = ui::kCmdPanelLayoutEditor, .menu = ui::item(kOptionsMenu, "p^Anel layout..."), .help = {49, 0}},
    {.command = ui::kCmdProgramTrace, .menu = ui::item(kOptionsMenu, "p^Rogram Trace").after_separator().checked(), .help = {142, 0}},
    {.command = ui::kCmdMiniStatus, .menu = ui::item(kOptionsMenu, "^Mini status").after_separator(), .help = {62, 0}},
    {.command = ui::kCmdFullScreen, .menu = ui::item(kOptionsMenu, "^Full screen").checked(), .help = {83, 0}},
    {.command = ui::kCmdPathPrompt, .menu = ui::item(kOptionsMenu, "^Path prompt").checked(), .help = {83, 0}},
    {.command = pk::kKeyCtrlB, .menu = ui::item(kOptionsMenu, "f^Key bar", "Ctrl-B").checked(), .help = {83, 0}},
    {.command = ui::kCmdClock, .menu = ui::item(kOptionsMenu, "c^Lock & date").checked(), .help = {83, 0}},
    {.command = ui::kCmdTallCursor, .menu = ui::item(kOptionsMenu, "^Tall cursor").checked(), .help = {83, 0}},
    {.command = ui::kCmdVideoModeText, .menu = ui::item(kOptionsMenu, "show ^Video mode").checked(), .help = {83, 0}},
    {.command = ui::kCmdSaveSettings, .menu = ui::item(kOptionsMenu, "^Save settings...").after_separator(), .help = {40, 0}},
}};
// clang-format on

constexpr std::array<MainMenuEntry, kFixedMenus.size() + 2 * kPanelItems> kMenus = [] {
    // All 81 items (55 fixed plus 13 for each panel) in bar order. Left comes first, then the
    // fixed items, which already run Files, Emulator, Commands, Options in that order, then Right,
    // so the whole table stays grouped menu by menu.
    std::array<MainMenuEntry, kFixedMenus.size() + 2 * kPanelItems> all{};
    const auto left = panel_menu(0);
    const auto right = panel_menu(1);
    // Each std::copy answers the end of what it wrote, so `at` always points where the next block
    // starts. The three blocks fill `all` exactly because the array size is their sum.
    auto at = std::copy(left.begin(), left.end(), all.begin());
    at = std::copy(kFixedMenus.begin(), kFixedMenus.end(), at);
    std::copy(right.begin(), right.end(), at);
    return all;
}();

// The check marks: an option's value, or a state of the program.
bool checked(ui::Ui& ui, uint16_t command) {
    // Reads a per-side option: side 0 for the left panel and 1 for the right.
    const auto panel = [&ui](Option which, int side) { return ui.options.at(which, side); };
    // On/off and the two sort directions are named here for each side separately; the sort keys
    // are found by the arithmetic after the switch.
    switch (command) {
        case pk::kKeyCtrlF1:
            return panel(Option::PanelShown, 0) >= 1;
        case pk::kKeyCtrlF2:
            return panel(Option::PanelShown, 1) == 1;
        case ui::kCmdLeftAscending:
            return panel(Option::ReverseSort, 0) == 0;
        case ui::kCmdLeftDescending:
            return panel(Option::ReverseSort, 0) >= 1;
        case ui::kCmdRightAscending:
            return panel(Option::ReverseSort, 1) == 0;
        case ui::kCmdRightDescending:
            return panel(Option::ReverseSort, 1) == 1;
        // The Program Trace mark follows the trace log's own state rather than an option.
        case ui::kCmdProgramTrace:
            return ui.trace.on();
        case ui::kCmdFullScreen:
            return ui.options[Option::FullScreen] == 1;
        case ui::kCmdPathPrompt:
            return ui.options[Option::PathPrompt] == 1;
        case pk::kKeyCtrlB:
            return ui.options[Option::KeyBar] == 1;
        case ui::kCmdClock:
            // The clock's mark comes from the settings, where any nonzero value counts as on.
            return ui.settings.clock_shown != 0;
        case ui::kCmdTallCursor:
            return ui.options[Option::TallCursor] == 1;
        case ui::kCmdVideoModeText:
            return ui.options[Option::ShowVideoMode] == 1;
        // Any other code goes on to the sort-key test below.
        default:
            break;
    }
    // The five sort orders of either panel.
    for (int side = 0; side < 2; ++side) {
        // The side's first sort code: the left Name code for the left panel, or that code plus
        // kRightPanelOffset for the right panel, matching how panel_menu built them.
        const int first = ui::kCmdLeftSortName + (side == 0 ? 0 : ui::kRightPanelOffset);
        const int order = command - first;
        // Relies on the sort codes lying in a row from Name to Unsorted. A code k places past the
        // side's Name code is checked when that side's SortOrder option equals k; for example, the
        // Name item itself (k = 0) is checked when SortOrder is 0.
        if (order >= 0 && order <= ui::kCmdLeftUnsorted - ui::kCmdLeftSortName) {
            return panel(Option::SortOrder, side) == order;
        }
    }
    // Any code that is neither named in the switch nor inside a sort range has no mark.
    return false;
}

}  // namespace

// A view of the constexpr table, valid for the whole run of the program.
std::span<const MainMenuEntry> main_menu_commands() {
    return kMenus;
}

std::span<const ui::MenuTitle> main_menu_titles() {
    return kTitles;
}

// Clears the table first so that no items from an earlier build remain. The check lambda holds ui
// by reference, so each mark reflects ui's state at the time the menus are built.
void build_main_menus(ui::Ui& ui, ui::MenuTable& table) {
    ui::clear_menus(table);
    ui::build_command_menus(table, main_menu_titles(), main_menu_commands(),
                            [&ui](uint16_t command) { return checked(ui, command); });
}

uint16_t run_main_menu_bar(ui::Ui& ui, int start_mode, int side) {
    // A local table for each call: the menus are rebuilt on every run so their marks are current,
    // and they are released when this function returns run_menu_bar's answer.
    ui::MenuTable table;
    build_main_menus(ui, table);
    return ui::run_menu_bar(ui, table, start_mode, side, false);
}

}  // namespace vellum::main
