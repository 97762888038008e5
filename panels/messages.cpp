/*
 * Builds the message texts the panels show. Lines that should be centred start with the markup
 * character followed by 'C'. The critical-error text turns a host error into its name through the
 * platform mapping and appends the drive letter.
 */
#include "panels/messages.h"

#include "formats/prompter.h"
#include "platform/host_files.h"

namespace vellum::panels {
namespace {

std::string centred(std::string text) {
    std::string out(1, formats::kMarkup);
    out += 'C';
    return out + text;
}

}  // namespace

std::vector<std::string> too_many_files_text(int shown) {
    return {centred("Too many files in directory!"),
            "Only displaying the first " + std::to_string(shown) + "!"};
}

std::string drive_missing_text(char letter) {
    return centred(std::string("Drive ") + letter + ": doesn't exist!");
}

std::string drive_unreadable_text(char letter) {
    return centred(std::string("Unable to read drive ") + letter + ":");
}

std::vector<std::string> cannot_open_image_text(const std::string& shown_name) {
    return {centred("Cannot open image file..."), centred(shown_name)};
}

std::string critical_error_name(int error) {
    // Maps the error to a critical-error code with the second argument false, then takes that
    // code's name.
    return std::string(platform::critical_error_name(platform::critical_error_code(error, false)));
}

std::string critical_error_text(int error, char letter) {
    return centred(critical_error_name(error) + " " + letter + ":");
}

}  // namespace vellum::panels
