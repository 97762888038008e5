/*
 * Runs the program configuration dialog: an area list from which eleven pages of settings are
 * opened, each laid out by a DialogBuilder whose controls are bound by reference to fields of a
 * ConfigValues, so edits land in it directly. configuration_dialog snapshots the values, loops on
 * the list, and for a chosen area runs run_configuration_page repeatedly while the answer is Next
 * or Prev. Each page keeps its own copy to undo a Cancel on that page. Leaving the list with Ok
 * makes compute_change_flags compare the result with the snapshot; any other exit puts the
 * snapshot back. While the list is shown the function key bar offers only F9, which restores
 * defaults; the standard keys return on exit.
 */
#include "config/configuration_dialog.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/message_boxes.h"
#include "ui/mouse.h"
#include "ui/mouse_test.h"
#include "ui/printer.h"
#include "ui/saver_modules.h"
#include "ui/screen_saver.h"
#include "ui/screen_services.h"
#include "ui/standard_fkeys.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::config {

namespace {

namespace pk = platform;
using loader::Option;

// The size of each settings page window.
constexpr int kPageWidth = 76;
constexpr int kPageHeight = 21;
constexpr int kAreaListWidth = 42;
constexpr int kAreaListHeight = 18;
constexpr int kAreaFirstRow = 3;
constexpr int kCommandFieldWidth = 12;
// How long the info box after F9 stays up, as passed to info_box.
constexpr int kInfoDuration = 400;
// Indices of the two pages that get a Test button; they must match the cases of the switch in
// run_configuration_page.
constexpr int kMouseKeyboardArea = 1;
constexpr int kScreenSaverArea = 6;

// The order here is the area numbering used everywhere: by kPageTitles, kAreaKeys and the switch
// in run_configuration_page.
constexpr std::array<const char*, kConfigurationAreas> kAreaNames = {
    "Editors/Viewers",  "Mouse/Keyboard",         "Visual Options", "Image Creation",
    "Image Conversion", "CheckDisk/Tape/ZipCode", "Screen Savers",  "Panel Options",
    "Copy/Move Files",  "Disassembler Options",   "Other Things"};
constexpr std::array<const char*, kConfigurationAreas> kPageTitles = {
    " Editors & Viewers ",       " Keyboard & Mouse ",       " Visual Options ", " Image Creation ",
    " Image Conversion ",        " CheckDisk/Tape/ZipCode ", " Screen Savers ",  " Panel Options ",
    " File Copy/Move Settings ", " Disassembler Config ",    " Other Settings "};
// One key per area, plus the terminating zero: '1' to '9' for the first nine areas, then 'A' for
// area 9 and 'B' for area 10.
constexpr char kAreaKeys[kConfigurationAreas + 1] = "123456789AB";

// A one-character marker that, followed by a letter, is placed into texts sent to print_text and
// info_box.
const std::string kMarkup(1, '\xF7');

size_t at(Option option) {
    return static_cast<size_t>(option);
}

// Returns a reference, so a control bound through it writes straight into values.options.
uint8_t& opt(ConfigValues& v, Option option) {
    return v.options[at(option)];
}

void editors_page(ui::DialogBuilder& p, ConfigValues& v) {
    p.frame(0, 0, 72, 6, " External Programs ");
    const struct {
        const char* label;
        Option option;
    } externals[] = {{"Use external Text editor:", Option::ExternalTextEditor},
                     {"Use external HEX editor :", Option::ExternalHexEditor},
                     {"Use external File viewer:", Option::ExternalViewer}};
    // Row i pairs the check box for externals[i] with external_commands[i], so the order of both
    // must agree.
    for (size_t i = 0; i < 3; ++i) {
        const int row = 1 + static_cast<int>(i);
        p.check(2, row, externals[i].label, opt(v, externals[i].option));
        p.field(33, row, kCommandFieldWidth, v.external_commands[i],
                static_cast<int>(loader::kExternalCommandSize));
    }
    p.check(2, 4, "Use external when file too large", opt(v, Option::ExternalWhenTooLarge));
    // The group ends above the button separator.
    p.frame(0, 6, 72, 10, " Int. Editors/Viewers ");
    // The arguments after the reference are the low limit, the high limit and the default: here 2
    // to 9, default 4.
    p.number(2, 7, "Tab size:", opt(v, Option::TabSize), 2, 9, 4);
    p.number(2, 8, "Block fmt line width:", opt(v, Option::BlockFormatWidth), 20, 80, 75);
    p.number(2, 9, "X scroll size:", opt(v, Option::ScrollSize), 1, 40, 1);
    p.text(2, 11, "Save format:");
    p.radios(4, 12, {{"PC/DOS", 0}, {"Mac", 1}, {"Unix", 2}}, opt(v, Option::SaveFormat));
    p.check(30, 7, "Auto-indent line", opt(v, Option::AutoIndent));
    p.check(30, 8, "Justify paragraph on \"block format\"", opt(v, Option::JustifyParagraph));
    p.check(30, 9, "Case-sensitive search/replace", opt(v, Option::CaseSensitiveSearch));
    p.check(30, 10, "Auto-wraparound on cursor left", opt(v, Option::WrapOnCursorLeft));
    p.check(30, 11, "Use Norton Editor keys", opt(v, Option::NortonEditorKeys));
    p.check(30, 12, "Auto-convert Unicode format", opt(v, Option::AutoConvertUnicode));
}

// This page edits only the mirrored settings and double_click; none of its controls touches the
// options array.
void mouse_keyboard_page(ui::DialogBuilder& p, ConfigValues& v) {
    p.frame(0, 0, 17, 8, " Key Delay ");
    p.radios(2, 1, {{"None", 0}, {"Short", 1}, {"Normal", 2}, {"Long", 3}},
             v.mirrored.repeat_delay);
    p.frame(18, 0, 17, 8, " Key Repeat ");
    // The repeat values are stored as they stand (0, 1, 8, 16, 24), not as button positions.
    p.radios(20, 1, {{"Fastest", 0}, {"Faster", 1}, {"Normal", 8}, {"Medium", 16}, {"Slow", 24}},
             v.mirrored.repeat_rate);
    p.frame(36, 0, 17, 8, " Mouse Mvmt ");
    p.radios(38, 1, {{"Fast", 0}, {"Medium", 1}, {"Normal", 2}, {"Slow", 3}},
             v.mirrored.mouse_speed);
    p.frame(54, 0, 18, 8, " Mouse Click ");
    p.radios(56, 1, {{"Fast", 0}, {"Medium", 1}, {"Slower", 2}, {"Slowest", 3}}, v.double_click);
    p.check(2, 9, "Left-handed mouse", v.mirrored.swap_mouse_buttons);
}

void visual_page(ui::DialogBuilder& p, ConfigValues& v) {
    p.frame(0, 0, 24, 7, " Screen Height ");
    p.radios(2, 1, {{"No change", 0}, {"25 lines", 25}, {"43 lines", 43}, {"50 lines", 50}},
             opt(v, Option::ScreenRows));
    // Values 1 to 24 stand for no button at all; "No change" is 0 alone.
    p.frame(25, 0, 22, 7, " Color Mode ");
    p.radios(27, 1, {{"Color", 0}, {"Mono/Laptop", 1}}, opt(v, Option::ColourMode));
    p.frame(48, 0, 24, 7, " Time & Date ");
    // check() returns an id that later controls pass as .link, tying them to the Display time box.
    const int clock = p.check(50, 1, "Display time", v.mirrored.clock_shown);
    p.check(50, 2, "24 hour time", v.mirrored.clock_24_hour, {.link = clock});
    p.check(50, 3, "Include date", v.mirrored.date_shown, {.link = clock});
    p.frame(0, 8, 72, 6, " Other ");
    p.check(2, 9, "Path prompt", opt(v, Option::PathPrompt));
    p.check(2, 10, "Fkey bar", opt(v, Option::KeyBar));
    p.check(36, 9, "Tall cursor", opt(v, Option::TallCursor));
    p.check(36, 10, "Show mode", opt(v, Option::ShowVideoMode));
}

// The T64 directory size spans two option bytes, so it is edited here as one 16-bit value that the
// caller splits back.
void image_creation_page(ui::DialogBuilder& p, ConfigValues& v, uint16_t& t64_size) {
    p.frame(0, 0, 35, 4, " Extended D64 Detect ");
    p.radios(2, 1, {{"Always ask the user", 0}, {"Auto-detect DOS type", 1}},
             opt(v, Option::AutoDetectDos));
    p.frame(36, 0, 36, 5, " Disk Format Options ");
    p.check(38, 1, "Append error block", opt(v, Option::AppendErrorBlock));
    p.check(38, 2, "1541 \"4B 01\" pattern", opt(v, Option::Pattern4B01));
    p.check(38, 3, "Make 40 track images", opt(v, Option::FortyTrackImages));
    p.frame(0, 5, 35, 5, " Extended D64 Images ");
    p.radios(2, 6, {{"Speed DOS", 0}, {"Dolphin DOS", 1}, {"Prologic DOS", 2}},
             opt(v, Option::DefaultExtendedDos));
    p.frame(36, 5, 36, 4, " Disk Sect. Interleaves ");
    p.number(38, 6, "D64/X64:", opt(v, Option::InterleaveD64), 1, 15, 10);
    p.number(38, 7, "D71:    ", opt(v, Option::InterleaveD71), 1, 15, 10);
    p.frame(0, 10, 35, 5, " Disk File Operations ");
    p.check(2, 11, "Wipe deleted files", opt(v, Option::WipeDeletedFiles));
    p.check(2, 12, "Put files on dir trk", opt(v, Option::PutFilesOnDirTrack));
    p.check(2, 13, "Auto-expand T64 dir.", opt(v, Option::AutoExpandT64));
    p.frame(36, 10, 36, 3, " T64 Dir. Options ");
    // Allowed from 1 to 799 entries, default 30.
    p.number(38, 11, "T64 directory size:", t64_size, 1, 799, 30);
}

void image_conversion_page(ui::DialogBuilder& p, ConfigValues& v) {
    // Wide enough for its title.
    p.frame(0, 0, 26, 11, " Convert Default Type ");
    // Type values start at 1, so a stored 0 selects none of these buttons.
    p.radios(2, 1,
             {{"D64", 1},
              {"T64", 2},
              {"PC64", 3},
              {"BIN", 4},
              {"X64", 5},
              {"LyNX", 6},
              {"ARK", 7},
              {"D71", 8},
              {"D81", 9}},
             opt(v, Option::ConvertDefaultType));
    p.frame(27, 0, 45, 8, " Files & Filenames ");
    p.check(29, 1, "Convert to separate files", opt(v, Option::SeparateFiles));
    p.check(29, 2, "Auto-convert filenames", opt(v, Option::AutoConvertNames));
    p.check(29, 3, "Auto-create unique names", opt(v, Option::UniqueNames));
    p.check(29, 4, "Add C64 type to name", opt(v, Option::AddTypeToName));
    p.check(29, 5, "Use long C64 dest. names", opt(v, Option::LongDestNames));
    p.check(29, 6, "Keep DOS filename case", opt(v, Option::KeepDosCase));
    p.frame(27, 8, 45, 3, " GCR Options ");
    p.number(29, 9, "SYNC size (bits)", opt(v, Option::SyncBits), 10, 40, 10);
}

void check_disk_page(ui::DialogBuilder& p, ConfigValues& v) {
    p.frame(0, 0, 72, 4, " Logging ");
    const int log = p.check(2, 1, "Log findings to file", opt(v, Option::LogCheckFindings));
    // Only Overwrite old log files is linked to the logging box; the tests below have links of
    // their own.
    p.check(2, 2, "Overwrite old log files", opt(v, Option::OverwriteLogs), {.link = log});
    p.frame(0, 4, 72, 6, " Choose Disk Tests ");
    p.check(2, 5, "Xlinked with directory", opt(v, Option::CheckCrossLinks));
    p.check(2, 6, "Clear file slack space", opt(v, Option::ClearSlackSpace));
    const int extra = p.check(2, 7, "Do extra disk checks", opt(v, Option::ExtraDiskChecks));
    // These four tests are linked to Do extra disk checks.
    p.check(36, 5, "Find deleted files", opt(v, Option::FindDeletedFiles), {.link = extra});
    p.check(36, 6, "Find lost chains", opt(v, Option::FindLostChains), {.link = extra});
    p.check(36, 7, "Zero unused sectors", opt(v, Option::ZeroUnusedSectors), {.link = extra});
    p.check(36, 8, "Compress directory", opt(v, Option::CompressDirectory), {.link = extra});
    p.frame(0, 10, 35, 4, " File Repair ");
    p.radios(2, 11, {{"Scan only", 0}, {"Scan/repair", 1}}, opt(v, Option::CheckRepair));
    p.frame(36, 10, 36, 4, " Output ");
    p.check(38, 11, "Continuous", opt(v, Option::CheckContinuous));
}

// Saver parameters live in mirrored.saver_parameters at the option's offset from SaverStarCount.
// So SaverStarCount maps to index 0, and any option passed here must not come before it.
uint8_t& saver_value(ConfigValues& v, Option option) {
    return v.mirrored.saver_parameters[at(option) - at(Option::SaverStarCount)];
}

// A module parameter's field with the limits and default of its module.
void saver_number(ui::DialogBuilder& p, ConfigValues& v, int x, int y, std::string_view label,
                  Option option, int link) {
    // A field is drawn for each table entry matching the option; an option missing from the table
    // gets no field at all.
    for (const ui::SaverParameter& s : ui::saver_parameter_table())
        if (s.option == option)
            p.number(x, y, label, saver_value(v, option), s.low, s.high,
                     ui::saver_parameter_default(option), 3, {.link = link});
}

void screen_saver_page(ui::DialogBuilder& p, ConfigValues& v) {
    p.frame(0, 0, 40, 6, " Screen Saver ");
    const int on = p.check(2, 1, "Use the screen saver", v.mirrored.saver_on);
    p.number(6, 2, "Delay (minutes):", v.mirrored.saver_delay_minutes, 1, 90, 3, 3, {.link = on});
    p.number(6, 3, "Module time (minutes):", v.mirrored.saver_module_minutes, 1, 90, 1, 3,
             {.link = on});
    p.check(6, 4, "Mouse movement ends it", v.mirrored.mouse_ends_saver, {.link = on});
    p.frame(41, 0, 31, 6, " Module Choice ");
    p.radios(43, 1, {{"First selected only", 0}, {"Random, each module time", 1}},
             v.mirrored.saver_module_choice);
    p.frame(0, 6, 72, 10, " Modules ");
    std::array<int, ui::kSaverModuleCount> module = {};
    // The ids of the module boxes are kept so each module's parameter fields can be linked to its
    // box.
    for (int i = 0; i < ui::kSaverModuleCount; ++i)
        module[static_cast<size_t>(i)] =
            p.check(2, 7 + i, ui::saver_module_names()[static_cast<size_t>(i)],
                    v.mirrored.saver_modules[static_cast<size_t>(i)]);
    // Parameters sit on their module's row, 7 plus the kind's value. This relies on the kinds
    // following the same order as saver_module_names().
    const auto row = [](ui::SaverModuleKind kind) { return 7 + static_cast<int>(kind); };
    const auto link = [&module](ui::SaverModuleKind kind) {
        return module[static_cast<size_t>(kind)];
    };
    using K = ui::SaverModuleKind;
    saver_number(p, v, 24, row(K::StarField), "Stars:", Option::SaverStarCount, link(K::StarField));
    saver_number(p, v, 37, row(K::StarField), "Speed:", Option::SaverStarSpeed, link(K::StarField));
    saver_number(p, v, 24, row(K::Worms), "Worms:", Option::SaverWormCount, link(K::Worms));
    saver_number(p, v, 37, row(K::Worms), "Speed:", Option::SaverWormSpeed, link(K::Worms));
    saver_number(p, v, 50, row(K::Worms), "Length:", Option::SaverWormLength, link(K::Worms));
    saver_number(p, v, 24, row(K::FallingPetscii), "Fill %:", Option::SaverPetsciiDensity,
                 link(K::FallingPetscii));
    saver_number(p, v, 37, row(K::FallingPetscii), "Speed:", Option::SaverPetsciiSpeed,
                 link(K::FallingPetscii));
    saver_number(p, v, 50, row(K::FallingPetscii), "Trail:", Option::SaverPetsciiTrail,
                 link(K::FallingPetscii));
    saver_number(p, v, 37, row(K::BouncingClock), "Speed:", Option::SaverClockSpeed,
                 link(K::BouncingClock));
    p.check(50, row(K::BouncingClock), "Show date", saver_value(v, Option::SaverClockDate),
            {.link = link(K::BouncingClock)});
    p.check(24, row(K::ReadyPrompt), "Blinking cursor", saver_value(v, Option::SaverReadyBlink),
            {.link = link(K::ReadyPrompt)});
    p.check(50, row(K::ReadyPrompt), "C64 colours", saver_value(v, Option::SaverReadyColours),
            {.link = link(K::ReadyPrompt)});
    saver_number(p, v, 24, row(K::Life), "Fill %:", Option::SaverLifeDensity, link(K::Life));
    saver_number(p, v, 37, row(K::Life), "Speed:", Option::SaverLifeSpeed, link(K::Life));
    saver_number(p, v, 50, row(K::Life), "Reseed:", Option::SaverLifeReseed, link(K::Life));
    p.check(62, row(K::Life), "Wrap", saver_value(v, Option::SaverLifeWrap),
            {.link = link(K::Life)});
}

void panel_options_page(ui::DialogBuilder& p, ConfigValues& v) {
    p.frame(0, 0, 72, 5, " Panel Height ");
    // "Full Screen" stands for every value but 0.
    const int group = p.group();
    // Both buttons share one group. The first covers stored values 1 to 255; the second covers 0
    // only, which unlocks the percentage field linked to it.
    p.radio(2, 1, group, 1, 255, "Full Screen (100%)", opt(v, Option::FullScreen));
    const int part = p.radio(2, 2, group, 0, 0, "% of screen", opt(v, Option::FullScreen));
    p.number(20, 2, "", opt(v, Option::PanelHeight), 1, 100, 75, 3, {.link = part});
    // Two of the labels are too long to stand side by side inside the
    // frame, so the seven boxes form one column.
    p.frame(0, 5, 72, 9, " Movement & Other ");
    p.check(2, 6, "Save active panel path on exit", opt(v, Option::SaveActivePath));
    p.check(2, 7, "Save inactive panel path on exit", opt(v, Option::SaveInactivePath));
    p.check(2, 8, "Show C64 names in lowercase", opt(v, Option::ShowLowercase));
    p.check(2, 9, "ESC toggles panels on/off", opt(v, Option::EscTogglesPanels));
    p.check(2, 10, "Cursor down on INSERT tag", opt(v, Option::CursorDownOnInsert));
    p.check(2, 11, "Use CRSR-LEFT/RIGHT navigation", opt(v, Option::CursorNavigation));
    p.check(2, 12, "Pause on return from shell", opt(v, Option::PauseOnReturn));
}

void copy_move_page(ui::DialogBuilder& p, ConfigValues& v) {
    p.frame(0, 0, 72, 11, " File Copy/Move Settings ");
    p.check(2, 1, "Retain date & time on file copies", opt(v, Option::RetainDateTime));
    p.check(2, 2, "Calculate size of selected files", opt(v, Option::CalculateSize));
    const int retry =
        p.check(2, 3, "Retry read on error,     times max.", opt(v, Option::RetryRead));
    // The count sits in the gap of its label.
    p.number(2 + 4 + 21, 3, "", opt(v, Option::RetryCount), 1, 50, 10, 3, {.link = retry});
    const int wipe = p.check(2, 4, "\"WipeFile\" files before deleting", opt(v, Option::WipeFile));
    p.radios(6, 5, {{"Linear", 0}, {"Random", 1}}, opt(v, Option::WipeMethod), {.link = wipe});
    const int log = p.check(2, 8, "Log DOS copy/move disk errors", opt(v, Option::LogCopyErrors));
    p.text(6, 9, "Log:");
    // A 58-column field for a path of up to 256 characters, usable only while its logging box is
    // set.
    p.field(11, 9, 58, v.copy_log_path, 256, {.link = log});
}

void disassembler_page(ui::DialogBuilder& p, ConfigValues& v) {
    // The group ends above the button separator.
    p.frame(0, 0, 72, 16, " Disassembler Config ");
    p.text(2, 1, "Start address (in hex):$");
    p.hex(26, 1, v.disassembly_start);
    p.check(2, 2, "Skip first two bytes of file (load address)", v.skip_load_address);
    p.check(2, 3, "Allow illegal opcodes", v.illegal_opcodes);
    const int rom =
        p.check(2, 4, "Auto-assign ROM & I/O addresses", opt(v, Option::AssignRomLabels));
    p.radios(6, 5,
             {{"Use predefined names ($d012 = \"raster\")", 0},
              {"Use shorter labels ($d012 = \"_d012\")", 1}},
             opt(v, Option::RomLabelStyle), {.link = rom});
    const int group = p.group();
    uint8_t& type = opt(v, Option::DisassemblyFormat);
    // One group with value ranges: Text is 0, C64 SEQ is 1, and C64 PRG covers 2 to 255. The
    // line-end choice depends on Text, and the line numbering depends on C64 PRG.
    const int text = p.radio(2, 8, group, 0, 0, "Text", type);
    p.radio(2, 12, group, 1, 1, "C64 SEQ (text)", type);
    const int prg = p.radio(2, 13, group, 2, 255, "C64 PRG", type);
    p.radios(6, 9, {{"DOS", 0}, {"Mac", 1}, {"Unix", 2}}, opt(v, Option::DisassemblyLineEnd),
             {.link = text});
    p.number(6, 14, "Start#:", opt(v, Option::DisassemblyStartLine), 0, 100, 10, 3, {.link = prg});
    p.number(20, 14, "Inc:", opt(v, Option::DisassemblyIncrement), 1, 10, 10, 3, {.link = prg});
    p.radios(36, 8,
             {{"No formatting", 0},
              {"Indent unlabelled lines by 2", 1},
              {"Align labels/ops in columns", 2},
              {"Just like it is on screen", 3}},
             opt(v, Option::DisassemblyStyle));
    p.radios(36, 13, {{"Use \"ORG=\"", 0}, {"Use \"*=\"", 1}}, opt(v, Option::DisassemblyOrigin));
    p.radios(54, 13, {{"Use \".asc\"", 0}, {"Use \".text\"", 1}}, opt(v, Option::DisassemblyText));
}

// recalculate is not part of ConfigValues. The caller acts on it once when the page is left.
void other_page(ui::DialogBuilder& p, ConfigValues& v, uint8_t& recalculate) {
    p.frame(0, 0, 72, 5, " Confirmations & Etc. ");
    p.check(2, 1, "Auto-save settings on exit", opt(v, Option::SaveOnExit));
    p.check(2, 2, "Beep on errors", v.mirrored.sound_on);
    p.check(2, 3, "Confirm on exit", opt(v, Option::ConfirmOnExit));
    p.frame(0, 5, 72, 6, " Unusual Things ");
    p.check(2, 6, "ALT-key drops main menus", v.mirrored.alt_opens_menu);
    p.check(2, 7, "Show \"Welcome to...\" box on startup", opt(v, Option::WelcomeBox));
    p.check(2, 8, "Use Windows long file names", opt(v, Option::LongFileNames));
    p.check(2, 9, "Recalculate PAUSE value", recalculate);
}

// The saver or the mouse as the page sets them, before Ok keeps anything.
void run_page_test(ui::Ui& ui, int area, const ConfigValues& v) {
    // The saver runs with the page's own mirrored settings, which may not have been kept yet.
    if (area == kScreenSaverArea) {
        ui::run_screen_saver(ui, v.mirrored);
        // The key that ended it counts as the last event.
        ui.events.last_event_ms = ui.console.milliseconds();
        ui.clock.last_drawn = -1;
        return;
    }
    // The mouse test sees the page's click speed and button swap. Both are put back after the
    // test, so nothing is kept before Ok.
    const int double_click = ui.mouse.double_click;
    const uint8_t swapped = ui.settings.swap_mouse_buttons;
    // The test uses at most 3, whatever larger value the field may hold.
    ui.mouse.double_click = std::min<int>(v.double_click, 3);
    ui.settings.swap_mouse_buttons = v.mirrored.swap_mouse_buttons;
    ui::mouse_test_box(ui);
    ui.mouse.double_click = double_click;
    ui.settings.swap_mouse_buttons = swapped;
}

// Only the file and directory filters are compared here; the other string fields are compared in
// same_values.
bool same_string_values(const ConfigValues& a, const ConfigValues& b) {
    return a.file_filters == b.file_filters && a.directory_filters == b.directory_filters;
}

// Options are given as raw indices into the options array, not as Option names.
bool changed(const ConfigValues& a, const ConfigValues& b, std::initializer_list<int> options) {
    return std::any_of(options.begin(), options.end(), [&](int n) {
        return a.options[static_cast<size_t>(n)] != b.options[static_cast<size_t>(n)];
    });
}

void info(ui::Ui& ui, const char* text) {
    ui::info_box(ui, "\n" + kMarkup + "C" + text, kInfoDuration);
}

// If the window cannot be opened, nothing is restored. Only a 'Y' answer counts as yes.
bool ask_restore_defaults(ui::Ui& ui) {
    const int h =
        ui::open_window_centred(ui, " Restore Defaults ", 54, 7, ui::kKindAttention, true);
    if (h == 0)
        return false;
    ui::print_text(ui, h, "\n" + kMarkup + "CRestore all the program settings back to default?");
    const uint16_t answer = ui::ask_yes_no(ui, h, 1);
    ui::close_window(ui, h);
    return answer == 'Y';
}

bool same_values(const ConfigValues& a, const ConfigValues& b) {
    // Mirrored settings are compared through the option bytes that copy_mirrored_to_options writes
    // for them.
    const auto mirrored = [](const loader::MirroredSettings& m) {
        std::array<uint8_t, loader::kOptionCount> bytes{};
        loader::copy_mirrored_to_options(m, bytes.data());
        return bytes;
    };
    return a.options == b.options && mirrored(a.mirrored) == mirrored(b.mirrored) &&
           a.external_commands == b.external_commands && same_string_values(a, b) &&
           a.copy_log_path == b.copy_log_path && a.double_click == b.double_click &&
           a.disassembly_start == b.disassembly_start &&
           a.skip_load_address == b.skip_load_address && a.illegal_opcodes == b.illegal_opcodes;
}

// Esc in the area list after changes: Yes drops them, No (selected) goes
// back to the list.
bool ask_discard_changes(ui::Ui& ui) {
    const int h = ui::open_window_centred(ui, " Discard Changes ", 44, 7, ui::kKindAttention, true);
    // Unlike ask_restore_defaults, a window that cannot be opened counts as yes, so Esc still
    // leaves the list.
    if (h == 0)
        return true;
    ui::print_text(ui, h, "\n" + kMarkup + "CDrop the changes made to the settings?");
    const uint16_t answer = ui::ask_yes_no(ui, h, 1);
    ui::close_window(ui, h);
    return answer == 'Y';
}

// Clears every function key, then defines F9 alone and redraws the bar.
void define_set_default_key(ui::Ui& ui) {
    ui::reset_function_keys(ui);
    ui::define_function_key(ui, ui::kSetPlain, 9, "F9", "SetDefault", pk::kKeyF9);
    ui::draw_function_key_bar(ui, true);
}

// Returns the window handle, or 0 if the window could not be opened. All items share one group
// bound to `chosen`, so the highlighted area is written there.
int open_area_list(ui::Ui& ui, uint8_t& chosen) {
    const int h = ui::open_window_centred(ui, " Program Configuration ", kAreaListWidth,
                                          kAreaListHeight, ui::kKindInfo, true);
    if (h == 0)
        return 0;
    ui::print_text(ui, h,
                   "\n" + kMarkup + "C" + kMarkup + "BSelect area to change" + kMarkup + "B");
    ui::DialogBuilder b(ui, h);
    const int group = b.group();
    for (int i = 0; i < kConfigurationAreas; ++i) {
        char label[40];
        // The key, " - ", then the name padded or cut to 22 characters, for example "1 -
        // Editors/Viewers" followed by spaces.
        std::snprintf(label, sizeof label, "%c - %-22.22s", kAreaKeys[i],
                      kAreaNames[static_cast<size_t>(i)]);
        // Items are 28 wide and start at column (42 - 4 - 28) / 2 = 5. The item for `chosen` is
        // the one that starts selected.
        b.item((kAreaListWidth - 4 - 28) / 2, kAreaFirstRow + i, group, i, label, chosen,
               {.hotkey = static_cast<uint16_t>(kAreaKeys[i]), .start = i == chosen, .width = 28});
    }
    // Set so that a hot key can end run_dialog with that key, which the caller maps with
    // area_of_key.
    ui::window_of(ui, h)->dialog.hot_keys_answer = true;
    b.buttons({"Edit", "Ok", "Cancel"}, 0);
    return h;
}

// The first pass takes only keys whose high byte is zero. The second accepts digits with any high
// byte, so 0x0231 gives area 0. Letters are upper-cased, so 'b' gives area 10. A key with no match
// gives -1.
int area_of_key(uint16_t key) {
    const int ch = std::toupper(key & 0xFF);
    for (int i = 0; i < kConfigurationAreas; ++i)
        if (ch == kAreaKeys[i] && (key >> 8) == 0)
            return i;
    // Hot keys come back as plain letters or with their scan code.
    for (int i = 0; i < kConfigurationAreas; ++i)
        if (ch == kAreaKeys[i] && ch >= '1' && ch <= '9')
            return i;
    return -1;
}

}  // namespace

