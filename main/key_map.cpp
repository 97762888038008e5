/*
 * Maps key and command codes to Registry operations through two constant tables. One holds
 * commands that work at any time; the other holds file commands, which need a shown active panel
 * with entries. A lookup walks a table in order and takes the first binding whose code matches and
 * whose KeyCondition holds for the KeyContext, so bindings sharing a code are told apart by
 * condition and by order. run sets the binding's help topic, if it has one, and calls the
 * operation through a member pointer with the code, side and value. Both dispatchers return true
 * for any matched binding, even one whose operation is not installed.
 */
#include "main/key_map.h"

#include <array>

#include "formats/container_type.h"
#include "main/undo_command.h"
#include "platform/key_codes.h"
#include "ui/ui.h"

namespace vellum::main {

namespace {

namespace pk = platform;
using K = Registry;
using C = KeyCondition;

// These topics go into the last field of a binding; run copies them into the help context before
// the operation runs.
constexpr int kSwitchPanelTopic = 70;
constexpr int kSwapPanelsTopic = 72;
constexpr int kGoUpTopic = 74;
constexpr int kSelectionTopic = 75;

// clang-format off
constexpr std::array kMainTable = {
    KeyBinding{kCodeKeyBar, &K::toggle_key_bar},
    KeyBinding{kCodePathPrompt, &K::toggle_path_prompt},
    KeyBinding{kCodeClock, &K::toggle_clock},
    KeyBinding{kCodeTallCursor, &K::toggle_tall_cursor},
    KeyBinding{kCodeVideoModeText, &K::toggle_video_mode_text},
    KeyBinding{kCodeLayOutPanels, &K::lay_out_panels},
    KeyBinding{kCodeFullScreen, &K::toggle_full_screen},
    KeyBinding{kCodeSaveSettings, &K::save_settings},
    KeyBinding{ui::kCmdLeftSortName, &K::set_sort_order, kLeftSide, 0},
    KeyBinding{ui::kCmdLeftSortExtension, &K::set_sort_order, kLeftSide, 1},
    KeyBinding{ui::kCmdLeftSortTime, &K::set_sort_order, kLeftSide, 2},
    KeyBinding{ui::kCmdLeftSortSize, &K::set_sort_order, kLeftSide, 3},
    KeyBinding{ui::kCmdLeftUnsorted, &K::set_sort_order, kLeftSide, 4},
    KeyBinding{ui::kCmdLeftAscending, &K::set_reverse_sort, kLeftSide, 0},
    KeyBinding{ui::kCmdLeftDescending, &K::set_reverse_sort, kLeftSide, 1},
    KeyBinding{ui::kCmdRightSortName, &K::set_sort_order, kRightSide, 0},
    KeyBinding{ui::kCmdRightSortExtension, &K::set_sort_order, kRightSide, 1},
    KeyBinding{ui::kCmdRightSortTime, &K::set_sort_order, kRightSide, 2},
    KeyBinding{ui::kCmdRightSortSize, &K::set_sort_order, kRightSide, 3},
    KeyBinding{ui::kCmdRightUnsorted, &K::set_sort_order, kRightSide, 4},
    KeyBinding{ui::kCmdRightAscending, &K::set_reverse_sort, kRightSide, 0},
    KeyBinding{ui::kCmdRightDescending, &K::set_reverse_sort, kRightSide, 1},
    KeyBinding{pk::kKeyCtrlF, &K::filter},
    KeyBinding{ui::kCmdLeftFilter, &K::filter, kLeftSide},
    KeyBinding{ui::kCmdRightFilter, &K::filter, kRightSide},
    KeyBinding{pk::kKeyCtrlL, &K::drive_information},
    KeyBinding{ui::kCmdLeftDriveInformation, &K::drive_information, kLeftSide},
    KeyBinding{ui::kCmdRightDriveInformation, &K::drive_information, kRightSide},
    KeyBinding{ui::kCmdLeftPanelSetup, &K::panel_setup, kLeftSide},
    KeyBinding{ui::kCmdRightPanelSetup, &K::panel_setup, kRightSide},
    KeyBinding{kCodePanelLayoutEditor, &K::panel_layout_editor},
    KeyBinding{kCodeMiniStatus, &K::mini_status},
    KeyBinding{kCodeProgramTrace, &K::program_trace},
    KeyBinding{pk::kKeyCtrlO, &K::all_panels_on_off},
    KeyBinding{pk::kKeyCtrlR, &K::reread_panel},
    KeyBinding{ui::kCmdLeftReread, &K::reread_panel, kLeftSide},
    KeyBinding{ui::kCmdRightReread, &K::reread_panel, kRightSide},
    KeyBinding{pk::kKeyCtrlU, &K::swap_panels, kActiveSide, 0, C::kBothShown, kSwapPanelsTopic},
    KeyBinding{pk::kKeyCtrlBackslash, &K::go_to_root, kActiveSide, 0, C::kActiveShown, kGoUpTopic},
    KeyBinding{pk::kKeyAltBackslash, &K::go_to_root, kActiveSide, 0, C::kActiveShown, kGoUpTopic},
    KeyBinding{pk::kKeyAltSlash, &K::go_to_root, kActiveSide, 0, C::kActiveShown, kGoUpTopic},
    KeyBinding{pk::kKeyCtrlGreySlash, &K::go_to_root, kActiveSide, 0, C::kActiveShown, kGoUpTopic},
    KeyBinding{pk::kKeyAltGreySlash, &K::go_to_root, kActiveSide, 0, C::kActiveShown, kGoUpTopic},
    KeyBinding{pk::kKeyCtrlMinus, &K::go_up_one_level, kActiveSide, 0, C::kActiveShown, kGoUpTopic},
    KeyBinding{pk::kKeyCtrlPgUp, &K::go_up_one_level, kActiveSide, 0, C::kActiveShown, kGoUpTopic},
    KeyBinding{pk::kKeyLeft, &K::go_up_one_level, kActiveSide, 0, C::kCursorNavigation, kGoUpTopic},
    KeyBinding{pk::kKeyEnter, &K::open_or_execute},
    KeyBinding{pk::kKeyCtrlPgDn, &K::open_or_execute},
    KeyBinding{kCodeOpenEntry, &K::open_or_execute},
    KeyBinding{pk::kKeyRight, &K::open_or_execute, kActiveSide, 0, C::kCursorNavigation},
    KeyBinding{pk::kKeyF3, &K::view_file},
    KeyBinding{pk::kKeyF4, &K::edit_file},
    KeyBinding{pk::kKeyAltF4, &K::sector_editor, kActiveSide, 0, C::kDiskImage},
    KeyBinding{pk::kKeyAltF4, &K::hex_edit},
    KeyBinding{kCodeHexEdit, &K::hex_edit, kActiveSide, 0, C::kNotDiskImage},
    KeyBinding{kCodeDiskHexEdit, &K::sector_editor, kActiveSide, 0, C::kDiskImage},
    KeyBinding{pk::kKeyTab, &K::switch_panel, kActiveSide, 0, C::kAnyShown, kSwitchPanelTopic},
    KeyBinding{pk::kKeyTab, &K::name_completion, kActiveSide, 0, C::kNoneShown},
    KeyBinding{pk::kKeyShiftTab, &K::name_completion},
    KeyBinding{pk::kKeyCtrlTab, &K::name_completion},
    KeyBinding{pk::kKeyAltTab, &K::name_completion},
    KeyBinding{pk::kKeyGreyStar, &K::invert_selection, kActiveSide, 0, C::kAlways, kSelectionTopic},
    KeyBinding{pk::kKeyAltGreyStar, &K::invert_selection, kActiveSide, 0, C::kAlways, kSelectionTopic},
    KeyBinding{pk::kKeyCtrlGreyStar, &K::invert_selection, kActiveSide, 0, C::kAlways, kSelectionTopic},
    KeyBinding{pk::kKeyGreyPlus, &K::select_group, kActiveSide, 0, C::kAlways, kSelectionTopic},
    KeyBinding{pk::kKeyAltGreyPlus, &K::select_group, kActiveSide, 0, C::kAlways, kSelectionTopic},
    KeyBinding{pk::kKeyAltEquals, &K::select_group, kActiveSide, 0, C::kAlways, kSelectionTopic},
    KeyBinding{pk::kKeyCtrlGreyPlus, &K::select_group, kActiveSide, 0, C::kAlways, kSelectionTopic},
    KeyBinding{pk::kKeyGreyMinus, &K::deselect_group, kActiveSide, 0, C::kAlways, kSelectionTopic},
    KeyBinding{pk::kKeyAltGreyMinus, &K::deselect_group, kActiveSide, 0, C::kAlways, kSelectionTopic},
    KeyBinding{pk::kKeyAltMinus, &K::deselect_group, kActiveSide, 0, C::kAlways, kSelectionTopic},
    KeyBinding{pk::kKeyCtrlGreyMinus, &K::deselect_group, kActiveSide, 0, C::kAlways, kSelectionTopic},
    KeyBinding{pk::kKeyF2, &K::user_menu},
    KeyBinding{pk::kKeyF7, &K::make_directory},
    KeyBinding{pk::kKeyF10, &K::quit},
    KeyBinding{pk::kKeyCtrlF1, &K::panel_on_off, kLeftSide},
    KeyBinding{pk::kKeyCtrlF2, &K::panel_on_off, kRightSide},
    KeyBinding{pk::kKeyCtrlF4, &K::edit_extension_file},
    KeyBinding{pk::kKeyCtrlF6, &K::colour_editor},
    KeyBinding{pk::kKeyCtrlF10, &K::start_screen_saver},
    KeyBinding{pk::kKeyAltF1, &K::change_drive, kLeftSide},
    KeyBinding{pk::kKeyAltF2, &K::change_drive, kRightSide},
    KeyBinding{pk::kKeyAltF6, &K::configuration},
    KeyBinding{pk::kKeyAltF7, &K::find_file},
    KeyBinding{pk::kKeyAltF8, &K::recall_history},
    KeyBinding{pk::kKeyAltF9, &K::change_screen_height},
    KeyBinding{pk::kKeyAltUp, &K::panel_height, kActiveSide, -1, C::kActiveShown},
    KeyBinding{pk::kKeyAltDown, &K::panel_height, kActiveSide, 1, C::kActiveShown},
    KeyBinding{pk::kKeyF12, &K::create_image},
    KeyBinding{pk::kKeyCtrlF12, &K::welcome_box},
    KeyBinding{pk::kKeyAltF11, &K::redraw_screen},
};

// This table is consulted only through dispatch_file_command, so none of its bindings fire unless
// file_commands_apply holds.
constexpr std::array kFileTable = {
    KeyBinding{pk::kKeyHome, &K::move_cursor},
    KeyBinding{pk::kKeyUp, &K::move_cursor},
    KeyBinding{pk::kKeyPgUp, &K::move_cursor},
    KeyBinding{pk::kKeyEnd, &K::move_cursor},
    KeyBinding{pk::kKeyDown, &K::move_cursor},
    KeyBinding{pk::kKeyPgDn, &K::move_cursor},
    KeyBinding{pk::kKeyIns, &K::toggle_tag},
    KeyBinding{pk::kKeyF5, &K::copy_files},
    KeyBinding{pk::kKeyF6, &K::move_files},
    KeyBinding{pk::kKeyF11, &K::convert_files},
    KeyBinding{pk::kKeyF8, &K::delete_files},
    KeyBinding{pk::kKeyShiftF8, &K::delete_files},
    KeyBinding{pk::kKeyCtrlA, &K::file_attributes},
    KeyBinding{pk::kKeyCtrlN, &K::file_information},
    KeyBinding{pk::kKeyCtrlV, &K::geos_information},
    KeyBinding{kCodeGeosInformation, &K::geos_information},
    KeyBinding{pk::kKeyShiftF1, &K::format_image},
    KeyBinding{pk::kKeyShiftF2, &K::directory_editor},
    KeyBinding{pk::kKeyShiftF3, &K::basic_listing},
    KeyBinding{pk::kKeyShiftF4, &K::disassemble},
    KeyBinding{pk::kKeyShiftF5, &K::swap_names},
    KeyBinding{pk::kKeyShiftF6, &K::rename_file},
    KeyBinding{pk::kKeyShiftF7, &K::insert_separator},
    KeyBinding{pk::kKeyShiftF9, &K::petscii_to_ascii},
    KeyBinding{pk::kKeyShiftF10, &K::change_disk_label},
    KeyBinding{pk::kKeyShiftF11, &K::bam_editor},
    KeyBinding{pk::kKeyShiftF12, &K::error_block_editor},
    KeyBinding{pk::kKeyCtrlF3, &K::print_files},
    KeyBinding{pk::kKeyCtrlF5, &K::compare_files},
    KeyBinding{pk::kKeyCtrlF7, &K::combine_files},
    KeyBinding{pk::kKeyCtrlF8, &K::split_files},
    KeyBinding{pk::kKeyCtrlF9, &K::string_search},
    KeyBinding{pk::kKeyCtrlF11, &K::clean_wav_files},
    KeyBinding{pk::kKeyAltF3, &K::check_image},
    KeyBinding{pk::kKeyAltF5, &K::tagged_size},
    KeyBinding{pk::kKeyAltF10, &K::decode_uu_hqx},
    KeyBinding{pk::kKeyAltF12, &K::check_dos_files},
    KeyBinding{pk::kKeyAltBackspace, &K::undo_last_change, kActiveSide, 0, C::kActiveShown, kUndoHelpTopic},
    KeyBinding{ui::kCmdUndoLastChange, &K::undo_last_change, kActiveSide, 0, C::kActiveShown, kUndoHelpTopic},
    KeyBinding{ui::kCmdRedoUndoneChange, &K::redo_undone_change, kActiveSide, 0, C::kActiveShown, kUndoHelpTopic},
};
// clang-format on

bool holds(const KeyBinding& b, const KeyContext& context) {
    // A binding without an explicit condition is looked up here under its default value. A binding
    // that fails its condition is passed over, and a later binding with the same code may still
    // match.
    switch (b.condition) {
        case C::kAlways:
            return true;
        case C::kActiveShown:
            return panel_shown(context, context.active_side);
        case C::kBothShown:
            return panel_shown(context, kLeftSide) && panel_shown(context, kRightSide);
        case C::kAnyShown:
            return panel_shown(context, kLeftSide) || panel_shown(context, kRightSide);
        case C::kNoneShown:
            return !panel_shown(context, kLeftSide) && !panel_shown(context, kRightSide);
        case C::kCursorNavigation:
            // Left and Right act only when cursor navigation is on, the active panel is shown and
            // the command line is empty. Otherwise these keys find no binding here and dispatch
            // returns false.
            return context.cursor_navigation && panel_shown(context, context.active_side) &&
                   context.command_line_empty;
        case C::kDiskImage:
            return is_sector_editor_image(context.active_container_type);
        case C::kNotDiskImage:
            return !is_sector_editor_image(context.active_container_type);
    }
    // Reached only for a condition value outside the listed cases, which then never holds.
    return false;
}

bool run(Registry& ops, const KeyContext& context, const KeyBinding* b, uint16_t code) {
    if (b == nullptr) {
        return false;
    }
    // A negative help_topic means the binding sets no topic, and a null help pointer leaves the
    // help context unchanged.
    if (b->help_topic >= 0 && context.help != nullptr) {
        *context.help = ui::HelpContext{b->help_topic, 0};
    }
    // The member pointer picks the Registry field for this binding. An operation not installed is
    // skipped, yet the key still counts as handled.
    const Operation& op = ops.*(b->operation);
    if (op) {
        op(Command{code, b->side, b->value});
    }
    return true;
}

}  // namespace

bool is_sector_editor_image(uint8_t container_type) {
    // Only D64, D71, D81, D80 and D82 images open in the sector editor; T64, LNX and every other
    // type do not.
    switch (container_type) {
        case formats::kContainerD64:
        case formats::kContainerD71:
        case formats::kContainerD81:
        case formats::kContainerD80:
        case formats::kContainerD82:
            return true;
        default:
            return false;
    }
}

std::span<const KeyBinding> main_command_table() {
    return kMainTable;
}

std::span<const KeyBinding> file_command_table() {
    return kFileTable;
}

bool panel_shown(const KeyContext& context, int side) {
    // Any side other than kRightSide reads the left slot.
    return context.shown[side == kRightSide ? 1 : 0];
}

bool file_commands_apply(const KeyContext& context) {
    // File commands need the active panel shown with at least one entry.
    return panel_shown(context, context.active_side) && context.active_entry_count > 0;
}

const KeyBinding* find_binding(std::span<const KeyBinding> table, const KeyContext& context,
                               uint16_t code) {
    // Order decides shared codes. Alt-F4 is bound first to the sector editor under kDiskImage and
    // then to hex_edit with no condition, so disk images get the sector editor and all other
    // panels the hex editor. Tab likewise switches panels when any is shown and completes names
    // when none is.
    for (const KeyBinding& b : table) {
        if (b.code == code && holds(b, context)) {
            return &b;
        }
    }
    return nullptr;
}

uint16_t main_table_code(uint16_t code) {
    // Ctrl-B is folded onto kCodeKeyBar, and the folded code is the one passed on to the
    // operation.
    return code == pk::kKeyCtrlB ? kCodeKeyBar : code;
}

bool dispatch_main_command(Registry& ops, const KeyContext& context, uint16_t code) {
    code = main_table_code(code);
    return run(ops, context, find_binding(kMainTable, context, code), code);
}

bool dispatch_file_command(Registry& ops, const KeyContext& context, uint16_t code) {
    // When file commands do not apply, the table is not searched at all and the code is reported
    // as unhandled.
    if (!file_commands_apply(context)) {
        return false;
    }
    return run(ops, context, find_binding(kFileTable, context, code), code);
}

}  // namespace vellum::main
