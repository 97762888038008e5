// brante's command line: the options table with their short forms, the
// usage text and the file to open.
#pragma once

#include <string>
#include <vector>

namespace vellum::main {

struct CommandLine {
    bool log = false;
    bool force_colour = false;
    bool force_mono = false;
    bool quiet = false;
    bool show_usage = false;
    bool unknown_option = false;
    bool has_block = false;
    std::string block_descriptor;
    std::string block_offset;
    std::string file_to_open;  // the first argument that is not an option, case kept
};

// Options are compared without regard to case and may start with "/" or "-".
// An argument starting with "/" that is not an option names a file when it
// holds a further "/" or exists; otherwise it is an unknown option.
CommandLine parse_command_line(const std::vector<std::string>& args);

// "Unknown command-line option" as printed before the usage text.
inline constexpr const char* kUnknownOptionText = "\rUnknown command-line option\n\r";

// The usage text, every line ending in a carriage return and line feed.
std::string usage_text();

}  // namespace vellum::main
