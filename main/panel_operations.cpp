/*
 * Puts the panel commands into the Registry as lambdas that keep a reference to the program, and
 * decides what Enter does. Each lambda calls a helper here or a panels:: function. A helper gets
 * the panel environment through panel_env, changes panels or options, then lays out and redraws
 * the screen or rereads the shown panels. Laying out always comes before drawing, because drawing
 * uses the panels' new places. open_or_execute chooses between running the command line and
 * opening the entry under the active panel's cursor. It also sends a plain file that is not a
 * container to open_host_file.
 */
#include "main/panel_operations.h"

#include <string>

#include "loader/settings_block.h"
#include "main/basic_petscii_operations.h"
#include "main/check_command.h"
#include "main/colour_editor_command.h"
#include "main/command_line_row.h"
#include "main/copy_command.h"
#include "main/directory_editor_command.h"
#include "main/disassemble_command.h"
#include "main/disk_editor_command.h"
#include "main/file_operations.h"
#include "main/file_tools_command.h"
#include "main/image_commands_command.h"
#include "main/image_label_command.h"
#include "main/key_map.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/open_file.h"
#include "main/panel_dialogs.h"
#include "main/panel_parts.h"
#include "main/panel_settings_commands.h"
#include "main/panel_wiring.h"
#include "main/quit_command.h"
#include "main/text_editor_command.h"
#include "main/undo_command.h"
#include "main/viewer_command.h"
#include "main/welcome_box.h"
#include "ops/create_image.h"
#include "ops/format_image.h"
#include "ops/image_dialogs.h"
#include "ops/make_directory.h"
#include "panels/containers.h"
#include "panels/drive_dialog.h"
#include "panels/drives.h"
#include "panels/format_options.h"
#include "panels/panel_commands.h"
#include "panels/panel_keys.h"
#include "platform/key_codes.h"
#include "ui/fkey_bar.h"
#include "ui/message_boxes.h"
#include "ui/ui.h"

