#pragma once
// Print: a file as text or as a hex dump (the very lines of `hexdump -v -C`),
// with optional page headers, sent to the printer command on its standard
// input (no shell between) or written to NAME.prn.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/image_io.h"

namespace vellum::ops {

inline constexpr int kPrintPageLines = 60;

struct PrintOptions {
    bool hex_dump = false;
    bool page_headers = false;
};

// The hex dump lines of the bytes, from `offset`; the closing offset line
// (the total) only when `last`.
void append_hex_dump(std::string& out, const std::uint8_t* bytes, std::size_t count,
                     std::uint64_t offset, bool last);

// The whole printout of one file.
std::string print_text(formats::ImageIo& io, const std::string& name, const PrintOptions& options);

// True when `program` is found on PATH.
bool program_on_path(const std::string& program);

// Runs `program` with no arguments, the text on its standard input, its
// output discarded. The exit status; -1 when it could not be started or
// ended by a signal.
int pipe_to_program(const std::string& program, const std::string& text);

// "÷CThe print command failed (exit %d)."
std::string print_failed_text(int status);

// NAME.prn
std::string print_file_name(const std::string& name);

}  // namespace vellum::ops
