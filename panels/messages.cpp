#include "panels/messages.h"

#include <cerrno>

#include "formats/prompter.h"

namespace vellum::panels {
namespace {

std::string centred(std::string text) {
    std::string out(1, formats::kMarkup);
    out += 'C';
    return out + text;
}

}  // namespace

std::vector<std::string> too_many_files_text() {
    return {centred("Too many files in directory!"), "Only displaying the first 799!"};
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
    switch (error) {
        case EROFS:
            return "Disk write protected";
        case ENXIO:
        case ENODEV:
#ifdef ENOMEDIUM
        case ENOMEDIUM:
#endif
            return "Drive not ready";
        case EIO:
            return "Read fault";
        default:
            return "Unknown I/O error";
    }
}

std::string critical_error_text(int error, char letter) {
    return centred(critical_error_name(error) + " " + letter + ":");
}

}  // namespace vellum::panels
