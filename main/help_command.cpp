#include "main/help_command.h"

#include <unordered_map>

#include "main/main_program.h"
#include "ui/help_viewer.h"
#include "ui/main_menus.h"
#include "ui/menu.h"

namespace vellum::main {

void open_help_viewer(MainProgram& program) {
    ui::HelpInput input;
    input.file_path = program.help_file_path;
    input.files = &program.files;
    ui::show_help(*program.ui, false, input);
}

void set_command_help(MainProgram& program, uint16_t code) {
    if (!program.ui)
        return;
    // The menus are the one table of command codes and their topics.
    static const std::unordered_map<uint16_t, int> topics = [&program] {
        ui::MenuTable menus;
        ui::build_main_menus(*program.ui, menus);
        std::unordered_map<uint16_t, int> out;
        for (const ui::Menu& m : menus.menus) {
            for (const ui::MenuItem& item : m.items) {
                if (!item.separator) {
                    out.emplace(item.code, item.help_topic);
                }
            }
        }
        return out;
    }();
    const auto it = topics.find(code);
    if (it != topics.end()) {
        program.ui->help = ui::HelpContext{it->second, 0};
    }
}

}  // namespace vellum::main