const std::array<const char*, kConfigurationAreas>& configuration_area_names() {
    return kAreaNames;
}

// Compares the two sets of values through raw option indices and returns flags for the caller to
// act on. It also changes `after`: each toggled option is set back to its value in `before`, and
// only its flag remains.
uint16_t compute_change_flags(const ConfigValues& before, ConfigValues& after, int screen_rows) {
    uint16_t flags = 0;
    // Changed filters alone are enough to ask for the panels to be read again.
    if (!same_string_values(before, after) || changed(before, after, {0, 4, 5, 24, 25, 79, 80}))
        flags |= kChangeReadPanels;
    if (changed(before, after, {42, 43, 44, 45, 46, 47, 72, 73, 83, 84, 96}))
        flags |= kChangePanelDisplay;
    if (changed(before, after, {21}))
        flags |= kChangeColourMode;
    const uint8_t rows = after.options[at(Option::ScreenRows)];
    // A new screen height counts only if it differs from the rows the screen has now.
    if (changed(before, after, {12}) && rows != screen_rows)
        flags |= kChangeScreenHeight;
    const loader::MirroredSettings& m0 = before.mirrored;
    const loader::MirroredSettings& m1 = after.mirrored;
    if (m0.clock_shown != m1.clock_shown || m0.clock_24_hour != m1.clock_24_hour ||
        m0.date_shown != m1.date_shown)
        flags |= kChangeClock;
    // A change to the 24-hour setting affects panel display as well as the clock.
    if (m0.clock_24_hour != m1.clock_24_hour)
        flags |= kChangePanelDisplay;
    // These the toggling commands change, so that the screen follows.
    const struct {
        Option option;
        uint16_t flag;
    } toggled[] = {{Option::FullScreen, kChangeFullScreen},
                   {Option::PathPrompt, kChangePathPrompt},
                   {Option::KeyBar, kChangeKeyBar},
                   {Option::TallCursor, kChangeTallCursor},
                   {Option::ShowVideoMode, kChangeShowMode}};
    for (const auto& t : toggled) {
        if (before.options[at(t.option)] != after.options[at(t.option)]) {
            flags |= t.flag;
            // From here on `after` holds the old value, so later checks that read these options
            // see the value from before the dialog.
            after.options[at(t.option)] = before.options[at(t.option)];
        }
    }
    if (changed(before, after, {36, 37, 48, 49}))
        flags |= kChangeStatusLines;
    // FullScreen has already been set back above, so this tests the value it had before the
    // dialog.
    if (changed(before, after, {85}) && after.options[at(Option::FullScreen)] == 0)
        flags |= kChangePanelHeight;
    if (changed(before, after, {92, 93}))
        flags |= kChangeScrollBars;
    return flags;
}

