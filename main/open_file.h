// Enter on a host file that is no container: a program runs, else the
// extension file's association decides; and the launch of a tool on a file.
#pragma once

#include <cstdint>
#include <string>

namespace vellum::main {

struct MainProgram;

// A regular file with an execute bit that starts with "#!" or an ELF
// header; other files with the bit (all of FAT) are not run.
bool is_runnable_program(const std::string& path);

// The host file `name` of the active panel's directory, opened for `key`.
void open_host_file(MainProgram& program, const std::string& name, uint16_t key);

// Runs `command` with the file as its one quoted argument; F3, F4, Alt-F4,
// Alt-F3 and Shift-F4 as `key` leave the history alone and skip the pause.
void run_program_on_file(MainProgram& program, const std::string& command, const std::string& file,
                         uint16_t key);

}  // namespace vellum::main
