// The command line on the main screen: its row, the prompt, drawing, typing
// a character, running the line and the pause after a command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellum::main {

struct MainProgram;

// Screen rows - 3 while the function-key bar is on (option 28), else the last row.
int command_line_row(const MainProgram& program);

// The active panel's drive and ">", or with option 38 the drive, the
// directory (long ones cut to "/..." and their tail) and ">".
std::string prompt_text(const MainProgram& program);

// Draws prompt and visible text in colour 61 and places the text cursor.
void draw_command_line(MainProgram& program);
// Puts the text cursor on the command line and shows it.
void place_command_line_cursor(MainProgram& program);

// A character 32-255 typed on the command line: inserted at the cursor, or a
// beep when the line already holds 119 characters. Answers 1 when inserted.
int type_character(MainProgram& program, uint16_t code);

// F3, F4, Alt-F4, Alt-F3 and Shift-F4: launches that are not recorded and
// not followed by the pause.
bool is_launch_key(uint16_t key);

// Runs the command line for the key that started it. Under the loader the
// process leaves for the loader to run it (this call then does not return);
// alone it runs in place with the terminal handed to the command.
void execute_command_line(MainProgram& program, uint16_t key);

// Runs a program of ours (the disassembler) with the terminal handed to it
// and comes back as after a launch: its arguments go to it as they are, with
// no shell line and no limit of the block's command line, and it starts in
// `directory`.
void run_program_in_place(MainProgram& program, const std::string& path,
                          const std::vector<std::string>& args, const std::string& directory);

// The line "*** Press a key to return to VELLUM ***" over the last row until a key.
void press_a_key_pause(MainProgram& program);

}  // namespace vellum::main
