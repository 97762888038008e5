#include "main/disassemble_command.h"

#include <unistd.h>

#include "formats/container_type.h"
#include "formats/prompter.h"
#include "loader/settings_block.h"
#include "main/command_line_row.h"
#include "main/key_map.h"
#include "main/macros.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "panels/panel.h"
#include "platform/program_paths.h"
#include "ui/message_boxes.h"

namespace vellum::main {

namespace {

constexpr const char* kProgram = "morlaken";

void disassemble(MainProgram& program) {
    PanelParts& parts = panel_parts(program);
    if (!program.ui) {
        return;
    }
    const panels::Panel& panel = parts.set.panels[static_cast<size_t>(parts.set.active)];
    if (panel.container_type >= formats::kFirstSpecialContainer) {
        return;
    }
    if (panel.container_type != 0) {
        ui::dos_binary_only_box(*program.ui, std::string(1, formats::kMarkup) + "CDisassembler");
        return;
    }
    const int n = panels::cursor_entry(panel);
    if (n == 0 || panels::is_directory_entry(panels::entry_at(panel, n)) ||
        static_cast<size_t>(n) > panel.host_names.size()) {
        return;
    }
    const std::string dir = platform::companion_directory(kProgram);
    if (access((dir + "/" + kProgram).c_str(), X_OK) != 0) {
        ui::attention_box(*program.ui, std::string(1, formats::kMarkup) +
                                           "CThe Disassembler program was not found.");
        return;
    }
    // The file and the settings travel as arguments of their own: no shell
    // line, so no limit of the block's command line on any path.
    const std::vector<std::string> args =
        disassembler_arguments(dir, panel.host_names[static_cast<size_t>(n - 1)],
                               program.settings_base_path, program.link.block.descriptor());
    if (args.empty()) {
        ui::attention_box(*program.ui, std::string(1, formats::kMarkup) +
                                           "CThe Disassembler could not be started.");
        return;
    }
    run_program_in_place(program, dir + "/" + kProgram, args, panel.directory);
}

}  // namespace

std::vector<std::string> disassembler_arguments(const std::string& program_dir,
                                                const std::string& host_name,
                                                const std::string& settings_base, int descriptor) {
    if (descriptor < 0) {
        return {};
    }
    return {program_dir + "/" + kProgram, host_name, settings_base,
            std::to_string(descriptor),   "0",       "/b"};
}

void install_disassemble_operation(Registry& ops, MainProgram& program) {
    MainProgram& p = program;
    ops.disassemble = [&p](const Command&) { disassemble(p); };
}

}  // namespace vellum::main