// Resets the options array, both filter lists and the mirrored settings, but keeps screen rows and
// colour mode. External commands, the copy log path, double_click and the disassembler fields are
// left as they are.
void restore_default_values(ConfigValues& values) {
    const uint8_t rows = values.options[at(Option::ScreenRows)];
    const uint8_t colour = values.options[at(Option::ColourMode)];
    values.options = loader::option_defaults();
    values.options[at(Option::ScreenRows)] = rows;
    values.options[at(Option::ColourMode)] = colour;
    values.file_filters = {};
    values.directory_filters = {};
    values.mirrored = loader::MirroredSettings{};
}

uint16_t run_configuration_page(ui::Ui& ui, int area, ConfigValues& values, const char* title) {
    // Areas outside 0 to 10 are clamped to the nearest one.
    area = std::clamp(area, 0, kConfigurationAreas - 1);
    // The copy that a Cancel on this page goes back to; edits from other pages and earlier visits
    // stay.
    const ConfigValues remembered = values;
    if (title == nullptr)
        title = kPageTitles[static_cast<size_t>(area)];
    const int h = ui::open_window_centred(ui, title, kPageWidth, kPageHeight, ui::kKindInfo, true);
    // If the window cannot be opened, the page behaves as if cancelled, and values have not been
    // touched.
    if (h == 0)
        return pk::kKeyEsc;
    ui::DialogBuilder p(ui, h);
    auto& options = values.options;
    // The low byte is first and the high byte second; << binds tighter than |. Bytes 0x1F and 0x03
    // give 0x031F = 799.
    uint16_t t64_size = static_cast<uint16_t>(options[at(Option::T64DirectorySize)] |
                                              options[at(Option::T64DirectorySize) + 1] << 8);
    uint8_t recalculate = 0;
    switch (area) {
        case 0:
            editors_page(p, values);
            break;
        case 1:
            mouse_keyboard_page(p, values);
            break;
        case 2:
            visual_page(p, values);
            break;
        case 3:
            image_creation_page(p, values, t64_size);
            break;
        case 4:
            image_conversion_page(p, values);
            break;
        case 5:
            check_disk_page(p, values);
            break;
        case 6:
            screen_saver_page(p, values);
            break;
        case 7:
            panel_options_page(p, values);
            break;
        case 8:
            copy_move_page(p, values);
            break;
        case 9:
            disassembler_page(p, values);
            break;
        // Default covers area 10 only, since area was clamped above.
        default:
            other_page(p, values, recalculate);
            break;
    }
    // The screen saver and mouse pages can try out what they set.
    const bool testable = area == kMouseKeyboardArea || area == kScreenSaverArea;
    if (testable)
        ui::button_row(ui, h, {"^Test", "Prev", "Next", "Ok", "Cancel"}, 3);
    else
        ui::button_row(ui, h, {"Prev", "Next", "Ok", "Cancel"}, 2);
    constexpr std::array<uint16_t, 5> kPageAnswers = {'P', 'N', 'O', pk::kKeyEnter, pk::kKeyEsc};
    constexpr std::array<uint16_t, 6> kTestPageAnswers = {'T', 'P',           'N',
                                                          'O', pk::kKeyEnter, pk::kKeyEsc};
    uint16_t answer = 0;
    // Test runs the trial and goes back to the same dialog without closing it; any other answer
    // ends the loop.
    for (;;) {
        answer =
            testable ? ui::run_until(ui, h, kTestPageAnswers) : ui::run_until(ui, h, kPageAnswers);
        if (answer != 'T')
            break;
        run_page_test(ui, area, values);
    }
    // Enter counts as Ok, so the caller sees only 'P', 'N', 'O' or Esc.
    if (answer == pk::kKeyEnter)
        answer = 'O';
    ui::close_window(ui, h);
    // Cancel drops every edit made on this visit to the page, including anything the builder wrote
    // through references.
    if (answer == pk::kKeyEsc) {
        values = remembered;
        return answer;
    }
    // The split back into two bytes happens only for the image creation page, and only when the
    // page is not cancelled.
    if (area == 3) {
        options[at(Option::T64DirectorySize)] = static_cast<uint8_t>(t64_size & 0xFF);
        options[at(Option::T64DirectorySize) + 1] = static_cast<uint8_t>(t64_size >> 8);
    }
    // The recalculation runs at once on Prev, Next or Ok, even if the whole dialog is cancelled
    // later. pause_value is zeroed before calibration.
    if (recalculate != 0) {
        ui.pause_value = 0;
        ui::calibrate_pause_value(ui);
    }
    return answer;
}

