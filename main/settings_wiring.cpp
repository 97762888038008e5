/*
 * Moves settings between five files and the program's live state: the settings block, the carried
 * values, the option table and the panel set. The files are .CLR, .MNU, .PAN, .DIR and .INI, all
 * named from one base path. read_settings_files reads them in that order into one shared problems
 * record. After a restart it keeps the block's values instead of the files'. The writers build
 * each file's contents back from the same places. The save command and the hooks installed at the
 * end connect these routines to the registry.
 */
#include "main/settings_wiring.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <utility>

#include "loader/settings_block.h"
#include "main/configuration_command.h"
#include "main/key_map.h"
#include "main/layout_editor_command.h"
#include "main/main_program.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "panels/layouts.h"
#include "platform/host_files.h"
#include "ui/fkey_bar.h"
#include "ui/help_scope.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/standard_fkeys.h"
#include "ui/window.h"

namespace vellum::main {

namespace {

namespace lb = loader;

constexpr const char* kTraceModule = "Files";
constexpr int kSaveSettingsHelpTopic = 40;

// Offset and size of one fixed-size string area in the block.
struct StringPlace {
    size_t offset;
    size_t size;
};

int active_side(const MainProgram& program) {
    return lb::active_side(program.block);
}

// Where each .INI string lives in the block, for a given active side.
std::array<StringPlace, config::kIniStringCount> string_places(int active) {
    // The first four entries put the active side first. The .INI's first drive and directory
    // therefore always belong to the active panel: with active side 1, entry 0 is the right
    // panel's drive. The remaining entries have fixed places whatever the side.
    const int other = 1 - active;
    return {{
        {lb::kPanelDrive[static_cast<size_t>(active)], lb::kPanelDriveSize},
        {lb::kPanelDirectory[static_cast<size_t>(active)], lb::kPanelDirectorySize},
        {lb::kPanelDrive[static_cast<size_t>(other)], lb::kPanelDriveSize},
        {lb::kPanelDirectory[static_cast<size_t>(other)], lb::kPanelDirectorySize},
        {lb::kTextEditorCommand, lb::kExternalCommandSize},
        {lb::kHexEditorCommand, lb::kExternalCommandSize},
        {lb::kFileViewerCommand, lb::kExternalCommandSize},
        {lb::kFileFilter[0], lb::kFilterSize},
        {lb::kFileFilter[1], lb::kFilterSize},
        {lb::kDirectoryFilter[0], lb::kFilterSize},
        {lb::kDirectoryFilter[1], lb::kFilterSize},
    }};
}

// The lambda holds program by reference, so the callable must not outlive it. Each reported line
// goes to the trace with -1 and the Files module.
config::TraceLine trace_to(MainProgram& program) {
    return [&program](const char* text) { program.trace.trace_line(-1, text, kTraceModule); };
}

std::string ini_path(const MainProgram& program) {
    return program.settings_base_path + ".INI";
}

std::string path_of(const MainProgram& program, const char* extension) {
    // All five files share the base path and differ only in extension: base B gives B.INI, B.CLR,
    // B.MNU, B.PAN and B.DIR.
    return program.settings_base_path + extension;
}

void read_colours(MainProgram& program, config::LoadProblems& problems) {
    config::ColourBytes colours = {};
    // Only a file read in full is used. With any other status, the carried colours keep their
    // values.
    if (config::read_colour_file(path_of(program, ".CLR"), colours, problems, trace_to(program)) !=
        config::ReadStatus::kRead)
        return;
    // A colour left 0 gets its built-in default later in start-up.
    std::copy(colours.begin(), colours.end(), program.carried.colours.begin());
}

config::ColourBytes colours_of(const MainProgram& program) {
    config::ColourBytes colours = {};
    // Keeps only the low byte of each carried colour.
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = static_cast<uint8_t>(program.carried.colours[i] & 0xFF);
    return colours;
}

void read_user_menu(MainProgram& program, config::LoadProblems& problems) {
    config::UserMenu menu;
    if (config::read_user_menu_file(path_of(program, ".MNU"), menu, problems, trace_to(program)) !=
        config::ReadStatus::kRead)
        return;
    // Entry i goes to its own fixed slot, starting at kUserMenu + i * kUserMenuEntrySize.
    for (size_t i = 0; i < menu.size(); ++i)
        lb::put_string(program.block, lb::kUserMenu + i * lb::kUserMenuEntrySize,
                       lb::kUserMenuEntrySize, menu[i]);
}

config::UserMenu user_menu_of(const MainProgram& program) {
    config::UserMenu menu;
    for (size_t i = 0; i < menu.size(); ++i)
        menu[i] = std::string(lb::get_string(
            program.block, lb::kUserMenu + i * lb::kUserMenuEntrySize, lb::kUserMenuEntrySize));
    return menu;
}

void read_panel_layouts(MainProgram& program, config::LoadProblems& problems) {
    config::PanelLayoutBytes bytes = {};
    if (config::read_panel_file(path_of(program, ".PAN"), bytes, problems, trace_to(program)) !=
        config::ReadStatus::kRead) {
        // When the file isn't read, the current layouts stay as they are.
        program.trace.trace_line(-1, "Using default panel layout variables", kTraceModule);
        return;
    }
    // After a restart the file is still read, so its problems count, but the layouts already held
    // stand.
    if (program.start_mode == StartMode::kRestart)
        return;
    config::PanelLayoutBytes defaults = {};
    panels::layouts_to_bytes(panels::default_layouts(), defaults);
    // A damaged record is replaced by the matching default record, so one bad layout doesn't
    // discard the others. For example, record 2 is copied from byte 2 * kPanelLayoutRecordSize of
    // the defaults.
    for (size_t i = 0; i < config::kPanelLayoutCount; ++i) {
        const size_t at = i * config::kPanelLayoutRecordSize;
        const auto record = std::span<uint8_t>(bytes).subspan(at, config::kPanelLayoutRecordSize);
        if (!config::panel_layout_usable(record)) {
            program.trace.trace_line(static_cast<int>(i), "Damaged panel layout. Using its default",
                                     kTraceModule);
            std::copy_n(defaults.begin() + static_cast<std::ptrdiff_t>(at), record.size(),
                        record.begin());
        }
    }
    // The checked bytes always go to the carried copy. They reach the live panel set only once
    // panel parts exist, and are normalised there.
    std::copy(bytes.begin(), bytes.end(), program.carried.panel_layouts.begin());
    if (program.panels) {
        panels::layouts_from_bytes(bytes, program.panels->set.layouts);
        panels::normalise_layouts(program.panels->set.layouts);
    }
}

config::PanelLayoutBytes panel_layouts_of(const MainProgram& program) {
    config::PanelLayoutBytes bytes = {};
    // Without panel parts, the built-in defaults are written, not the carried copy.
    if (program.panels)
        panels::layouts_to_bytes(program.panels->set.layouts, bytes);
    else
        panels::layouts_to_bytes(panels::default_layouts(), bytes);
    return bytes;
}

// The three directory-separator areas of the block.
size_t message_at(size_t i) {
    // Messages lie back to back, each kDiskMessageSize + 1 bytes. Message 2 starts at
    // kStoredMessages + 2 * (kDiskMessageSize + 1).
    return lb::kStoredMessages + i * (config::kDiskMessageSize + 1);
}
size_t group_name_at(size_t g) {
    // The groups area is split evenly. Group g starts at kSeparatorGroups plus g times the area
    // size, divided by the group count. The multiplication comes first, and integer division
    // rounds each offset down.
    return lb::kSeparatorGroups + g * lb::kSeparatorGroupsSize / config::kSeparatorGroupCount;
}
size_t group_separator_at(size_t g, size_t i) {
    // Inside a group the name comes first, taking kGroupNameSize + 1 bytes. Then come its
    // separators, kSeparatorTextSize + 1 bytes each.
    return group_name_at(g) + config::kGroupNameSize + 1 + i * (config::kSeparatorTextSize + 1);
}

void read_separators(MainProgram& program, config::LoadProblems& problems) {
    config::SeparatorTexts texts;
    // After a restart the file is still read, so its problems count, but the block's texts stand.
    if (config::read_separator_file(path_of(program, ".DIR"), texts, problems, trace_to(program)) !=
            config::ReadStatus::kRead ||
        program.start_mode == StartMode::kRestart)
        return;
    uint8_t* b = program.block;
    lb::put_string(b, lb::kSeparatorDefinitions, config::kSeparatorTextSize + 1, texts.custom);
    for (size_t i = 0; i < texts.messages.size(); ++i)
        lb::put_string(b, message_at(i), config::kDiskMessageSize + 1, texts.messages[i]);
    for (size_t g = 0; g < texts.groups.size(); ++g) {
        lb::put_string(b, group_name_at(g), config::kGroupNameSize + 1, texts.groups[g].name);
        for (size_t i = 0; i < config::kGroupSeparatorCount; ++i)
            lb::put_string(b, group_separator_at(g, i), config::kSeparatorTextSize + 1,
                           texts.groups[g].separators[i]);
    }
}

config::SeparatorTexts separators_of(const MainProgram& program) {
    const uint8_t* b = program.block;
    config::SeparatorTexts texts;
    texts.custom =
        std::string(lb::get_string(b, lb::kSeparatorDefinitions, config::kSeparatorTextSize + 1));
    for (size_t i = 0; i < texts.messages.size(); ++i)
        texts.messages[i] =
            std::string(lb::get_string(b, message_at(i), config::kDiskMessageSize + 1));
    for (size_t g = 0; g < texts.groups.size(); ++g) {
        texts.groups[g].name =
            std::string(lb::get_string(b, group_name_at(g), config::kGroupNameSize + 1));
        for (size_t i = 0; i < config::kGroupSeparatorCount; ++i)
            texts.groups[g].separators[i] = std::string(
                lb::get_string(b, group_separator_at(g, i), config::kSeparatorTextSize + 1));
    }
    return texts;
}

SettingsReadResult read_settings_files(MainProgram& program) {
    // All five reads share one problems record. Its totals are stored for report_settings_files
    // once every file has been tried.
    SettingsReadResult result;
    config::LoadProblems problems;
    read_colours(program, problems);
    read_user_menu(program, problems);
    read_panel_layouts(program, problems);
    read_separators(program, problems);
    config::IniContents contents;
    const config::ReadStatus status =
        config::read_ini_file(ini_path(program), contents, problems, trace_to(program));
    // After a command the block's values stand: the file is read and dropped.
    if (status == config::ReadStatus::kRead && program.start_mode != StartMode::kRestart) {
        ini_to_program(contents, program);
        result.ini_read = true;
    }
    // The colour set is chosen whenever the .INI was read, after a restart too. In that case the
    // options it reads are the block's own.
    if (status == config::ReadStatus::kRead)
        select_colour_set(program);
    program.settings_bad = problems.bad;
    program.settings_wrong_version = problems.wrong_version;
    // Only bad files set any_corrupt. A wrong-version file shows up in settings_wrong_version
    // alone.
    result.any_corrupt = problems.bad != 0;
    return result;
}

bool write_settings_files(MainProgram& program) {
    // The panels go into the block first, so the .INI takes their current directories. Every file
    // is then tried, even after an earlier one fails.
    sync_panels_to_block(program);
    const bool ini =
        config::write_ini_file(ini_path(program), ini_from_program(program), trace_to(program));
    const bool menu = config::write_user_menu_file(path_of(program, ".MNU"), user_menu_of(program),
                                                   trace_to(program));
    const bool colours =
        config::write_colour_file(path_of(program, ".CLR"), colours_of(program), trace_to(program));
    const bool layouts = config::write_panel_file(path_of(program, ".PAN"),
                                                  panel_layouts_of(program), trace_to(program));
    const bool separators = config::write_separator_file(path_of(program, ".DIR"),
                                                         separators_of(program), trace_to(program));
    // Any file not written is a failure to report.
    return ini && menu && colours && layouts && separators;
}

bool ask_save(ui::Ui& u) {
    const int handle = ui::open_window_centred(u, " Save? ", 26, 7, ui::kKindAttention, true);
    // If the window can't be opened, the answer counts as No.
    if (handle == 0)
        return false;
    ui::set_text_cursor(u, handle, 0, 1);
    ui::print_text(u, handle, std::string(1, ui::kMarkup) + "CSave current settings?");
    const uint16_t answer = ui::ask_yes_no(u, handle, 0);
    ui::close_window(u, handle);
    return answer == 'Y';
}

// Every file but the separator file; a failed one is shown with its path.
void save_settings(MainProgram& program) {
    ui::Ui& u = *program.ui;
    // The scope object lives until the function ends, so it covers the question and every box
    // below.
    const ui::HelpTopicScope help(u, kSaveSettingsHelpTopic);
    // The keys are reset for the question and set back to the standard ones at the end, whatever
    // the answer.
    ui::reset_function_keys(u);
    if (ask_save(u)) {
        const std::string markup(1, ui::kMarkup);
        // Mirrored option values are copied into the option table before the .INI is built from
        // it.
        lb::copy_mirrored_to_options(program.mirrored, program.option_table().bytes().data());
        sync_panels_to_block(program);
        // The writes stop at the first failure, which gets its own box with the file's path; later
        // files aren't tried. The separator file is never written here.
        if (!config::write_ini_file(ini_path(program), ini_from_program(program),
                                    trace_to(program))) {
            ui::file_message_box(u, markup + "CCan't save the .INI settings file...",
                                 ini_path(program));
        } else if (!config::write_user_menu_file(path_of(program, ".MNU"), user_menu_of(program),
                                                 trace_to(program))) {
            ui::file_message_box(u, markup + "CCan't save the .MNU settings file...",
                                 path_of(program, ".MNU"));
        } else if (!config::write_colour_file(path_of(program, ".CLR"), colours_of(program),
                                              trace_to(program))) {
            ui::file_message_box(u, markup + "CCan't save the .CLR settings file...",
                                 path_of(program, ".CLR"));
        } else if (!config::write_panel_file(path_of(program, ".PAN"), panel_layouts_of(program),
                                             trace_to(program))) {
            ui::file_message_box(u, markup + "CCan't save the .PAN settings file...",
                                 path_of(program, ".PAN"));
        } else {
            ui::info_box(u, markup + "CSettings saved.", 400);
        }
    }
    ui::set_standard_function_keys(u);
}

}  // namespace

// A command-line choice wins, then option 21; a monochrome screen always
// takes the monochrome set.
void select_colour_set(MainProgram& program) {
    // Without a UI there is no video state to set.
    if (!program.ui)
        return;
    ui::VideoState& video = program.ui->video;
    // Worked cases: mode 3 with override 1 gives monochrome; mode 3 with override -1 and option 21
    // at zero gives colour. A negative override means no command-line choice.
    if (video.mode == 7)
        video.colour_selector = ui::kMonochromeSelector;
    else if (video.colour_override >= 0)
        video.colour_selector =
            video.colour_override != 0 ? ui::kMonochromeSelector : ui::kColourSelector;
    else
        video.colour_selector = program.option(lb::Option::ColourMode) != 0
                                    ? ui::kMonochromeSelector
                                    : ui::kColourSelector;
}

void install_settings_operations(Registry& ops, MainProgram& program) {
    // The lambda holds program by reference, so the registry must not outlive it. Without a UI the
    // command does nothing.
    ops.save_settings = [&program](const Command&) {
        if (program.ui)
            save_settings(program);
    };
    // The configuration and layout-editor commands fill their own entries in the same registry.
    install_configuration_operations(ops, program);
    install_layout_editor_operation(ops, program);
}

bool write_ini_now(MainProgram& program) {
    // Writes the .INI alone, after the same preparation the save command does.
    lb::copy_mirrored_to_options(program.mirrored, program.option_table().bytes().data());
    sync_panels_to_block(program);
    return config::write_ini_file(ini_path(program), ini_from_program(program), trace_to(program));
}

std::string settings_ini_path(const MainProgram& program) {
    return ini_path(program);
}

config::IniContents ini_from_program(const MainProgram& program) {
    config::IniContents contents;
    const int active = active_side(program);
    const auto places = string_places(active);
    for (size_t i = 0; i < places.size(); ++i)
        contents.strings[i] =
            std::string(lb::get_string(program.block, places[i].offset, places[i].size));
    // A panel inside a container keeps the container's path, so that the
    // next start opens it again.
    for (const auto& [string, side] : {std::pair{config::kActiveDirectory, active},
                                       std::pair{config::kOtherDirectory, 1 - active}}) {
        const std::string file(lb::get_string(program.block,
                                              lb::kContainerFileName[static_cast<size_t>(side)],
                                              lb::kContainerFileNameSize));
        std::string& dir = contents.strings[string];
        const std::string path = dir.empty() || dir.back() == '/' ? dir + file : dir + "/" + file;
        if (!file.empty() && !dir.empty() && path.size() < lb::kPanelDirectorySize)
            dir = path;
    }
    // The pause value comes from the UI when there is one, otherwise from the carried copy.
    contents.pause_value = program.ui ? program.ui->pause_value : program.carried.pause_value;
    const auto options = program.option_table().bytes();
    std::copy_n(options.begin(), contents.options.size(), contents.options.begin());
    std::copy_n(program.carried.drive_flags.begin(), contents.drive_flags.size(),
                contents.drive_flags.begin());
    const size_t count = std::min<size_t>(program.carried.history_count, config::kIniHistoryLimit);
    for (size_t i = 0; i < count; ++i)
        contents.history.emplace_back(lb::get_string(
            program.block, lb::kHistory + i * lb::kHistoryEntrySize, lb::kHistoryEntrySize));
    // When fewer lines than the limit are kept, the slot just after the last one is saved as
    // history_next.
    if (count < config::kIniHistoryLimit)
        contents.history_next = std::string(lb::get_string(
            program.block, lb::kHistory + count * lb::kHistoryEntrySize, lb::kHistoryEntrySize));
    // The position is clamped to the saved count, so it never points past the saved lines.
    contents.history_position =
        static_cast<uint8_t>(std::min<size_t>(program.carried.history_position, count));
    return contents;
}

void ini_to_program(const config::IniContents& contents, MainProgram& program) {
    const auto places = string_places(active_side(program));
    // The mount list is read once and serves both drive entries.
    const std::vector<platform::Drive> drives = platform::drive_list();
    for (size_t i = 0; i < places.size(); ++i) {
        std::string text = contents.strings[i];
        // A cut directory names another one: drop it instead.
        const bool directory = i == config::kActiveDirectory || i == config::kOtherDirectory;
        if (directory && text.size() >= places[i].size)
            text.clear();
        // The drive letter follows today's mount list, not the saved one.
        const bool drive = i == config::kActiveDrive || i == config::kOtherDrive;
        if (drive) {
            // This relies on each drive entry being followed directly by its directory. An empty
            // directory, one too long for the block, or one on no listed drive leaves the drive
            // empty.
            const std::string& dir = contents.strings[i + 1];
            const int index = dir.empty() || dir.size() >= lb::kPanelDirectorySize
                                  ? -1
                                  : platform::drive_of_path(drives, dir);
            text = index < 0 ? std::string()
                             : std::string(1, drives[static_cast<size_t>(index)].letter) + ":";
        }
        lb::put_string(program.block, places[i].offset, places[i].size, text);
    }
    // A saved path that names a file: the panel was inside that container;
    // the panel gets its directory, the start opens the file.
    for (size_t side = 0; side < 2; ++side) {
        const std::string path(
            lb::get_string(program.block, lb::kPanelDirectory[side], lb::kPanelDirectorySize));
        const size_t slash = path.rfind('/');
        struct stat st {};
        program.saved_containers[side].clear();
        // Only a path with a slash that names an existing regular file counts. For example,
        // "/data/disk.d64" gives directory "/data" and container "/data/disk.d64", and "/disk.d64"
        // gives directory "/". Clearing saved_containers first means a name from an earlier read
        // never survives.
        if (slash == std::string::npos || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        program.saved_containers[side] = path;
        lb::put_string(program.block, lb::kPanelDirectory[side], lb::kPanelDirectorySize,
                       slash == 0 ? "/" : path.substr(0, slash));
    }
    program.carried.pause_value = contents.pause_value;
    if (program.ui)
        program.ui->pause_value = contents.pause_value;
    auto options = program.option_table().bytes();
    // The file's options overwrite the start of the option table, for as many bytes as the file
    // holds.
    std::copy_n(contents.options.begin(), contents.options.size(), options.begin());
    std::copy_n(contents.drive_flags.begin(), contents.drive_flags.size(),
                program.carried.drive_flags.begin());
    const size_t count = std::min(contents.history.size(), config::kIniHistoryLimit);
    // Every slot up to the limit is written, and those past the file's lines are emptied, so no
    // old line survives. The count then goes to both the carried copy and the block's count byte.
    for (size_t i = 0; i < config::kIniHistoryLimit; ++i)
        lb::put_string(program.block, lb::kHistory + i * lb::kHistoryEntrySize,
                       lb::kHistoryEntrySize, i < count ? contents.history[i] : std::string());
    program.carried.history_count = static_cast<uint8_t>(count);
    program.block[lb::kHistoryCount] = static_cast<uint8_t>(count);
    program.carried.history_position =
        static_cast<uint8_t>(std::min<size_t>(contents.history_position, count));
}

void connect_settings_hooks(Registry& hooks) {
    hooks.read_settings_files = [](MainProgram& p) { return read_settings_files(p); };
    hooks.write_settings_files = [](MainProgram& p) { return write_settings_files(p); };
    // The box appears only with a UI. Its text comes from the problem totals that
    // read_settings_files stored.
    hooks.report_settings_files = [](MainProgram& p) {
        if (p.ui)
            ui::attention_box(*p.ui, config::load_problems_text(config::LoadProblems{
                                         p.settings_bad, p.settings_wrong_version}));
    };
}

}  // namespace vellum::main
