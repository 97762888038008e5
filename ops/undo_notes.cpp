/*
 * Builds the texts a container change is described with, and shows the single notice for a change
 * the undo store could not keep.
 */
#include "ops/undo_notes.h"

#include "files/names.h"
#include "ops/command_util.h"
#include "platform/cp437.h"

namespace vellum::ops {

std::string quoted_c64_name(std::string_view petscii, const formats::C64NameOptions& names) {
    // The display name is converted from CP437 to UTF-8 before the quotes go round it.
    return "\"" + platform::cp437_to_utf8(formats::name_for_display(petscii, names)) + "\"";
}

std::string files_moved_text(const char* verb, int files, const char* direction) {
    // Only exactly 1 takes "file": 0 gives "copied 0 files in".
    return std::string(verb) + " " + std::to_string(files) + (files == 1 ? " file " : " files ") +
           direction;
}

void tell_unkept(formats::Prompter& prompter, const files::ChangeNote& note,
                 const std::string& container) {
    // Nothing is shown without a store, for results other than too large or failed, or when the
    // store's first_notice is false for this container.
    if (note.store == nullptr ||
        (note.result != files::KeepResult::kTooLarge &&
         note.result != files::KeepResult::kFailed) ||
        !note.store->first_notice(container)) {
        return;
    }
    // The base name is converted to CP437 so it can join the centred message lines.
    const std::string name = platform::utf8_to_cp437(files::base_name(container));
    prompter.message("", {centred(note.result == files::KeepResult::kTooLarge
                                      ? "This change to " + name + " cannot be undone:"
                                      : "The undo store could not keep " + name + ":"),
                          centred(note.result == files::KeepResult::kTooLarge
                                      ? "the file is larger than a quarter of the undo store."
                                      : "this change cannot be undone.")});
}

}  // namespace vellum::ops
