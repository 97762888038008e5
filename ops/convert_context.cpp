/*
 * Path and name helpers for the whole-container conversions, and the message box that shows a text
 * followed by a file's name.
 */
#include "ops/convert_context.h"

#include "files/names.h"

namespace vellum::ops {

std::string join_dir(const std::string& dir, const std::string& name) {
    // An empty directory yields the bare name and adds no leading slash.
    if (dir.empty()) {
        return name;
    }
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string without_extension(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    // A dot at index 0 belongs to a hidden name, so ".prg" is kept whole; "a.b.prg" gives "a.b".
    if (dot == std::string::npos || dot == 0) {
        return name;
    }
    return name.substr(0, dot);
}

std::string upper_extension(const std::string& name) {
    const std::string base = files::base_name(name);
    const std::size_t dot = base.find_last_of('.');
    // Only the base name is searched, so a dot in a directory name never counts as an extension.
    if (dot == std::string::npos || dot == 0) {
        return {};
    }
    return files::upper(base.substr(dot + 1));
}

void file_message(formats::Prompter& prompter, const std::string& text, const std::string& path) {
    prompter.message("", {std::string(1, formats::kMarkup) + "C" + text, files::base_name(path)});
}

}  // namespace vellum::ops
