// The settings, colour and user menu files between the program and the home
// directory: read at a fresh start, written at exit.
#pragma once

#include "config/settings_files.h"

namespace vellum::main {

struct KeyOperations;
struct MainHooks;
struct MainProgram;

// What the .INI file keeps, taken from the running program.
config::IniContents ini_from_program(const MainProgram& program);
// A read .INI file given to the program; the paths go to the panel that is
// active now.
void ini_to_program(const config::IniContents& contents, MainProgram& program);

void connect_settings_hooks(MainHooks& hooks);
// Save settings (1003).
void install_settings_operations(KeyOperations& ops, MainProgram& program);

}  // namespace vellum::main
