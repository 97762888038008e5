/*
 * Holds the standard function-key table and installs it on the bar. The 48 entries run set by set:
 * plain, Ctrl, Alt and Shift, twelve cells each. Each entry pairs the key code that is reported
 * with its set, cell position, name, label and help topic. In the Ctrl set, cells 11 and 12 belong
 * to Ctrl+R and Ctrl+Enter instead of F11 and F12, with the names "R" and "CR". Several cells
 * share a help topic, such as Ctrl+F1 and Ctrl+F2. set_standard_function_keys resets the bar's
 * table, defines every entry without a handler and then redraws the bar. standard_function_keys
 * gives the same table read-only to code that binds handlers by code.
 */
#include "ui/standard_fkeys.h"

#include <array>

#include "platform/key_codes.h"

namespace vellum::ui {

namespace {

namespace pk = platform;

// The help topics are those of the commands
// in the main menus; the keys without a menu item take the topic that
// describes them.
// clang-format off
constexpr std::array<StandardFunctionKey, kFkeySets * kFkeysPerSet> kStandardKeys = {{
    {.command = pk::kKeyF1, .fkey = {kSetPlain, 1, "F1", "Help"}, .help = {1, 0}},
    {.command = pk::kKeyF2, .fkey = {kSetPlain, 2, "F2", "User Menu"}, .help = {35, 0}},
    {.command = pk::kKeyF3, .fkey = {kSetPlain, 3, "F3", "View Files"}, .help = {36, 0}},
    {.command = pk::kKeyF4, .fkey = {kSetPlain, 4, "F4", "Text Edit"}, .help = {19, 0}},
    {.command = pk::kKeyF5, .fkey = {kSetPlain, 5, "F5", "Copy Files"}, .help = {30, 0}},
    {.command = pk::kKeyF6, .fkey = {kSetPlain, 6, "F6", "RenameMove"}, .help = {28, 0}},
    {.command = pk::kKeyF7, .fkey = {kSetPlain, 7, "F7", "Create Dir"}, .help = {23, 0}},
    {.command = pk::kKeyF8, .fkey = {kSetPlain, 8, "F8", "Delete..."}, .help = {17, 0}},
    {.command = pk::kKeyF9, .fkey = {kSetPlain, 9, "F9", "Menus..."}, .help = {67, 0}},
    {.command = pk::kKeyF10, .fkey = {kSetPlain, 10, "F10", "Quit"}, .help = {12, 0}},
    {.command = pk::kKeyF11, .fkey = {kSetPlain, 11, "F11", "Convert.."}, .help = {6, 0}},
    {.command = pk::kKeyF12, .fkey = {kSetPlain, 12, "F12", "MakeArchiv"}, .help = {24, 0}},
    {.command = pk::kKeyCtrlF1, .fkey = {kSetCtrl, 1, "F1", "Left Off"}, .help = {69, 0}},
    {.command = pk::kKeyCtrlF2, .fkey = {kSetCtrl, 2, "F2", "Right Off"}, .help = {69, 0}},
    {.command = pk::kKeyCtrlF3, .fkey = {kSetCtrl, 3, "F3", "Print..."}, .help = {146, 0}},
    {.command = pk::kKeyCtrlF4, .fkey = {kSetCtrl, 4, "F4", "Edit Extns"}, .help = {78, 0}},
    {.command = pk::kKeyCtrlF5, .fkey = {kSetCtrl, 5, "F5", "Compare..."}, .help = {50, 0}},
    {.command = pk::kKeyCtrlF6, .fkey = {kSetCtrl, 6, "F6", "ColorConfg"}, .help = {8, 0}},
    {.command = pk::kKeyCtrlF7, .fkey = {kSetCtrl, 7, "F7", "Combine..."}, .help = {107, 0}},
    {.command = pk::kKeyCtrlF8, .fkey = {kSetCtrl, 8, "F8", "Split..."}, .help = {108, 0}},
    {.command = pk::kKeyCtrlF9, .fkey = {kSetCtrl, 9, "F9", "Strings..."}, .help = {110, 0}},
    {.command = pk::kKeyCtrlF10, .fkey = {kSetCtrl, 10, "F10", "ScrnSaver"}, .help = {200, 0}},
    {.command = pk::kKeyCtrlR, .fkey = {kSetCtrl, 11, "R", "Reread..."}, .help = {71, 0}},
    {.command = pk::kKeyCtrlEnter, .fkey = {kSetCtrl, 12, "CR", "Append.."}, .help = {33, 0}},
    {.command = pk::kKeyAltF1, .fkey = {kSetAlt, 1, "F1", "Left..."}, .help = {31, 0}},
    {.command = pk::kKeyAltF2, .fkey = {kSetAlt, 2, "F2", "Right..."}, .help = {31, 0}},
    {.command = pk::kKeyAltF3, .fkey = {kSetAlt, 3, "F3", "CheckImage"}, .help = {76, 0}},
    {.command = pk::kKeyAltF4, .fkey = {kSetAlt, 4, "F4", "Hex Edit"}, .help = {37, 0}},
    {.command = pk::kKeyAltF5, .fkey = {kSetAlt, 5, "F5", "TaggedSize"}, .help = {13, 0}},
    {.command = pk::kKeyAltF6, .fkey = {kSetAlt, 6, "F6", "Configure"}, .help = {9, 0}},
    {.command = pk::kKeyAltF7, .fkey = {kSetAlt, 7, "F7", "Search..."}, .help = {32, 0}},
    {.command = pk::kKeyAltF8, .fkey = {kSetAlt, 8, "F8", "History.."}, .help = {21, 0}},
    {.command = pk::kKeyAltF9, .fkey = {kSetAlt, 9, "F9", "Video Mode"}, .help = {46, 0}},
    {.command = pk::kKeyAltF10, .fkey = {kSetAlt, 10, "F10", "DecodeFile"}, .help = {106, 0}},
    {.command = pk::kKeyAltF11, .fkey = {kSetAlt, 11, "F11", "RedrawScrn"}, .help = {200, 0}},
    {.command = pk::kKeyAltF12, .fkey = {kSetAlt, 12, "F12", "CheckDOS"}, .help = {90, 0}},
    {.command = pk::kKeyShiftF1, .fkey = {kSetShift, 1, "F1", "FormatMake"}, .help = {4, 0}},
    {.command = pk::kKeyShiftF2, .fkey = {kSetShift, 2, "F2", "D64DirEdit"}, .help = {15, 0}},
    {.command = pk::kKeyShiftF3, .fkey = {kSetShift, 3, "F3", "DeTokenize"}, .help = {34, 0}},
    {.command = pk::kKeyShiftF4, .fkey = {kSetShift, 4, "F4", "Disassembl"}, .help = {16, 0}},
    {.command = pk::kKeyShiftF5, .fkey = {kSetShift, 5, "F5", "SwapNames"}, .help = {147, 0}},
    {.command = pk::kKeyShiftF6, .fkey = {kSetShift, 6, "F6", "Rename..."}, .help = {29, 0}},
    {.command = pk::kKeyShiftF7, .fkey = {kSetShift, 7, "F7", "InsertSeps"}, .help = {15, 0}},
    {.command = pk::kKeyShiftF8, .fkey = {kSetShift, 8, "F8", "DelEntry"}, .help = {17, 0}},
    {.command = pk::kKeyShiftF9, .fkey = {kSetShift, 9, "F9", "CBM2ASCII"}, .help = {39, 0}},
    {.command = pk::kKeyShiftF10, .fkey = {kSetShift, 10, "F10", "ChngeLabel"}, .help = {22, 0}},
    {.command = pk::kKeyShiftF11, .fkey = {kSetShift, 11, "F11", "BAMEdit"}, .help = {5, 0}},
    {.command = pk::kKeyShiftF12, .fkey = {kSetShift, 12, "F12", "ErrorEdit"}, .help = {14, 1}},
}};
// clang-format on

}  // namespace

// The span covers a constexpr array of kFkeySets * kFkeysPerSet = 4 * 12 = 48 entries with static
// storage, so it stays valid for the whole run and keeps the table's set-by-set order.
std::span<const StandardFunctionKey> standard_function_keys() {
    return kStandardKeys;
}

void set_standard_function_keys(Ui& ui) {
    trace(ui, -1, "Setting standard FKEY definitions", "SetFkeys");
    // The reset comes first, so no cell from an earlier definition survives next to the standard
    // ones.
    reset_function_keys(ui);
    // The template argument std::nullptr_t matches StandardFunctionKey, so all 48 entries are
    // defined by code, name, label and help alone, with no handler attached.
    define_command_keys<std::nullptr_t>(ui, kStandardKeys);
    // The redraw comes last, so the bar shows the finished table.
    draw_function_key_bar(ui, true);
}

}  // namespace vellum::ui
