/*
 * Draws the main screen's command line and runs what is typed on it. draw_command_line cuts the
 * line's UTF-8 bytes into one CP437 cell per character, keeps a horizontal scroll so the cursor's
 * cell stays visible, and places the cursor; type_character inserts the typed bytes at the cursor.
 * execute_command_line trims the line, records it, handles exit and cd, then hands the screen over
 * and either saves the carried state and exits for the loader, or runs the line through the shell
 * in place and restores the screen with return_from_command. cursor_index counts bytes, while
 * horizontal_scroll and the cursor's column count cells, so each draw converts between the two.
 */
#include "main/command_line_row.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "loader/settings_block.h"
#include "main/change_directory.h"
#include "main/command_line_keys.h"
#include "main/command_screen.h"
#include "main/exit_routine.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_wiring.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/process.h"
#include "ui/clock.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/message_boxes.h"
#include "ui/mouse.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/window.h"

namespace vellum::main {

namespace {

constexpr int kCommandLineColour = 61;
constexpr int kPauseColour = 12;
// A directory longer than this many bytes is shortened in the prompt by prompt_text.
constexpr size_t kLongDirectory = 36;

bool continuation_byte(char c) {
    // A UTF-8 continuation byte has 10 in its top two bits; for example 0xA9 & 0xC0 is 0x80, while
    // an ASCII byte or a lead byte gives something else.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The line cut into its characters, each as the one CP437 cell it shows as.
std::vector<std::string> line_cells(const std::string& line) {
    std::vector<std::string> cells;
    // Each character is a lead byte plus the continuation bytes after it; a character the
    // conversion yields nothing for shows as "?", and only the first converted byte is kept so
    // each character fills exactly one cell.
    for (size_t i = 0; i < line.size();) {
        size_t end = i + 1;
        while (end < line.size() && continuation_byte(line[end]))
            ++end;
        const std::string shown =
            platform::utf8_to_cp437(std::string_view(line).substr(i, end - i));
        cells.push_back(shown.empty() ? std::string("?") : shown.substr(0, 1));
        i = end;
    }
    return cells;
}

// The character a byte index falls in.
int cell_of_byte(const std::string& line, int byte) {
    // Counts the lead bytes before `byte`, capped at the line's end; for "é" (two bytes) then "a",
    // byte 2 gives cell 1.
    int cell = 0;
    for (int i = 0; i < byte && i < static_cast<int>(line.size()); ++i)
        if (!continuation_byte(line[static_cast<size_t>(i)]))
            ++cell;
    return cell;
}

bool is_exit_word(const std::string& line) {
    // Only the four letters with nothing else count, case ignored: "EXIT" matches, "exit " with a
    // trailing space does not.
    if (line.size() != 4)
        return false;
    std::string lower = line;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "exit";
}

// The loader runs the command in the directory it reads from the block; a
// path cut to the block's area would send the command somewhere else.
bool active_directory_fits_block(const MainProgram& program) {
    const int side = active_panel(program);
    const auto dir = loader::get_string(program.block, loader::kPanelDirectory[side],
                                        loader::kPanelDirectorySize);
    // The string read back is at most the area's size, so a directory filling the area fails this
    // test; one byte has to stay free.
    return dir.size() + 1 < loader::kPanelDirectorySize;
}

// The command's output stays on the host screen; the full screen comes back.
// On a terminal the host screen shows the prompt and the command above its
// output, as the commands' screen does.
void show_command_on_host(MainProgram& program, const std::string& line) {
    if (program.console->is_headless())
        return;
    std::fputs((prompt_text(program) + line + "\r\n").c_str(), stdout);
}

// Never returns: the state goes into the block, files are closed and std::_Exit ends the process
// without running destructors or atexit handlers.
void leave_for_loader(MainProgram& program, const std::string& line, uint16_t key) {
    ui::Ui& u = *program.ui;
    ui::trace(u, -1, "Record global variables before shell", "Process");
    if (program.registry.collect_carried)
        program.registry.collect_carried(program);
    loader::CarriedState& c = program.carried;
    c.active_panel = static_cast<uint8_t>(active_panel(program));
    c.pending_key = key;
    // Mouse positions are clamped so they fit the carried state's single bytes.
    c.mouse_column = static_cast<uint8_t>(std::clamp(u.mouse.col, 0, 255));
    c.mouse_row = static_cast<uint8_t>(std::clamp(u.mouse.row, 0, 255));
    c.pause_value = u.pause_value;
    c.trace_active = program.trace.on() ? 1 : 0;
    c.long_names_detected = program.long_names_detected ? 1 : 0;
    loader::save_for_shell_exit(program.block, c, program.mirrored);
    carry_command_screen(program);
    ui::trace(u, -1, "Exiting program to shell", "Process");
    ui::trace(u, -1, "...", "");
    program.files.close_all_files();
    program.console->suspend();
    show_command_on_host(program, line);
    std::fflush(stdout);
    std::_Exit(0);
}

// The screen and the panels back after a command or program that ran in
// place; `may_pause` for a typed command (the "Press a key" pause option).
void return_from_command(MainProgram& program, bool may_pause) {
    // The console is resumed and the screen size read again before the panels are laid out and
    // reread, since the command may have changed both the terminal and the files; the line is
    // cleared last.
    ui::Ui& u = *program.ui;
    ui::trace(u, -1, "Returning from command-line execution", "Process");
    program.block[loader::kStatus] = loader::kStatusCreated;
    program.console->resume();
    ui::sync_screen_size(u);
    ui::set_cursor_type(u, program.option(loader::Option::TallCursor));
    if (program.registry.layout_panels)
        program.registry.layout_panels(program);
    settle_command_screen(program);
    // The pause comes only when the active panel is shown and the option is set.
    if (may_pause && panel_shown(program, active_panel(program)) &&
        program.option(loader::Option::PauseOnReturn) != 0)
        press_a_key_pause(program);
    if (program.registry.read_panels)
        program.registry.read_panels(program, true);
    set_command_line_text(program, "");
    redraw_main_screen(program);
}

void run_in_place(MainProgram& program, const std::string& line, uint16_t key) {
    ui::Ui& u = *program.ui;
    ui::trace(u, -1, "Executing command-line without program exit", "Process");
    ui::trace(u, -1, "...", "");
    program.console->suspend();
    // Headless, an extra line break separates the command from what came before.
    if (program.console->is_headless())
        std::fputs("\r\n", stdout);
    show_command_on_host(program, line);
    std::fflush(stdout);
    platform::run_shell_command_on_screen(
        line, program.command_screen, !program.console->is_headless(), STDOUT_FILENO, STDIN_FILENO);
    // F3, F4 and Alt-F4 skip the pause; Alt-F3 and Shift-F4, though launch keys, still get it.
    const bool viewer_launch =
        key == platform::kKeyF3 || key == platform::kKeyF4 || key == platform::kKeyAltF4;
    return_from_command(program, !viewer_launch);
}

// The screen handed over as for a typed command: windows, clock, key bar and
// mouse put away.
void leave_screen_for_command(MainProgram& program) {
    ui::Ui& u = *program.ui;
    if (u.settings.clock_shown != 0) {
        ui::clock_off(u);
        u.settings.clock_shown = 1;  // the clock comes back after the command
    }
    ui::close_all_windows(u);
    // The key bar's state is reset to closed alongside the windows being closed.
    u.fkeys.open = false;
    u.fkeys.handle = 0;
    place_command_line_cursor(program);
    begin_command_on_screen(program);
    ui::disable_mouse(u);
}

}  // namespace

// Runs the program with its arguments in `directory` without the shell, without a history entry
// and without the pause.
void run_program_in_place(MainProgram& program, const std::string& path,
                          const std::vector<std::string>& args, const std::string& directory) {
    ui::Ui& u = *program.ui;
    leave_screen_for_command(program);
    ui::trace(u, -1, "Executing command-line without program exit", "Process");
    ui::trace(u, -1, "...", "");
    program.console->suspend();
    std::fflush(stdout);
    platform::run_program(path, args, directory);
    return_from_command(program, false);
}

bool is_launch_key(uint16_t key) {
    // Lines run by these keys are kept out of the history by execute_command_line.
    return key == platform::kKeyF3 || key == platform::kKeyF4 || key == platform::kKeyAltF4 ||
           key == platform::kKeyAltF3 || key == platform::kKeyShiftF4;
}

int command_line_row(const MainProgram& program) {
    const int rows = program.console->screen().rows();
    // With the key bar the line sits two rows above the last one; on 25 rows that is row 22,
    // otherwise row 24.
    return program.option(loader::Option::KeyBar) != 0 ? rows - 3 : rows - 1;
}

std::string prompt_text(const MainProgram& program) {
    const int side = active_panel(program);
    std::string prompt(
        loader::get_string(program.block, loader::kPanelDrive[side], loader::kPanelDriveSize));
    if (program.option(loader::Option::PathPrompt) != 0) {
        std::string dir(loader::get_string(program.block, loader::kPanelDirectory[side],
                                           loader::kPanelDirectorySize));
        if (dir.size() > kLongDirectory) {
            // Keeps the tail from the first '/' in the last 32 bytes; a 40-byte path is searched
            // from byte 8, and with no slash there only "/..." stays.
            const size_t from = dir.find('/', dir.size() - 32);
            dir = "/..." + (from == std::string::npos ? std::string() : dir.substr(from));
        }
        prompt += dir;
    }
    return prompt + ">";
}

void draw_command_line(MainProgram& program) {
    ui::Ui& u = *program.ui;
    ui::trace(u, -1, "Updating command line", "Listfunc");
    auto& s = ui::screen(u);
    const std::string prompt = prompt_text(program);
    const std::string line = command_line_text(program);
    // The line holds host bytes; the screen shows one cell per character.
    const std::vector<std::string> cells = line_cells(line);
    const int length = static_cast<int>(cells.size());
    // The prompt's byte count is taken as its width in cells.
    program.prompt_width = static_cast<int>(prompt.size());
    program.cursor_index = std::clamp(program.cursor_index, 0, static_cast<int>(line.size()));
    const int cursor = cell_of_byte(line, program.cursor_index);
    // At least one cell stays visible even when the prompt fills the row.
    const int visible = std::max(s.cols() - program.prompt_width, 1);
    int& scroll = program.horizontal_scroll;
    scroll = std::clamp(scroll, 0, length);
    // Moving left jumps back by about five sixths of the visible width at a time: with 60 visible,
    // scroll 100 and the cursor at cell 30, steps of 50 give 50 and then 0.
    while (cursor < scroll)
        scroll = std::max(scroll - std::max(visible * 10 / 12, 1), 0);
    // Moving right advances one cell at a time: with 60 visible and the cursor at cell 70, scroll
    // ends at 11, putting the cursor in the last visible column.
    while (cursor - scroll >= visible)
        ++scroll;
    std::string text = prompt;
    for (int i = scroll; i < length && i < scroll + visible; ++i)
        text += cells[static_cast<size_t>(i)];
    // Padding to the full width clears any text left from a longer earlier line.
    text.resize(static_cast<size_t>(std::max(s.cols(), 0)), ' ');
    const int row = command_line_row(program);
    ui::put_string_at(u, row, 0, text, ui::colour(u, kCommandLineColour));
    s.set_cursor(program.prompt_width + cursor - scroll, row);
}

void place_command_line_cursor(MainProgram& program) {
    ui::Ui& u = *program.ui;
    auto& s = ui::screen(u);
    const std::string line = command_line_text(program);
    // Uses the width and scroll saved by the last draw_command_line, without redrawing.
    s.set_cursor(
        program.prompt_width + cell_of_byte(line, program.cursor_index) - program.horizontal_scroll,
        command_line_row(program));
    ui::show_cursor(u);
}

int type_character(MainProgram& program, uint16_t code) {
    std::string line = command_line_text(program);
    // The typed character goes to the shell as the host's UTF-8, whether
    // CP437 has it or not.
    std::string typed;
    // Only the code's low byte is the character.
    platform::append_utf8(ui::typed_character(*program.ui, static_cast<uint16_t>(code & 0xFF)),
                          typed);
    // The limit counts bytes, so a character taking several bytes in UTF-8 needs that many bytes
    // free; answers 0 after the beep and 1 when inserted.
    if (static_cast<int>(line.size() + typed.size()) > kCommandLineLimit) {
        ui::beep(*program.ui);
        return 0;
    }
    const int at = std::clamp(program.cursor_index, 0, static_cast<int>(line.size()));
    line.insert(static_cast<size_t>(at), typed);
    set_command_line_text(program, line);
    // The cursor moves past every byte inserted, staying on a character boundary.
    program.cursor_index = at + static_cast<int>(typed.size());
    return 1;
}

void execute_command_line(MainProgram& program, uint16_t key) {
    std::string line = command_line_text(program);
    const size_t first = line.find_first_not_of(' ');
    line = first == std::string::npos ? std::string() : line.substr(first);
    set_command_line_text(program, line);
    // An empty line does nothing while a panel is shown; with both panels hidden it still goes
    // through the shell.
    if (line.empty() && (panel_shown(program, 0) || panel_shown(program, 1)))
        return;
    // Shift-F4 leaves the command line as it was drawn.
    if (key != platform::kKeyShiftF4)
        draw_command_line(program);
    ui::Ui& u = *program.ui;
    if (!is_launch_key(key))
        record_in_history(program, line);
    if (is_exit_word(line)) {
        ui::trace(u, -1, "EXIT command detected on command-line", "Process");
        exit_program(program, 0);
    }
    if (run_cd_line(program, line))
        return;
    // "sh -c -x" would take the line for an option.
    if (!line.empty() && (line[0] == '-' || line[0] == '+'))
        line.insert(0, " ");
    // Only when a loader runs the command does the directory's length matter; stand-alone runs use
    // the process's own directory.
    if (program.start_mode != StartMode::kStandAlone && !active_directory_fits_block(program)) {
        ui::attention_box(u,
                          "\xF7"
                          "CThe directory path is too long.\n\xF7"
                          "CThe command was not run.");
        return;
    }
    leave_screen_for_command(program);
    // leave_for_loader does not return, so run_in_place is reached only in stand-alone mode.
    if (program.start_mode != StartMode::kStandAlone)
        leave_for_loader(program, line, key);
    run_in_place(program, line, key);
    ui::initialise_mouse(u);
}

void press_a_key_pause(MainProgram& program) {
    ui::Ui& u = *program.ui;
    // On a terminal the pause stands under the command's output, which lives
    // on the host screen, not on ours.
    if (program.console->pause_on_host_screen(std::string("*** Press a key to return to ") +
                                              kProgramName + " ***"))
        return;
    auto& s = ui::screen(u);
    const int handle = ui::paint_area(u, 0, s.rows() - 1, s.cols(), 1, ui::colour(u, kPauseColour));
    // If the bottom row cannot be painted, there is no pause at all.
    if (handle == 0)
        return;
    std::string text(1, ui::kMarkup);
    text += "C";
    text += ui::kMarkup;
    text += "B*** Press a key to return to ";
    text += kProgramName;
    text += " ***";
    text += ui::kMarkup;
    text += "B";
    text += ui::kMarkup;
    text += "L";
    ui::set_text_cursor(u, handle, 0, 0);
    ui::print_text(u, handle, text);
    s.set_cursor(0, s.rows() - 1);
    // Mouse events are swallowed, so only a key or another kind of event ends the pause.
    while (ui::wait_for_event(u, -1) == platform::kEventMouse) {
    }
    ui::close_window(u, handle);
}

}  // namespace vellum::main
