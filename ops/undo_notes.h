#pragma once
// The words a container change is kept under in the undo store, and the one
// notice of a change that could not be kept.
#include <string>
#include <string_view>

#include "files/undo_store.h"
#include "formats/c64_names.h"
#include "formats/prompter.h"

namespace vellum::ops {

// A C64 name as the panel shows it, in quotes, as UTF-8: "\"GAME\"".
std::string quoted_c64_name(std::string_view petscii, const formats::C64NameOptions& names);
// "copied 3 files in", "moved 1 file out".
std::string files_moved_text(const char* verb, int files, const char* direction);

// Once per container and run: the change went ahead but cannot be undone.
void tell_unkept(formats::Prompter& prompter, const files::ChangeNote& note,
                 const std::string& container);

}  // namespace vellum::ops
