#include "ops/convert_context.h"

#include <cctype>

namespace vellum::ops {

std::string base_name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string join_dir(const std::string& dir, const std::string& name) {
    if (dir.empty()) {
        return name;
    }
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string without_extension(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) {
        return name;
    }
    return name.substr(0, dot);
}

std::string upper_extension(const std::string& name) {
    const std::string base = base_name_of(name);
    const std::size_t dot = base.find_last_of('.');
    if (dot == std::string::npos || dot == 0) {
        return {};
    }
    std::string ext = base.substr(dot + 1);
    for (char& c : ext) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return ext;
}

void file_message(formats::Prompter& prompter, const std::string& text, const std::string& path) {
    prompter.message("", {std::string(1, formats::kMarkup) + "C" + text, base_name_of(path)});
}

}  // namespace vellum::ops
