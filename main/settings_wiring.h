// The settings, colour and user menu files between the program and the home
// directory: read at a fresh start, written at exit.
#pragma once

#include <string>

#include "config/settings_files.h"

namespace vellum::main {

struct Registry;
struct Registry;
struct MainProgram;

// What the .INI file keeps, taken from the running program.
config::IniContents ini_from_program(const MainProgram& program);
// A read .INI file given to the program; the paths go to the panel that is
// active now.
void ini_to_program(const config::IniContents& contents, MainProgram& program);

// The .INI file written now (mirrored settings first); false when it failed.
bool write_ini_now(MainProgram& program);
std::string settings_ini_path(const MainProgram& program);

// The colour set a command-line choice, option 21 or a monochrome screen asks for.
void select_colour_set(MainProgram& program);

void connect_settings_hooks(Registry& hooks);
// Save settings (Options menu).
void install_settings_operations(Registry& ops, MainProgram& program);

}  // namespace vellum::main