ConfigOutcome configuration_dialog(ui::Ui& ui, ConfigValues& values, const ConfigHooks& hooks) {
    // The snapshot that Esc, or a failure to reopen the list, restores, and that the change flags
    // are measured against.
    const ConfigValues snapshot = values;
    define_set_default_key(ui);
    uint8_t chosen = 0;
    int h = open_area_list(ui, chosen);
    ConfigOutcome outcome;
    // With no list window the standard keys are restored and a default outcome is returned, with
    // values untouched.
    if (h == 0) {
        ui::set_standard_function_keys(ui);
        return outcome;
    }
    uint16_t answer = 0;
    for (;;) {
        answer = ui::run_dialog(ui, h);
        if (answer == 'O')
            break;
        if (answer == pk::kKeyEsc) {
            // Changes made on the pages are not dropped without a word.
            if (same_values(snapshot, values) || ask_discard_changes(ui))
                break;
            continue;
        }
        if (answer == pk::kKeyF9) {
            if (ask_restore_defaults(ui)) {
                restore_default_values(values);
                info(ui, "Settings defaulted.");
            }
            continue;
        }
        int area = area_of_key(answer);
        // 'E' and Enter open the highlighted area, which the item group has written into `chosen`.
        if (answer == 'E' || answer == pk::kKeyEnter)
            area = chosen;
        if (area < 0)
            continue;
        // Pages follow one another with Next and Prev, wrapping round.
        ui::close_window(ui, h);
        ui::reset_function_keys(ui);
        ui::draw_function_key_bar(ui, true);
        for (;;) {
            // The area visited last becomes the highlighted one when the list reopens.
            chosen = static_cast<uint8_t>(area);
            // Ok and Cancel on a page both lead back to the list. Only Ok in the list ends the
            // dialog with the changes kept.
            const uint16_t page = run_configuration_page(ui, area, values);
            if (page == 'N')
                area = (area + 1) % kConfigurationAreas;
            else if (page == 'P')
                area = (area + kConfigurationAreas - 1) % kConfigurationAreas;
            else
                break;
        }
        define_set_default_key(ui);
        h = open_area_list(ui, chosen);
        // If the list cannot reopen, answer is not 'O', so the snapshot is restored below.
        if (h == 0)
            break;
    }
    if (h != 0)
        ui::close_window(ui, h);
    ui::set_standard_function_keys(ui);
    // Every exit but Ok in the list drops all changes, including those kept by pages with their
    // own Ok.
    if (answer != 'O') {
        values = snapshot;
        return outcome;
    }
    outcome.accepted = true;
    // Switched off now: kept at once, since the exit will not save it.
    if (snapshot.options[at(Option::SaveOnExit)] != 0 &&
        values.options[at(Option::SaveOnExit)] == 0 && hooks.save_ini && !hooks.save_ini(values))
        ui::file_message_box(ui, kMarkup + "CCan't save the .INI settings file...", hooks.ini_path);
    // This may also set toggled options in values back to their old values; see
    // compute_change_flags.
    outcome.flags = compute_change_flags(snapshot, values, hooks.screen_rows);
    return outcome;
}

}  // namespace vellum::config
