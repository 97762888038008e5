/*
 * Installs three operations into the Registry: the filter, panel setup and drive information. Each
 * works out its side with side_of when it is called. The filter and panel setup commands take a
 * snapshot of the current values and let a dialog edit a copy. They apply the copy only when the
 * dialog is confirmed, and the filter also only when something changed. They then write the
 * panels' filters into the settings block, reread the shown panels that need it and redraw. Drive
 * information shows a box built from the open container or from facts read about the host drive.
 */
#include "main/panel_settings_commands.h"

#include <algorithm>
#include <string>

#include "loader/settings_block.h"
#include "main/key_map.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_wiring.h"
#include "panels/drive_information.h"
#include "panels/filter_dialog.h"
#include "panels/format_options.h"
#include "panels/panel_commands.h"
#include "panels/panel_setup_dialog.h"
#include "ui/help_scope.h"
#include "ui/message_boxes.h"
#include "ui/ui.h"

namespace vellum::main {

namespace {

namespace lb = loader;

// The help topic stays set through a HelpTopicScope for the length of drive_information_command.
constexpr int kDriveInformationHelpTopic = 20;

int side_of(MainProgram& program, const Command& command) {
    return command.side == kActiveSide ? active_panel(program) : command.side;
}

// Any side other than 1 selects panel 0, so the index is always 0 or 1.
panels::Panel& panel_of(MainProgram& program, int side) {
    return panel_env(program).set.panels[static_cast<size_t>(side == 1 ? 1 : 0)];
}

// The filters live in the panels and, for the settings file and a restart,
// in the block.
void store_filters(MainProgram& program, int side) {
    const panels::Panel& panel = panel_of(program, side);
    // The same 0-or-1 index picks the block's slot for that side, and each filter is limited to
    // kFilterSize there.
    const auto s = static_cast<size_t>(side == 1 ? 1 : 0);
    lb::put_string(program.block, lb::kFileFilter[s], lb::kFilterSize, panel.file_filter);
    lb::put_string(program.block, lb::kDirectoryFilter[s], lb::kFilterSize, panel.directory_filter);
}

void filter_command(MainProgram& program, int side) {
    panels::PanelEnv& env = panel_env(program);
    panels::Panel& panel = panel_of(program, side);
    // The dialog edits a copy. A cancel, or values equal to the snapshot, return with nothing
    // applied, stored, reread or drawn.
    const panels::FilterValues before = panels::filter_values(panel, env.options, side);
    panels::FilterValues values = before;
    if (!panels::filter_dialog(*program.ui, values, side) || values == before) {
        return;
    }
    panels::apply_filter_values(values, panel, env.options, side);
    store_filters(program, side);
    if (panels::panel_shown(env, side)) {
        panels::reread_panel(env, side);
    }
    draw_all_panels(program);
}

void panel_setup_command(MainProgram& program, int side) {
    panels::PanelEnv& env = panel_env(program);
    panels::PanelSetupValues before;
    // options views the program's option bytes, so the copy back after the dialog writes the new
    // options straight into the program.
    const auto options = program.option_table().bytes();
    std::copy(options.begin(), options.end(), before.options.begin());
    // The filters of both panels go into the values whatever the side, because the dialog may
    // change either panel.
    for (size_t s = 0; s < 2; ++s) {
        before.file_filters[s] = env.set.panels[s].file_filter;
        before.directory_filters[s] = env.set.panels[s].directory_filter;
    }
    panels::PanelSetupValues values = before;
    if (!panels::panel_setup_dialog(*program.ui, values, side)) {
        return;
    }
    std::copy(values.options.begin(), values.options.end(), options.begin());
    unsigned all = 0;
    for (int s = 0; s < 2; ++s) {
        const auto at = static_cast<size_t>(s);
        env.set.panels[at].file_filter = values.file_filters[at];
        env.set.panels[at].directory_filter = values.directory_filters[at];
        store_filters(program, s);
        // changes is a bit set for this side: kSetupReadPanel rereads this side if it is shown.
        // all gathers both sides' bits, so a kSetupLayOut from either side lays out the whole
        // screen, and otherwise the panels are only drawn again.
        const unsigned changes = panels::panel_setup_changes(before, values, s);
        if ((changes & panels::kSetupReadPanel) != 0 && panels::panel_shown(env, s)) {
            panels::reread_panel(env, s);
        }
        all |= changes;
    }
    if ((all & panels::kSetupLayOut) != 0) {
        lay_out_all_panels(program);
        redraw_main_screen(program);
    } else {
        draw_all_panels(program);
    }
}

void drive_information_command(MainProgram& program, int side) {
    ui::Ui& u = *program.ui;
    const ui::HelpTopicScope help(u, kDriveInformationHelpTopic);
    panels::PanelEnv& env = panel_env(program);
    const panels::Panel& panel = panel_of(program, side);
    const char* title = side == 0 ? " Left Drive Information " : " Right Drive Information ";
    // A panel inside an image shows lines built from the container, using the environment's C64
    // name options.
    if (!panels::is_host_panel(panel)) {
        panels::drive_information_box(
            u, title, panels::container_lines(panel, panels::c64_name_options(env.options)));
        return;
    }
    panels::HostDriveFacts facts;
    // A nonzero result means the host drive could not be read. The box then names the panel's
    // drive letter, or 'C' when the panel has no drive set.
    if (panels::host_drive_facts(panel.directory, facts) != 0) {
        const char letter = panel.drive.empty() ? 'C' : panel.drive.front();
        ui::attention_box(u, std::string("\xF7"
                                         "CUnable to read drive ") +
                                 letter + ":");
        return;
    }
    panels::drive_information_box(u, title, panels::host_drive_lines(panel, facts));
}

}  // namespace

void install_panel_settings_operations(Registry& ops, MainProgram& program) {
    MainProgram& p = program;
    ops.filter = [&p](const Command& c) { filter_command(p, side_of(p, c)); };
    ops.panel_setup = [&p](const Command& c) { panel_setup_command(p, side_of(p, c)); };
    ops.drive_information = [&p](const Command& c) { drive_information_command(p, side_of(p, c)); };
}

}  // namespace vellum::main