namespace vellum::main {

namespace {

namespace pk = platform;

// A command aimed at kActiveSide acts on whichever panel is active when it runs; any other side
// value is passed on unchanged.
int side_of(MainProgram& program, const Command& command) {
    return command.side == kActiveSide ? active_panel(program) : command.side;
}

bool any_panel_shown(MainProgram& program) {
    return panel_shown(program, 0) || panel_shown(program, 1);
}

// This guards the commands that act on the cursor entry or on a selection, so they return early
// when the active panel is hidden or empty.
bool active_has_entries(MainProgram& program) {
    PanelParts& parts = panel_parts(program);
    const int side = parts.set.active;
    return panel_shown(program, side) &&
           panels::entry_count(parts.set.panels[static_cast<size_t>(side)]) > 0;
}

// Only leading spaces go; trailing ones stay, so "  dir " becomes "dir ". A line of nothing but
// spaces becomes an empty string, which lets Enter open the cursor entry.
std::string trimmed_command_line(const MainProgram& program) {
    const std::string line = command_line_text(program);
    const size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : line.substr(first);
}

// A new screen layout: the panels' places first, then everything drawn.
void relayout(MainProgram& program) {
    // The panels are placed from the screen's current columns and rows and the options, so this
    // also follows a change of screen size or of full-screen mode.
    lay_out_all_panels(program);
    redraw_main_screen(program);
}

// After a panel was switched on or off: the screen again, and the bar's area
// closed while no panel is shown.
void panels_switched(MainProgram& program) {
    relayout(program);
    if (!any_panel_shown(program)) {
        ui::close_function_key_bar(*program.ui);
        draw_command_line(program);
    }
}

// A hidden panel is not reread; it keeps its old listing until it is shown again.
void reread_if_shown(MainProgram& program, int side) {
    if (panel_shown(program, side)) {
        panels::reread_panel(panel_env(program), side);
    }
}

void select_or_deselect(MainProgram& program, uint16_t code) {
    panels::PanelEnv& env = panel_env(program);
    // An empty or hidden active panel returns before the block is read or written, so the stored
    // patterns stay as they were.
    if (!active_has_entries(program)) {
        return;
    }
    // The patterns live in the block, where they outlast a restart.
    env.set.select_patterns = std::string(
        loader::get_string(program.block, loader::kSelectPattern, loader::kSelectPatternSize));
    // The lambda holds the UI by reference for ask_patterns; select_command calls it with a title
    // and the pattern text that it may edit.
    ui::Ui& u = *program.ui;
    panels::select_command(env, code, [&u](std::string_view title, std::string& text) {
        return ask_patterns(u, title, text);
    });
    // Whatever select_command left in select_patterns is written back, limited to
    // kSelectPatternSize, so the next select or deselect starts from it.
    loader::put_string(program.block, loader::kSelectPattern, loader::kSelectPatternSize,
                       env.set.select_patterns);
}

void mini_status(MainProgram& program) {
    panels::PanelEnv& env = panel_env(program);
    // The dialog starts on the current setting, taken from the options; a result of 0 leaves the
    // options and the screen untouched.
    const int choice = mini_status_dialog(*program.ui, panels::mini_status_preselect(env.options));
    if (choice == 0) {
        return;
    }
    panels::apply_mini_status(env.options, choice);
    relayout(program);
}

void toggle_full_screen(MainProgram& program) {
    // full refers into the option table, so the flip is written there: any nonzero value becomes 0
    // and 0 becomes 1.
    uint8_t& full = program.option_table()[loader::Option::FullScreen];
    full = full != 0 ? 0 : 1;
    relayout(program);
}

void switch_panel(MainProgram& program) {
    PanelParts& parts = panel_parts(program);
    // For sides 0 and 1, other is 1 or 0. When that panel is hidden, Tab leaves the active panel
    // as it was.
    const int other = 1 - parts.set.active;
    if (panel_shown(program, other)) {
        parts.set.active = other;
    }
}

void panel_on_off(MainProgram& program, int side) {
    panels::PanelEnv& env = panel_env(program);
    // Only a true result from toggle_panel rereads the side, but panels_switched always runs,
    // because the layout changes either way.
    if (panels::toggle_panel(env, side)) {
        reread_if_shown(program, side);
    }
    panels_switched(program);
}

void all_panels_on_off(MainProgram& program) {
    panels::PanelEnv& env = panel_env(program);
    panels::toggle_all_panels(env);
    for (int side = 0; side < 2; ++side) {
        reread_if_shown(program, side);
    }
    panels_switched(program);
}

void change_drive(MainProgram& program, int side) {
    panels::PanelEnv& env = panel_env(program);
    // A negative result from the dialog means no drive was chosen, so the screen is left as it is.
    if (panels::change_drive_dialog(*program.ui, env, side) >= 0) {
        relayout(program);
    }
}

void panel_height(MainProgram& program, uint16_t code) {
    panels::PanelEnv& env = panel_env(program);
    const auto& s = ui::screen(*program.ui);
    // The key's effect is worked out against the screen's size; only a redraw follows, with no
    // separate relayout.
    panels::panel_height_key(env, code, s.cols(), s.rows());
    redraw_main_screen(program);
}

void go_up(MainProgram& program, bool to_root) {
    panels::PanelEnv& env = panel_env(program);
    // On a hidden active panel, both going up and going to the root do nothing.
    if (!panel_shown(program, env.set.active)) {
        return;
    }
    if (to_root) {
        panels::go_to_root(env, env.set.active);
    } else {
        panels::go_up_one_level(env, env.set.active);
    }
}

void reread_both(MainProgram& program) {
    for (int side = 0; side < 2; ++side) {
        reread_if_shown(program, side);
    }
}

// F12: a new image in the active panel's directory.
void create_image_command(MainProgram& program) {
    panels::PanelEnv& env = panel_env(program);
    const panels::Panel& panel = env.set.panels[static_cast<size_t>(env.set.active)];
    // The prompter shows the formats' questions and messages through the UI and the environment's
    // box prompter.
    ops::ScreenImagePrompter prompter(*program.ui, env.prompter);
    // The new image goes into the directory the active panel lists. The option table and a random
    // source are passed to the dialog. Both shown panels are reread only when an image was really
    // created.
    const ops::CreateDialogOutcome outcome = ops::create_image_dialog(
        *program.ui, program.option_table(), panel.directory, prompter, ops::default_random());
    if (outcome.created) {
        reread_both(program);
    }
}

// Shift-F1: the image (or D81 sub-directory) the active panel shows.
void format_image_command(MainProgram& program) {
    panels::PanelEnv& env = panel_env(program);
    if (!panel_shown(program, env.set.active)) {
        return;
    }
    const panels::Panel& panel = env.set.panels[static_cast<size_t>(env.set.active)];
    ops::ScreenImagePrompter prompter(*program.ui, env.prompter);
    // A panel that lists a host directory rather than an image's contents gets a message, and
    // nothing is formatted.
    if (panels::is_host_panel(panel)) {
        prompter.message("", {"\xF7"
                              "CFORMAT doesn't work on this type of image file."});
        return;
    }
    ops::FormatTarget target;
    // The file to format is the panel's directory joined with the open container's file name,
    // together with its container type and the open image.
    target.file = panels::join_path(panel.directory, panel.container_file);
    target.container_type = panel.container_type;
    target.image = panel.image;
    const loader::OptionTable options = program.option_table();
    // The Pattern4B01 option is passed as a flag; undo goes to the environment's undo.
    const ops::FormatResult result = ops::format_image(target, panels::disk_options(options),
                                                       options[loader::Option::Pattern4B01] != 0,
                                                       prompter, panel_env(program).undo);
    // Both panels are reread after a finished or a failed format; any other result leaves them as
    // they are.
    if (result == ops::FormatResult::kDone || result == ops::FormatResult::kFailed) {
        reread_both(program);
    }
}

// F7: a DOS directory, or a D81 sub-directory.
void make_directory_command(MainProgram& program) {
    panels::PanelEnv& env = panel_env(program);
    if (!panel_shown(program, env.set.active)) {
        return;
    }
    const panels::Panel& panel = env.set.panels[static_cast<size_t>(env.set.active)];
    ops::ScreenImagePrompter prompter(*program.ui, env.prompter);
    const loader::OptionTable options = program.option_table();
    // Three cases follow. A host panel gets a DOS directory, a D81 image gets a sub-directory and
    // a D2M image gets a message. Any other image type gets a message as well.
    if (panels::is_host_panel(panel)) {
        formats::NameRequest request;
        request.title = " Create New DOS Directory ";
        request.lines = {"Enter new directory name..."};
        // The name box starts with "newdir" and allows up to 64 characters as a host name; an
        // empty answer counts as a cancel.
        request.name = "newdir";
        request.max_length = 64;
        request.host_name = true;
        const formats::NameAnswer answer = prompter.ask_name(request);
        if (answer.cancelled || answer.name.empty()) {
            return;
        }
        // A nonzero error shows a box with the full path that could not be made, and no panel is
        // reread.
        if (const int error = ops::make_dos_directory(panel.directory, answer.name); error != 0) {
            ui::file_message_box(*program.ui,
                                 "\xF7"
                                 "CCan't create the directory.",
                                 panels::join_path(panel.directory, answer.name));
            return;
        }
        reread_both(program);
        return;
    }
    if (panel.container_type == formats::kContainerD81) {
        // The sub-directory is made inside the image file that the panel has open, with disk
        // options, a random source and undo. Only kDone rereads the panels.
        const ops::SubdirOutcome outcome = ops::make_subdirectory(
            panels::join_path(panel.directory, panel.container_file), panel.image,
            panels::disk_options(options), prompter, ops::default_random(), env.undo);
        if (outcome.result == ops::SubdirResult::kDone) {
            reread_both(program);
        }
        return;
    }
    if (panel.container_type == formats::kContainerD2m) {
        prompter.message("", {"\xF7"
                              "CCan't create directories or partitions on D2M images yet."});
        return;
    }
    prompter.message("", {"\xF7"
                          "CCan't create directories in this image type."});
}

}  // namespace

void open_or_execute(MainProgram& program, uint16_t code) {
    // The open-entry code and the Right key always open and never run the command line. For every
    // other code, the command line is first written back with its leading spaces removed.
    const bool always_open = code == kCodeOpenEntry || code == pk::kKeyRight;
    if (!always_open) {
        set_command_line_text(program, trimmed_command_line(program));
    }
    // For example, Enter with "  " on the line gives an empty line, so the entry is opened when
    // the active panel has entries; with "dir" typed, the line is run instead.
    const bool open =
        always_open || (command_line_text(program).empty() && active_has_entries(program));
    if (!open) {
        execute_command_line(program, code);
        return;
    }
    panels::PanelEnv& env = panel_env(program);
    // This check matters for the always-open codes, which reach here without the entry test above.
    if (!active_has_entries(program)) {
        return;
    }
    const int side = env.set.active;
    // Any result other than kNotContainer means open_entry dealt with the entry. Right stops here
    // too, so it never hands a plain file to open_host_file.
    if (panels::open_entry(env, side) != panels::OpenResult::kNotContainer ||
        code == pk::kKeyRight) {
        return;
    }
    const panels::Panel& panel = env.set.panels[static_cast<size_t>(side)];
    // The file under the cursor is named with its full path and passed on with the original code.
    open_host_file(program, panels::full_entry_name(panel, panels::cursor_entry(panel)), code);
}

void install_panel_operations(Registry& ops, MainProgram& program) {
    MainProgram& p = program;
    // Each lambda captures p by reference, and none copies the program.
    ops.lay_out_panels = [&p](const Command&) { relayout(p); };
    ops.toggle_full_screen = [&p](const Command&) { toggle_full_screen(p); };
    ops.set_sort_order = [&p](const Command& c) { panels::sort_command(panel_env(p), c.code); };
    // The reverse sort shares the sort function, and the Command's code tells the two apart. The
    // copy takes the function held at this point, so set_sort_order must be assigned first; the
    // same holds for deselect_group and toggle_tag below.
    ops.set_reverse_sort = ops.set_sort_order;
    ops.mini_status = [&p](const Command&) { mini_status(p); };
    ops.all_panels_on_off = [&p](const Command&) { all_panels_on_off(p); };
    // The side comes from the command, so a reread can aim at the active panel or at a fixed side;
    // a hidden panel is not reread.
    ops.reread_panel = [&p](const Command& c) {
        const int side = side_of(p, c);
        if (panel_shown(p, side)) {
            panels::reread_panel(panel_env(p), side);
        }
    };
    // Swapping moves the panels, so the whole screen is laid out again and drawn.
    ops.swap_panels = [&p](const Command&) {
        panels::swap_panels(panel_env(p));
        relayout(p);
    };
    ops.go_to_root = [&p](const Command&) { go_up(p, true); };
    ops.go_up_one_level = [&p](const Command&) { go_up(p, false); };
    ops.open_or_execute = [&p](const Command& c) { open_or_execute(p, c.code); };
    ops.switch_panel = [&p](const Command&) { switch_panel(p); };
    ops.invert_selection = [&p](const Command& c) {
        if (active_has_entries(p)) {
            panels::invert_command(panel_env(p), c.code);
        }
    };
    ops.select_group = [&p](const Command& c) { select_or_deselect(p, c.code); };
    ops.deselect_group = ops.select_group;
    ops.quit = [&p](const Command&) { quit_command(p); };
    ops.panel_on_off = [&p](const Command& c) { panel_on_off(p, c.side); };
    ops.change_drive = [&p](const Command& c) { change_drive(p, c.side); };
    ops.panel_height = [&p](const Command& c) { panel_height(p, c.code); };
    // The command line is drawn again after the welcome box closes.
    ops.welcome_box = [&p](const Command&) {
        welcome_box(p);
        draw_command_line(p);
    };
    ops.move_cursor = [&p](const Command& c) { panels::panel_file_key(panel_env(p), c.code); };
    ops.toggle_tag = ops.move_cursor;
    ops.create_image = [&p](const Command&) { create_image_command(p); };
    ops.format_image = [&p](const Command&) { format_image_command(p); };
    ops.check_image = [&p](const Command&) { check_command(p); };
    ops.make_directory = [&p](const Command&) { make_directory_command(p); };
    ops.convert_files = [&p](const Command&) { convert_panel_files(p, kConvertCode); };
    ops.copy_files = [&p](const Command&) { copy_or_move(p, kCopyCode); };
    ops.move_files = [&p](const Command&) { copy_or_move(p, kMoveCode); };
    // These three entries are redraw hooks called with no Command.
    ops.redraw_command_line = [&p]() { draw_command_line(p); };
    ops.redraw_header = [&p]() { draw_header(p); };
    ops.draw_main_screen = [&p]() { redraw_main_screen(p); };
    // The other command groups are installed into the same registry after the panel commands.
    install_file_operations(ops, p);
    install_viewer_operations(ops, p);
    install_basic_petscii_operations(ops, p);
    install_text_editor_operations(ops, p);
    install_file_tool_operations(ops, p);
    install_disk_editor_operations(ops, p);
    install_directory_editor_operations(ops, p);
    install_disassemble_operation(ops, p);
    install_colour_editor_operation(ops, p);
    install_image_command_operations(ops, p);
    install_image_label_operations(ops, p);
    install_undo_operations(ops, p);
    install_panel_settings_operations(ops, p);
}

}  // namespace vellum::main
