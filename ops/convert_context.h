#pragma once
// What the conversions of whole containers work with: the file table, the
// front end to ask and tell through, and plain settings.
#include <cstdint>
#include <functional>
#include <string>

#include "files/buffered_file.h"
#include "formats/prompter.h"

namespace vellum::ops {

inline constexpr int kConvertCancelled = 0xFF;

struct ConvertContext {
    files::FileTable& files;
    formats::Prompter& prompter;
    // Ones in a row that make a sync when GCR tracks are read (10 at least).
    int sync_bits = 10;
    // The source of a disk ID nobody recorded; seeded by the caller.
    std::function<std::uint8_t()> random_byte;
};

// The path with `name` after it.
std::string join_dir(const std::string& dir, const std::string& name);
// The name without its extension (a leading dot is no extension).
std::string without_extension(const std::string& name);
// Extension without the dot, upper case.
std::string upper_extension(const std::string& name);

// The file message box: the text, then the name.
void file_message(formats::Prompter& prompter, const std::string& text, const std::string& path);

}  // namespace vellum::ops
