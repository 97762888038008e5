/*
 * Connects the configuration dialog to the running program. config_values_of gathers into one
 * value set the option bytes, the mirrored values, the external command strings and filters from
 * the block, the copy log path, the double-click setting and the disassembler choices.
 * take_config_values writes a set back to the same places. run_configuration gives the dialog a
 * hook that stores and saves values to the INI file. Only when the dialog is accepted does it take
 * the values, apply mouse and keyboard settings, and pass the dialog's change flags to
 * apply_configuration_changes, which redraws, rereads or toggles parts of the screen in a fixed
 * order through the registry.
 */
#include "main/configuration_command.h"

#include <algorithm>

#include "loader/settings_block.h"
#include "main/key_map.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "main/settings_wiring.h"
#include "panels/panel_commands.h"
#include "panels/tags.h"
#include "ui/clock.h"
#include "ui/events.h"
#include "ui/help_scope.h"
#include "ui/mouse.h"
#include "ui/screen_services.h"
#include "ui/ui.h"

namespace vellum::main {

namespace {

namespace lb = loader;

constexpr int kConfigurationHelpTopic = 9;

// The disassembler's choices have no place in the block: they last while
// the program runs.
constexpr std::array<size_t, 3> kExternalCommands = {lb::kTextEditorCommand, lb::kHexEditorCommand,
                                                     lb::kFileViewerCommand};

// Reads the fixed-size string field of size bytes at offset at in the block.
std::string block_string(const MainProgram& program, size_t at, size_t size) {
    return std::string(lb::get_string(program.block, at, size));
}

// An operation not installed in the registry is skipped without error; otherwise it receives code
// as its command.
void call(const Operation& op, uint16_t code) {
    if (op)
        op(Command{code});
}

void reread_configured_panels(MainProgram& program) {
    panels::PanelEnv& env = panel_env(program);
    // The dialog changes the filters in the block (Restore Defaults empties them).
    for (size_t side = 0; side < 2; ++side) {
        env.set.panels[side].file_filter =
            block_string(program, lb::kFileFilter[side], lb::kFilterSize);
        env.set.panels[side].directory_filter =
            block_string(program, lb::kDirectoryFilter[side], lb::kFilterSize);
    }
    for (int side = 0; side < 2; ++side) {
        if (!panel_shown(program, side))
            continue;
        // Only the left panel's selections are cleared before its reread; the right panel keeps
        // its tags.
        if (side == 0)
            panels::clear_selections(env.set.panels[0]);
        panels::reread_panel(env, side);
    }
    // Drawn once, after both rereads.
    draw_all_panels(program);
}

void redraw_everything(MainProgram& program, Registry& ops) {
    lay_out_all_panels(program);
    // The registry's main-screen drawer is preferred; redraw_main_screen is used when none is
    // installed.
    if (ops.draw_main_screen)
        ops.draw_main_screen();
    else
        redraw_main_screen(program);
}

void run_configuration(MainProgram& program, Registry& ops) {
    ui::Ui& u = *program.ui;
    config::ConfigValues values = config_values_of(program);
    config::ConfigHooks hooks;
    hooks.screen_rows = u.video.rows;
    hooks.ini_path = settings_ini_path(program);
    // Captures program by reference, so a save from inside the dialog stores the values in the
    // program before writing, even if the dialog is then cancelled.
    hooks.save_ini = [&program](const config::ConfigValues& v) {
        take_config_values(v, program);
        return write_ini_now(program);
    };
    config::ConfigOutcome outcome;
    {
        // The help topic lasts only while the dialog is open and ends at the closing brace.
        const ui::HelpTopicScope help(u, kConfigurationHelpTopic);
        outcome = config::configuration_dialog(u, values, hooks);
    }
    // On cancel, options, block and screen stay as they were, apart from what the save hook
    // already stored.
    if (!outcome.accepted)
        return;
    take_config_values(values, program);
    ui::set_mouse_speed(u);
    int delay = program.mirrored.repeat_delay;
    int rate = program.mirrored.repeat_rate;
    // A delay above 3 is passed as 2 and a rate above 31 as 16. A stored delay of 5 and rate of 40
    // become 2 and 16, while 3 and 31 pass unchanged.
    ui::set_keyboard_repeat(u, delay > 3 ? 2 : delay, rate > 31 ? 16 : rate);
    apply_configuration_changes(program, ops, outcome.flags);
}

}  // namespace

config::ConfigValues config_values_of(const MainProgram& program) {
    config::ConfigValues v;
    const auto options = program.option_table().bytes();
    // Copies only as many option bytes as the value set holds, starting from the table's first
    // byte.
    std::copy_n(options.begin(), v.options.size(), v.options.begin());
    v.mirrored = program.mirrored;
    for (size_t i = 0; i < kExternalCommands.size(); ++i)
        v.external_commands[i] =
            block_string(program, kExternalCommands[i], lb::kExternalCommandSize);
    for (size_t side = 0; side < 2; ++side) {
        v.file_filters[side] = block_string(program, lb::kFileFilter[side], lb::kFilterSize);
        v.directory_filters[side] =
            block_string(program, lb::kDirectoryFilter[side], lb::kFilterSize);
    }
    v.copy_log_path = program.copy_log_path;
    // Without an interface the double-click setting reads as 0.
    v.double_click = program.ui ? static_cast<uint8_t>(program.ui->mouse.double_click) : 0;
    const DisassemblerChoices& d = program.tools.disassembler;
    v.disassembly_start = d.start;
    v.skip_load_address = d.skip_load_address;
    v.illegal_opcodes = d.illegal_opcodes;
    return v;
}

void take_config_values(const config::ConfigValues& v, MainProgram& program) {
    auto options = program.option_table().bytes();
    std::copy(v.options.begin(), v.options.end(), options.begin());
    program.mirrored = v.mirrored;
    // The mirrored values are written after the dialog's option bytes, so where both cover a byte
    // the mirrored value is the one kept.
    lb::copy_mirrored_to_options(program.mirrored, options.data());
    for (size_t i = 0; i < kExternalCommands.size(); ++i)
        lb::put_string(program.block, kExternalCommands[i], lb::kExternalCommandSize,
                       v.external_commands[i]);
    for (size_t side = 0; side < 2; ++side) {
        lb::put_string(program.block, lb::kFileFilter[side], lb::kFilterSize, v.file_filters[side]);
        lb::put_string(program.block, lb::kDirectoryFilter[side], lb::kFilterSize,
                       v.directory_filters[side]);
    }
    program.copy_log_path = v.copy_log_path;
    if (program.ui)
        program.ui->mouse.double_click = std::min<int>(v.double_click, 3);
    program.tools.disassembler = {v.disassembly_start, v.skip_load_address, v.illegal_opcodes};
}

void apply_configuration_changes(MainProgram& program, Registry& ops, uint16_t flags) {
    if (!program.ui)
        return;
    ui::Ui& u = *program.ui;
    // Each flag is tested in turn in this order, so several changes from one dialog run all take
    // effect, one after another.
    if (flags & config::kChangeScrollBars)
        draw_all_panels(program);
    // The dialog's windows are closed by now: the screen is drawn anew.
    if (flags & config::kChangeStatusLines)
        redraw_everything(program, ops);
    if (flags & config::kChangeKeyBar)
        call(ops.toggle_key_bar, kCodeKeyBar);
    if (flags & config::kChangeFullScreen)
        call(ops.toggle_full_screen, kCodeFullScreen);
    if (flags & config::kChangePanelHeight)
        call(ops.lay_out_panels, kCodeLayOutPanels);
    if (flags & config::kChangeReadPanels)
        reread_configured_panels(program);
    if (flags & config::kChangePanelDisplay)
        draw_all_panels(program);
    if (flags & config::kChangeColourMode) {
        select_colour_set(program);
        ui::update_all_window_colours(u);
    }
    // Comes after the colour set is chosen, so its full redraw serves both changes.
    if (flags & config::kChangeScreenHeight) {
        ui::change_screen_height(u, program.option(lb::Option::ScreenRows));
        redraw_everything(program, ops);
    }
    // A colour change alone needs its own full redraw; when the height also changed, the redraw
    // above already covered it.
    if ((flags & config::kChangeColourMode) && !(flags & config::kChangeScreenHeight))
        redraw_everything(program, ops);
    if (flags & config::kChangeClock) {
        if (program.mirrored.clock_shown != 0)
            ui::clock_on(u);
        else
            ui::clock_off(u);
        if (ops.redraw_header)
            ops.redraw_header();
        // Resetting the last drawn value makes draw_clock draw even when the shown time has not
        // changed.
        u.clock.last_drawn = -1;
        ui::draw_clock(u);
    }
    if (flags & config::kChangePathPrompt)
        call(ops.toggle_path_prompt, kCodePathPrompt);
    if (flags & config::kChangeTallCursor)
        call(ops.toggle_tall_cursor, kCodeTallCursor);
    if (flags & config::kChangeShowMode)
        call(ops.toggle_video_mode_text, kCodeVideoModeText);
}

void run_editor_configuration(MainProgram& program) {
    if (!program.ui)
        return;
    config::ConfigValues values = config_values_of(program);
    const uint16_t answer = config::run_configuration_page(*program.ui, config::kEditorsViewersArea,
                                                           values, " Editor Config ");
    // Only the answer 'O' keeps the edits; any other answer drops them.
    if (answer == 'O')
        take_config_values(values, program);
}

void install_configuration_operations(Registry& ops, MainProgram& program) {
    // Holds program and ops by reference, so both must outlive this registry entry.
    ops.configuration = [&program, &ops](const Command&) {
        if (program.ui)
            run_configuration(program, ops);
    };
}

}  // namespace vellum::main
