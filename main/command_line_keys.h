// The command line's keys on the main screen: the editing keys, path and
// name insertion, history recall and completion, Tab name completion, the
// " Recall History " dialog, the user menu and the macros of the active panel.
#pragma once

#include <cstdint>
#include <string>

#include "main/line_editor.h"
#include "main/macros.h"

namespace vellum::main {

struct Registry;
struct MainProgram;

// Tab completion, Alt-F8 and F2 into the key map's operations.
void install_command_line_operations(Registry& ops, MainProgram& program);

// The history as the block holds it, and back into the block.
History program_history(const MainProgram& program);
void keep_history(MainProgram& program, const History& history);

// The line and its cursor, and back.
EditLine program_line(const MainProgram& program);
void keep_line(MainProgram& program, const EditLine& line);

// The editing keys the tables left over; answers the code to pass on (0
// when the key was the editor's).
uint16_t command_line_editor(MainProgram& program, uint16_t code);

// Tab and its forms.
void name_completion(MainProgram& program);

// Alt-F8.
void recall_history_dialog(MainProgram& program);

// F2 and the editing of its commands.
void user_menu(MainProgram& program);

// The active panel's state for the macros.
MacroContext macro_context(MainProgram& program);

// Expands the command line's macros in place; shows the box of a failure.
MacroResult expand_command_line_macros(MainProgram& program);

// Records an executed line in the history (trace included).
void record_in_history(MainProgram& program, const std::string& line);

}  // namespace vellum::main
