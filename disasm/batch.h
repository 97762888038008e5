// `morlaken --source PROGRAM [--overview FILE.OVV] [--dialect D] [--style N] [--illegal]
// [--no-load-address] [--start HEX] [--line-end dos|mac|unix] -o OUT`: the
// source output of a project without a screen or a settings block.
#pragma once

#include <string>
#include <vector>

namespace vellum::disasm {

// Exit status: 0 done, 1 with one line on standard error.
int run_source_command(const std::vector<std::string>& args);

// What --help prints: both ways of starting and every option of --source.
std::string help_text();

// Reads a program file of at most 63999 bytes. 0 done, 1 cannot be read,
// 2 too long.
int load_program(const std::string& path, std::vector<unsigned char>& bytes);

}  // namespace vellum::disasm
