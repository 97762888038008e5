/*
 * Picks the engine for copy, move and convert. Between two host panels the host copy runs at once;
 * otherwise the convert engine runs, and a host copy follows only when it asks for one and the
 * active panel is a host panel.
 */
#include "main/copy_command.h"

#include "main/panel_wiring.h"
#include "panels/panel.h"
#include "panels/panel_env.h"

namespace vellum::main {

void copy_or_move(MainProgram& program, std::uint16_t code) {
    panels::PanelEnv& env = panel_env(program);
    const panels::Panel& active = env.set.panels[static_cast<std::size_t>(env.set.active)];
    const panels::Panel& other = env.set.panels[static_cast<std::size_t>(1 - env.set.active)];
    if (panels::is_host_panel(active) && panels::is_host_panel(other)) {
        copy_host_files(program, code);
        return;
    }
    if (convert_panel_files(program, code) && panels::is_host_panel(active)) {
        copy_host_files(program, code);
    }
}

}  // namespace vellum::main
