/*
 * Swaps the names of two files in the active panel. swap_pair picks exactly two entries. On a host
 * panel ops::swap_host_names renames them on disk. In an image, run_disk_editor opens the target
 * and swap_slot_names writes each slot's name bytes over the other's in the directory sectors,
 * then saves or abandons the target's changes. find_directory_slot, also used by other commands,
 * matches a panel entry to a directory row. Both paths end by rereading the shown panels and
 * redrawing.
 */
#include "main/image_commands_command.h"

#include <cstring>
#include <string>
#include <vector>

#include "editors/directory_editor_table.h"
#include "editors/editor_target.h"
#include "formats/cbm_layout.h"
#include "main/disk_editor_command.h"
#include "main/key_map.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "ops/swap_names.h"
#include "panels/cursor.h"
#include "panels/format_options.h"
#include "panels/panel.h"
#include "panels/panel_commands.h"
#include "ui/ui.h"

namespace vellum::main {

namespace {

// Swap names has no menu item of its own: a topic of ours.
constexpr int kSwapNamesHelpTopic = 147;
constexpr char kTraceModule[] = "Tools";

// Shows one line in a message box with an empty title; the text follows a fixed prefix.
void say(panels::PanelEnv& env, const std::string& text) {
    env.prompter.message("", {"\xF7"
                              "C" +
                              text});
}

// A file here is anything that is neither a directory nor the parent entry.
bool is_file_entry(const panels::PanelEntry& e) {
    return !panels::is_directory_entry(e) && !panels::is_parent_entry(e);
}

// Exactly two entries: two tagged, or one tagged and the cursor entry.
std::vector<int> swap_pair(const panels::Panel& panel) {
    std::vector<int> rows;
    // Rows are 1-based panel entry numbers; a tagged parent entry is never counted.
    for (int n = 1; n <= panels::entry_count(panel); ++n) {
        const panels::PanelEntry& e = panels::entry_at(panel, n);
        if (e.tag == panels::kTagged && !panels::is_parent_entry(e)) {
            rows.push_back(n);
        }
    }
    // A single tag is completed by the cursor entry unless there is no cursor entry (0), it is the
    // tagged row itself, or it is the parent entry. For example, tag 3 with the cursor on 5 gives
    // {3, 5}; with the cursor on 3 the pair stays incomplete.
    if (rows.size() == 1) {
        const int cursor = panels::cursor_entry(panel);
        if (cursor > 0 && cursor != rows[0] &&
            !panels::is_parent_entry(panels::entry_at(panel, cursor))) {
            rows.push_back(cursor);
        }
    }
    // None, one or three and more rows all give an empty result, which the caller reports as a
    // request to tag two files.
    if (rows.size() != 2) {
        return {};
    }
    return rows;
}

// The 16 name bytes of two slots exchanged through the journal; a failed
// write puts every byte back.
void swap_slot_names(editors::EditorTarget& target, panels::PanelEnv& env,
                     const panels::PanelEntry& a, const panels::PanelEntry& b) {
    namespace de = formats::dir_entry;
    editors::read_target_bam(target, env.buffer, panels::disk_options(env.options), env.prompter);
    editors::DirectoryTable table;
    if (editors::load_directory_table(target.io(), target.image(), table) !=
        editors::DirectoryLoad::kLoaded) {
        say(env, "The directory of this image is damaged.");
        return;
    }
    // Both slots are looked up before the write-protect check, so a missing file is reported even
    // on a protected image.
    const int first = find_directory_slot(table, a);
    const int second = find_directory_slot(table, b);
    if (first < 0 || second < 0) {
        say(env, "The files were not found in the directory.");
        return;
    }
    if (target.read_only()) {
        say(env, "This image is write protected.");
        return;
    }
    // rows[i] receives the name of others[i]. The names come from table.rows, which was loaded
    // before either write, so the second write still takes the first slot's old name.
    const int rows[2] = {first, second};
    const int others[2] = {second, first};
    bool ok = true;
    for (int i = 0; i < 2 && ok; ++i) {
        const formats::BlockPos at =
            table.chain[static_cast<std::size_t>(rows[i] / formats::kSlotsPerSector)];
        formats::SectorBuffer sector;
        ok = formats::read_sector(target.io(), target.image(), sector, at.track, at.sector) == 0;
        if (!ok) {
            break;
        }
        const std::size_t slot = static_cast<std::size_t>(rows[i] % formats::kSlotsPerSector) *
                                 formats::kDirectoryEntrySize;
        const editors::DirectoryRow& from = table.rows[static_cast<std::size_t>(others[i])];
        // Only the kNameLength name bytes are copied; type and start block stay, so each file
        // keeps its data under the other's name.
        std::memcpy(sector.data.data() + slot + de::kName, from.data() + de::kName,
                    de::kNameLength);
        ok = formats::write_sector(target.io(), target.image(), at.track, at.sector, sector.data) ==
             0;
    }
    // A failed read or write abandons every change made through the target, including a first slot
    // already written.
    if (!ok) {
        target.abandon_changes();
        env.prompter.message("", editors::write_failed_lines(target.path()));
        return;
    }
    // A failed save is only reported; the directory was already updated in the target.
    if (target.save_changes() != 0) {
        env.prompter.message("", editors::write_failed_lines(target.path()));
    }
}

void swap_names_command(MainProgram& program) {
    panels::PanelEnv& env = panel_env(program);
    // The command does nothing while the active panel is hidden.
    if (!panel_shown(program, env.set.active)) {
        return;
    }
    program.ui->help = ui::HelpContext{kSwapNamesHelpTopic, 0};
    ui::trace(*program.ui, -1, "Swap names", kTraceModule);
    panels::Panel& panel = env.set.panels[static_cast<std::size_t>(env.set.active)];
    const std::vector<int> pair = swap_pair(panel);
    if (pair.empty()) {
        say(env, "Tag two files to swap their names.");
        return;
    }
    if (panels::is_host_panel(panel)) {
        // Host panels pass full entry names; directories are not rejected here. A nonzero result
        // is an error number shown through strerror.
        const int e = ops::swap_host_names(panel.directory, panels::full_entry_name(panel, pair[0]),
                                           panels::full_entry_name(panel, pair[1]));
        if (e != 0) {
            say(env, "Can't swap the names: " + std::string(std::strerror(e)) + ".");
        }
        // The panels are reread after a failure too, since either rename may have happened.
        reread_shown_panels(program);
        redraw_main_screen(program);
        return;
    }
    const panels::PanelEntry a = panels::entry_at(panel, pair[0]);
    const panels::PanelEntry b = panels::entry_at(panel, pair[1]);
    // In an image only files can be swapped; this check runs after the host branch.
    if (!is_file_entry(a) || !is_file_entry(b)) {
        say(env, "Tag two files to swap their names.");
        return;
    }
    // The lambda holds references to the local a and b, so it must not be kept past this call.
    run_disk_editor(program, editors::TargetKind::kDirectoryEditor, "swapped two names",
                    [&a, &b](editors::EditorTarget& target, panels::PanelEnv& e) {
                        swap_slot_names(target, e, a, b);
                    });
    reread_shown_panels(program);
    redraw_main_screen(program);
}

}  // namespace

int find_directory_slot(const editors::DirectoryTable& table, const panels::PanelEntry& entry) {
    namespace de = formats::dir_entry;
    const int used = static_cast<int>(table.chain.size()) * formats::kSlotsPerSector;
    // Only rows inside the sectors of the chain are searched, bounded also by rows.size(). A type
    // byte of 0 marks an empty slot. The first row whose start track, start sector and name all
    // match is returned.
    for (int r = 0; r < used && r < static_cast<int>(table.rows.size()); ++r) {
        const editors::DirectoryRow& row = table.rows[static_cast<std::size_t>(r)];
        if (row[de::kType] != 0 && row[de::kFirstTrack] == entry.track &&
            row[de::kFirstSector] == entry.sector &&
            ops::slot_name_matches(row.data() + de::kName, entry.name_view())) {
            return r;
        }
    }
    return -1;
}

void install_image_command_operations(Registry& ops, MainProgram& program) {
    MainProgram& p = program;
    // The lambda holds the program by reference.
    ops.swap_names = [&p](const Command&) { swap_names_command(p); };
}

}  // namespace vellum::main
