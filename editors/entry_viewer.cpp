#include "editors/entry_viewer.h"

namespace vellum::editors {

std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += "'";
    return out;
}

std::string external_command_line(const std::string& command, const std::string& path) {
    return command + " " + shell_quoted(path);
}

std::uint16_t open_entry_viewer(ui::Ui&, files::FileTable&, const EntryViewerRequest&, ViewerHooks&,
                                ViewerState&, formats::Prompter&) {
    return 0;
}

}  // namespace vellum::editors
